// Semantic documents of generated tree-only programs: MarshalSemanticJSON
// (conversion, decoration, type table, projection into the compatibility
// universal AST and its checks) and ParseSemanticJSON of that text (strict
// read, reconciliation, the rebuilt program and its own document), at about
// 1k, 10k and 50k document nodes. Counters: nodes per run.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "backend/model/statement.h"
#include "backend/semantic/new_program.h"
#include "backend/uast/semantic_json.h"
#include "support/format.h"

namespace {

// Groups of fifteen document nodes: an assignment of arithmetic to a new
// name that reads the name before it, and an if statement with a call in
// its block. Each name is assigned once, so the evidence (bindings, def-use)
// grows with the program, not with its square.
std::shared_ptr<qm::BlockStmt> Program(int nodes) {
  using namespace qm;
  auto root = std::make_shared<BlockStmt>();
  for (int i = 0; nodes > 0; ++i) {
    const std::string name = qm::Sprintf("v%d", i);
    const std::string before = qm::Sprintf("v%d", i == 0 ? 0 : i - 1);
    auto sum =
        std::make_unique<BinaryExpr>("+", std::make_unique<IdentExpr>(before),
                                     std::make_unique<BinaryExpr>("*", std::make_unique<LiteralExpr>("number", "2"),
                                                                  std::make_unique<IdentExpr>(before)));
    root->List.push_back(std::make_unique<AssignStmt>(name, "<-", std::move(sum)));  // 6 nodes
    auto call = std::make_unique<CallExpr>();
    call->Fun = std::make_unique<IdentExpr>("print");
    call->Args.push_back(Arg{"", std::make_unique<IdentExpr>(name), false});
    auto then = std::make_unique<BlockStmt>();
    then->List.push_back(std::make_unique<ExprStmt>(std::move(call)));
    auto branch = std::make_unique<IfStmt>();
    branch->Cond = std::make_unique<BinaryExpr>(">", std::make_unique<IdentExpr>(name),
                                                std::make_unique<LiteralExpr>("number", "1"));
    branch->Then = std::move(then);
    root->List.push_back(std::move(branch));  // 9 nodes
    nodes -= 15;
  }
  return root;
}

void BM_MarshalSemanticJSON(benchmark::State& state) {
  const int nodes = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    auto program = qm::NewSemanticProgram(Program(nodes), "lazy_demand");
    state.ResumeTiming();
    auto text = qm::MarshalSemanticJSON(program.get());
    if (!text.ok()) state.SkipWithError(text.error().Text().c_str());
    benchmark::DoNotOptimize(text);
  }
  state.counters["nodes"] = nodes;
}

void BM_ParseSemanticJSON(benchmark::State& state) {
  const int nodes = static_cast<int>(state.range(0));
  auto program = qm::NewSemanticProgram(Program(nodes), "lazy_demand");
  auto text = qm::MarshalSemanticJSON(program.get());
  if (!text.ok()) {
    state.SkipWithError(text.error().Text().c_str());
    return;
  }
  for (auto _ : state) {
    auto back = qm::ParseSemanticJSON(*text);
    if (!back.ok()) state.SkipWithError(back.error().Text().c_str());
    benchmark::DoNotOptimize(back);
  }
  state.counters["nodes"] = nodes;
  state.counters["bytes"] = static_cast<double>(text->size());
}

BENCHMARK(BM_MarshalSemanticJSON)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseSemanticJSON)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

}  // namespace
