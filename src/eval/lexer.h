// Lexer of the R subset run by the embedded evaluator.
//
// `lex` turns source text into tokens; `lexer` gives them one at a time,
// decoding the source as it goes, so that reading a program needs memory for
// the tokens in view only. Token texts are views of the source. Positions
// count Unicode code points. A newline becomes a statement separator only
// while no parenthesis or square bracket is open; braces do not count.
#pragma once

#include <cstddef>
#include <cstdint>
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
  // The exact source characters (a view of the source, or of a constant:
  // ";" for a newline separator, "" for the end).
  std::string_view text;
  int64_t pos = 0;  // code-point index of the first character
};

// The tokens of a source, one at a time. The source must outlive the lexer
// and the tokens.
class lexer {
 public:
  explicit lexer(std::string_view source) : src_(source) {}
  // The next token; tokEOF at the end (and again on every later call).
  Result<token> next();

 private:
  // The code point at byte `b` (< size) and its length in bytes.
  char32_t runeAt(size_t b, size_t& size) const;

  std::string_view src_;
  size_t b_ = 0;      // byte offset of the next character
  int64_t pos_ = 0;   // its code-point index
  int depth_ = 0;     // open parentheses and square brackets
};

// The tokens of `source`, always ending with tokEOF.
Result<std::vector<token>> lex(std::string_view source);

}  // namespace qm::eval
