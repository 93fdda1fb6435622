// Statement semantic events: breaks the tokens of one canonical statement
// into structured events by its canonical action (the condition of an if or
// while, the target and value of an assignment, the value of a return, the
// binding and iterable of a for loop, the parameters of a function, or the
// plain expression of an expression or print line), using the semantic
// expression parser for the pieces, plus one event for the statement itself
// that points to them through roles.
//
// Results are numbered from 0, children first, the statement-level event
// last; offsets count code points from the start of the statement's text
// (events that stand for the whole statement carry 0).
#pragma once

#include <string_view>
#include <vector>

#include "matrixir/lexer.h"
#include "matrixir/semantic_events.h"
#include "support/result.h"

namespace qm::matrixir {

// Whether `text` (any case) is a binding modifier of the language `source`,
// a word before a declared name: val and var (Kotlin), let and mut (Rust),
// const, static, final, ... R and Python have none (val, let or var is a
// name there); a name outside the language table takes every language's.
bool isBindingModifier(std::string_view source, std::string_view text);

// The events of one statement whose action (and, for "else", field
// "branch_kind") the given event carries. An empty list without error means
// there is nothing to add.
Result<std::vector<CanonicalSemanticEvent>> AnalyzeSemanticStatementTokens(std::string_view language,
                                                                           const CanonicalSemanticEvent& event,
                                                                           const std::vector<Lexeme>& tokens);

// The events of an assignment target: an expression when it holds "[", "."
// or "$"; the declared name alone for a declaration (int x, let mut x).
Result<std::vector<CanonicalSemanticEvent>> analyzeAssignmentTarget(std::string_view language,
                                                                    const std::vector<Lexeme>& tokens);

// Target events, value events (shifted) and the "assign" event; both lists
// must be non-empty. Names the value's closure after the target.
std::vector<CanonicalSemanticEvent> joinAssignmentFacts(std::vector<CanonicalSemanticEvent> left,
                                                        std::vector<CanonicalSemanticEvent> right,
                                                        std::string_view op);

// The binding, iterable and loop events of a for line.
Result<std::vector<CanonicalSemanticEvent>> emitStructuredIteration(std::string_view language,
                                                                    const std::vector<Lexeme>& tokens);

// Appends the events of a Python loop binding and returns the id of its root.
Result<int64_t> emitPythonBindingTokens(std::vector<CanonicalSemanticEvent>& events,
                                        const std::vector<Lexeme>& tokens);

// The parameter and closure events of a function header.
Result<std::vector<CanonicalSemanticEvent>> emitStructuredClosure(std::string_view language,
                                                                  const std::vector<Lexeme>& tokens);

}  // namespace qm::matrixir
