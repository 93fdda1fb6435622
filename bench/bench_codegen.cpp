// Code generation building blocks: the runtime-taint scan of native text
// that uses no runtime (every marker is searched through the whole text) at
// 1 MB and 10 MB; one profile look-up plus a name mapping, the pair the
// writers ask for per node; and the R view of generated programs of 1k, 10k
// and 100k statements (an execution graph built directly, so only the writer
// is timed).
#include <benchmark/benchmark.h>

#include <deque>
#include <string>
#include <vector>

#include "backend/codegen/generation_state.h"
#include "backend/codegen/rsource.h"
#include "backend/codegen/runtime_taint.h"
#include "backend/codegen/target_spec.h"

namespace {

// Native Go-like text of about `bytes` bytes without any runtime marker.
std::string CleanText(std::size_t bytes) {
  std::string text = "package main\n\nimport \"fmt\"\n\nfunc main() {\n";
  for (int i = 0; text.size() < bytes; ++i) {
    const std::string n = std::to_string(i);
    text += "    value" + n + " := float64(" + n + ") * 2.5 + float64(len(items))\n";
    text += "    if value" + n + " > 10 { fmt.Println(value" + n + ") }\n";
  }
  text += "}\n";
  return text;
}

void BM_AnalyzeRuntimeTaintClean(benchmark::State& state) {
  const std::string text = CleanText(static_cast<std::size_t>(state.range(0)) << 20);
  for (auto _ : state) benchmark::DoNotOptimize(qm::AnalyzeRuntimeTaint(text).size());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_AnalyzeRuntimeTaintClean)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

void BM_TargetSpecAndName(benchmark::State& state) {
  const char* targets[] = {"go", "nim", "cpp", "C++"};
  qm::targetGen g;
  g.target = targets[state.range(0)];
  state.SetLabel(g.target);
  for (auto _ : state) {
    benchmark::DoNotOptimize(qm::targetSpec(g.target));
    benchmark::DoNotOptimize(g.name("total.count"));
  }
}
BENCHMARK(BM_TargetSpecAndName)->DenseRange(0, 3);

// A block of `statements` statements: x<i> <- (x<i-1> + f(i, "s")), with an
// if every tenth statement.
struct Program {
  std::deque<qm::UniversalASTNode> nodes;
  qm::uastExecutionGraph graph;
  int64_t next = 0;

  int64_t Node(const std::string& kind, const std::string& structural, const std::string& name = "") {
    const int64_t id = next++;
    nodes.emplace_back();
    nodes.back().ID = id;
    nodes.back().StructuralKind = structural;
    graph.nodes[id] = &nodes.back();
    qm::universalDecodedCommon c;
    c.Kind = kind;
    c.ID = id;
    c.Name = name;
    graph.common[id] = std::move(c);
    graph.order.push_back(id);
    return id;
  }
  int64_t Literal(const std::string& kindOfLiteral, const std::string& text) {
    int64_t id = Node("literal", "LiteralExpr");
    graph.common[id].Operation.LiteralKind = kindOfLiteral;
    graph.common[id].Operation.Text = text;
    return id;
  }
  void Child(int64_t parent, const std::string& role, int64_t child, int64_t ordinal = 0) {
    graph.children[parent][role].push_back(
        qm::universalChild{child, qm::universalChildRecord{role, ordinal, "", false}});
  }

  explicit Program(int statements) {
    const int64_t block = Node("block", "Scope");
    graph.root = block;
    for (int i = 0; i < statements; ++i) {
      const std::string n = std::to_string(i);
      int64_t call = Node("call", "CallExpr");
      Child(call, "value", Node("identifier", "SymbolRef", "f"));
      Child(call, "argument", Literal("number", n), 0);
      Child(call, "argument", Literal("string", "\"s\""), 1);
      int64_t sum = Node("binary", "OperationExpr");
      graph.common[sum].Operation.Operator = "+";
      Child(sum, "left", Node("identifier", "SymbolRef", "x" + std::to_string(i > 0 ? i - 1 : 0)));
      Child(sum, "right", call);
      int64_t assign = Node("assign", "AssignStmt", "x" + n);
      Child(assign, "value", sum);
      int64_t statement = assign;
      if (i % 10 == 0) {
        statement = Node("if", "IfStmt");
        int64_t test = Node("binary", "OperationExpr");
        graph.common[test].Operation.Operator = ">";
        Child(test, "left", Node("identifier", "SymbolRef", "x0"));
        Child(test, "right", Literal("number", "1"));
        Child(statement, "condition", test);
        int64_t then = Node("block", "Scope");
        Child(then, "statement", assign);
        Child(statement, "then", then);
      }
      Child(block, "statement", statement, i);
    }
  }
};

void BM_RSource(benchmark::State& state) {
  const Program program(static_cast<int>(state.range(0)));
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto text = qm::universalRSourceOfGraph(program.graph, false, false);
    if (!text.ok()) state.SkipWithError(text.error().Text().c_str());
    bytes = text.ok() ? text->size() : 0;
    benchmark::DoNotOptimize(bytes);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}
BENCHMARK(BM_RSource)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_ReserveSymbols(benchmark::State& state) {
  const Program program(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(qm::reserveUASTSymbols(program.graph).size());
}
BENCHMARK(BM_ReserveSymbols)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
