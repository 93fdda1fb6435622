// Loading the compiled-in catalogues: decoding and checking the UAST basis
// and the feature basis, and reading the compiler-evidence tables.
#include <benchmark/benchmark.h>

#include "backend/semantic/compiler_evidence.h"
#include "backend/semantic/feature_basis.h"
#include "backend/uast/basis.h"

namespace qm::embedded {
std::string_view uast_basis();
std::string_view feature_basis();
}  // namespace qm::embedded

namespace {

void BM_UniversalASTBasisLoad(benchmark::State& state) {
  for (auto _ : state) {
    qm::UASTEmbedded record;
    qm::Error err = qm::loadUniversalASTBasisText(qm::embedded::uast_basis(), record);
    if (err) state.SkipWithError(err.Text().c_str());
    benchmark::DoNotOptimize(record);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(qm::embedded::uast_basis().size()));
}
BENCHMARK(BM_UniversalASTBasisLoad)->Unit(benchmark::kMillisecond);

// The record the process uses: built from the generated tables, no decoding.
void BM_UniversalASTBasisFromTables(benchmark::State& state) {
  for (auto _ : state) {
    qm::UASTEmbedded record;
    qm::Error err = qm::buildUniversalASTBasisFromTables(record);
    if (err) state.SkipWithError(err.Text().c_str());
    benchmark::DoNotOptimize(record);
  }
}
BENCHMARK(BM_UniversalASTBasisFromTables)->Unit(benchmark::kMillisecond);

void BM_FeatureBasisLoad(benchmark::State& state) {
  for (auto _ : state) {
    qm::SemanticFeatureBasisText record;
    qm::Error err = qm::loadSemanticFeatureBasisText(qm::embedded::feature_basis(), record);
    if (err) state.SkipWithError(err.Text().c_str());
    benchmark::DoNotOptimize(record);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(qm::embedded::feature_basis().size()));
}
BENCHMARK(BM_FeatureBasisLoad)->Unit(benchmark::kMillisecond);

// Both catalogues, as the first translation of a process loads them.
void BM_BothCataloguesLoad(benchmark::State& state) {
  for (auto _ : state) {
    qm::UASTEmbedded uast;
    qm::SemanticFeatureBasisText features;
    qm::Error a = qm::loadUniversalASTBasisText(qm::embedded::uast_basis(), uast);
    qm::Error b = qm::loadSemanticFeatureBasisText(qm::embedded::feature_basis(), features);
    if (a || b) state.SkipWithError("catalogue load failed");
    benchmark::DoNotOptimize(uast);
    benchmark::DoNotOptimize(features);
  }
}
BENCHMARK(BM_BothCataloguesLoad)->Unit(benchmark::kMillisecond);

void BM_CompilerEvidenceLoad(benchmark::State& state) {
  for (auto _ : state) {
    auto pack = qm::loadCompilerFrontendEvidence();
    if (!pack.ok()) state.SkipWithError(pack.error().Text().c_str());
    benchmark::DoNotOptimize(pack);
    auto ids = qm::compilerOraclePrimitiveIDs();
    benchmark::DoNotOptimize(ids);
  }
}
BENCHMARK(BM_CompilerEvidenceLoad)->Unit(benchmark::kMillisecond);

}  // namespace
