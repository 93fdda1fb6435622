// The automatic semantic repair: an operand a node uses ("data.operand")
// without holding it in the syntax tree gets a "syntax.child" edge under the
// role its position calls for, so that later readers find it by role.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "backend/uast/document.h"
#include "support/json.h"

namespace qm {

// Visits the nodes in list order and appends the missing syntax edges:
// "if"/"while" condition, "for" sequence, "unary" value, "assign" value,
// "binary" left then right, "expression" expression (the i-th operand under
// the i-th role); "call", "index" and "slice" give every operand the role
// "argument" with its position among the operands as ordinal. An operand
// that already is a named syntax child of the node is left alone. The kind
// is the node's "kind" field, lower-cased. A second run adds nothing; an
// absent document is left alone.
void ApplyAutomaticSemanticRepairClosure(UniversalASTDocument* document);

// The operand ids of node `from`: targets of its "data.operand" relations
// to decimal node ids, each at its first occurrence, in relation order.
std::vector<int64_t> automaticDataOperands(const UniversalASTDocument& document, int64_t from);

// True when `from` has a "syntax.child" edge to node `to` whose "role"
// attribute is a string equal to `role` or not empty.
bool automaticRelationExists(const UniversalASTDocument& document, int64_t from, int64_t to, std::string_view role);

// {"role": role, "ordinal": ordinal}.
JSONMap automaticSyntaxAttributes(std::string_view role, int64_t ordinal);

}  // namespace qm
