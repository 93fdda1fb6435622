// The fact provenance and backend fact-demand audits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backend/exec/audit.h"
#include "backend/semantic/fact_aliases.h"

namespace qm {
namespace {

// Builds bare nodes and small semantic programs in memory and compares the audit's answers with
// exact strings and counts. The tests climb in layers: the facts a node's text calls for, the
// field or attribute that states a fact, the source class of one fact on one node, and last the
// rows and demands of a whole program, where the demands repeat a row once per consumer. Node
// stores the value true under the given names, since the lookup reports which name it found and
// not what the name holds.
UniversalASTNode Node(int64_t id, std::string kind, std::vector<std::string> facets = {},
                      std::vector<std::string> fields = {}, std::vector<std::string> attributes = {}) {
  UniversalASTNode n;
  n.ID = id;
  n.StructuralKind = std::move(kind);
  n.SemanticFacets = std::move(facets);
  for (auto& f : fields) n.Fields[f] = json::Value::Bool(true);
  for (auto& a : attributes) n.Attributes[a] = json::Value::Bool(true);
  return n;
}

std::string Join(const std::vector<std::string>& items) {
  std::string out;
  for (const auto& s : items) out += (out.empty() ? "" : " ") + s;
  return out;
}

TEST(FactAudit, RelevantFacts) {
  // The text is the kind in lower case, a space, then the facets joined by spaces. With no facets
  // the space after the kind stays, so it belongs to the expected string.
  EXPECT_EQ(auditNodeText(Node(0, "IfStmt")), "ifstmt ");
  EXPECT_EQ(auditNodeText(Node(0, "CallExpr", {"Async.Call", "x"})), "callexpr async.call x");
  EXPECT_EQ(Join(auditRelevantFacts(Node(0, "IfStmt"))), "");
  EXPECT_EQ(Join(auditRelevantFacts(Node(0, "FunctionDecl"))),
            "callable_signature function_value_signature receiver_contract multiple_results external_symbol_identity "
            "calling_convention argument_passing ownership_borrowing lifetime_cleanup dispatch "
            "module_declaration_identity");
  // The joined text would hide an entry that itself contains a space; the count rules that out.
  EXPECT_EQ(auditRelevantFacts(Node(0, "FunctionDecl")).size(), 11u);
  // A word in a facet applies its group; shared facts come once.
  EXPECT_EQ(Join(auditRelevantFacts(Node(0, "TryStmt", {"sync.channel", "error"}))), "exceptions synchronization");
  EXPECT_EQ(Join(auditRelevantFacts(Node(0, "AwaitExpr"))), "async");
}

TEST(FactAudit, HasField) {
  struct Case {
    const char* name;
    UniversalASTNode node;
    std::string fact;
    std::string want;
  };
  // A name matches when it contains an alias, whatever its case. The search goes alias by alias,
  // and for one alias it looks at fields before attributes. So signature in both places gives the
  // field, but with function_type as a field and type_ref as an attribute, the earlier alias
  // type_ref wins and the attribute is returned. Names that match the same alias are settled by
  // byte order: a_bits beats b_bits although b_bits was given first.
  const std::vector<Case> cases = {
      {"pass_mode", Node(0, "CallExpr", {}, {"pass_mode"}), "argument_passing", "node.fields.pass_mode"},
      {"substring in any case", Node(0, "CallExpr", {}, {"My_ABI_Contract"}), "calling_convention",
       "node.fields.My_ABI_Contract"},
      {"not contained", Node(0, "CallExpr", {}, {"calling_convention"}), "argument_passing", ""},
      {"field wins over attribute", Node(0, "CallExpr", {}, {"signature"}, {"signature"}), "callable_signature",
       "node.fields.signature"},
      {"earlier alias in an attribute wins", Node(0, "CallExpr", {}, {"function_type"}, {"type_ref"}),
       "callable_signature", "node.attributes.type_ref"},
      {"alias order", Node(0, "IndexExpr", {}, {"element", "type_ref"}), "aggregate_element_type",
       "node.fields.element"},
      {"attribute spelled as the node spells it", Node(0, "CallExpr", {}, {}, {"Signature"}), "callable_signature",
       "node.attributes.Signature"},
      {"keys in byte order", Node(0, "CallExpr", {}, {"b_bits", "a_bits"}), "width_signedness",
       "node.fields.a_bits"},
      {"a fact without aliases", Node(0, "CallExpr", {}, {"anything"}), "no_fact", ""},
  };
  for (const Case& c : cases) {
    // The pointer may be null for a fact without aliases; an empty list then stands in and the
    // lookup finds nothing.
    const auto* aliases = auditFactAliasesOf(c.fact);
    EXPECT_EQ(auditHasField(c.node, aliases ? *aliases : std::vector<std::string_view>{}), c.want) << c.name;
  }
}

TEST(FactAudit, ProvenanceRules) {
  // The programs differ from a default one in at most one input, so a verdict can be put down to
  // that input. One default evidence node or an empty feature model is enough: presence counts,
  // not content.
  SemanticProgram bare;
  SemanticProgram with_evidence;
  with_evidence.Evidence.Nodes.resize(1);
  SemanticProgram with_profile;
  with_profile.SemanticFeatures = std::make_shared<SemanticFeatureModel>();
  SemanticProgram abi;
  abi.Types.ABI = "sysv";
  SemanticProgram abi_unknown;
  abi_unknown.Types.ABI = "unknown";
  struct Case {
    const char* name;
    const SemanticProgram* program;
    UniversalASTNode node;
    std::string fact;
    std::string source;
    bool resolved;
    std::string evidence;
  };
  // The table also shows precedence. On a LiteralExpr width_signedness is TARGET_DERIVED and
  // unresolved, but one facet on the node makes it UAST_DERIVED and resolved, so facets are tried
  // before the target rule. An ABI string helps calling_convention but not receiver_contract, and
  // the text unknown counts as no ABI.
  const std::vector<Case> cases = {
      {"explicit", &bare, Node(0, "CallExpr", {}, {"pass_mode"}), "argument_passing", "UAST_EXPLICIT", true,
       "node.fields.pass_mode"},
      {"facets", &bare, Node(0, "LiteralExpr", {"x"}), "width_signedness", "UAST_DERIVED", true,
       "canonical UAST facet/evidence plane"},
      {"evidence", &with_evidence, Node(0, "LiteralExpr"), "overflow_policy", "UAST_DERIVED", true,
       "canonical UAST facet/evidence plane"},
      {"profile", &with_profile, Node(0, "LiteralExpr"), "overflow_policy", "FRONTEND_DERIVED", true,
       "frontend semantic feature profile"},
      {"abi", &abi, Node(0, "CallExpr"), "calling_convention", "ABI_INTENT", true, "semantic type contract ABI"},
      {"abi for another fact", &abi, Node(0, "CallExpr"), "receiver_contract", "UNKNOWN", false,
       "no explicit or uniquely derivable fact observed"},
      {"abi unknown", &abi_unknown, Node(0, "CallExpr"), "calling_convention", "UNKNOWN", false,
       "no explicit or uniquely derivable fact observed"},
      {"width", &bare, Node(0, "LiteralExpr"), "width_signedness", "TARGET_DERIVED", false,
       "target layout/representation is not a UAST fact"},
      {"layout", &bare, Node(0, "IndexExpr"), "aggregate_layout_constraints", "TARGET_DERIVED", false,
       "target layout/representation is not a UAST fact"},
  };
  for (const Case& c : cases) {
    AuditFactSource s = auditProvenanceForNode(*c.program, c.node, c.fact);
    EXPECT_EQ(s.Source, c.source) << c.name;
    EXPECT_EQ(s.Resolved, c.resolved) << c.name;
    EXPECT_EQ(s.Evidence, c.evidence) << c.name;
  }
}

TEST(FactAudit, RowsAndDemands) {
  SemanticProgram program;
  program.UniversalAST = std::make_shared<UniversalASTDocument>();
  // The nodes are stored as 3, 1, 2, yet the rows below start with node 1 and go on with node 2,
  // so rows follow the node ID and not the storage order.
  program.UniversalAST->Nodes = {Node(3, "IfStmt"), Node(1, "ModuleDecl", {}, {"symbol"}),
                                 Node(2, "CallExpr", {}, {}, {"abi"})};
  auto rows = AuditSemanticFactProvenance(&program);
  ASSERT_TRUE(rows.ok()) << rows.error().Text();
  ASSERT_EQ(rows->size(), 8u);  // node 1: one fact; node 2: seven; node 3: none
  EXPECT_EQ(*json::Marshal((*rows)[0]),
            R"({"node":1,"operation":"ModuleDecl","fact":"module_declaration_identity","source_of_fact":"UAST_EXPLICIT",)"
            R"("resolved":true,"reachable":true,"evidence":"node.fields.symbol"})");
  EXPECT_EQ((*rows)[1].Node, 2);
  EXPECT_EQ((*rows)[1].Fact, "callable_signature");
  // Row 0 belongs to node 1, so node 2 fills rows 1 to 7 and row 6 is its sixth fact.
  EXPECT_EQ((*rows)[6].Fact, "calling_convention");
  EXPECT_EQ((*rows)[6].Evidence, "node.attributes.abi");

  auto demands = AuditBackendFactDemandTrace(&program);
  ASSERT_TRUE(demands.ok()) << demands.error().Text();
  // Eight rows times six consumers.
  ASSERT_EQ(demands->size(), 48u);
  std::string consumers;
  for (std::size_t i = 0; i < 6; ++i) consumers += (*demands)[i].Consumer + " ";
  EXPECT_EQ(consumers, "direct-native llvm machine-native generic-executor target-projection module-linker-resolver ");
  for (std::size_t i = 0; i < demands->size(); ++i) {
    const auto& d = (*demands)[i];
    // The six demands for one row stand together, so demands 6 to 11 map to row 1.
    const auto& p = (*rows)[i / 6];
    EXPECT_EQ(d.Node, p.Node);
    EXPECT_EQ(d.RequestedFact, p.Fact);
    EXPECT_EQ(d.SourceOfFact, p.Source);
    EXPECT_EQ(d.RequiredForCodegen,
              d.Consumer != "module-linker-resolver" || d.RequestedFact == "module_declaration_identity");
  }
  // Indexes 5 and 11 are the linker's demands for rows 0 and 1. The first asks for
  // module_declaration_identity, the second for callable_signature, which the linker does not
  // need.
  EXPECT_TRUE((*demands)[5].RequiredForCodegen);
  EXPECT_FALSE((*demands)[11].RequiredForCodegen);
  EXPECT_EQ(*json::Marshal((*demands)[11]),
            R"({"consumer":"module-linker-resolver","node":2,"operation":"CallExpr","requested_fact":"callable_signature",)"
            R"("source_of_fact":"UNKNOWN","resolved":false,"reachable":true,"required_for_codegen":false})");
}

TEST(FactAudit, NoCanonicalUAST) {
  // A default program has no UniversalAST pointer, which both audits report in the same words; a
  // null program gets a message of its own.
  SemanticProgram program;
  const std::string want = "audit canonical UAST: semantic program has no canonical UniversalASTDocument";
  EXPECT_EQ(AuditSemanticFactProvenance(&program).error().Text(), want);
  EXPECT_EQ(AuditBackendFactDemandTrace(&program).error().Text(), want);
  EXPECT_EQ(AuditSemanticFactProvenance(nullptr).error().Text(), "audit canonical UAST: missing semantic program");
}

}  // namespace
}  // namespace qm
