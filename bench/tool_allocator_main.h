// The main function of a benchmark whose figures should be the tool's own:
// the allocator is set up as crossprobe sets it up (freed memory kept for
// reuse) before the benchmarks run.
#pragma once

#include <benchmark/benchmark.h>

#include "support/allocator.h"

#define QM_BENCHMARK_MAIN_WITH_TOOL_ALLOCATOR()                      \
  int main(int argc, char** argv) {                                  \
    qm::KeepFreedMemoryForReuse();                                   \
    benchmark::Initialize(&argc, argv);                              \
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1; \
    benchmark::RunSpecifiedBenchmarks();                             \
    benchmark::Shutdown();                                           \
    return 0;                                                        \
  }
