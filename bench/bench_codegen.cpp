// Code generation building blocks: the runtime-taint scan of native text
// that uses no runtime (every marker is searched through the whole text) at
// 1 MB and 10 MB; one profile look-up plus a name mapping, the pair the
// writers ask for per node; and the R view of generated programs of 1k, 10k
// and 100k statements (an execution graph built directly, so only the writer
// is timed; the builder the generation tests use).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "../tests/backend/codegen/codegen_graph_builder.h"
#include "backend/codegen/assembly/generation_state.h"
#include "backend/codegen/assembly/rsource.h"
#include "backend/codegen/runtime/runtime_taint.h"
#include "backend/codegen/capability/target_spec.h"

namespace {

// Native Go-like text of about `bytes` bytes without any runtime marker.
std::string CleanText(std::size_t bytes) {
  std::string text = "package main\n\nimport \"fmt\"\n\nfunc main() {\n";
  for (int i = 0; text.size() < bytes; ++i) {
    const std::string n = std::to_string(i);
    text += "    value" + n + " := float64(" + n + ") * 2.5 + float64(len(items))\n";
    text += "    if value" + n + " > 10 { fmt.Println(value" + n + ") }\n";
  }
  text += "}\n";
  return text;
}

void BM_AnalyzeRuntimeTaintClean(benchmark::State& state) {
  const std::string text = CleanText(static_cast<std::size_t>(state.range(0)) << 20);
  for (auto _ : state) benchmark::DoNotOptimize(qm::AnalyzeRuntimeTaint(text).size());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_AnalyzeRuntimeTaintClean)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

void BM_TargetSpecAndName(benchmark::State& state) {
  const char* targets[] = {"go", "nim", "cpp", "C++"};
  qm::targetGen g;
  g.target = targets[state.range(0)];
  state.SetLabel(g.target);
  for (auto _ : state) {
    benchmark::DoNotOptimize(qm::targetSpec(g.target));
    benchmark::DoNotOptimize(g.name("total.count"));
  }
}
BENCHMARK(BM_TargetSpecAndName)->DenseRange(0, 3);

// A block of `statements` statements: x<i> <- (x<i-1> + f(i, "s")), with an
// if every tenth statement.
std::unique_ptr<qm::testgen::Graph> Program(int statements) {
  auto program = std::make_unique<qm::testgen::Graph>();
  qm::testgen::Graph& g = *program;
  const int64_t block = g.Block({});
  const auto op = [](const char* symbol) {
    return [symbol](qm::universalDecodedCommon& c) { c.Operation.Operator = symbol; };
  };
  for (int i = 0; i < statements; ++i) {
    const std::string n = std::to_string(i);
    const int64_t call = g.Node("call", "", {}, "CallExpr");
    g.Child(call, "value", g.Id("f"));
    g.Child(call, "argument", g.Num(n));
    g.Child(call, "argument", g.Lit("string", "\"s\""));
    const int64_t sum = g.Node("binary", "", op("+"));
    g.Child(sum, "left", g.Id("x" + std::to_string(i > 0 ? i - 1 : 0)));
    g.Child(sum, "right", call);
    const int64_t assign = g.Node("assign", "x" + n, {}, "AssignStmt");
    g.Child(assign, "value", sum);
    int64_t statement = assign;
    if (i % 10 == 0) {
      statement = g.Node("if", "", {}, "IfStmt");
      const int64_t test = g.Node("binary", "", op(">"));
      g.Child(test, "left", g.Id("x0"));
      g.Child(test, "right", g.Num("1"));
      g.Child(statement, "condition", test);
      g.Child(statement, "then", g.Block({assign}));
    }
    g.Child(block, "statement", statement, i);
  }
  return program;
}

void BM_RSource(benchmark::State& state) {
  const auto program = Program(static_cast<int>(state.range(0)));
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto text = qm::universalRSourceOfGraph(program->graph(), false, false);
    if (!text.ok()) state.SkipWithError(text.error().Text().c_str());
    bytes = text.ok() ? text->size() : 0;
    benchmark::DoNotOptimize(bytes);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}
BENCHMARK(BM_RSource)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_ReserveSymbols(benchmark::State& state) {
  const auto program = Program(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(qm::reserveUASTSymbols(program->graph()).size());
}
BENCHMARK(BM_ReserveSymbols)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
