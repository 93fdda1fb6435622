/*
 * Builds the default service record by fitting the analysis, generator, lowering and closure
 * functions to the record's signatures. The record is made once and shared. The syntax checker is
 * held apart in an atomic that the record reads at each call, so it can be installed or replaced
 * after the record exists.
 */
#include "backend/projection/projection_services.h"

#include <atomic>

#include "backend/codegen/assembly/emission_recipes.h"
#include "backend/codegen/capability/primitive_vocabulary.h"
#include "backend/codegen/assembly/source_assembly.h"
#include "backend/codegen/capability/structure_capabilities.h"
#include "backend/codegen/capability/syntax_templates.h"
#include "backend/codegen/capability/target_analysis.h"
#include "backend/codegen/capability/target_capability.h"
#include "backend/projection/primitive_closure.h"

namespace qm {

namespace {

std::atomic<ProjectionSyntaxChecker> syntaxChecker{nullptr};

// The one-child document recipe through which an accepted source text
// becomes a layout document: the text is placed as it is.
Result<Doc> documentDirect(const TargetSpec& spec, std::string_view text) {
  // The recipe id recurs in the cell's `RecipeIDs`, and "document" names both the operation's
  // child and the input's only child; change such a name in all its places together.
  EmissionRecipe recipe;
  recipe.ID = "DOCUMENT_DIRECT";
  recipe.Operations.push_back(EmissionRecipeOperation{"child=document", "emit_ordered_child", "document"});
  TargetSyntaxTemplateCell cell;
  cell.Target = spec.ID;
  cell.ProjectionClass = "DOCUMENT_DIRECT";
  cell.TemplateID = "document-direct";
  cell.ProjectionForm = "uast.core.syntax";
  cell.RecipeIDs = {"DOCUMENT_DIRECT"};
  cell.Complete = true;
  EmissionRecipeInput input;
  input.NodeID = -1;
  input.Children.push_back(EmissionRecipeChild{"document", 0, Doc(DocText{std::string(text)})});
  return ExecuteTargetSyntaxTemplate(recipe, cell, spec, input);
}

ProjectionServices buildDefaults() {
  ProjectionServices s;
  // Only a failed analysis is an error. Unsupported names come back as a successful value, and the
  // caller decides what they mean.
  s.Analyze = [](UniversalASTDocument& u, const TargetSpec& spec) -> Result<std::vector<std::string>> {
    TargetAnalysis analysis = AnalyzeTarget(&u, spec);
    if (analysis.Failure) return analysis.Failure;
    return std::move(analysis.Decision.Unsupported);
  };
  s.ValidateStructureProjectionContracts = [](UniversalASTDocument& u) {
    return validateUASTStructureProjectionContracts(&u);
  };
  s.ValidateTargetSyntaxTemplates = [](UniversalASTDocument& u, const TargetSpec& spec) {
    return validateUASTTargetSyntaxTemplates(&u, spec);
  };
  s.ValidateTargetCapabilities = [](UniversalASTDocument& u, std::string_view target) {
    return validateUASTTargetCapabilities(&u, target);
  };
  s.ValidateTargetPreservation = [](UniversalASTDocument& u, std::string_view target) {
    return validateUASTTargetPreservation(&u, target);
  };
  // An error, an unknown target and a target with no direct kinds all give the same empty set; a
  // kind with any status other than "direct" is left out.
  s.DirectStructures = [](std::string_view target) {
    std::set<std::string> direct;
    auto columns = universalTargetCapabilityColumns(target);
    if (!columns.ok() || !columns->Known) return direct;
    for (const std::string& kind : columns->Index->Basis->StructuralKinds) {
      if (columns->Status(0, kind) == "direct") direct.insert(kind);
    }
    return direct;
  };
  // Spreads the mode over two arguments: Native gives true and {false}, Hybrid true and {true},
  // Runtime false and {false}.
  s.Generate = [](std::string_view evaluation, std::string_view target, const uastExecutionGraph& graph,
                  GeneratorMode mode) {
    return generateTargetFromUniversalMode(evaluation, target, graph, mode != GeneratorMode::Runtime,
                                           std::vector<bool>{mode == GeneratorMode::Hybrid});
  };
  s.CheckSyntax = [](std::string_view target, std::string_view text) {
    // Loaded once into a local, so the null test and the call see the same pointer even if the
    // setter runs in between.
    ProjectionSyntaxChecker checker = syntaxChecker.load();
    return checker != nullptr ? checker(target, text) : ProjectionSyntaxCheck{};
  };
  s.NativeDocument = documentDirect;
  s.LoweringRegistry = [] { return &cachedUniversalLoweringRegistry(); };
  // The error is tested first because an outcome can carry a document together with a failed last
  // validation. Without an error the document is present, so the dereference holds.
  s.PrimitiveClosure = [](UniversalASTDocument& u, std::string_view target) -> Result<PrimitiveClosureResult> {
    PrimitiveClosureOutcome closed = ApplyPrimitiveClosure(&u, target);
    if (closed.Err) return closed.Err;
    return PrimitiveClosureResult{std::move(*closed.Document), std::move(closed.Applied)};
  };
  return s;
}

}  // namespace

Error projectionUnavailable() { return Error::New("universal target projection is not available"); }

const ProjectionServices& DefaultProjectionServices() {
  // Built on first use and never deleted, so the reference stays valid even while static objects
  // are being destroyed.
  static const ProjectionServices* const services = new ProjectionServices(buildDefaults());
  return *services;
}

// Takes effect at once for the shared record and for copies of it, since they all read the same
// variable. Null removes the checker.
void SetProjectionSyntaxChecker(ProjectionSyntaxChecker checker) { syntaxChecker.store(checker); }

}  // namespace qm
