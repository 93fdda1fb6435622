// Evidence rebuilt from a universal AST: numbering, columns, matrices,
// scopes, bindings and name resolution with shadowing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backend/uast/evidence.h"
#include "support/json.h"
#include "uast_builders.h"

namespace qm {
namespace {

using namespace testuast;

// A node of semantic kind `kind` with a semantic id and more fields.
UniversalASTNode Sem(int64_t id, std::string structural, std::string kind, int64_t semantic_id, JSONMap more = {}) {
  // The semantic id is separate from the node id passed on to Node, so a test can make the two
  // orders disagree, as the numbering test does with node 0 and semantic id 5.
  more.emplace("kind", Text(std::move(kind)));
  more.emplace("id", Int(semantic_id));
  return Node(id, std::move(structural), std::move(more));
}

// Lists the stored cells as (row, column) pairs in the order Each visits them. Comparing the
// result with a CellList therefore checks that order as well as the set of cells.
std::vector<std::pair<int64_t, int64_t>> Cells(const matrixir::SparseMatrix& m) {
  std::vector<std::pair<int64_t, int64_t>> out;
  m.Each([&](int64_t r, int64_t c, double v) {
    // Each cell is a plain mark, so a value other than 1 fails the running test even when the
    // positions match. EXPECT lets the walk go on and still return the full list.
    EXPECT_EQ(v, 1);
    out.emplace_back(r, c);
  });
  return out;
}

using CellList = std::vector<std::pair<int64_t, int64_t>>;

// With no nodes the program scope still exists, which is why Scope is 0 by 1 while Binding is 0 by
// 0. The axis lists are filled too, since they name matrix columns and do not depend on the nodes.
TEST(UniversalEvidence, EmptyDocument) {
  UniversalASTDocument doc = NewDoc();
  auto ev = AnalyzeUniversalEvidence(&doc);
  ASSERT_TRUE(ev.ok()) << ev.error().Text();
  EXPECT_TRUE(ev->Nodes.empty());
  ASSERT_EQ(ev->Scopes.size(), 1u);
  EXPECT_EQ(ev->Scopes[0].Kind, "program");
  // The program scope is the root, and -1 stands for "no parent" because 0 is a real scope index.
  EXPECT_EQ(ev->Scopes[0].Parent, -1);
  EXPECT_EQ(ev->Scope.Rows, 0);
  EXPECT_EQ(ev->Scope.Cols, 1);
  EXPECT_TRUE(ev->Bindings.empty());
  EXPECT_EQ(ev->Binding.Rows, 0);
  EXPECT_EQ(ev->Binding.Cols, 0);
  EXPECT_EQ(ev->TypeAxes.size(), 8u);
  EXPECT_EQ(ev->EffectAxes.size(), 18u);
  EXPECT_EQ(ev->CallModeAxes, (std::vector<std::string>{"lazy_demand", "eager_left_to_right"}));
  EXPECT_EQ(ev->ContractAxes.size(), 5u);
  auto text = json::Marshal(*ev);
  ASSERT_TRUE(text.ok());
  // An empty binding list is written as null and not as [], so a reader of the JSON has to accept
  // null here.
  EXPECT_NE(text->find(R"("bindings":null)"), std::string::npos);
}

TEST(UniversalEvidence, NumberingBySemanticIdThenNodeId) {
  UniversalASTDocument doc = NewDoc();
  // The semantic ids 5, 1 and 3 belong to nodes 0, 1 and 2. Sorted by semantic id these come out
  // as 1, 2, 0, behind nodes 4 and 9, which tie at 0 and are listed here in falling order to
  // exercise the tie rule.
  doc.Nodes = {Sem(0, "Scope", "block", 5), Sem(1, "Scope", "block", 1), Sem(2, "Scope", "block", 3),
               Node(9, "Scope", {{"kind", Text("block")}}), Node(4, "Scope", {{"kind", Text("block")}})};
  auto ev = AnalyzeUniversalEvidence(&doc);
  ASSERT_TRUE(ev.ok()) << ev.error().Text();
  // Nodes without an "id" field read semantic id 0: they come first, by node id.
  auto order = universalEvidenceOrder(doc);
  ASSERT_TRUE(order.ok());
  EXPECT_EQ(*order, (UniversalEvidencePositions{4, 9, 1, 2, 0}));
  ASSERT_EQ(ev->Nodes.size(), 5u);
  // The ID of an evidence node is its position in that order, not the id it had in the document:
  // node 4 becomes 0 and node 0 becomes 4.
  for (std::size_t p = 0; p < 5; ++p) EXPECT_EQ(ev->Nodes[p].ID, static_cast<int64_t>(p));
}

TEST(UniversalEvidence, ColumnsSymbolsAndEffects) {
  UniversalASTDocument doc = NewDoc();
  doc.Evaluation = "";
  // Semantic ids equal node ids here, so a row in the matrices below can be read as a node id. The
  // type column does not simply follow type_ref: the number literal in row 5 carries binary64 and
  // is still expected in column 7, while rows 6 and 10 get the columns of their type_ref.
  doc.Nodes = {
      Sem(0, "Scope", "function", 0),
      Sem(1, "LiteralExpr", "literal", 1, {{"operation", J(R"({"literal_kind":"na","text":"NA"})")}}),
      Sem(2, "LiteralExpr", "literal", 2, {{"operation", J(R"({"literal_kind":"null","text":"nil"})")}}),
      Sem(3, "LiteralExpr", "literal", 3, {{"operation", J(R"({"literal_kind":"string","text":"hi"})")}}),
      Sem(4, "LiteralExpr", "literal", 4, {{"operation", J(R"({"literal_kind":"boolean","text":"true"})")}}),
      Sem(5, "LiteralExpr", "literal", 5,
          {{"operation", J(R"({"literal_kind":"number","text":"1"})")}, {"type_ref", J(R"({"kind":"binary64"})")}}),
      Sem(6, "SymbolRef", "identifier", 6, {{"name", Text("s")}, {"type_ref", J(R"({"kind":"string"})")}}),
      Sem(7, "CallExpr", "call", 7, {{"operation", J(R"({"text":"print"})")}}),
      Sem(8, "CallExpr", "call", 8, {{"name", Text("f")}, {"operation", J(R"({"text":"print"})")}}),
      Sem(9, "OperationExpr", "typed_operation", 9,
          {{"name", Text("n")}, {"operation", J(R"({"typed":{"name":"add.int32","type":{"kind":"integer"}}})")}}),
      Sem(10, "AssignStmt", "assign", 10, {{"name", Text("x")}, {"type_ref", J(R"({"kind":"boolean"})")}}),
      Sem(11, "Scope", "while", 11),
      Sem(12, "Scope", "return", 12),
      Sem(13, "Scope", "parameter", 13, {{"name", Text("p")}}),
  };
  auto ev = AnalyzeUniversalEvidence(&doc);
  ASSERT_TRUE(ev.ok()) << ev.error().Text();
  const std::vector<std::string> symbols = {"", "NA", "nil", "hi", "true", "1", "s", "print", "f", "add.int32",
                                            "x", "", "", "p"};
  // Rows 7 to 9 fix which source wins. Operation text serves when there is no name (print), a name
  // beats the text (f), and the name of a typed operation beats the node's own name (add.int32
  // over n).
  for (std::size_t p = 0; p < symbols.size(); ++p) EXPECT_EQ(ev->Nodes[p].Symbol, symbols[p]) << p;
  // type columns: binary64 0, string 1, boolean 2, null 3, na 4, nan 5, function 6, unknown 7
  EXPECT_EQ(Cells(ev->Types), (CellList{{0, 6}, {1, 4}, {2, 3}, {3, 1}, {4, 2}, {5, 7}, {6, 1}, {7, 7}, {8, 7},
                                        {9, 7}, {10, 2}, {11, 7}, {12, 7}, {13, 7}}));
  // effects: local.read 0, local.write 1, call.unknown 16, control 17
  EXPECT_EQ(Cells(ev->Effects), (CellList{{6, 0}, {7, 16}, {8, 16}, {10, 1}, {11, 17}, {12, 17}}));
  // With the evaluation "" calls are lazy, while the contract is the eager one.
  EXPECT_EQ(Cells(ev->CallModes), (CellList{{7, 0}, {8, 0}}));
  EXPECT_EQ(ev->Contract.values(), (std::vector<double>{0, 1, 1, 1, 0}));
  // The document has no relations, and the order of the nodes alone puts no cell in this matrix.
  EXPECT_TRUE(Cells(ev->Order).empty());
  // Bindings of "assign" and "parameter", in position order.
  ASSERT_EQ(ev->Bindings.size(), 2u);
  EXPECT_EQ(ev->Bindings[0].Name, "x");
  EXPECT_TRUE(ev->Bindings[0].Mutable);
  // Definition refers to the defining node, whose position and id are both 10 in this document.
  EXPECT_EQ(ev->Bindings[0].Definition, 10);
  // The type_ref on node 10 does not supply an origin. Without a type_origin field the binding
  // reports "unknown".
  EXPECT_EQ(ev->Bindings[0].TypeOrigin, "unknown");
  EXPECT_EQ(ev->Bindings[1].ID, 1);
  EXPECT_EQ(ev->Bindings[1].Name, "p");
  // Mutability follows the semantic kind: the assigned x is mutable and the parameter p is not.
  EXPECT_FALSE(ev->Bindings[1].Mutable);

  // Only Evaluation changes between the runs, so any difference in the call modes comes from it.
  // Both call rows move together: column 1 when eager, column 0 when lazy.
  doc.Evaluation = "eager_left_to_right";
  ev = AnalyzeUniversalEvidence(&doc);
  ASSERT_TRUE(ev.ok());
  EXPECT_EQ(Cells(ev->CallModes), (CellList{{7, 1}, {8, 1}}));
  doc.Evaluation = "lazy_demand";
  ev = AnalyzeUniversalEvidence(&doc);
  ASSERT_TRUE(ev.ok());
  EXPECT_EQ(Cells(ev->CallModes), (CellList{{7, 0}, {8, 0}}));
  // Compared with the contract for "", the first two entries trade places and the other three stay
  // the same.
  EXPECT_EQ(ev->Contract.values(), (std::vector<double>{1, 0, 1, 1, 0}));
}

TEST(UniversalEvidence, RelationsMarkSyntaxDataAndControl) {
  UniversalASTDocument doc = NewDoc();
  // Semantic ids reverse the node order: node 30 is position 0.
  doc.Nodes = {Sem(10, "IfStmt", "if", 3), Sem(20, "CallExpr", "call", 2), Sem(30, "CallExpr", "call", 1)};
  // Positions are node 30 at 0, node 20 at 1 and node 10 at 2. A relation marks the row of its
  // source and the column of its target, so the child link from 10 to 20 gives cell (2, 1).
  doc.Relations = {Child(10, 20, "then"),
                   Child(20, 30, "argument"),
                   Rel("data.operand", 20, "node", "30"),
                   Rel("data.def_use", 30, "node", "20"),
                   Rel("control.true", 10, "node", "20"),
                   Rel("control.false", 10, "node", "030"),
                   Rel("control.next", 10, "node", "10"),
                   Rel("effect.has", 20, "effect", "control")};
  auto ev = AnalyzeUniversalEvidence(&doc);
  ASSERT_TRUE(ev.ok()) << ev.error().Text();
  EXPECT_EQ(Cells(ev->Syntax), (CellList{{1, 0}, {2, 1}}));
  EXPECT_EQ(Cells(ev->Data), (CellList{{1, 0}}));  // the def-use relation marks nothing
  // The control kinds share one matrix. The target "030" is read as decimal 30 and gives (2, 0),
  // and a node may point at itself, as in (2, 2).
  EXPECT_EQ(Cells(ev->Control), (CellList{{2, 0}, {2, 1}, {2, 2}}));
}

TEST(UniversalEvidence, ScopesAndNameResolutionWithShadowing) {
  UniversalASTDocument doc = NewDoc();
  // A node without scope_id belongs to scope 0. Bindings are numbered by the position of their
  // assign nodes, across all scopes.
  doc.Nodes = {
      Sem(0, "AssignStmt", "assign", 0, {{"name", Text("x")}}),                         // binding 0, scope 0
      Sem(1, "AssignStmt", "assign", 1, {{"name", Text("x")}, {"scope_id", Int(2)}}),   // binding 1, scope 2
      Sem(2, "AssignStmt", "assign", 2, {{"name", Text("x")}, {"scope_id", Int(2)}}),   // binding 2, scope 2
      Sem(3, "SymbolRef", "identifier", 3, {{"name", Text("x")}, {"scope_id", Int(2)}}),
      Sem(4, "SymbolRef", "identifier", 4, {{"name", Text("x")}, {"scope_id", Int(1)}}),
      Sem(5, "SymbolRef", "identifier", 5, {{"name", Text("x")}}),
      Sem(6, "SymbolRef", "identifier", 6, {{"name", Text("y")}, {"scope_id", Int(3)}}),
      Sem(7, "AssignStmt", "assign", 7, {{"name", Text("z")}, {"scope_id", Int(3)}}),    // binding 3, scope 3
      Sem(8, "SymbolRef", "identifier", 8, {{"name", Text("z")}, {"scope_id", Int(1)}}),
  };
  auto ev = AnalyzeUniversalEvidence(&doc);
  ASSERT_TRUE(ev.ok()) << ev.error().Text();
  // Scopes 0..3: the program, then flat blocks under it, used or not.
  ASSERT_EQ(ev->Scopes.size(), 4u);
  // The highest scope_id in use is 3, which yields scopes 0 to 3. The parent stays 0 throughout,
  // so lookup has just two levels: the scope of the use, then the program.
  for (int64_t s = 1; s < 4; ++s) {
    EXPECT_EQ(ev->Scopes[static_cast<std::size_t>(s)].Kind, "block");
    EXPECT_EQ(ev->Scopes[static_cast<std::size_t>(s)].Parent, 0);
  }
  EXPECT_EQ(ev->Scope.Cols, 4);
  EXPECT_EQ(Cells(ev->Scope), (CellList{{0, 0}, {1, 2}, {2, 2}, {3, 2}, {4, 1}, {5, 0}, {6, 3}, {7, 3}, {8, 1}}));
  ASSERT_EQ(ev->Bindings.size(), 4u);
  EXPECT_EQ(ev->Binding.Cols, 4);
  // x in scope 2 resolves to scope 2's first binding (1), shadowing binding 0;
  // x in scope 1 and in scope 0 to binding 0; y nowhere; z of scope 3 is not
  // visible from scope 1.
  EXPECT_EQ(Cells(ev->Binding), (CellList{{3, 1}, {4, 0}, {5, 0}}));
  // A resolved name also marks a data cell from the use to the defining node. Columns here are
  // node positions, not binding indices; the cells look the same because bindings 0 and 1 are
  // defined by nodes 0 and 1.
  EXPECT_EQ(Cells(ev->Data), (CellList{{3, 1}, {4, 0}, {5, 0}}));
}

TEST(UniversalEvidence, Errors) {
  struct Case {
    const char* name;
    std::vector<UniversalASTNode> nodes;
    std::string error;
  };
  // Messages name the document's node id, not the position: node 7 is second in its list. The
  // "Nope" node also lacks a kind, yet the structural error is reported, so the document check
  // comes before the kind check.
  const std::vector<Case> cases = {
      {"negative scope", {Sem(0, "Scope", "block", 0), Sem(7, "Scope", "block", 1, {{"scope_id", Int(-1)}})},
       "node 7 scope -1 is outside 0..65536"},
      {"scope past the bound", {Sem(3, "Scope", "block", 0, {{"scope_id", Int(65537)}})},
       "node 3 scope 65537 is outside 0..65536"},
      {"huge scope", {Sem(3, "Scope", "block", 0, {{"scope_id", Int(int64_t{1} << 50)}})},
       "node 3 scope 1125899906842624 is outside 0..65536"},
      {"node without kind", {Sem(0, "Scope", "block", 0), Node(4, "Scope", {{"id", Int(1)}})},
       "universal node 4 lacks semantic kind crosswalk"},
      {"document check", {Node(0, "Nope")}, "unknown structural kind \"Nope\""},
  };
  for (const Case& c : cases) {
    UniversalASTDocument doc = NewDoc();
    doc.Nodes = c.nodes;
    auto ev = AnalyzeUniversalEvidence(&doc);
    // ASSERT leaves the whole test at the first case that succeeds unexpectedly, because error()
    // below is meaningful only for a failed result.
    ASSERT_FALSE(ev.ok()) << c.name;
    EXPECT_EQ(ev.error().Text(), c.error) << c.name;
  }
  // The bound itself is accepted.
  UniversalASTDocument doc = NewDoc();
  doc.Nodes = {Sem(0, "Scope", "block", 0, {{"scope_id", Int(65536)}})};
  auto ev = AnalyzeUniversalEvidence(&doc);
  ASSERT_TRUE(ev.ok()) << ev.error().Text();
  // Scopes are numbered from 0, so the highest id 65536 makes 65537 records, even though a single
  // node uses just one of them.
  EXPECT_EQ(ev->Scopes.size(), 65537u);
}

}  // namespace
}  // namespace qm
