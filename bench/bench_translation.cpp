// The translation path end to end (parse, the ladder of routes, emission):
// 100 small R programs into each of the 13 targets, with the syntax checkers
// off the search path. Reports the first translation of the process (the
// catalogues build then), the warm time of one translation, the warm time of
// one program emitted into every target from one parse (fanout), the batch
// of 100 x 13 and, per target, how many translations ended on each route;
// and programs of ordinary shape of 1k, 10k and 100k lines from python, r and
// c into python, c and rust, one translation each.
#include <benchmark/benchmark.h>

#include <algorithm>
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

// A program of ordinary shape, about `lines` lines long, in `source`
// (python, r or c): functions of a while loop over an if / else-if / else,
// each called from a counted loop that prints its result. Every function
// binds the same local names, as real programs do.
std::string ProgramOfLines(const std::string& source, int lines) {
  std::string out;
  int written = 0;
  auto add = [&](const std::string& line) {
    out += line;
    out += '\n';
    ++written;
  };
  std::string calls;  // C: main's loops, written after the functions
  for (int i = 0; written < lines; ++i) {
    const std::string f = std::string("f") + std::to_string(i);
    const std::string m = std::to_string(i % 7 + 1), k = std::to_string(i % 5 + 2);
    if (source == "python") {
      for (const std::string& l :
           {std::string("def ") + f + "(n):", std::string("    total = 0"), std::string("    i = 0"), std::string("    while i < n:"),
            std::string("        if i % 3 == 0:"), std::string("            total = total + i * ") + m,
            std::string("        elif i % 3 == 1:"), std::string("            total = total - 1"),
            std::string("        else:"), std::string("            total = total + 2"), std::string("        i = i + 1"),
            std::string("    return total"), std::string(""), std::string("for k in range(3):"),
            std::string("    print(") + f + std::string("(k + ") + k + "))"}) {
        add(l);
      }
    } else if (source == "r") {
      for (const std::string& l :
           {f + " <- function(n) {", std::string("  total <- 0"), std::string("  i <- 0"),
            std::string("  while (i < n) {"), std::string("    if (i %% 3 == 0) {"), std::string("      total <- total + i * ") + m,
            std::string("    } else if (i %% 3 == 1) {"), std::string("      total <- total - 1"),
            std::string("    } else {"), std::string("      total <- total + 2"), std::string("    }"),
            std::string("    i <- i + 1"), std::string("  }"), std::string("  return(total)"), std::string("}"),
            std::string("for (k in 1:3) {"), std::string("  print(") + f + std::string("(k + ") + k + "))", std::string("}")}) {
        add(l);
      }
    } else {
      if (i == 0) add("#include <stdio.h>");
      for (const std::string& l :
           {std::string("int ") + f + "(int n) {", std::string("  int total = 0;"), std::string("  int i = 0;"),
            std::string("  while (i < n) {"), std::string("    if (i % 3 == 0) {"), std::string("      total = total + i * ") + m + ";",
            std::string("    } else if (i % 3 == 1) {"), std::string("      total = total - 1;"),
            std::string("    } else {"), std::string("      total = total + 2;"), std::string("    }"),
            std::string("    i = i + 1;"), std::string("  }"), std::string("  return total;"), std::string("}")}) {
        add(l);
      }
      calls += std::string("  for (int k = 0; k < 3; k++) { printf(\"%d\\n\", ") + f + std::string("(k + ") + k + ")); }\n";
      ++written;
    }
  }
  if (source == "c") out += std::string("int main(void) {\n") + calls + "  return 0;\n}\n";
  return out;
}

// One program of 1k, 10k or 100k lines translated (no checker), once: the
// time per line must not grow with the program. Counters: source lines per
// second and the route the translation ended on.
void BM_TranslateLines(benchmark::State& state, const char* source, const char* target) {
  Prepare();
  const std::string code = ProgramOfLines(source, static_cast<int>(state.range(0)));
  const auto lines = static_cast<double>(std::count(code.begin(), code.end(), '\n'));
  std::string route;
  for (auto _ : state) {
    qm::TranspileRequest request;
    request.Source = code;
    request.SourceLanguage = std::string(source);
    request.TargetLanguage = std::string(target);
    qm::TranspileResult result;
    qm::Error err = qm::TranspileCore(request, result);
    route = err ? "FAIL: " + err.Text().substr(0, 80) : result.Trace.ProjectionMode;
  }
  state.counters["lines/s"] = benchmark::Counter(lines, benchmark::Counter::kIsIterationInvariantRate);
  state.SetLabel(route);
}
#define QM_LINES_BENCH(source, target)                                                                         \
  BENCHMARK_CAPTURE(BM_TranslateLines, source##_to_##target, #source, #target)                                 \
      ->Arg(1000)                                                                                              \
      ->Arg(10000)                                                                                             \
      ->Arg(100000)                                                                                            \
      ->Iterations(1)                                                                                          \
      ->Unit(benchmark::kMillisecond)
QM_LINES_BENCH(python, python);
QM_LINES_BENCH(python, c);
QM_LINES_BENCH(python, rust);
QM_LINES_BENCH(r, python);
QM_LINES_BENCH(r, c);
QM_LINES_BENCH(r, rust);
QM_LINES_BENCH(c, python);
QM_LINES_BENCH(c, c);
QM_LINES_BENCH(c, rust);
#undef QM_LINES_BENCH

}  // namespace
