// Member, slice, pointer, transparent and fallback expressions: the writers
// for structural kinds that have a shape of their own, and the runtime
// fallback of a node that has no native form (`isFallbackProjectionStructure`
// in structure_projection.h names the kinds that always take it).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "backend/codegen/assembly/generation_state.h"
#include "backend/exec/execution_graph.h"
#include "support/result.h"

namespace qm {

// A node of kind "expression" without operator, typed operation and semantic
// operation name that has exactly one child, not missing, is that child's
// expression; otherwise no value (not handled).
Result<std::optional<std::string>> uastTransparentExpression(targetGen& g, const uastExecutionGraph& graph,
                                                             int64_t id);

Result<std::string> uastMemberExpression(targetGen& g, const uastExecutionGraph& graph, int64_t id);

Result<std::string> uastSliceExpression(targetGen& g, const uastExecutionGraph& graph, int64_t id);

// The C++ stepped slice over already written texts of its parts: one
// immediately invoked lambda that copies the source, normalises negative
// bounds against the length, clamps them, collects every step-th element
// (backwards for a negative step) and throws
// std::invalid_argument("slice step cannot be zero") for a zero step.
std::string uastCppSteppedSlice(targetGen& g, std::string_view value, std::string_view start, std::string_view end,
                                std::string_view step, bool hasStart, bool hasEnd);

// Address-of (`address` true) or dereference of the node's operand.
Result<std::string> uastPointerExpression(targetGen& g, const uastExecutionGraph& graph, int64_t id, bool address);

// Native form: "DIRECT_NATIVE_UNAVAILABLE: unsupported UAST node %s/%d";
// runtime form: the runtime dispatch of the node over its operands.
Result<std::string> uastFallbackExpression(targetGen& g, const uastExecutionGraph& graph, int64_t id);

// The fallback expression written as one line in the `exprStmt` form.
Error uastFallbackStatement(targetGen& g, const uastExecutionGraph& graph, int64_t id);

}  // namespace qm
