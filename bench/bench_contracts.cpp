// The contract steps of the document check on generated documents of 2k, 20k
// and 200k nodes: functions with parameters, calls with an identifier and a
// literal argument, typed operations. "first" validates a document without a
// contract table (every contract derived and interned), "rerun" validates the
// output of a first run again (the stored table re-interned and checked).
// Counters: the table's entries and references. Growth should stay within
// n log n.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <string>

#include "backend/uast/construct.h"
#include "backend/uast/document.h"
#include "support/fault.h"

namespace qm {
namespace {

json::Value Text(std::string s) { return json::Value::String(std::move(s)); }

UniversalASTNode Make(int64_t id, const char* structural, const char* kind) {
  UniversalASTNode node;
  node.ID = id;
  node.StructuralKind = structural;
  node.Fields["kind"] = Text(kind);
  node.Fields["id"] = json::Value::Int(id);
  return node;
}

json::Value IntegerType() {
  return json::Value::Object({{"kind", Text("integer")}, {"bits", json::Value::Int(64)}});
}

void AddChild(UniversalASTDocument& doc, int64_t parent, int64_t child, const char* role, int64_t ordinal) {
  UniversalASTRelation r;
  r.Kind = "syntax.child";
  r.From = parent;
  r.To = {"node", std::to_string(child)};
  r.Attributes = {{"role", Text(role)}, {"ordinal", json::Value::Int(ordinal)}};
  doc.Relations.push_back(std::move(r));
}

// Node 0 is a block; then groups of eight: a function with two parameters,
// a call with an identifier and a literal argument, a typed addition with
// its identifier operand.
UniversalASTDocument Generate(int64_t n) {
  auto made = NewUniversalASTDocument("python");
  if (!made.ok()) Fault(made.error().Text());
  UniversalASTDocument doc = std::move(*made);
  doc.Evaluation = "eager_left_to_right";
  doc.Nodes.reserve(static_cast<std::size_t>(n));
  doc.Nodes.push_back(Make(0, "Scope", "block"));
  int64_t id = 1;
  while (id + 8 <= n) {
    const int64_t f = id;
    doc.Nodes.push_back(Make(f, "FunctionDecl", "function"));
    AddChild(doc, 0, f, "statement", f);
    for (int64_t p = 1; p <= 2; ++p) {
      UniversalASTNode param = Make(f + p, "ParameterDecl", "parameter");
      param.Fields["name"] = Text("p" + std::to_string(p));
      param.Fields["type_ref"] = IntegerType();
      doc.Nodes.push_back(std::move(param));
      AddChild(doc, f, f + p, "parameter", p - 1);
    }
    const int64_t call = f + 3;
    UniversalASTNode c = Make(call, "CallExpr", "call");
    c.Fields["name"] = Text("f" + std::to_string(id % 50));
    doc.Nodes.push_back(std::move(c));
    AddChild(doc, 0, call, "statement", call);
    UniversalASTNode ident = Make(call + 1, "SymbolRef", "identifier");
    ident.Fields["name"] = Text("v" + std::to_string(id % 100));
    doc.Nodes.push_back(std::move(ident));
    AddChild(doc, call, call + 1, "argument", 0);
    UniversalASTNode literal = Make(call + 2, "LiteralExpr", "literal");
    literal.Fields["type_ref"] = IntegerType();
    doc.Nodes.push_back(std::move(literal));
    AddChild(doc, call, call + 2, "argument", 1);
    const int64_t add = f + 6;
    UniversalASTNode op = Make(add, "OperationExpr", "binary");
    op.Fields["operation"] = json::Value::Object(
        {{"semantics", json::Value::Object({{"overflow", Text("wrap")}})},
         {"operator", Text("+")},
         {"typed", json::Value::Object({{"name", Text("add")}, {"type", IntegerType()}})}});
    doc.Nodes.push_back(std::move(op));
    AddChild(doc, 0, add, "statement", add);
    UniversalASTNode operand = Make(add + 1, "SymbolRef", "identifier");
    operand.Fields["name"] = Text("w" + std::to_string(id % 100));
    doc.Nodes.push_back(std::move(operand));
    AddChild(doc, add, add + 1, "left", 0);
    id += 8;
  }
  return doc;
}

// The generated document (no table) and the output of its first validation.
const std::pair<UniversalASTDocument, UniversalASTDocument>& Documents(int64_t n) {
  static std::map<int64_t, std::pair<UniversalASTDocument, UniversalASTDocument>> cache;
  auto it = cache.find(n);
  if (it == cache.end()) {
    UniversalASTDocument raw = Generate(n);
    UniversalASTDocument done = raw;
    if (Error err = validateUniversalASTDocument(&done)) Fault(err.Text());
    it = cache.emplace(n, std::make_pair(std::move(raw), std::move(done))).first;
  }
  return it->second;
}

void Count(benchmark::State& state, const UniversalASTDocument& doc) {
  state.counters["entries"] = static_cast<double>(doc.ContractTable.size());
  state.counters["references"] = static_cast<double>(doc.ContractRefs.size());
}

void BM_ContractsFirstValidation(benchmark::State& state) {
  const auto& [raw, done] = Documents(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    UniversalASTDocument doc = raw;
    state.ResumeTiming();
    Error err = validateUniversalASTDocument(&doc);
    if (err) Fault(err.Text());
    benchmark::DoNotOptimize(doc.ContractTable.data());
  }
  Count(state, done);
}
BENCHMARK(BM_ContractsFirstValidation)->Arg(2000)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);

void BM_ContractsRerunValidation(benchmark::State& state) {
  UniversalASTDocument doc = Documents(state.range(0)).second;
  for (auto _ : state) {
    Error err = validateUniversalASTDocument(&doc);
    if (err) Fault(err.Text());
    benchmark::DoNotOptimize(doc.ContractTable.data());
  }
  Count(state, doc);
}
BENCHMARK(BM_ContractsRerunValidation)->Arg(2000)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qm
