// Per-target structure modes, the core preservation registry and the two
// gap checks of a document (projection contracts, syntax templates).
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "backend/codegen/capability/structure_capabilities.h"

namespace qm {
namespace {

// Builds a document that holds only nodes. IDs count up from 0 in list order and each node gets
// its structural kind, so a repeated kind gives separate nodes and an empty list gives a document
// with none. The list is taken by value because its strings are moved out.
UniversalASTDocument Doc(std::vector<std::string> kinds) {
  UniversalASTDocument d;
  int64_t id = 0;
  for (std::string& kind : kinds) {
    UniversalASTNode n;
    n.ID = id++;
    n.StructuralKind = std::move(kind);
    d.Nodes.push_back(std::move(n));
  }
  return d;
}

TEST(StructureCapabilities, ShippedModes) {
  auto modes = UASTTargetStructureProjectionCapabilities();
  ASSERT_TRUE(modes.ok()) << modes.error().Text();
  ASSERT_EQ(modes->size(), 13u);
  auto registry = UniversalStructureProjectionRegistry();
  ASSERT_TRUE(registry.ok());
  // The size check alone would not show that the kinds agree. The lookup with at() below does: it
  // throws when a registry kind is absent from a target's map, which fails the test.
  for (const auto& [target, byKind] : *modes) {
    ASSERT_EQ(byKind.size(), 109u) << target;
    for (const StructureProjectionContract& c : (*registry)->Contracts) {
      // The expected mode follows from the contract's form alone, whatever the target.
      // Metadata-only and aggregate forms therefore count as DIRECT too.
      const std::string want = c.ProjectionForm == "uast.fallback.runtime" ? "RUNTIME" : "DIRECT";
      EXPECT_EQ(byKind.at(c.StructureKind), want) << target << " " << c.StructureKind;
    }
  }
  EXPECT_EQ(modes->at("zig").at("FunctionDecl"), "RUNTIME");
  EXPECT_EQ(modes->at("python").at("IfStmt"), "DIRECT");
}

TEST(StructureCapabilities, PreservationRegistrySolve) {
  const PreservationRegistry core = DefaultPreservationRegistry();
  ASSERT_EQ(core.Rules.size(), 13u);
  EXPECT_EQ(core.Rules[0].Target, "r");
  EXPECT_EQ(core.Rules[0].Handler, "UniversalTargetEngine");
  EXPECT_EQ(core.Rules[0].Test, "TestUniversalBackendUASTOnlyTargetMatrix");
  // value_or("") turns an unsolved pair into an empty string, so a lost rule shows up as a plain
  // mismatch instead of a read of an empty optional.
  EXPECT_EQ(core.Solve("swift", "uast.core").value_or(""), "DIRECT");
  EXPECT_FALSE(core.Solve("", "uast.core"));
  EXPECT_FALSE(core.Solve("go", "uast.other"));
  // Both rules for "t" match the same capability. HELPER ranks 2 and RUNTIME ranks 4 in the table
  // below, so HELPER is chosen although it is listed second.
  PreservationRegistry mixed;
  mixed.Rules = {{"cap", "t", "RUNTIME", {}, {}, "", ""},
                 {"cap", "t", "HELPER", {}, {}, "", ""},
                 {"cap", "u", "ERROR", {}, {}, "", ""}};
  EXPECT_EQ(mixed.Solve("t", "cap").value_or(""), "HELPER");  // the earlier mode wins, not the earlier rule
  EXPECT_FALSE(mixed.Solve("u", "cap"));                      // "ERROR" is never solved
  EXPECT_FALSE(DirectLoweringContractFor("go", "PROJ_001"));
  // Lower ranks are preferred. Mode names are case-sensitive: "direct" does not rank as DIRECT but
  // falls to 5, the same as ERROR.
  const std::vector<std::pair<std::string, int>> ranks = {{"DIRECT", 0},  {"REWRITE", 1}, {"HELPER", 2}, {"EMULATE", 3},
                                                          {"RUNTIME", 4}, {"ERROR", 5},   {"direct", 5}};
  for (const auto& [mode, rank] : ranks) EXPECT_EQ(projectionModeRank(mode), rank) << mode;
}

StructureProjectionContract Contract(std::string kind, std::string cls, std::string form, bool implemented = true) {
  StructureProjectionContract c;
  c.StructureKind = std::move(kind);
  c.ProjectionClass = std::move(cls);
  c.ProjectionForm = std::move(form);
  c.Implemented = implemented;
  return c;
}

// The index has to be filled here because assigning Contracts does not touch it. It stores
// positions, which stay right when the registry is returned or copied. With a duplicate kind,
// try_emplace keeps the first position.
UASTStructureProjectionRegistry Registry(std::vector<StructureProjectionContract> contracts) {
  UASTStructureProjectionRegistry r;
  r.Contracts = std::move(contracts);
  for (std::size_t i = 0; i < r.Contracts.size(); ++i) r.ContractIndex.try_emplace(r.Contracts[i].StructureKind, i);
  return r;
}

// Sets only target, kind and completeness; the template ID and the missing reason keep their
// defaults.
TargetStructureSyntaxCell Cell(std::string target, std::string kind, bool complete) {
  TargetStructureSyntaxCell c;
  c.Target = std::move(target);
  c.StructureKind = std::move(kind);
  c.Complete = complete;
  return c;
}

// A kind gets its mode from the target's own form table, but only if its syntax cell is complete
// and the core registry can solve "uast.core" for that target. Failing either condition gives
// ERROR, not a missing entry.
TEST(StructureCapabilities, ModesFromHandMadeInputs) {
  const UASTStructureProjectionRegistry registry =
      Registry({Contract("A", "PROJ_001", "uast.core.syntax"), Contract("B", "PROJ_002", "uast.fallback.runtime"),
                Contract("C", "PROJ_003", "uast.metadata.none"), Contract("D", "PROJ_004", "uast.core.syntax")});
  TargetSyntaxTemplateAnalysis templates;
  // Sorted by target, then kind; D has no cell on t1, C an incomplete one on t2.
  templates.StructureCells = {Cell("t1", "A", true), Cell("t1", "B", true), Cell("t1", "C", true),
                              Cell("t2", "A", true), Cell("t2", "B", true), Cell("t2", "C", false),
                              Cell("t2", "D", true)};
  TargetSpec t1;
  t1.ID = "t1";
  t1.ProjectionForms = {{"uast.core.syntax", {"DIRECT", {}}},
                        {"uast.fallback.runtime", {"RUNTIME", {}}},
                        {"uast.metadata.none", {"HELPER", {}}}};
  // The copy is made before the erase, so t1 keeps all three forms and t2 loses only the syntax
  // form.
  TargetSpec t2 = t1;
  t2.ID = "t2";
  t2.ProjectionForms.erase("uast.core.syntax");
  PreservationRegistry core;
  // This rule opens the gate for t1 without supplying a mode: A still comes out as DIRECT from the
  // form table, not EMULATE. For t2 the gate stays shut, so even B, with a complete cell and a
  // RUNTIME form, ends as ERROR.
  core.Rules = {{"uast.core", "t1", "EMULATE", {}, {}, "", ""}};  // no rule for t2
  // The specs are passed by address, so t1 and t2 must stay alive during the call.
  auto modes = structureProjectionCapabilitiesFrom(registry, templates, {{"t1", &t1}, {"t2", &t2}}, core);
  ASSERT_TRUE(modes.ok()) << modes.error().Text();
  const UASTStructureModes want = {
      {"t1", {{"A", "DIRECT"}, {"B", "RUNTIME"}, {"C", "HELPER"}, {"D", "ERROR"}}},
      {"t2", {{"A", "ERROR"}, {"B", "ERROR"}, {"C", "ERROR"}, {"D", "ERROR"}}},
  };
  EXPECT_EQ(*modes, want);

  // One null spec fails the whole call. The usable t1 beside it yields no partial result.
  auto missing = structureProjectionCapabilitiesFrom(registry, templates, {{"t1", &t1}, {"ghost", nullptr}}, core);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().Text(), "missing target specification for \"ghost\"");
}

TEST(StructureCapabilities, ProjectionGapCheck) {
  // Each contract stands for one outcome: Scope passes, Half is marked as not implemented, and Odd
  // is implemented but has a form without a renderer binding.
  const UASTStructureProjectionRegistry custom = Registry({Contract("Scope", "PROJ_001", "uast.statement.direct"),
                                                           Contract("Half", "PROJ_002", "uast.unimplemented", false),
                                                           Contract("Odd", "PROJ_003", "uast.private.form")});
  struct Case {
    std::vector<std::string> kinds;
    std::string error;
  };
  // An empty error means the document passes. In the third row both Foo and Half have gaps, yet
  // only Foo, the earlier node, is reported, so the order of nodes decides the message.
  const std::vector<Case> cases = {
      {{}, ""},
      {{"Scope", "Scope"}, ""},
      {{"Scope", "Foo", "Half"}, "PROJECTION_GAP: structural kind \"Foo\" has no schema-derived projection contract"},
      {{"Half"}, "PROJECTION_GAP: structural kind \"Half\" requires projection class PROJ_002"},
      {{"Odd"},
       "PROJECTION_GAP: structural kind \"Odd\" has no direct UAST renderer binding for form uast.private.form"},
  };
  for (const Case& c : cases) {
    const UniversalASTDocument d = Doc(c.kinds);
    EXPECT_EQ(validateUASTStructureProjectionContractsWith(&d, custom).Text(), c.error);
  }
  // Every basis kind of the shipped registry passes.
  auto registry = UniversalStructureProjectionRegistry();
  ASSERT_TRUE(registry.ok());
  std::vector<std::string> all;
  for (const auto& contract : (*registry)->Contracts) all.push_back(contract.StructureKind);
  const UniversalASTDocument every = Doc(all);
  EXPECT_FALSE(validateUASTStructureProjectionContracts(&every));
  const UniversalASTDocument foo = Doc({"Foo"});
  EXPECT_EQ(validateUASTStructureProjectionContracts(&foo).Text(),
            "PROJECTION_GAP: structural kind \"Foo\" has no schema-derived projection contract");
  // A null document comes back as an error and is not dereferenced.
  EXPECT_EQ(validateUASTStructureProjectionContracts(nullptr).Text(), "missing universal AST");
}

TEST(StructureCapabilities, SyntaxTemplateCheck) {
  const UASTStructureProjectionRegistry registry =
      Registry({Contract("A", "PROJ_001", "uast.core.syntax"), Contract("D", "PROJ_004", "uast.core.syntax")});
  TargetSyntaxTemplateAnalysis templates;
  templates.StructureCells = {Cell("t1", "A", true), Cell("t1", "D", false)};
  TargetSpec t1;
  t1.ID = "t1";
  struct Case {
    std::vector<std::string> kinds;
    std::string error;
  };
  // D has a contract but an incomplete cell, so its message names the class and the target. Foo
  // has no contract at all, so its message can name neither. In the third row D comes first and
  // hides Foo.
  const std::vector<Case> cases = {
      {{}, ""},
      {{"A"}, ""},
      {{"A", "D", "Foo"},
       "TARGET_SYNTAX_MISSING_TARGET_TEMPLATE: structure \"D\" requires projection class PROJ_004 for target t1"},
      {{"Foo"}, "TARGET_SYNTAX_MISSING_TARGET_TEMPLATE: structural kind \"Foo\" has no projection contract"},
  };
  for (const Case& c : cases) {
    const UniversalASTDocument d = Doc(c.kinds);
    EXPECT_EQ(validateUASTTargetSyntaxTemplatesWith(&d, t1, registry, templates).Text(), c.error);
  }
  // Only the ID differs from t1. Cells are found by target ID, so t1's complete cell for A does
  // not help t2, and an absent cell is reported just like an incomplete one.
  TargetSpec t2 = t1;
  t2.ID = "t2";  // no cells at all for this target
  const UniversalASTDocument a = Doc({"A"});
  EXPECT_EQ(validateUASTTargetSyntaxTemplatesWith(&a, t2, registry, templates).Text(),
            "TARGET_SYNTAX_MISSING_TARGET_TEMPLATE: structure \"A\" requires projection class PROJ_001 for target t2");
  EXPECT_EQ(validateUASTTargetSyntaxTemplates(nullptr, t1).Text(), "missing universal AST");
  const TargetSpec* go = targetSpec("go");
  ASSERT_NE(go, nullptr);
  // FunctionDecl is written through the runtime fallback, yet it passes: this check asks for a
  // complete template, not for a direct form.
  const UniversalASTDocument shipped = Doc({"Scope", "IfStmt", "FunctionDecl", "CallExpr"});
  EXPECT_FALSE(validateUASTTargetSyntaxTemplates(&shipped, *go));
}

}  // namespace
}  // namespace qm
