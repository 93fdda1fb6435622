// Hybrid generation and inline lowering: the retry protocol alone over a
// statement writer double, and a program of 1k and 10k top-level
// statements in the hybrid form, every tenth of them a call without a native
// contract (written again in the runtime form), so the checkpoint of every
// statement and the retry of every tenth are timed with the writers; and the
// inline expansion of a function whose if-chain lowers to about 3000 flow
// nodes, close to the lowering budget. Execution graphs are built directly,
// with the builder the generation tests use, so only generation is timed.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "../tests/backend/codegen/codegen_graph_builder.h"
#include "backend/codegen/assembly/generation_state.h"
#include "backend/codegen/runtime/hybrid_statements.h"
#include "backend/codegen/native/inline_calls.h"

namespace {

using Program = qm::testgen::Graph;

// x<i> = i, and every tenth statement frob(x<i-1>), which no target has a
// native contract for.
std::unique_ptr<Program> Statements(int count) {
  auto p = std::make_unique<Program>("python");
  std::vector<int64_t> statements;
  for (int i = 0; i < count; ++i) {
    const std::string n = std::to_string(i);
    if (i % 10 == 9) {
      const int64_t call = p->CallNamed("frob", {p->Id("x" + std::to_string(i - 1))});
      statements.push_back(p->ExprStmt(call));
    } else {
      statements.push_back(p->Assign("x" + n, p->Lit("integer", n)));
    }
  }
  p->Root(p->Block(statements));
  return p;
}

// The retry protocol alone, over a statement writer double that declares
// one name, takes one fresh name and writes one line per statement and
// refuses every tenth statement natively: the checkpoint and restore cost
// per statement must not grow with the program.
void BM_HybridRetryProtocol(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  qm::uastExecutionGraph graph;
  const qm::statementWriter writer = [](qm::targetGen& g, const qm::uastExecutionGraph&, int64_t id) -> qm::Error {
    g.line((g.nativeDirect ? "x" : "runtime x") + std::to_string(id) + " = 1");
    g.declared.back().insert("x" + std::to_string(id));
    g.cValues.insert("x" + std::to_string(id));
    (void)g.freshName("t");
    if (g.nativeDirect && id % 10 == 9) return qm::Error::New("DIRECT_NATIVE_UNAVAILABLE: refused");
    return {};
  };
  for (auto _ : state) {
    qm::targetGen g;
    g.target = "python";
    g.nativeDirect = true;
    g.hybridFallback = true;
    for (int i = 0; i < count; ++i) g.usedNames.insert("program_name_" + std::to_string(i));
    for (int64_t id = 0; id < count; ++id) {
      qm::Error err = qm::hybridRetry(g, graph, id, writer);
      if (err) {
        state.SkipWithError(err.Text().c_str());
        return;
      }
    }
    benchmark::DoNotOptimize(g.b.size());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_HybridRetryProtocol)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_HybridStatements(benchmark::State& state) {
  const auto program = Statements(static_cast<int>(state.range(0)));
  const auto& statements = program->graph().many(program->graph().root, "statement");
  std::size_t bytes = 0;
  for (auto _ : state) {
    qm::targetGen g;
    g.target = "python";
    g.nativeDirect = true;
    g.hybridFallback = true;
    for (const qm::universalChild& s : statements) {
      qm::Error err = qm::uastStatement(g, program->graph(), s.ID);
      if (err) {
        state.SkipWithError(err.Text().c_str());
        return;
      }
    }
    if (!g.runtimeUsed) state.SkipWithError("no statement took the runtime form");
    bytes = g.b.size();
    benchmark::DoNotOptimize(bytes);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}
BENCHMARK(BM_HybridStatements)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// f(a, c) with ten conditionals `if (c) { a = 1 }` before `return a`,
// called as f(x, k): 3070 flow-node visits.
void BM_InlineIfChain(benchmark::State& state) {
  Program p("python");
  std::vector<int64_t> statements;
  for (int i = 0; i < 10; ++i) statements.push_back(p.If(p.Id("c"), p.Block({p.Assign("a", p.Lit("integer", "1"))})));
  statements.push_back(p.Return(p.Id("a")));
  const int64_t body = p.Block(statements);
  const int64_t function = p.Function({p.Param("a"), p.Param("c")}, body, "double", "f");
  // The call carries only its arguments: the function is handed over.
  const int64_t call = p.Node("call", "", {}, "CallExpr");
  p.Child(call, "argument", p.Id("x"));
  p.Child(call, "argument", p.Id("k"));
  std::size_t bytes = 0;
  for (auto _ : state) {
    qm::targetGen g;
    g.target = "python";
    auto text = qm::uastInlineCall(g, p.graph(), function, call, {"x", "k"});
    if (!text.ok()) {
      state.SkipWithError(text.error().Text().c_str());
      return;
    }
    bytes = text->size();
    benchmark::DoNotOptimize(bytes);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}
BENCHMARK(BM_InlineIfChain)->Unit(benchmark::kMillisecond);

}  // namespace
