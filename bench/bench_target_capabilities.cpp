// The catalogues that decide whether and how a UAST reaches a target: the
// first build of each link of the chain (renderer harvest, obligation
// cover, recipe compilation, syntax templates, structure modes, preservation
// matrix, capability matrix) and of the whole chain, the exact cover alone
// on a synthetic 60 x 80 relation, and the target analysis of large
// documents.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "backend/codegen/assembly/emission_recipes.h"
#include "backend/codegen/capability/preservation_matrix.h"
#include "backend/codegen/capability/projection_obligations.h"
#include "backend/codegen/capability/renderer_harvest.h"
#include "backend/codegen/capability/structure_capabilities.h"
#include "backend/codegen/capability/syntax_templates.h"
#include "backend/codegen/capability/target_analysis.h"
#include "backend/codegen/capability/target_capability.h"
#include "lang/registry.h"

namespace {

// Works for any result type with ok() and error().Text(). It only marks the run as failed and
// returns, so the caller's iteration carries on.
template <class R>
void check(benchmark::State& state, const R& result) {
  if (!result.ok()) state.SkipWithError(result.error().Text().c_str());
}

// The result is destroyed at the end of each iteration, inside the timed region, so the figure
// includes releasing it. The same holds for the other benchmarks of this shape below.
void BM_RendererHarvest(benchmark::State& state) {
  for (auto _ : state) {
    auto h = qm::UniversalProjectionRendererHarvest();
    check(state, h);
    benchmark::DoNotOptimize(h);
  }
}
BENCHMARK(BM_RendererHarvest)->Unit(benchmark::kMillisecond);

// Times this link together with whatever inputs the function obtains for itself;
// BM_WholeChainFirstBuild instead hands every link its inputs explicitly.
void BM_ObligationAnalysisBuild(benchmark::State& state) {
  for (auto _ : state) {
    auto a = qm::buildUniversalProjectionObligationAnalysis();
    check(state, a);
    benchmark::DoNotOptimize(a);
  }
}
BENCHMARK(BM_ObligationAnalysisBuild)->Unit(benchmark::kMillisecond);

void BM_RecipeCompilation(benchmark::State& state) {
  for (auto _ : state) {
    auto r = qm::compileGeneratedEmissionRecipes();
    check(state, r);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_RecipeCompilation)->Unit(benchmark::kMillisecond);

void BM_SyntaxTemplateBuild(benchmark::State& state) {
  for (auto _ : state) {
    auto t = qm::buildTargetSyntaxTemplateAnalysis();
    check(state, t);
    benchmark::DoNotOptimize(t);
  }
}
BENCHMARK(BM_SyntaxTemplateBuild)->Unit(benchmark::kMillisecond);

void BM_StructureModes(benchmark::State& state) {
  for (auto _ : state) {
    auto m = qm::UASTTargetStructureProjectionCapabilities();
    check(state, m);
    benchmark::DoNotOptimize(m);
  }
}
BENCHMARK(BM_StructureModes)->Unit(benchmark::kMillisecond);

void BM_PreservationMatrixBuild(benchmark::State& state) {
  for (auto _ : state) {
    auto m = qm::buildUniversalTargetPreservationMatrix();
    check(state, m);
    benchmark::DoNotOptimize(m);
  }
}
BENCHMARK(BM_PreservationMatrixBuild)->Unit(benchmark::kMillisecond);

void BM_CapabilityMatrixBuild(benchmark::State& state) {
  for (auto _ : state) {
    auto m = qm::buildUniversalTargetCapabilityMatrix();
    check(state, m);
    benchmark::DoNotOptimize(m);
  }
}
BENCHMARK(BM_CapabilityMatrixBuild)->Unit(benchmark::kMillisecond);

// Every link built afresh from the loaded basis and execution analysis, as
// the first translation of a process builds them.
void BM_WholeChainFirstBuild(benchmark::State& state) {
  // A true value here means failure. The basis and the execution analysis are prepared before the
  // loop, so neither is part of the measured time.
  if (qm::loadUniversalASTBasis()) state.SkipWithError("basis");
  auto execution = qm::UniversalExecutionAnalysis();
  if (!execution.ok()) state.SkipWithError("execution analysis");
  const qm::UASTEmbedded& embedded = qm::uastEmbedded();
  // `targets` and `ids` are filled in the same pass and list the backends in the same registry
  // order. The spec pointers are borrowed, not owned.
  std::vector<std::pair<std::string, const qm::TargetSpec*>> targets;
  std::vector<std::string> ids;
  for (const qm::BackendSpec& b : qm::backendRegistry()) {
    targets.emplace_back(b.ID, qm::targetSpec(b.ID));
    ids.push_back(b.ID);
  }
  for (auto _ : state) {
    // The registry is local to the iteration and is passed on explicitly, so each pass derives the
    // links again from it. The order below follows the dependencies: registry, harvest,
    // obligations, recipes, templates, modes, preservation.
    qm::UASTStructureProjectionRegistry registry =
        qm::buildStructureProjectionRegistryFrom(embedded.Basis, embedded.BasisSHA256, **execution);
    qm::ProjectionRendererHarvest harvest = qm::projectionRendererHarvestFrom(registry, qm::generatedRendererCatalog());
    auto obligations = qm::projectionObligationAnalysisFrom(harvest);
    check(state, obligations);
    // Recipes are compiled against the obligations just derived, so this can't move above them.
    auto recipes = qm::compileEmissionRecipesFrom(qm::generatedEmissionRecipeSeeds(), *obligations);
    check(state, recipes);
    qm::TargetSyntaxTemplateInputs in;
    // `in` holds plain pointers to the registry, harvest and recipes of this iteration. They are
    // declared before it and must stay alive and unmoved until the templates are built.
    in.Registry = &registry;
    in.Harvest = &harvest;
    in.Recipes = &*recipes;
    in.Targets = targets;
    // The compositions are handed over as a callback, so their cost arises only if and when the
    // template build calls it. It captures `obligations` by reference and must not be kept beyond
    // this iteration.
    in.Compositions = [&]() -> qm::Result<std::vector<qm::ProjectionRendererComposition>> {
      return qm::projectionRendererCompositionsOf(*obligations);
    };
    auto templates = qm::buildTargetSyntaxTemplateAnalysisFrom(in);
    check(state, templates);
    // The modes draw on both the registry and the templates, and the preservation matrix below
    // takes them as input.
    auto modes =
        qm::structureProjectionCapabilitiesFrom(registry, *templates, targets, qm::DefaultPreservationRegistry());
    check(state, modes);
    auto preservation = qm::buildTargetPreservationMatrixFrom(embedded.Basis, embedded.BasisSHA256, **execution, ids,
                                                              *modes, &registry, ids.size());
    check(state, preservation);
    // This depends only on the basis, the ids and the registry, not on the modes or the
    // preservation matrix, so its place after them is not a requirement.
    auto capability = qm::buildTargetCapabilityMatrixFrom(embedded.Basis, ids, registry);
    check(state, capability);
    // The two matrices are the ends of the chain; the earlier results are consumed as inputs on
    // the way.
    benchmark::DoNotOptimize(preservation);
    benchmark::DoNotOptimize(capability);
  }
}
BENCHMARK(BM_WholeChainFirstBuild)->Unit(benchmark::kMillisecond);

// A fixed pseudo-random relation: 60 archetypes, 80 obligations, each pair
// present with the given per-mille density.
std::map<std::string, std::set<std::string>> SyntheticRows(int density) {
  // The seed must not be zero, since the shifts and xors below would then yield zero forever.
  // Being fixed, it gives the same relation in every run.
  uint64_t x = 0x9E3779B97F4A7C15ull;
  std::map<std::string, std::set<std::string>> rows;
  for (int a = 0; a < 60; ++a) {
    char id[16];
    // Zero padding makes the map's text order match the numeric order, ARCH_001 to ARCH_060. The
    // id takes 8 characters and a terminator, well within the buffer.
    std::snprintf(id, sizeof id, "ARCH_%03d", a + 1);
    // Indexing creates the row even if no obligation is drawn for it, so there are 60 rows at any
    // density.
    auto& row = rows[id];
    for (int o = 0; o < 80; ++o) {
      // One number is drawn per pair whether or not the pair is kept, so the sequence doesn't
      // depend on the density. The relation at 50 is therefore contained in the one at 150, and
      // that in the one at 250.
      x ^= x << 13;
      x ^= x >> 7;
      x ^= x << 17;
      // The remainder lies in 0 to 999, so density 50 keeps the values 0 to 49, about 5% or 4 of
      // the 80 obligations per row; 150 keeps about 12 and 250 about 20.
      if (static_cast<int>(x % 1000) < density) row.insert("obl=" + std::to_string(o));
    }
  }
  return rows;
}

void BM_CoverSynthetic60x80(benchmark::State& state) {
  const auto rows = SyntheticRows(static_cast<int>(state.range(0)));
  std::size_t primitives = 0;
  for (auto _ : state) {
    auto a = qm::projectionObligationAnalysisFromRows(rows);
    check(state, a);
    // Read only from a successful result; if every iteration fails the counter stays 0.
    if (a.ok()) primitives = a->Primitives.size();
    benchmark::DoNotOptimize(a);
  }
  state.counters["primitives"] = static_cast<double>(primitives);
}
BENCHMARK(BM_CoverSynthetic60x80)->Arg(50)->Arg(150)->Arg(250)->Unit(benchmark::kMillisecond);

// A document of n nodes over the kinds, facets and fields of the shipped
// catalogue that every target carries, with n relations.
qm::UniversalASTDocument LargeDocument(int64_t n) {
  // The lists are walked with periods 6, 2 and 4, so nodes repeat every 12: node 0 is a Scope with
  // "name", node 7 a CallExpr with "value", and node 12 is like node 0 again. Only 12 of the 48
  // combinations occur, because an even index always meets the same half of each list.
  const char* kinds[] = {"Scope", "CallExpr", "IfStmt", "OperationExpr", "FunctionDecl", "LiteralExpr"};
  const char* fields[] = {"name", "operation", "operands", "value"};
  const char* relations[] = {"syntax.child", "data.operand", "evaluation.before", "scope.parent"};
  qm::UniversalASTDocument d;
  for (int64_t i = 0; i < n; ++i) {
    qm::UniversalASTNode node;
    node.ID = i;
    node.StructuralKind = kinds[i % 6];
    node.SemanticFacets = {i % 2 == 0 ? "UASF_0051" : "UASF_0221"};
    // The field is present but holds a default-constructed value; only its name varies.
    node.Fields[fields[i % 4]] = qm::json::Value();
    d.Nodes.push_back(std::move(node));
    qm::UniversalASTRelation r;
    r.Kind = relations[i % 4];
    // Each node is the source of exactly one relation, and the target end is left at its default.
    r.From = i;
    d.Relations.push_back(std::move(r));
  }
  return d;
}

void BM_AnalyzeTarget(benchmark::State& state) {
  const qm::UniversalASTDocument d = LargeDocument(state.range(0));
  const qm::TargetSpec* spec = qm::targetSpec("rust");
  // One analysis ahead of the loop keeps first-use work out of the timing. It is also where a
  // rejected document is noticed, as the loop itself does not look at Failure.
  qm::TargetAnalysis warm = qm::AnalyzeTarget(&d, *spec);
  if (warm.Failure) state.SkipWithError(warm.Failure.Text().c_str());
  for (auto _ : state) {
    qm::TargetAnalysis a = qm::AnalyzeTarget(&d, *spec);
    benchmark::DoNotOptimize(a);
  }
  // Items are nodes; the equally many relations are not counted separately.
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_AnalyzeTarget)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The copy every caller of the preservation matrix receives.
void BM_PreservationMatrixCopy(benchmark::State& state) {
  // Reported in microseconds, unlike the builds above, which use milliseconds.
  for (auto _ : state) {
    auto m = qm::UniversalTargetPreservationMatrix();
    check(state, m);
    benchmark::DoNotOptimize(m);
  }
}
BENCHMARK(BM_PreservationMatrixCopy)->Unit(benchmark::kMicrosecond);

}  // namespace
namespace {
// Uses the same rows as BM_CoverSynthetic60x80, so at equal density the candidate count can be set
// beside the number of primitives chosen there. The call returns its container directly, so there
// is no result to check.
void BM_CandidatesSynthetic60x80(benchmark::State& state) {
  const auto rows = SyntheticRows(static_cast<int>(state.range(0)));
  std::size_t n = 0;
  for (auto _ : state) {
    auto c = qm::obligationCandidates(rows);
    n = c.size();
    benchmark::DoNotOptimize(c);
  }
  state.counters["candidates"] = static_cast<double>(n);
}
BENCHMARK(BM_CandidatesSynthetic60x80)->Arg(50)->Arg(150)->Arg(250)->Unit(benchmark::kMillisecond);
}  // namespace
