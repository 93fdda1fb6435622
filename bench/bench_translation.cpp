// The translation path end to end (parse, the ladder of routes, emission):
// 100 small R programs into each of the 13 targets, with the syntax checkers
// off the search path. Reports the first translation of the process (the
// catalogues build then), the warm time of one translation, the warm time of
// one program emitted into every target from one parse (fanout), the batch
// of 100 x 13 and, per target, how many translations ended on each route.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "lang/registry.h"
#include "manytomany/pipeline.h"
#include "manytomany/startup.h"

namespace {

// Program i of the 100: one of eight shapes with its own constants.
std::string SmallProgram(int i) {
  const std::string a = std::to_string(i % 7 + 2), b = std::to_string(i % 5 + 1);
  switch (i % 8) {
    case 0:
      return "x <- " + a + "\nprint(x)\nprint(\"hello\")\n";
    case 1:
      return "x <- " + a + "\nif (x > " + b + ") {\n  print(\"big\")\n} else if (x > 1) {\n  print(\"medium\")\n} "
             "else {\n  print(\"small\")\n}\n";
    case 2:
      return "i <- 1\ntotal <- 0\nwhile (i <= " + a + ") {\n  total <- total + i\n  i <- i + 1\n}\nprint(total)\n";
    case 3:
      return "s <- 0\nfor (k in 1:" + a + ") {\n  s <- s + k * " + b + "\n}\nprint(s)\n";
    case 4:
      return "area <- function(w, h) {\n  return(w * h)\n}\nprint(area(" + a + ", " + b + "))\n";
    case 5:
      return "fact <- function(n) {\n  if (n <= 1) {\n    return(1)\n  }\n  return(n * fact(n - 1))\n}\nprint(fact(" +
             a + "))\n";
    case 6:
      return "v <- c(" + a + ", " + b + ", 3)\nprint(v[2])\nprint(length(v))\n";
    default:
      return "total <- 0\nsign <- 1\nk <- 0\nwhile (k < " + a + "0) {\n  total <- total + sign / (2 * k + 1)\n  "
             "sign <- -sign\n  k <- k + 1\n}\nprint(4 * total)\n";
  }
}

std::vector<std::string> Targets() {
  std::vector<std::string> out;
  for (const qm::BackendSpec& b : qm::backendRegistry()) out.push_back(b.ID);
  return out;
}

std::string Translate(const std::string& code, const std::string& target) {
  qm::TranspileRequest request;
  request.Source = code;
  request.SourceLanguage = std::string("r");
  request.TargetLanguage = target;
  qm::TranspileResult result;
  qm::Error err = qm::TranspileCore(request, result);
  return err ? "FAIL" : result.Trace.ProjectionMode;
}

void Prepare() {
  ::setenv("PATH", "/nonexistent", 1);  // no syntax checker runs
  ::unsetenv("UAST_SEMANTIC_TRACE_OUT");
  qm::RunBackendStartup();
}

// The first translation of the process, catalogues included (one run).
void BM_FirstTranslation(benchmark::State& state) {
  Prepare();
  for (auto _ : state) benchmark::DoNotOptimize(Translate(SmallProgram(0), "go"));
}
BENCHMARK(BM_FirstTranslation)->Iterations(1)->Unit(benchmark::kMillisecond);

// One small program into one target, warm, cycling over programs and targets.
void BM_TranslateWarm(benchmark::State& state) {
  Prepare();
  const std::vector<std::string> targets = Targets();
  int i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(Translate(SmallProgram(i % 100), targets[static_cast<size_t>(i) % targets.size()]));
    ++i;
  }
}
BENCHMARK(BM_TranslateWarm)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// One small program parsed once and emitted into all 13 targets, as the
// batch's fanout mode does (checks and execution graph shared by the
// targets), warm, cycling over the programs; the time is per program.
void BM_FanoutWarm(benchmark::State& state) {
  Prepare();
  const std::vector<std::string> targets = Targets();
  int i = 0;
  for (auto _ : state) {
    auto program = qm::Parse("r", SmallProgram(i % 100));
    if (program.ok()) {
      for (const std::string& target : targets) benchmark::DoNotOptimize(qm::Emit(target, *program));
    }
    ++i;
  }
}
BENCHMARK(BM_FanoutWarm)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The whole batch: 100 programs x 13 targets; counters give, per target and
// route ("native-first", "lowered-native", "matrix-route",
// "compatibility-runtime", "FAIL"), how many translations ended there.
void BM_TranslationBatch(benchmark::State& state) {
  Prepare();
  std::map<std::string, int> routes;
  for (auto _ : state) {
    routes.clear();
    for (const std::string& target : Targets()) {
      for (int i = 0; i < 100; ++i) ++routes[target + "/" + Translate(SmallProgram(i), target)];
    }
  }
  for (const auto& [key, count] : routes) state.counters[key] = count;
}
BENCHMARK(BM_TranslationBatch)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
