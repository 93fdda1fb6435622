/*
 * Works out a preservation mode for each pair of target and structural kind, and checks that the
 * nodes of a document can be rendered. The functions ending in From or With work on registries
 * handed to them, while their namesakes fetch the shared ones first. The validators look up the
 * contract of each node by its structural kind, stop at the first node that fails, and return an
 * empty error when none does.
 */
#include "backend/codegen/capability/structure_capabilities.h"

#include <unordered_map>

#include "lang/registry.h"
#include "support/format.h"

namespace qm {

// The rank is the position in the list that Solve walks, so a lower rank is what Solve prefers. A
// mode outside the list gets 5.
int projectionModeRank(std::string_view mode) {
  for (std::size_t i = 0; i < kSolvablePreservationModes.size(); ++i) {
    if (kSolvablePreservationModes[i] == mode) return static_cast<int>(i);
  }
  return 5;
}

std::optional<PreservationMode> PreservationRegistry::Solve(std::string_view target,
                                                            std::string_view capability) const {
  // The modes form the outer loop, so their order in the list decides and not the order of the
  // rules: if two rules fit the same target and capability, the one whose mode is listed earlier
  // wins. A rule with a mode outside the list is never chosen.
  for (std::string_view mode : kSolvablePreservationModes) {
    for (const PreservationRule& rule : Rules) {
      if (rule.Capability == capability && rule.Target == target && rule.Mode == mode) return std::string(mode);
    }
  }
  return std::nullopt;
}

PreservationRegistry DefaultPreservationRegistry() {
  PreservationRegistry registry;
  // One rule for each registered backend, built anew on every call. The capability named here is
  // the one that structureProjectionCapabilitiesFrom asks for before it lets a RUNTIME mode stand.
  for (const BackendSpec& backend : backendRegistry()) {
    PreservationRule rule;
    rule.Capability = "uast.core";
    rule.Target = backend.ID;
    rule.Mode = "DIRECT";
    rule.Handler = "UniversalTargetEngine";
    rule.Test = "TestUniversalBackendUASTOnlyTargetMatrix";
    registry.Rules.push_back(std::move(rule));
  }
  return registry;
}

const std::vector<DirectLoweringContract>& generatedDirectLoweringContracts() {
  // Static, so that the reference returned stays valid. The list is empty, so the modes come from
  // the projection forms of the targets alone.
  static const std::vector<DirectLoweringContract> kNone;
  return kNone;
}

std::optional<DirectLoweringContract> DirectLoweringContractFor(std::string_view target,
                                                                std::string_view projectionClass) {
  for (const DirectLoweringContract& c : generatedDirectLoweringContracts()) {
    // A contract counts only when it is proven and names a handler; otherwise the search goes on
    // as if it were not there.
    if (c.Target == target && c.ProjectionClass == projectionClass && c.ProofStatus == "PROVEN" && !c.Handler.empty()) {
      return c;
    }
  }
  return std::nullopt;
}

Result<UASTStructureModes> structureProjectionCapabilitiesFrom(
    const UASTStructureProjectionRegistry& registry, const TargetSyntaxTemplateAnalysis& templates,
    const std::vector<std::pair<std::string, const TargetSpec*>>& targets, const PreservationRegistry& core) {
  UASTStructureModes modes;
  for (const auto& [id, spec] : targets) {
    // One missing specification fails the whole call, so a caller never gets a table with targets
    // left out.
    if (spec == nullptr) return Errorf("missing target specification for %q", id);
    std::map<std::string, PreservationMode> byKind;
    for (const StructureProjectionContract& contract : registry.Contracts) {
      // The starting value stands when the target's templates do not support the contract or its
      // specification does not list the form.
      PreservationMode mode = "ERROR";
      if (templates.SupportsContract(id, contract)) {
        auto form = spec->ProjectionForms.find(contract.ProjectionForm);
        if (form != spec->ProjectionForms.end()) mode = form->second.Mode;
        // A direct contract overrides the mode of the form, and this has to happen before the
        // RUNTIME test. A form marked RUNTIME on a target with no core rule ends as ERROR, but
        // with a direct contract it is already DIRECT and passes.
        if (DirectLoweringContractFor(id, contract.ProjectionClass)) mode = "DIRECT";
        if (mode == "RUNTIME" && !core.Solve(id, "uast.core")) mode = "ERROR";
      }
      // If two contracts share a structural kind, the later one in the registry wins.
      byKind[contract.StructureKind] = mode;
    }
    modes[id] = std::move(byKind);
  }
  return modes;
}

Result<UASTStructureModes> UASTTargetStructureProjectionCapabilities() {
  QM_TRY_ASSIGN(const UASTStructureProjectionRegistry* registry, UniversalStructureProjectionRegistry());
  QM_TRY_ASSIGN(const TargetSyntaxTemplateAnalysis* templates, UniversalTargetSyntaxTemplateAnalysis());
  const PreservationRegistry core = DefaultPreservationRegistry();
  std::vector<std::pair<std::string, const TargetSpec*>> targets;
  // Targets and core rules both come from the backend registry, so each target listed has its core
  // rule. A null specification is passed on and reported by the call below.
  for (const BackendSpec& backend : backendRegistry()) targets.emplace_back(backend.ID, targetSpec(backend.ID));
  return structureProjectionCapabilitiesFrom(*registry, *templates, targets, core);
}

Error validateUASTStructureProjectionContractsWith(const UniversalASTDocument* document,
                                                   const UASTStructureProjectionRegistry& registry) {
  // A null document is an error, whereas one without nodes passes.
  if (document == nullptr) return Error::New("missing universal AST");
  for (const UniversalASTNode& node : document->Nodes) {
    const StructureProjectionContract* contract = registry.contractFor(node.StructuralKind);
    if (contract == nullptr) {
      return Errorf("PROJECTION_GAP: structural kind %q has no schema-derived projection contract",
                    node.StructuralKind);
    }
    // The checks go from the contract to its implementation to the renderer binding, so the
    // message names the first link that is missing.
    if (!contract->Implemented) {
      return Errorf("PROJECTION_GAP: structural kind %q requires projection class %s", node.StructuralKind,
                    contract->ProjectionClass);
    }
    auto binding = generatedProjectionRendererBinding(contract->ProjectionForm);
    if (!binding || !binding->Reusable) {
      return Errorf("PROJECTION_GAP: structural kind %q has no direct UAST renderer binding for form %s",
                    node.StructuralKind, contract->ProjectionForm);
    }
  }
  return Error();
}

Error validateUASTStructureProjectionContracts(const UniversalASTDocument* document) {
  // Tested before the registry is fetched, so a null document is reported as such even if the
  // registry fails to load.
  if (document == nullptr) return Error::New("missing universal AST");
  QM_TRY_ASSIGN(const UASTStructureProjectionRegistry* registry, UniversalStructureProjectionRegistry());
  return validateUASTStructureProjectionContractsWith(document, *registry);
}

Error validateUASTTargetSyntaxTemplatesWith(const UniversalASTDocument* document, const TargetSpec& spec,
                                            const UASTStructureProjectionRegistry& registry,
                                            const TargetSyntaxTemplateAnalysis& templates) {
  if (document == nullptr) return Error::New("missing universal AST");
  for (const UniversalASTNode& node : document->Nodes) {
    const StructureProjectionContract* contract = registry.contractFor(node.StructuralKind);
    if (contract == nullptr) {
      return Errorf("TARGET_SYNTAX_MISSING_TARGET_TEMPLATE: structural kind %q has no projection contract",
                    node.StructuralKind);
    }
    // Support is judged from the templates passed in, for the target named by the specification;
    // the rest of the specification is not read.
    if (!templates.SupportsContract(spec.ID, *contract)) {
      return Errorf("TARGET_SYNTAX_MISSING_TARGET_TEMPLATE: structure %q requires projection class %s for target %s",
                    node.StructuralKind, contract->ProjectionClass, spec.ID);
    }
  }
  return Error();
}

Error validateUASTTargetSyntaxTemplates(const UniversalASTDocument* document, const TargetSpec& spec) {
  if (document == nullptr) return Error::New("missing universal AST");
  QM_TRY_ASSIGN(const UASTStructureProjectionRegistry* registry, UniversalStructureProjectionRegistry());
  // Repeats the loop instead of calling the variant above, because support is asked for node by
  // node through targetSupportsStructureSyntax and not from a template analysis. The messages are
  // the same in both.
  for (const UniversalASTNode& node : document->Nodes) {
    const StructureProjectionContract* contract = registry->contractFor(node.StructuralKind);
    if (contract == nullptr) {
      return Errorf("TARGET_SYNTAX_MISSING_TARGET_TEMPLATE: structural kind %q has no projection contract",
                    node.StructuralKind);
    }
    // A failed lookup is returned as its own error and is not turned into a missing template.
    QM_TRY_ASSIGN(bool supported, targetSupportsStructureSyntax(spec.ID, contract->StructureKind));
    if (!supported) {
      return Errorf("TARGET_SYNTAX_MISSING_TARGET_TEMPLATE: structure %q requires projection class %s for target %s",
                    node.StructuralKind, contract->ProjectionClass, spec.ID);
    }
  }
  return Error();
}

}  // namespace qm
