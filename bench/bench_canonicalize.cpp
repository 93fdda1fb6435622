// Cost of canonicalising generated C and Python programs of 1,000, 10,000
// and 100,000 lines (functions with assignments, branches, counting and
// ranged loops, calls and prints). The time per line should stay flat: the
// canonicaliser is linear in the size of its input.
#include <benchmark/benchmark.h>

#include <string>

#include "matrixir/canonicalize.h"
#include "support/format.h"
#include "tool_allocator_main.h"

namespace {

// About `lines` lines of C: blocks of 20 lines inside functions of 10 blocks.
std::string GenerateC(int lines) {
  std::string code = "#include <stdio.h>\n\n";
  // Counts the lines emitted so far, starting with the include and the blank line after it. Each
  // later addition must equal the newlines in the text it accounts for.
  int written = 2;
  int function = 0;
  // The size is checked between blocks, so the text can run slightly over. A full function is 1 +
  // 200 + 2 = 203 lines; for lines = 1000, four of them reach 814, the fifth still gets all its
  // blocks, and the result is 1017 lines.
  while (written < lines) {
    code += qm::Sprintf("int f%d(int a, int b) {\n", function);
    written += 1;
    for (int block = 0; block < 10 && written < lines; ++block, written += 20) {
      // The block number goes into the variable names, so the declarations within a function stay
      // distinct. The format takes 13 numbers, all of them block; a changed placeholder needs a
      // changed argument list.
      code += qm::Sprintf(
          "    int x%d = a * %d + b;\n"
          "    int y%d = (x%d - 3) / 2;\n"
          "    if (x%d > y%d) {\n"
          "        printf(\"%%d\\n\", x%d);\n"
          "    } else if (x%d == y%d) {\n"
          "        y%d += 1;\n"
          "    } else {\n"
          "        x%d++;\n"
          "    }\n"
          "    for (int i = 0; i < b; i++) {\n"
          "        a = a + i * 2;\n"
          "    }\n"
          "    while (a > 100) {\n"
          "        a = a - 7;\n"
          "    }\n"
          "    int items%d[] = {1, 2, 3};\n"
          "    b = items%d[1] + add(a, b);\n"
          "    // a comment line\n"
          "    printf(\"%%d\\n\", b);\n"
          "\n",
          block, block, block, block, block, block, block, block, block, block, block, block, block);
    }
    // Written even when the size limit cut the blocks short, so the last function is always
    // closed.
    code += "    return a;\n}\n";
    written += 2;
    ++function;
  }
  return code;
}

// About `lines` lines of Python in the same shape.
std::string GeneratePython(int lines) {
  std::string code = "import math\n\n";
  int written = 2;
  int function = 0;
  while (written < lines) {
    code += qm::Sprintf("def f%d(a, b):\n", function);
    written += 1;
    // A Python block is 18 lines and a full function 183. For lines = 1000 the sixth function
    // stops after five blocks, and the text ends at 1010 lines.
    for (int block = 0; block < 10 && written < lines; ++block, written += 18) {
      // Takes 14 block numbers; the doubled percent sign yields the Python modulo operator.
      code += qm::Sprintf(
          "    x%d = a * %d + b\n"
          "    y%d = (x%d - 3) // 2\n"
          "    if x%d > y%d and a:\n"
          "        print(x%d)\n"
          "    elif x%d == y%d:\n"
          "        y%d += 1\n"
          "    else:\n"
          "        x%d = x%d %% 7\n"
          "    for i in range(b):\n"
          "        a = a + i * 2\n"
          "    for v in [1, 2, 3]:\n"
          "        a += v\n"
          "    while a > 100:\n"
          "        a = a - 7\n"
          "    items = [x%d, y%d]\n"
          "    # a comment line\n"
          "    print(items[0], add(a, b))\n"
          "\n",
          block, block, block, block, block, block, block, block, block, block, block, block, block, block);
    }
    code += "    return a\n\n";
    written += 2;
    ++function;
  }
  return code;
}

// The callers generate the code while evaluating the argument, so generation stays outside the
// timed loop.
void Run(benchmark::State& state, const char* language, const std::string& code) {
  for (auto _ : state) {
    auto program = qm::matrixir::Canonicalize(language, code);
    if (!program.ok()) {
      state.SkipWithError(program.error().Text().c_str());
      // Returning here also skips the throughput figures, which would mean nothing after a
      // failure.
      return;
    }
    benchmark::DoNotOptimize(program.value().SemanticEvents.data());
  }
  // Items are the requested lines, while the bytes below come from the real text, including the
  // lines that overshoot.
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(code.size()));
  state.counters["lines"] = static_cast<double>(state.range(0));
}

void BM_CanonicalizeC(benchmark::State& state) {
  Run(state, "c", GenerateC(static_cast<int>(state.range(0))));
}

void BM_CanonicalizePython(benchmark::State& state) {
  Run(state, "python", GeneratePython(static_cast<int>(state.range(0))));
}

}  // namespace

// Each size is ten times the one before, so a linear canonicaliser should show times that also
// grow about tenfold.
BENCHMARK(BM_CanonicalizeC)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CanonicalizePython)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

QM_BENCHMARK_MAIN_WITH_TOOL_ALLOCATOR()
