// The model checks: the first build of the semantic closure model (through
// the uncached builder), the closure stage on valid documents of 1k, 10k and
// 100k relations (three per node: a syntax child, an operand and an
// evaluation-order edge; the stage includes the document check, measured
// alone beside it), and the check of one
// typed operation against a fresh and against the shared implementation
// matrix.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <string>

#include "backend/semantic/implementation_matrix.h"
#include "backend/uast/construct.h"
#include "backend/uast/document.h"
#include "backend/uast/semantic_closure.h"
#include "support/fault.h"

namespace qm {
namespace {

json::Value Text(std::string s) { return json::Value::String(std::move(s)); }

UniversalASTRelation Relation(std::string kind, int64_t from, int64_t to) {
  UniversalASTRelation r;
  r.Kind = std::move(kind);
  r.From = from;
  r.To = {"node", std::to_string(to)};
  return r;
}

// n / 3 nodes below a chain of parents; literals every fourth node.
UniversalASTDocument Generate(int64_t relations) {
  auto made = NewUniversalASTDocument("python");
  if (!made.ok()) Fault(made.error().Text());
  UniversalASTDocument doc = std::move(*made);
  const int64_t n = relations / 3 + 1;
  static const char* kRoles[] = {"left", "right", "argument"};
  for (int64_t i = 0; i < n; ++i) {
    UniversalASTNode node;
    node.ID = i;
    const bool literal = i % 4 == 3;
    node.StructuralKind = literal ? "LiteralExpr" : "CallExpr";
    node.Fields["kind"] = Text(literal ? "literal" : "call");
    node.Fields["name"] = Text("v" + std::to_string(i % 100));
    doc.Nodes.push_back(std::move(node));
    if (i == 0) continue;
    int64_t parent = (i - 1) / 3;
    if (parent % 4 == 3) --parent;
    UniversalASTRelation child = Relation("syntax.child", parent, i);
    child.Attributes = {{"role", Text(kRoles[i % 3])}, {"ordinal", json::Value::Int(i % 3)}};
    doc.Relations.push_back(std::move(child));
    doc.Relations.push_back(Relation("data.operand", parent, i));
    doc.Relations.push_back(Relation("evaluation.before", i - 1, i));
  }
  if (Error err = ApplySemanticClosure(&doc)) Fault(err.Text());
  return doc;
}

void BM_BuildSemanticClosureMatrices(benchmark::State& state) {
  for (auto _ : state) {
    SemanticClosureMatrix model;
    Error err = buildSemanticClosureMatrices(model);
    if (err) Fault(err.Text());
    benchmark::DoNotOptimize(model);
  }
}
BENCHMARK(BM_BuildSemanticClosureMatrices)->Unit(benchmark::kMillisecond);

void BM_ApplySemanticClosure(benchmark::State& state) {
  UniversalASTDocument doc = Generate(state.range(0));
  for (auto _ : state) {
    Error err = ApplySemanticClosure(&doc);
    benchmark::DoNotOptimize(err);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(doc.Relations.size()));
}
BENCHMARK(BM_ApplySemanticClosure)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The document check alone on the same documents: the closure's own share is
// the difference.
void BM_ClosureDocumentCheckOnly(benchmark::State& state) {
  UniversalASTDocument doc = Generate(state.range(0));
  for (auto _ : state) {
    Error err = validateUniversalASTDocument(&doc);
    benchmark::DoNotOptimize(err);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(doc.Relations.size()));
}
BENCHMARK(BM_ClosureDocumentCheckOnly)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_CheckFreshMatrix(benchmark::State& state) {
  const std::vector<std::string> required = {"integer.add"};
  for (auto _ : state) {
    Error err = TypedImplementationMatrix().Check(required, "target.go");
    benchmark::DoNotOptimize(err);
  }
}
BENCHMARK(BM_CheckFreshMatrix);

void BM_CheckSharedMatrix(benchmark::State& state) {
  const std::vector<std::string> required = {"integer.add"};
  const ImplementationMatrix& matrix = SharedTypedImplementationMatrix();
  for (auto _ : state) {
    Error err = matrix.Check(required, "target.go");
    benchmark::DoNotOptimize(err);
  }
}
BENCHMARK(BM_CheckSharedMatrix);

}  // namespace
}  // namespace qm
