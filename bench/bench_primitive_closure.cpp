// The primitive closure that lowered emission runs after every direct
// failure: programs with 10, 50 and 200 DOUBLE calls (statement-document
// projection, each step a round trip) or MEAN calls (frontend projection,
// each step the closures), and a program of about 10,000 nodes with none
// (the cost a direct failure now adds). Counters: nodes, rewrites, and the
// time per rewrite.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "backend/exec/execution_analysis.h"
#include "backend/model/statement.h"
#include "backend/semantic/new_program.h"
#include "backend/projection/primitive_closure.h"
#include "backend/uast/semantic_document.h"
#include "backend/uast/semantic_projection.h"

namespace {

using namespace qm;

// `count` assignments x<i> <- i, then print(x<i> * 2) for each, the printed
// values put under a derived call of kind `kind` (none for an empty kind):
// DOUBLE over the product, MEAN over the plain name.
UniversalASTDocument Program(int count, const std::string& kind, const std::string& projection) {
  SetUniversalExecutionContractCheck(&validateUniversalExecutionContracts);
  auto body = std::make_shared<BlockStmt>();
  for (int i = 0; i < count; ++i) {
    body->List.push_back(std::make_unique<AssignStmt>("x" + std::to_string(i), "<-",
                                                      std::make_unique<LiteralExpr>("number", std::to_string(i))));
  }
  for (int i = 0; i < count; ++i) {
    auto call = std::make_unique<CallExpr>();
    call->Fun = std::make_unique<IdentExpr>("print");
    call->Args.push_back(Arg{"", std::make_unique<BinaryExpr>("*", std::make_unique<IdentExpr>("x" + std::to_string(i)),
                                                             std::make_unique<LiteralExpr>("number", "2")),
                             false});
    body->List.push_back(std::make_unique<ExprStmt>(std::move(call)));
  }
  auto program = NewSemanticProgram(body, "eager_left_to_right");
  auto document = Document(program.get());
  if (!document.ok()) return {};
  document->UniversalAST = nullptr;
  if (!kind.empty()) {
    for (int i = 0; i < count; ++i) {
      auto& value = document->Root.Statements.at(count + i).Expression->Arguments.at(0).Value;
      // The operand is used twice: it carries no effects.
      if (kind == "mean") value = value->Left;
      value->Effects.clear();
      if (value->Left) value->Left->Effects.clear();
      if (value->Right) value->Right->Effects.clear();
      auto call = std::make_shared<SemanticExpression>();
      call->Kind = kind;
      call->Arguments.push_back(SemanticArgument{"", false, value});
      value = call;
    }
  }
  auto projected = ProjectSemanticDocumentToUniversal(*document);
  if (!projected.ok()) return {};
  projected->Projection = projection;
  return std::move(projected).value();
}

void Closure(benchmark::State& state, const std::string& kind, const std::string& projection) {
  const UniversalASTDocument start = Program(static_cast<int>(state.range(0)), kind, projection);
  int64_t rewrites = 0;
  for (auto _ : state) {
    UniversalASTDocument u = start;
    PrimitiveClosureOutcome closed = ApplyPrimitiveClosure(&u, "python");
    if (closed.Err) state.SkipWithError(closed.Err.Text().c_str());
    rewrites = static_cast<int64_t>(closed.Applied.size());
    benchmark::DoNotOptimize(closed.Document);
  }
  state.counters["nodes"] = static_cast<double>(start.Nodes.size());
  state.counters["rewrites"] = static_cast<double>(rewrites);
  if (rewrites > 0) {
    state.counters["per_rewrite"] = benchmark::Counter(static_cast<double>(rewrites) * state.iterations(),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  }
}

void BM_ClosureDouble(benchmark::State& state) { Closure(state, "double", "semantic_document.v1"); }
BENCHMARK(BM_ClosureDouble)->Arg(10)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ClosureMean(benchmark::State& state) { Closure(state, "mean", "frontend_facts.v1"); }
BENCHMARK(BM_ClosureMean)->Arg(10)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(1);

// No derived call: the copy, the validation, one pass of the fixed point and
// the stamps.
void BM_ClosureNothing(benchmark::State& state) { Closure(state, "", "semantic_document.v1"); }
BENCHMARK(BM_ClosureNothing)->Arg(1250)->Unit(benchmark::kMillisecond);

}  // namespace
