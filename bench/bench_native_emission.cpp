// Whole-program generation: native text for go, python and c of programs of
// 1k, 10k and 100k root statements (assignments of arithmetic, prints, and
// an if / else every third statement), over an execution graph built
// directly, so that only the generator is timed. Generation must stay linear
// in the program: no profile rebuilt per node, no scan of the whole graph
// per statement.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "../tests/backend/codegen/emission_graph.h"
#include "backend/codegen/assembly/source_assembly.h"
#include "support/format.h"

namespace {

using qm::testgen::EmissionGraph;

void BuildProgram(EmissionGraph& e, int statements) {
  std::vector<int64_t> roots;
  roots.reserve(static_cast<std::size_t>(statements));
  for (int i = 0; i < statements; ++i) {
    const std::string x = qm::Sprintf("x%d", i);
    switch (i % 3) {
      case 0: {
        int64_t sum = e.Bin("+", e.Id("a"), e.Num(std::to_string(i)));
        roots.push_back(e.Assign(x, e.Bin("*", sum, e.Num("2.5"))));
        break;
      }
      case 1: roots.push_back(e.Expr(e.Call("print", {e.Id("a")}))); break;
      default: {
        int64_t then = e.Block({e.Assign("y", e.Id("a"))});
        int64_t otherwise = e.Block({e.Assign("y", e.Num("0"))});
        roots.push_back(e.If(e.Bin(">", e.Id("a"), e.Num("1")), then, otherwise));
        break;
      }
    }
  }
  e.Program(roots);
}

void BM_NativeGeneration(benchmark::State& state, const char* target) {
  EmissionGraph e;
  const int statements = static_cast<int>(state.range(0));
  BuildProgram(e, statements);
  std::size_t bytes = 0;
  for (auto _ : state) {
    qm::Result<std::string> text = qm::generateTargetFromUniversalMode("eager_left_to_right", target, e.graph(), true);
    bytes = text.ok() ? text->size() : text.error().Text().size();
    benchmark::DoNotOptimize(bytes);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * statements);
  state.SetLabel(std::to_string(bytes) + " bytes");
}
BENCHMARK_CAPTURE(BM_NativeGeneration, go, "go")->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_NativeGeneration, python, "python")
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_NativeGeneration, c, "c")->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
