// The primitive compiler's report: dependency closure, witnesses, inventory
// and its classification, family contracts, generated rules, and the kernel
// target test over a hand-built structure plane.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "backend/lowering/primitive_compiler.h"
#include "backend/uast/construct.h"
#include "lang/registry.h"

namespace qm {
namespace {

// A structure plane over a few kinds: `direct` lists "target/Kind" cells.
KernelStructurePlane Plane(std::set<std::string> direct) {
  KernelStructurePlane plane;
  plane.Rows = {"OperationExpr", "CallExpr",         "IfStmt",      "LoopStmt",   "ForEachStmt",
                "ReturnStmt",    "AggregateExpr",    "LiteralExpr", "AssignStmt", "SymbolRef",
                "IndexExpr",     "MemberAccessExpr", "TryStmt",     "ModuleDecl"};
  // One column for each registered backend, so a newly registered target changes the counts of 13
  // in the tests below.
  for (const auto& b : backendRegistry()) plane.Targets.push_back(b.ID);
  // Status outlives this function and travels with copies of the plane, so it holds its own copies
  // of the row and target names instead of referring to the local plane.
  auto rows = plane.Rows;
  auto targets = plane.Targets;
  plane.Status = [rows, targets, direct](std::size_t row, std::size_t column) -> std::string {
    // Cells not listed are "lowerable", which does not count as support: rust has only such cells
    // and ends with an empty basis.
    return direct.count(targets.at(column) + "/" + rows.at(row)) ? "direct" : "lowerable";
  };
  return plane;
}

// Wraps a finished plane as the provider the compile entry point takes. The lambda keeps its own
// copy and returns a new one for each call.
KernelStructurePlaneSource Source(KernelStructurePlane plane) {
  return [plane]() -> Result<KernelStructurePlane> { return plane; };
}

// Built on first use and kept until the process ends, so references to it stay valid in all the
// tests. Five cells are direct, and the expected target bases follow from them.
const KernelStructurePlane& Sample() {
  static const auto* const plane = new KernelStructurePlane(
      Plane({"python/OperationExpr", "python/CallExpr", "python/IfStmt", "go/LiteralExpr", "c/TryStmt"}));
  return *plane;
}

// The full report is compiled once and shared by the tests. If the compile fails, an empty report
// takes its place, so the failure is recorded and no missing value is read. A test that needs a
// changed report must copy it first.
const PrimitiveCompilerReport& Report() {
  static const auto* const report = [] {
    auto r = CompileUniversalPrimitiveSpecsWith(Source(Sample()));
    EXPECT_TRUE(r.ok()) << r.error().Text();
    return new PrimitiveCompilerReport(r.ok() ? *r : PrimitiveCompilerReport{});
  }();
  return *report;
}

// Source and id are matched together, since the id alone does not say which inventory an entry
// came from. Returns null on a miss; a hit points into the report and is valid only as long as the
// report is.
const PrimitiveInventoryRecord* Find(const PrimitiveCompilerReport& report, const std::string& source,
                                     const std::string& id) {
  for (const auto& r : report.InventoryRecords) {
    if (r.Source == source && r.ID == id) return &r;
  }
  return nullptr;
}

TEST(PrimitiveCompiler, ReportListsAndCounters) {
  const auto& report = Report();
  ASSERT_EQ(report.Specs.size(), 1209u);
  ASSERT_EQ(report.Recipes.size(), 1209u);
  EXPECT_EQ(report.DerivedCount, 6);
  EXPECT_EQ(report.AtomicPrimitives.size(), 98u);
  EXPECT_EQ(report.KernelClasses.size(), 20u);
  EXPECT_TRUE(std::is_sorted(report.KernelClasses.begin(), report.KernelClasses.end()));
  // No spec here depends on another, so its dependency list is empty and its closure holds just
  // its own index: entry 5 has the closure {5}.
  for (std::size_t i = 0; i < report.Specs.size(); ++i) {
    EXPECT_TRUE(report.PrimitiveDependencies[i].empty());
    EXPECT_EQ(report.Closure[i], std::vector<int64_t>{static_cast<int64_t>(i)});
  }
  EXPECT_EQ(report.Witness.at("MEAN"), "MEAN");
  EXPECT_EQ(report.Witness.size(), 1209u);
  EXPECT_EQ(report.BasisHash.size(), 64u);
  // The report's hash and the hash stored in a recipe are different values and cannot stand in for
  // each other.
  EXPECT_NE(report.BasisHash, report.Recipes[0].BasisHash);

  // Inventory: 1,209 spec, 42 lowering, 28 execution, 27 oracle entries in
  // byte order.
  ASSERT_EQ(report.Inventory.size(), 1306u);
  EXPECT_TRUE(std::is_sorted(report.Inventory.begin(), report.Inventory.end()));
  std::map<std::string, int> sources;
  // The source is the text before the first colon, so "spec:MEAN" counts under "spec".
  for (const auto& e : report.Inventory) ++sources[e.substr(0, e.find(':'))];
  EXPECT_EQ(sources, (std::map<std::string, int>{{"execution", 28}, {"lowering", 42}, {"oracle", 27}, {"spec", 1209}}));
  // rfind with position 0 tests for a prefix. Entries are in byte order, so those of "execution"
  // come first.
  EXPECT_EQ(report.Inventory.front().rfind("execution:", 0), 0u);
  EXPECT_EQ(report.CompilerOraclePrimitiveCoverage.size(), 27u);
  EXPECT_TRUE(
      std::is_sorted(report.CompilerOraclePrimitiveCoverage.begin(), report.CompilerOraclePrimitiveCoverage.end()));
  EXPECT_EQ(report.RecoveredExactRecipes.size(), 42u);
  EXPECT_EQ(report.RecoveredExactRecipes.front(), "uast.identity.unary_plus");

  // Classification.
  EXPECT_EQ(report.ContractGaps, std::vector<std::string>{"FILTER"});
  EXPECT_EQ(report.RuntimeOnly, std::vector<std::string>{"runtime"});
  EXPECT_EQ(report.ValidationOnly, (std::vector<std::string>{"metadata", "syntax", "validation"}));
  EXPECT_EQ(report.DirectPrimitives.size(), 42u);
  EXPECT_TRUE(report.ParameterizedAtomic.empty());
  EXPECT_TRUE(report.Unresolved.empty());
  EXPECT_EQ(report.GeneratedRulesRegistered, 1209);
  EXPECT_EQ(report.GeneratedClosureReachable, 1209);
  EXPECT_EQ(report.GeneratedExecutorReachable, 5);
  // These 1,105 and the 5 reached by the generated executor above add up to the 1,110 specs with
  // status DERIVED_EXECUTABLE below.
  EXPECT_EQ(report.DerivedWithHandlers, 1105);
  EXPECT_EQ(report.ClassificationColumns, primitiveClassificationColumns());
  EXPECT_EQ(report.KernelMatrix.size(), 98u);
  EXPECT_EQ(report.KernelMatrix.at("@"), "BINARY");

  std::map<std::string, int> statuses;
  for (const auto& r : report.InventoryRecords) ++statuses[r.Source + "/" + r.Status];
  // The totals tie in with the lists above: 98 + 1 + 1,110 gives the 1,209 specs, and 24 + 1 + 3
  // the 28 execution entries. A primitive that changes status moves two of these numbers.
  EXPECT_EQ(statuses, (std::map<std::string, int>{{"execution/ATOMIC_EXECUTABLE", 24},
                                                  {"execution/RUNTIME_ONLY", 1},
                                                  {"execution/VALIDATION_ONLY", 3},
                                                  {"lowering/DIRECT", 42},
                                                  {"oracle/ATOMIC_EXECUTABLE", 27},
                                                  {"spec/ATOMIC_EXECUTABLE", 98},
                                                  {"spec/CONTRACT_GAP", 1},
                                                  {"spec/DERIVED_EXECUTABLE", 1110}}));
  // Row i of the matrix belongs to record i, so the two lists must have equal length and order.
  ASSERT_EQ(report.ClassificationMatrix.size(), report.InventoryRecords.size());
  for (std::size_t i = 0; i < report.ClassificationMatrix.size(); ++i) {
    const auto& row = report.ClassificationMatrix[i];
    ASSERT_EQ(row.size(), 8u);
    // A row holds a single 1, in the column of the record's status. The two columns checked next
    // stay at zero because no record in this report has those statuses.
    EXPECT_EQ(std::count(row.begin(), row.end(), 1), 1);
    EXPECT_EQ(row[3], 0);  // TARGET_TERMINAL
    EXPECT_EQ(row[6], 0);  // ALIAS
  }
}

TEST(PrimitiveCompiler, InventoryRecords) {
  const auto& report = Report();
  struct Case {
    const char* source;
    const char* id;
    const char* cls;
    const char* status;
    const char* reason;
    bool executor, terminal, specialized;
  };
  // The three flags vary apart from one another. ADD is executable but not reached by the
  // generated executor and needs a specialized handler; MEAN is the reverse. "metadata" reaches
  // the executor but no target terminal, while "syntax" has the same status and reaches both. The
  // class also depends on the source: CALL from the oracle is PARAMETERIZED_ATOMIC, call from
  // execution is ATOMIC.
  const Case cases[] = {
      {"spec", "ADD", "ATOMIC", "ATOMIC_EXECUTABLE", "", false, false, true},
      {"spec", "MEAN", "DERIVED", "DERIVED_EXECUTABLE", "", true, true, false},
      {"spec", "FILTER", "CONTRACT_GAP", "CONTRACT_GAP", "generated recipe has no verified structural graph handler",
       false, false, true},
      {"spec", "ACCESS_BEGIN", "DERIVED", "DERIVED_EXECUTABLE", "", false, false, true},
      {"spec", "TOSA_ADD", "DERIVED", "DERIVED_EXECUTABLE", "", false, false, true},
      {"oracle", "CALL", "PARAMETERIZED_ATOMIC", "ATOMIC_EXECUTABLE", "", true, true, false},
      {"lowering", "control.goto", "DERIVED", "DIRECT", "", true, true, true},
      {"execution", "call", "ATOMIC", "ATOMIC_EXECUTABLE", "", true, true, false},
      {"execution", "runtime", "RUNTIME_ONLY", "RUNTIME_ONLY", "", true, true, false},
      {"execution", "metadata", "VALIDATION_ONLY", "VALIDATION_ONLY", "", true, false, false},
      {"execution", "syntax", "VALIDATION_ONLY", "VALIDATION_ONLY", "", true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.source) + ":" + c.id);
    const auto* r = Find(report, c.source, c.id);
    // Asserted, because the checks below read through the pointer.
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->Class, c.cls);
    EXPECT_EQ(r->Status, c.status);
    EXPECT_EQ(r->Reason, c.reason);
    EXPECT_TRUE(r->DependenciesKnown);
    EXPECT_EQ(r->ExecutorReachable, c.executor);
    EXPECT_EQ(r->TargetTerminalReachable, c.terminal);
    EXPECT_EQ(r->SpecializedHandlerRequired, c.specialized);
  }
}

TEST(PrimitiveCompiler, ClassificationOfOddEntries) {
  PrimitiveCompilerInputs inputs;
  // One derived spec is enough: its formula gives a real recipe, while the other entries are meant
  // to find nothing or a rule that was altered.
  inputs.Specs = {{"MEAN", 1, "DERIVED", "DIV(SUM($0),LENGTH($0))", {}, ""}};
  inputs.BuiltinRules = UniversalLoweringRules();
  // The two rules are altered in different ways, because the classifier tells them apart: a
  // validation-only rule has a status of its own, a rule that is not implemented is a gap.
  inputs.BuiltinRules[0].ValidationOnly = true;  // uast.identity.unary_plus
  inputs.BuiltinRules[1].Implemented = false;    // uast.boolean.conditional_to_if
  inputs.OraclePrimitives = {"NO_KERNEL_HERE"};
  auto made = compilePrimitiveReport(inputs, nullptr);
  ASSERT_TRUE(made.ok()) << made.error().Text();
  PrimitiveCompilerReport report = *made;
  // The inventory is replaced after the compile, so the classifier can be given malformed entries:
  // one without a colon, one with two and one with an unknown source.
  report.Inventory = {"plain",
                      "spec:BINARY:ADD",
                      "spec:MEAN",
                      "oracle:NO_KERNEL_HERE",
                      "lowering:nothing",
                      "lowering:uast.identity.unary_plus",
                      "lowering:uast.boolean.conditional_to_if",
                      "weird:X"};
  // The compile has already classified its own inventory. Its results are cleared so that the
  // records, lists and counts checked below come from the second pass alone.
  report.InventoryRecords.clear();
  report.ClassificationMatrix.clear();
  report.ContractGaps.clear();
  report.ValidationOnly.clear();
  report.DirectPrimitives.clear();
  report.DerivedWithHandlers = 0;
  classifyPrimitiveInventory(report, inputs.BuiltinRules, nullptr);
  struct Case {
    const char* source;
    const char* id;
    const char* status;
    const char* reason;
  };
  // Cases follow the order of the inventory, since records are compared by index. Only the first
  // colon splits an entry, so "spec:BINARY:ADD" looks for a spec called "BINARY:ADD" and misses.
  // An entry without a colon gets the source "unknown", while "weird" keeps its name; both end
  // with the same reason.
  const Case cases[] = {
      {"unknown", "plain", "CONTRACT_GAP", "unknown inventory source"},
      {"spec", "BINARY:ADD", "CONTRACT_GAP", "specification missing"},
      {"spec", "MEAN", "DERIVED_EXECUTABLE", ""},
      {"oracle", "NO_KERNEL_HERE", "CONTRACT_GAP", "oracle primitive has no canonical kernel binding"},
      {"lowering", "nothing", "CONTRACT_GAP", "no exact generated recipe or implemented rule"},
      {"lowering", "uast.identity.unary_plus", "VALIDATION_ONLY",
       "evidence contract is closed as non-executable validation"},
      {"lowering", "uast.boolean.conditional_to_if", "CONTRACT_GAP", "no exact generated recipe or implemented rule"},
      {"weird", "X", "CONTRACT_GAP", "unknown inventory source"},
  };
  ASSERT_EQ(report.InventoryRecords.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const auto& r = report.InventoryRecords[i];
    SCOPED_TRACE(r.ID);
    EXPECT_EQ(r.Source, c.source);
    EXPECT_EQ(r.ID, c.id);
    EXPECT_EQ(r.Status, c.status);
    EXPECT_EQ(r.Reason, c.reason);
  }
  // The gap list carries bare ids in inventory order, without their source. Six of the eight
  // entries are gaps; MEAN and the validation-only rule are not.
  EXPECT_EQ(report.ContractGaps, (std::vector<std::string>{"plain", "BINARY:ADD", "NO_KERNEL_HERE", "nothing",
                                                           "uast.boolean.conditional_to_if", "X"}));
  EXPECT_EQ(report.ValidationOnly, std::vector<std::string>{"uast.identity.unary_plus"});
  EXPECT_EQ(report.DerivedWithHandlers, 0);
  // MEAN is the one spec here and the generated executor reaches it, so it counts here and not
  // among those with handlers.
  EXPECT_EQ(report.GeneratedExecutorReachable, 1);
  // Without a plane every target maps to an empty list.
  EXPECT_EQ(report.TargetBasis.size(), 13u);
  for (const auto& [target, basis] : report.TargetBasis) EXPECT_TRUE(basis.empty()) << target;
}

TEST(PrimitiveCompiler, TargetSupportsKernel) {
  const KernelStructurePlane& plane = Sample();
  struct Case {
    const char* target;
    const char* kernel;
    bool supported;
  };
  // Target names are trimmed, folded and resolved from aliases, so "py" and " Python " both mean
  // python. Lowerable cells are not enough: python has loop and member rows in the sample, yet
  // ITERATION and MEMBER are refused. An empty kernel name is refused too.
  const Case cases[] = {
      {"python", "BINARY", true},     {"py", "COMPARE", true},         {" Python ", "CALL", true},
      {"python", "CONTROL", true},  // IfStmt alone is enough
      {"python", "ITERATION", false}, {"python", "ANNOTATION", false}, {"python", "", false},
      {"go", "LITERAL", true},        {"go", "CONSTANT", true},        {"go", "BINARY", false},
      {"c", "EXCEPTION", true},  // TryStmt; RaiseStmt is no row
      {"cobol", "BINARY", false},     {"python", "MEMBER", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.target) + "/" + c.kernel);
    EXPECT_EQ(targetSupportsKernel(&plane, c.target, c.kernel), c.supported);
    // Without a plane nothing is supported, not even the pairs that the sample accepts.
    EXPECT_FALSE(targetSupportsKernel(nullptr, c.target, c.kernel));
  }
  const auto& basis = Report().TargetBasis;
  ASSERT_EQ(basis.size(), 13u);
  EXPECT_TRUE(basis.at("rust").empty());
  // go renders LITERAL and CONSTANT: the atomic primitives of those kernels.
  EXPECT_EQ(basis.at("go"), (std::vector<std::string>{"CONST", "LITERAL"}));
  const auto& py = basis.at("python");
  EXPECT_TRUE(std::find(py.begin(), py.end(), "ADD") != py.end());
  // RETURN is in the basis although ReturnStmt is only lowerable for python in the sample: support
  // is decided for a whole kernel, not for the single primitive.
  EXPECT_TRUE(std::find(py.begin(), py.end(), "RETURN") != py.end());
  EXPECT_TRUE(std::find(py.begin(), py.end(), "ITERATION") == py.end());
}

TEST(PrimitiveCompiler, CapabilityFailureEmptiesOnlyTheTargetBasis) {
  // A provider that fails must not fail the compile. The report still lists all 13 targets, with
  // empty bases, so a caller cannot tell from success alone that target support is known.
  auto failing = CompileUniversalPrimitiveSpecsWith(
      []() -> Result<KernelStructurePlane> { return Error::New("capability matrix broke"); });
  ASSERT_TRUE(failing.ok()) << failing.error().Text();
  // A copy, because the shared report must keep its target bases for the other tests.
  PrimitiveCompilerReport expected = Report();
  ASSERT_EQ(failing->TargetBasis.size(), 13u);
  for (const auto& [target, basis] : failing->TargetBasis) EXPECT_TRUE(basis.empty()) << target;
  for (auto& [target, basis] : expected.TargetBasis) basis.clear();
  // Comparing the JSON of both reports covers the marshalled fields at once, so a failure that
  // leaked into another part of the report would show here.
  EXPECT_EQ(json::Marshal(*failing).value(), json::Marshal(expected).value());

  // Two compiles give equal reports.
  auto again = CompileUniversalPrimitiveSpecsWith(Source(Sample()));
  ASSERT_TRUE(again.ok());
  // The second compile runs from scratch, so equal JSON shows that the result does not depend on
  // state left by the first or on an unstable order.
  EXPECT_EQ(json::Marshal(*again).value(), json::Marshal(Report()).value());
}

TEST(PrimitiveCompiler, FamilyContracts) {
  auto contracts = CompilePrimitiveFamilyContracts();
  ASSERT_EQ(contracts.size(), 39u);
  std::map<std::string, std::set<std::string>> handlersByKernel;
  for (std::size_t i = 0; i < contracts.size(); ++i) {
    // Strictly less, so the ids are both sorted and free of duplicates.
    if (i > 0) EXPECT_LT(contracts[i - 1].ID, contracts[i].ID);
    EXPECT_EQ(contracts[i].Status, "PRODUCTIVE") << contracts[i].ID;
    EXPECT_TRUE(contracts[i].Executable);
    EXPECT_TRUE(contracts[i].RuleRegistered);
    // Handlers are gathered in a set for each kernel. The expected sets have one element, so two
    // families of the same kernel with different handlers would fail.
    handlersByKernel[contracts[i].Kernel].insert(contracts[i].Handler);
  }
  EXPECT_EQ(handlersByKernel, (std::map<std::string, std::set<std::string>>{
                                  {"ALLOCATION", {"canonical-uast-projector"}},
                                  {"BINARY", {"canonical-uast-projector"}},
                                  {"BINDING", {"runEnv.get/runEnv.set"}},
                                  {"CALL", {"runState.uastCall"}},
                                  {"COMPARE", {"canonical-uast-projector"}},
                                  {"CONTROL", {"runState.uastStmt"}},
                                  {"CONVERSION", {"runState.uastConversion"}},
                                  {"EXCEPTION", {"runState.uastPrimitiveStatement"}},
                                  {"ITERATION", {"canonical-uast-projector"}},
                              }));

  // Rules changed one way each: the verdict follows.
  auto rules = UniversalLoweringRules();
  std::vector<UniversalLoweringRule> changed;
  // Rules are edited in place and then copied to the new list; the skipped one is simply absent
  // from it. The other rules pass through unchanged.
  for (auto& rule : rules) {
    if (rule.ID == "control.goto") continue;  // no rule
    if (rule.ID == "control.defer") rule.ValidationOnly = true;
    if (rule.ID == "memory.unsafe") rule.Implemented = false;
    if (rule.ID == "analysis.cfg") rule.PreservationClass = "APPROXIMATE";
    if (rule.ID == "cast.numeric_width") rule.ID = "CAST.NUMERIC_WIDTH";  // ids fold to lower case
    changed.push_back(rule);
  }
  std::map<std::string, PrimitiveFamilyContract> byId;
  // Contracts are keyed by the projection's id, which stays in lower case even where the rule's id
  // was changed to upper case.
  for (auto& c : compilePrimitiveFamilyContractsWith(changed)) byId[c.ID] = c;
  struct Case {
    const char* id;
    const char* status;
    bool registered;
  };
  // Registered means only that a rule with this id exists. The rules for control.defer,
  // memory.unsafe and analysis.cfg are found and still do not give a productive contract: the
  // first is for validation only, the second is not implemented and the third does not preserve
  // meaning exactly.
  const Case cases[] = {{"control.goto", "MISSING_RULE", false},
                        {"control.defer", "VALIDATION_ONLY", true},
                        {"memory.unsafe", "UNRESOLVED", true},
                        {"analysis.cfg", "UNRESOLVED", true},
                        {"cast.numeric_width", "PRODUCTIVE", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const auto& contract = byId.at(c.id);
    EXPECT_EQ(contract.Status, c.status);
    EXPECT_EQ(contract.RuleRegistered, c.registered);
    // Executable and a non-empty handler go together with PRODUCTIVE and with no other status, so
    // a handler name is never offered for a contract that cannot run.
    EXPECT_EQ(contract.Executable, std::string(c.status) == "PRODUCTIVE");
    EXPECT_EQ(contract.Handler.empty(), std::string(c.status) != "PRODUCTIVE");
  }
}

TEST(PrimitiveCompiler, GeneratedRules) {
  const auto& report = Report();
  auto rules = generatedLoweringRules(report.Recipes);
  ASSERT_EQ(rules.size(), 1209u);
  std::map<std::string, const UniversalLoweringRule*> byId;
  // The map points into rules, so that vector must not grow or be moved from while byId is in use.
  for (const auto& r : rules) byId[r.ID] = &r;
  EXPECT_EQ(rules.front().ID, "generated.@");
  struct Case {
    const char* id;
    const char* source;
    int64_t before, after;
  };
  // The complexity after is the number of recipe steps, and before is one more. MEAN is
  // DIV(SUM($0),LENGTH($0)), which makes three steps, so 4 falls to 3; ADD has no steps and falls
  // from 1 to 0. The result is thus lower by one for any length of recipe.
  const Case cases[] = {{"generated.mean", "mean", 4, 3},
                        {"generated.add", "add", 1, 0},
                        {"generated.filter", "filter", 11, 10},
                        {"generated.access_begin", "access_begin", 2, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const auto& r = *byId.at(c.id);
    EXPECT_EQ(r.SourceSemantic, c.source);
    EXPECT_EQ(r.ComplexityBefore, c.before);
    EXPECT_EQ(r.ComplexityAfter, c.after);
    EXPECT_EQ(r.ResultSemantics, std::vector<std::string>{"generated.recipe"});
    EXPECT_EQ(r.PreservationClass, "EXACT");
    EXPECT_EQ(r.EvidenceStatus, "GENERATED_SPEC");
    EXPECT_TRUE(r.Implemented);
    EXPECT_FALSE(r.ValidationOnly);
    EXPECT_TRUE(r.RequiredCapabilities.empty() && r.PrimitiveFamily.empty() && r.KernelClass.empty());
  }
  auto made = NewUniversalASTDocument("python");
  ASSERT_TRUE(made.ok());
  UniversalASTDocument doc = *made;
  // A false Error is success. These two appliers accept a document that has no call to rewrite,
  // and ids that belong to no node make no difference.
  EXPECT_FALSE(byId.at("generated.add")->Applier(doc, 12345));  // the node id is ignored
  EXPECT_FALSE(byId.at("generated.access_begin")->Applier(doc, -1));
  // The same document makes the mean applier fail. Only the recipe name is looked for in the
  // message, so the rest of the wording may change.
  Error mean = byId.at("generated.mean")->Applier(doc, 0);
  ASSERT_TRUE(mean);
  EXPECT_NE(mean.Text().find("recipe \"recipe.mean\""), std::string::npos);
  // Copies of a rule apply the same recipe.
  UniversalLoweringRule copy = *byId.at("generated.rms");
  // The copied applier must name its own recipe. Appliers that shared one recipe variable from the
  // loop that made them would report another name here.
  EXPECT_NE(copy.Applier(doc, 0).Text().find("recipe \"recipe.rms\""), std::string::npos);
}

}  // namespace
}  // namespace qm
