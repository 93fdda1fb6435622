// The readers of a universal AST on generated documents of 2k, 20k and 200k
// nodes with three relations per node (a syntax child, an operand and an
// evaluation order edge): the document check, the children index, the
// crosswalk fields and the evidence rebuilt from the document. Each should
// grow linearly with the node count.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "backend/uast/construct.h"
#include "backend/uast/crosswalk.h"
#include "backend/uast/evidence.h"
#include "backend/uast/node_decode.h"
#include "support/fault.h"

namespace qm {
namespace {

json::Value Text(std::string s) { return json::Value::String(std::move(s)); }

// Every fourth node is a literal leaf; the others are calls and binary
// operations. Node i > 0 hangs below an earlier non-literal node.
UniversalASTDocument Generate(int64_t n) {
  auto made = NewUniversalASTDocument("python");
  if (!made.ok()) Fault(made.error().Text());
  UniversalASTDocument doc = std::move(*made);
  doc.Nodes.reserve(static_cast<std::size_t>(n));
  doc.Relations.reserve(static_cast<std::size_t>(3 * n));
  static const char* kRoles[] = {"left", "right", "argument"};
  for (int64_t i = 0; i < n; ++i) {
    UniversalASTNode node;
    node.ID = i;
    const bool literal = i % 4 == 3;
    node.StructuralKind = literal ? "LiteralExpr" : "CallExpr";
    node.Fields["kind"] = Text(literal ? "literal" : (i % 2 == 0 ? "binary" : "call"));
    node.Fields["id"] = json::Value::Int(n - i);
    node.Fields["scope_id"] = json::Value::Int(i % 7);
    node.Fields["name"] = Text("v" + std::to_string(i % 100));
    node.Fields["operation"] = json::Value::Object(
        {{"semantics", json::Value::Object({{"operation", Text(literal ? "const" : "add")}})},
         {"text", Text(std::to_string(i))}});
    doc.Nodes.push_back(std::move(node));
    if (i == 0) continue;
    int64_t parent = (i - 1) / 3;
    if (parent % 4 == 3) --parent;
    UniversalASTRelation child;
    child.Kind = "syntax.child";
    child.From = parent;
    child.To = {"node", std::to_string(i)};
    child.Attributes = {{"role", Text(kRoles[i % 3])}, {"ordinal", json::Value::Int(i % 3)}};
    doc.Relations.push_back(std::move(child));
    UniversalASTRelation operand;
    operand.Kind = "data.operand";
    operand.From = parent;
    operand.To = {"node", std::to_string(i)};
    doc.Relations.push_back(std::move(operand));
    UniversalASTRelation order;
    order.Kind = "evaluation.before";
    order.From = i - 1;
    order.To = {"node", std::to_string(i)};
    doc.Relations.push_back(std::move(order));
  }
  if (Error err = validateUniversalASTDocument(&doc)) Fault(err.Text());
  return doc;
}

const UniversalASTDocument& Document(int64_t n) {
  static std::map<int64_t, UniversalASTDocument> cache;
  auto it = cache.find(n);
  if (it == cache.end()) it = cache.emplace(n, Generate(n)).first;
  return it->second;
}

void BM_ValidateUniversalASTDocument(benchmark::State& state) {
  UniversalASTDocument doc = Document(state.range(0));
  for (auto _ : state) {
    Error err = validateUniversalASTDocument(&doc);
    benchmark::DoNotOptimize(err);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_UniversalChildrenByRole(benchmark::State& state) {
  const UniversalASTDocument& doc = Document(state.range(0));
  for (auto _ : state) {
    auto index = universalChildrenByRole(doc);
    benchmark::DoNotOptimize(index);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_MaterializeUniversalCrosswalkFields(benchmark::State& state) {
  UniversalASTDocument doc = Document(state.range(0));
  for (auto _ : state) {
    Error err = materializeUniversalCrosswalkFields(doc);
    benchmark::DoNotOptimize(err);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_AnalyzeUniversalEvidence(benchmark::State& state) {
  UniversalASTDocument doc = Document(state.range(0));
  for (auto _ : state) {
    auto evidence = AnalyzeUniversalEvidence(&doc);
    benchmark::DoNotOptimize(evidence);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

#define QM_UAST_SIZES ->Arg(2000)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond)
BENCHMARK(BM_ValidateUniversalASTDocument) QM_UAST_SIZES;
BENCHMARK(BM_UniversalChildrenByRole) QM_UAST_SIZES;
BENCHMARK(BM_MaterializeUniversalCrosswalkFields) QM_UAST_SIZES;
BENCHMARK(BM_AnalyzeUniversalEvidence) QM_UAST_SIZES;

}  // namespace
}  // namespace qm
