// The native Go frontend through the helper built beside crossprobe: the
// helper's cold start, LowerSource of 200 small Go files from 1 and 32
// threads (files per second and the 95th percentile of one file), and the
// native entry on a 1 MB file. Skipped when the helper was not built.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "backend/frontend/lower_source.h"
#include "backend/gofrontend/go_frontend.h"
#include "backend/gofrontend/go_helper_bridge.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

// The helper of this build tree: bench/ and tools/crossprobe/ are siblings.
std::string HelperPath() {
  return (fs::path(gofront::DefaultGoHelperPath()).parent_path().parent_path() / "tools" / "crossprobe" /
          std::string(gofront::kGoHelperProgram))
      .string();
}

bool Ready() {
  static const bool ready = [] {
    if (!fs::exists(HelperPath())) return false;
    gofront::SetDefaultGoHelperPath(HelperPath());
    return !RegisterNativeGoFrontend();
  }();
  return ready;
}

// A small file the native frontend reads whole: a package clause, imports
// and a comment that makes each file's text its own.
std::string SmallFile(int i) {
  return "package main\n\nimport (\n\t_ \"fmt\"\n\t_ \"example.com/m/p" + std::to_string(i % 7) +
         "\"\n)\n\n// file " + std::to_string(i) + "\n";
}

void BM_LowerSourceGo(benchmark::State& state) {
  if (!Ready()) {
    state.SkipWithError("quillmorph-go-helper not built");
    return;
  }
  const int threads = static_cast<int>(state.range(0));
  const int files = 200;
  std::vector<std::string> sources;
  for (int i = 0; i < files; ++i) sources.push_back(SmallFile(i));
  (void)LowerSource("go", "", sources[0]);  // the helper is started once
  std::vector<double> latencies(files);
  std::atomic<bool> failed{false};
  double seconds = 0;
  for (auto _ : state) {
    std::atomic<int> next{0};
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) {
      pool.emplace_back([&] {
        for (int i = next++; i < files; i = next++) {
          const auto t0 = std::chrono::steady_clock::now();
          auto program = LowerSource("go", "", sources[static_cast<size_t>(i)]);
          latencies[static_cast<size_t>(i)] =
              std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
          if (!program.ok() || (*program)->Metadata["frontend"] != "native-go-uast-v1") failed = true;
        }
      });
    }
    for (std::thread& t : pool) t.join();
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  if (failed) {
    state.SkipWithError("a file did not take the native route");
    return;
  }
  std::sort(latencies.begin(), latencies.end());
  state.counters["files_per_s"] = static_cast<double>(files) * static_cast<double>(state.iterations()) / seconds;
  state.counters["p95_ms"] = latencies[static_cast<size_t>(files * 95 / 100)];
}
BENCHMARK(BM_LowerSourceGo)->Arg(1)->Arg(32)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The native entry on a file of about 1 MB: package-level declarations.
void BM_GoNativeOneMegabyte(benchmark::State& state) {
  if (!Ready()) {
    state.SkipWithError("quillmorph-go-helper not built");
    return;
  }
  std::string source = "package main\n\n";
  for (int i = 0; source.size() < (1u << 20); ++i) {
    source += "var v" + std::to_string(i) + " = " + std::to_string(i) + " + " + std::to_string(i % 97) + "\n";
  }
  for (auto _ : state) {
    auto program = GoTypedSyntaxToSemantic("", source, nullptr);
    benchmark::DoNotOptimize(program);
    state.SetLabel(program.ok() ? "native" : program.error().Text().substr(0, 80));
  }
  state.counters["bytes"] = static_cast<double>(source.size());
}
BENCHMARK(BM_GoNativeOneMegabyte)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
}  // namespace qm
