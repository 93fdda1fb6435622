// The canonical UAST for emission: which documents pass unchanged, the
// structural closure on the others, and the removal of top-level copies of
// function-body statements by span and by fingerprint.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "backend/exec/canonical.h"
#include "backend/exec/fragment_removal.h"
#include "backend/uast/construct.h"
#include "backend/uast/surface.h"
#include "support/json.h"

namespace qm {
namespace {

// Builds small python documents in which a top-level statement may repeat a statement of a
// function body, and checks when that copy is dropped. Program supplies a seven-node base whose
// node IDs equal their positions in Nodes, and the tests vary its spans, fields, roles or
// metadata. The canonicalUniversalAST tests ask whether a document is touched at all, the removal
// tests which nodes go. Both functions work in place, so the tests look at the same document
// before and after.
json::Value J(std::string_view text) {
  auto v = json::Parse(text);
  EXPECT_TRUE(v.ok()) << text;
  return v.ok() ? *v : json::Value();
}

UniversalASTNode N(int64_t id, std::string structural, std::string kind, std::string_view extra = "{}",
                   int64_t spanStart = -1) {
  UniversalASTNode n;
  n.ID = id;
  n.StructuralKind = std::move(structural);
  n.Fields["kind"] = json::Value::String(std::move(kind));
  n.Fields["id"] = json::Value::Int(id);
  const json::Value more = J(extra);
  for (const json::Member& m : more.members()) n.Fields[m.first] = m.second;
  auto mask = universalFieldMask(n);
  EXPECT_TRUE(mask.ok());
  if (mask.ok()) n.FieldMask = *mask;
  if (spanStart >= 0) {
    n.Source = std::make_shared<SemanticSourceSpan>();
    n.Source->StartOffset = spanStart;
    n.Source->EndOffset = spanStart + 4;
    n.Source->StartLine = 2;
    n.Source->EndLine = 2;
  }
  return n;
}

// The ordinal is not counted per parent here. The caller supplies it, as with 0 and 1 for the two
// statements of root 0.
UniversalASTRelation Child(int64_t from, int64_t to, std::string role, int64_t ordinal = 0) {
  UniversalASTRelation r;
  r.Kind = "syntax.child";
  r.From = from;
  r.To = {"node", std::to_string(to)};
  r.Attributes["role"] = json::Value::String(std::move(role));
  r.Attributes["ordinal"] = json::Value::Int(ordinal);
  return r;
}

// Root 0 holds a function 1 whose body 2 holds the statement 3 (with a
// value 4); the root also holds statement `copy` 5 with value 6.
UniversalASTDocument Program(int64_t innerSpan, int64_t copySpan, std::string_view copyExtra = "{}") {
  UniversalASTDocument d = *NewUniversalASTDocument("python");
  d.Projection = "frontend_facts.v1";
  d.Nodes = {N(0, "Scope", "block"),
             N(1, "ClosureExpr", "function"),
             N(2, "Scope", "block", R"({"scope_id":1})"),
             N(3, "OperationExpr", "expression", R"({"name":"x"})", innerSpan),
             N(4, "LiteralExpr", "literal"),
             N(5, "OperationExpr", "expression", copyExtra, copySpan),
             N(6, "LiteralExpr", "literal")};
  // The relation from 5 to 6 must stay last: a removal case changes its role through back().
  d.Relations = {Child(0, 1, "statement", 0), Child(1, 2, "body"),        Child(2, 3, "statement"),
                 Child(3, 4, "expression"),   Child(0, 5, "statement", 1), Child(5, 6, "expression")};
  // A reference on node 5 shows whether removing a node also clears the contract references to it.
  SemanticContractReference ref;
  ref.NodeID = 5;
  d.ContractRefs = {ref};
  return d;
}

std::vector<int64_t> Ids(const UniversalASTDocument& d) {
  std::vector<int64_t> out;
  for (const UniversalASTNode& n : d.Nodes) out.push_back(n.ID);
  return out;
}

TEST(CanonicalUAST, Refusals) {
  EXPECT_EQ(canonicalUniversalAST(nullptr).error().Text(), "missing semantic program");
  SemanticProgram empty;
  EXPECT_EQ(canonicalUniversalAST(&empty).error().Text(), "semantic program has no canonical UniversalASTDocument");
}

TEST(CanonicalUAST, WhichDocumentsPassUnchanged) {
  struct Case {
    const char* name;
    std::string projection;
    std::map<std::string, std::string> metadata;
    bool surface;
    bool changed;
  };
  // A document passes untouched with the projection uast, with the CANONICALIZE_ONLY route if it
  // also has a surface, and with a graph merge if its inputs are listed. With just one half of
  // such a pair the closure runs.
  const std::vector<Case> cases = {
      {"canonicalize-only with its surface", "frontend_facts.v1", {{"frontend_route", "CANONICALIZE_ONLY"}}, true, false},
      {"canonicalize-only without a surface", "frontend_facts.v1", {{"frontend_route", "CANONICALIZE_ONLY"}}, false, true},
      {"another projection", "uast", {}, false, false},
      {"a graph merge with inputs", "frontend_facts.v1",
       {{"graph_merge", "uast-disjoint-namespace-v1"}, {"graph_merge_inputs", "a,b"}}, false, false},
      {"a graph merge without inputs is closed but not pruned", "frontend_facts.v1",
       {{"graph_merge", "uast-disjoint-namespace-v1"}}, false, true},
  };
  for (const Case& c : cases) {
    SemanticProgram program;
    // Equal spans make node 5 a removable copy, so a run that prunes shows it by going from seven
    // nodes to five.
    program.UniversalAST = std::make_shared<UniversalASTDocument>(Program(7, 7));
    program.UniversalAST->Projection = c.projection;
    program.UniversalAST->ContractRefs.clear();
    program.UniversalAST->Metadata = c.metadata;
    if (c.surface) {
      program.UniversalAST->Surface = std::make_shared<UniversalASTSurface>(NewUniversalASTSurface("python", "x"));
    }
    // Taken before the call, because the result points to the program's own document and no
    // untouched copy exists afterwards.
    const std::string before = *json::Marshal(*program.UniversalAST);
    auto got = canonicalUniversalAST(&program);
    ASSERT_TRUE(got.ok()) << c.name << ": " << got.error().Text();
    EXPECT_EQ(*got, program.UniversalAST.get()) << c.name;
    EXPECT_EQ(*json::Marshal(**got) != before, c.changed) << c.name;
    if (c.changed) {
      // The closure wrote scopes; a merge keeps its copy of the statement.
      EXPECT_TRUE((*got)->Nodes[3].Fields.count("scope_id")) << c.name;
      const bool merge = c.metadata.count("graph_merge") > 0;
      EXPECT_EQ((*got)->Nodes.size(), merge ? 7u : 5u) << c.name;
    }
  }
}

TEST(FragmentRemoval, BySpanAndByFingerprint) {
  struct Case {
    const char* name;
    UniversalASTDocument doc;
    std::vector<int64_t> want;
  };
  // Here node 5 holds function 1 itself, so the statement it matches lies inside it. Removing its
  // subtree would take the original along with the copy.
  UniversalASTDocument declaration = Program(7, 7);
  declaration.Relations.push_back(Child(5, 1, "value"));
  // The declaration repeats a statement of function 1's body and holds a
  // function 7 of its own: a nested definition copied to the top level.
  UniversalASTDocument nestedCopy = Program(7, 7);
  nestedCopy.Nodes.push_back(N(7, "ClosureExpr", "function"));
  nestedCopy.Relations.push_back(Child(5, 7, "value"));
  // The same without spans: a declaration is never matched by its shape.
  UniversalASTDocument nestedCopyWithoutSpans = Program(-1, -1, R"({"name":"x"})");
  nestedCopyWithoutSpans.Nodes.push_back(N(7, "ClosureExpr", "function"));
  nestedCopyWithoutSpans.Relations.push_back(Child(5, 7, "value"));
  UniversalASTDocument noFunction = Program(7, 7);
  // Both the kind field and the structural kind change, so neither marks node 1 as a function any
  // longer.
  noFunction.Nodes[1].Fields["kind"] = json::Value::String("call");
  noFunction.Nodes[1].StructuralKind = "CallExpr";
  UniversalASTDocument merged = Program(7, 7);
  merged.Metadata["graph_merge"] = "uast-disjoint-namespace-v1";
  UniversalASTDocument roleDiffers = Program(-1, -1, R"({"name":"x"})");
  roleDiffers.Relations.back().Attributes["role"] = json::Value::String("value");
  // When both statements have spans, the spans decide: in the first case node 3 has a name and
  // node 5 has none, yet 5 goes. Without spans the shape of the subtree decides, leaving out id
  // and scope_id. A scope_id of 9 on one side does not matter, but name y against x does, and so
  // does a child role of value against expression. A span on the copy alone gives no match
  // although the shapes agree.
  std::vector<Case> cases = {
      {"same span: removed with its subtree", Program(7, 7), {0, 1, 2, 3, 4}},
      {"another span: stays", Program(7, 8), {0, 1, 2, 3, 4, 5, 6}},
      {"a statement holding a function is a declaration", declaration, {0, 1, 2, 3, 4, 5, 6}},
      {"a declaration repeating another function's statement: removed", nestedCopy, {0, 1, 2, 3, 4}},
      {"a declaration without a span: stays", nestedCopyWithoutSpans, {0, 1, 2, 3, 4, 5, 6, 7}},
      {"no function: nothing removed", noFunction, {0, 1, 2, 3, 4, 5, 6}},
      {"a graph merge: nothing removed", merged, {0, 1, 2, 3, 4, 5, 6}},
      {"no spans, equal but for id and scope: removed", Program(-1, -1, R"({"name":"x","scope_id":9})"),
       {0, 1, 2, 3, 4}},
      {"no spans, another field value: stays", Program(-1, -1, R"({"name":"y"})"), {0, 1, 2, 3, 4, 5, 6}},
      {"no spans, a child in another role: stays", roleDiffers, {0, 1, 2, 3, 4, 5, 6}},
      {"a span only on the copy: stays", Program(-1, 7, R"({"name":"x"})"), {0, 1, 2, 3, 4, 5, 6}},
  };
  for (Case& c : cases) {
    removeDuplicateFunctionRootFragments(&c.doc);
    EXPECT_EQ(Ids(c.doc), c.want) << c.name;
    // The removal cases end with the five nodes 0 to 4 and the others with seven or eight, so the
    // size tells them apart.
    const bool removed = c.want.size() == 5;
    EXPECT_EQ(c.doc.ContractRefs.empty(), removed) << c.name;
    for (const UniversalASTRelation& r : c.doc.Relations) {
      if (removed) EXPECT_TRUE(r.From != 5 && r.To.ID != "5" && r.To.ID != "6") << c.name;
    }
  }
  removeDuplicateFunctionRootFragments(nullptr);
}

TEST(FragmentRemoval, DeepCopiesAreFoundWithoutACallStack) {
  // A function whose body is a chain of unary operations 100,000 deep, and
  // the same chain again at the top level, without spans: the copy goes.
  constexpr int64_t kDepth = 100000;
  UniversalASTDocument d = *NewUniversalASTDocument("python");
  auto add = [&](int64_t id, const char* structural, const char* kind) {
    UniversalASTNode n;
    n.ID = id;
    n.StructuralKind = structural;
    n.Fields["kind"] = json::Value::String(kind);
    d.Nodes.push_back(std::move(n));
  };
  add(0, "Scope", "block");
  add(1, "ClosureExpr", "function");
  d.Relations.push_back(Child(0, 1, "statement", 0));
  for (int64_t chain = 0; chain < 2; ++chain) {
    // A chain takes kDepth + 1 IDs, the last for its literal. The first starts at 2 and the second
    // at 100,003, so they do not overlap.
    const int64_t base = 2 + chain * (kDepth + 1);
    for (int64_t k = 0; k <= kDepth; ++k) {
      add(base + k, "OperationExpr", k == kDepth ? "literal" : "unary");
      if (k > 0) d.Relations.push_back(Child(base + k - 1, base + k, "value"));
    }
    d.Relations.push_back(chain == 0 ? Child(1, base, "body") : Child(0, base, "statement", 1));
  }
  // Node 2 heads the first chain, so this fingerprint covers 100,001 nodes and still has 64
  // characters.
  auto print = uastNodeFingerprint(d, 2);
  ASSERT_TRUE(print.ok()) << print.error().Text();
  EXPECT_EQ(print->size(), 64u);
  removeDuplicateFunctionRootFragments(&d);
  // What stays is the root, the function and the first chain: 2 + 100,001 = 100,003 nodes, the
  // last with ID 100,002.
  EXPECT_EQ(d.Nodes.size(), static_cast<std::size_t>(kDepth + 3));
  EXPECT_EQ(d.Nodes.back().ID, kDepth + 2);
}

TEST(FragmentRemoval, FingerprintFailures) {
  UniversalASTDocument d = Program(-1, -1);
  // The walk from 5 goes through 6 and then meets an ID without a node. Asked directly, the
  // fingerprint returns this as an error; the removal below has no result to report it in and
  // leaves the nodes alone.
  d.Relations.push_back(Child(6, 99, "value"));
  EXPECT_EQ(uastNodeFingerprint(d, 5).error().Text(), "syntax child node 99 missing");
  // The copy whose fingerprint fails stays.
  removeDuplicateFunctionRootFragments(&d);
  EXPECT_EQ(d.Nodes.size(), 7u);
}

}  // namespace
}  // namespace qm
