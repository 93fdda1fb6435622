// The parse-node producer's events of one source text made ready to become
// frontend facts. The producer gives one event per parse-tree node and links
// children only by position, so before the facts are made:
// - a named token (a leaf) becomes an identifier ("name" = its text) or a
//   literal ("literal_kind" "number", "string" or "boolean", "value" = its
//   text), by its symbol name and, failing that, by its first character;
// - anonymous tokens (punctuation, keywords) and extras (comments) are
//   dropped with every role fact that points at them;
// - a child linked by a field keeps only its field's role: its positional
//   "child" fact goes;
// - a field value that lists child positions ("1") holds the text of those
//   children when they are tokens ("operator" = "+") or inner nodes made of
//   anonymous tokens alone (an operator rule: "operator" = "<=", and the
//   inner nodes go), and is removed when they are other inner nodes (the
//   role facts link them);
// - an assignment written as a binary production (operator "=") becomes an
//   assignment named by its left operand;
// - an inner node of a production without fields (a wrapper: the root, a
//   statement list, a block, parentheses, an expression statement, an
//   argument list) is replaced by its children, which take its place and
//   role in its parent;
// - the body of an "if", "while" or "for" (fields "body", "block", and for
//   an "if" "consequence" or "then") is linked the way the canonicaliser
//   links bodies: by the statements' parent alone; an "if"'s alternative
//   becomes its else branch (an "if" there is an else-if, anything else goes
//   under a new bare else event);
// - the events that remain are renumbered densely in pre-order.
#pragma once

#include <string_view>
#include <vector>

#include "matrixir/glr_stack.h"
#include "matrixir/semantic_events.h"

namespace qm {

// `events` are the producer's events of the tree under `root`, one per node
// in pre-order (a null child has none), and `source` the text it was parsed
// from. Events that do not match the tree (another count) are left as they
// are. Runs on explicit stacks: any depth is fine.
void refineProducerEvents(std::string_view source, const matrixir::ParseNode* root,
                          std::vector<matrixir::CanonicalSemanticEvent>& events);

}  // namespace qm
