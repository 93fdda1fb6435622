// Universal lowering: every way the driver stops, with its trace, on
// programs written by the matrix frontend and an analysis double that says
// which names the target cannot take.
#include "backend/projection/universal_lower.h"

#include <gtest/gtest.h>

#include "backend/lowering/lowering_clone.h"
#include "projection_doubles.h"
#include "support/format.h"
#include "support/hash.h"
#include "support/json.h"

namespace qm {
namespace {

using namespace testproj;

// A rule lowering `source` with the given rewrite.
UniversalLoweringRule Rule(std::string id, std::string source, LoweringApplier applier) {
  UniversalLoweringRule rule;
  rule.ID = std::move(id);
  rule.SourceSemantic = std::move(source);
  // findLoweringRule passes over rules that are not EXACT or not implemented, so without these two
  // settings the rule would never be chosen.
  rule.PreservationClass = "EXACT";
  rule.Implemented = true;
  rule.Applier = std::move(applier);
  return rule;
}

// A rewrite that counts its runs in a node attribute, so that every pass
// changes the document.
Error CountRun(UniversalASTDocument& doc, int64_t id) {
  for (auto& node : doc.Nodes) {
    // Nodes are found by ID, not by position in the list, so a rewrite must search for the one it
    // was given.
    if (node.ID != id) continue;
    int64_t n = 0;
    auto it = node.Attributes.find("runs");
    // A missing or non-integer attribute counts as zero, so the first run stores 1.
    if (it != node.Attributes.end()) n = it->second.integer().value_or(0);
    // The stored number grows with each run, which gives every pass a new digest. That keeps the
    // cycle check quiet, so a run can reach the iteration budget.
    node.Attributes["runs"] = json::Value::Int(n + 1);
    return {};
  }
  return Errorf("node %d out of range", id);
}

// Reads back what CountRun stored. Zero means that the node is absent or has not been rewritten
// yet.
int64_t RunsOf(const UniversalASTDocument& doc, int64_t id) {
  for (const auto& node : doc.Nodes) {
    auto it = node.Attributes.find("runs");
    if (node.ID == id && it != node.Attributes.end()) return it->second.integer().value_or(0);
  }
  return 0;
}

TEST(UniversalLower, NothingToLowerGivesTheProvenCopy) {
  Parsed p = ParseR(kIfElse);
  Doubles d;
  ProjectionServices s = d.Services();
  std::string before = loweringDigest(p.doc);
  // The padded capital "R " must show up in the trace as "r", so the target name is normalized
  // before it is recorded.
  UniversalLowerResult r = UniversalLower(p.doc, "R ", s);
  ASSERT_FALSE(r.Err) << r.Err.Text();
  ASSERT_TRUE(r.Document.has_value());
  EXPECT_TRUE(r.Trace.Attempted);
  EXPECT_TRUE(r.Trace.Success);
  EXPECT_EQ(r.Trace.Target, "r");
  EXPECT_EQ(r.Trace.Status, "LOWERING_PROVEN");
  // Only passes that applied a rewrite are counted, so a run with nothing to lower ends at zero
  // and still succeeds.
  EXPECT_EQ(r.Trace.Iterations, 0);
  EXPECT_TRUE(r.Trace.Rules.empty());
  EXPECT_TRUE(r.Trace.Residuals.empty());
  EXPECT_EQ(r.Trace.BeforeDigest, before);
  // The digest after lowering must describe the very document that is returned, so a caller can
  // compute it again and compare.
  EXPECT_EQ(r.Trace.AfterDigest, loweringDigest(&*r.Document));
  EXPECT_EQ(r.Document->Nodes.size(), p.doc->Nodes.size());
}

TEST(UniversalLower, NoDocument) {
  Doubles d;
  ProjectionServices s = d.Services();
  UniversalLowerResult r = UniversalLower(nullptr, "go", s);
  EXPECT_EQ(r.Err.Text(), "missing universal AST");
  EXPECT_EQ(r.Trace.ErrorClass, "CLONE_FAILED");
  // A null document is digested as the JSON text null, so the trace has a before digest even when
  // there was nothing to copy.
  EXPECT_EQ(r.Trace.BeforeDigest, Sha256Hex("null"));
  EXPECT_EQ(r.Trace.Status, "UNRESOLVED");
  EXPECT_FALSE(r.Document.has_value());
}

TEST(UniversalLower, RewritesUntilNothingIsLeftAndLeavesTheInputAlone) {
  Parsed p = ParseR(kIfElse);
  std::vector<int64_t> binaries = NodesOfKind(*p.doc, "binary");
  ASSERT_EQ(binaries.size(), 1u);
  Doubles d;
  // The target cannot take "greater_than" until the node is marked as a
  // goto-family node.
  d.unsupported = [](UniversalASTDocument&) { return std::vector<std::string>{"greater_than"}; };
  // Chosen by its position in the built-in rules, so reordering them would change what is tested.
  // The ID check below would then fail.
  UniversalLoweringRule rule = UniversalLoweringRules()[3];  // control.goto
  rule.SourceSemantic = "greater_than";
  d.registry = [&] { return std::vector<UniversalLoweringRule>{rule}; };
  ProjectionServices s = d.Services();
  // The full JSON is kept, so a change to any part of the input would be noticed and not just one
  // to the rewritten node.
  std::string input = *json::Marshal(*p.doc);
  UniversalLowerResult r = UniversalLower(p.doc, "go", s);
  ASSERT_FALSE(r.Err) << r.Err.Text();
  EXPECT_EQ(r.Trace.Rules, std::vector<std::string>{"control.goto"});
  // The first pass applies the rule. The next look finds no residual and ends the run without
  // adding to the count.
  EXPECT_EQ(r.Trace.Iterations, 1);
  EXPECT_EQ(r.Trace.Status, "LOWERING_PROVEN");
  EXPECT_EQ(OperationOf(*r.Document, binaries[0]), "control");
  EXPECT_EQ(OperationOf(*p.doc, binaries[0]), "greater_than");
  EXPECT_EQ(*json::Marshal(*p.doc), input) << "the input document is never changed";
  EXPECT_NE(r.Trace.AfterDigest, r.Trace.BeforeDigest);
}

// The stops of the driver, each with its class, error and trace.
TEST(UniversalLower, Stops) {
  // One program serves all cases below. That works because the driver rewrites a copy, so no case
  // sees the damage done by another.
  Parsed p = ParseR(kIfElse);
  const int64_t binary = NodesOfKind(*p.doc, "binary").at(0);
  const int64_t unary = NodesOfKind(*p.doc, "unary").at(0);
  const std::vector<int64_t> calls = NodesOfKind(*p.doc, "call");
  ASSERT_EQ(calls.size(), 2u);

  struct Case {
    std::string name;
    std::function<void(Doubles&)> setup;
    std::string error_class;
    std::string error;
    int64_t iterations;
    std::vector<std::string> rules;
    std::vector<std::string> residuals;
  };
  // Builds an analysis that gives the same names whatever the document looks like. The names are
  // captured by value, since the returned lambda outlives this call.
  auto unsupported = [](std::vector<std::string> names) {
    return [names](UniversalASTDocument&) -> Result<std::vector<std::string>> { return names; };
  };
  // A residual is written as the node's id followed by its match keys joined by slashes:
  // operation, operator, kind. A call has only its kind, which gives "node=N:call".
  const std::string unmatched = Sprintf("node=%d:greater_than/>/binary", binary);
  std::vector<Case> cases = {
      {"no rule matches",
       [&](Doubles& d) { d.unsupported = unsupported({"greater_than"}); },
       "LOWERING_RESIDUAL", "LOWERING_RESIDUAL: " + unmatched, 0, {}, {unmatched}},
      {"a node without operation and operator is named by its kind",
       [&](Doubles& d) { d.unsupported = unsupported({"call"}); },
       "LOWERING_RESIDUAL",
       Sprintf("LOWERING_RESIDUAL: node=%d:call, node=%d:call", calls[0], calls[1]), 0, {},
       {Sprintf("node=%d:call", calls[0]), Sprintf("node=%d:call", calls[1])}},
      {"a rewrite that changes nothing repeats the digest",
       [&](Doubles& d) {
         // "negate" is the operation of the unary node. The rule matches and runs once, which
         // explains one iteration and one rule name, but the digest is then the same as before and
         // the run is stopped as a cycle.
         d.unsupported = unsupported({"negate"});
         d.registry = [] {
           return std::vector<UniversalLoweringRule>{
               Rule("noop", "negate", [](UniversalASTDocument&, int64_t) { return Error(); })};
         };
       },
       "LOWERING_CYCLE", "LOWERING_CYCLE", 1, {"noop"}, {}},
      {"the budget ends a run that changes the document every pass",
       [&](Doubles& d) {
         // Each pass adds one to the node's counter, so no digest repeats and the limit is what
         // ends the run. The trace keeps one rule name per pass, 64 in all.
         d.unsupported = unsupported({"negate"});
         d.registry = [] { return std::vector<UniversalLoweringRule>{Rule("count", "negate", CountRun)}; };
       },
       "LOWERING_BUDGET", "LOWERING_BUDGET: exceeded 64 iterations", 64, std::vector<std::string>(64, "count"), {}},
      {"an applier error is wrapped with the rule and node",
       [&](Doubles& d) {
         // The rule is aimed at a binary node, which the unary rewrite refuses. A rewrite that
         // fails is neither counted nor listed, so iterations and rules stay empty.
         d.unsupported = unsupported({"greater_than"});
         d.registry = [] {
           return std::vector<UniversalLoweringRule>{
               Rule("uast.identity.unary_plus", "greater_than", lowerUnaryIdentity)};
         };
       },
       "RULE_APPLY_FAILED",
       Sprintf("uast.identity.unary_plus node %d: identity rule does not match node %d", binary, binary), 0, {}, {}},
      {"a rewrite that breaks the document",
       [&](Doubles& d) {
         d.unsupported = unsupported({"negate"});
         d.registry = [] {
           return std::vector<UniversalLoweringRule>{Rule("break", "negate", [](UniversalASTDocument& u, int64_t id) {
             // The applier reports success but leaves a kind that fails validation. The rule name
             // is listed once the applier returns, while the iteration counts only after the
             // document has passed, hence "break" with zero iterations.
             for (auto& node : u.Nodes)
               if (node.ID == id) node.StructuralKind = "NoSuchKind";
             return Error();
           })};
         };
       },
       "UAST_INVALID_AFTER_REWRITE", "", 0, {"break"}, {}},
      {"the analysis fails",
       [&](Doubles& d) {
         d.unsupported = [](UniversalASTDocument&) -> Result<std::vector<std::string>> {
           return Error::New("analysis refused");
         };
       },
       "RESIDUAL_ANALYSIS_FAILED", "analysis refused", 0, {}, {}},
      {"the working copy no longer builds a graph",
       [&](Doubles& d) {
         // The analysis (after its own graph) drops the syntax tree.
         d.unsupported = [](UniversalASTDocument& u) -> Result<std::vector<std::string>> {
           // The analysis receives the working copy by reference and may change it. Dropping every
           // syntax.child relation makes the next graph build fail before any rule is looked up.
           std::vector<UniversalASTRelation> kept;
           for (auto& r : u.Relations)
             if (r.Kind != "syntax.child") kept.push_back(r);
           u.Relations = kept;
           return std::vector<std::string>{"negate"};
         };
       },
       "UAST_INVALID_BEFORE_REWRITE", "", 0, {}, {}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    Doubles d;
    c.setup(d);
    ProjectionServices s = d.Services();
    UniversalLowerResult r = UniversalLower(p.doc, "go", s);
    EXPECT_FALSE(r.Document.has_value());
    EXPECT_EQ(r.Trace.ErrorClass, c.error_class);
    ASSERT_TRUE(r.Err);
    // An empty expected text means that the message is not pinned down here; the case still
    // requires an error and the right class.
    if (!c.error.empty()) {
      EXPECT_EQ(r.Err.Text(), c.error);
    }
    if (c.error_class == "UAST_INVALID_AFTER_REWRITE") {
      // rfind with position 0 is a prefix test: the validation error must be wrapped with the id
      // of the rule that caused it.
      EXPECT_EQ(r.Err.Text().rfind("break: ", 0), 0u) << r.Err.Text();
    }
    EXPECT_EQ(r.Trace.Iterations, c.iterations);
    EXPECT_EQ(r.Trace.Rules, c.rules);
    EXPECT_EQ(r.Trace.Residuals, c.residuals);
    EXPECT_EQ(r.Trace.Status, "UNRESOLVED");
    EXPECT_FALSE(r.Trace.Success);
    // The after digest is filled in only on success, so a reader cannot take a half-rewritten copy
    // for a result.
    EXPECT_TRUE(r.Trace.AfterDigest.empty());
  }
  (void)unary;
}

TEST(UniversalLower, ResidualsAccumulateOverPasses) {
  // Two calls stay unmatched while the unary node is rewritten twice; the
  // third pass applies nothing: six residual texts.
  Parsed p = ParseR(kIfElse);
  const int64_t unary = NodesOfKind(*p.doc, "unary").at(0);
  const std::vector<int64_t> calls = NodesOfKind(*p.doc, "call");
  Doubles d;
  d.unsupported = [unary](UniversalASTDocument& u) -> Result<std::vector<std::string>> {
    // The counter on the node steers the analysis: it is 0 in the first pass and 1 in the second,
    // and both report negate. At 2 only the calls are left, so the run ends with residuals and not
    // at the budget.
    if (RunsOf(u, unary) < 2) return std::vector<std::string>{"call", "negate"};
    return std::vector<std::string>{"call"};
  };
  d.registry = [] { return std::vector<UniversalLoweringRule>{Rule("count", "negate", CountRun)}; };
  ProjectionServices s = d.Services();
  UniversalLowerResult r = UniversalLower(p.doc, "go", s);
  EXPECT_EQ(r.Trace.ErrorClass, "LOWERING_RESIDUAL");
  EXPECT_EQ(r.Trace.Iterations, 2);
  ASSERT_EQ(r.Trace.Residuals.size(), 6u);
  const std::string a = Sprintf("node=%d:call", calls[0]), b = Sprintf("node=%d:call", calls[1]);
  // Residuals are added in each pass without removing duplicates, so the two calls appear three
  // times over and the error text repeats them too.
  EXPECT_EQ(r.Trace.Residuals, (std::vector<std::string>{a, b, a, b, a, b}));
  EXPECT_EQ(r.Err.Text(), "LOWERING_RESIDUAL: " + a + ", " + b + ", " + a + ", " + b + ", " + a + ", " + b);
}

TEST(FindLoweringRule, RegistryOrderKeysAndCapabilities) {
  universalDecodedCommon common;
  common.Kind = "binary";
  common.Operation.Semantics.Operation = "greater_than";
  common.Operation.Operator = ">";
  // The order is operation, operator, kind. Residual texts use the same order.
  EXPECT_EQ(loweringMatchKeys(common), (std::vector<std::string>{"greater_than", ">", "binary"}));

  // Builds a rule that qualifies unless a case changes it. The checks below compare only the ID of
  // the rule found.
  auto rule = [](std::string id, std::string source, std::vector<std::string> caps = {}) {
    UniversalLoweringRule r = Rule(std::move(id), std::move(source), lowerConditionalMarker);
    r.RequiredCapabilities = std::move(caps);
    return r;
  };
  struct Case {
    std::string name;
    std::vector<UniversalLoweringRule> rules;
    // The kinds that the target takes directly. A rule's required capabilities must all be in this
    // set before it can be chosen.
    std::set<std::string> direct;
    std::string want;  // empty: none
  };
  // This rule and the next two each differ from a usable one in a single field, so each shows one
  // separate reason for being skipped.
  UniversalLoweringRule validation = rule("validation", "binary");
  validation.ValidationOnly = true;
  UniversalLoweringRule inexact = rule("inexact", "binary");
  inexact.PreservationClass = "APPROXIMATE";
  UniversalLoweringRule unimplemented = rule("unimplemented", "binary");
  unimplemented.Implemented = false;
  // In the first case rule "a" matches by the kind, the last key, and "b" by the operator, an
  // earlier one. "a" still wins, so registry order counts before key order.
  std::vector<Case> cases = {
      {"first rule in registry order wins", {rule("a", "binary"), rule("b", ">")}, {}, "a"},
      {"any key matches", {rule("b", ">")}, {}, "b"},
      {"the structural kind is no key", {rule("c", "OperationExpr")}, {}, ""},
      {"rules that cannot rewrite are skipped", {validation, inexact, unimplemented, rule("d", "binary")}, {}, "d"},
      {"required kinds must be direct", {rule("e", "binary", {"IfStmt"}), rule("f", "binary")}, {"LoopStmt"}, "f"},
      {"required kinds present", {rule("g", "binary", {"IfStmt"})}, {"IfStmt", "LoopStmt"}, "g"},
      {"nothing qualifies", {rule("h", "call")}, {}, ""},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    Doubles d;
    d.registry = [&] { return c.rules; };
    d.direct = c.direct;
    ProjectionServices s = d.Services();
    std::optional<UniversalLoweringRule> got = findLoweringRule(common, "go", s);
    // Finding no rule is a normal answer and not an error; it is turned into an empty string to
    // match the empty expectation.
    EXPECT_EQ(got ? got->ID : std::string(), c.want);
  }
}

TEST(FindDirectResiduals, KeysAgainstTheUnsupportedList) {
  Parsed p = ParseR(kIfElse);
  Doubles d;
  // Names one entry of each key type: ">" is an operator, "negate" an operation and "call" a kind.
  // "IfStmt" is there to show that a structural kind matches nothing.
  d.unsupported = [](UniversalASTDocument&) {
    return std::vector<std::string>{">", "IfStmt", "negate", "call"};
  };
  ProjectionServices s = d.Services();
  auto got = FindDirectResiduals(*p.doc, "go", s);
  ASSERT_TRUE(got.ok()) << got.error().Text();
  std::vector<int64_t> want = NodesOfKind(*p.doc, "binary");
  for (int64_t id : NodesOfKind(*p.doc, "unary")) want.push_back(id);
  for (int64_t id : NodesOfKind(*p.doc, "call")) want.push_back(id);
  // The ids were gathered kind by kind, while the result is expected in ascending order, so they
  // are sorted before the comparison.
  std::sort(want.begin(), want.end());
  EXPECT_EQ(*got, want) << "structural kinds (IfStmt) are not keys";
}

}  // namespace
}  // namespace qm
