// The module store's costs: importing a directory of 100 and 1,000 small
// storage files into a fresh store (cache miss) and again (cache hit), and
// the graph join of two universal ASTs of 10k and 50k nodes each followed by
// the finalisation (type table and evidence derived again).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "backend/modules/graph_merge.h"
#include "backend/modules/module_fs.h"
#include "backend/modules/resolver.h"
#include "backend/modules/sp_forms.h"
#include "backend/uast/construct.h"
#include "support/fault.h"
#include "support/json.h"

namespace qm::bench_modules {
namespace {

// A program of `calls` print calls of one literal each, below one block.
std::shared_ptr<SemanticProgram> Program(int calls, int salt) {
  auto doc = NewUniversalASTDocument("python");
  if (!doc.ok()) Fault(doc.error().Text());
  doc->Evaluation = "eager_left_to_right";
  doc->Projection = "frontend_facts.v1";
  auto text = [](std::string s) { return json::Value::String(std::move(s)); };
  doc->Nodes.push_back({0, "Scope", {}, {}, {{"kind", text("block")}}, nullptr, {}});
  auto child = [](int64_t from, int64_t to, const char* role, int64_t ordinal) {
    return UniversalASTRelation{"syntax.child",
                                from,
                                {"node", std::to_string(to)},
                                {{"role", json::Value::String(role)}, {"ordinal", json::Value::Int(ordinal)}}};
  };
  for (int i = 0; i < calls; ++i) {
    // Node 0 is the block, and call i takes id 1 + 2 * i with its literal right after it: i = 0
    // gives 1 and 2, i = 2 gives 5 and 6. Each id therefore equals the node's position in Nodes,
    // and the relations below are built from the same numbers.
    int64_t call = 1 + 2 * i, literal = call + 1;
    doc->Nodes.push_back({call, "CallExpr", {}, {}, {{"kind", text("call")}, {"name", text("print")}}, nullptr, {}});
    // The salt shifts the literals: i = 0 gives 0.5 with salt 0 and 37.5 with salt 1. As 37 and
    // 1000 share no factor, the values repeat only after 1000 steps, so 1,000 files salted 0 to
    // 999 all differ in their literals.
    json::Value value = json::Value::Object({{"text", text(std::to_string((i + salt) * 37 % 1000) + ".5")}});
    doc->Nodes.push_back({literal, "LiteralExpr", {}, {}, {{"kind", text("literal")}, {"value", value}}, nullptr, {}});
    // The ordinal i records the order of the calls under the block; a call's single argument has
    // ordinal 0.
    doc->Relations.push_back(child(0, call, "statement", i));
    doc->Relations.push_back(child(call, literal, "argument", 0));
  }
  auto program = std::make_shared<SemanticProgram>();
  program->UniversalAST = std::make_shared<UniversalASTDocument>(std::move(*doc));
  return program;
}

std::string Scratch() {
  std::string pattern = (std::filesystem::temp_directory_path() / "qm-bench-XXXXXX").string();
  // mkdtemp replaces the X's in place, so pattern must be writable and holds the real directory
  // name afterwards.
  if (::mkdtemp(pattern.data()) == nullptr) Fault("mkdtemp failed");
  return pattern;
}

// A directory of `files` SP files of a few calls each.
std::string Directory(const std::string& root, int files) {
  std::string dir = root + "/lib";
  std::filesystem::create_directories(dir);
  for (int i = 0; i < files; ++i) {
    auto sp = MarshalSemanticSP(Program(3, i).get());
    if (!sp.ok()) Fault(sp.error().Text());
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before an import reads it.
    std::ofstream(dir + "/unit" + std::to_string(i) + ".se", std::ios::binary) << *sp;
  }
  return dir;
}

void BM_DirectoryImportMiss(benchmark::State& state) {
  const std::string root = Scratch();
  const std::string dir = Directory(root, static_cast<int>(state.range(0)));
  for (auto _ : state) {
    // Emptying the store and building the resolver stay outside the timing. Both happen in each
    // iteration, since a store left from the previous one would turn the miss into a hit.
    state.PauseTiming();
    (void)modfs::RemoveAll(root + "/store");
    UniversalModuleResolver resolver;
    resolver.Store.Root = root + "/store";
    state.ResumeTiming();
    auto module = resolver.ImportTarget(dir, {});
    if (!module.ok()) Fault(module.error().Text());
    benchmark::DoNotOptimize(module->CacheKey);
  }
  (void)modfs::RemoveAll(root);
}
BENCHMARK(BM_DirectoryImportMiss)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_DirectoryImportHit(benchmark::State& state) {
  const std::string root = Scratch();
  const std::string dir = Directory(root, static_cast<int>(state.range(0)));
  UniversalModuleResolver resolver;
  resolver.Store.Root = root + "/store";
  // This untimed import fills the store that the timed ones read.
  if (auto first = resolver.ImportTarget(dir, {}); !first.ok()) Fault(first.error().Text());
  bool hit = false;
  ModuleImportOptions options;
  // The flag is captured by reference, so it must outlive options; a reported stage named
  // "cache-hit" sets it, and the loop faults if it is still false after an import.
  options.Progress = [&](const ModuleImportProgress& p) { hit = hit || p.Stage == "cache-hit"; };
  for (auto _ : state) {
    auto module = resolver.ImportTarget(dir, options);
    if (!module.ok() || !hit) Fault("the second import missed the cache");
    benchmark::DoNotOptimize(module->CacheKey);
  }
  (void)modfs::RemoveAll(root);
}
BENCHMARK(BM_DirectoryImportHit)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_JoinAndFinalize(benchmark::State& state) {
  // range(0) nodes per document: one root and (n - 1) / 2 calls.
  const int calls = static_cast<int>((state.range(0) - 1) / 2);
  // The join gets the source as a raw pointer, so this owner has to live through the whole loop.
  auto source = Program(calls, 1);
  for (auto _ : state) {
    state.PauseTiming();
    // A new destination per iteration keeps the joins equal in size; a reused one would already
    // contain the source from the run before.
    auto destination = Program(calls, 0);
    state.ResumeTiming();
    if (Error err = mergeCanonicalUniversalAST(destination->UniversalAST, source->UniversalAST.get())) {
      Fault(err.Text());
    }
    benchmark::DoNotOptimize(destination->UniversalAST->Nodes.size());
  }
}
// Odd arguments make the node count exact: 10001 gives 5000 calls and 1 + 2 * 5000 = 10001 nodes.
BENCHMARK(BM_JoinAndFinalize)->Arg(10001)->Arg(50001)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qm::bench_modules
