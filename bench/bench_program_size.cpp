// How the batch modes grow with the size of the program: generated programs
// of ordinary shape (functions with while loops, if / else if / else chains,
// calls and prints) in Python, R, C and Go of about 1,000, 10,000 and
// 100,000 lines, answered as the batch answers a request (the mode, then the
// encoding of the response) in `semantic`, `canonical`, `fanout` into python,
// c and rust, and translation into python, c and rust, with the syntax
// checkers off the search path and the allocator set up as crossprobe sets
// it up. Each
// case runs once; the counters give the lines, lines per second and whether
// the request was answered without an error.
//
// One case: bench_program_size --benchmark_filter='BM_Mode/semantic/python/10000'
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "manytomany/driver.h"
#include "manytomany/startup.h"
#include "tool_allocator_main.h"

namespace {

// Block i of a program: one function of 15-17 lines and the statements that
// call it and print. `main` collects the calls for C and Go, whose
// statements live in a function.
struct Blocks {
  std::string functions;
  std::string main;
};

void pythonBlock(int i, Blocks& b) {
  const std::string f = "f" + std::to_string(i), n = std::to_string(i % 7 + 3);
  b.functions += "def " + f + "(n):\n    total = 0\n    k = 0\n    while k < n:\n        if k % 3 == 0:\n"
                 "            total = total + k\n        elif k % 3 == 1:\n            total = total - 1\n"
                 "        else:\n            total = total + 2\n        k = k + 1\n    return total\n\n";
  b.functions += "x" + std::to_string(i) + " = " + f + "(" + n + ")\nprint(x" + std::to_string(i) + ")\nprint(" + f +
                 "(2) * 3)\n\n";
}

void rBlock(int i, Blocks& b) {
  const std::string f = "f" + std::to_string(i), n = std::to_string(i % 7 + 3);
  b.functions += f + " <- function(n) {\n  total <- 0\n  k <- 0\n  while (k < n) {\n    if (k %% 3 == 0) {\n"
                 "      total <- total + k\n    } else if (k %% 3 == 1) {\n      total <- total - 1\n    } else {\n"
                 "      total <- total + 2\n    }\n    k <- k + 1\n  }\n  return(total)\n}\n";
  b.functions += "x" + std::to_string(i) + " <- " + f + "(" + n + ")\nprint(x" + std::to_string(i) + ")\nprint(" +
                 f + "(2) * 3)\n";
}

void cBlock(int i, Blocks& b) {
  const std::string f = "f" + std::to_string(i), n = std::to_string(i % 7 + 3);
  b.functions += "int " + f + "(int n) {\n    int total = 0;\n    int k = 0;\n    while (k < n) {\n"
                 "        if (k % 3 == 0) {\n            total = total + k;\n        } else if (k % 3 == 1) {\n"
                 "            total = total - 1;\n        } else {\n            total = total + 2;\n        }\n"
                 "        k = k + 1;\n    }\n    return total;\n}\n\n";
  b.main += "    printf(\"%d\\n\", " + f + "(" + n + "));\n    printf(\"%d\\n\", " + f + "(2) * 3);\n";
}

void goBlock(int i, Blocks& b) {
  const std::string f = "f" + std::to_string(i), n = std::to_string(i % 7 + 3);
  b.functions += "func " + f + "(n int) int {\n\ttotal := 0\n\tk := 0\n\tfor k < n {\n\t\tif k%3 == 0 {\n"
                 "\t\t\ttotal = total + k\n\t\t} else if k%3 == 1 {\n\t\t\ttotal = total - 1\n\t\t} else {\n"
                 "\t\t\ttotal = total + 2\n\t\t}\n\t\tk = k + 1\n\t}\n\treturn total\n}\n\n";
  b.main += "\tfmt.Println(" + f + "(" + n + "))\n\tfmt.Println(" + f + "(2) * 3)\n";
}

int countLines(const std::string& text) {
  int lines = 0;
  for (char c : text) lines += c == '\n';
  return lines;
}

// A program of `language` of about `lines` lines.
std::string OrdinaryProgram(const std::string& language, int lines) {
  Blocks b;
  std::string program;
  for (int i = 0; countLines(program) < lines; ++i) {
    if (language == "python") {
      pythonBlock(i, b);
      program = b.functions;
    } else if (language == "r") {
      rBlock(i, b);
      program = b.functions;
    } else if (language == "c") {
      cBlock(i, b);
      program = "#include <stdio.h>\n\n" + b.functions + "int main(void) {\n" + b.main + "    return 0;\n}\n";
    } else {
      goBlock(i, b);
      program = "package main\n\nimport \"fmt\"\n\n" + b.functions + "func main() {\n" + b.main + "}\n";
    }
  }
  return program;
}

void BM_Mode(benchmark::State& state, std::string mode, std::string language, std::string target) {
  ::setenv("PATH", "/nonexistent", 1);  // no syntax checker runs
  ::unsetenv("UAST_SEMANTIC_TRACE_OUT");
  qm::RunBackendStartup();
  qm::Request request;
  request.id = "bench";
  request.mode = mode;
  request.source = language;
  request.target = target;
  if (mode == "fanout") request.targets = {"python", "c", "rust"};
  request.code = OrdinaryProgram(language, static_cast<int>(state.range(0)));
  bool answered = false;
  for (auto _ : state) {
    qm::Response response = qm::apply(request);
    std::string encoded = qm::EncodeResponse(response);
    answered = response.error.empty();
    if (!answered) state.SetLabel(response.error.substr(0, 120));
    benchmark::DoNotOptimize(encoded);
  }
  const int lines = countLines(request.code);
  state.counters["lines"] = lines;
  state.counters["lines_per_s"] = benchmark::Counter(lines, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["answered"] = answered ? 1 : 0;
}

void Sizes(benchmark::internal::Benchmark* b) {
  b->Arg(1000)->Arg(10000)->Arg(100000)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
}

#define QM_SIZE_CASE(mode, language, target)                                                       \
  BENCHMARK_CAPTURE(BM_Mode, mode##_##language##_##target, #mode, #language, #target)->Apply(Sizes)

// Translation is the batch's mode of any other name ("translate" here).
#define QM_LANGUAGE_CASES(language)          \
  QM_SIZE_CASE(semantic, language, python);  \
  QM_SIZE_CASE(canonical, language, python); \
  QM_SIZE_CASE(fanout, language, python);    \
  QM_SIZE_CASE(translate, language, python); \
  QM_SIZE_CASE(translate, language, c);      \
  QM_SIZE_CASE(translate, language, rust)

QM_LANGUAGE_CASES(python);
QM_LANGUAGE_CASES(r);
QM_LANGUAGE_CASES(c);
QM_LANGUAGE_CASES(go);

}  // namespace

QM_BENCHMARK_MAIN_WITH_TOOL_ALLOCATOR()
