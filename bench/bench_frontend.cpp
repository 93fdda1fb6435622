// The matrix frontend: whole programs of 1k, 10k and 100k generated lines of
// R and Python from source text to a canonical UAST, and the structural
// closure alone on documents of 10k and 100k nodes with 3,000 names.
#include <benchmark/benchmark.h>

#include <string>

#include "backend/frontend/lower_matrix.h"
#include "backend/model/program.h"
#include "backend/uast/construct.h"
#include "backend/uast/structural_closure.h"
#include "support/json.h"
#include "support/format.h"
#include "tool_allocator_main.h"

namespace qm {
namespace {

// Lines "v<k> = v<k-1> + <i>" over 3,000 names: every line has the same
// five nodes (the first reads a name not yet defined), so the node count
// grows with the lines.
std::string Program(const std::string& language, int lines) {
  std::string out;
  for (int i = 0; i < lines; ++i) {
    const std::string name = "v" + std::to_string(i % 3000);
    const std::string prev = "v" + std::to_string((i + 2999) % 3000);
    out += name + (language == "r" ? " <- " : " = ") + prev + " + " + std::to_string(i) + "\n";
  }
  return out;
}

void BM_LowerMatrixLanguage(benchmark::State& state, const std::string& language) {
  const std::string source = Program(language, static_cast<int>(state.range(0)));
  // One run outside the timing: the catalogues and tables the frontend
  // loads once per process are not the program's cost.
  if (auto warm = LowerMatrixLanguage(language, Program(language, 10)); !warm.ok()) {
    state.SkipWithError(warm.error().Text().c_str());
    return;
  }
  std::size_t nodes = 0;
  std::size_t relations = 0;
  for (auto _ : state) {
    auto program = LowerMatrixLanguage(language, source);
    if (!program.ok()) {
      state.SkipWithError(program.error().Text().c_str());
      return;
    }
    nodes = (*program)->UniversalAST->Nodes.size();
    relations = (*program)->UniversalAST->Relations.size();
    benchmark::DoNotOptimize(program);
  }
  state.counters["lines"] = static_cast<double>(state.range(0));
  state.counters["nodes"] = static_cast<double>(nodes);
  state.counters["relations"] = static_cast<double>(relations);
}
BENCHMARK_CAPTURE(BM_LowerMatrixLanguage, r, std::string("r"))
    ->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_LowerMatrixLanguage, python, std::string("python"))
    ->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

// A root block of assignments "v<k> = v<k-1>" over 3,000 names: each
// assignment, its target and its value identifier are three nodes.
UniversalASTDocument Assignments(int nodes) {
  UniversalASTDocument d = *NewUniversalASTDocument("python");
  auto add = [&](int64_t id, const char* structural, const char* kind, const std::string& name) {
    UniversalASTNode n;
    n.ID = id;
    n.StructuralKind = structural;
    n.Fields["kind"] = json::Value::String(kind);
    if (!name.empty()) n.Fields["name"] = json::Value::String(name);
    n.FieldMask = *universalFieldMask(n);
    d.Nodes.push_back(std::move(n));
  };
  auto child = [&](int64_t from, int64_t to, const char* role, int64_t ordinal) {
    UniversalASTRelation r;
    r.Kind = "syntax.child";
    r.From = from;
    r.To = {"node", std::to_string(to)};
    r.Attributes["role"] = json::Value::String(role);
    r.Attributes["ordinal"] = json::Value::Int(ordinal);
    d.Relations.push_back(std::move(r));
  };
  add(0, "Scope", "block", "");
  for (int64_t k = 0; 3 * k + 3 <= nodes; ++k) {
    const int64_t a = 3 * k + 1;
    add(a, "AssignStmt", "assign", "");
    add(a + 1, "SymbolRef", "identifier", qm::Sprintf("v%d", k % 3000));
    add(a + 2, "SymbolRef", "identifier", qm::Sprintf("v%d", (k + 2999) % 3000));
    child(0, a, "statement", k);
    child(a, a + 1, "target", 0);
    child(a, a + 2, "value", 0);
  }
  return d;
}

void BM_StructuralClosure(benchmark::State& state) {
  const UniversalASTDocument base = Assignments(static_cast<int>(state.range(0)));
  std::size_t relations = 0;
  for (auto _ : state) {
    state.PauseTiming();
    UniversalASTDocument d = base;
    state.ResumeTiming();
    if (Error err = appendFrontendStructuralClosure(&d)) {
      state.SkipWithError(err.Text().c_str());
      return;
    }
    benchmark::DoNotOptimize(d);
    relations = d.Relations.size();
    state.PauseTiming();
    d = UniversalASTDocument{};  // freed outside the timing
    state.ResumeTiming();
  }
  state.counters["nodes"] = static_cast<double>(base.Nodes.size());
  state.counters["relations"] = static_cast<double>(relations);
}
// The same number of runs at both sizes: a size measured on one cold run
// (fresh pages) is not comparable with one averaged over many warm runs.
BENCHMARK(BM_StructuralClosure)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace qm

QM_BENCHMARK_MAIN_WITH_TOOL_ALLOCATOR()
