// R writes a number it prints (print, cat) with at most seven significant
// digits: the fewest that show the value to seven digits, in fixed notation
// unless the scientific one is narrower (0.3333333, 3.141593, 1e+05, 123456,
// 1234568, 1e-04, 1e+15), NaN and the infinities as NaN, Inf and -Inf. The
// native forms of an R program print its numbers through a helper each
// target's text defines once, all following the same steps: the value in
// scientific notation with seven digits gives the digits kept (its trailing
// zeros dropped) and the exponent; the fixed notation is chosen when it is no
// wider than the scientific one.
#pragma once

#include <string>
#include <string_view>

#include "backend/codegen/assembly/generation_state.h"
#include "backend/exec/execution_graph.h"

namespace qm {

// Whether the program prints its numbers as R prints them (an R source).
bool printsWithRDigits(const uastExecutionGraph& graph);

// The native text of the number `value` as R prints it, a text of the target
// g.target; registers the helper it calls. Empty for a target without the
// helper (R itself, and the targets whose texts are never compiled here).
std::string rDigitsText(targetGen& g, const std::string& value);

// Whether the runtime form of `target` prints an R program's vector as R
// lays it out (its numbers with one number of decimals, one width, lines of
// at most 80 columns headed by an index: "[1]  1.5  2.0 10.0").
bool runtimePrintsRVectors(std::string_view target);

// Whether `text` is a whole call of the helper rDigitsText writes.
bool rDigitsCall(std::string_view text);

// How many numbers one C print may write through the helper: its texts live
// in a ring of this many buffers.
inline constexpr int kCRDigitsRing = 64;

}  // namespace qm
