// Merging programs: the graph join with its renumbering and shared
// contracts, its refusals, the finalisation, the statement route and the
// ordered union of module names.
#include <gtest/gtest.h>

#include <limits>

#include "../semantic/tree_builders.h"
#include "backend/model/statement.h"
#include "backend/modules/graph_merge.h"
#include "backend/semantic/new_program.h"
#include "backend/uast/contract_table.h"
#include "backend/uast/document.h"
#include "backend/uast/semantic_document.h"
#include "module_fixtures.h"

namespace qm {
namespace {

using namespace testuast;
using testmod::GraphProgram;

// Leaves the contract schema, table and references at their defaults, so a test that needs
// contracts adds them itself.
UniversalASTDocument Doc(std::vector<UniversalASTNode> nodes, std::vector<UniversalASTRelation> relations = {}) {
  UniversalASTDocument d;
  d.Nodes = std::move(nodes);
  d.Relations = std::move(relations);
  return d;
}

// An empty hash is accepted by the join, which fills it in; a hash that is given must match the
// canonical payload.
SemanticContract Contract(int64_t id, std::string kind, std::string payload, std::string hash = "") {
  SemanticContract c;
  c.ID = id;
  c.Kind = std::move(kind);
  c.Payload = J(payload);
  c.Hash = std::move(hash);
  return c;
}

// Keeps the storage order, so comparisons check the position of the nodes as well as their
// numbers.
std::vector<int64_t> Ids(const UniversalASTDocument& d) {
  std::vector<int64_t> ids;
  for (const auto& n : d.Nodes) ids.push_back(n.ID);
  return ids;
}

// Names are trimmed before they are compared, so " a" and "a " are one. The first occurrence fixes
// the position, and blank names vanish.
TEST(MergeModuleNames, OrderedTrimmedUnion) {
  EXPECT_EQ(mergeModuleNames({" a", "b", ""}, {"a ", "c", "b"}), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_TRUE(mergeModuleNames({}, {" ", ""}).empty());
}

// Source nodes are shifted by the destination's largest number plus one, here 5 + 1 = 6, so 0, 1,
// 2 become 6, 7, 8. The source root stays a node of its own and is linked as a statement of root
// 0.
TEST(GraphJoin, RootLinkAndNumbering) {
  // Number 5 stands second among four nodes, so neither the node count nor the last node gives the
  // right shift.
  UniversalASTDocument dst = Doc({Node(0, "Scope"), Node(5, "Scope"), Node(2, "Scope"), Node(3, "Scope")},
                                 {Child(0, 5, "statement", 0), Child(0, 2, "statement", 1), Child(0, 3, "statement", 2),
                                  Child(5, 2, "body", 0)});
  // Scope 4 is used on both sides and must not be mixed up after the join. Scopes are numbered in
  // the order they are met, not shifted: with 4 the largest in the destination, source scope 4
  // becomes 5 and 0 becomes 6.
  UniversalASTDocument src = Doc({Node(0, "Scope", {{"scope_id", Int(4)}}), Node(1, "Scope", {{"scope_id", Int(4)}}),
                                  Node(2, "Scope", {{"scope_id", Int(0)}, {"id", Int(99)}})},
                                 {Child(0, 1, "statement", 0), Rel("binding.refers", 1, "binding", "1"),
                                  Rel("data.flow", 1, "node", "77"), Rel("x", 2, "node", "2abc"),
                                  Rel("scope.member", 2, "scope", "4")});
  dst.Nodes[1].Fields["scope_id"] = Int(4);
  const UniversalASTDocument srcBefore = src;
  // An Error that tests false means success, hence ASSERT_FALSE on each join that should work.
  ASSERT_FALSE(mergeCanonicalUniversalASTRaw(&dst, &src));
  EXPECT_EQ(Ids(dst), (std::vector<int64_t>{0, 5, 2, 3, 6, 7, 8}));
  // The "id" field is set to the node's new number: added where the source had none, as here, and
  // overwritten where it held 99, as in the last node.
  EXPECT_EQ(dst.Nodes[4].Fields.at("id"), Int(6));
  EXPECT_EQ(dst.Nodes[6].Fields.at("id"), Int(8));
  // Source scopes get numbers past the destination's, shared ones stay shared.
  EXPECT_EQ(dst.Nodes[4].Fields.at("scope_id"), Int(5));
  EXPECT_EQ(dst.Nodes[5].Fields.at("scope_id"), Int(5));
  EXPECT_EQ(dst.Nodes[6].Fields.at("scope_id"), Int(6));
  // Four relations of the destination, five of the source in their old order, then the new link at
  // the end.
  ASSERT_EQ(dst.Relations.size(), 10u);
  EXPECT_EQ(dst.Relations[4].From, 6);
  EXPECT_EQ(dst.Relations[4].To.ID, "7");
  EXPECT_EQ(dst.Relations[5].To.ID, "1");   // bindings past the destination's (it has none)
  EXPECT_EQ(dst.Relations[6].To.ID, "77");  // outside the source: kept
  EXPECT_EQ(dst.Relations[7].To.ID, "8");   // read from the start of the text
  EXPECT_EQ(dst.Relations[8].To.ID, "5");   // scope target mapped
  const UniversalASTRelation& link = dst.Relations[9];
  EXPECT_EQ(link.Kind, "syntax.child");
  EXPECT_EQ(link.From, 0);
  EXPECT_EQ(link.To.Domain, "node");
  EXPECT_EQ(link.To.ID, "6");
  // The root's statements use ordinals 0 to 2, so the link gets 3; the "body" child of node 5 has
  // no part in this.
  EXPECT_EQ(link.Attributes.at("ordinal"), Int(3));
  EXPECT_EQ(link.Attributes.at("role"), Text("statement"));
  EXPECT_EQ(src.Nodes.size(), srcBefore.Nodes.size());
  EXPECT_EQ(src.Nodes[0].Fields.count("id"), 0u);  // the source is only read
}

// Every number the module uses moves out of the program's way: node
// references held in fields ("operands", "callee"), bindings in
// "binding_refs" and in binding relations, scopes; numbers in other
// domains and references outside the module stay as they are.
TEST(GraphJoin, FieldReferencesAndBindingsAreRenumbered) {
  // Builds a reference in the form node fields hold it, with the number as text.
  auto ref = [](const char* domain, const char* id) { return J(std::string(R"({"domain":")") + domain +
                                                               R"(","id":")" + id + R"("})"); };
  // Binding 3 is the program's largest and appears both in a field and in a relation. With nodes 0
  // and 1 taken, the module's nodes shift by 2.
  UniversalASTDocument dst =
      Doc({Node(0, "Scope", {{"scope_id", Int(0)}}), Node(1, "Identifier", {{"binding_refs", J("[0, 3]")}})},
          {Child(0, 1, "statement", 0), Rel("binding.declares", 1, "binding", "3")});
  UniversalASTDocument src = Doc(
      {Node(0, "Scope", {{"scope_id", Int(0)}}),
       Node(1, "Binary",
            {{"operands", J(R"([{"reference":{"domain":"node","id":"2"}},{"reference":{"domain":"node","id":"3"}}])")},
             {"binding_refs", J("[0]")}}),
       Node(2, "Identifier", {{"binding_refs", J("[0]")}, {"callee", ref("node", "3")}}),
       Node(3, "Literal", {{"value", ref("type_axis", "0")}, {"module", ref("node", "40")}})},
      {Child(0, 1, "statement", 0), Child(1, 2, "left", 0), Child(1, 3, "right", 1), Rel("data.operand", 1, "node", "2"),
       Rel("data.operand", 1, "node", "3"), Rel("binding.refers", 2, "binding", "0"),
       Rel("binding.declares", 1, "binding", "7")});
  ASSERT_FALSE(mergeCanonicalUniversalASTRaw(&dst, &src));
  ASSERT_EQ(Ids(dst), (std::vector<int64_t>{0, 1, 2, 3, 4, 5}));
  // The module's node 1 after the shift by 2; its operands 2 and 3 must follow to 4 and 5, or they
  // would point at the wrong nodes.
  const UniversalASTNode& binary = dst.Nodes[3];
  EXPECT_EQ(binary.Fields.at("operands"),
            J(R"([{"reference":{"domain":"node","id":"4"}},{"reference":{"domain":"node","id":"5"}}])"));
  // The module's bindings move up past the program's largest (3): 0 and 7
  // become 4 and 11.
  EXPECT_EQ(binary.Fields.at("binding_refs"), J("[4]"));
  EXPECT_EQ(dst.Nodes[4].Fields.at("binding_refs"), J("[4]"));
  EXPECT_EQ(dst.Nodes[4].Fields.at("callee"), ref("node", "5"));
  // Id 0 in the domain "type_axis" is no node number, and node 40 is not in the module, so
  // shifting either would alter its meaning.
  EXPECT_EQ(dst.Nodes[5].Fields.at("value"), ref("type_axis", "0"));
  EXPECT_EQ(dst.Nodes[5].Fields.at("module"), ref("node", "40"));
  EXPECT_EQ(dst.Nodes[2].Fields.at("scope_id"), Int(1));
  std::vector<std::string> targets;
  // Starts after the program's own two relations. The first five targets are shifted nodes, "4"
  // and "11" are the bindings, and the final "2" is the link to the module's root.
  for (size_t i = 2; i < dst.Relations.size(); ++i) targets.push_back(dst.Relations[i].To.ID);
  EXPECT_EQ(targets, (std::vector<std::string>{"3", "4", "5", "4", "5", "4", "11", "2"}));
  // The program keeps its own numbers.
  EXPECT_EQ(dst.Nodes[1].Fields.at("binding_refs"), J("[0, 3]"));
  EXPECT_EQ(dst.Relations[1].To.ID, "3");
}

// Both rules are needed. With "gaps" the count of children is 2 but ordinal 5 is taken, so the
// link gets 6; with "other role" the largest statement ordinal gives 1 but there are two children,
// so it gets 2.
TEST(GraphJoin, SourceIsTheLastStatementWhateverTheNumbering) {
  // The root's statement ordinals against the link's ordinal: the count of
  // the root's children, or one past the largest statement ordinal.
  struct Case {
    const char* name;
    std::vector<UniversalASTRelation> relations;
    int64_t ordinal;
  };
  // One past this value would overflow, so the link then shares the largest ordinal instead of
  // wrapping round to a negative one.
  const int64_t kMax = std::numeric_limits<int64_t>::max();
  const Case cases[] = {
      {"none", {}, 0},
      {"dense", {Child(0, 1, "statement", 0), Child(0, 2, "statement", 1)}, 2},
      {"gaps", {Child(0, 1, "statement", 0), Child(0, 2, "statement", 5)}, 6},
      {"out of order", {Child(0, 1, "statement", 7), Child(0, 2, "statement", 2)}, 8},
      // Other roles and ill-typed ordinals only count.
      {"other role", {Child(0, 1, "body", 9), Child(0, 2, "statement", 0)}, 2},
      {"ill-typed", {Rel("syntax.child", 0, "node", "1", {{"role", Text("statement")}, {"ordinal", Text("9")}})}, 1},
      {"at the limit", {Child(0, 1, "statement", kMax)}, kMax},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UniversalASTDocument dst = Doc({Node(0, "Scope"), Node(1, "Scope"), Node(2, "Scope")}, c.relations);
    UniversalASTDocument src = Doc({Node(0, "Scope")});
    ASSERT_FALSE(mergeCanonicalUniversalASTRaw(&dst, &src));
    const UniversalASTRelation& link = dst.Relations.back();
    EXPECT_EQ(link.To.ID, "3");
    EXPECT_EQ(link.Attributes.at("ordinal"), Int(c.ordinal));
  }
}

// Equality is judged on the canonical payload, where neither key order nor spacing matters:
// {"b":1,"a":2} equals {"a":2,"b":1}, and "{ }" equals "{}".
TEST(GraphJoin, ContractsSharedByKindAndPayload) {
  const std::string shared = R"({"b":1,"a":2})";
  UniversalASTDocument dst = Doc({Node(0, "Scope")});
  dst.ContractSchema = kSemanticContractSchemaV2;
  dst.ContractTable = {Contract(0, "FUNCTION", shared)};
  dst.ContractRefs = {{0, 0, "node"}};
  UniversalASTDocument src = Doc({Node(0, "Scope"), Node(1, "Scope")});
  src.ContractSchema = kSemanticContractSchemaV2;
  // Source contract 1 is found in the destination as 0. Contract 0 is new and becomes 1, and
  // contract 2 folds into it. Such a duplicate is accepted in a source table, but in a destination
  // table it is an error.
  src.ContractTable = {Contract(0, "VALUE", "{}"), Contract(1, "FUNCTION", R"({"a":2,"b":1})"),
                       Contract(2, "VALUE", "{ }")};
  src.ContractRefs = {{0, 0, "node"}, {1, 1, "callee"}, {1, 2, "node"}};
  ASSERT_FALSE(mergeCanonicalUniversalASTRaw(&dst, &src));
  ASSERT_EQ(dst.ContractTable.size(), 2u);
  EXPECT_EQ(dst.ContractTable[1].Kind, "VALUE");
  EXPECT_EQ(dst.ContractTable[1].ID, 1);
  // The entry began without a hash; the join computes it over the payload with sorted keys.
  EXPECT_EQ(dst.ContractTable[0].Hash, semanticContractHash("FUNCTION", R"({"a":2,"b":1})"));
  ASSERT_EQ(dst.ContractRefs.size(), 4u);
  // References go through two mappings: the node moves by the shift of 1, and the contract goes to
  // its place in the joined table. So {1, 2} ends as node 2 with contract 1.
  EXPECT_EQ(dst.ContractRefs[1].NodeID, 1);
  EXPECT_EQ(dst.ContractRefs[1].ContractID, 1);
  EXPECT_EQ(dst.ContractRefs[2].ContractID, 0);
  EXPECT_EQ(dst.ContractRefs[2].Role, "callee");
  EXPECT_EQ(dst.ContractRefs[3].ContractID, 1);
}

// Each row spoils a pair of documents that would otherwise join. Comparing the serialised
// documents before and after shows that a refusal leaves no half-done change, even when the fault
// lies in the source's last table or relation.
TEST(GraphJoin, RefusalsLeaveBothDocumentsUnchanged) {
  const std::string v2 = kSemanticContractSchemaV2;
  struct Case {
    std::string name;
    std::function<void(UniversalASTDocument&, UniversalASTDocument&)> setup;
    // Empty where the full message is not compared; the row "source payload" is checked by its
    // prefix instead.
    std::string want;
  };
  const Case cases[] = {
      {"empty source", [](auto&, auto& s) { s.Nodes.clear(); }, "canonical module graph is empty"},
      {"schemas differ", [](auto& d, auto& s) { d.ContractSchema = "a"; s.ContractSchema = "b"; },
       R"(cannot merge semantic contract schemas "a" and "b")"},
      {"destination schema", [](auto& d, auto&) { d.ContractTable = {Contract(0, "VALUE", "{}")}; },
       R"(unsupported destination semantic contract schema "")"},
      {"source schema", [](auto&, auto& s) { s.ContractSchema = "old"; s.ContractRefs = {{0, 0, "r"}}; },
       R"(unsupported source semantic contract schema "old")"},
      {"destination gap", [&](auto& d, auto&) {
         d.ContractSchema = v2;
         // An ID must equal the entry's position in the table: position 1 holds ID 2, so the error
         // names 1.
         d.ContractTable = {Contract(0, "VALUE", "{}"), Contract(2, "VALUE", "[]")};
       }, "destination semantic contract IDs are not contiguous at 1"},
      {"destination hash", [&](auto& d, auto&) {
         d.ContractSchema = v2;
         d.ContractTable = {Contract(0, "VALUE", "{}", "beef")};
       }, "destination semantic contract 0: semantic contract 0 hash does not match its canonical payload"},
      {"destination duplicate", [&](auto& d, auto&) {
         d.ContractSchema = v2;
         // The two payloads differ in spacing but share one canonical form, hence one hash.
         d.ContractTable = {Contract(0, "VALUE", "{}"), Contract(1, "VALUE", "{ }")};
       }, "destination semantic contract hash \"" + semanticContractHash("VALUE", "{}") +
              "\" is duplicated at 0 and 1"},
      {"source gap", [&](auto&, auto& s) {
         s.ContractSchema = v2;
         s.ContractTable = {Contract(1, "VALUE", "{}")};
       }, "source semantic contract IDs are not contiguous at 0"},
      {"source payload", [&](auto&, auto& s) {
         s.ContractSchema = v2;
         // JSON null is refused as a contract payload, though the table is otherwise in order.
         s.ContractTable = {Contract(0, "VALUE", "null")};
       }, ""},
      {"reference node", [&](auto&, auto& s) {
         s.ContractSchema = v2;
         s.ContractTable = {Contract(0, "VALUE", "{}")};
         // Contract 0 exists, so the missing node is the sole fault of this row.
         s.ContractRefs = {{9, 0, "r"}};
       }, "module contract reference node 9 is missing"},
      {"reference contract", [&](auto&, auto& s) {
         s.ContractSchema = v2;
         s.ContractTable = {Contract(0, "VALUE", "{}")};
         // Here node 1 exists and contract 1 does not, the reverse of the row above.
         s.ContractRefs = {{1, 1, "r"}};
       }, "module node 1 references absent contract 1"},
      {"relation source", [](auto&, auto& s) { s.Relations = {Child(8, 0, "statement")}; },
       "module relation source 8 is missing"},
  };
  for (const Case& c : cases) {
    // Built anew for each row, so that one setup cannot affect the next.
    UniversalASTDocument dst = Doc({Node(0, "Scope")}, {});
    UniversalASTDocument src = Doc({Node(0, "Scope"), Node(1, "Scope")}, {Child(0, 1, "statement", 0)});
    c.setup(dst, src);
    const std::string before = *json::Marshal(dst);
    const std::string srcBefore = *json::Marshal(src);
    Error err = mergeCanonicalUniversalASTRaw(&dst, &src);
    ASSERT_TRUE(err) << c.name;
    if (!c.want.empty()) EXPECT_EQ(err.Text(), c.want) << c.name;
    if (c.name == "source payload") EXPECT_EQ(err.Text().rfind("source semantic contract 0: ", 0), 0u) << err.Text();
    EXPECT_EQ(*json::Marshal(dst), before) << c.name;
    EXPECT_EQ(*json::Marshal(src), srcBefore) << c.name;
  }
  // Null pointers give the same error as a source without nodes.
  EXPECT_EQ(mergeCanonicalUniversalASTRaw(nullptr, nullptr).Text(), "canonical module graph is empty");
}

// With no contract table and no references the schema name need not be a supported one. The
// destination keeps its own name when the source has none, and takes over the source's when its
// own is empty. Two different non-empty names are refused, as "schemas differ" shows.
TEST(GraphJoin, DocumentsWithoutContractsJoinWhateverTheirSchema) {
  UniversalASTDocument dst = Doc({Node(0, "Scope")});
  dst.ContractSchema = "anything";
  UniversalASTDocument src = Doc({Node(0, "Scope")});
  ASSERT_FALSE(mergeCanonicalUniversalASTRaw(&dst, &src));
  EXPECT_EQ(dst.ContractSchema, "anything");
  UniversalASTDocument plain = Doc({Node(0, "Scope")});
  UniversalASTDocument withSchema = Doc({Node(0, "Scope")});
  withSchema.ContractSchema = "s";
  ASSERT_FALSE(mergeCanonicalUniversalASTRaw(&plain, &withSchema));
  EXPECT_EQ(plain.ContractSchema, "s");
}

// The largest number itself may be used: max - 1 is taken, so the source's node 0 becomes max. The
// next join would need max + 1 and is refused before the third node is joined by a fourth.
TEST(GraphJoin, NumbersNearTheLimitAreRefused) {
  const int64_t max = std::numeric_limits<int64_t>::max();
  UniversalASTDocument dst = Doc({Node(0, "Scope"), Node(max - 1, "Scope")});
  UniversalASTDocument one = Doc({Node(0, "Scope")});
  ASSERT_FALSE(mergeCanonicalUniversalASTRaw(&dst, &one));
  EXPECT_EQ(dst.Nodes.back().ID, max);
  UniversalASTDocument again = Doc({Node(0, "Scope")});
  EXPECT_EQ(mergeCanonicalUniversalASTRaw(&dst, &again).Text(), "module graph node numbers overflow");
  EXPECT_EQ(dst.Nodes.size(), 3u);
  // Node numbers are small here; it is the scope that has no free number after max.
  UniversalASTDocument scoped = Doc({Node(0, "Scope", {{"scope_id", Int(max)}})});
  UniversalASTDocument srcScoped = Doc({Node(0, "Scope", {{"scope_id", Int(1)}})});
  EXPECT_EQ(mergeCanonicalUniversalASTRaw(&scoped, &srcScoped).Text(), "module graph scope numbers overflow");
}

// Two programs join as the union of their statements: the source's
// statements follow the destination's under its root, in its scope, and
// the source's root is no node of the result.
TEST(GraphJoin, ProgramsJoinAsTheUnionOfTheirStatements) {
  // Makes the Scope of kind "block" that serves as root on both sides. The roots in the earlier
  // joins lack these fields, and there the source root stays a node.
  auto block = [](int64_t id, int64_t scope, const char* members) {
    return Node(id, "Scope", {{"kind", Text("block")}, {"scope_id", Int(scope)}, {"members", J(members)}});
  };
  UniversalASTDocument dst = Doc({block(0, 0, R"([{"domain":"node","id":"1"}])"), Node(1, "AssignStmt", {{"scope_id", Int(0)}})},
                                 {Child(0, 1, "statement", 0), Rel("effect.has", 0, "effect", "control")});
  // Ordinals run against the numbers: node 2 is the first statement and node 1 the second. The
  // shift must keep that order, and the member list states it as well.
  UniversalASTDocument src = Doc(
      {block(0, 0, R"([{"domain":"node","id":"2"},{"domain":"node","id":"1"}])"),
       Node(1, "AssignStmt", {{"scope_id", Int(0)}}), Node(2, "AssignStmt", {{"scope_id", Int(3)}})},
      {Child(0, 1, "statement", 1), Child(0, 2, "statement", 0), Rel("effect.has", 0, "effect", "control")});
  ASSERT_FALSE(mergeCanonicalUniversalASTRaw(&dst, &src));
  // The source root takes up no number, so its statements 1 and 2 follow directly as 2 and 3.
  EXPECT_EQ(Ids(dst), (std::vector<int64_t>{0, 1, 2, 3}));
  // The source root's scope 0 becomes the destination root's scope. Scope 3 is unrelated to the
  // root and gets the next free number, 1.
  EXPECT_EQ(dst.Nodes[2].Fields.at("scope_id"), Int(0));
  EXPECT_EQ(dst.Nodes[3].Fields.at("scope_id"), Int(1));
  // The source's members come after the destination's in their own order: 2, 1 renumbered to 3, 2.
  EXPECT_EQ(dst.Nodes[0].Fields.at("members"),
            J(R"([{"domain":"node","id":"1"},{"domain":"node","id":"3"},{"domain":"node","id":"2"}])"));
  std::vector<std::string> children;
  for (const UniversalASTRelation& r : dst.Relations) {
    if (r.Kind == "syntax.child" && r.From == 0) {
      children.push_back(r.To.ID + "@" + r.Attributes.at("ordinal").text());
    }
  }
  // In the source's order (by ordinal) after the destination's statement.
  EXPECT_EQ(children, (std::vector<std::string>{"1@0", "2@2", "3@1"}));
  EXPECT_EQ(dst.Relations.size(), 4u);  // the source root's own facts are not repeated
}

// The first half takes the direct route, which joins and derives the evidence at once. The second
// joins raw and finalises lazily: evidence and type relations are left out and the metadata marks
// the gap, until deriveLazyModuleEvidence fills the evidence and removes the mark.
TEST(Finalize, PlainAndPackageLink) {
  auto a = GraphProgram({{"FunctionDecl", "f"}});
  auto b = GraphProgram({{"FunctionDecl", "g"}});
  ASSERT_FALSE(mergeCanonicalUniversalAST(a->UniversalAST, b->UniversalAST.get()));
  EXPECT_FALSE(a->UniversalAST->Evidence.Nodes.empty());
  EXPECT_EQ(a->UniversalAST->Metadata.count("derived.evidence"), 0u);
  // Two programs: the source's statement joins the destination's root.
  EXPECT_EQ(a->UniversalAST->Nodes.size(), 3u);

  auto c = GraphProgram({{"FunctionDecl", "f"}});
  auto d = GraphProgram({{"FunctionDecl", "g"}});
  ASSERT_FALSE(mergeCanonicalUniversalASTRaw(c->UniversalAST.get(), d->UniversalAST.get()));
  ASSERT_FALSE(finalizeCanonicalModuleMergeMode(c->UniversalAST, true));
  EXPECT_TRUE(c->UniversalAST->Evidence.Nodes.empty());
  EXPECT_FALSE(c->UniversalAST->TypeRelations);
  EXPECT_EQ(c->UniversalAST->Metadata.at("derived.evidence"), "lazy");
  ASSERT_FALSE(deriveLazyModuleEvidence(c.get()));
  EXPECT_FALSE(c->Evidence.Nodes.empty());
  EXPECT_EQ(c->UniversalAST->Metadata.count("derived.evidence"), 0u);

  EXPECT_EQ(finalizeCanonicalModuleMergeMode(nullptr, false).Text(), "canonical module graph is empty");
}

// Failure to rebuild the statement document is not an error. The graph remains usable as plain
// facts, so the projection is lowered and the digest cleared, since it no longer describes any
// document.
TEST(Finalize, DocumentProjectionThatCannotBeRebuiltIsDowngraded) {
  auto a = GraphProgram({{"FunctionDecl", "f"}});
  a->UniversalAST->Relations.push_back(Child(1, 0, "body", 0));  // a cycle: no statement tree
  a->UniversalAST->Projection = "semantic_document.v1";
  a->UniversalAST->SemanticDocumentSHA256 = "x";
  ASSERT_FALSE(finalizeCanonicalModuleMergeMode(a->UniversalAST, false));
  EXPECT_EQ(a->UniversalAST->Projection, "frontend_facts.v1");
  EXPECT_EQ(a->UniversalAST->SemanticDocumentSHA256, "");
}

// Builds a program with one assignment. The module names are stored as given, blanks included, so
// that a test can see whether a merge trims them.
std::shared_ptr<SemanticProgram> StatementProgram(std::string name, std::string value,
                                                  std::vector<std::string> modules) {
  using namespace treebuild;
  auto block = std::make_shared<BlockStmt>();
  block->List.push_back(Assign(std::move(name), Num(std::move(value))));
  auto program = NewSemanticProgram(block, "eager_left_to_right");
  program->Origin.Modules = std::move(modules);
  return program;
}

// When both programs have statements, the lists are appended and so are the module names: "b"
// appears twice and " c" keeps its blank, unlike the union made on the graph route.
TEST(MergeSemanticPrograms, StatementRouteKeepsAllStatements) {
  auto dst = StatementProgram("x", "1", {"a", "b"});
  auto src = StatementProgram("y", "2", {"b", " c"});
  mergeSemanticPrograms(dst.get(), src.get());
  ASSERT_TRUE(dst->Body);
  ASSERT_EQ(dst->Body->List.size(), 2u);
  EXPECT_EQ(dst->Origin.Modules, (std::vector<std::string>{"a", "b", "b", " c"}));
  // The universal AST is rebuilt from the merged statements.
  ASSERT_TRUE(dst->UniversalAST) << dst->Metadata["canonical_merge_fallback"];
  EXPECT_EQ(dst->UniversalAST->Projection, "semantic_document.v1");
  int assignments = 0;
  for (const auto& n : dst->UniversalAST->Nodes) assignments += n.StructuralKind == "AssignStmt";
  EXPECT_EQ(assignments, 2);
  // The message streamed above uses operator[], which would insert this key, but gtest evaluates
  // it only when the assertion fails, so the count stays meaningful.
  EXPECT_EQ(dst->Metadata.count("canonical_merge_fallback"), 0u);
  // A null program on either side must be tolerated; the calls are checked by returning.
  mergeSemanticPrograms(dst.get(), nullptr);
  mergeSemanticPrograms(nullptr, src.get());
}

// Programs built from graph nodes alone join by their graphs. The module names become a trimmed
// union shared with the universal AST, and the destination keeps its own source language although
// the source says "rust".
TEST(MergeSemanticPrograms, GraphRouteUnitesModules) {
  auto dst = GraphProgram({{"FunctionDecl", "f"}});
  auto src = GraphProgram({{"FunctionDecl", "g"}});
  dst->Origin.Modules = {"a", " b"};
  src->Origin.Modules = {"b", "c"};
  src->Origin.SourceLanguage = "rust";
  mergeSemanticPrograms(dst.get(), src.get());
  EXPECT_EQ(dst->UniversalAST->Nodes.size(), 3u);  // both roots are one
  EXPECT_EQ(dst->Origin.Modules, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(dst->UniversalAST->Origin.Modules, dst->Origin.Modules);
  EXPECT_EQ(dst->Origin.SourceLanguage, "python");
  EXPECT_FALSE(dst->Evidence.Nodes.empty());
}

// The merge returns no error, so a caller learns of a refused join from this metadata entry, which
// holds the join's message. The destination's graph must survive, as there are no statements from
// which to rebuild it.
TEST(MergeSemanticPrograms, FailedJoinIsRecordedAndGraphKept) {
  auto dst = GraphProgram({{"FunctionDecl", "f"}});
  auto src = GraphProgram({{"FunctionDecl", "g"}});
  src->UniversalAST->Relations.push_back(Child(8, 1, "statement", 0));
  const size_t before = dst->UniversalAST->Nodes.size();
  mergeSemanticPrograms(dst.get(), src.get());
  EXPECT_EQ(dst->Metadata.at("canonical_merge_fallback"), "module relation source 8 is missing");
  ASSERT_TRUE(dst->UniversalAST);
  EXPECT_EQ(dst->UniversalAST->Nodes.size(), before);
}

// The destination has a graph and no statements, so the source has to join through its graph form.
// More than one new node is expected, because the assignment brings its operands along.
TEST(MergeSemanticPrograms, StatementSourceJoinsAGraphOnlyDestination) {
  auto dst = GraphProgram({{"FunctionDecl", "f"}});
  auto src = StatementProgram("y", "2", {"m"});
  const size_t before = dst->UniversalAST->Nodes.size();
  mergeSemanticPrograms(dst.get(), src.get());
  ASSERT_TRUE(dst->UniversalAST);
  EXPECT_GT(dst->UniversalAST->Nodes.size(), before + 1);
  // The node at position 1 is still f, which shows that the source was added behind the
  // destination's nodes.
  EXPECT_EQ(dst->UniversalAST->Nodes[1].Fields.at("name"), Text("f"));
  EXPECT_EQ(dst->Origin.Modules, (std::vector<std::string>{"m"}));
}

}  // namespace
}  // namespace qm
