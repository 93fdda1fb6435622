// Target syntax templates: for every registered target and every projection
// class (and every structural kind) of the structure projection registry,
// whether the target's syntax profile supplies everything the class needs
// to be written natively through emission recipes, and why not when it does
// not ("MISSING_TARGET_TEMPLATE", "MISSING_TARGET_PARAMETER"). Classes of
// equal contract shapes and recipes share one template TEMPLATE_nnn. Built
// once per process and kept with its first failure; readers share it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backend/codegen/assembly/emission_recipes.h"
#include "backend/codegen/capability/renderer_harvest.h"
#include "backend/codegen/capability/structure_projection.h"
#include "backend/codegen/capability/target_spec.h"
#include "support/lazy_catalogue.h"
#include "support/result.h"

namespace qm {

struct TargetSyntaxTemplateForm {
  std::string ProjectionForm;
  std::string RendererID;
};

// The projection forms that have a syntax template, in table order.
const std::vector<TargetSyntaxTemplateForm>& generatedTargetSyntaxTemplateForms();
bool knownTargetSyntaxForm(std::string_view form);

struct TargetSyntaxTemplate {
  std::string ID;  // "TEMPLATE_%03d"
  std::string Signature;
  std::vector<std::string> ProjectionForms;
  std::vector<std::string> RecipeIDs;
  bool Available = false;
};

// A target's syntax parameters and their signature, built once per target
// and shared by every class cell of the target.
struct TargetSyntaxParameters {
  std::map<std::string, std::string> Values;
  std::string Signature;  // syntaxParameterSignature(Values)
};

struct TargetSyntaxTemplateCell {
  std::string Target;
  std::string ProjectionClass;
  std::string TemplateID;
  std::string ProjectionForm;  // the class's forms joined with ";"
  std::vector<std::string> RecipeIDs;
  bool Complete = false;
  std::string MissingReason;
  // Shared with the target's other cells; null in a cell made by hand.
  std::shared_ptr<const TargetSyntaxParameters> Parameters;
  // The class's template signature, shared with the class's cells of every
  // target; null in a cell made by hand.
  std::shared_ptr<const std::string> ClassSignature;

  // The class signature and the target's parameters:
  // "<class signature>|target_parameters=<parameter signature>".
  std::string SyntaxSignature() const;
};

struct TargetStructureSyntaxCell {
  std::string Target;
  std::string StructureKind;
  std::string ProjectionClass;
  std::string TemplateID;
  std::string ProjectionForm;
  bool Complete = false;
  std::string MissingReason;
};

struct TargetSyntaxTemplateAnalysis {
  std::vector<TargetSyntaxTemplate> Templates;            // by id
  std::vector<TargetSyntaxTemplateCell> Cells;            // by target, then class
  std::vector<TargetStructureSyntaxCell> StructureCells;  // by target, then kind
  int64_t ExistingMatches = 0;
  int64_t MissingTemplate = 0;
  int64_t MissingParameter = 0;

  // The first class cell / structure cell of the target and class / kind.
  const TargetSyntaxTemplateCell* Cell(std::string_view target, std::string_view projectionClass) const;
  const TargetStructureSyntaxCell* StructureCell(std::string_view target, std::string_view kind) const;
  // The target's structure cell of the contract's kind exists and is complete.
  bool SupportsContract(std::string_view target, const StructureProjectionContract& contract) const;
};

// The analysis of the process (read-only) or its first build's error.
Result<const TargetSyntaxTemplateAnalysis*> UniversalTargetSyntaxTemplateAnalysis();
using TargetSyntaxTemplateCache = LazyCatalogue<TargetSyntaxTemplateAnalysis>;
Result<const TargetSyntaxTemplateAnalysis*> targetSyntaxTemplateAnalysisOf(TargetSyntaxTemplateCache& cache);

// Whether the target's structure cell of the kind exists and is complete in
// the analysis of the process (its first build's error otherwise), read from
// the compiled tables without building the analysis when they were written
// for this basis and target registry.
Result<bool> targetSupportsStructureSyntax(std::string_view target, std::string_view kind);

// The analysis of the process: from the generated tables
// (generated/target_syntax_templates.def) when they were written for this
// basis and target registry, derived otherwise.
Result<TargetSyntaxTemplateAnalysis> buildTargetSyntaxTemplateAnalysis();
// The derivation from the structure projection registry, the renderer
// harvest and the emission recipes (what the generated tables are written
// from).
Result<TargetSyntaxTemplateAnalysis> deriveTargetSyntaxTemplateAnalysis();
// The generated table text of an analysis, and the analysis the compiled
// tables hold for the basis and the targets in registry order (none when
// they were written for others).
std::string targetSyntaxTemplateTablesText(const TargetSyntaxTemplateAnalysis& analysis, std::string_view basisSHA256);
std::optional<TargetSyntaxTemplateAnalysis> targetSyntaxTemplateAnalysisFromTables(
    std::string_view basisSHA256, const std::vector<std::pair<std::string, const TargetSpec*>>& targets);

// The inputs of one build: the targets in registry order with their
// profiles (null: no profile), and the class compositions the recipe ids
// come from.
struct TargetSyntaxTemplateInputs {
  const UASTStructureProjectionRegistry* Registry = nullptr;
  const ProjectionRendererHarvest* Harvest = nullptr;
  const EmissionRecipeRegistry* Recipes = nullptr;
  std::vector<std::pair<std::string, const TargetSpec*>> Targets;
  // The renderer compositions, or their error (returned when a class needs them).
  std::function<Result<std::vector<ProjectionRendererComposition>>()> Compositions;
};
Result<TargetSyntaxTemplateAnalysis> buildTargetSyntaxTemplateAnalysisFrom(const TargetSyntaxTemplateInputs& in);

std::map<std::string, std::string> syntaxTemplateParameters(const TargetSpec& spec);
std::string syntaxParameterSignature(const std::map<std::string, std::string>& parameters);
// Recipe ids of a class: the primitives of the composition of its archetype.
Result<std::vector<std::string>> projectionClassRecipeIDs(
    const ProjectionRendererHarvest& harvest, std::string_view projectionClass,
    const std::function<Result<std::vector<ProjectionRendererComposition>>()>& compositions);
std::string projectionClassTemplateSignature(const std::vector<const StructureProjectionContract*>& contracts,
                                             const std::vector<std::string>& recipeIDs);
// Indent and child separator non-empty, and an operator table for an
// EXPRESSION contract.
bool targetTemplateParametersComplete(const StructureProjectionContract& contract, const TargetSpec& spec);

// Writes through a complete cell: "TARGET_SYNTAX_%s: projection class %s for
// target %s" for an incomplete cell, "template %s does not permit recipe %s"
// when the cell lists recipes and not this one.
Result<Doc> ExecuteTargetSyntaxTemplate(const EmissionRecipe& recipe, const TargetSyntaxTemplateCell& cell,
                                        const TargetSpec& spec, const EmissionRecipeInput& input);

}  // namespace qm
