// Target syntax templates: the shipped analysis (every cell complete, the
// counters adding up), template numbering over hand-made registries, both
// missing reasons for classes and structures, and writing through a cell.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "backend/codegen/capability/syntax_templates.h"

namespace qm {
namespace {
namespace syntax_templates_test {

// Checks the full grid: 73 classes on 13 targets give 949 class cells, and 109 kinds on 13 targets
// give 1417 structure cells. A new target, class or kind changes these figures.
TEST(SyntaxTemplates, ShippedAnalysis) {
  auto analysis = UniversalTargetSyntaxTemplateAnalysis();
  ASSERT_TRUE(analysis.ok()) << analysis.error().Text();
  const TargetSyntaxTemplateAnalysis& a = **analysis;
  EXPECT_EQ(a.Cells.size(), 73u * 13u);
  EXPECT_EQ(a.StructureCells.size(), 109u * 13u);
  // Each class cell lands in exactly one of the three counters, so they add up to 949. The next
  // check puts all of them in the first, which leaves the other two at zero.
  EXPECT_EQ(a.ExistingMatches + a.MissingTemplate + a.MissingParameter, 73 * 13);
  EXPECT_EQ(a.ExistingMatches, 73 * 13);  // every profile writes every class
  // The strict comparison rules out duplicate IDs as well as wrong order. Starting at 1 also keeps
  // i - 1 from wrapping around.
  for (std::size_t i = 1; i < a.Templates.size(); ++i) EXPECT_LT(a.Templates[i - 1].ID, a.Templates[i].ID);
  for (const TargetSyntaxTemplate& t : a.Templates) EXPECT_TRUE(t.Available) << t.ID;
  // Cells are ordered by target and then by class, and the strict comparison means that no pair
  // occurs twice.
  for (std::size_t i = 1; i < a.Cells.size(); ++i) {
    const auto& x = a.Cells[i - 1];
    const auto& y = a.Cells[i];
    EXPECT_TRUE(x.Target < y.Target || (x.Target == y.Target && x.ProjectionClass < y.ProjectionClass));
  }
  const TargetStructureSyntaxCell* ifCell = a.StructureCell("go", "IfStmt");
  ASSERT_NE(ifCell, nullptr);
  EXPECT_TRUE(ifCell->Complete);
  // A structure cell names its class, which leads to the class cell of the same target. Both must
  // agree on the template.
  const TargetSyntaxTemplateCell* classCell = a.Cell("go", ifCell->ProjectionClass);
  ASSERT_NE(classCell, nullptr);
  EXPECT_EQ(classCell->TemplateID, ifCell->TemplateID);
  // A class of runtime fallbacks is not directly projectable: recipes write it.
  const TargetStructureSyntaxCell* fallback = a.StructureCell("go", "FunctionDecl");
  ASSERT_NE(fallback, nullptr);
  EXPECT_FALSE(a.Cell("go", fallback->ProjectionClass)->RecipeIDs.empty());
  EXPECT_EQ(classCell->Parameters->Values.at("indent"), "    ");
  // The marker is followed directly by block_close, so this fixes the parameter's place at the
  // head of the list as well as its value.
  EXPECT_NE(classCell->SyntaxSignature().find("|target_parameters=block_close=}"), std::string::npos);
  // One unknown half of the key is enough for a null result; the other half is valid in both
  // lookups.
  EXPECT_EQ(a.StructureCell("go", "Foo"), nullptr);
  EXPECT_EQ(a.Cell("fortran", ifCell->ProjectionClass), nullptr);
}

// The structure question a translation asks is answered from the compiled
// cells: the same answer as the derivation for every target and kind, and
// no for a kind or a target the tables do not hold.
TEST(SyntaxTemplates, StructureSupportFromTheCompiledCellsMatchesTheDerivation) {
  // This derivation returns an analysis of its own, not the shared record, so the compiled cells
  // are compared with a fresh result.
  auto derived = deriveTargetSyntaxTemplateAnalysis();
  ASSERT_TRUE(derived.ok()) << derived.error().Text();
  ASSERT_EQ(derived->StructureCells.size(), 109u * 13u);
  for (const TargetStructureSyntaxCell& cell : derived->StructureCells) {
    auto supported = targetSupportsStructureSyntax(cell.Target, cell.StructureKind);
    ASSERT_TRUE(supported.ok()) << supported.error().Text();
    EXPECT_EQ(*supported, cell.Complete) << cell.Target << " " << cell.StructureKind;
  }
  // The rows are near misses: a known target with an unknown kind, a known kind with an unknown
  // target, wrong case, and a name one letter short. They must match neither by prefix nor without
  // regard to case. Each lookup succeeds and answers false, so absence is not an error.
  const struct {
    const char* target;
    const char* kind;
  } absent[] = {{"go", "Foo"}, {"fortran", "IfStmt"}, {"", ""}, {"go", "ifstmt"}, {"zz", "IfStmt"}, {"c", "ABIContrac"}};
  for (const auto& c : absent) {
    auto supported = targetSupportsStructureSyntax(c.target, c.kind);
    ASSERT_TRUE(supported.ok()) << supported.error().Text();
    EXPECT_FALSE(*supported) << c.target << " " << c.kind;
  }
}

// The shipped analysis keeps one parameter record per target and one
// signature per class, however many cells read them: a copy per cell made
// the first translation of every process build some 950 parameter maps.
TEST(SyntaxTemplates, CellsShareTheirTargetsParametersAndTheirClassSignature) {
  auto analysis = UniversalTargetSyntaxTemplateAnalysis();
  ASSERT_TRUE(analysis.ok()) << analysis.error().Text();
  const TargetSyntaxTemplateAnalysis& a = **analysis;
  // Holds the first address seen for each target and class. The pointers are borrowed from the
  // analysis, which lives to the end of the test.
  std::map<std::string, const TargetSyntaxParameters*> parametersOf;
  std::map<std::string, const std::string*> signatureOf;
  for (const TargetSyntaxTemplateCell& cell : a.Cells) {
    ASSERT_NE(cell.Parameters, nullptr) << cell.Target << "/" << cell.ProjectionClass;
    ASSERT_NE(cell.ClassSignature, nullptr) << cell.Target << "/" << cell.ProjectionClass;
    // try_emplace stores the pointer of a target's first cell and returns that entry for later
    // ones, so every cell is compared with the first. Addresses are compared, so a copy with equal
    // contents fails.
    EXPECT_EQ(parametersOf.try_emplace(cell.Target, cell.Parameters.get()).first->second, cell.Parameters.get())
        << cell.Target << "/" << cell.ProjectionClass;
    EXPECT_EQ(signatureOf.try_emplace(cell.ProjectionClass, cell.ClassSignature.get()).first->second,
              cell.ClassSignature.get())
        << cell.Target << "/" << cell.ProjectionClass;
  }
  EXPECT_EQ(parametersOf.size(), 13u);
  EXPECT_EQ(signatureOf.size(), 73u);
  // Two targets of different profiles keep different records.
  EXPECT_NE(parametersOf.at("go")->Signature, parametersOf.at("python")->Signature);
}

// Every policy and field list is fixed here, so two contracts can differ only by kind, class, form
// and precedence. Tests that expect a shared template rely on that.
StructureProjectionContract Contract(std::string kind, std::string cls, std::string form,
                                     std::string precedence = "TARGET_SPEC") {
  StructureProjectionContract c;
  c.StructureKind = std::move(kind);
  c.ProjectionClass = std::move(cls);
  c.ProjectionForm = std::move(form);
  c.SyntacticCategory = "control.flow";
  c.RequiredFields = {"body"};
  c.PrecedenceRole = std::move(precedence);
  c.BlockPolicy = "CHILD_BLOCK";
  c.TerminatorPolicy = "TARGET_SPEC";
  c.EmissionPolicy = "SYNTAX";
  c.Implemented = true;
  return c;
}

// Makes a profile that is complete for three forms, with an operator and an indent. Tests take one
// item away to provoke one particular missing reason.
TargetSpec Profile(std::string id) {
  TargetSpec spec;
  spec.ID = std::move(id);
  spec.Indent = "  ";
  spec.ChildSeparator = ", ";
  spec.Operators["+"] = TargetOperatorSpec{"+", 4, "left", "infix"};
  for (const char* form : {"uast.core.syntax", "uast.fallback.runtime", "uast.metadata.none"}) {
    spec.ProjectionForms[form] = TargetProjectionSpec{"DIRECT", {}};
  }
  return spec;
}

// Owns the inputs of a build. Build only lends out addresses of these members, so the fixture must
// outlive the call.
struct Fixture {
  UASTStructureProjectionRegistry registry;
  ProjectionRendererHarvest harvest;
  EmissionRecipeRegistry recipes;
  std::vector<ProjectionRendererComposition> compositions;
  std::vector<TargetSpec> specs;

  Result<TargetSyntaxTemplateAnalysis> Build() {
    TargetSyntaxTemplateInputs in;
    in.Registry = &registry;
    in.Harvest = &harvest;
    in.Recipes = &recipes;
    // The addresses of the specs are taken anew on each build, after the vector has been filled.
    // Pointers stored earlier would dangle if the vector grew.
    for (const TargetSpec& spec : specs) in.Targets.emplace_back(spec.ID, &spec);
    in.Compositions = [this]() -> Result<std::vector<ProjectionRendererComposition>> { return compositions; };
    return buildTargetSyntaxTemplateAnalysisFrom(in);
  }
};

// Classes are visited as A, B, C whatever the contract order. A takes number 1, B has a new
// signature and takes 2, and C repeats A's signature and shares number 1. Three classes on two
// targets thus give six cells but two templates.
TEST(SyntaxTemplates, NumberingFollowsSortedClassesAndNewSignatures) {
  Fixture f;
  // C repeats A's shape: kinds differ, forms and policies do not.
  f.registry.Contracts = {Contract("K1", "C", "uast.core.syntax"), Contract("K2", "A", "uast.core.syntax"),
                          Contract("K3", "B", "uast.fallback.runtime")};
  f.specs = {Profile("t1"), Profile("t2")};
  auto built = f.Build();
  ASSERT_TRUE(built.ok()) << built.error().Text();
  ASSERT_EQ(built->Templates.size(), 2u);
  EXPECT_EQ(built->Cell("t1", "A")->TemplateID, "TEMPLATE_001");
  EXPECT_EQ(built->Cell("t1", "B")->TemplateID, "TEMPLATE_002");
  EXPECT_EQ(built->Cell("t2", "C")->TemplateID, "TEMPLATE_001");
  EXPECT_EQ(built->StructureCell("t2", "K1")->TemplateID, "TEMPLATE_001");
  EXPECT_EQ(built->Cells.size(), 6u);
  EXPECT_EQ(built->ExistingMatches, 6);
  // Equal parameter maps give equal syntax signatures on two targets.
  EXPECT_EQ(built->Cell("t1", "A")->SyntaxSignature(), built->Cell("t2", "A")->SyntaxSignature());
  // Neither kind nor class appears in the signature, which is why A and C can share a template.
  // Empty lists keep their place between the bars, and "recipes=" ends the text even when there
  // are none.
  EXPECT_EQ(built->Templates[0].Signature,
            "uast.core.syntax|control.flow||body||TARGET_SPEC|CHILD_BLOCK|TARGET_SPEC|SYNTAX|recipes=");
}

TEST(SyntaxTemplates, MissingReasons) {
  Fixture f;
  f.registry.Contracts = {
      Contract("E1", "E", "uast.core.syntax", "EXPRESSION"),  // first contract of E is an expression
      Contract("E2", "E", "uast.core.syntax"),
      Contract("U1", "U", "uast.unknown.form"),  // a form outside the table
      Contract("U2", "U", "uast.core.syntax"),
      Contract("R1", "R", "uast.core.syntax"),  // needs a recipe the registry lacks
      Contract("M1", "M", "uast.metadata.none"),
  };
  // R is assigned an architecture whose composition names PRIM_404, while the recipe registry is
  // left empty. The missing recipe is what makes R's template missing on each target.
  f.harvest.Assignments = {{"R", "ARCH_001"}};
  f.compositions = {{"ARCH_001", {"PRIM_404"}}};
  // Operators matter only to a contract with the EXPRESSION role, so of these classes only E
  // suffers here.
  TargetSpec noOperators = Profile("noops");
  noOperators.Operators.clear();
  // The contracts all use child blocks, so a missing indent affects even the metadata class M.
  TargetSpec noIndent = Profile("noindent");
  noIndent.Indent.clear();
  TargetSpec noForm = Profile("noform");
  noForm.ProjectionForms.erase("uast.metadata.none");
  f.specs = {noOperators, noIndent, noForm};
  auto built = f.Build();
  ASSERT_TRUE(built.ok()) << built.error().Text();
  const TargetSyntaxTemplateAnalysis& a = *built;
  struct Row {
    std::string target, cls, reason;
  };
  // A class is judged by its first contract, so E fails on noops because of E1. When both reasons
  // apply, the template wins: U on noindent lacks an indent too, but its unknown form is what gets
  // reported.
  const std::vector<Row> classes = {
      {"noops", "E", "MISSING_TARGET_PARAMETER"},    {"noops", "U", "MISSING_TARGET_TEMPLATE"},
      {"noops", "R", "MISSING_TARGET_TEMPLATE"},     {"noops", "M", ""},
      {"noindent", "M", "MISSING_TARGET_PARAMETER"}, {"noindent", "U", "MISSING_TARGET_TEMPLATE"},
      {"noform", "M", "MISSING_TARGET_TEMPLATE"},    {"noform", "E", ""},
  };
  for (const Row& r : classes) {
    const TargetSyntaxTemplateCell* cell = a.Cell(r.target, r.cls);
    ASSERT_NE(cell, nullptr) << r.target << "/" << r.cls;
    EXPECT_EQ(cell->MissingReason, r.reason) << r.target << "/" << r.cls;
    EXPECT_EQ(cell->Complete, r.reason.empty());
  }
  // Each structure is judged by its own contract. E2 and U2 are therefore complete on noops
  // although their classes are not.
  const std::vector<Row> structures = {
      {"noops", "E1", "MISSING_TARGET_PARAMETER"},
      {"noops", "E2", ""},
      {"noops", "U1", "MISSING_TARGET_TEMPLATE"},
      {"noops", "U2", ""},
      {"noops", "R1", ""},  // recipes play no part for structures
      {"noindent", "E2", "MISSING_TARGET_PARAMETER"},
      {"noform", "M1", "MISSING_TARGET_TEMPLATE"},
  };
  // Row is reused here, and its cls member holds a structure kind.
  for (const Row& r : structures) {
    const TargetStructureSyntaxCell* cell = a.StructureCell(r.target, r.cls);
    ASSERT_NE(cell, nullptr) << r.target << "/" << r.cls;
    EXPECT_EQ(cell->MissingReason, r.reason) << r.target << "/" << r.cls;
  }
  // Four classes on three targets give 12 cells: 2 complete (M on noops, E on noform), 7 without a
  // template (U and R everywhere, M on noform) and 3 without a parameter.
  EXPECT_EQ(a.ExistingMatches + a.MissingTemplate + a.MissingParameter, 4 * 3);
  EXPECT_EQ(a.MissingParameter, 3);  // E on noops, E and M on noindent
  // The recipe ID stays listed on the incomplete cell, so the cell still shows which recipe was
  // wanted.
  EXPECT_EQ(a.Cell("noops", "R")->RecipeIDs, (std::vector<std::string>{"PRIM_404"}));
  // Index 1 is E2 and index 0 is E1. Both belong to class E, so the answer depends on the contract
  // and not on the class.
  EXPECT_TRUE(a.SupportsContract("noops", f.registry.Contracts[1]));
  EXPECT_FALSE(a.SupportsContract("noops", f.registry.Contracts[0]));
}

TEST(SyntaxTemplates, BuildFailures) {
  Fixture f;
  f.registry.Contracts = {Contract("K1", "A", "uast.core.syntax")};
  f.harvest.Assignments = {{"A", "ARCH_001"}};
  f.specs = {Profile("t1")};
  // Filled by hand, not through the fixture's Build, so that the compositions callback and the
  // target list can be swapped between two calls.
  TargetSyntaxTemplateInputs in;
  in.Registry = &f.registry;
  in.Harvest = &f.harvest;
  in.Recipes = &f.recipes;
  in.Targets = {{"t1", &f.specs[0]}};
  // A failing callback ends the build, and its error text reaches the caller unchanged.
  in.Compositions = []() -> Result<std::vector<ProjectionRendererComposition>> {
    return Error::New("projection obligation matrix has no exact rectangle cover");
  };
  auto failed = buildTargetSyntaxTemplateAnalysisFrom(in);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().Text(), "projection obligation matrix has no exact rectangle cover");

  // A successful empty list replaces the failing callback, so the next error has to come from the
  // null spec.
  in.Compositions = []() -> Result<std::vector<ProjectionRendererComposition>> {
    return std::vector<ProjectionRendererComposition>{};
  };
  // A single null spec fails the whole build and is named in the message, although t1 is usable.
  in.Targets.emplace_back("ghost", nullptr);
  auto missing = buildTargetSyntaxTemplateAnalysisFrom(in);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().Text(), "missing target spec \"ghost\"");

  int runs = 0;
  TargetSyntaxTemplateCache cache([&runs](TargetSyntaxTemplateAnalysis&) {
    ++runs;
    return Error::New("generated emission recipe \"PRIM_003\" is stale against the exact factorization");
  });
  auto first = targetSyntaxTemplateAnalysisOf(cache);
  auto second = targetSyntaxTemplateAnalysisOf(cache);
  ASSERT_FALSE(second.ok());
  // The second read must return an error that matches the first one, and the count below shows
  // that the builder was not run again for it.
  EXPECT_TRUE(second.error().Is(first.error()));
  EXPECT_EQ(runs, 1);
}

TEST(SyntaxTemplates, WritingThroughACell) {
  TargetSpec spec = Profile("t1");
  // The recipe has one operation, which emits the child named "value". The input supplies that
  // child with the text "x", so a permitted run formats to exactly "x".
  EmissionRecipe recipe;
  recipe.ID = "PRIM_002";
  recipe.Operations = {EmissionRecipeOperation{"child=value", "emit_ordered_child", "value"}};
  EmissionRecipeInput input;
  input.Children = {EmissionRecipeChild{"value", 0, DocText{"x"}}};

  // The cell is made by hand and its parameters stay unset. Completeness and the recipe list
  // decide whether writing is allowed; the IDs serve the messages.
  TargetSyntaxTemplateCell cell;
  cell.Target = "t1";
  cell.ProjectionClass = "PROJ_007";
  cell.TemplateID = "TEMPLATE_004";
  cell.Complete = true;
  auto open = ExecuteTargetSyntaxTemplate(recipe, cell, spec, input);  // no recipe list: any recipe
  ASSERT_TRUE(open.ok());
  EXPECT_EQ(UniversalFormatter{}.Format(*open), "x");

  // Once the list is not empty it becomes a strict allow list: PRIM_002 lies between the two
  // entries and is still refused.
  cell.RecipeIDs = {"PRIM_001", "PRIM_003"};
  auto refused = ExecuteTargetSyntaxTemplate(recipe, cell, spec, input);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().Text(), "template TEMPLATE_004 does not permit recipe PRIM_002");

  // The recipe list still excludes PRIM_002, so the changed message proves the order of the
  // checks. The message puts "TARGET_SYNTAX_" in front of the cell's missing reason.
  cell.Complete = false;
  cell.MissingReason = "MISSING_TARGET_PARAMETER";  // refused before the recipe is looked at
  auto incomplete = ExecuteTargetSyntaxTemplate(recipe, cell, spec, input);
  ASSERT_FALSE(incomplete.ok());
  EXPECT_EQ(incomplete.error().Text(),
            "TARGET_SYNTAX_MISSING_TARGET_PARAMETER: projection class PROJ_007 for target t1");
}

}  // namespace syntax_templates_test
}  // namespace
}  // namespace qm
