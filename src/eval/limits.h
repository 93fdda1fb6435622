// The bounds that keep one run of the evaluator from crashing the process or
// exhausting its memory. The tool always runs with the values given here. A
// caller may lower them (the evaluator's own tests reach each bound this way
// without building gigabytes of values), never raise them: a run takes the
// smaller of each and its default.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qm::eval {

struct Limits {
  // Evaluation steps (statements and calls) of one run.
  int64_t steps = 1000000;
  // Nested evaluations (each expression or statement being evaluated inside
  // another, function calls included) allowed at once.
  int evalDepth = 10000;
  // The longest list any operation may build.
  int64_t listLength = 10000000;
  // Bytes of live values one run may hold; the error names it in MiB.
  int64_t memoryBytes = int64_t{1} << 30;
  // Bytes of captured output one run may produce.
  size_t outputBytes = size_t{64} << 20;
  // The longest text the evaluator builds, and the most text one operation
  // may read or make in all (bytes).
  size_t textBytes = size_t{64} << 20;
};

}  // namespace qm::eval
