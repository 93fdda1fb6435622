// Lexer of the R subset run by the embedded evaluator.
//
// `lex` turns source text into tokens. Positions count Unicode code points.
// A newline becomes a statement separator only while no parenthesis or
// square bracket is open; braces do not count.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/result.h"

namespace qm::eval {

enum tokenKind : int {
  tokEOF = 0,
  tokIdent = 1,
  tokNumber = 2,
  tokString = 3,
  tokOp = 4,
  tokLParen = 5,
  tokRParen = 6,
  tokLBrace = 7,
  tokRBrace = 8,
  tokLBracket = 9,
  tokRBracket = 10,
  tokComma = 11,
  tokSemicolon = 12,
};

struct token {
  tokenKind kind = tokEOF;
  std::string text;  // exact source characters; ";" for a newline separator
  int64_t pos = 0;   // code-point index of the first character
};

// The tokens of `source`, always ending with tokEOF.
Result<std::vector<token>> lex(std::string_view source);

}  // namespace qm::eval
