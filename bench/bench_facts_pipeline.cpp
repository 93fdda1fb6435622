// The canonical UAST pipeline over generated frontend facts of about 1k, 5k
// and 20k nodes (a block of assignments x = a + b whose operands are known
// only through operand facts, so the repair runs on every one), and the two
// fact audits over a 20k-node canonical UAST.
#include <benchmark/benchmark.h>

#include <string>

#include "backend/exec/audit.h"
#include "backend/frontend/canonical_pipeline.h"
#include "backend/uast/construct.h"
#include "support/json.h"

namespace qm {
namespace {

// Synthetic facts are built in memory and handed straight to
// BuildCanonicalUniversalASTFromFrontendFacts, so no source text is parsed. The small node and
// relation builders feed generatedFacts, and its result goes to the pipeline together with a set
// of closures. Two benchmarks time that call and differ only in the closures they pass; the third
// makes its document before the loop and times the audit call alone.
UniversalASTNode node(int64_t id, std::string structural, std::string kind, const std::string& extra = "") {
  UniversalASTNode n;
  n.ID = id;
  n.StructuralKind = std::move(structural);
  n.Fields["kind"] = json::Value::String(std::move(kind));
  n.Fields["id"] = json::Value::Int(id);
  // The extra argument is JSON text and must parse, because the result is dereferenced at once. An
  // empty string leaves the operation field out altogether.
  if (!extra.empty()) n.Fields["operation"] = *json::Parse(extra);
  n.FieldMask = *universalFieldMask(n);
  return n;
}

FrontendRelationFact child(int64_t parent, int64_t c, const char* role, int64_t ordinal) {
  FrontendRelationFact r;
  r.Kind = "syntax.child";
  r.From = parent;
  // The target is a tagged reference holding the id as decimal text, while From stays a plain
  // integer.
  r.To = {"node", std::to_string(c)};
  r.Attributes["role"] = json::Value::String(role);
  r.Attributes["ordinal"] = json::Value::Int(ordinal);
  return r;
}

// About `nodes` nodes: a root block and assignments of five nodes each.
FrontendSemanticFacts generatedFacts(int64_t nodes) {
  // Version, basis hash and language identity are copied from a fresh document, so the facts agree
  // with what the library itself puts in a header.
  UniversalASTDocument header = *NewUniversalASTDocument("python");
  FrontendSemanticFacts f;
  f.SchemaVersion = header.SchemaVersion;
  f.BasisSHA256 = header.BasisSHA256;
  f.LanguageProfile = header.LanguageProfile;
  f.LanguageFacet = header.LanguageFacet;
  f.Projection = "frontend_facts.v1";
  f.Evaluation = "eager_left_to_right";
  f.ValueModel = "tagged_dynamic_binary64";
  f.Nodes.push_back(node(0, "Scope", "block"));
  int64_t next = 1;
  // A statement is added only when all five of its nodes fit. Asking for 1000 gives 199
  // statements, so 996 nodes with the root.
  for (int64_t statement = 0; next + 5 <= nodes; ++statement) {
    // Ids run in the order the nodes are pushed below, so an id equals its index in Nodes: the
    // first statement takes 1 to 5, the second 6 to 10.
    const int64_t assign = next++, target = next++, sum = next++, a = next++, b = next++;
    f.Nodes.push_back(node(assign, "AssignStmt", "assign"));
    f.Nodes.push_back(node(target, "SymbolRef", "identifier"));
    f.Nodes.back().Fields["name"] = json::Value::String("x" + std::to_string(statement % 50));
    f.Nodes.push_back(node(sum, "OperationExpr", "binary", R"({"operator":"+"})"));
    f.Nodes.push_back(node(a, "LiteralExpr", "literal", R"({"literal_kind":"number","text":"1"})"));
    f.Nodes.push_back(node(b, "LiteralExpr", "literal", R"({"literal_kind":"number","text":"2"})"));
    f.Relations.push_back(child(0, assign, "statement", statement));
    f.Relations.push_back(child(assign, target, "target", 0));
    f.Relations.push_back(child(assign, sum, "value", 1));
    // One object serves both operands, since push_back copies it and only To changes in between.
    // Neither copy has a role or ordinal; a is pushed before b.
    FrontendRelationFact operand;
    operand.Kind = "data.operand";
    operand.From = sum;
    operand.To = {"node", std::to_string(a)};
    f.Relations.push_back(operand);
    operand.To = {"node", std::to_string(b)};
    f.Relations.push_back(operand);
  }
  return f;
}

// Closure stand-ins: no structural relations, and the semantic closure's
// own document check (BM_CanonicalPipelineSystemClosures runs the real ones).
FrontendPipelineClosures closures() {
  FrontendPipelineClosures c;
  c.StructuralClosure = [](UniversalASTDocument*) { return Error(); };
  c.SemanticClosure = [](UniversalASTDocument* d) { return validateUniversalASTDocument(d); };
  return c;
}

void BM_CanonicalPipeline(benchmark::State& state) {
  const FrontendSemanticFacts facts = generatedFacts(state.range(0));
  const FrontendPipelineClosures c = closures();
  for (auto _ : state) {
    auto doc = BuildCanonicalUniversalASTFromFrontendFacts(facts, c);
    if (!doc.ok()) state.SkipWithError(doc.error().Text().c_str());
    benchmark::DoNotOptimize(doc);
  }
  state.counters["nodes"] = static_cast<double>(facts.Nodes.size());
}
BENCHMARK(BM_CanonicalPipeline)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_CanonicalPipelineSystemClosures(benchmark::State& state) {
  const FrontendSemanticFacts facts = generatedFacts(state.range(0));
  const FrontendPipelineClosures c = DefaultFrontendPipelineClosures();
  for (auto _ : state) {
    auto doc = BuildCanonicalUniversalASTFromFrontendFacts(facts, c);
    if (!doc.ok()) state.SkipWithError(doc.error().Text().c_str());
    benchmark::DoNotOptimize(doc);
  }
  state.counters["nodes"] = static_cast<double>(facts.Nodes.size());
}
BENCHMARK(BM_CanonicalPipelineSystemClosures)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_FactAudits(benchmark::State& state) {
  auto doc = BuildCanonicalUniversalASTFromFrontendFacts(generatedFacts(state.range(0)), closures());
  if (!doc.ok()) {
    state.SkipWithError(doc.error().Text().c_str());
    return;
  }
  SemanticProgram program;
  // The document is moved, not copied, into shared ownership by the program; doc is not read after
  // this, and the node counter goes through program instead.
  program.UniversalAST = std::make_shared<UniversalASTDocument>(std::move(*doc));
  for (auto _ : state) {
    auto rows = AuditBackendFactDemandTrace(&program);
    if (!rows.ok()) state.SkipWithError(rows.error().Text().c_str());
    benchmark::DoNotOptimize(rows);
  }
  state.counters["nodes"] = static_cast<double>(program.UniversalAST->Nodes.size());
}
BENCHMARK(BM_FactAudits)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qm
