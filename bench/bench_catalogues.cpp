// Loading the compiled-in catalogues: decoding and checking the UAST basis
// and the feature basis, reading the compiler-evidence tables and the
// capability tables.
#include <benchmark/benchmark.h>

#include "backend/codegen/capability/preservation_matrix.h"
#include "backend/codegen/capability/projection_obligations.h"
#include "backend/codegen/capability/syntax_templates.h"
#include "backend/semantic/compiler_evidence.h"
#include "backend/semantic/feature_basis.h"
#include "backend/uast/basis.h"
#include "lang/registry.h"

namespace qm::embedded {
// Declared by hand, so name, namespace and return type must agree with the definitions. Under the
// Itanium C++ ABI the return type of a plain function is not part of its symbol, so the linker
// would not notice a mismatch there.
std::string_view uast_basis();
std::string_view feature_basis();
}  // namespace qm::embedded

namespace {

void BM_UniversalASTBasisLoad(benchmark::State& state) {
  for (auto _ : state) {
    // A fresh record for each iteration, so that no load starts from the contents of the one
    // before. Its construction and destruction are part of the measured time.
    qm::UASTEmbedded record;
    qm::Error err = qm::loadUniversalASTBasisText(qm::embedded::uast_basis(), record);
    if (err) state.SkipWithError(err.Text().c_str());
    benchmark::DoNotOptimize(record);
  }
  // Bytes are those of the embedded text, which makes the rate comparable with
  // BM_FeatureBasisLoad. The table-built variant below reads no text and so reports only time.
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
    // As with the UAST basis, the record is new in each iteration and the text itself is not
    // copied by this function.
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
    // Both loads run before either error is looked at, so an iteration covers the two catalogues
    // even when the first one fails.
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
    // Timed together with the pack, so the figure is the sum of both steps.
    auto ids = qm::compilerOraclePrimitiveIDs();
    benchmark::DoNotOptimize(ids);
  }
}
BENCHMARK(BM_CompilerEvidenceLoad)->Unit(benchmark::kMillisecond);

// The three capability catalogues a first translation reads, from their
// compiled-in tables.
void BM_CapabilityTablesRead(benchmark::State& state) {
  // The conversion to true means an error. The load comes first because the loop takes the basis
  // hash and the facets from the embedded record; it also keeps that one-time cost out of the
  // timing.
  if (qm::loadUniversalASTBasis()) state.SkipWithError("basis load failed");
  const qm::UASTEmbedded& embedded = qm::uastEmbedded();
  std::vector<std::string> ids;
  // The ids and target specs are collected once, in registry order, so the loop measures only the
  // table readers and not the look-ups.
  std::vector<std::pair<std::string, const qm::TargetSpec*>> targets;
  for (const qm::BackendSpec& backend : qm::backendRegistry()) {
    ids.push_back(backend.ID);
    targets.emplace_back(backend.ID, qm::targetSpec(backend.ID));
  }
  for (auto _ : state) {
    // All three readers receive the same basis hash, so they are asked for tables belonging to one
    // and the same basis.
    auto preservation = qm::targetPreservationMatrixFromTables(embedded.BasisSHA256, embedded.Basis.Facets, ids);
    auto templates = qm::targetSyntaxTemplateAnalysisFromTables(embedded.BasisSHA256, targets);
    auto obligations = qm::projectionObligationAnalysisFromTables(embedded.BasisSHA256);
    // An empty result from one reader is enough to end the run with an error; otherwise the time
    // of a refused look-up could pass for that of a real read.
    if (!preservation || !templates || !obligations) state.SkipWithError("capability tables not for this basis");
    benchmark::DoNotOptimize(preservation);
    benchmark::DoNotOptimize(templates);
    benchmark::DoNotOptimize(obligations);
  }
}
BENCHMARK(BM_CapabilityTablesRead)->Unit(benchmark::kMillisecond);

// What the obligation table replaces: the candidate search and exact cover
// over the renderer harvest.
void BM_ProjectionObligationsDerive(benchmark::State& state) {
  // Harvested once before the loop, so only the derivation is timed.
  auto harvest = qm::UniversalProjectionRendererHarvest();
  // An error set before the loop keeps its body from running at all, so the harvest is
  // dereferenced below only when it is present.
  if (!harvest.ok()) state.SkipWithError(harvest.error().Text().c_str());
  for (auto _ : state) {
    auto analysis = qm::projectionObligationAnalysisFrom(*harvest);
    if (!analysis.ok()) state.SkipWithError(analysis.error().Text().c_str());
    benchmark::DoNotOptimize(analysis);
  }
}
BENCHMARK(BM_ProjectionObligationsDerive)->Unit(benchmark::kMillisecond);

}  // namespace
