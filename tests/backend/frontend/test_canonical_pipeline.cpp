// The canonical UAST pipeline over hand-built facts, with test doubles for
// the structural and semantic closures: the steps in order, the relations
// that survive, the fields that stay, the failures with their prefixes, and
// the three materialisers.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "backend/frontend/canonical_pipeline.h"
#include "backend/frontend/semantic_repair.h"
#include "backend/uast/evidence.h"
#include "facts_builders.h"

namespace qm {
namespace {

using namespace testfacts;

// Closure doubles: the structural one appends one marker edge (when not
// present, in documents of seven nodes or more) and counts its calls; the semantic one validates the document.
struct Doubles {
  int structural_calls = 0;
  std::vector<std::string> steps;
  FrontendPipelineClosures closures() {
    FrontendPipelineClosures c;
    c.StructuralClosure = [this](UniversalASTDocument* d) -> Error {
      ++structural_calls;
      steps.push_back("structural");
      if (d->Nodes.size() < 7) return {};
      for (const auto& r : d->Relations) {
        if (r.Kind == "evaluation.before" && r.From == 4 && r.To.ID == "6") return {};
      }
      d->Relations.push_back({"evaluation.before", 4, {"node", "6"}, {}});
      return {};
    };
    c.SemanticClosure = [this](UniversalASTDocument* d) -> Error {
      steps.push_back("semantic");
      return validateUniversalASTDocument(d);
    };
    return c;
  }
};

// block 0 { if 1 (cond 2) { block 3 { assign 4: target 5 = binary 6 (7 + 8) } } }
// The binary node names its operands only through "data.operand" facts.
FrontendSemanticFacts ProgramFacts() {
  FrontendSemanticFacts f = NewFacts();
  f.Nodes.push_back(MakeNode(0, "Scope", "block"));
  f.Nodes.push_back(MakeNode(1, "IfStmt", "if"));
  f.Nodes.push_back(MakeNode(2, "SymbolRef", "identifier", {{"name", R"("flag")"}}));
  f.Nodes.push_back(MakeNode(3, "Scope", "block"));
  f.Nodes.push_back(MakeNode(4, "AssignStmt", "assign"));
  f.Nodes.push_back(MakeNode(5, "SymbolRef", "identifier", {{"name", R"("x")"}}));
  f.Nodes.push_back(MakeNode(6, "OperationExpr", "binary", {{"operation", R"({"operator":"+"})"}}));
  f.Nodes.push_back(MakeNode(7, "LiteralExpr", "literal", {{"operation", R"({"literal_kind":"number","text":"1"})"}}));
  f.Nodes.push_back(MakeNode(8, "LiteralExpr", "literal", {{"operation", R"({"literal_kind":"string","text":"a"})"},
                                                           {"type_ref", R"({"kind":"integer"})"}}));
  f.Relations = {ChildFact(0, 1, "statement", 0), ChildFact(1, 2, "condition", 0), ChildFact(1, 3, "then", 1),
                 ChildFact(3, 4, "statement", 0), ChildFact(4, 5, "target", 0),    ChildFact(4, 6, "value", 1),
                 RelFact("data.operand", 6, "node", "7"), RelFact("data.operand", 6, "node", "8")};
  return f;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (std::size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1) {
    out.push_back(text.substr(start, nl - start));
  }
  return out;
}

TEST(CanonicalPipeline, RelationsThatSurviveAndFieldsThatStay) {
  Doubles doubles;
  FrontendSemanticFacts facts = ProgramFacts();
  // An operand fact the evidence does not derive again.
  facts.Relations.push_back(RelFact("data.operand", 1, "node", "2"));
  const std::string facts_before = *json::Marshal(facts.Nodes) + RelationLines(facts);
  auto doc = BuildCanonicalUniversalASTFromFrontendFacts(facts, doubles.closures());
  ASSERT_TRUE(doc.ok()) << doc.error().Text();
  EXPECT_EQ(*json::Marshal(facts.Nodes) + RelationLines(facts), facts_before);
  EXPECT_EQ(doubles.steps, (std::vector<std::string>{"structural", "structural", "semantic"}));

  const std::vector<std::string> lines = Lines(RelationLines(*doc));
  ASSERT_GT(lines.size(), 9u);
  // The frontend's syntax edges, then the repair's, first and in order.
  const std::vector<std::string> syntax = {
      "syntax.child 0->node:1 statement#0", "syntax.child 1->node:2 condition#0", "syntax.child 1->node:3 then#1",
      "syntax.child 3->node:4 statement#0", "syntax.child 4->node:5 target#0",    "syntax.child 4->node:6 value#1",
      "syntax.child 6->node:7 left#0",      "syntax.child 6->node:8 right#1"};
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 8), syntax);
  // The frontend's operand facts and the enrichment's relations are gone;
  // the structural closure's edge comes last, once.
  int marker = 0;
  for (std::size_t i = 8; i < lines.size(); ++i) {
    EXPECT_NE(lines[i].rfind("syntax.child", 0), 0u) << lines[i];
    EXPECT_NE(lines[i].rfind("data.operand", 0), 0u) << lines[i];
    if (lines[i] == "evaluation.before 4->node:6") ++marker;
  }
  EXPECT_EQ(marker, 1);
  EXPECT_EQ(lines.back(), "evaluation.before 4->node:6");

  // Fields of the enrichment and of the evidence stay.
  EXPECT_EQ(FieldText(*doc, 1, "condition"), R"({"domain":"node","id":"2"})");
  EXPECT_EQ(FieldText(*doc, 8, "type_ref"), R"({"kind":"string","type_origin":"inferred"})");
  EXPECT_EQ(FieldText(*doc, 7, "type_ref"), R"({"kind":"float","bits":64,"ieee754":true,"type_origin":"inferred"})");
  EXPECT_EQ(doc->Evidence.Nodes.size(), 9u);
  EXPECT_FALSE(doc->TypeTable.empty());
  EXPECT_NE(doc->TypeRelations, nullptr);
  EXPECT_EQ(validateUniversalASTDocument(&*doc).Text(), "");
}

TEST(CanonicalPipeline, EveryKindWithOperandRolesPassesTheChecks) {
  // Each semantic kind that has operand roles, on the structural kind the
  // crosswalk gives it, with a child under each of its roles.
  struct Row {
    const char* kind;
    const char* structural;
    std::vector<const char*> roles;
  };
  const std::vector<Row> rows = {
      {"for", "ForEachStmt", {"sequence"}},        {"call", "CallExpr", {"value", "argument"}},
      {"tuple", "TupleExpr", {"argument"}},        {"unary", "OperationExpr", {"value"}},
      {"index", "IndexExpr", {"value", "argument"}}, {"slice", "SliceExpr", {"value", "argument"}},
      {"assign", "AssignStmt", {"expression", "value"}}, {"binary", "OperationExpr", {"left", "right"}},
      {"return", "ReturnStmt", {"expression"}},    {"aggregate", "AggregateExpr", {"argument"}},
      {"expression", "OperationExpr", {"expression", "operand", "argument", "value"}},
      {"if", "IfStmt", {"condition"}},             {"while", "LoopStmt", {"condition"}},
  };
  FrontendSemanticFacts f = NewFacts();
  f.Nodes.push_back(MakeNode(0, "Scope", "block"));
  int64_t next = 1;
  for (const Row& row : rows) {
    const int64_t parent = next++;
    f.Nodes.push_back(MakeNode(parent, row.structural, row.kind));
    f.Relations.push_back(ChildFact(0, parent, "statement", parent));
    int64_t ordinal = 0;
    for (const char* role : row.roles) {
      const int64_t child = next++;
      f.Nodes.push_back(MakeNode(child, "LiteralExpr", "literal"));
      f.Relations.push_back(ChildFact(parent, child, role, ordinal++));
    }
    // One more operand known only through an operand fact.
    const int64_t extra = next++;
    f.Nodes.push_back(MakeNode(extra, "LiteralExpr", "literal"));
    f.Relations.push_back(RelFact("data.operand", parent, "node", std::to_string(extra)));
  }
  Doubles doubles;
  auto doc = BuildCanonicalUniversalASTFromFrontendFacts(f, doubles.closures());
  ASSERT_TRUE(doc.ok()) << doc.error().Text();
}

TEST(CanonicalPipeline, FailuresCarryTheirStepPrefix) {
  struct Case {
    const char* name;
    std::function<void(FrontendSemanticFacts&, FrontendPipelineClosures&, int&)> setup;
    std::string error;
    std::string cause;
  };
  const std::vector<Case> cases = {
      {"raw build",
       [](FrontendSemanticFacts& f, FrontendPipelineClosures&, int&) { f.Nodes.clear(); },
       "raw UAST materialization: frontend semantic facts contain no nodes",
       "frontend semantic facts contain no nodes"},
      {"enrichment: the first structural closure",
       [](FrontendSemanticFacts&, FrontendPipelineClosures& c, int&) {
         c.StructuralClosure = [](UniversalASTDocument*) { return Error::New("no scopes"); };
       },
       "UAST enrichment: no scopes", "no scopes"},
      {"evidence: the document check",
       [](FrontendSemanticFacts& f, FrontendPipelineClosures&, int&) {
         f.Relations.push_back(RelFact("bogus.relation", 1, "node", "2"));
       },
       "UAST evidence: unknown concrete relation \"bogus.relation\"", "unknown concrete relation \"bogus.relation\""},
      {"the second structural closure",
       [](FrontendSemanticFacts&, FrontendPipelineClosures& c, int& calls) {
         c.StructuralClosure = [&calls](UniversalASTDocument*) {
           return ++calls == 2 ? Error::New("second pass") : Error();
         };
       },
       "frontend structural closure: second pass", "second pass"},
      {"semantic closure",
       [](FrontendSemanticFacts&, FrontendPipelineClosures& c, int&) {
         c.SemanticClosure = [](UniversalASTDocument*) {
           return Error::New("semantic closure: duplicate relation control.next:1:node:2");
         };
       },
       "semantic closure: semantic closure: duplicate relation control.next:1:node:2",
       "semantic closure: duplicate relation control.next:1:node:2"},
      {"normalization",
       [](FrontendSemanticFacts&, FrontendPipelineClosures& c, int&) {
         c.SemanticClosure = [](UniversalASTDocument* d) {
           d->Nodes[0].Fields["layout"] = json::Value::String("packed");
           return Error();
         };
       },
       "UAST normalization: field \"layout\" is not applicable to node 0",
       "field \"layout\" is not applicable to node 0"},
  };
  for (const Case& c : cases) {
    Doubles doubles;
    FrontendPipelineClosures closures = doubles.closures();
    FrontendSemanticFacts facts = ProgramFacts();
    int calls = 0;
    c.setup(facts, closures, calls);
    auto doc = BuildCanonicalUniversalASTFromFrontendFacts(facts, closures);
    ASSERT_FALSE(doc.ok()) << c.name;
    EXPECT_EQ(doc.error().Text(), c.error) << c.name;
    EXPECT_EQ(doc.error().Cause().Text(), c.cause) << c.name;
  }
}

// The system's own closures.
TEST(CanonicalPipeline, WithTheSystemsClosures) {
  auto doc = BuildCanonicalUniversalASTFromFrontendFacts(ProgramFacts());
  ASSERT_TRUE(doc.ok()) << doc.error().Text();
  const std::string lines = RelationLines(*doc);
  for (const char* want : {"syntax.child 6->node:7 left#0\n", "syntax.child 6->node:8 right#1\n",
                           "binding.declares 4->binding:"}) {
    EXPECT_NE(lines.find(want), std::string::npos) << want << lines;
  }
  // The semantic closure checked the document last: a further check passes
  // and changes nothing, so the pipeline need not run it.
  const std::string before = *json::Marshal(*doc);
  EXPECT_EQ(validateUniversalASTDocument(&*doc).Text(), "");
  EXPECT_EQ(*json::Marshal(*doc), before);
  EXPECT_TRUE(doc->Extensions.count("semantic_closure"));
  // Second runs of the closures change nothing.
  EXPECT_FALSE(DefaultFrontendPipelineClosures().StructuralClosure(&*doc));
  EXPECT_FALSE(DefaultFrontendPipelineClosures().SemanticClosure(&*doc));
  EXPECT_EQ(*json::Marshal(*doc), before);
}

// The enriched raw document of the program facts.
UniversalASTDocument Enriched() {
  auto raw = BuildRawUniversalASTFromFrontendFacts(ProgramFacts());
  EXPECT_TRUE(raw.ok());
  UniversalASTDocument doc = raw.ok() ? *raw : UniversalASTDocument{};
  Doubles doubles;
  Error e = EnrichUniversalAST(doc, doubles.closures());
  EXPECT_FALSE(e) << e.Text();
  return doc;
}

TEST(CanonicalPipeline, EnrichmentRelationsAndSecondRuns) {
  UniversalASTDocument doc = Enriched();
  const std::string lines = RelationLines(doc);
  // The if node reaches each syntax child by control.next; the assign names
  // its value as operand; the binary gets its left and right repaired.
  for (const char* want : {"control.next 1->node:2\n", "control.next 1->node:3\n", "data.operand 4->node:6\n",
                           "syntax.child 6->node:7 left#0\n", "syntax.child 6->node:8 right#1\n"}) {
    EXPECT_NE(lines.find(want), std::string::npos) << want;
  }
  // Scopes start no control.next; the assign's target is no operand.
  for (const char* absent : {"control.next 0->", "control.next 3->", "data.operand 4->node:5\n"}) {
    EXPECT_EQ(lines.find(absent), std::string::npos) << absent;
  }
  materializeUniversalControlFacts(doc);
  materializeUniversalOperandFacts(doc);
  ApplyAutomaticSemanticRepairClosure(&doc);
  EXPECT_EQ(RelationLines(doc), lines);
}

TEST(CanonicalPipeline, ControlFactsOnlyWhereTheBasisAllows) {
  UniversalASTDocument doc;
  doc.Nodes = {MakeNode(1, "IfStmt", "if"), MakeNode(2, "LiteralExpr", "literal"), MakeNode(3, "Scope", "block"),
               MakeNode(4, "LiteralExpr", "literal"), MakeNode(5, "CallExpr", "while"),
               MakeNode(6, "LiteralExpr", "")};
  doc.Relations = {{"syntax.child", 1, {"node", "2"}, {}}, {"syntax.child", 1, {"node", "3"}, {}},
                   {"syntax.child", 1, {"node", "4"}, {}}, {"syntax.child", 3, {"node", "4"}, {}},
                   {"syntax.child", 5, {"node", "4"}, {}}, {"syntax.child", 6, {"node", "4"}, {}},
                   {"control.next", 1, {"node", "3"}, {}}};
  materializeUniversalControlFacts(doc);
  // The if node gets its missing edges; Scope and CallExpr may not start
  // control.next; node 6 has no kind.
  EXPECT_EQ(RelationLines(doc).substr(RelationLines(doc).find("control.next 1->node:3\n")),
            "control.next 1->node:3\ncontrol.next 1->node:2\ncontrol.next 1->node:4\n");
}

TEST(CanonicalPipeline, OperandFactsByRoleThenOrdinal) {
  UniversalASTDocument doc;
  doc.Nodes = {MakeNode(1, "AssignStmt", "assign"), MakeNode(4, "SymbolRef", "identifier"),
               MakeNode(5, "LiteralExpr", "literal"), MakeNode(6, "Scope", "expression"),
               MakeNode(7, "CallExpr", "call"), MakeNode(8, "LiteralExpr", "literal"),
               MakeNode(9, "LiteralExpr", "literal"), MakeNode(10, "CallExpr", "")};
  auto child = [](int64_t parent, int64_t c, const char* role, int64_t ordinal, bool missing = false) {
    UniversalASTRelation r{"syntax.child", parent, {"node", std::to_string(c)}, {}};
    r.Attributes["role"] = json::Value::String(role);
    r.Attributes["ordinal"] = json::Value::Int(ordinal);
    if (missing) r.Attributes["missing"] = json::Value::Bool(true);
    return r;
  };
  doc.Relations = {child(1, 5, "value", 0),     child(1, 4, "expression", 0), child(6, 5, "expression", 0),
                   child(7, 9, "argument", 1),  child(7, 8, "argument", 0, true), child(7, 4, "value", 0),
                   child(10, 5, "argument", 0), {"data.operand", 7, {"node", "4"}, {}}};
  materializeUniversalOperandFacts(doc);
  const std::string lines = RelationLines(doc);
  EXPECT_EQ(lines.substr(lines.find("data.operand 7->node:4\n") + 23),
            "data.operand 1->node:4\ndata.operand 1->node:5\n"
            "data.operand 7->node:8\ndata.operand 7->node:9\n");
  materializeUniversalOperandFacts(doc);
  EXPECT_EQ(RelationLines(doc), lines);
  // Without a children index nothing is added.
  doc.Relations.push_back({"syntax.child", 1, {"binding", "0"}, {{"role", json::Value::String("value")}}});
  const std::size_t before = doc.Relations.size();
  doc.Relations.insert(doc.Relations.begin(), child(7, 5, "argument", 2));
  materializeUniversalOperandFacts(doc);
  EXPECT_EQ(doc.Relations.size(), before + 1);
}

// Evidence rows belong to nodes in the order the evidence numbers them:
// ascending semantic id (0 when absent), then node id.
TEST(CanonicalPipeline, EvidenceFieldsFollowTheEvidenceNumbering) {
  UniversalASTDocument doc;
  // Node ids and semantic ids: 10 (id 1), 11 (id 5, a gap), 12 (no id),
  // 13 (no id), 14 (id -1).
  doc.Nodes = {MakeNode(10, "SymbolRef", "identifier", {}, 1), MakeNode(11, "SymbolRef", "identifier", {}, 5),
               MakeNode(12, "SymbolRef", "identifier", {}, std::nullopt, true),
               MakeNode(13, "SymbolRef", "identifier", {}, std::nullopt, true),
               MakeNode(14, "SymbolRef", "identifier", {}, -1)};
  auto order = universalEvidenceOrder(doc);
  ASSERT_TRUE(order.ok());
  EXPECT_EQ(*order, (UniversalEvidencePositions{14, 12, 13, 10, 11}));

  SemanticEvidence ev;
  ev.Nodes.resize(5);
  ev.TypeAxes = {"na", "nan", "null", "string", "boolean", "binary64", "function"};
  ev.EffectAxes = {"io", "control"};
  ev.Types.Grow(5, 7);
  ev.Effects.Grow(5, 2);
  ev.Binding.Grow(5, 3);
  ev.Bindings.resize(3);
  // Binding numbers that differ from the positions in the list: the field
  // holds the number, as the binding relations do.
  for (int64_t k = 0; k < 3; ++k) ev.Bindings[static_cast<std::size_t>(k)].ID = 40 + k;
  // Row r: type axis per row, effects and bindings on some rows.
  ev.Types.Set(0, 3, 1);  // node 14: string
  ev.Types.Set(1, 4, 1);  // node 12: boolean
  ev.Types.Set(2, 2, 1);  // node 13: null
  ev.Types.Set(3, 6, 1);  // node 10: function
  ev.Types.Set(3, 5, 1);
  ev.Types.Set(4, 1, std::numeric_limits<double>::quiet_NaN());  // node 11: nan
  ev.Effects.Set(0, 1, 1);
  ev.Effects.Set(0, 0, 1);
  ev.Binding.Set(2, 2, 1);
  Error e = materializeUniversalEvidenceFields(doc, ev);
  ASSERT_FALSE(e) << e.Text();
  EXPECT_EQ(FieldText(doc, 14, "type_ref"), R"({"kind":"string","type_origin":"inferred"})");
  EXPECT_EQ(FieldText(doc, 12, "type_ref"), R"({"kind":"boolean","type_origin":"inferred"})");
  EXPECT_EQ(FieldText(doc, 13, "type_ref"), R"({"kind":"null","nullable":"explicit","type_origin":"inferred"})");
  // Two set columns: the first axis decides.
  EXPECT_EQ(FieldText(doc, 10, "type_ref"), R"({"kind":"float","bits":64,"ieee754":true,"type_origin":"inferred"})");
  EXPECT_EQ(FieldText(doc, 11, "type_ref"),
            R"({"kind":"float","bits":64,"ieee754":true,"nullable":"nan","type_origin":"inferred"})");
  EXPECT_EQ(FieldText(doc, 14, "type_origin"), R"("inferred")");
  EXPECT_EQ(FieldText(doc, 14, "effects"), R"(["io","control"])");
  EXPECT_EQ(FieldText(doc, 12, "effects"), "-");
  EXPECT_EQ(FieldText(doc, 13, "binding_refs"), "[42]");
  EXPECT_EQ(FieldText(doc, 14, "binding_refs"), "-");
  EXPECT_EQ(FieldText(doc, 10, "operation"), R"({"semantics":{"confidence":"exact"}})");
}

// Through the whole pipeline: semantic ids from 1 with a gap, two nodes
// without one and one of -1; each node's evidence relations and fields are
// its own.
TEST(CanonicalPipeline, EvidenceOfNodesWithSparseSemanticIDs) {
  FrontendSemanticFacts f = NewFacts();
  f.Nodes.push_back(MakeNode(0, "Scope", "block", {}, 1));
  f.Nodes.push_back(MakeNode(1, "LiteralExpr", "literal", {{"operation", R"({"literal_kind":"string"})"}}, 5));
  f.Nodes.push_back(MakeNode(2, "LiteralExpr", "literal", {{"operation", R"({"literal_kind":"boolean"})"}},
                             std::nullopt, true));
  f.Nodes.push_back(MakeNode(3, "LiteralExpr", "literal", {{"operation", R"({"literal_kind":"number"})"}},
                             std::nullopt, true));
  f.Nodes.push_back(MakeNode(4, "LiteralExpr", "literal", {{"operation", R"({"literal_kind":"string"})"}}, -1));
  for (int64_t i = 1; i <= 4; ++i) f.Relations.push_back(ChildFact(0, i, "statement", i));
  Doubles doubles;
  auto doc = BuildCanonicalUniversalASTFromFrontendFacts(f, doubles.closures());
  ASSERT_TRUE(doc.ok()) << doc.error().Text();
  const std::string lines = RelationLines(*doc);
  for (const char* want : {"type.has 1->type_axis:string\n", "type.has 2->type_axis:boolean\n",
                           "type.has 4->type_axis:string\n"}) {
    EXPECT_NE(lines.find(want), std::string::npos) << want << lines;
  }
  EXPECT_EQ(lines.find("type.has 2->type_axis:string"), std::string::npos) << lines;
  EXPECT_EQ(lines.find("type.has 3->type_axis:string"), std::string::npos) << lines;
  EXPECT_EQ(FieldText(*doc, 1, "type_ref"), R"({"kind":"string","type_origin":"inferred"})");
  EXPECT_EQ(FieldText(*doc, 2, "type_ref"), R"({"kind":"boolean","type_origin":"inferred"})");
  EXPECT_EQ(FieldText(*doc, 3, "type_ref"), R"({"kind":"float","bits":64,"ieee754":true,"type_origin":"inferred"})");
}

TEST(CanonicalPipeline, EvidenceFieldsOfLiteralsParametersAndMasks) {
  UniversalASTDocument doc;
  doc.Nodes = {MakeNode(0, "LiteralExpr", "literal",
                        {{"operation", R"({"literal_kind":"string"})"}, {"type_ref", R"({"kind":"integer"})"}}),
               MakeNode(1, "ParameterDecl", "parameter", {{"type_ref", R"({"kind":"pointer","ownership":"borrowed"})"}}),
               MakeNode(2, "SymbolRef", "identifier", {{"type_ref", R"({"kind":"integer","type_origin":"declared"})"}})};
  doc.Nodes[2].FieldMask.erase(std::find(doc.Nodes[2].FieldMask.begin(), doc.Nodes[2].FieldMask.end(), "effects"));
  SemanticEvidence ev;
  ev.Nodes.resize(3);
  ev.TypeAxes = {"string"};
  ev.EffectAxes = {"io"};
  ev.Types.Grow(3, 1);
  ev.Effects.Grow(3, 1);
  ev.Types.Set(2, 0, 1);
  ev.Effects.Set(2, 0, 1);
  Error e = materializeUniversalEvidenceFields(doc, ev);
  ASSERT_FALSE(e) << e.Text();
  EXPECT_EQ(FieldText(doc, 0, "type_ref"), R"({"kind":"string","type_origin":"inferred"})");
  EXPECT_EQ(FieldText(doc, 1, "operation"), R"({"semantics":{"confidence":"exact"},"parameter_passing":"unknown"})");
  EXPECT_EQ(FieldText(doc, 1, "ownership"), R"({"parameter_passing":"unknown","type_ownership":"borrowed"})");
  // A known type stays; no effects where the mask does not list them.
  EXPECT_EQ(FieldText(doc, 2, "type_ref"), R"({"kind":"integer","type_origin":"declared"})");
  EXPECT_EQ(FieldText(doc, 2, "type_origin"), R"("declared")");
  EXPECT_EQ(FieldText(doc, 2, "effects"), "-");
}

}  // namespace
}  // namespace qm
