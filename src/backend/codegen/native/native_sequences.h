// The native forms of R's seq, seq_len, seq_along and rep: number vectors
// (rep: vectors of its argument's elements) in the target's own vector type,
// built by small helpers the program carries. A form R gives that has no
// native form here is refused with "DIRECT_NATIVE_UNAVAILABLE: " so that the
// runtime form is tried.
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

// Whether `name` is one of R's sequence and repetition functions this file
// writes (seq, seq_len, seq_along, rep).
bool sequenceFunction(std::string_view name);

// The native form of call node `id` of R's `name` (see sequenceFunction),
// `args` the texts of its given arguments in the source's order. No value
// when `name` is none of them or the form is not native. Written:
// - seq(n): 1:n, and seq(v) of a vector 1 to its length;
// - seq(from, to): from to `to` by one, either way;
// - seq(from, to, by): by's sign must lead from `from` to `to` (else the
//   program stops as R does), the last element at most `to`;
// - seq(from, to, length.out = n): n evenly spaced, the first `from` and
//   the last `to`;
// - seq(along.with = v), seq_along(v): 1 to the length of v; seq_len(n);
// - rep(x, times = k, each = e, length.out = n) with single counts: each
//   element e times, the whole k times, or cycled to n elements.
// C writes a fixed array, and only when every count and value is a number
// constant. Anything else (rep with a vector of counts, seq without its
// from or to beside by or length.out) is refused.
Result<std::optional<std::string>> nativeSequenceCall(targetGen& g, const uastExecutionGraph& graph, int64_t id,
                                                      std::string_view name, const std::vector<std::string>& args);

// R's seq over number constants (see nativeSequenceCall): the elements, or
// an error where R stops (a `by` of the wrong sign, a negative length).
// `length` is empty when not given, `by` too.
Result<std::vector<double>> constantSequence(double from, double to, std::optional<double> by,
                                             std::optional<double> length);

// R's rep of the constant elements `x`: each element `each` times, the
// whole `times` times, or cycled to `length` elements when given.
std::vector<double> constantRepetition(const std::vector<double>& x, double times, double each,
                                       std::optional<double> length);

}  // namespace qm
