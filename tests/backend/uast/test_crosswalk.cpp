// Crosswalk fields, evidence relations and the truth closure.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "backend/uast/construct.h"
#include "backend/uast/crosswalk.h"
#include "backend/uast/derived_relations.h"
#include "uast_builders.h"

namespace qm {
namespace {

using namespace testuast;

// The compact JSON text of a node's field, or "-" when absent.
std::string FieldText(const UniversalASTDocument& doc, int64_t id, const std::string& name) {
  // The first node with this id decides. Three further texts tell failures apart in a test
  // message: "no node" when the id is not in the document, "-" when the node lacks the field, and
  // "?" when the value cannot be written as JSON.
  for (const UniversalASTNode& n : doc.Nodes) {
    if (n.ID != id) continue;
    auto it = n.Fields.find(name);
    if (it == n.Fields.end()) return "-";
    auto text = json::Write(it->second);
    return text.ok() ? *text : "?";
  }
  return "no node";
}

// A checked document (masks filled) of a parent node 1 of semantic kind
// `kind` with the given extra fields and children; children are leaf nodes.
UniversalASTDocument Tree(const std::string& kind, JSONMap fields,
                          const std::vector<std::tuple<int64_t, std::string, int64_t>>& children) {
  // Node 1 is taken by the parent, so a child tuple must use another id. Reusing 1 would append a
  // second node with that id, and the check below refuses repeated ids.
  UniversalASTDocument doc = NewDoc();
  fields.emplace("kind", Text(kind));
  doc.Nodes.push_back(Node(1, "CallExpr", fields));
  std::set<int64_t> seen;
  for (const auto& [id, role, ordinal] : children) {
    // A child id that occurs in several tuples gets one node but one relation per tuple, so the
    // same child can fill two roles without breaking the rule that node ids are unique.
    if (seen.insert(id).second) doc.Nodes.push_back(Node(id, "LiteralExpr", {{"kind", Text("literal")}}));
    doc.Relations.push_back(Child(1, id, role, ordinal));
  }
  // This call must come before any materializing: it fills each node's field mask, and crosswalk
  // fields are written only where the mask holds them. EXPECT is used because ASSERT returns
  // without a value and cannot stand in a function that returns a document.
  Error err = validateUniversalASTDocument(&doc);
  EXPECT_FALSE(err) << err.Text();
  return doc;
}

// Each case builds parent node 1 with its children, materializes, and reads fields back from node
// 1. In the "call" case the value child 2 becomes both callee and value, and the arguments 3
// (ordinal 1) and 4 (ordinal 0) come out as 4, then 3, while operands stays absent.
TEST(CrosswalkFields, DerivedFromChildrenAndOperation) {
  struct Case {
    const char* name;
    std::string kind;
    JSONMap fields;
    std::vector<std::tuple<int64_t, std::string, int64_t>> children;
    // Only the fields named here are compared, so a case says nothing about other fields that may
    // have been written. Absence has to be asked for with "-".
    std::vector<std::pair<std::string, std::string>> want;  // field -> compact JSON ("-": absent)
  };
  // Lists follow the ordinal first, and the role decides between equal ordinals: the binary case
  // gives right (3) before left (2), both at 0, and expects 2, then 3. A single reference is
  // written only when one child fits, so two values or two conditions leave the field absent
  // without stopping body. A default child wins over a value child. An empty candidates list in
  // the operation comes out as null.
  const std::vector<Case> cases = {
      {"binary: left before right at equal ordinals", "binary", {}, {{3, "right", 0}, {2, "left", 0}},
       {{"operands", R"([{"role":"left","reference":{"domain":"node","id":"2"}},)"
                     R"({"role":"right","reference":{"domain":"node","id":"3"}}])"}}},
      {"for: sequence", "for", {}, {{2, "sequence", 0}, {3, "body", 0}},
       {{"operands", R"([{"role":"sequence","reference":{"domain":"node","id":"2"}}])"},
        {"body", R"({"domain":"node","id":"3"})"}}},
      {"assign and expression: expression", "assign", {}, {{2, "expression", 0}},
       {{"operands", R"([{"role":"expression","reference":{"domain":"node","id":"2"}}])"}}},
      {"call: no operands, callee and value", "call", {}, {{2, "value", 0}, {3, "argument", 1}, {4, "argument", 0}},
       {{"operands", "-"},
        {"callee", R"({"domain":"node","id":"2"})"},
        {"value", R"({"reference":{"domain":"node","id":"2"}})"},
        {"arguments", R"([{"role":"argument","reference":{"domain":"node","id":"4"}},)"
                      R"({"role":"argument","reference":{"domain":"node","id":"3"}}])"}}},
      {"other kind: value only", "return", {}, {{2, "value", 0}},
       {{"callee", "-"}, {"value", R"({"reference":{"domain":"node","id":"2"}})"}}},
      {"default replaces value", "parameter", {}, {{2, "value", 0}, {3, "default", 0}},
       {{"value", R"({"reference":{"domain":"node","id":"3"}})"}}},
      {"two values: no reference", "return", {}, {{2, "value", 0}, {3, "value", 1}}, {{"value", "-"}}},
      {"two conditions, one body", "while", {}, {{2, "condition", 0}, {3, "condition", 1}, {4, "body", 0}},
       {{"condition", "-"}, {"body", R"({"domain":"node","id":"4"})"}}},
      {"if: condition and branches", "if", {}, {{2, "condition", 0}, {4, "else", 0}, {3, "then", 0}},
       {{"condition", R"({"domain":"node","id":"2"})"},
        {"branches", R"([{"role":"then","reference":{"domain":"node","id":"3"}},)"
                     R"({"role":"else","reference":{"domain":"node","id":"4"}}])"}}},
      {"block: members", "block", {}, {{3, "statement", 1}, {2, "statement", 0}},
       {{"members", R"([{"domain":"node","id":"2"},{"domain":"node","id":"3"}])"}, {"body", "-"}}},
      {"function: parameters", "function", {}, {{2, "parameter", 0}, {3, "parameter", 1}},
       {{"parameters", R"([{"domain":"node","id":"2"},{"domain":"node","id":"3"}])"}}},
      {"literal: literal kind and text", "literal", {{"operation", J(R"({"literal_kind":"string","text":"hi"})")}}, {},
       {{"value", R"({"literal_kind":"string","text":"hi"})"}}},
      {"operation and type settings", "call",
       {{"operation", J(R"({"semantics":{"evaluation_order":"left_to_right","dispatch":"dynamic","error_model":"raise"},
                           "parameter_passing":"by_value","default_evaluation":"lazy","function_binding":"closure",
                           "call_resolution":{"candidates":[],"selected":0}})")},
        {"type_ref", J(R"({"kind":"list","ownership":"owned","lifetime":"static"})")}},
       {},
       {{"ownership", R"({"parameter_passing":"by_value","type_ownership":"owned"})"},
        {"lifetime", R"("static")"},
        {"evaluation_order", R"({"operation_evaluation":"left_to_right","default_evaluation":"lazy"})"},
        {"dispatch", R"({"operation_dispatch":"dynamic","function_binding":"closure"})"},
        {"exception_model", R"("raise")"},
        {"candidates", R"({"candidates":null,"obligations":null,"required":{"Rows":0,"Cols":0,"Data":null},)"
                       R"("satisfied":{"Rows":0,"Cols":0,"Data":null},"conversion_cost":{"Rows":0,"Cols":0,"Data":null},)"
                       R"("priority":null,"selected":0})"}}},
      {"nothing due", "identifier", {}, {},
       {{"operands", "-"}, {"value", "-"}, {"ownership", "-"}, {"lifetime", "-"}, {"candidates", "-"}}},
  };
  for (const Case& c : cases) {
    UniversalASTDocument doc = Tree(c.kind, c.fields, c.children);
    Error err = materializeUniversalCrosswalkFields(doc);
    // An error here ends the whole test, so later cases do not run. A wrong field below is only
    // recorded, and the remaining fields and cases are still compared.
    ASSERT_FALSE(err) << c.name << ": " << err.Text();
    for (const auto& [field, want] : c.want) EXPECT_EQ(FieldText(doc, 1, field), want) << c.name << ": " << field;
  }
}

// The relations are given in reverse order, so the expected list also shows sorting by ordinal:
// node 2 at 0, then node 3 at 1. The name and the missing flag come from the attributes of the
// child relation, not from the child node, and an argument whose relation has no missing attribute
// gets no such member.
TEST(CrosswalkFields, ArgumentsKeepNameAndMissingFlag) {
  UniversalASTDocument doc = NewDoc();
  doc.Nodes = {Node(1, "CallExpr", {{"kind", Text("call")}}), Node(2, "LiteralExpr", {{"kind", Text("literal")}}),
               Node(3, "LiteralExpr", {{"kind", Text("literal")}})};
  doc.Relations = {
      Rel("syntax.child", 1, "node", "3",
          {{"role", Text("argument")}, {"ordinal", Int(1)}, {"name", Text("sep")}, {"missing", J("true")}}),
      Rel("syntax.child", 1, "node", "2", {{"role", Text("argument")}, {"ordinal", Int(0)}, {"name", Text("x")}})};
  // The check has to run first because it fills the masks. With empty masks the next call would
  // succeed but write no arguments field.
  ASSERT_FALSE(validateUniversalASTDocument(&doc));
  ASSERT_FALSE(materializeUniversalCrosswalkFields(doc));
  EXPECT_EQ(FieldText(doc, 1, "arguments"),
            R"([{"role":"argument","reference":{"domain":"node","id":"2"},"name":"x"},)"
            R"({"role":"argument","reference":{"domain":"node","id":"3"},"name":"sep","missing":true}])");
}

// One document goes through three states, and the order matters: empty masks, filled masks, then
// filled masks without any relations. The last state only means something because the second one
// left an operands value behind.
TEST(CrosswalkFields, OnlyMaskedFieldsAreWrittenAndOldOnesStay) {
  UniversalASTDocument doc = NewDoc();
  doc.Nodes = {Node(1, "CallExpr", {{"kind", Text("binary")}}), Node(2, "LiteralExpr", {{"kind", Text("literal")}})};
  doc.Relations = {Child(1, 2, "left", 0)};
  // Empty masks: nothing is written.
  ASSERT_FALSE(materializeUniversalCrosswalkFields(doc));
  // Materializing with an empty mask is not an error. The field is silently left out, so a caller
  // that forgets the check sees a missing field and no message.
  EXPECT_EQ(FieldText(doc, 1, "operands"), "-");
  // After the check every mask holds the crosswalk fields.
  ASSERT_FALSE(validateUniversalASTDocument(&doc));
  ASSERT_FALSE(materializeUniversalCrosswalkFields(doc));
  EXPECT_EQ(FieldText(doc, 1, "operands"), R"([{"role":"left","reference":{"domain":"node","id":"2"}}])");
  // Without operand children now, the old field stays.
  doc.Relations.clear();
  // Only the relations were removed, while node 1 keeps its mask and the operands from the run
  // before. The function writes what it can derive and does not erase what it can no longer
  // derive, so the value still names node 2.
  ASSERT_FALSE(materializeUniversalCrosswalkFields(doc));
  EXPECT_EQ(FieldText(doc, 1, "operands"), R"([{"role":"left","reference":{"domain":"node","id":"2"}}])");
  // The document still passes the check.
  EXPECT_FALSE(validateUniversalASTDocument(&doc));
}

TEST(CrosswalkFields, Errors) {
  UniversalASTDocument doc = NewDoc();
  // Node 6 has an id field holding 2 but no kind field. The expected message says 6 twice, so
  // errors are reported under the node's ID member and not under a field that happens to be called
  // id.
  doc.Nodes = {Node(1, "CallExpr", {{"kind", Text("call")}}), Node(6, "CallExpr", {{"id", Int(2)}})};
  ASSERT_FALSE(validateUniversalASTDocument(&doc));
  EXPECT_EQ(materializeUniversalCrosswalkFields(doc).Text(), "crosswalk node 6: universal node 6 lacks semantic kind crosswalk");
  // Node 6 needs a kind now, or the run would stop at the earlier error again and never reach the
  // relation set up next.
  doc.Nodes[1].Fields["kind"] = Text("call");
  // The document is not checked again after this edit, so the error comes from materializing
  // itself. The target is in the scope domain, and a syntax child must point into the node domain.
  doc.Relations = {Rel("syntax.child", 1, "scope", "2", {{"role", Text("value")}})};
  EXPECT_EQ(materializeUniversalCrosswalkFields(doc).Text(), "syntax child target is not a node");
}

// ------------------------------------------------------------ relations

struct RelationText {
  // These are the parts of a relation that the tests below compare. Attributes have no place here
  // because From expects them to be empty on every relation it reads.
  std::string kind;
  int64_t from;
  std::string domain, id;
  // Vectors of this type compare element by element, so the expected lists below fix the order in
  // which relations are appended as well as their content.
  bool operator==(const RelationText&) const = default;
};

// GoogleTest finds this operator through the type's namespace and uses it to print a mismatch as
// readable text, such as "data.operand 1 -> node:2", and not as raw bytes.
std::ostream& operator<<(std::ostream& os, const RelationText& r) {
  return os << r.kind << " " << r.from << " -> " << r.domain << ":" << r.id;
}

// Reads the relations from index first to the end. Callers save the relation count before the call
// under test and pass it here, so the relations they set up themselves stay out of the comparison.
std::vector<RelationText> From(const UniversalASTDocument& doc, std::size_t first) {
  std::vector<RelationText> out;
  for (std::size_t i = first; i < doc.Relations.size(); ++i) {
    const auto& r = doc.Relations[i];
    EXPECT_TRUE(r.Attributes.empty());
    out.push_back({r.Kind, r.From, r.To.Domain, r.To.ID});
  }
  return out;
}

// The function looks only at the node and the relation name, so no document is needed. A facet can
// widen what the structural kind allows: Scope with UASF_0052 may have data.operand, yet still not
// call.calls. Unknown names give false and no error, and an unknown facet even takes away
// syntax.child, which a plain Scope allows.
TEST(UniversalRelationAllowed, GlobalKindAndFacetRows) {
  struct Case {
    UniversalASTNode node;
    std::string relation;
    bool allowed;
  };
  const std::vector<Case> cases = {
      {Node(0, "Scope"), "syntax.child", true},          {Node(0, "Scope"), "scope.parent", true},
      {Node(0, "Scope"), "call.calls", false},           {Node(0, "CallExpr"), "call.calls", true},
      {Node(0, "Scope", {}, {"UASF_0052"}), "data.operand", true},
      {Node(0, "Scope", {}, {"UASF_0052"}), "call.calls", false},
      {Node(0, "Scope"), "syntax.parent", false},        {Node(0, "Nope"), "syntax.child", false},
      {Node(0, "Scope", {}, {"UASF_9999"}), "syntax.child", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(universalRelationAllowed(c.node, c.relation), c.allowed) << c.node.StructuralKind << " " << c.relation;
  }
}

TEST(EvidenceRelations, FromMatricesBindingsAndFields) {
  UniversalASTDocument doc = NewDoc();
  // The ids start at 10 while matrix rows count from 0, so a row number used by mistake as a node
  // id would show up in the expected list.
  doc.Nodes = {
      Node(10, "IfStmt", {{"kind", Text("if")}}),
      Node(11, "SymbolRef", {{"kind", Text("identifier")}, {"name", Text("x")}}),
      Node(12, "AssignStmt", {{"kind", Text("assign")}, {"name", Text("x")}}),
      Node(13, "CallExpr", {{"kind", Text("call")},
                            {"operation", J(R"({"semantics":{"operation":"print"}})")},
                            {"callee", J(R"({"domain":"node","id":"11"})")},
                            {"operands", J(R"([{"reference":{"domain":"node","id":"11"}}])")}}),
      Node(14, "LiteralExpr", {{"kind", Text("literal")}, {"type_ref", J(R"({"kind":"string","type_origin":"literal"})")}}),
      Node(15, "Scope", {{"kind", Text("block")}, {"scope_id", Int(1)}}),
  };
  // These two children are the source of control.true to node 12 and control.false to node 13. No
  // matrix entry is needed for either.
  doc.Relations = {Child(10, 12, "then", 0), Child(10, 13, "else", 0)};
  ASSERT_FALSE(validateUniversalASTDocument(&doc));
  SemanticEvidence ev;
  ev.TypeAxes = {"binary64", "string"};
  ev.EffectAxes = {"local.read", "call.unknown"};
  // Six nodes and one unmapped position make seven rows. Entry (0, 2) runs from position 0, node
  // 10, to position 2, node 12, and becomes control.next.
  ev.Control = matrixir::NewSparseMatrix(7, 7);
  ev.Control.Set(0, 2, 1);  // if -> assign
  ev.Control.Set(5, 0, 1);  // block: control.next not allowed at a Scope
  ev.Control.Set(0, 6, 1);  // position 6 is not mapped
  ev.Data = matrixir::NewSparseMatrix(7, 7);
  ev.Data.Set(1, 2, 1);
  ev.Order = matrixir::NewSparseMatrix(7, 7);
  ev.Order.Set(2, 3, 1);
  // Columns stand for bindings, not nodes, so this matrix is wider than it is high. Each entry
  // yields two relations, binding.refers and name.resolves, which is why row 1 with two entries
  // leads to four lines in the expected list.
  ev.Binding = matrixir::NewSparseMatrix(7, 9);
  ev.Binding.Set(1, 0, 1);  // binding position 0 has id 4
  ev.Binding.Set(1, 8, 1);  // past the binding list: the column is the number
  ev.Bindings = {SemanticBinding{4, "x", 0, true, 2, "unknown", nullptr}};
  ev.Effects = matrixir::NewSparseMatrix(7, 5);
  // Row 3 is node 13 and column 1 is the second effect axis, call.unknown. An effect column beyond
  // the axes yields nothing, unlike a binding column beyond its list, which falls back to the
  // number.
  ev.Effects.Set(3, 1, 1);
  ev.Effects.Set(3, 4, 1);  // past the axes
  ev.Types = matrixir::NewSparseMatrix(7, 2);
  ev.Types.Set(4, 1, 1);
  ev.Scopes = {SemanticScope{0, "program", -1, nullptr}, SemanticScope{1, "block", 0, nullptr}};
  // Index is the matrix position and value is the node id, with -1 for a position that has no
  // node. The control entry at (0, 6) is dropped because of that -1.
  const UniversalEvidencePositions ids = {10, 11, 12, 13, 14, 15, -1};
  const std::size_t before = doc.Relations.size();
  appendUniversalEvidenceRelations(doc, ids, ev);
  // Relations from the matrices come first, followed by those drawn from child roles and node
  // fields. Node 13 names node 11 both as callee and as operand, so it gets call.calls and
  // data.operand to the same target.
  const std::vector<RelationText> want = {
      {"control.next", 10, "node", "12"},
      {"data.def_use", 11, "node", "12"},
      {"evaluation.before", 12, "node", "13"},
      {"binding.refers", 11, "binding", "4"},
      {"name.resolves", 11, "binding", "4"},
      {"binding.refers", 11, "binding", "8"},
      {"name.resolves", 11, "binding", "8"},
      {"binding.declares", 12, "binding", "4"},
      {"effect.has", 13, "effect", "call.unknown"},
      {"type.has", 14, "type_axis", "string"},
      {"control.true", 10, "node", "12"},
      {"control.false", 10, "node", "13"},
      {"operation.kind", 13, "operation", "print"},
      {"data.operand", 13, "node", "11"},
      {"call.calls", 13, "node", "11"},
      {"type.origin", 14, "type_origin", "literal"},
      {"scope.parent", 15, "scope", "0"},
  };
  EXPECT_EQ(From(doc, before), want);
  // The result must still pass the check, which refuses a relation that its source node does not
  // admit. Had the control entry of the Scope in row 5 been appended, this would fail.
  EXPECT_FALSE(validateUniversalASTDocument(&doc)) << validateUniversalASTDocument(&doc).Text();
  // Twice with the same evidence adds nothing.
  const std::size_t after = doc.Relations.size();
  appendUniversalEvidenceRelations(doc, ids, ev);
  EXPECT_EQ(doc.Relations.size(), after);
}

// Closure adds data.operand for a syntax child whose role is an operand role. Of the rows below
// only 1 to 2 (left) and 2 to 10 (condition) qualify. The others fail on source node 0, a role
// such as body or statement, a role that is a number or absent, or a target that is a binding, and
// 1 to 6 already has its operand relation.
TEST(TruthClosure, OperandRolesOnlyOnceAndNotBelowNodeZero) {
  UniversalASTDocument doc = NewDoc();
  // The document has no nodes at all, so the closure must work from the relations alone. It does
  // not look up the ends of a relation.
  doc.Relations = {Child(0, 5, "left"),
                   Child(1, 2, "left"),
                   Child(1, 3, "body"),
                   Child(1, 4, "statement"),
                   Child(1, 6, "argument"),
                   Rel("syntax.child", 1, "node", "7", {{"role", Int(3)}}),
                   Rel("syntax.child", 1, "node", "8"),
                   Rel("syntax.child", 1, "binding", "9", {{"role", Text("value")}}),
                   Rel("data.operand", 1, "node", "6"),
                   Child(2, 10, "condition"),
                   Child(2, 10, "condition")};
  const std::size_t before = doc.Relations.size();
  ApplyUniversalTruthClosure(&doc);
  // The condition child 2 to 10 is listed twice above but appears once here, so additions made
  // during the same run count as present too.
  const std::vector<RelationText> want = {{"data.operand", 1, "node", "2"}, {"data.operand", 2, "node", "10"}};
  EXPECT_EQ(From(doc, before), want);
  // A second run meets the two relations added by the first and adds nothing, hence before + 2 and
  // not before + 4.
  ApplyUniversalTruthClosure(&doc);
  EXPECT_EQ(doc.Relations.size(), before + 2);
  // A null document must be accepted. There is nothing to compare, so the test only needs the call
  // to return.
  ApplyUniversalTruthClosure(nullptr);
}

}  // namespace
}  // namespace qm
