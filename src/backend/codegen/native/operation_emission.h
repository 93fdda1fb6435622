// Operation emission: canonical operations (an operator given as text or
// only as the name of a semantic operation such as "add"), the direct native
// calls of a fixed set of function names (combine, printing, math, length and
// two internal helpers), and exact typed integer operations (native forms
// for r and cpp, the exact forms of exact_integer_forms.h for python and c,
// otherwise a call of the target's exact-arithmetic
// runtime function).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backend/codegen/assembly/generation_state.h"
#include "backend/exec/execution_graph.h"
#include "support/result.h"

namespace qm {

// A non-empty operator comes back as it is; otherwise the operator of the
// semantic operation name (trimmed, lower-cased), or empty.
std::string canonicalOperationOperator(std::string_view op, std::string_view semantic);

// The refusal of a bitwise operator (`&`, `|`, `^`, `<<`, `>>`, `&^`) over
// untyped numbers; no error for any other operator. Native numbers are
// doubles on every target but Python, and a double has no bits; the runtime
// reads `&` and `|` as R's logical operators, right only for an R program.
// Exact integers do their bitwise work through typed operations.
Error uastBitwiseRefusal(const targetGen& g, const uastExecutionGraph& graph, std::string_view op);

// The text of a canonical operation node; no value (and no error) when the
// node is not one the canonical forms cover.
Result<std::optional<std::string>> uastCanonicalOperationExpression(targetGen& g, const uastExecutionGraph& graph,
                                                                    int64_t id);

// The plain target code of a call of `name` over the argument texts, or
// empty when the target has no direct form for it. Pure.
std::string directNativeCall(std::string_view target, std::string_view name, const std::vector<std::string>& args);

// R's c() over the argument texts, where `vectors` says which arguments are
// vectors: the result holds the elements of each argument in order (a
// vector's elements, not the vector). Empty when the target has no native
// form of the join: C, C++ and Zig, or a text or null among the values.
// Without vectors, the plain combine of directNativeCall. `truths`: the
// elements are truth values (empty where the target's join holds numbers
// only). Pure.
std::string combineVectors(std::string_view target, const std::vector<std::string>& args,
                           const std::vector<bool>& vectors, bool truths = false);

// The text of a "typed_operation" node.
Result<std::string> uastTypedOperation(targetGen& g, const uastExecutionGraph& graph, int64_t id);

// The runtime-form test that `left` and `right` are equal exact integers of
// the type the node `id` yields (a typed integer operation, or a Go name or
// call result of an integer type); no value when `id` yields no exact
// integer. A runtime's plain equality reads an exact integer as no number.
Result<std::optional<std::string>> uastExactEquality(targetGen& g, const uastExecutionGraph& graph, int64_t id,
                                                    const std::string& left, const std::string& right);

// The text a runtime-form print call takes for the argument node `id`
// written as `text`: rust's runtime print refuses an exact integer, so an
// argument yielding one (a typed integer operation, or a Go name or call
// result of an integer type) is formatted to its decimal text first. A Go
// program prints a truth value as true or false: on cpp, rust and csharp,
// whose runtimes print TRUE or True, each argument of a Go program passes
// through a helper that gives a truth value as that text. Any other argument,
// and any other target, keeps `text`.
Result<std::string> uastPrintedArgument(targetGen& g, const uastExecutionGraph& graph, int64_t id,
                                        std::string text);

}  // namespace qm
