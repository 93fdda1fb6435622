// Frontend facts: the identifier checks and the raw universal AST, and the
// reverse conversion of a document into facts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backend/frontend/frontend_facts.h"
#include "facts_builders.h"

namespace qm {
namespace {

using namespace testfacts;

// Nodes 0..4: a binary node 0 with two literal children.
FrontendSemanticFacts SmallFacts() {
  FrontendSemanticFacts f = NewFacts();
  f.Nodes.push_back(MakeNode(0, "OperationExpr", "binary", {{"operation", R"({"operator":"+"})"}}));
  // Each node's ID equals its index in Nodes, so the tests can write f.Nodes[3] for node 3. Only
  // nodes 1 and 2 become children below; 3 and 4 have no relation.
  for (int64_t id = 1; id <= 4; ++id) f.Nodes.push_back(MakeNode(id, "LiteralExpr", "literal"));
  f.Relations.push_back(ChildFact(0, 1, "left", 0));
  f.Relations.push_back(ChildFact(0, 2, "right", 1));
  return f;
}

// Each case spoils a fresh set of small facts and expects the raw build to refuse it with exactly
// the listed text, so a change of wording in an error message must be repeated here.
TEST(RawUniversalAST, RefusedFacts) {
  struct Case {
    const char* name;
    std::function<void(FrontendSemanticFacts&)> change;
    std::string error;
  };
  // The messages quote what was found: giving node 4 the ID 3 makes two nodes with ID 3, and the
  // text names 3. Source 9 and target 12 fail because the small facts have only the IDs 0 to 4,
  // and target x fails because it is no number. NumberText lets a case plant raw text such as 1e,
  // an exponent without digits, which must be refused as JSON.
  const std::vector<Case> cases = {
      {"no nodes and no profile",
       [](FrontendSemanticFacts& f) {
         // Both things are missing here and the error speaks of the nodes only, so the node check
         // has to come before the profile check.
         f.Nodes.clear();
         f.LanguageProfile.clear();
       },
       "frontend semantic facts contain no nodes"},
      {"no profile", [](FrontendSemanticFacts& f) { f.LanguageProfile.clear(); },
       "frontend semantic facts have no language profile"},
      {"duplicate id", [](FrontendSemanticFacts& f) { f.Nodes[4].ID = 3; },
       "frontend semantic facts have an invalid or duplicate node ID 3"},
      {"negative id", [](FrontendSemanticFacts& f) { f.Nodes[2].ID = -1; },
       "frontend semantic facts have an invalid or duplicate node ID -1"},
      {"unknown source", [](FrontendSemanticFacts& f) { f.Relations.push_back(ChildFact(9, 1, "value")); },
       "frontend relation \"syntax.child\" has unknown source node 9"},
      {"target not a number",
       [](FrontendSemanticFacts& f) { f.Relations.push_back(RelFact("data.operand", 0, "node", "x")); },
       "frontend relation \"data.operand\" has unknown target node \"x\""},
      {"target not a node",
       [](FrontendSemanticFacts& f) { f.Relations.push_back(RelFact("data.operand", 0, "node", "12")); },
       "frontend relation \"data.operand\" has unknown target node \"12\""},
      {"field value that is not JSON",
       [](FrontendSemanticFacts& f) { f.Nodes[1].Fields["value"] = json::Value::NumberText("1e"); },
       "field \"value\" of node 1 is not valid JSON"},
      {"attribute value that is not JSON",
       [](FrontendSemanticFacts& f) { f.Relations[0].Attributes["weight"] = json::Value::NumberText("--1"); },
       "attribute \"weight\" of relation \"syntax.child\" from node 0 is not valid JSON"},
  };
  for (const Case& c : cases) {
    FrontendSemanticFacts f = SmallFacts();
    c.change(f);
    auto doc = BuildRawUniversalASTFromFrontendFacts(f);
    ASSERT_FALSE(doc.ok()) << c.name;
    EXPECT_EQ(doc.error().Text(), c.error) << c.name;
  }
}

TEST(RawUniversalAST, CopiesHeaderNodesAndRelationFacts) {
  FrontendSemanticFacts f = SmallFacts();
  // The target is in the binding domain, so its ID need not be a node: "anything" passes here,
  // while text that is no node ID is refused in the node domain.
  f.Relations.push_back(RelFact("binding.refers", 1, "binding", "anything"));
  FrontendRelationFact bookkeeping = RelFact("data.operand", 0, "node", "2");
  // Role, Ordinal and EvidenceRef are set straight on the fact and not in its Attributes. The raw
  // document leaves them out: the last relation line below ends after its target, while the child
  // relations show left#0 and right#1.
  bookkeeping.Role = "child";
  bookkeeping.Ordinal = 2;
  bookkeeping.EvidenceRef = 7;
  f.Relations.push_back(bookkeeping);
  f.Nodes[3].Fields["value"] = J(R"( { "a" :  [ 1 , 2 ] } )");
  f.Metadata["frontend"] = "test";
  auto doc = BuildRawUniversalASTFromFrontendFacts(f);
  ASSERT_TRUE(doc.ok()) << doc.error().Text();
  EXPECT_EQ(doc->LanguageProfile, "python");
  EXPECT_EQ(doc->Projection, "frontend_facts.v1");
  EXPECT_EQ(doc->Metadata.at("frontend"), "test");
  EXPECT_TRUE(doc->ContractTable.empty());
  ASSERT_EQ(doc->Nodes.size(), 5u);
  EXPECT_EQ(FieldText(*doc, 3, "value"), R"({"a":[1,2]})");
  EXPECT_EQ(RelationLines(*doc),
            "syntax.child 0->node:1 left#0\n"
            "syntax.child 0->node:2 right#1\n"
            "binding.refers 1->binding:anything\n"
            "data.operand 0->node:2\n");
  EXPECT_TRUE(doc->Relations[3].Attributes.empty());
  // The facts stay as they were.
  EXPECT_EQ(f.Relations[3].Role, "child");
  EXPECT_EQ(FieldText(f, 3, "value"), R"({"a":[1,2]})");
}

TEST(RawUniversalAST, TypeFacts) {
  FrontendSemanticFacts f = SmallFacts();
  SemanticType integer;
  integer.Kind = "integer";
  integer.Bits = 32;
  integer.TypeOrigin = "declared";
  SemanticType text;
  text.Kind = "string";
  text.TypeOrigin = "explicit";
  SemanticType unknown;
  unknown.Kind = "unknown";
  // Node 1: its mask lists type_ref but not type_origin.
  f.Nodes[1].FieldMask.erase(std::find(f.Nodes[1].FieldMask.begin(), f.Nodes[1].FieldMask.end(), "type_origin"));
  // Node 2: no type_ref in the mask.
  f.Nodes[2].FieldMask.erase(std::find(f.Nodes[2].FieldMask.begin(), f.Nodes[2].FieldMask.end(), "type_ref"));
  // Node 3 has an unknown type, which is not written into the node. Node 4 has two facts and the
  // later one wins, so its string type replaces the integer and no bits remain. Node 99 does not
  // exist, and its fact is passed over without an error.
  f.TypesFact = {{1, integer}, {2, integer}, {3, unknown}, {4, integer}, {4, text}, {99, integer}};
  auto doc = BuildRawUniversalASTFromFrontendFacts(f);
  ASSERT_TRUE(doc.ok()) << doc.error().Text();
  EXPECT_EQ(FieldText(*doc, 1, "type_ref"), R"({"kind":"integer","bits":32,"type_origin":"declared"})");
  // The mask rules the separate field only: the type record above still carries its own
  // type_origin of "declared".
  EXPECT_EQ(FieldText(*doc, 1, "type_origin"), "-");
  EXPECT_EQ(FieldText(*doc, 2, "type_ref"), "-");
  EXPECT_EQ(FieldText(*doc, 3, "type_ref"), "-");
  EXPECT_EQ(FieldText(*doc, 4, "type_ref"), R"({"kind":"string","type_origin":"explicit"})");
  EXPECT_EQ(FieldText(*doc, 4, "type_origin"), R"("explicit")");
}

TEST(FactsFromUniversalAST, SideListsFromNodesAndRelations) {
  EXPECT_EQ(frontendSemanticFactsFromUniversalAST(nullptr).error().Text(), "frontend raw UAST is nil");

  UniversalASTDocument doc;
  doc.LanguageProfile = "python";
  doc.Nodes.push_back(MakeNode(0, "OperationExpr", "expression", {{"type_ref", R"({"kind":"integer"})"}}));
  // A type of kind "unknown" still becomes a type fact in this direction, though the raw build
  // leaves such a fact out of its node.
  doc.Nodes.push_back(MakeNode(1, "SymbolRef", "identifier", {{"symbol", R"("x")"}, {"type_ref", R"({"kind":"unknown"})"}}));
  doc.Nodes.push_back(MakeNode(2, "ReturnStmt", "return", {{"name", R"("r")"}}));
  doc.Nodes[2].Source = std::make_shared<SemanticSourceSpan>();
  doc.Nodes[2].Source->StartLine = 3;
  // This relation comes back twice, once in Relations and once in Bindings, where its attributes
  // are kept; data.operand goes to Relations only.
  doc.Relations.push_back({"binding.refers", 1, {"binding", "0"}, {{"via", json::Value::String("name")}}});
  doc.Relations.push_back({"data.operand", 0, {"node", "1"}, {}});
  doc.ContractTable.push_back(SemanticContract{});
  std::map<std::string, json::Value> language{{"python.typed_event_count", json::Value::Int(4)}};

  auto facts = frontendSemanticFactsFromUniversalAST(&doc, &language);
  ASSERT_TRUE(facts.ok()) << facts.error().Text();
  std::string fields;
  for (const auto& f : facts->Fields) fields += std::to_string(f.NodeID) + "." + f.Name + " ";
  // The string fixes both the set of fields and their order: node by node, and sorted by name
  // within a node.
  EXPECT_EQ(fields, "0.id 0.kind 0.type_ref 1.id 1.kind 1.symbol 1.type_ref 2.id 2.kind 2.name ");
  ASSERT_EQ(facts->TypesFact.size(), 2u);
  EXPECT_EQ(facts->TypesFact[1].Type.Kind, "unknown");
  // Node 1 gives a symbol through its symbol field and node 2 through its name field; node 0 has
  // neither and gives none.
  ASSERT_EQ(facts->Symbols.size(), 2u);
  EXPECT_EQ(facts->Symbols[0].Name, "x");
  EXPECT_EQ(facts->Symbols[0].Kind, "identifier");
  EXPECT_EQ(facts->Symbols[1].Name, "r");
  ASSERT_EQ(facts->Returns.size(), 1u);
  EXPECT_EQ(facts->Returns[0].ReturnNodeID, 2);
  // No relation ties the return to a function or a value, and both IDs then read 0. That is also
  // the ID of the first node, so 0 alone does not prove a link.
  EXPECT_EQ(facts->Returns[0].FunctionNodeID, 0);
  EXPECT_EQ(facts->Returns[0].ValueNodeID, 0);
  ASSERT_EQ(facts->Sources.size(), 1u);
  EXPECT_EQ(facts->Sources[0].NodeID, 2);
  EXPECT_EQ(facts->Relations.size(), 2u);
  ASSERT_EQ(facts->Bindings.size(), 1u);
  EXPECT_EQ(facts->Bindings[0].Kind, "binding.refers");
  EXPECT_EQ(facts->Bindings[0].Attributes.at("via").text(), "name");
  EXPECT_EQ(facts->Relations[1].Role, "");
  EXPECT_EQ(facts->LanguageFacts.at("python.typed_event_count").text(), "4");

  // A node that does not decode spoils the whole result.
  doc.Nodes.push_back(MakeNode(3, "LiteralExpr", "literal", {{"scope_id", R"("three")"}}));
  EXPECT_FALSE(frontendSemanticFactsFromUniversalAST(&doc).ok());
}

TEST(FactsFromUniversalAST, RoundTripThroughTheRawBuild) {
  FrontendSemanticFacts f = SmallFacts();
  f.Relations.push_back(RelFact("binding.declares", 1, "binding", "0"));
  auto first = BuildRawUniversalASTFromFrontendFacts(f);
  ASSERT_TRUE(first.ok()) << first.error().Text();
  auto back = frontendSemanticFactsFromUniversalAST(&*first);
  ASSERT_TRUE(back.ok()) << back.error().Text();
  auto second = BuildRawUniversalASTFromFrontendFacts(*back);
  ASSERT_TRUE(second.ok()) << second.error().Text();
  // Comparing the marshalled documents covers whatever the JSON holds, so anything from the first
  // document that is lost or reordered on the way through the facts shows up as a difference.
  EXPECT_EQ(*json::Marshal(*first), *json::Marshal(*second));
}

}  // namespace
}  // namespace qm
