// The execution graph build (checks, derived-field and relation
// recomputation, indexing) of generated programs, the function flows of
// straight-line functions, and the execution analysis's computation.
#include <benchmark/benchmark.h>

#include <string>

#include "backend/exec/execution_analysis.h"
#include "backend/exec/execution_graph.h"
#include "backend/exec/function_flow.h"
#include "backend/uast/construct.h"
#include "backend/uast/crosswalk.h"
#include "backend/uast/derived_relations.h"
#include "support/json.h"

namespace {

using namespace qm;

// Closures that add nothing: the graph build's own work is measured.
ExecutionGraphServices Services() {
  // A default Error means success, so all three closures report success and leave the document
  // untouched.
  return {[](UniversalASTDocument*) { return Error(); }, [](UniversalASTDocument*) { return Error(); },
          [](const UniversalASTDocument*) { return Error(); }};
}

// Builds a document node by node. Callers create nodes with Node, link them with Child or
// Statement, and call Finish last, since it processes the nodes and relations present at that
// moment.
class Generator {
 public:
  Generator() {
    auto doc = NewUniversalASTDocument("go");
    if (doc.ok()) doc_ = *doc;
    doc_.Projection = "frontend_facts.v1";
  }

  // Ids are handed out from 0 in call order and equal the node's index in the list at that time.
  // The order of the calls is therefore significant: BM_FunctionFlow refers to a node by its
  // number.
  int64_t Node(const std::string& structural, const std::string& kind, JSONMap fields = {}) {
    UniversalASTNode n;
    n.ID = next_++;
    n.StructuralKind = structural;
    fields.emplace("kind", json::Value::String(kind));
    n.Fields = std::move(fields);
    doc_.Nodes.push_back(std::move(n));
    return next_ - 1;
  }

  void Child(int64_t parent, int64_t child, const std::string& role) {
    UniversalASTRelation r;
    r.Kind = "syntax.child";
    r.From = parent;
    r.To = {"node", std::to_string(child)};
    r.Attributes.emplace("role", json::Value::String(role));
    // Ordinals count per parent across all roles, starting at 0. In Function the parameter gets 0
    // and the body 1, because the parameter is linked first.
    r.Attributes.emplace("ordinal", json::Value::Int(ordinals_[parent]++));
    doc_.Relations.push_back(std::move(r));
  }

  // `name = previous + 1` under `parent`, in scope `scope`: four nodes.
  void Statement(int64_t parent, int64_t i, int64_t scope) {
    JSONMap scoped{{"scope_id", json::Value::Int(scope)}};
    JSONMap named = scoped;
    named.emplace("name", json::Value::String("v" + std::to_string(i)));
    const int64_t assign = Node("AssignStmt", "assign", named);
    const int64_t binary = Node("OperationExpr", "binary", scoped);
    JSONMap previous = scoped;
    // Each statement reads the variable assigned by the one before: statement 3 assigns v3 from
    // v2, and statement 0 reads p. This forms one dependency chain through the whole program.
    previous.emplace("name", json::Value::String(i == 0 ? "p" : "v" + std::to_string(i - 1)));
    const int64_t left = Node("SymbolRef", "identifier", previous);
    const int64_t right = Node("LiteralExpr", "literal", scoped);
    Child(parent, assign, "statement");
    Child(assign, binary, "expression");
    Child(binary, left, "left");
    Child(binary, right, "right");
  }

  // Runs the preparation steps in a fixed order, outside the timed loops, and returns a copy of
  // the document.
  UniversalASTDocument Finish() {
    (void)validateUniversalASTDocument(&doc_);
    (void)materializeUniversalCrosswalkFields(doc_);
    appendUniversalEvidenceRelations(doc_, {}, doc_.Evidence);
    return doc_;
  }

 private:
  UniversalASTDocument doc_;
  int64_t next_ = 0;
  std::map<int64_t, int64_t> ordinals_;
};

UniversalASTDocument Program(int64_t nodes) {
  Generator g;
  const int64_t root = g.Node("Scope", "block");
  // One root plus four nodes per statement, rounded up: for nodes = 1000 the last i is 249, giving
  // 250 statements and 1001 generated nodes.
  for (int64_t i = 0; i * 4 + 1 < nodes; ++i) g.Statement(root, i, 0);
  return g.Finish();
}

// f = function(p) { v0 = p + 1; ...; return v_last }.
UniversalASTDocument Function(int64_t statements) {
  Generator g;
  const int64_t root = g.Node("Scope", "block");
  const int64_t assign = g.Node("AssignStmt", "assign", {{"name", json::Value::String("f")}});
  // The third node created, so its id is 2, the number BM_FunctionFlow passes on. A node inserted
  // before it would shift that id.
  const int64_t function = g.Node("ClosureExpr", "function");
  // Scope 1 is shared by the body, its statements and the return, and separates them from the top
  // level.
  const int64_t body = g.Node("Scope", "block", {{"scope_id", json::Value::Int(1)}});
  const int64_t parameter = g.Node("ParameterDecl", "parameter", {{"name", json::Value::String("p")}});
  g.Child(root, assign, "statement");
  g.Child(assign, function, "expression");
  g.Child(function, parameter, "parameter");
  g.Child(function, body, "body");
  for (int64_t i = 0; i < statements; ++i) g.Statement(body, i, 1);
  const int64_t ret = g.Node("ReturnStmt", "return", {{"scope_id", json::Value::Int(1)}});
  g.Child(body, ret, "statement");
  return g.Finish();
}

void BM_GraphBuild(benchmark::State& state) {
  const UniversalASTDocument base = Program(state.range(0));
  for (auto _ : state) {
    // The build takes a mutable pointer to the document, so each iteration works on its own copy,
    // made while the clock is stopped.
    state.PauseTiming();
    UniversalASTDocument doc = base;
    state.ResumeTiming();
    // The document is declared before the graph, so the graph is destroyed first and never
    // outlives the document it was built from.
    auto graph = newUASTExecutionGraph(&doc, Services());
    if (!graph.ok()) state.SkipWithError(graph.error().Text().c_str());
    benchmark::DoNotOptimize(graph);
  }
  // Uses the real node count of the finished document, not the requested size.
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(base.Nodes.size()));
}
BENCHMARK(BM_GraphBuild)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

void BM_FunctionFlow(benchmark::State& state) {
  UniversalASTDocument doc = Function(state.range(0));
  // Built once outside the loop; only the flow construction is timed. The document stays in scope
  // for as long as the graph is used.
  auto graph = newUASTExecutionGraph(&doc, Services());
  if (!graph.ok()) {
    state.SkipWithError(graph.error().Text().c_str());
    return;
  }
  for (auto _ : state) {
    // 2 is the id of the closure node created in Function.
    auto flow = buildUASTFunctionFlow(graph->get(), 2);
    if (!flow.ok()) state.SkipWithError(flow.error().Text().c_str());
    benchmark::DoNotOptimize(flow);
  }
}
// 2046 statements and the return fill the flow to its bound.
BENCHMARK(BM_FunctionFlow)->Arg(100)->Arg(1000)->Arg(kMaxFunctionFlowNodes - 2)->Unit(benchmark::kMillisecond);

void BM_ExecutionAnalysis(benchmark::State& state) {
  for (auto _ : state) {
    auto analysis = computeUniversalExecutionAnalysis();
    benchmark::DoNotOptimize(analysis);
  }
}
BENCHMARK(BM_ExecutionAnalysis)->Unit(benchmark::kMillisecond);

}  // namespace

// Expands to main, so it has to stand outside the unnamed namespace.
BENCHMARK_MAIN();
