// The structural closure (scopes, evaluation order, control edges, binding
// resolution, relation order) and `put`, the masked field writer.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "backend/uast/construct.h"
#include "backend/uast/field_put.h"
#include "backend/uast/structural_closure.h"
#include "uast_builders.h"

namespace qm {
namespace {

using namespace testuast;

// A node of structural kind `structural` and semantic kind `kind` with its
// computed field mask; `extra` is a JSON object text of further fields.
UniversalASTNode M(int64_t id, std::string structural, std::string kind, std::string_view extra = "{}") {
  // Node comes from the builders and leaves the mask empty, so a node built with it directly would
  // have no permitted fields listed. M fills the mask in after the fields are set.
  UniversalASTNode n = Node(id, std::move(structural));
  // An empty `kind` leaves the field out instead of storing an empty text.
  if (!kind.empty()) n.Fields["kind"] = Text(std::move(kind));
  const json::Value more = J(extra);
  // Plain assignment lets `extra` replace a field that is already set, "kind" included.
  for (const json::Member& m : more.members()) n.Fields[m.first] = m.second;
  // The mask depends on the structural kind alone here: computed once.
  static std::map<std::string, std::vector<std::string>> masks;
  auto known = masks.find(n.StructuralKind);
  if (known == masks.end()) {
    // The mask is computed from the first node seen of a structural kind and reused for later
    // ones. If it came to depend on other fields, the cache key would have to include them.
    auto mask = universalFieldMask(n);
    EXPECT_TRUE(mask.ok()) << n.StructuralKind;
    // A failed mask is cached as an empty list, so the failure is reported once per kind and the
    // failed result is never dereferenced.
    known = masks.emplace(n.StructuralKind, mask.ok() ? *mask : std::vector<std::string>{}).first;
  }
  n.FieldMask = known->second;
  return n;
}

// A negative `scope` means the block carries no "scope_id" at all, which is different from
// `Block(id, 0)`. Block(4, 7) yields the extra text {"scope_id":7}.
UniversalASTNode Block(int64_t id, int64_t scope = -1) {
  return M(id, "Scope", "block", scope < 0 ? "{}" : "{\"scope_id\":" + std::to_string(scope) + "}");
}
// The name is spliced into JSON text without escaping, so it must not contain quotes or
// backslashes.
UniversalASTNode Ident(int64_t id, const std::string& name) {
  return M(id, "SymbolRef", "identifier", R"({"name":")" + name + "\"}");
}
// Same semantic kind and fields as Ident. The structural kind "Binding" is what makes the closure
// treat the node as a declaration rather than a reference.
UniversalASTNode Param(int64_t id, const std::string& name) {
  return M(id, "Binding", "identifier", R"({"name":")" + name + "\"}");
}
UniversalASTNode Lit(int64_t id) { return M(id, "LiteralExpr", "literal"); }
// Carries no name of its own. The tests rely on the closure taking it from the identifier in the
// "target" role.
UniversalASTNode Assign(int64_t id) { return M(id, "AssignStmt", "assign"); }

// Every relation but the syntax tree, in list order, as "kind from>domain:id".
std::vector<std::string> Derived(const UniversalASTDocument& doc) {
  // Relations that a test put into the document itself are listed too, not just those the closure
  // added. ExistingRelationsWin and Failures depend on that.
  std::vector<std::string> out;
  for (const UniversalASTRelation& r : doc.Relations) {
    if (r.Kind == "syntax.child") continue;
    out.push_back(r.Kind + " " + std::to_string(r.From) + ">" + r.To.Domain + ":" + r.To.ID);
  }
  return out;
}

// Node id -> the "scope_id" text ("-" when absent), for the listed ids.
std::string Scopes(const UniversalASTDocument& doc) {
  // Follows the order of doc.Nodes and puts a space after each entry, the last one included, so an
  // expected string must end with a space: "0=0 1=0 ".
  std::string out;
  for (const UniversalASTNode& n : doc.Nodes) {
    auto it = n.Fields.find("scope_id");
    out += std::to_string(n.ID) + "=" + (it == n.Fields.end() ? "-" : *json::Write(it->second)) + " ";
  }
  return out;
}

bool Has(const std::vector<std::string>& list, const std::string& item) {
  // Compares whole strings, so "binding.refers 1>binding:1" is not found in a list that holds just
  // "binding.refers 1>binding:10".
  return std::find(list.begin(), list.end(), item) != list.end();
}

UniversalASTDocument Doc(std::vector<UniversalASTNode> nodes, std::vector<UniversalASTRelation> relations) {
  // Nodes and relations arrive by value, so the closure changes the document's own copies and a
  // const case table can be reused.
  UniversalASTDocument doc = NewDoc();
  doc.Nodes = std::move(nodes);
  doc.Relations = std::move(relations);
  return doc;
}

// An Error tests true when something failed, so EXPECT_FALSE here means the null document was
// accepted without an error.
TEST(StructuralClosure, MissingDocumentIsAccepted) { EXPECT_FALSE(appendFrontendStructuralClosure(nullptr)); }

TEST(StructuralClosure, AssignmentAndReferenceInTheRootScope) {
  // 0 block { 1: x = 3 ; 4: x }
  UniversalASTDocument doc = Doc({Block(0), Assign(1), Ident(2, "x"), Lit(3), Ident(4, "x")},
                                 {Child(0, 1, "statement", 0), Child(0, 4, "statement", 1), Child(1, 2, "target", 0),
                                  Child(1, 3, "value", 0)});
  // ASSERT rather than EXPECT: after a failure the document may be half finished and the checks
  // below would only add noise.
  ASSERT_FALSE(appendFrontendStructuralClosure(&doc));
  // The list is compared whole, so an extra or misplaced relation fails as well. Node 2 is the
  // assignment's target and gets no "binding.refers", while node 4 reads x and points back to node
  // 1. "data.def_use" runs from the use to the definition, and "evaluation.before" links statement
  // 0 to statement 1.
  EXPECT_EQ(Derived(doc), (std::vector<std::string>{"binding.declares 1>binding:1", "binding.refers 4>binding:1",
                                                   "data.def_use 4>node:1", "evaluation.before 1>node:4",
                                                   "name.resolves 4>binding:1"}));
  // No node had a "scope_id" before the call. The unnumbered root block becomes scope 0 and its
  // descendants inherit it.
  EXPECT_EQ(Scopes(doc), "0=0 1=0 2=0 3=0 4=0 ");
  // Assign(1) was built without a name, so this "x" was taken from its target, node 2.
  EXPECT_EQ(*json::Write(doc.Nodes[1].Fields.at("name")), "\"x\"");
  // The syntax tree stays, sorted among the others by kind.
  EXPECT_EQ(doc.Relations.size(), 9u);
}

// Each case is a small tree with relations that must or must not appear. Unlike the exact
// comparison above, relations named in neither list are ignored, so a case states just the rule it
// is about.
TEST(StructuralClosure, ResolutionTable) {
  struct Case {
    const char* name;
    std::vector<UniversalASTNode> nodes;
    std::vector<UniversalASTRelation> relations;
    std::vector<std::string> want;     // relations that must be present
    std::vector<std::string> refused;  // relations that must be absent
  };
  // In the first case nodes 2 and 5 both define x in scope 0, and reference 1 gets 5 because 5 >
  // 2, although both come after it. In the second, block 4 opens scope 7 below scope 0: reference
  // 9 finds node 5 in scope 7, while reference 10 stands in scope 0 and finds node 1. None of
  // these documents holds a binding number beforehand, so the expected numbers equal the defining
  // node ids.
  const std::vector<Case> cases = {
      {"two assignments in one scope: the greater node id wins, even after the reference",
       {Block(0), Ident(1, "x"), Assign(2), Ident(3, "x"), Lit(4), Assign(5), Ident(6, "x"), Lit(7)},
       {Child(0, 1, "statement", 0), Child(0, 2, "statement", 1), Child(0, 5, "statement", 2),
        Child(2, 3, "target", 0), Child(2, 4, "value", 0), Child(5, 6, "target", 0), Child(5, 7, "value", 0)},
       {"binding.refers 1>binding:5", "data.def_use 1>node:5"},
       {"binding.refers 1>binding:2", "binding.refers 3>binding:5", "binding.refers 6>binding:5"}},
      {"an inner block's assignment shadows the outer one inside the block only",
       {Block(0), Assign(1), Ident(2, "x"), Lit(3), Block(4, 7), Assign(5), Ident(6, "x"), Lit(8), Ident(9, "x"),
        Ident(10, "x")},
       {Child(0, 1, "statement", 0), Child(0, 4, "statement", 1), Child(0, 10, "statement", 2),
        Child(1, 2, "target", 0), Child(1, 3, "value", 0), Child(4, 5, "statement", 0), Child(4, 9, "statement", 1),
        Child(5, 6, "target", 0), Child(5, 8, "value", 0)},
       {"binding.refers 9>binding:5", "binding.refers 10>binding:1", "scope.parent 4>scope:0"},
       {"binding.refers 9>binding:1", "binding.refers 10>binding:5"}},
      {"a parameter of one function is invisible from a sibling function",
       {Block(0), M(1, "FunctionDecl", "function", R"({"name":"f"})"), Param(2, "a"), Block(3, 1), Ident(4, "a"),
        M(5, "FunctionDecl", "function", R"({"name":"g"})"), Block(6, 2), Ident(7, "a")},
       {Child(0, 1, "statement", 0), Child(0, 5, "statement", 1), Child(1, 2, "parameter", 0), Child(1, 3, "body", 0),
        Child(3, 4, "statement", 0), Child(5, 6, "body", 0), Child(6, 7, "statement", 0)},
       {"binding.refers 4>binding:2", "binding.declares 2>binding:2", "binding.declares 1>binding:1"},
       {"binding.refers 7>binding:2"}},
      {"a default value sees the parameters unless defaults evaluate at definition",
       {Block(0), M(1, "FunctionDecl", "function"), Param(2, "a"), Param(3, "b"), Ident(4, "a"), Block(5, 1)},
       {Child(0, 1, "statement", 0), Child(1, 2, "parameter", 0), Child(1, 3, "parameter", 1),
        Child(3, 4, "default", 0), Child(1, 5, "body", 0)},
       {"binding.refers 4>binding:2"},
       {}},
      {"with definition-time defaults the default value does not see the parameters",
       {Block(0), M(1, "FunctionDecl", "function", R"({"operation":{"semantics":{},"default_evaluation":"definition"}})"),
        Param(2, "a"), Param(3, "b"), Ident(4, "a"), Block(5, 1)},
       {Child(0, 1, "statement", 0), Child(1, 2, "parameter", 0), Child(1, 3, "parameter", 1),
        Child(3, 4, "default", 0), Child(1, 5, "body", 0)},
       {},
       {"binding.refers 4>binding:2"}},
      {"a declaration with an empty name defines nothing; an assignment's single target is no reference",
       {Block(0), M(1, "VariableDecl", "binding", R"({"name":""})"), Assign(2), Ident(3, "y"), Lit(4)},
       {Child(0, 1, "statement", 0), Child(0, 2, "statement", 1), Child(2, 3, "target", 0), Child(2, 4, "value", 0)},
       {"binding.declares 2>binding:2"},
       {"binding.declares 1>binding:1", "binding.refers 3>binding:2"}},
      {"a relation the basis does not allow at the source is left out",
       {Block(0), M(1, "AssignStmt", "if"), Lit(2), Lit(3)},
       {Child(0, 1, "statement", 0), Child(1, 2, "then", 0), Child(1, 3, "else", 0)},
       {},
       {"control.true 1>node:2", "control.false 1>node:3"}},
      {"branches of an if",
       {Block(0), M(1, "IfStmt", "if"), Lit(2), Lit(3)},
       {Child(0, 1, "statement", 0), Child(1, 2, "then", 0), Child(1, 3, "else", 0)},
       {"control.true 1>node:2", "control.false 1>node:3"},
       {}},
      {"operands in order: the last value operand before the first argument",
       {Block(0), M(1, "CallExpr", "call"), M(2, "OperationExpr", "expression"), M(3, "OperationExpr", "expression"),
        M(4, "OperationExpr", "expression")},
       {Child(0, 1, "statement", 0), Child(1, 4, "argument", 1), Child(1, 3, "argument", 0), Child(1, 2, "value", 0)},
       {"evaluation.before 2>node:3", "evaluation.before 3>node:4"},
       {"evaluation.before 2>node:4"}},
      {"without a root block node 0 roots the walk",
       {M(0, "CallExpr", "call"), M(1, "OperationExpr", "expression"), M(2, "OperationExpr", "expression")},
       {Child(0, 1, "value", 0), Child(0, 2, "argument", 0)},
       {"evaluation.before 1>node:2"},
       {}},
  };
  for (const Case& c : cases) {
    // The cases are const, so the closure works on a copy.
    UniversalASTDocument doc = Doc(c.nodes, c.relations);
    Error err = appendFrontendStructuralClosure(&doc);
    // Ends the whole test, not just this case, so the cases after it do not run.
    ASSERT_FALSE(err) << c.name << ": " << err.Text();
    const std::vector<std::string> got = Derived(doc);
    // EXPECT lets one run report all missing and unexpected relations of a case together.
    for (const std::string& w : c.want) EXPECT_TRUE(Has(got, w)) << c.name << ": missing " << w;
    for (const std::string& r : c.refused) EXPECT_FALSE(Has(got, r)) << c.name << ": unexpected " << r;
    // Every document the closure finishes passes the full check.
    EXPECT_FALSE(validateUniversalASTDocument(&doc)) << c.name;
  }
}

TEST(StructuralClosure, ExistingRelationsWin) {
  // An existing evaluation order stops all derived order; an existing
  // binding relation from a node stops the derived one of that kind.
  UniversalASTDocument doc =
      Doc({Block(0), Assign(1), Ident(2, "x"), Lit(3), Ident(4, "x"), Ident(5, "x")},
          {Child(0, 1, "statement", 0), Child(0, 4, "statement", 1), Child(0, 5, "statement", 2),
           Child(1, 2, "target", 0), Child(1, 3, "value", 0), Rel("evaluation.before", 4, "node", "5"),
           Rel("binding.refers", 4, "binding", "99")});
  ASSERT_FALSE(appendFrontendStructuralClosure(&doc));
  const std::vector<std::string> got = Derived(doc);
  // Statements 0 and 1 of the root block would otherwise give this relation, as in the first test.
  // The supplied 4>5 suppresses it although it concerns a different pair.
  EXPECT_FALSE(Has(got, "evaluation.before 1>node:4"));
  // The supplied relation is kept as it stands, even though no node here declares binding 99.
  EXPECT_TRUE(Has(got, "binding.refers 4>binding:99"));
  // The document numbers a binding 99 already: the assignment's binding is
  // numbered above it, not by its node id.
  EXPECT_FALSE(Has(got, "binding.refers 4>binding:100"));
  // The block applies per relation kind: node 4 already has a "binding.refers", but its
  // "name.resolves" is still derived and points to the real definition.
  EXPECT_TRUE(Has(got, "name.resolves 4>binding:100"));
  // Node 5 reads the same name without a supplied relation, so it gets the derived one.
  EXPECT_TRUE(Has(got, "binding.refers 5>binding:100"));
  EXPECT_TRUE(Has(got, "binding.declares 1>binding:100"));
}

// Binding numbers the document already holds (as the evidence writes them,
// numbered from 0 in binding order) and those the closure adds never name
// two definitions: a function's node id equal to a local's evidence number
// made references to the local read as the function.
TEST(StructuralClosure, NumbersNeverNameTwoDefinitions) {
  // 0 block { 1: f = function(2: v) 3 { 4: a = 5; 6: t = 7 v + 8 a; return 9 t } ; 10 f }
  auto build = [](std::vector<UniversalASTRelation> evidence) {
    // The tree from the comment above. Nodes 12 and 13 are the targets that name assignments 4 and
    // 6, and node 11 is the return statement.
    std::vector<UniversalASTRelation> relations = {
        Child(0, 1, "statement", 0), Child(0, 10, "statement", 1), Child(1, 2, "parameter", 0),
        Child(1, 3, "body", 0),      Child(3, 4, "statement", 0),  Child(3, 6, "statement", 1),
        Child(3, 11, "statement", 2), Child(4, 12, "target", 0),   Child(4, 5, "value", 0),
        Child(6, 13, "target", 0),   Child(6, 14, "value", 0),     Child(14, 7, "left", 0),
        Child(14, 8, "right", 0),    Child(11, 9, "expression", 0)};
    // Moving is fine here because `evidence` is a copy made for this call; the case table keeps
    // its own.
    for (UniversalASTRelation& r : evidence) relations.push_back(std::move(r));
    return Doc({Block(0), M(1, "FunctionDecl", "function", R"({"name":"f"})"), Param(2, "v"), Block(3, 1),
                Assign(4), Lit(5), Assign(6), Ident(7, "v"), Ident(8, "a"), Ident(9, "t"), Ident(10, "f"),
                M(11, "ReturnStmt", "return"), Ident(12, "a"), Ident(13, "t"), M(14, "OperationExpr", "binary")},
               std::move(relations));
  };
  struct Case {
    const char* name;
    std::vector<UniversalASTRelation> evidence;
    // The expectation is a name, not a number, so the test holds however the closure picks free
    // numbers.
    std::map<int64_t, std::string> want;  // reference node -> name of the definition its number declares
  };
  // In the second case the evidence gives a (node 4) number 1 and t (node 6) number 2, which are
  // also the node ids of f and v. Those two then need other numbers. The third case swaps the
  // evidence numbers and leaves the references to the closure.
  const std::vector<Case> cases = {
      {"no numbers yet: node ids", {}, {{7, "v"}, {8, "a"}, {9, "t"}, {10, "f"}}},
      {"evidence numbers 1 and 2 equal the function's and the parameter's node ids",
       {Rel("binding.declares", 4, "binding", "1"), Rel("binding.declares", 6, "binding", "2"),
        Rel("binding.refers", 8, "binding", "1"), Rel("binding.refers", 9, "binding", "2")},
       {{7, "v"}, {8, "a"}, {9, "t"}, {10, "f"}}},
      {"evidence declares, the closure resolves the reference",
       {Rel("binding.declares", 4, "binding", "2"), Rel("binding.declares", 6, "binding", "1")},
       {{7, "v"}, {8, "a"}, {9, "t"}, {10, "f"}}},
  };
  for (const Case& c : cases) {
    UniversalASTDocument doc = build(c.evidence);
    Error err = appendFrontendStructuralClosure(&doc);
    ASSERT_FALSE(err) << c.name << ": " << err.Text();
    // Keeps a list per number rather than a single node, so that a number declared twice stays
    // visible.
    std::map<std::string, std::vector<int64_t>> declarers;  // binding number -> declaring nodes
    std::map<int64_t, std::string> refers;                 // reference node -> binding number
    for (const UniversalASTRelation& r : doc.Relations) {
      // Target ids are texts that repeat across domains: "1" can be a node, a scope or a binding.
      // Without this filter they would be mixed up.
      if (r.To.Domain != "binding") continue;
      if (r.Kind == "binding.declares") declarers[r.To.ID].push_back(r.From);
      if (r.Kind == "binding.refers") refers[r.From] = r.To.ID;
    }
    for (const auto& [number, nodes] : declarers) {
      EXPECT_EQ(nodes.size(), 1u) << c.name << ": binding " << number << " declared by several nodes";
    }
    // Declaring node to name, matching the tree in `build`. It must change together with that
    // tree.
    const std::map<int64_t, std::string> names = {{1, "f"}, {2, "v"}, {4, "a"}, {6, "t"}};
    for (const auto& [ref, name] : c.want) {
      // Checked first because `refers[ref]` on a missing key would insert an empty number and hide
      // the cause.
      ASSERT_TRUE(refers.count(ref)) << c.name << ": node " << ref << " refers to no binding";
      auto declared = declarers.find(refers[ref]);
      ASSERT_TRUE(declared != declarers.end()) << c.name << ": binding " << refers[ref] << " is declared nowhere";
      // Two steps lead to the name. In the second case reference 8 holds number "1", which node 4
      // declares, and node 4 is a. If f had kept number 1 too, node 1 could come first and the
      // name would read f.
      EXPECT_EQ(names.at(declared->second.front()), name) << c.name << ": node " << ref;
    }
    // The document now holds both evidence and derived numbers, and a second run must accept them.
    ASSERT_FALSE(appendFrontendStructuralClosure(&doc)) << c.name;
  }
}

TEST(StructuralClosure, SortsTargetIdsAsText) {
  std::vector<UniversalASTNode> nodes{Block(0)};
  std::vector<UniversalASTRelation> relations;
  // Ten statements are needed so that ids with one and two digits both occur.
  for (int64_t id = 1; id <= 10; ++id) {
    nodes.push_back(Lit(id));
    relations.push_back(Child(0, id, "statement", id));
  }
  // The structural kind must be IfStmt. The resolution table shows that the basis allows no
  // "control.true" from an AssignStmt.
  nodes.push_back(M(11, "IfStmt", "if"));
  relations.push_back(Child(0, 11, "statement", 11));
  // Nodes 9 and 10 are already children of the block and get the if as a second parent. Their
  // ordinals 0 and 1 favour 9 first, so the ordinals cannot produce the expected order.
  relations.push_back(Child(11, 9, "then", 0));
  relations.push_back(Child(11, 10, "then", 1));
  UniversalASTDocument doc = Doc(nodes, relations);
  ASSERT_FALSE(appendFrontendStructuralClosure(&doc));
  std::vector<std::string> trues;
  for (const std::string& r : Derived(doc)) {
    // rfind with position 0 can match only at the start, which makes it a prefix test.
    if (r.rfind("control.true", 0) == 0) trues.push_back(r);
  }
  // As text "10" sorts before "9", because '1' is less than '9'. Numeric order would give the
  // reverse.
  EXPECT_EQ(trues, (std::vector<std::string>{"control.true 11>node:10", "control.true 11>node:9"}));
}

TEST(StructuralClosure, TwiceIsOnce) {
  UniversalASTDocument doc =
      Doc({Block(0), M(1, "FunctionDecl", "function", R"({"name":"f"})"), Param(2, "a"), Block(3, 4), Assign(4),
           Ident(5, "b"), Ident(6, "a"), Ident(7, "f"), Block(8, 9), Ident(9, "b")},
          {Child(0, 1, "statement", 0), Child(0, 7, "statement", 1), Child(1, 2, "parameter", 0), Child(1, 3, "body", 0),
           Child(3, 4, "statement", 0), Child(3, 8, "statement", 1), Child(4, 5, "target", 0), Child(4, 6, "value", 0),
           Child(8, 9, "statement", 0)});
  ASSERT_FALSE(appendFrontendStructuralClosure(&doc));
  // The serialized document covers fields and relation order as well, so a duplicate or reordered
  // relation on the second run would show.
  const std::string once = *json::Marshal(doc);
  ASSERT_FALSE(appendFrontendStructuralClosure(&doc));
  EXPECT_EQ(*json::Marshal(doc), once);
  // These three checks make sure that real relations were derived, since two runs that add nothing
  // would also be equal. Block 8 opens scope 9 inside block 3's scope 4.
  EXPECT_TRUE(Has(Derived(doc), "scope.parent 8>scope:4"));
  // Reference 9 finds no b in scope 9 and goes up to scope 4, where assignment 4 defines it. Scope
  // 4 and node 4 merely share a number.
  EXPECT_TRUE(Has(Derived(doc), "binding.refers 9>binding:4"));
  EXPECT_TRUE(Has(Derived(doc), "binding.refers 7>binding:1"));
}

TEST(StructuralClosure, ScopeChainThatLoopsEnds) {
  // Block 1 opens scope 5; block 2 below it has no number (scope 0), which
  // makes 0's parent 5 and 5's parent 0. The walks up the chain end, and
  // the references still resolve.
  UniversalASTDocument doc =
      Doc({Block(0), Block(1, 5), Block(2), Ident(3, "x"), Assign(4), Ident(5, "x"), Lit(6), Ident(7, "nothing")},
          {Child(0, 1, "statement", 0), Child(0, 4, "statement", 1), Child(1, 2, "statement", 0),
           Child(2, 3, "statement", 0), Child(2, 7, "statement", 1), Child(4, 5, "target", 0),
           Child(4, 6, "value", 0)});
  // Would hang rather than fail if a walk up the chain did not notice that it had come back to a
  // scope.
  ASSERT_FALSE(appendFrontendStructuralClosure(&doc));
  EXPECT_TRUE(Has(Derived(doc), "binding.refers 3>binding:4"));
  // No node defines "nothing", so the lookup cannot stop early at a match. This is the reference
  // that drives the search round the loop between scopes 0 and 5.
  EXPECT_FALSE(Has(Derived(doc), "binding.refers 7>binding:4"));
}

TEST(StructuralClosure, SyntaxCycleBelowAParameterEnds) {
  UniversalASTDocument doc =
      Doc({Block(0), M(1, "FunctionDecl", "function"), Param(2, "a"), M(3, "OperationExpr", "expression"),
           M(4, "OperationExpr", "expression"), Block(5, 1)},
          {Child(0, 1, "statement", 0), Child(1, 2, "parameter", 0), Child(1, 5, "body", 0), Child(2, 3, "default", 0),
           Child(3, 4, "argument", 0), Child(4, 3, "argument", 0)});
  // Nodes 3 and 4 are each other's child, so a walk that did not remember visited nodes would not
  // return.
  ASSERT_FALSE(appendFrontendStructuralClosure(&doc));
  // The parameter and its default subtree take scope 1 from the function's body block, while the
  // function node itself stays in the enclosing scope 0.
  EXPECT_EQ(Scopes(doc), "0=0 1=0 2=1 3=1 4=1 5=1 ");
}

TEST(StructuralClosure, Failures) {
  struct Case {
    const char* name;
    UniversalASTDocument doc;
    std::string want;
  };
  UniversalASTNode nameless = Lit(1);
  // Lit sets "kind", so it has to be removed to reach the missing-kind error.
  nameless.Fields.erase("kind");
  std::vector<Case> cases = {
      {"node without a semantic kind", Doc({Block(0), nameless}, {Child(0, 1, "statement", 0)}),
       "universal node 1 lacks semantic kind crosswalk"},
      {"syntax child to another domain", Doc({Block(0), Lit(1)}, {Rel("syntax.child", 0, "binding", "1", {{"role", Text("statement")}})}),
       "syntax child target is not a node"},
  };
  // Taken by mutable reference, because the relation is added to the case's document and the
  // closure then changes it.
  for (Case& c : cases) {
    // A stale scope relation that matches nothing in the tree. Its absence after the call shows
    // how far the closure got before it failed.
    c.doc.Relations.push_back(Rel("scope.parent", 0, "scope", "3"));
    Error err = appendFrontendStructuralClosure(&c.doc);
    ASSERT_TRUE(err) << c.name;
    EXPECT_EQ(err.Text(), c.want) << c.name;
    // The scope relations are removed before the failure.
    EXPECT_FALSE(Has(Derived(c.doc), "scope.parent 0>scope:3")) << c.name;
  }
}

TEST(StructuralClosure, DeepTreesUseNoCallStack) {
  // Deep enough that a walk using one call frame per level would be likely to exhaust an ordinary
  // thread stack.
  constexpr int64_t kDepth = 100000;
  // A chain of binary operations 100,000 deep below one statement.
  {
    std::vector<UniversalASTNode> nodes{Block(0)};
    std::vector<UniversalASTRelation> relations;
    for (int64_t id = 1; id <= kDepth; ++id) {
      nodes.push_back(M(id, "OperationExpr", "binary"));
      // Node 1 hangs from the block as a statement, and each later node is the left operand of the
      // one before it.
      relations.push_back(id == 1 ? Child(0, 1, "statement", 0) : Child(id - 1, id, "left", 0));
    }
    nodes.push_back(Ident(kDepth + 1, "x"));
    relations.push_back(Child(kDepth, kDepth + 1, "left", 0));
    UniversalASTDocument doc = Doc(std::move(nodes), std::move(relations));
    ASSERT_FALSE(appendFrontendStructuralClosure(&doc));
    // The last node is the identifier at the bottom, so this shows that the root's scope was
    // handed down through the whole chain.
    EXPECT_EQ(*json::Write(doc.Nodes.back().Fields.at("scope_id")), "0");
  }
  // Blocks nested 100,000 deep, each opening a scope, with a definition at
  // the top and a reference at the bottom.
  {
    std::vector<UniversalASTNode> nodes{Block(0), Assign(1), Ident(2, "x"), Lit(3)};
    std::vector<UniversalASTRelation> relations{Child(0, 1, "statement", 0), Child(1, 2, "target", 0),
                                                Child(1, 3, "value", 0)};
    int64_t parent = 0;
    for (int64_t k = 0; k < kDepth; ++k) {
      const int64_t id = 4 + k;
      // The node id doubles as the scope number. Ids start at 4, so the scopes are distinct and
      // none collides with the root's scope 0.
      nodes.push_back(Block(id, id));
      relations.push_back(Child(parent, id, "statement", 1));
      parent = id;
    }
    // Block ids run from 4 to 4 + kDepth - 1, which makes this the next free id, 100004.
    const int64_t ref = 4 + kDepth;
    nodes.push_back(Ident(ref, "x"));
    relations.push_back(Child(parent, ref, "statement", 0));
    UniversalASTDocument doc = Doc(std::move(nodes), std::move(relations));
    ASSERT_FALSE(appendFrontendStructuralClosure(&doc));
    // x is defined only in scope 0, so the lookup has to climb out of all 100,000 nested scopes to
    // find node 1.
    EXPECT_TRUE(Has(Derived(doc), "binding.refers " + std::to_string(ref) + ">binding:1"));
  }
}

TEST(Put, WritesOnlyMaskedFields) {
  UniversalASTNode node = Lit(1);
  // Drops the "kind" that Lit set, so the emptiness check below sees just what put writes.
  node.Fields.clear();
  // Replaces the computed mask, so the test does not depend on which fields the basis grants a
  // literal.
  node.FieldMask = {"kind", "value"};
  // A key the mask lacks leaves a node without a field map still without one.
  EXPECT_FALSE(put(node, "effects", std::vector<std::string>{"io"}));
  EXPECT_TRUE(node.Fields.empty());
  EXPECT_FALSE(put(node, "value", std::vector<std::string>{"a", "<b>"}));
  EXPECT_EQ(*json::Write(node.Fields.at("value")), R"(["a","\u003cb\u003e"])");
  // A second put replaces the value, even with one of another type; nothing is merged.
  EXPECT_FALSE(put(node, "value", std::string("replaced")));
  EXPECT_EQ(*json::Write(node.Fields.at("value")), R"("replaced")");
  // A value without a JSON encoding is refused and nothing changes.
  EXPECT_TRUE(put(node, "value", std::numeric_limits<double>::quiet_NaN()));
  EXPECT_EQ(*json::Write(node.Fields.at("value")), R"("replaced")");
  // putValue takes a ready JSON value, so a malformed number text such as 1.2.3 can reach it and
  // has to be refused there.
  EXPECT_TRUE(putValue(node, "value", json::Value::NumberText("1.2.3")));
  EXPECT_EQ(*json::Write(node.Fields.at("value")), R"("replaced")");
}

}  // namespace
}  // namespace qm
