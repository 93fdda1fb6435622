// The universal tokenizer shared by all thirteen matrix languages.
//
// `Tokenize` cuts a text into lexemes of seven classes, each with its 30
// lexical axes and the 48 semantic axes they project to. Positions count code
// points of the text (an invalid byte counts as one U+FFFD). Language tests
// compare the name exactly ("python", not "Python"). Tokenizing never fails.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "matrixir/spaces.h"
#include "matrix/vector.h"
#include "support/result.h"

namespace qm::matrixir {

// The small fields come first so that they share one 16-byte slot (80 bytes a
// lexeme instead of 88 with padding around Class).
struct Lexeme {
  TokenClass Class = TokenIdentifier;
  // Code-point positions: first character, and just after the last.
  int Start = 0;
  int End = 0;
  // Parentheses and square brackets open at this lexeme.
  int Depth = 0;
  // The lexeme's characters as in the (decoded) source; a number without
  // "_" between its digits and, in base 8 or 2, in decimal.
  std::string Text;
  Vector Axes;      // 30 lexical axes
  Vector Semantic;  // 48 semantic axes
};

// The lexemes of `code` read as the language `source`, in source order.
std::vector<Lexeme> Tokenize(std::string_view source, std::string_view code);

// The number of lexemes `Tokenize` would return.
std::size_t CountLexemes(std::string_view source, std::string_view code);

// The deepest nesting a source program may have, of brackets ("(", "[",
// "{"), of blocks and of operators chained in one expression alike; a deeper
// program is refused before it is read further (reading it would cost time
// and stack out of all proportion).
inline constexpr int kMaxSourceNesting = 1000;

// "program nested too deeply: more than 1000 levels of brackets at line %d"
// for the first bracket of `code` (read as the language `source`) that opens
// a level deeper than kMaxSourceNesting, "... levels of operators at line
// %d" for the first operator past kMaxSourceNesting of one statement at one
// bracket level (",", ";", "{", "}" and a line end not after an operator
// begin a new count; a chain of "+" is as deep as it is long); none when
// there is none. Brackets and operators in strings and comments do not count.
Error CheckNesting(std::string_view source, std::string_view code);

// "unterminated block comment %q at line %d" (the opening mark: "/*", or
// "#=" in Julia and "#[" in Nim, whose block comments nest) for a block
// comment of `code` read as the language `source` that is never closed;
// none when every one is.
Error CheckBlockCommentsClosed(std::string_view source, std::string_view code);

// Whether `word` (any case) is a function keyword of the language `source`,
// the word that begins a function definition or value: function (R, Julia),
// def (Python), func (Go, Swift, Nim), fn (Rust, Zig), fun (Kotlin), proc
// (Nim). C, C++, C# and Java have none. Elsewhere such a word is an ordinary
// name (a Python parameter fn). A name outside the language table takes all
// of them.
bool IsFunctionKeyword(std::string_view source, std::string_view word);

// Whether `word` (any case) opens a loop in the language `source`: while
// everywhere, repeat only in R and Swift (a Python name repeat is a name).
// A name outside the language table takes both.
bool IsLoopKeyword(std::string_view source, std::string_view word);

// The 30 lexical axes of one token; of the language only which words are its
// function keywords (LexFunction).
Vector LexicalAxesFor(std::string_view source, TokenClass cls, std::string_view text);

// The lexical axes and their projection through LexicalRuleMatrix (row 0 of
// the 1 x 30 axes matrix times the rule matrix, not thresholded).
std::pair<Vector, Vector> lexicalSemantic(std::string_view source, TokenClass cls, std::string_view text);

}  // namespace qm::matrixir
