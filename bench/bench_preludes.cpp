// Cost of looking a target's runtime prelude up (the texts are assembled once,
// on first use) and of the runtime-taint scan of a generated C++ program: the
// assembled C++ prelude followed by about 1 MB of generated body text.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "backend/codegen/runtime/preludes.h"
#include "backend/codegen/runtime/runtime_taint.h"

namespace {

const char* const kTargets[] = {"c",     "go",    "cpp",   "nim",    "zig",    "java",
                                "rust",  "julia", "swift", "csharp", "kotlin", "python"};

void BM_TargetPreludeExisting(benchmark::State& state) {
  const std::string target = kTargets[state.range(0)];
  state.SetLabel(target);
  for (auto _ : state) benchmark::DoNotOptimize(qm::targetPreludeExisting(target).size());
}
BENCHMARK(BM_TargetPreludeExisting)->DenseRange(0, 11);

void BM_TargetPreludeUnknown(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(qm::targetPreludeExisting("c++").size());
}
BENCHMARK(BM_TargetPreludeUnknown);

void BM_AnalyzeRuntimeTaintCppProgram(benchmark::State& state) {
  std::string text = qm::targetPreludeExisting("cpp");
  text += "\nint main() {\n    r_output_init();\n";
  for (int i = 0; text.size() < qm::targetPreludeExisting("cpp").size() + (1u << 20); ++i) {
    const std::string n = std::to_string(i);
    text += "    auto v" + n + " = r_call(\"arithmetic\", \"__binary_+\", {RValue((double)" + n +
            "), RValue((double)1)});\n    if (r_truth(v" + n + ")) r_print(v" + n + ");\n";
  }
  text += "}\n";
  const std::vector<std::string> helpers = {
      "static RValue __zdo_snapshot_1(const RValue& value) { return value; }\n"};
  for (auto _ : state) benchmark::DoNotOptimize(qm::AnalyzeRuntimeTaint(text, helpers).size());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_AnalyzeRuntimeTaintCppProgram)->Unit(benchmark::kMicrosecond);

}  // namespace
