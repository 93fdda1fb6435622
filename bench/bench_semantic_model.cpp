// The semantic model's derivations over generated inputs:
// * evidence of statement trees of about 1k, 10k and 100k nodes, built from
//   assignments and uses of ten shared names inside nested functions (the
//   binding step links every use to every visible binding of its name);
// * structural equivalence of type tables of 200 and 2,000 types: pointer
//   chains of every depth up to a bound (one signature class, split one
//   level per refinement pass) and references to a recursive list type.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "backend/semantic/evidence.h"
#include "backend/model/statement.h"
#include "backend/semantic/type_equivalence.h"
#include "support/format.h"

namespace qm {
namespace {

ExprPtr Ident(int i) { return std::make_unique<IdentExpr>(qm::Sprintf("x%d", i % 10)); }

// Appends statements to `block` until about `budget` nodes were made; every
// eighth statement opens a function (to a depth of 4) holding more of them.
int Fill(BlockStmt& block, int budget, int depth, int& counter) {
  int made = 0;
  while (made < budget) {
    const int i = counter++;
    if (i % 8 == 7 && depth < 4) {
      auto fn = std::make_unique<FunctionExpr>();
      Param p;
      p.Name = qm::Sprintf("x%d", i % 10);
      fn->Params.push_back(std::move(p));
      fn->Body = std::make_unique<BlockStmt>();
      const int inner = Fill(*fn->Body, std::min(budget - made, 64), depth + 1, counter);
      block.List.push_back(std::make_unique<ExprStmt>(std::move(fn)));
      made += inner + 4;
    } else {
      block.List.push_back(std::make_unique<AssignStmt>(
          qm::Sprintf("x%d", i % 10), "<-", std::make_unique<BinaryExpr>("+", Ident(i + 3), Ident(i + 7))));
      made += 4;
    }
  }
  return made;
}

void BM_AnalyzeStatementTree(benchmark::State& state) {
  BlockStmt root;
  int counter = 0;
  Fill(root, static_cast<int>(state.range(0)), 0, counter);
  std::size_t nodes = 0;
  int64_t links = 0;
  for (auto _ : state) {
    SemanticEvidence ev = analyzeStatementTree(&root, "eager_left_to_right");
    nodes = ev.Nodes.size();
    links = ev.Binding.NonZeros();
    benchmark::DoNotOptimize(ev);
  }
  state.counters["nodes"] = static_cast<double>(nodes);
  state.counters["links"] = static_cast<double>(links);
}
BENCHMARK(BM_AnalyzeStatementTree)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

SemanticType Kind(std::string kind) {
  SemanticType t;
  t.Kind = std::move(kind);
  return t;
}

SemanticType PointerTo(SemanticType element) {
  SemanticType t = Kind("pointer");
  t.Element = std::make_shared<SemanticType>(std::move(element));
  return t;
}

// About `count` types: a recursive list type, references to it under many
// names with pointers to each, and pointer chains over two base types.
std::vector<SemanticTypeDefinition> RecursiveTable(int count) {
  std::vector<SemanticType> types;
  SemanticType list = Kind("struct");
  list.Identity = "List";
  SemanticType self = Kind("named");
  self.Identity = "List";
  self.Reference = true;
  list.Fields = {{"next", PointerTo(self)}};
  types.push_back(list);
  types.push_back(self);
  types.push_back(PointerTo(self));
  SemanticType i32 = Kind("integer");
  i32.Bits = 32;
  i32.Signed = true;
  SemanticType i64 = i32;
  i64.Bits = 64;
  const int chains = count / 4;
  SemanticType a = i32, b = i64;
  types.push_back(a);
  types.push_back(b);
  for (int d = 0; d < chains / 2; ++d) {
    a = PointerTo(a);
    b = PointerTo(b);
    types.push_back(a);
    types.push_back(b);
  }
  for (int i = 0; static_cast<int>(types.size()) + 1 < count; ++i) {
    SemanticType ref = self;
    ref.Name = "L" + std::to_string(i);
    types.push_back(ref);
    types.push_back(PointerTo(ref));
  }
  std::vector<SemanticTypeDefinition> table;
  for (auto& t : types) table.push_back({static_cast<int64_t>(table.size()), std::move(t)});
  return table;
}

void BM_DeriveTypeEquivalence(benchmark::State& state) {
  const auto table = RecursiveTable(static_cast<int>(state.range(0)));
  int64_t rounds = 0, pairs = 0;
  for (auto _ : state) {
    auto eq = deriveTypeEquivalence(table);
    if (!eq.ok()) {
      state.SkipWithError(eq.error().Text().c_str());
      return;
    }
    rounds = eq->RefinementRounds;
    pairs = eq->Equivalent.NonZeros();
    benchmark::DoNotOptimize(eq);
  }
  state.counters["types"] = static_cast<double>(table.size());
  state.counters["rounds"] = static_cast<double>(rounds);
  state.counters["pairs"] = static_cast<double>(pairs);
}
BENCHMARK(BM_DeriveTypeEquivalence)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qm
