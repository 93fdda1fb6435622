// The Go helper through its bridge: a cold start (process start, greeting
// and the first check), 200 small files from 1 and 32 threads (counters
// "files/s" and "p95_ms", the 95th percentile of one round trip), and one
// file of about 1 MB (checked without bodies).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "backend/gofrontend/go_helper_bridge.h"
#include "support/fault.h"

namespace qm::gofront {
namespace {

// Requests go through GoHelperBridge to the executable named by the QM_GO_HELPER macro, and a
// benchmark skips itself when that file cannot be executed. Generated sources pass through Check,
// which hands a failed call or a reported type error to Fault. The cold-start run makes a bridge
// per iteration, while the other two keep one bridge and send it an untimed request first.
constexpr int kFiles = 200;

GoHelperOptions Options() {
  GoHelperOptions o;
  o.helper_path = QM_GO_HELPER;
  return o;
}

GoHelperRequest Small(int i) {
  GoHelperRequest r;
  r.working_dir = std::string("/");
  // The number appears twice in the text, so requests with different i differ while keeping the
  // same shape.
  r.text = "package main\n\nimport \"fmt\"\n\nfunc add(a, b int) int { return a + b }\n\nfunc main() {\n"
           "\tx := add(" + std::to_string(i) + ", 2)\n\tfor k := 0; k < x; k++ {\n\t\tfmt.Println(k * " +
           std::to_string(i) + ")\n\t}\n}\n";
  return r;
}

void Check(GoHelperBridge& bridge, const GoHelperRequest& r) {
  auto a = bridge.Check(r);
  // The next test reads the answer through a, so this one relies on Fault not returning.
  if (!a.ok()) Fault(a.error().Text());
  if (!a->type_error.empty()) Fault(a->type_error);
}

void BM_ColdStart(benchmark::State& state) {
  if (::access(QM_GO_HELPER, X_OK) != 0) {
    state.SkipWithError("quillmorph-go-helper was not built");
    return;
  }
  GoHelperRequest r = Small(1);
  for (auto _ : state) {
    // The bridge is local to the iteration, so its destruction is timed too.
    GoHelperBridge bridge(Options());
    Check(bridge, r);
  }
}
BENCHMARK(BM_ColdStart)->Unit(benchmark::kMillisecond);

void BM_SmallFiles(benchmark::State& state) {
  if (::access(QM_GO_HELPER, X_OK) != 0) {
    state.SkipWithError("quillmorph-go-helper was not built");
    return;
  }
  const int threads = static_cast<int>(state.range(0));
  GoHelperBridge bridge(Options());
  std::vector<GoHelperRequest> requests;
  for (int i = 0; i < kFiles; ++i) requests.push_back(Small(i));
  Check(bridge, requests[0]);  // started and warm
  std::vector<double> times;
  for (auto _ : state) {
    std::atomic<int> next{0};
    // Each thread appends to its own vector, so recording needs no lock; the vectors are merged
    // after the join.
    std::vector<std::vector<double>> per(static_cast<size_t>(threads));
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) {
      // The thread number is captured by value because the loop changes t while earlier threads
      // are already running.
      pool.emplace_back([&, t] {
        // fetch_add returns the old value, so an index goes to one thread only. Each thread stops
        // on its first index past the end: with 32 threads the counter finishes at 232.
        for (int i; (i = next.fetch_add(1)) < kFiles;) {
          auto start = std::chrono::steady_clock::now();
          Check(bridge, requests[static_cast<size_t>(i)]);
          per[static_cast<size_t>(t)].push_back(
              std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
      });
    }
    for (auto& t : pool) t.join();
    for (auto& p : per) times.insert(times.end(), p.begin(), p.end());
  }
  std::sort(times.begin(), times.end());
  state.counters["files/s"] = benchmark::Counter(static_cast<double>(kFiles) * static_cast<double>(state.iterations()),
                                                 benchmark::Counter::kIsRate);
  // Samples from all iterations are pooled. One iteration gives 200, so the index is 200 * 95 /
  // 100 = 190.
  state.counters["p95_ms"] = times.empty() ? 0.0 : times[times.size() * 95 / 100];
}
BENCHMARK(BM_SmallFiles)->Arg(1)->Arg(32)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MegabyteFile(benchmark::State& state) {
  if (::access(QM_GO_HELPER, X_OK) != 0) {
    state.SkipWithError("quillmorph-go-helper was not built");
    return;
  }
  GoHelperBridge bridge(Options());
  GoHelperRequest r;
  r.working_dir = std::string("/");
  r.text = "package main\n\nfunc main() {}\n";
  // Whole functions are appended until the limit is reached, and numbering them keeps the names
  // from clashing, which would be a type error.
  for (int i = 0; r.text.size() < 1000000; ++i) {
    r.text += "func f" + std::to_string(i) + "(a, b int) int {\n\tc := a*b + " + std::to_string(i) +
              "\n\tif c > 10 {\n\t\treturn c - a\n\t}\n\treturn c + b\n}\n";
  }
  Check(bridge, r);
  for (auto _ : state) Check(bridge, r);
  state.counters["bytes"] = static_cast<double>(r.text.size());
}
BENCHMARK(BM_MegabyteFile)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace qm::gofront
