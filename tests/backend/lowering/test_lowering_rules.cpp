/*
 * Pins the table of contract-family projections, the built-in lowering rules bound to that table,
 * and the rewrites the rules apply to a universal AST document. The table tests read the
 * projections and rules as data; the rewrite tests build a small document, change one node in
 * place through its id and decode the node's operation field to see the result. The rewrites and
 * appliers return an Error that converts to true on failure, so ASSERT_FALSE around such a call
 * demands success.
 */
#include "backend/lowering/lowering_rules.h"

#include <gtest/gtest.h>

#include <set>

#include "backend/lowering/contract_families.h"
#include "backend/uast/node_decode.h"
#include "support/json.h"

namespace qm {
namespace {

TEST(ContractFamilies, TableHoldsThirtyNineExecutableProjections) {
  const auto& table = contractFamilyProjections();
  ASSERT_EQ(table.size(), 39u);
  // A set, because many ids share a kernel: the 39 projections use only the nine kernels listed
  // below, and a new or misspelt kernel name shows up as a difference.
  std::set<std::string> kernels;
  for (const auto& [id, projection] : table) {
    EXPECT_TRUE(projection.Executable) << id;
    EXPECT_FALSE(projection.CanonicalOp.empty()) << id;
    kernels.insert(projection.Kernel);
  }
  EXPECT_EQ(kernels, (std::set<std::string>{"ALLOCATION", "BINARY", "BINDING", "CALL", "COMPARE", "CONTROL",
                                            "CONVERSION", "EXCEPTION", "ITERATION"}));
}

TEST(ContractFamilies, LookupTrimsAndLowerCases) {
  struct Case {
    const char* id;
    bool found;
    const char* family;
    const char* kernel;
    const char* op;
  };
  // The id is trimmed and folded before the lookup, so " Control.Goto\t" finds control.goto. A
  // miss returns an empty projection along with false, which is why the last three cases expect
  // empty strings. control.conditional_expr is the id of a lowering rule, yet it has no
  // projection.
  const Case cases[] = {
      {" Control.Goto\t", true, "CONTROL_FLOW", "CONTROL", "control"},
      {"numeric.mul32_exact", true, "NUMERIC", "BINARY", "*"},
      {"MEMORY.UNSAFE", true, "MEMORY", "BINDING", "load"},
      {"cleanup.try_finally", true, "CLEANUP", "EXCEPTION", "try"},
      {"MEAN", false, "", "", ""},
      {"control.conditional_expr", false, "", "", ""},
      {"", false, "", "", ""},
  };
  for (const Case& c : cases) {
    auto [projection, found] = contractProjection(c.id);
    EXPECT_EQ(found, c.found) << c.id;
    EXPECT_EQ(projection.Family, c.family) << c.id;
    EXPECT_EQ(projection.Kernel, c.kernel) << c.id;
    EXPECT_EQ(projection.CanonicalOp, c.op) << c.id;
    // The family lookup must agree with the projection lookup on both the hit and the family,
    // including the empty family of a miss.
    auto [family, family_found] = PrimitiveFamilyForContract(c.id);
    EXPECT_EQ(family_found, c.found) << c.id;
    EXPECT_EQ(family, c.family) << c.id;
  }
}

TEST(LoweringRules, FortyTwoRulesInOrderWithTheirBinding) {
  std::vector<UniversalLoweringRule> rules = UniversalLoweringRules();
  // The count is asserted before the indexing below. The 42 rules are three with rewrites of their
  // own, at positions 0 to 2, followed by 39 that take theirs from the projection table.
  ASSERT_EQ(rules.size(), 42u);
  EXPECT_EQ(rules.front().ID, "uast.identity.unary_plus");
  EXPECT_EQ(rules[1].ID, "uast.boolean.conditional_to_if");
  EXPECT_EQ(rules[2].ID, "control.conditional_expr");
  EXPECT_EQ(rules.back().ID, "memory.unsafe");
  EXPECT_EQ(rules[0].SourceSemantic, "identity");
  EXPECT_EQ(rules[1].SourceSemantic, "conditional");
  std::set<std::string> ids;
  std::set<std::string> projected;
  for (size_t i = 0; i < rules.size(); ++i) {
    const UniversalLoweringRule& rule = rules[i];
    // insert reports false for an id already in the set, so a duplicate rule id fails here.
    EXPECT_TRUE(ids.insert(rule.ID).second) << rule.ID;
    EXPECT_EQ(rule.PreservationClass, "EXACT") << rule.ID;
    EXPECT_TRUE(rule.Implemented) << rule.ID;
    EXPECT_FALSE(rule.ValidationOnly) << rule.ID;
    EXPECT_TRUE(static_cast<bool>(rule.Applier)) << rule.ID;
    EXPECT_TRUE(rule.RequiredCapabilities.empty() && rule.RequiredRelations.empty() &&
                rule.RepresentationGuards.empty() && rule.ForbiddenEffects.empty() && rule.TargetGuards.empty())
        << rule.ID;
    EXPECT_FALSE(rule.ResultSemantics.empty()) << rule.ID;
    // The first two rules match a semantic with a name of its own, "identity" and "conditional";
    // from the third on the source semantic is the rule id itself.
    if (i >= 2) {
      EXPECT_EQ(rule.SourceSemantic, rule.ID);
    }
    bool has_projection = contractProjection(rule.ID).second;
    // The first three rules keep their own rewrites; every other one is a
    // contract-family rule.
    EXPECT_EQ(has_projection, i >= 3) << rule.ID;
    if (has_projection) {
      projected.insert(rule.ID);
      EXPECT_EQ(rule.EvidenceStatus, "MATRIX_FAMILY_EXECUTABLE") << rule.ID;
      EXPECT_EQ(rule.PrimitiveFamily, contractProjection(rule.ID).first.Family) << rule.ID;
      EXPECT_EQ(rule.KernelClass, contractProjection(rule.ID).first.Kernel) << rule.ID;
    } else {
      EXPECT_EQ(rule.EvidenceStatus, "IMPLEMENTED") << rule.ID;
      EXPECT_TRUE(rule.PrimitiveFamily.empty()) << rule.ID;
    }
  }
  // Every projection belongs to a rule.
  EXPECT_EQ(projected.size(), contractFamilyProjections().size());
}

TEST(LoweringRules, TranscribedCells) {
  std::vector<UniversalLoweringRule> rules = UniversalLoweringRules();
  // The result refers into the local vector, so rules must stay alive and unresized while the
  // references below are used. After a miss the first rule is returned to give a valid reference;
  // the failure is already recorded by then.
  auto find = [&](std::string_view id) -> const UniversalLoweringRule& {
    for (const auto& r : rules)
      if (r.ID == id) return r;
    ADD_FAILURE() << id;
    return rules.front();
  };
  const auto& goto_rule = find("control.goto");
  EXPECT_EQ(goto_rule.ResultSemantics, (std::vector<std::string>{"state", "loop", "switch", "continue"}));
  EXPECT_TRUE(goto_rule.RequiredTypes.empty());
  EXPECT_EQ(goto_rule.RequiredContracts, std::vector<std::string>{"cfg_exact"});
  EXPECT_EQ(goto_rule.ComplexityBefore, 1);
  // The recorded complexity of goto rises from 1 to 5, so code that reads these numbers cannot
  // assume that a rule lowers them.
  EXPECT_EQ(goto_rule.ComplexityAfter, 5);
  const auto& cond = find("uast.boolean.conditional_to_if");
  EXPECT_EQ(cond.RequiredContracts, (std::vector<std::string>{"short_circuit", "evaluation_order"}));
  const auto& unsafe = find("memory.unsafe");
  EXPECT_EQ(unsafe.ResultSemantics, (std::vector<std::string>{"provenance", "abi"}));
  EXPECT_EQ(unsafe.RequiredTypes, (std::vector<std::string>{"provenance", "abi"}));
  EXPECT_EQ(unsafe.RequiredEffects, std::vector<std::string>{"memory"});
  EXPECT_TRUE(unsafe.RequiredContracts.empty());
}

TEST(LoweringRules, CallsAreIndependent) {
  std::vector<UniversalLoweringRule> a = UniversalLoweringRules();
  // One rule is edited and another removed in the first result. The second call must still give 42
  // rules, with rule 5 one entry shorter than the edited copy; a shared table handed out by
  // reference would fail both checks.
  a[5].ResultSemantics.push_back("changed");
  a.pop_back();
  std::vector<UniversalLoweringRule> b = UniversalLoweringRules();
  EXPECT_EQ(b.size(), 42u);
  EXPECT_EQ(b[5].ResultSemantics.size() + 1, a[5].ResultSemantics.size());
}

TEST(LoweringRules, NonExecutableProjectionGivesValidationOnlyRule) {
  struct Case {
    contractFamilyProjection projection;
  };
  // Either condition alone is enough to withhold execution: the first projection is marked
  // executable but has no canonical operation, the second has an operation but is not executable.
  const Case cases[] = {{{"F", "K", "", true}}, {{"F", "K", "op", false}}};
  for (const Case& c : cases) {
    std::vector<UniversalLoweringRule> rules(1);
    rules[0].ID = "x.rule";
    bool applied = false;
    // The applier only records that it ran, which lets the test tell it apart from one the binding
    // might put in its place.
    rules[0].Applier = [&](UniversalASTDocument&, int64_t) {
      applied = true;
      return Error();
    };
    // The lookup is passed in, so the binding can be tested with projections that the real table
    // does not contain.
    bindContractFamilyRulesWith(rules, [&](std::string_view) { return std::make_pair(c.projection, true); });
    // Implemented and ValidationOnly are both true here, so a caller that asks only for
    // Implemented would also pick up a rule meant for validation.
    EXPECT_TRUE(rules[0].Implemented);
    EXPECT_TRUE(rules[0].ValidationOnly);
    EXPECT_EQ(rules[0].EvidenceStatus, "VALIDATION_ONLY");
    EXPECT_EQ(rules[0].PrimitiveFamily, "F");
    EXPECT_EQ(rules[0].KernelClass, "K");
    UniversalASTDocument doc;
    // Asserted because calling an empty std::function throws.
    ASSERT_TRUE(static_cast<bool>(rules[0].Applier));
    (void)rules[0].Applier(doc, 0);
    EXPECT_TRUE(applied) << "the rule keeps the applier it had";
  }
  std::vector<UniversalLoweringRule> unbound(1);
  unbound[0].ID = "y";
  // When the lookup finds nothing the rule keeps its default state: it is not marked implemented
  // and gets no evidence status.
  bindContractFamilyRulesWith(unbound, [](std::string_view) { return std::make_pair(contractFamilyProjection{}, false); });
  EXPECT_FALSE(unbound[0].Implemented);
  EXPECT_TRUE(unbound[0].EvidenceStatus.empty());
}

// A document whose node ids are not their positions: 7, 3, 40.
UniversalASTDocument Doc() {
  UniversalASTDocument doc;
  // An empty operation text leaves the operation field out, and with_fields set to false leaves
  // the whole field map empty. The parsed JSON is used without a check, so the literals passed in
  // must be valid.
  auto add = [&](int64_t id, std::string_view operation_json, bool with_fields = true) {
    UniversalASTNode node;
    node.ID = id;
    node.StructuralKind = "OperationExpr";
    if (with_fields) {
      node.Fields["kind"] = json::Value::String("unary");
      if (!operation_json.empty()) node.Fields["operation"] = *json::Parse(operation_json);
    }
    doc.Nodes.push_back(std::move(node));
  };
  add(7, R"({"semantics":{"operation":"neg"},"operator":"-"})");
  add(3, R"({"operator":"+","unknown_key":1})");
  add(40, "", false);
  return doc;
}

// Reads back the operation of the node with this id. A node without the field gives a default
// record rather than a failure; an id that is not in the document fails the test.
universalOperationRecord OperationOf(const UniversalASTDocument& doc, int64_t id) {
  for (const auto& node : doc.Nodes) {
    if (node.ID != id) continue;
    universalOperationRecord record;
    auto it = node.Fields.find("operation");
    if (it != node.Fields.end()) {
      EXPECT_FALSE(json::Decode(it->second, record, json::DecodeMode::Lenient));
    }
    return record;
  }
  ADD_FAILURE() << "no node " << id;
  return {};
}

TEST(LoweringRewrites, UnaryIdentity) {
  UniversalASTDocument doc = Doc();
  // Node 3 sits at position 1; position 3 does not exist.
  ASSERT_FALSE(lowerUnaryIdentity(doc, 3));
  // Node 3 had only the operator "+" and no semantics. The operator is enough to match, and the
  // rewrite fills in the semantic operation.
  universalOperationRecord op = OperationOf(doc, 3);
  EXPECT_EQ(op.Semantics.Operation, "identity");
  EXPECT_EQ(op.Operator, "+");
  EXPECT_EQ(doc.Nodes[1].Fields.at("operation").Find("unknown_key"), nullptr) << "unknown keys are dropped";
  // The node at position 0 (id 7) is untouched.
  EXPECT_EQ(OperationOf(doc, 7).Semantics.Operation, "neg");

  // Node 7 is a negation, so the rule refuses it with an error and must leave its operation as it
  // was.
  EXPECT_EQ(lowerUnaryIdentity(doc, 7).Text(), "identity rule does not match node 7");
  EXPECT_EQ(OperationOf(doc, 7).Semantics.Operation, "neg");

  // A node already marked identity keeps it and gains the operator.
  UniversalASTDocument marked = Doc();
  marked.Nodes[0].Fields["operation"] = *json::Parse(R"({"semantics":{"operation":"identity"}})");
  ASSERT_FALSE(lowerUnaryIdentity(marked, 7));
  EXPECT_EQ(OperationOf(marked, 7).Operator, "+");
}

TEST(LoweringRewrites, NodeLookupIsByID) {
  struct Case {
    int64_t id;
    const char* error;
  };
  // 0, 1 and 2 are positions but no node's id; 41 is past everything.
  const Case cases[] = {{0, "node 0 out of range"}, {2, "node 2 out of range"}, {41, "node 41 out of range"},
                        {-1, "node -1 out of range"}};
  for (const Case& c : cases) {
    UniversalASTDocument doc = Doc();
    EXPECT_EQ(lowerConditionalMarker(doc, c.id).Text(), c.error);
    EXPECT_EQ(lowerUnaryIdentity(doc, c.id).Text(), c.error);
    EXPECT_EQ(lowerContractFamilyMarker(doc, c.id, "F", "K", "op", true).Text(), c.error);
  }
}

TEST(LoweringRewrites, ConditionalMarkerCreatesTheFieldMap) {
  UniversalASTDocument doc = Doc();
  ASSERT_TRUE(doc.Nodes[2].Fields.empty());
  ASSERT_FALSE(lowerConditionalMarker(doc, 40));
  EXPECT_EQ(OperationOf(doc, 40).Semantics.Operation, "if");
  // Only the operation field is added; the marker does not make up a "kind" for a node that had
  // none.
  EXPECT_EQ(doc.Nodes[2].Fields.size(), 1u);
}

TEST(LoweringRewrites, ContractFamilyMarker) {
  UniversalASTDocument doc = Doc();
  ASSERT_FALSE(lowerContractFamilyMarker(doc, 7, "CONTROL_FLOW", "CONTROL", "control", false));
  universalOperationRecord op = OperationOf(doc, 7);
  // The old operation "neg" moves to SemanticID before "control" takes its place, so the source
  // meaning can still be read after the marking. The operator stays untouched.
  EXPECT_EQ(op.SemanticID, "neg");
  EXPECT_EQ(op.Semantics.Operation, "control");
  EXPECT_EQ(op.Operator, "-");
  EXPECT_EQ(doc.Nodes[0].Attributes.at("lowering.primitive_family"), json::Value::String("CONTROL_FLOW"));
  EXPECT_EQ(doc.Nodes[0].Attributes.at("lowering.kernel_class"), json::Value::String("CONTROL"));
  // A second marking keeps the first semantic id.
  ASSERT_FALSE(lowerContractFamilyMarker(doc, 7, "NUMERIC", "BINARY", "*", true));
  EXPECT_EQ(OperationOf(doc, 7).SemanticID, "neg");
  EXPECT_EQ(OperationOf(doc, 7).Semantics.Operation, "*");

  // A bad operation field is returned as its decoding error; nothing changes.
  UniversalASTDocument bad = Doc();
  bad.Nodes[0].Fields["operation"] = json::Value::String("not a record");
  EXPECT_TRUE(lowerContractFamilyMarker(bad, 7, "F", "K", "op", true));
  // The operation is decoded before anything is written, so a failure leaves no family or kernel
  // attribute on a node whose operation was not changed.
  EXPECT_TRUE(bad.Nodes[0].Attributes.empty());
}

TEST(LoweringRewrites, BoundRulesApplyTheirProjection) {
  std::vector<UniversalLoweringRule> rules = UniversalLoweringRules();
  UniversalASTDocument doc = Doc();
  // The first 3 is a position in the rule list, the second a node id. Node 3 sits at position 1 of
  // the document, so its attributes are read from Nodes[1] below.
  ASSERT_FALSE(rules[3].Applier(doc, 3));  // control.goto
  EXPECT_EQ(OperationOf(doc, 3).Semantics.Operation, "control");
  EXPECT_EQ(doc.Nodes[1].Attributes.at("lowering.primitive_family"), json::Value::String("CONTROL_FLOW"));
}

}  // namespace
}  // namespace qm
