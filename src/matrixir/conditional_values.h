// Conditional values: the expressions that choose one of two values by a
// condition (c ? a : b; if (c) a else b; if c { a } else { b }; a if c else
// b; if c: a else: b). The canonical text and its events hold no such value,
// so the canonicaliser writes a statement that holds one as an if statement
// running the statement once with either value. This module finds them in
// the tokens of one statement. Pure.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "matrixir/lexer.h"
#include "support/result.h"

namespace qm::matrixir {

// The parts of one conditional value, as tokens of the statement.
struct ConditionalValue {
  std::vector<Lexeme> condition;
  std::vector<Lexeme> yes;  // the value when the condition holds
  std::vector<Lexeme> no;   // the value otherwise (itself perhaps conditional)
};

// The conditional value that `tokens` (significant tokens, no ";") are as a
// whole, outer parentheses allowed, read as language `source`; nothing when
// they are no conditional value. Errors name a conditional value the
// canonical text cannot hold: one without else, a block of statements as a
// branch, a branch binding a capture, Julia's if block as a value.
Result<std::optional<ConditionalValue>> wholeConditional(std::string_view source, const std::vector<Lexeme>& tokens);

// The position in `tokens` (one statement's significant tokens) of the
// first token that makes a conditional value ("?" with its ":", an "if"
// that does not begin the statement or follow "else"), or -1.
int conditionalMarker(std::string_view source, const std::vector<Lexeme>& tokens);

// A depth-0 token that binds or updates a value: "=", "<-", "<<-", ":=",
// "+=" and the other update operators (comparisons and arrows excluded).
bool isAssigningOperator(const Lexeme& t);

}  // namespace qm::matrixir
