// Type inference over chains of 1k and 5k dependent nodes listed against
// their dependency order (each pass types one more node, so the work grows
// with passes x nodes), and the canonical type table of such a document.
#include <benchmark/benchmark.h>

#include <string>

#include "backend/frontend/type_inference.h"
#include "support/json.h"

namespace qm {
namespace {

UniversalASTDocument Chain(int length) {
  UniversalASTDocument d;
  for (int i = 0; i <= length; ++i) {
    UniversalASTNode n;
    n.ID = i;
    n.StructuralKind = "Expr";
    n.FieldMask = {"kind", "operation", "type_ref", "type_origin"};
    n.Fields["kind"] = json::Value::String(i < length ? "unary" : "literal");
    if (i == length) n.Fields["operation"] = *json::Parse(R"({"literal_kind":"string"})");
    d.Nodes.push_back(std::move(n));
    if (i < length) {
      UniversalASTRelation r;
      r.Kind = "syntax.child";
      r.From = i;
      r.To = {"node", std::to_string(i + 1)};
      r.Attributes["role"] = json::Value::String("operand");
      d.Relations.push_back(std::move(r));
    }
  }
  return d;
}

void BM_InferUniversalTypes(benchmark::State& state) {
  const UniversalASTDocument chain = Chain(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    UniversalASTDocument d = chain;
    state.ResumeTiming();
    if (Error err = inferUniversalTypes(d)) {
      state.SkipWithError(err.Text().c_str());
      return;
    }
    benchmark::DoNotOptimize(d);
  }
  state.counters["nodes"] = static_cast<double>(chain.Nodes.size());
}
BENCHMARK(BM_InferUniversalTypes)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_DeriveUniversalTypeTable(benchmark::State& state) {
  UniversalASTDocument typed = Chain(static_cast<int>(state.range(0)));
  if (inferUniversalTypes(typed)) return;
  for (auto _ : state) {
    UniversalASTDocument d = typed;
    if (Error err = deriveUniversalTypeTableMode(d, true)) {
      state.SkipWithError(err.Text().c_str());
      return;
    }
    benchmark::DoNotOptimize(d);
  }
}
BENCHMARK(BM_DeriveUniversalTypeTable)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qm
