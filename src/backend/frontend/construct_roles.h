// One vocabulary for the constructs and child roles of semantic events:
// events from the canonicaliser and the parse-node producer name a call's
// function its "callee", "function", "target" or "receiver", a loop's
// collection its "iterable", "source" or "range"; these pure functions bring
// such words to the universal roles and executable kinds before events become
// UAST nodes and "syntax.child" relations.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "backend/model/document.h"
#include "matrixir/semantic_events.h"

namespace qm {

// The universal role of a child: `kind` lower-cased, `role` trimmed and
// lower-cased, then folded by construct ("if"/"test" -> "condition",
// "call"/"callee" -> "value", ...). A combination without a rule gives the
// trimmed, lower-cased role. The ordinal matters only for the positional
// roles of "binary" (ordinal 0 -> "left", any other -> "right").
std::string universalRelationRoleAt(std::string_view kind, std::string_view role, int64_t ordinal);

// The executable kind of a construct kind, lower-cased, with synonyms folded
// ("lambda" and "closure" -> "function", "foreach" -> "for", "slice" ->
// "index", ...).
std::string executableKindForEvent(std::string_view kind);

// Whether the executable form of `kind` (any letter case) carries `role`
// (exact comparison) as a syntax child; every role counts for kinds without
// a row.
bool executableSyntaxRole(std::string_view kind, std::string_view role);

// The required child a construct lacks ("condition", "iterable", "callee",
// "operand", "base", "target", "value", "left", "right"), or "" when it is
// complete. Roles are mapped with `universalRelationRoleAt` first; a field
// counts as blank when absent or empty after trimming.
std::string incompleteUniversalShape(std::string_view kind, const std::vector<matrixir::CanonicalRoleFact>& roles,
                                     const std::map<std::string, std::string>& fields);

// The operation of a semantic operation id ("numeric.mod.floor" ->
// "remainder", "numeric.div.trunc" -> "truncate_divide", "text.concat" ->
// "concat", ...) or, without one, of an operator symbol ("+" -> "add",
// ...), dispatched "builtin", evaluated "left_to_right", confidence "exact";
// an entirely empty record when neither is known. The operator of a unary
// operation (`unary`) reads as one: "-" -> "negate", "+" -> "identity",
// "!" -> "logical_not".
SemanticSemantics matrixOperationSemantics(std::string_view semanticID, std::string_view op, bool unary = false);

}  // namespace qm
