// The automatic semantic repair: syntax edges for operands without one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backend/frontend/semantic_repair.h"
#include "facts_builders.h"

namespace qm {
namespace {

using namespace testfacts;

// The target id is passed as text so that a case can also supply one that is not a number.
UniversalASTRelation Operand(int64_t from, std::string to) { return {"data.operand", from, {"node", std::move(to)}, {}}; }
// No role at all and an empty role are different inputs: nullopt leaves the attribute out, while
// "" stores an empty string.
UniversalASTRelation Syntax(int64_t from, int64_t to, std::optional<std::string> role) {
  UniversalASTRelation r{"syntax.child", from, {"node", std::to_string(to)}, {}};
  if (role) r.Attributes["role"] = json::Value::String(*role);
  return r;
}

// Node 1 of the kind (its "kind" field) with the given relations; nodes 7,
// 8 and 9 as leaves.
UniversalASTDocument Doc(std::string kind, std::vector<UniversalASTRelation> relations) {
  UniversalASTDocument doc;
  UniversalASTNode node;
  node.ID = 1;
  // An empty kind leaves the field out, which makes the "no kind" case test a missing field and
  // not an empty one.
  if (!kind.empty()) node.Fields["kind"] = json::Value::String(kind);
  doc.Nodes.push_back(node);
  // Three leaves cover the longest case, a call with three operands. Their kind, "literal", gets
  // no repair of its own.
  for (int64_t id : {7, 8, 9}) {
    UniversalASTNode leaf;
    leaf.ID = id;
    leaf.Fields["kind"] = json::Value::String("literal");
    doc.Nodes.push_back(leaf);
  }
  doc.Relations = std::move(relations);
  return doc;
}

TEST(SemanticRepair, AddedEdges) {
  struct Case {
    const char* name;
    std::string kind;
    std::vector<UniversalASTRelation> relations;
    // Each line reads relation, source->domain:target, role#ordinal. An empty string means the
    // repair must add nothing.
    std::string added;  // relation lines after the given ones
  };
  // The kind decides the roles and how many operands get one: binary gives left#0 and right#1,
  // call, index and slice make every operand an argument, and "if" takes only the first as its
  // condition. An operand already placed still uses up its position, so with 7 placed under a
  // binary node, 8 becomes right#1 and not left#0. Operands outside the "node" domain or with an
  // id that is no number are passed over.
  const std::vector<Case> cases = {
      {"binary: left then right", "binary", {Operand(1, "7"), Operand(1, "8")},
       "syntax.child 1->node:7 left#0\nsyntax.child 1->node:8 right#1\n"},
      {"binary: a named edge under another role stops that operand", "binary",
       {Operand(1, "7"), Operand(1, "8"), Syntax(1, 7, "operand")}, "syntax.child 1->node:8 right#1\n"},
      {"binary: an edge without a role does not count", "binary", {Operand(1, "7"), Syntax(1, 7, std::nullopt)},
       "syntax.child 1->node:7 left#0\n"},
      {"binary: an empty role does not count", "binary", {Operand(1, "7"), Syntax(1, 7, "")},
       "syntax.child 1->node:7 left#0\n"},
      {"call: every operand an argument, ordinal its position", "call",
       {Operand(1, "7"), Operand(1, "8"), Operand(1, "9")},
       "syntax.child 1->node:7 argument#0\nsyntax.child 1->node:8 argument#1\nsyntax.child 1->node:9 argument#2\n"},
      {"index: a placed operand keeps the others' positions", "index",
       {Operand(1, "7"), Operand(1, "8"), Syntax(1, 7, "value")}, "syntax.child 1->node:8 argument#1\n"},
      {"slice", "slice", {Operand(1, "9")}, "syntax.child 1->node:9 argument#0\n"},
      {"kind read without regard to case", "If", {Operand(1, "7"), Operand(1, "8")},
       "syntax.child 1->node:7 condition#0\n"},
      {"one operand named twice counts once", "binary", {Operand(1, "7"), Operand(1, "7"), Operand(1, "8")},
       "syntax.child 1->node:7 left#0\nsyntax.child 1->node:8 right#1\n"},
      {"while", "while", {Operand(1, "8")}, "syntax.child 1->node:8 condition#0\n"},
      {"for", "for", {Operand(1, "8")}, "syntax.child 1->node:8 sequence#0\n"},
      {"unary", "unary", {Operand(1, "8"), Operand(1, "9")}, "syntax.child 1->node:8 value#0\n"},
      {"assign", "assign", {Operand(1, "8")}, "syntax.child 1->node:8 value#0\n"},
      {"expression", "expression", {Operand(1, "8")}, "syntax.child 1->node:8 expression#0\n"},
      {"a kind without repair roles", "literal", {Operand(1, "8")}, ""},
      {"no kind", "", {Operand(1, "8")}, ""},
      {"no operands", "binary", {Syntax(1, 7, "left")}, ""},
      {"operand in another domain", "binary", {{"data.operand", 1, {"value", "7"}, {}}}, ""},
      {"operand id not a number", "binary", {Operand(1, "x")}, ""},
  };
  for (const Case& c : cases) {
    UniversalASTDocument doc = Doc(c.kind, c.relations);
    const std::string before = RelationLines(doc);
    ApplyAutomaticSemanticRepairClosure(&doc);
    const std::string after = RelationLines(doc);
    // The given relations must stay first and unchanged. This has to be an ASSERT, because the
    // substr below would throw if `after` were shorter than `before`.
    ASSERT_EQ(after.substr(0, before.size()), before) << c.name;
    EXPECT_EQ(after.substr(before.size()), c.added) << c.name;
    // A second run adds nothing.
    ApplyAutomaticSemanticRepairClosure(&doc);
    EXPECT_EQ(RelationLines(doc), after) << c.name;
  }
  // A null document must be accepted and simply do nothing.
  ApplyAutomaticSemanticRepairClosure(nullptr);
}

TEST(SemanticRepair, Helpers) {
  // Node 1 names operand 8 twice with 7 in between, and one operand belongs to node 2, so the
  // document exercises order, duplicates and ownership together.
  UniversalASTDocument doc = Doc("binary", {Operand(1, "8"), Operand(2, "9"), Operand(1, "7"), Operand(1, "8"),
                                            Syntax(1, 7, "x"), Syntax(1, 8, std::nullopt)});
  // Operands come in order of first appearance, not sorted: 8, then 7. The repeated 8 is dropped,
  // and 9 belongs to node 2.
  EXPECT_EQ(automaticDataOperands(doc, 1), (std::vector<int64_t>{8, 7}));
  // The edge to 7 has the role "x", yet the question about "left" is answered with true: any named
  // role counts as placed.
  EXPECT_TRUE(automaticRelationExists(doc, 1, 7, "left"));
  // An edge to 8 exists but has no role, so it does not count. For 9 below there is no syntax edge
  // at all.
  EXPECT_FALSE(automaticRelationExists(doc, 1, 8, "left"));
  EXPECT_FALSE(automaticRelationExists(doc, 1, 9, "left"));
  JSONMap attributes = automaticSyntaxAttributes("right", 1);
  // The ordinal is stored as a number, not as text, so it prints without quotes.
  EXPECT_EQ(*json::Marshal(attributes), R"({"ordinal":1,"role":"right"})");
}

}  // namespace
}  // namespace qm
