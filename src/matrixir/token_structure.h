// Token structure and literal protection for the canonicaliser.
//
// `AnalyzeTokenStructure` checks that strings are closed and brackets
// balanced and pairs every bracket with its partner. `protectLiterals` hides
// string literals behind placeholders (and drops comments) so textual
// rewrites cannot touch them; its restore function puts them back.
// `normalizeIndexes` rewrites zero-based index expressions to R's base and
// bracket list literals to c(...). Plus the small token helpers the
// canonicaliser shares.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "matrixir/lexer.h"
#include "matrix/matrix.h"
#include "matrix/vector.h"
#include "support/result.h"

namespace qm::matrixir {

struct TokenStructure {
  Matrix Classes;      // N x 7: a 1 in the column of each token's class
  SparseMatrix Pairs;  // N x N: a 1 at (open, close) of every bracket pair
  Vector Code;         // N: 1 for tokens that are neither strings nor comments
};

// Errors: "unterminated string at %d", "unmatched delimiter %q at %d",
// "unclosed delimiter %q at %d" (the first problem found).
Result<TokenStructure> AnalyzeTokenStructure(const std::vector<Lexeme>& tokens);

struct ProtectedText {
  std::string text;
  // Replaces every whole token (read as R) that is a placeholder by its literal.
  std::function<std::string(std::string_view)> restore;
};

ProtectedText protectLiterals(std::string_view source, std::string_view text);

// Index groups after an identifier, ")" or "]" get the language's index base
// (unchanged when the profile's GrammarOneBasedIndex is set, or for a text
// key); other bracket groups become c(...). A text whose structure check fails comes back as is.
// The profile needs at least the entries up to GrammarOneBasedIndex.
std::string normalizeIndexes(std::string_view source, std::string_view text, const Vector& profile);

// The tokens that are neither newlines nor comments, in order.
std::vector<Lexeme> significant(const std::vector<Lexeme>& tokens);
// True when the first identifier token equals the keyword ignoring case.
bool startsKeyword(const std::vector<Lexeme>& tokens, std::string_view keyword);
// A function keyword of the language `source` (IsFunctionKeyword), or "pub"
// or "static", any case.
bool isFunctionWord(std::string_view source, std::string_view text);
// The same for an identifier token, which is also one when it carries the
// function axis: the canonical text's own "function" set among a
// statement's tokens.
bool isFunctionWord(std::string_view source, const Lexeme& token);

}  // namespace qm::matrixir
