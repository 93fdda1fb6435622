// Small tests on lexemes shared by the statement readers of the
// canonicaliser: delimiters, operators and words compared by class and
// text, brackets, the bracket closing another and the first token at
// bracket depth 0. Pure.
#pragma once

#include <algorithm>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "matrixir/lexer.h"

namespace qm::matrixir::tokens {

using Tokens = std::vector<Lexeme>;

inline bool IsDelim(const Lexeme& t, std::string_view text) { return t.Class == TokenDelimiter && t.Text == text; }
inline bool IsOp(const Lexeme& t, std::string_view text) { return t.Class == TokenOperator && t.Text == text; }
// Operators and punctuation compared by text: the lexers of the languages
// class ":", "->" and "|" differently, never as strings or numbers.
inline bool Is(const Lexeme& t, std::string_view text) {
  return t.Class != TokenString && t.Class != TokenNumber && t.Text == text;
}
inline bool IsWord(const Lexeme& t, std::string_view text) { return t.Class == TokenIdentifier && t.Text == text; }
inline bool IsWordIn(const Lexeme& t, std::initializer_list<std::string_view> words) {
  return t.Class == TokenIdentifier && std::find(words.begin(), words.end(), t.Text) != words.end();
}
inline bool Opens(const Lexeme& t) { return IsDelim(t, "(") || IsDelim(t, "[") || IsDelim(t, "{"); }
inline bool Closes(const Lexeme& t) { return IsDelim(t, ")") || IsDelim(t, "]") || IsDelim(t, "}"); }

// The position of the bracket closing the one at `open` (t.size() when it
// is not closed).
inline std::size_t Matching(const Tokens& t, std::size_t open) {
  int depth = 0;
  for (std::size_t i = open; i < t.size(); ++i) {
    if (Opens(t[i])) ++depth;
    if (Closes(t[i]) && --depth == 0) return i;
  }
  return t.size();
}

// The first position at bracket depth 0 whose token has `text` (a word
// when `word`), or npos.
inline std::size_t TopLevel(const Tokens& t, std::string_view text, bool word = false) {
  int depth = 0;
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (depth == 0 && (word ? IsWord(t[i], text) : Is(t[i], text))) return i;
    if (Opens(t[i])) ++depth;
    if (Closes(t[i]) && depth > 0) --depth;
  }
  return std::string::npos;
}

}  // namespace qm::matrixir::tokens
