// How a program prints a value it holds as a float, where the source's own
// print writes one otherwise than the target's: Python's repr (3.0, 1e-05,
// 1e+16), Java's Double.toString (3.0, 1.0E7, 1.0E-4, Infinity) and Rust's
// Display (3, 10000000, 0.0001, inf: the shortest digits, never an
// exponent). Each writes the shortest digits that read back as the value;
// the Java and Rust helpers of a target read those digits off the target's
// helper writing Go's text (go_float_text), which holds the one digit
// search per target, and lay them out their own way. A helper is written
// into the program only when it prints such a value.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "backend/codegen/assembly/generation_state.h"
#include "backend/exec/execution_graph.h"

namespace qm {

// The way a source writes a float it prints; `none` for a source whose
// floats take the target's form (or another path: Go's float64, R's
// numbers).
enum class floatStyle { none, python, java, rust };

// The style of the source of `graph`: Python, Java and Kotlin (both print
// a double with Double.toString), Rust.
floatStyle sourceFloatStyle(const uastExecutionGraph& graph);

// Whether expression node `id` is a value the source holds as a float (the
// canonicaliser's "value.kind" attribute) and writes in a style of its own;
// false for a float typed 32 bits wide, whose text has other digits.
bool styledFloatValue(const uastExecutionGraph& graph, int64_t id);

// The native expression of g.target writing the float `value` in the style
// of the source of `graph`; the helpers it calls are registered with `g`.
// No value where the target's print writes such a float so already (java
// and kotlin for Java's style, python for Python's) or it has no helper.
std::optional<std::string> styledFloatText(targetGen& g, const uastExecutionGraph& graph, const std::string& value);

// The native expression of g.target giving, for the double `value`, the
// double of the shortest digits of the 32-bit float it rounds to (0.3 for
// 0.30000000447034836): printed as a double, it shows the float's digits.
// The helper it calls is registered with `g`; no value for a target
// without one.
std::optional<std::string> singleFloatValue(targetGen& g, const std::string& value);

// styledFloatText of the value of node `id`, a float 32 bits wide first
// given the digits of its width (singleFloatValue); the narrowed value
// alone where the target's print needs no style. No value where neither
// applies.
std::optional<std::string> styledFloatTextOf(targetGen& g, const uastExecutionGraph& graph, int64_t id,
                                             const std::string& value);

// singleFloatValue as an R function of one value named `name`.
std::string singleFloatValueR(const std::string& name);

// The same text as an R function of one value named `name`: a number of
// length one written in `style` (not none); any other value returned as it
// is.
std::string styledFloatTextR(floatStyle style, const std::string& name);

}  // namespace qm
