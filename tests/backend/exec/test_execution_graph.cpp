// The execution graph: its constructor's checks in order, the shape of every
// kind, the repairs and root merge of the direct path, and the accessors.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "backend/exec/direct_document.h"
#include "backend/exec/execution_graph.h"
#include "exec_builders.h"

namespace qm {
namespace {

using namespace testexec;

// block 0 { x = 1; print(x) } with the call's argument an identifier.
DocBuilder Program() {
  // The ids match the positions in the Nodes list, and tests rely on it: doc.Nodes[1] is the
  // assignment, doc.Nodes[3] the call. New nodes in the tests start at 7 or 9 to stay clear of 0
  // to 5.
  DocBuilder b;
  b.Add(0, "block");
  b.Add(1, "assign", {{"name", Text("x")}});
  b.Add(2, "literal", {{"operation", J(R"({"literal_kind":"number","text":"1"})")}});
  b.Add(3, "call");
  b.Add(4, "identifier", {{"name", Text("print")}});
  b.Add(5, "identifier", {{"name", Text("x")}});
  b.Child(0, 1, "statement");
  b.Child(1, 2, "expression");
  b.Child(0, 3, "statement");
  b.Child(3, 4, "callee");
  b.Child(3, 5, "argument");
  return b;
}

TEST(ExecutionGraph, BuildsAndIndexes) {
  // The graph keeps pointers into this document, as the checks on document and nodes show. The
  // document must therefore outlive the graph, and its Nodes list must not be reallocated
  // meanwhile.
  UniversalASTDocument doc = Program().Finish();
  auto g = Build(doc);
  ASSERT_TRUE(g.ok()) << g.error().Text();
  EXPECT_EQ((*g)->root, 0);
  // The order is depth first: node 2 below the assignment comes before the next statement, node 3.
  // A breadth-first walk would give 0, 1, 3, 2, 4, 5.
  EXPECT_EQ((*g)->order, (std::vector<int64_t>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ((*g)->kindOf(3), "call");
  EXPECT_EQ((*g)->document, &doc);
  EXPECT_EQ((*g)->nodes.at(2), &doc.Nodes[2]);
  // Program names no call.calls relation. It follows from node 3 having node 4 as its callee
  // child, and the graph finds it like any other relation.
  auto callee = (*g)->oneRelationNode(3, "call.calls", true);
  ASSERT_TRUE(callee.ok()) << callee.error().Text();
  EXPECT_EQ(*callee, std::optional<int64_t>(4));
}

TEST(ExecutionGraph, DocumentLevelFailures) {
  // A null document and one without nodes give the same error, so a caller need not tell them
  // apart.
  EXPECT_EQ(newUASTExecutionGraph(nullptr, Doubles()).error().Text(), "universal AST has no executable root");
  UniversalASTDocument empty = DocBuilder().Finish();
  EXPECT_EQ(BuildError(empty), "universal AST has no executable root");
  UniversalASTDocument unprojected = Program().Finish();
  // The tree itself is still complete. Clearing the projection alone is enough to have the
  // document refused.
  unprojected.Projection.clear();
  EXPECT_EQ(BuildError(unprojected),
            "universal AST payload is represented but has no executable lowering in the direct UAST runtime");
  // The consumer checks run and their error comes back unchanged.
  UniversalASTDocument doc = Program().Finish();
  ExecutionGraphServices refusing = Doubles();
  // Replaces one service and keeps the other doubles, so the refusal can only come from the
  // consumer check.
  refusing.ContractConsumers = [](const UniversalASTDocument*) { return Error::New("consumer refused"); };
  EXPECT_EQ(newUASTExecutionGraph(&doc, refusing).error().Text(), "consumer refused");
}

TEST(ExecutionGraph, NodeChecks) {
  struct Case {
    const char* name;
    std::string structural, kind;
    JSONMap fields;
    std::string want;
  };
  // The structural kind expected for an "na" literal depends on the semantic kind: a literal must
  // be a NilLiteral, a missing argument must be a LiteralExpr. Each pair is tried both ways round.
  // BuildError returns "ok" when the graph is built.
  const std::vector<Case> cases = {
      {"na literal as nil", "NilLiteral", "literal", {{"operation", J(R"({"literal_kind":"na"})")}}, "ok"},
      {"na literal as literal", "LiteralExpr", "literal", {{"operation", J(R"({"literal_kind":"na"})")}},
       "universal node 9 structural kind \"LiteralExpr\" disagrees with semantic kind \"literal\""},
      {"na missing argument as literal", "LiteralExpr", "missing_argument",
       {{"operation", J(R"({"literal_kind":"na"})")}}, "ok"},
      {"na missing argument as nil", "NilLiteral", "missing_argument", {{"operation", J(R"({"literal_kind":"na"})")}},
       "universal node 9 structural kind \"NilLiteral\" disagrees with semantic kind \"missing_argument\""},
      {"kind outside the table, executable structure", "SwitchMatchStmt", "switch", {}, "ok"},
  };
  for (const Case& c : cases) {
    DocBuilder b = Program();
    b.AddAs(9, c.structural, c.kind, c.fields);
    // Hanging node 9 under the block gives it a parent. Otherwise it would be a second root and
    // the cases expected to pass would fail on the tree check.
    b.Child(0, 9, "statement");
    UniversalASTDocument doc = b.Finish();
    EXPECT_EQ(BuildError(doc), c.want) << c.name;
  }
}

TEST(ExecutionGraph, TreeChecks) {
  {  // Two roots outside the canonicalize-only route.
    DocBuilder b = Program();
    b.Add(9, "literal");
    UniversalASTDocument doc = b.Finish();
    EXPECT_EQ(BuildError(doc), "universal AST has multiple syntax roots");
  }
  {  // Every node has a parent: a cycle.
    DocBuilder b;
    b.Add(0, "block");
    b.Add(1, "block");
    b.Child(0, 1, "statement");
    // The second child relation closes the loop. Roots are the nodes without a parent, and here
    // neither node qualifies.
    b.Child(1, 0, "statement");
    UniversalASTDocument doc = b.Finish();
    EXPECT_EQ(BuildError(doc), "universal AST has no syntax root");
  }
  {  // A cycle beside a proper tree.
    DocBuilder b = Program();
    b.Add(7, "block");
    b.Add(8, "block");
    // Nodes 7 and 8 are each other's parent, so node 0 remains the only root and the root count is
    // fine. They are caught because a walk from node 0 does not reach them.
    b.Child(7, 8, "statement");
    b.Child(8, 7, "statement");
    UniversalASTDocument doc = b.Finish();
    EXPECT_EQ(BuildError(doc), "universal AST contains detached semantics without a direct execution path");
  }
  {  // A node reached from two parents.
    DocBuilder b = Program();
    // Node 5 is already the argument of call 3, so this relation makes block 0 its second parent.
    b.Child(0, 5, "statement");
    UniversalASTDocument doc = b.Finish();
    EXPECT_EQ(BuildError(doc), "syntax child node 5 has more than one parent");
  }
}

// Each case hangs node 9 under the program's block and gives it the listed children. The rules
// concern which roles a kind needs, which may occur only once and which it does not accept. Some
// roles replace each other: a call may have "value" instead of "callee", a unary "value" instead
// of "operand".
TEST(ExecutionGraph, Shapes) {
  struct Case {
    const char* name;
    std::string kind;
    JSONMap fields;
    std::vector<std::pair<std::string, std::string>> children;  // role, child kind
    std::string want;  // "%d" stands for the node id 9
  };
  const std::vector<Case> cases = {
      {"call with value and no callee", "call", {}, {{"value", "identifier"}}, "ok"},
      {"call with neither", "call", {}, {{"argument", "literal"}}, "universal node 9 lacks required \"callee\" child"},
      {"call with two values", "call", {}, {{"value", "identifier"}, {"value", "identifier"}},
       "universal node 9 role \"value\" must be singular"},
      {"unary with a value", "unary", {}, {{"value", "identifier"}}, "ok"},
      {"unary with neither", "unary", {}, {}, "universal node 9 lacks required \"operand\" child"},
      {"unsupported expression", "expression", {{"operation", J(R"({"operator":"unsupported.goto"})")}},
       {{"body", "literal"}, {"then", "literal"}}, "ok"},
      {"expression needs its child", "expression", {}, {}, "universal node 9 lacks required \"expression\" child"},
      {"block with a body", "block", {}, {{"body", "literal"}}, "universal node 9 has unsupported syntax role \"body\""},
      {"literal with a child", "literal", {}, {{"value", "literal"}},
       "universal node 9 has unsupported syntax role \"value\""},
      {"for without a name", "for", {}, {{"sequence", "identifier"}, {"body", "block"}},
       "universal for node 9 lacks binding name"},
      {"for with a name", "for", {{"name", Text("i")}}, {{"sequence", "identifier"}, {"body", "block"}}, "ok"},
      {"parameter without a name", "parameter", {}, {}, "universal parameter node 9 lacks name"},
      {"typed operation without operation", "typed_operation", {}, {},
       "universal typed operation node 9 lacks operation"},
      {"if with two thens", "if", {}, {{"condition", "identifier"}, {"then", "block"}, {"then", "block"}},
       "universal node 9 role \"then\" must be singular"},
      {"assign with a value", "assign", {{"name", Text("y")}}, {{"value", "literal"}}, "ok"},
      {"assign with nothing", "assign", {{"name", Text("y")}}, {}, "universal node 9 lacks required \"value\" child"},
      {"function without body", "function", {}, {}, "universal node 9 lacks required \"body\" child"},
      {"while with a stray role", "while", {}, {{"condition", "identifier"}, {"body", "block"}, {"else", "block"}},
       "universal node 9 has unsupported syntax role \"else\""},
  };
  for (const Case& c : cases) {
    DocBuilder b = Program();
    b.Add(9, c.kind, c.fields);
    b.Child(0, 9, "statement");
    // Child ids count up from 10, so they collide neither with the program's nodes nor with node
    // 9. The id is used for the node first and raised only when the child relation is added.
    int64_t next = 10;
    for (const auto& [role, kind] : c.children) {
      JSONMap fields;
      if (kind == "identifier") fields.emplace("name", Text("x"));
      b.Add(next, kind, fields);
      b.Child(9, next++, role);
    }
    UniversalASTDocument doc = b.Finish();
    EXPECT_EQ(BuildError(doc), c.want) << c.name;
  }
}

// Both runs damage the same two fields. Without the native-go frontend mark the drift is an error;
// with it the derived fields are rebuilt from the relations and the repair is noted in the
// metadata.
TEST(DirectDocument, DerivedFieldDrift) {
  for (const bool native_go : {false, true}) {
    DocBuilder b = Program();
    if (native_go) b.Metadata("frontend", "native-go-uast-v1");
    UniversalASTDocument doc = b.Finish();
    // A copy is taken before the next line overwrites the field, so the repaired value can be
    // compared with the original.
    const json::Value operands = doc.Nodes[1].Fields.at("operands");
    doc.Nodes[1].Fields["operands"] = J("[]");                           // recomputed differently
    doc.Nodes[3].Fields["callee"] = J(R"({"domain":"node","id":"5"})");  // not recomputed at all
    if (!native_go) {
      // Both node 1 and node 3 have drifted, but only the operands of node 1 are reported, as the
      // check ends with the first difference it names.
      EXPECT_EQ(validateDirectCrosswalkFields(doc).Text(),
                "universal field \"operands\" on node 1 differs from crosswalk matrix projection");
      continue;
    }
    Error err = validateDirectCrosswalkFields(doc);
    EXPECT_FALSE(err) << err.Text();
    EXPECT_EQ(doc.Nodes[1].Fields.at("operands"), operands);
    // The callee field is removed instead of being reset to node 4, because the projection
    // produces no such field for this node.
    EXPECT_EQ(doc.Nodes[3].Fields.count("callee"), 0u);
    EXPECT_EQ(doc.Metadata.at("crosswalk.repaired"), "derived-fields-from-relations");
  }
}

TEST(DirectDocument, RelationDrift) {
  // Adds a second copy of an existing data.operand relation, which makes the document differ only
  // in how often that relation occurs.
  auto duplicate = [](UniversalASTDocument& doc) {
    for (const UniversalASTRelation& r : doc.Relations) {
      if (r.Kind == "data.operand") {
        // Appending may move the vector's storage and invalidate the loop's iterators and r, so
        // the function must return right after it and not go on looping.
        doc.Relations.push_back(r);
        return;
      }
    }
    ADD_FAILURE() << "no data.operand relation";
  };
  {
    UniversalASTDocument doc = Program().Finish();
    duplicate(doc);
    // Relations are counted and not just looked up: the same relation is there twice while the
    // projection yields it once, hence actual=2 expected=1.
    EXPECT_EQ(validateDirectProjectedRelations(doc, Doubles()).Text(),
              "universal relation graph differs from matrix/evidence projection: "
              "relation={\"kind\":\"data.operand\",\"from\":1,\"to\":{\"domain\":\"node\",\"id\":\"2\"}} "
              "actual=2 expected=1");
  }
  {  // Order alone does not matter; relations outside the projected set stay.
    UniversalASTDocument doc = Program().Finish();
    std::reverse(doc.Relations.begin(), doc.Relations.end());
    EXPECT_FALSE(validateDirectProjectedRelations(doc, Doubles()));
  }
  {
    DocBuilder b = Program();
    b.Metadata("frontend_route", "CANONICALIZE_ONLY");
    UniversalASTDocument doc = b.Finish();
    // An earlier repair is already noted. The later one must be added after a semicolon and not
    // replace the first note.
    doc.Metadata["crosswalk.repaired"] = "derived-fields-from-relations";
    const std::size_t before = doc.Relations.size();
    duplicate(doc);
    UniversalASTRelation loop_back;
    loop_back.Kind = "control.loop_back";
    loop_back.From = 1;
    loop_back.To = {"node", "0"};
    doc.Relations.insert(doc.Relations.begin(), loop_back);
    EXPECT_FALSE(validateDirectProjectedRelations(doc, Doubles()));
    // The count is taken before both additions. The duplicate and the loop_back relation make
    // before + 2, and the repair removes the duplicate again, which leaves before + 1.
    EXPECT_EQ(doc.Relations.size(), before + 1);
    // control.loop_back is outside the projected set, so the repair leaves it in the document and
    // in its place at the front.
    EXPECT_EQ(doc.Relations.front().Kind, "control.loop_back");
    EXPECT_EQ(doc.Metadata.at("crosswalk.repaired"), "derived-fields-from-relations;relations-from-evidence");
  }
}

// The closures add one relation with attributes and the document holds it
// with one field changed: every field takes part in the comparison, and the
// same relation with the same attributes passes.
TEST(DirectDocument, RelationFieldsCompared) {
  auto relation = [](std::string kind, int64_t from, std::string domain, std::string id, JSONMap attributes) {
    UniversalASTRelation r;
    r.Kind = std::move(kind);
    r.From = from;
    r.To = {std::move(domain), std::move(id)};
    r.Attributes = std::move(attributes);
    return r;
  };
  const UniversalASTRelation added = relation("call.calls", 3, "node", "4", {{"via", Text("name")}, {"rank", J("1")}});
  struct Case {
    const char* name;
    UniversalASTRelation held;
    bool same;
  };
  // The attribute rows show how exact the comparison is. The number 1 and the text "1" differ, and
  // an additional attribute counts even though its value is null.
  const Case cases[] = {
      {"identical", added, true},
      {"kind", relation("name.resolves", 3, "node", "4", added.Attributes), false},
      {"source", relation("call.calls", 1, "node", "4", added.Attributes), false},
      {"target domain", relation("call.calls", 3, "binding", "4", added.Attributes), false},
      {"target id", relation("call.calls", 3, "node", "5", added.Attributes), false},
      {"no attributes", relation("call.calls", 3, "node", "4", {}), false},
      {"attribute value", relation("call.calls", 3, "node", "4", {{"via", Text("name")}, {"rank", J("2")}}), false},
      {"attribute type", relation("call.calls", 3, "node", "4", {{"via", Text("name")}, {"rank", Text("1")}}), false},
      {"attribute name", relation("call.calls", 3, "node", "4", {{"via", Text("name")}, {"rank2", J("1")}}), false},
      {"extra attribute",
       relation("call.calls", 3, "node", "4", {{"via", Text("name")}, {"rank", J("1")}, {"x", J("null")}}), false},
  };
  for (const Case& c : cases) {
    ExecutionGraphServices services = Doubles();
    // This closure makes the relation part of what the projection expects. The lambda holds a
    // reference to added, which is declared outside the loop and so outlives every service object
    // built in it.
    services.SemanticClosure = [&added](UniversalASTDocument* doc) {
      doc->Relations.push_back(added);
      return Error();
    };
    UniversalASTDocument doc = Program().Finish();
    doc.Relations.push_back(c.held);
    Error err = validateDirectProjectedRelations(doc, services);
    if (c.same) {
      EXPECT_FALSE(err) << c.name << ": " << err.Text();
    } else {
      // rfind with position 0 can match only at the start, so this tests for a prefix. The rest of
      // the text names the differing relation and changes from case to case.
      EXPECT_EQ(err.Text().rfind("universal relation graph differs from matrix/evidence projection: relation=", 0), 0u)
          << c.name << ": " << err.Text();
    }
  }
}

// A canonicalize-only document whose nodes are not all below one root is
// refused: a parentless node joined to the root as a statement would run
// where the source never placed it.
TEST(DirectDocument, RootCheck) {
  struct Case {
    const char* name;
    bool zero_is_scope;
    std::vector<int64_t> roots;  // besides what node 0 holds
    std::string want;
  };
  // The root count includes the main root. In the first case 0, 4 and 9 make three, and 4 is named
  // although 9 was added first. In the second case node 0 is below node 3, so 3 is the main root
  // and 4 is again the smallest one outside its tree.
  const std::vector<Case> cases = {
      {"scope 0 is the root: the smallest other root is named", true, {9, 4},
       "canonicalize-only document has 3 syntax roots: node 4 is outside the tree of root 0"},
      {"smallest root otherwise", false, {4, 9},
       "canonicalize-only document has 3 syntax roots: node 4 is outside the tree of root 3"},
      {"one stray node", true, {7}, "canonicalize-only document has 2 syntax roots: node 7 is outside the tree of root 0"},
  };
  for (const Case& c : cases) {
    DocBuilder b;
    b.Metadata("frontend_route", "CANONICALIZE_ONLY");
    // The structural kind decides whether node 0 counts as a scope; its semantic kind is "block"
    // either way.
    b.AddAs(0, c.zero_is_scope ? "Scope" : "OperationExpr", "block");
    b.Add(1, "literal");
    b.Add(2, "literal");
    b.Child(0, 1, "statement");
    b.Child(0, 2, "statement");
    if (!c.zero_is_scope) {
      // Node 0 under a root 3 of its own.
      b.Add(3, "block");
      b.Child(3, 0, "statement");
    }
    // These nodes are given no parent, which makes each of them a root.
    for (int64_t r : c.roots) b.Add(r, "literal");
    UniversalASTDocument doc = b.doc();
    const std::size_t before = doc.Relations.size();
    Error err = mergeCanonicalizeOnlySyntaxRoots(doc);
    ASSERT_TRUE(err) << c.name;
    EXPECT_EQ(err.Text(), c.want) << c.name;
    // A refusal must leave the document as it was: no relation joining the stray node to the root,
    // and no metadata entry claiming a merge.
    EXPECT_EQ(doc.Relations.size(), before) << c.name;
    EXPECT_EQ(doc.Metadata.count("syntax.roots.merged"), 0u) << c.name;
    // Other documents are left alone.
    doc.Metadata.erase("frontend_route");
    // The stray roots are still there, but without the route entry this function does not judge
    // them. For such documents the graph constructor reports multiple syntax roots, as TreeChecks
    // shows.
    EXPECT_FALSE(mergeCanonicalizeOnlySyntaxRoots(doc)) << c.name;
  }
  // With a single root there is nothing to refuse, and the document also comes through without
  // additions.
  UniversalASTDocument single = Program().doc();
  single.Metadata["frontend_route"] = "CANONICALIZE_ONLY";
  const std::size_t before = single.Relations.size();
  EXPECT_FALSE(mergeCanonicalizeOnlySyntaxRoots(single));
  EXPECT_EQ(single.Relations.size(), before);
  EXPECT_EQ(single.Metadata.count("syntax.roots.merged"), 0u);
}

TEST(ExecutionGraph, CanonicalizeOnlyStrayNodeIsRefused) {
  DocBuilder b = Program();
  b.Metadata("frontend_route", "CANONICALIZE_ONLY");
  b.Add(9, "literal");
  UniversalASTDocument doc = b.Finish();
  auto g = Build(doc);
  ASSERT_FALSE(g.ok());
  // The same stray node gives "multiple syntax roots" in TreeChecks. On the canonicalize-only
  // route the more precise text that names the node must reach the caller of the constructor.
  EXPECT_NE(g.error().Text().find("node 9 is outside the tree of root 0"), std::string::npos) << g.error().Text();
}

// ---------------------------------------------------------------- accessors

TEST(ExecutionGraphAccessors, ChildrenAndRelations) {
  DocBuilder b;
  b.Add(0, "block");
  b.Add(1, "call");
  b.Child(0, 1, "statement");
  b.Add(2, "identifier", {{"name", Text("f")}});
  b.Child(1, 2, "callee");
  for (int64_t a : {3, 4, 5}) {
    b.Add(a, "literal");
    b.Child(1, a, "argument");
  }
  UniversalASTDocument doc = b.Finish();
  auto built = Build(doc);
  ASSERT_TRUE(built.ok()) << built.error().Text();
  const uastExecutionGraph& g = **built;
  // Node 1 has three arguments and one() returns the first without complaint, because "argument"
  // is a role that may repeat. For "then" the same call fails, as OrderAndTargets shows.
  EXPECT_EQ(*g.one(1, "argument", true), std::optional<int64_t>(3));
  // The flag decides what an absent role means: an empty optional when it is not required, an
  // error when it is.
  EXPECT_EQ(*g.one(1, "body", false), std::optional<int64_t>());
  EXPECT_EQ(g.one(1, "body", true).error().Text(), "universal node 1 lacks required \"body\" child");
  EXPECT_EQ(*g.oneRelationNode(1, "call.calls", true), std::optional<int64_t>(2));
  EXPECT_EQ(g.oneRelationNode(1, "control.true", true).error().Text(),
            "universal node 1 lacks required relation \"control.true\"");
  // With no roles allowed, both "callee" and "argument" are out of place. The error names one of
  // them, "argument", although the callee was added first.
  EXPECT_EQ(g.rejectOtherRoles(1, {}).Text(), "universal node 1 has unsupported syntax role \"argument\"");
  EXPECT_FALSE(g.rejectOtherRoles(3, {}));
  // Node 1 has neither a "then" nor a "body" child, so the search falls back to its first child,
  // the callee. If a listed role is present, its first child is returned, and a node without
  // children gives an empty optional.
  EXPECT_EQ(*g.firstChild(1, {"then", "body"}), std::optional<int64_t>(2));
  EXPECT_EQ(*g.firstChild(1, {"argument"}), std::optional<int64_t>(3));
  EXPECT_EQ(*g.firstChild(3, {}), std::optional<int64_t>());
}

TEST(ExecutionGraphAccessors, OrderAndTargets) {
  // The graph is filled by hand and skips the constructor, so it can hold combinations that the
  // constructor would refuse, such as two "then" children.
  uastExecutionGraph g;
  UniversalASTDocument doc;
  doc.Relations = {};
  auto child = [](int64_t id, std::string role, int64_t ordinal) {
    universalChild c;
    c.ID = id;
    c.Meta.Role = std::move(role);
    c.Meta.Ordinal = ordinal;
    return c;
  };
  g.document = &doc;
  g.children[1]["then"] = {child(7, "then", 1)};
  g.children[1]["condition"] = {child(3, "condition", 1)};
  g.children[1]["else"] = {child(9, "else", 0)};
  g.children[1]["then"].push_back(child(8, "then", 2));
  std::vector<int64_t> ids;
  for (const universalChild& c : g.orderedChildren(1)) ids.push_back(c.ID);
  // Children are sorted by ordinal across all roles, so "else" with ordinal 0 comes first. Nodes 3
  // and 7 share ordinal 1, and "condition" with the smaller id 3 goes before "then" with 7. Node 8
  // has ordinal 2 and is last.
  EXPECT_EQ(ids, (std::vector<int64_t>{9, 3, 7, 8}));
  // The flag false only allows the role to be absent; two children of a singular role are an error
  // all the same.
  EXPECT_EQ(g.one(1, "then", false).error().Text(), "universal node 1 role \"then\" must be singular");
  UniversalASTNode node;
  // Only node 4 is known to the graph. That makes a target of node 5 missing, while the "binding"
  // target fails earlier because of its domain, even though its id is also 4.
  g.nodes[4] = &node;
  g.relations[1]["binding.refers"] = {{"binding", "4"}};
  g.relations[1]["data.def_use"] = {{"node", "4"}, {"node", "5"}};
  g.relations[1]["type.has"] = {{"node", "4"}};
  EXPECT_EQ(g.relationNodes(1, "binding.refers").error().Text(),
            "relation \"binding.refers\" from node 1 does not target a node");
  EXPECT_EQ(g.relationNodes(1, "data.def_use").error().Text(), "relation \"data.def_use\" from node 1 has missing target");
  EXPECT_EQ(*g.relationNodes(1, "type.has"), std::vector<int64_t>{4});
  // A node without an entry in the relation table gives an empty list and not an error.
  EXPECT_TRUE(g.relationNodes(2, "type.has")->empty());
  // Naming the same node twice still counts as two targets. Repeats are not merged before the
  // check for a single one.
  g.relations[1]["control.true"] = {{"node", "4"}, {"node", "4"}};
  EXPECT_EQ(g.oneRelationNode(1, "control.true", false).error().Text(),
            "universal node 1 relation \"control.true\" must be singular");
}

// The decoded records of a graph: a copy, a moved-to map and a map
// assigned from another keep every record after their source is gone (each
// has an arena of its own), and the records come in the order a plain hash
// map of the same ids gives, which the passes that walk them rely on.
TEST(ExecutionGraphRecords, CopiesAndMovesOutliveTheirSourceInHashMapOrder) {
  const std::vector<int64_t> ids = {907, 3, 41, 12000, 5, 77, 1024, 2, 640, 333, 9, 10001};
  auto fill = [&](DecodedRecordMap& m) {
    m.reserve(4);  // rehashes while filling
    for (int64_t id : ids) {
      universalDecodedCommon& c = m[id];
      c.ID = id;
      c.Kind = "kind-" + std::to_string(id) + std::string(40, 'k');  // past the inline text
      c.Attributes["a"] = json::Value::String(std::to_string(id));
    }
  };
  // The iteration order of a hash map depends on its bucket count and on how it was filled. The
  // plain map therefore gets the same reserve and the same ids in the same sequence as the record
  // map.
  std::unordered_map<int64_t, int> plain;
  plain.reserve(4);
  for (int64_t id : ids) plain[id] = 0;
  std::vector<int64_t> expected;
  for (const auto& [id, unused] : plain) expected.push_back(id);

  auto check = [&](const DecodedRecordMap& m) {
    std::vector<int64_t> seen;
    for (const auto& [id, c] : m) {
      seen.push_back(id);
      EXPECT_EQ(c.ID, id);
      EXPECT_EQ(c.Kind, "kind-" + std::to_string(id) + std::string(40, 'k'));
      EXPECT_EQ(c.Attributes.at("a").text(), std::to_string(id));
    }
    // Compares the sequence as well as the content, so a copy or move that keeps all records but
    // reorders them fails.
    EXPECT_EQ(seen, expected);
  };
  // The source lives on the heap so that it can be destroyed in the middle of the test, while the
  // maps made from it are still in use.
  auto source = std::make_unique<DecodedRecordMap>();
  fill(*source);
  check(*source);
  DecodedRecordMap copied(*source);
  DecodedRecordMap assigned;
  // Id 1 is not among the ids, so if the assignment kept this old record, it would show up in the
  // sequence that check compares.
  assigned[1].Kind = "dropped";
  assigned = *source;
  // The move has to come after the copy and the assignment, since the source can no longer be
  // relied on for its records afterwards.
  DecodedRecordMap moved(std::move(*source));
  // Destroys the source before any of the three maps is read. A record that still pointed into the
  // source's arena would now refer to freed memory.
  source.reset();
  check(copied);
  check(assigned);
  check(moved);
  DecodedRecordMap move_assigned;
  move_assigned = std::move(moved);
  { DecodedRecordMap gone = std::move(move_assigned); move_assigned = std::move(gone); }
  // The records have by now been moved out to a temporary map and back again. That temporary is
  // destroyed, so they must rest on storage owned by move_assigned.
  check(move_assigned);
}

}  // namespace
}  // namespace qm
