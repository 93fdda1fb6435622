// Throughput of the storage forms on SP texts of generated programs of about
// 1, 10 and 50 MB: packing and unpacking SPZ2 (with the packing ratio),
// reading SP (payload through the semantic JSON reader) and reading SE (the
// structured member assignment). Bytes processed are the text's bytes (the
// container's for unpacking).
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>

#include "backend/modules/se_text.h"
#include "backend/modules/sp_forms.h"
#include "backend/modules/spz.h"
#include "backend/uast/construct.h"
#include "backend/uast/semantic_json.h"
#include "support/fault.h"
#include "support/json.h"

namespace qm::bench_storage {
namespace {

// A program of `calls` print calls of one literal each, below one block.
std::shared_ptr<SemanticProgram> Program(int calls) {
  // Builds the document by hand: node 0 is the block, and each call adds two nodes and two
  // relations, so the text grows linearly with `calls`. Zero calls leave the lone block.
  auto doc = NewUniversalASTDocument("python");
  // `doc` is dereferenced right after this check, so the code relies on Fault not returning.
  if (!doc.ok()) Fault(doc.error().Text());
  doc->Evaluation = "eager_left_to_right";
  auto text = [](std::string s) { return json::Value::String(std::move(s)); };
  doc->Nodes.push_back({0, "Scope", {}, {}, {{"kind", text("block")}}, nullptr, {}});
  for (int i = 0; i < calls; ++i) {
    // Ids equal positions in Nodes: calls take the odd ids and literals the even ones. For i = 0
    // they are 1 and 2, for i = 1 they are 3 and 4. Pushing another node in between would break
    // that match.
    int64_t call = 1 + 2 * i, literal = call + 1;
    doc->Nodes.push_back({call, "CallExpr", {}, {}, {{"kind", text("call")}, {"name", text("print")}}, nullptr, {}});
    // 37 and 1000 share no factor, so the literals run through 1,000 different values before
    // repeating: 0.5, 37.5, 74.5, and at i = 28 (1036 % 1000) 36.5. This keeps the packer from
    // seeing one identical literal throughout.
    json::Value value = json::Value::Object({{"text", json::Value::String(std::to_string(i * 37 % 1000) + ".5")}});
    doc->Nodes.push_back({literal, "LiteralExpr", {}, {}, {{"kind", text("literal")}, {"value", value}}, nullptr, {}});
    auto child = [](int64_t from, int64_t to, const char* role, int64_t ordinal) {
      return UniversalASTRelation{"syntax.child",
                                  from,
                                  {"node", std::to_string(to)},
                                  {{"role", json::Value::String(role)}, {"ordinal", json::Value::Int(ordinal)}}};
    };
    // The ordinal is the statement's place in the block, so it counts up with i; each call has a
    // single argument, at ordinal 0.
    doc->Relations.push_back(child(0, call, "statement", i));
    doc->Relations.push_back(child(call, literal, "argument", 0));
  }
  auto program = std::make_shared<SemanticProgram>();
  program->UniversalAST = std::make_shared<UniversalASTDocument>(std::move(*doc));
  return program;
}

// Three forms of one and the same program; `spz` is packed from `sp`, not from `se`.
struct Texts {
  std::string sp, se, spz;
};

// The texts for an SP size of about `megabytes`, built once per size.
const Texts& TextsOf(int megabytes) {
  // References into a std::map stay valid when other sizes are inserted, so callers may hold the
  // returned Texts for a whole run.
  static std::map<int, Texts> cache;
  auto it = cache.find(megabytes);
  if (it != cache.end()) return it->second;
  // About 1.1 KB of SP text per call (measured on a small program).
  auto probe = MarshalSemanticSP(Program(100).get());
  if (!probe.ok()) Fault(probe.error().Text());
  // The probe's size divided by its 100 calls gives the bytes per call. If the probe were 110,000
  // bytes, a call would cost 1,100, and 10 MB would need 9,090 calls. The result is approximate,
  // since ids gain digits as the program grows.
  int calls = static_cast<int>(static_cast<double>(megabytes) * 1e6 / (static_cast<double>(probe->size()) / 100));
  auto program = Program(calls);
  Texts t;
  auto sp = MarshalSemanticSP(program.get());
  auto se = marshalSemanticSE(program.get(), false);
  if (!sp.ok() || !se.ok()) Fault("storage form of the generated program");
  t.sp = std::move(*sp);
  t.se = std::move(*se);
  // Packing reads t.sp, so it has to follow the move into it above.
  t.spz = encodeSPZ(t.sp);
  return cache.emplace(megabytes, std::move(t)).first->second;
}

void BM_EncodeSPZ(benchmark::State& state) {
  // The texts are fetched before the loop, so building them on the first use of a size is not
  // timed.
  const Texts& t = TextsOf(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(encodeSPZ(t.sp));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(t.sp.size()));
  state.counters["text_MB"] = static_cast<double>(t.sp.size()) / 1e6;
  // Packed size over text size: 0.1 means the container takes a tenth of the text.
  state.counters["packed_ratio"] = static_cast<double>(t.spz.size()) / static_cast<double>(t.sp.size());
}

void BM_DecodeSPZ(benchmark::State& state) {
  const Texts& t = TextsOf(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto r = decodeSPZ(t.spz);
    // SkipWithError marks the run as failed but does not leave a range-based loop; the remaining
    // iterations still run.
    if (!r.ok()) state.SkipWithError(r.error().Text().c_str());
    benchmark::DoNotOptimize(r);
  }
  // The rate counts container bytes, so it can't be set directly against the packing rate, which
  // counts text bytes.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(t.spz.size()));
  state.counters["text_MB"] = static_cast<double>(t.sp.size()) / 1e6;
}

void BM_ParseSemanticSP(benchmark::State& state) {
  const Texts& t = TextsOf(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto r = ParseSemanticSP(t.sp);
    if (!r.ok()) state.SkipWithError(r.error().Text().c_str());
    benchmark::DoNotOptimize(r);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(t.sp.size()));
  state.counters["text_MB"] = static_cast<double>(t.sp.size()) / 1e6;
}

void BM_ReadSE(benchmark::State& state) {
  const Texts& t = TextsOf(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    // The SE text goes through the same entry point as SP; only the input differs from the
    // benchmark above.
    auto r = ParseSemanticSP(t.se);
    if (!r.ok()) state.SkipWithError(r.error().Text().c_str());
    benchmark::DoNotOptimize(r);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(t.se.size()));
  state.counters["text_MB"] = static_cast<double>(t.se.size()) / 1e6;
}

// Arguments are megabytes of SP text. All four benchmarks use the same three sizes and so share
// the cached texts.
BENCHMARK(BM_EncodeSPZ)->Arg(1)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeSPZ)->Arg(1)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseSemanticSP)->Arg(1)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadSE)->Arg(1)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qm::bench_storage
