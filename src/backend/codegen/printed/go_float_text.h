// How a Go program's float64 reads when printed. Go's Println, Print and the
// %v and %g verbs write the shortest decimal that reads back as the same
// value (5 for 5.0, 0.3333333333333333 for 1/3.0), in exponent form, the
// exponent signed and of at least two digits, when the decimal exponent is
// below -4 or at least 6 (1e-05, 1e+06, 1.234567e+06); NaN, +Inf, -Inf, and
// -0 for a negative zero. No target prints a double so: each gets a helper
// of its own, written into the program only when it prints a float64.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "backend/codegen/assembly/generation_state.h"
#include "backend/codegen/targets/targets.h"
#include "backend/exec/execution_graph.h"

namespace qm {

// Whether expression node `id` of a Go program yields a float64: its type
// says so, or it is a call whose one result is one. False for every other
// source language.
bool goFloat64Value(const uastExecutionGraph& graph, int64_t id);

// Whether expression node `id` of a Go program yields a slice of float64
// (its type says so). False for every other source language.
bool goFloat64Slice(const uastExecutionGraph& graph, int64_t id);

// The native expression of the target giving Go's text of the float64
// `value` (python, c, cpp, rust, java, kotlin, csharp, nim); the helper it
// calls is registered with `g`. No value for a target without one. The C
// form writes into a buffer of its own (a compound literal), valid until the
// end of the enclosing block.
std::optional<std::string> goFloatText(targetGen& g, const std::string& value);

// The runtime-form expression (cpp, rust, csharp, java, kotlin, nim) giving the runtime value
// `value` as Go's text when it holds a number (or a vector of one), else
// `value` itself; the helpers are registered with `g`. No value for another
// target.
std::optional<std::string> goFloatRuntimeText(targetGen& g, const std::string& value);

// The call of the target's shared helper writing a double in `style` (c,
// cpp, csharp) on `value`, the helper registered with `g` under `helperID`.
// No value for a target without one.
std::optional<std::string> styledFloatText(targetGen& g, std::string_view helperID,
                                           const targets::FloatTextStyle& style, const std::string& value);

// R lines finding the shortest decimal digits that read back as the
// positive finite double `a`, set to abs(v): `digits` (no trailing zeros),
// `exp` (the decimal exponent of the first digit) and `n` (the count of
// digits). Shared by the R helpers writing Go's and Python's texts.
std::string shortestDigitsR();

// Go's text of a float64 as an R function of one value (the name is
// `name`); a vector of other length or type is returned as it is.
std::string goFloatTextR(const std::string& name);

// Go's text of a slice of float64 as an R function of one vector (the name
// is `name`): each element as the helper `element` (goFloatTextR) writes it,
// separated by blanks between brackets.
std::string goFloatSliceTextR(const std::string& name, const std::string& element);

}  // namespace qm
