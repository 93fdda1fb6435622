// Package import of a local 500-file package (small storage files of a few
// calls each) into a fresh store, with 1, 8 and 32 workers forced through
// the pool's seam; the counter "files/s" is the analysed files per second.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "backend/modules/module_fs.h"
#include "backend/modules/package_import.h"
#include "backend/modules/sp_forms.h"
#include "backend/uast/construct.h"
#include "support/fault.h"
#include "support/json.h"
#include "support/format.h"

namespace qm::bench_packages {
namespace {

// The number of files written, the number the import must return and the basis of the rate all
// come from this constant.
constexpr int kFiles = 500;

// The SP text of a program of `calls` print calls of one literal each.
std::string Unit(int calls, int salt) {
  auto doc = NewUniversalASTDocument("python");
  if (!doc.ok()) Fault(doc.error().Text());
  doc->Evaluation = "eager_left_to_right";
  doc->Projection = "frontend_facts.v1";
  auto text = [](std::string s) { return json::Value::String(std::move(s)); };
  doc->Nodes.push_back({0, "Scope", {}, {}, {{"kind", text("block")}}, nullptr, {}});
  for (int i = 0; i < calls; ++i) {
    // Ids follow the order of insertion after the block's 0, so 8 calls take ids 1 to 16 and the
    // document has 17 nodes.
    int64_t call = 1 + 2 * i, literal = call + 1;
    doc->Nodes.push_back({call, "CallExpr", {}, {}, {{"kind", text("call")}, {"name", text("print")}}, nullptr, {}});
    // With 8 calls and salts 0 to 499, i + salt stays below 1000, so the first literal differs
    // from file to file: salt 1 starts at 37, salt 2 at 74.
    json::Value value = json::Value::Object({{"text", text(std::to_string((i + salt) * 37 % 1000))}});
    doc->Nodes.push_back({literal, "LiteralExpr", {}, {}, {{"kind", text("literal")}, {"value", value}}, nullptr, {}});
    doc->Relations.push_back(UniversalASTRelation{
        "syntax.child", 0, {"node", std::to_string(call)},
        {{"role", json::Value::String("statement")}, {"ordinal", json::Value::Int(i)}}});
    doc->Relations.push_back(UniversalASTRelation{
        "syntax.child", call, {"node", std::to_string(literal)},
        {{"role", json::Value::String("argument")}, {"ordinal", json::Value::Int(0)}}});
  }
  auto program = std::make_shared<SemanticProgram>();
  program->UniversalAST = std::make_shared<UniversalASTDocument>(std::move(*doc));
  auto sp = MarshalSemanticSP(program.get());
  if (!sp.ok()) Fault(sp.error().Text());
  return *sp;
}

void BM_ImportPackage(benchmark::State& state) {
  std::string pattern = (std::filesystem::temp_directory_path() / "qm-bench-pkg-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) Fault("mkdtemp failed");
  const std::filesystem::path root = pattern;
  for (int i = 0; i < kFiles; ++i) {
    // The last digit of i picks the directory, which spreads the files evenly, 50 in each of d0 to
    // d9; u123.sp goes to d3.
    std::filesystem::path file = root / "work/pkg" / qm::Sprintf("d%d", i % 10) / qm::Sprintf("u%d.sp", i);
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << Unit(8, i);
  }
  ::setenv("SEMANTIC_MODULE_BASE", (root / "base").c_str(), 1);
  // The working directory belongs to the whole process, so it is saved here and put back at the
  // end. The package is imported by the relative name "pkg", which resolves only from inside work.
  const auto cwd = std::filesystem::current_path();
  std::filesystem::current_path(root / "work");
  PackageImportRequest request;
  // The store lies under base and the sources under work, so clearing the store leaves the package
  // files in place.
  request.StoreRoot = (root / "base/Semantic/Modules").string();
  request.Language = "python";
  SetPackageImportWorkers(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    // Only the stored package is removed, with the clock stopped, so that each timed import starts
    // without the previous result.
    state.PauseTiming();
    (void)modfs::RemoveAll(request.StoreRoot + "/pkg");
    state.ResumeTiming();
    auto got = importPackageTree("pkg", request);
    // The error test comes first, so the result is dereferenced only on success; the size test
    // then stops a run that imported only part of the package.
    if (!got.ok() || (*got)->Files.size() != kFiles) Fault(got.ok() ? "files missing" : got.error().Text());
  }
  // kIsRate divides the total by the elapsed time: 4 iterations count as 2000 files over the timed
  // seconds.
  state.counters["files/s"] = benchmark::Counter(static_cast<double>(kFiles) * state.iterations(),
                                                 benchmark::Counter::kIsRate);
  // The worker count is set outside this function's own state, so the forced value is replaced by
  // 0 before the next benchmark runs.
  SetPackageImportWorkers(0);
  // Leave the scratch tree before deleting it, or the process would be left in a directory that no
  // longer exists.
  std::filesystem::current_path(cwd);
  std::filesystem::remove_all(root);
}
// Wall-clock time is needed because the default CPU time covers the main thread and would miss
// work done on the pool's threads.
BENCHMARK(BM_ImportPackage)->Arg(1)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace qm::bench_packages
