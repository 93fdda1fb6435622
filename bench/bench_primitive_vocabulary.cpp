// The primitive vocabulary: a cold compile of the report (specifications,
// recipes, hashes, the square equivalence matrix, the classification), a
// cached read, one hand-out of the lowering registry, the driver's rule
// choice over the whole registry, and the kernel lookup over every id of the
// five tables.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "backend/codegen/capability/primitive_vocabulary.h"
#include "backend/lowering/contract_families.h"
#include "backend/lowering/primitive_kernels.h"
#include "backend/lowering/repository_tables.h"
#include "backend/projection/projection_services.h"
#include "backend/projection/universal_lower.h"
#include "lang/registry.h"

namespace {

using namespace qm;

KernelStructurePlane AllDirect() {
  KernelStructurePlane plane;
  plane.Rows = {"OperationExpr", "CallExpr", "IfStmt", "LoopStmt", "AggregateExpr", "LiteralExpr", "AssignStmt"};
  for (const auto& b : backendRegistry()) plane.Targets.push_back(b.ID);
  plane.Status = [](std::size_t, std::size_t) { return std::string("direct"); };
  return plane;
}

void BM_CompileCold(benchmark::State& state) {
  const KernelStructurePlane plane = AllDirect();
  for (auto _ : state) {
    auto report = CompileUniversalPrimitiveSpecsWith([&]() -> Result<KernelStructurePlane> { return plane; });
    benchmark::DoNotOptimize(report);
  }
}
BENCHMARK(BM_CompileCold)->Unit(benchmark::kMillisecond);

void BM_CompileCached(benchmark::State& state) {
  (void)CompileUniversalPrimitiveSpecs();
  for (auto _ : state) benchmark::DoNotOptimize(CompileUniversalPrimitiveSpecs());
}
BENCHMARK(BM_CompileCached);

void BM_RegistryHandOut(benchmark::State& state) {
  (void)cachedUniversalLoweringRegistry();
  for (auto _ : state) {
    auto registry = UniversalLoweringRegistry();
    benchmark::DoNotOptimize(registry.data());
  }
}
BENCHMARK(BM_RegistryHandOut)->Unit(benchmark::kMicrosecond);

// The driver's rule choice for a node no rule matches: the whole registry
// is walked.
void BM_FindLoweringRuleMiss(benchmark::State& state) {
  const ProjectionServices& services = DefaultProjectionServices();
  universalDecodedCommon common;
  common.Kind = "no_rule_has_this_semantic";
  (void)cachedUniversalLoweringRegistry();
  for (auto _ : state) benchmark::DoNotOptimize(findLoweringRule(common, "python", services));
}
BENCHMARK(BM_FindLoweringRuleMiss)->Unit(benchmark::kMicrosecond);

// One lookup per id of the generic, contract, witness, v6 and v8 tables.
void BM_GenericAtomicKernel(benchmark::State& state) {
  std::vector<std::string> ids;
  for (const auto& row : genericAtomicKernels()) ids.emplace_back(row.ID);
  for (const auto& [id, projection] : contractFamilyProjections()) ids.push_back(id);
  for (const auto& [id, kernel] : derivedPrimitiveWitnessKernels()) ids.push_back(id);
  for (const auto& row : v6EvidenceKernelBindings()) ids.emplace_back(row.ID);
  for (const auto& row : v8DeltaEvidenceKernelBindings()) ids.emplace_back(row.ID);
  for (auto _ : state) {
    for (const auto& id : ids) benchmark::DoNotOptimize(GenericAtomicKernel(id));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(ids.size()));
}
BENCHMARK(BM_GenericAtomicKernel)->Unit(benchmark::kMicrosecond);

}  // namespace
