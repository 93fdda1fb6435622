// The native forms of Go's math package functions (math.Ceil, Pow, Max, Min,
// Mod, Copysign, Inf, IsInf, IsNaN, NaN and the one-argument Abs, Floor,
// Sqrt, Trunc) on each target, computing Go's results: Max and Min give the
// infinity of their side over a NaN, a NaN over any other value, +0 over -0
// (Max) and -0 under +0 (Min); Mod keeps the dividend's sign; Pow, Ceil and
// Mod give Go's values where the target's own function stops the program or
// answers otherwise (Python's math.pow and math.fmod raise, its math.ceil
// gives an integer; Java's Math.pow gives NaN for 1 to a NaN).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backend/codegen/assembly/generation_state.h"
#include "backend/exec/execution_graph.h"

namespace qm {

// Whether `name` is one of the Go math functions above, as a Go program
// calls it ("math.Max").
bool goMathFunction(std::string_view name);

// Whether `name` is a Go math function giving a float64 (every one above
// but IsInf and IsNaN).
bool goMathFloatFunction(std::string_view name);

// The digits of node `id` when it is a whole-number constant of the Go
// program (a typed integer literal, a negative one in parentheses): the
// sign argument of Inf and IsInf.
std::optional<std::string> goMathIntegerConstant(const uastExecutionGraph& graph, int64_t id);

// The native text of the Go program's call of `name` with the argument
// texts `args` on the target of `g`, requiring the target's helper where it
// takes one. No value where the program does not come from Go, `name` is
// no function above or takes another count of values, or the target has no
// form (the caller then refuses it by name).
std::optional<std::string> goMathCall(targetGen& g, const uastExecutionGraph& graph, std::string_view name,
                                      const std::vector<std::string>& args);

}  // namespace qm
