// The primitive closure that lowered emission runs after every direct
// failure: programs with 10, 50 and 200 DOUBLE calls (statement-document
// projection, each step a round trip) or MEAN calls (an R program read by the
// matrix frontend, each step the closures), and a program of about 10,000
// nodes with none (the cost a direct failure now adds). Counters: nodes,
// rewrites, and the time per rewrite.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "backend/exec/execution_analysis.h"
#include "backend/model/statement.h"
#include "backend/semantic/new_program.h"
#include "backend/codegen/capability/primitive_vocabulary.h"
#include "backend/projection/primitive_closure.h"
#include "backend/uast/semantic_document.h"
#include "backend/uast/semantic_projection.h"
#include "../tests/backend/lowering/derived_calls.h"

namespace {

using namespace qm;

// `count` assignments x<i> <- i, then print(x<i> * 2) for each, the printed
// products put under DOUBLE calls when `doubled`.
UniversalASTDocument DoubleProgram(int count, bool doubled) {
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
  if (doubled) {
    for (int i = 0; i < count; ++i) {
      auto& value = document->Root.Statements.at(count + i).Expression->Arguments.at(0).Value;
      // The operand is used twice: it carries no effects.
      value->Effects.clear();
      if (value->Left) value->Left->Effects.clear();
      if (value->Right) value->Right->Effects.clear();
      auto call = std::make_shared<SemanticExpression>();
      call->Kind = "double";
      call->Arguments.push_back(SemanticArgument{"", false, value});
      value = call;
    }
  }
  auto projected = ProjectSemanticDocumentToUniversal(*document);
  if (!projected.ok()) return {};
  return std::move(projected).value();
}

// The R program x<i> <- c(i, i + 1) for each i, then print(mean(x<i>)) for
// each, read by the matrix frontend with its mean calls made MEAN calls.
UniversalASTDocument MeanProgram(int count) {
  SetUniversalExecutionContractCheck(&validateUniversalExecutionContracts);
  std::string source;
  for (int i = 0; i < count; ++i) {
    source += "x" + std::to_string(i) + " <- c(" + std::to_string(i) + ", " + std::to_string(i + 1) + ")\n";
  }
  for (int i = 0; i < count; ++i) source += "print(mean(x" + std::to_string(i) + "))\n";
  auto document = rewritefix::FrontendDocumentWithDerived(source, "mean", "mean");
  return document.ok() ? std::move(document).value() : UniversalASTDocument{};
}

void Closure(benchmark::State& state, const UniversalASTDocument& start) {
  if (start.Nodes.empty()) {
    state.SkipWithError("the program could not be built");
    return;
  }
  // The process's catalogues (compiled recipes, basis index) are built once,
  // before the timing: a run measures the closure alone.
  (void)CompileUniversalPrimitiveSpecs();
  UniversalASTDocument warm = start;
  (void)validateUniversalASTDocument(&warm);
  int64_t rewrites = 0;
  for (auto _ : state) {
    UniversalASTDocument u = start;
    PrimitiveClosureOutcome closed = ApplyPrimitiveClosure(&u, "python");
    if (closed.Err) {
      state.SkipWithError(closed.Err.Text().c_str());
      break;
    }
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

void BM_ClosureDouble(benchmark::State& state) { Closure(state, DoubleProgram(static_cast<int>(state.range(0)), true)); }
BENCHMARK(BM_ClosureDouble)->Arg(10)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ClosureMean(benchmark::State& state) { Closure(state, MeanProgram(static_cast<int>(state.range(0)))); }
BENCHMARK(BM_ClosureMean)->Arg(10)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(1);

// No derived call: the copy, the validation, one pass of the fixed point and
// the stamps.
void BM_ClosureNothing(benchmark::State& state) {
  Closure(state, DoubleProgram(static_cast<int>(state.range(0)), false));
}
BENCHMARK(BM_ClosureNothing)->Arg(1250)->Unit(benchmark::kMillisecond);

}  // namespace
