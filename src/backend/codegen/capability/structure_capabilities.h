// Per-target structure projection modes and the gap checks of a document.
//
// * `UASTTargetStructureProjectionCapabilities`: for every registered target
//   and structural kind, the preservation mode with which a node of that
//   kind reaches the target ("DIRECT", "RUNTIME" or "ERROR" with the shipped
//   tables). Built fresh on every call; the caller owns it.
// * `validateUASTStructureProjectionContracts`: "PROJECTION_GAP: ..." for a
//   node whose kind has no usable contract or renderer.
// * `validateUASTTargetSyntaxTemplates`: "TARGET_SYNTAX_MISSING_TARGET_TEMPLATE:
//   ..." for a node the target's syntax templates cannot write.
// * The core preservation registry: one "uast.core" rule per backend.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backend/codegen/capability/structure_projection.h"
#include "backend/codegen/capability/syntax_templates.h"
#include "backend/codegen/capability/target_spec.h"
#include "backend/exec/execution_analysis.h"
#include "backend/model/uast_document.h"
#include "support/error.h"
#include "support/result.h"

namespace qm {

// The six modes ranked from the source outward: "DIRECT" 0, "REWRITE" 1,
// "HELPER" 2, "EMULATE" 3, "RUNTIME" 4, "ERROR" (and any other text) 5.
int projectionModeRank(std::string_view mode);

// Modes tried by `Solve`, in order.
inline constexpr std::array<std::string_view, 5> kSolvablePreservationModes = {"DIRECT", "REWRITE", "HELPER", "EMULATE",
                                                                               "RUNTIME"};

struct PreservationRule {
  std::string Capability;
  std::string Target;
  PreservationMode Mode;
  std::vector<std::string> Preconditions;
  std::vector<std::string> Requirements;
  std::string Handler;
  std::string Test;
};

struct PreservationRegistry {
  std::vector<PreservationRule> Rules;

  // The first mode of "DIRECT", "REWRITE", "HELPER", "EMULATE", "RUNTIME"
  // for which a rule has this capability, target and mode; none otherwise.
  std::optional<PreservationMode> Solve(std::string_view target, std::string_view capability) const;
};

// One "uast.core" rule per backend registry entry, mode "DIRECT".
PreservationRegistry DefaultPreservationRegistry();

struct DirectLoweringContract {
  std::string Target;
  std::string ProjectionClass;
  std::string Primitive;
  std::string Handler;
  std::vector<std::string> RecipeIDs;
  std::string TemplateID;
  std::string ProofStatus;
};

// The generated direct-lowering contracts (none in this system).
const std::vector<DirectLoweringContract>& generatedDirectLoweringContracts();
// The first proven contract with a handler for the target and class.
std::optional<DirectLoweringContract> DirectLoweringContractFor(std::string_view target,
                                                                std::string_view projectionClass);

// target id -> structural kind -> mode.
using UASTStructureModes = std::map<std::string, std::map<std::string, PreservationMode>>;

Result<UASTStructureModes> UASTTargetStructureProjectionCapabilities();
// The same over given inputs: targets in registry order with their profiles
// (null: "missing target specification for %q").
Result<UASTStructureModes> structureProjectionCapabilitiesFrom(
    const UASTStructureProjectionRegistry& registry, const TargetSyntaxTemplateAnalysis& templates,
    const std::vector<std::pair<std::string, const TargetSpec*>>& targets, const PreservationRegistry& core);

// "missing universal AST" for no document; the registry's error unchanged.
Error validateUASTStructureProjectionContracts(const UniversalASTDocument* document);
Error validateUASTStructureProjectionContractsWith(const UniversalASTDocument* document,
                                                   const UASTStructureProjectionRegistry& registry);

Error validateUASTTargetSyntaxTemplates(const UniversalASTDocument* document, const TargetSpec& spec);
Error validateUASTTargetSyntaxTemplatesWith(const UniversalASTDocument* document, const TargetSpec& spec,
                                            const UASTStructureProjectionRegistry& registry,
                                            const TargetSyntaxTemplateAnalysis& templates);

}  // namespace qm
