/*
 * Judges one document against one target and sorts the names it uses by how the target can take
 * them. `AnalyzeTarget` runs a series of gates first, and the first one that fails ends the run.
 * Only then are the names collected and looked up, facets in the preservation column and the other
 * kinds in the capability columns. Errors travel as values, inside the result or as the return
 * value. The facet check comes in two forms with the same wording, one over a whole matrix passed
 * in and one over a single target's column.
 */
#include "backend/codegen/capability/target_analysis.h"

#include <unordered_map>

#include "backend/codegen/assembly/layout.h"
#include "backend/codegen/capability/preservation_matrix.h"
#include "backend/codegen/capability/structure_capabilities.h"
#include "backend/codegen/capability/target_capability.h"
#include "lang/registry.h"
#include "support/format.h"

namespace qm {
namespace {

// The keys are views into `labels`, so those strings must outlive the map and stay unchanged.
// `try_emplace` keeps the first position of a repeated label: {"a", "b", "a"} gives a=0, b=1.
std::unordered_map<std::string_view, int64_t> indexOfLabels(const std::vector<std::string>& labels) {
  std::unordered_map<std::string_view, int64_t> index;
  for (std::size_t i = 0; i < labels.size(); ++i) index.try_emplace(labels[i], static_cast<int64_t>(i));
  return index;
}

int64_t column(const std::vector<std::string>& targets, std::string_view id) {
  for (std::size_t i = 0; i < targets.size(); ++i) {
    if (targets[i] == id) return static_cast<int64_t>(i);
  }
  return -1;
}

// Starts from a fresh result, so nothing gathered before the failure reaches the caller.
TargetAnalysis failed(Error error, std::vector<std::string> unsupported = {}) {
  TargetAnalysis out;
  out.Decision.Unsupported = std::move(unsupported);
  out.Failure = std::move(error);
  return out;
}

// `plane` follows the capability table order: 0 structures, 1 facets, 2 relations, 3 fields. A
// name without a row gets an empty status, which the capability check lets through, so it lands in
// `Unsupported` here even when `Failure` is not set. Repeats are left for the caller to remove.
void classifyPlane(const std::vector<std::string>& values, const UASTCapabilityColumns& columns, std::size_t plane,
                   TargetCapabilityDecision& decision) {
  for (const std::string& value : values) {
    const std::string_view status = columns.Status(plane, value);
    if (status == "direct") {
      decision.Direct.push_back(value);
    } else if (status == "lowerable") {
      decision.Rewrite.push_back(value);
    } else if (status == "runtime-required") {
      decision.Runtime.push_back(value);
    } else {
      decision.Unsupported.push_back(value);
    }
  }
}

}  // namespace

// Repeats are let in during the walk and removed once per list at the end, so kinds "b", "a", "b"
// come out as "a", "b".
RequiredSemantics RequiredSemanticsFromUAST(const UniversalASTDocument& document) {
  RequiredSemantics required;
  for (const UniversalASTNode& node : document.Nodes) {
    required.Structures.push_back(node.StructuralKind);
    required.Facets.insert(required.Facets.end(), node.SemanticFacets.begin(), node.SemanticFacets.end());
    for (const auto& entry : node.Fields) required.Fields.push_back(entry.first);
  }
  for (const UniversalASTRelation& relation : document.Relations) required.Relations.push_back(relation.Kind);
  required.Structures = uniqueSorted(required.Structures);
  required.Relations = uniqueSorted(required.Relations);
  required.Facets = uniqueSorted(required.Facets);
  required.Fields = uniqueSorted(required.Fields);
  return required;
}

namespace {

// `rows` must be built from `matrix.Capabilities`, because its values are used directly as row
// numbers of `matrix`.
Error preservationGaps(const UASTTargetPreservationMatrix& matrix,
                       const std::unordered_map<std::string_view, int64_t>& rows, const UniversalASTDocument* document,
                       std::string_view target) {
  const int64_t c = column(matrix.Targets, NormalizeLanguage(target));
  if (c < 0) return Errorf("unknown target %q", target);
  if (document == nullptr) return Error();
  std::vector<std::string> bad;
  for (const UniversalASTNode& node : document->Nodes) {
    for (const std::string& facet : node.SemanticFacets) {
      auto row = rows.find(facet);
      // The missing-row test has to come first, since `row->second` may not be read at the end
      // iterator.
      if (row == rows.end() || matrix.Status(row->second, c) == "ERROR") bad.push_back(facet);
    }
  }
  if (bad.empty()) return Error();
  return Errorf("target %q has no preservation path for UAST facets %v", target, uniqueSorted(bad));
}

}  // namespace

Error validateUASTTargetPreservationWith(const UASTTargetPreservationMatrix& matrix,
                                         const UniversalASTDocument* document, std::string_view target) {
  return preservationGaps(matrix, indexOfLabels(matrix.Capabilities), document, target);
}

Error validateUASTTargetPreservation(const UniversalASTDocument* document, std::string_view target) {
  QM_TRY_ASSIGN(const UASTPreservationColumn column, universalTargetPreservationColumn(NormalizeLanguage(target)));
  if (!column.Known) return Errorf("unknown target %q", target);
  if (document == nullptr) return Error();
  std::vector<std::string> bad;
  for (const UniversalASTNode& node : document->Nodes) {
    for (const std::string& facet : node.SemanticFacets) {
      const std::string_view mode = column.Mode(facet);
      // An empty mode counts as a gap just like "ERROR".
      if (mode.empty() || mode == "ERROR") bad.push_back(facet);
    }
  }
  if (bad.empty()) return Error();
  return Errorf("target %q has no preservation path for UAST facets %v", target, uniqueSorted(bad));
}

TargetAnalysis AnalyzeTarget(const UniversalASTDocument* document, const TargetSpec& spec) {
  // Both validators below accept a null document, so this test is what keeps the dereference
  // further down from being reached with one.
  if (document == nullptr) return failed(Error::New("missing universal AST"));
  if (!DefaultPreservationRegistry().Solve(spec.ID, "uast.core")) {
    return failed(Errorf("UNSUPPORTED_TARGET_SEMANTICS: %s", spec.ID), {"uast.core"});
  }
  if (Error bad = validateUASTTargetCapabilities(document, spec.ID)) return failed(bad, {bad.Text()});
  if (Error bad = validateUASTTargetPreservation(document, spec.ID)) return failed(bad, {bad.Text()});

  TargetAnalysis out;
  out.Required = RequiredSemanticsFromUAST(*document);
  auto capabilities = universalTargetCapabilityColumns(spec.ID);
  // `Required` is already filled at this point; `failed` drops it by building a new result.
  if (!capabilities.ok()) return failed(capabilities.error());
  TargetCapabilityDecision& decision = out.Decision;
  // Plane 1 is left out because facets are sorted by preservation mode below, which can also yield
  // helper and emulate; the capability statuses have no such values.
  classifyPlane(out.Required.Structures, *capabilities, 0, decision);
  classifyPlane(out.Required.Relations, *capabilities, 2, decision);
  classifyPlane(out.Required.Fields, *capabilities, 3, decision);

  auto preservation = universalTargetPreservationColumn(spec.ID);
  if (!preservation.ok()) return failed(preservation.error());
  for (const std::string& facet : out.Required.Facets) {
    const std::string_view mode = preservation->Mode(facet);
    if (mode == "DIRECT") {
      decision.Direct.push_back(facet);
    } else if (mode == "REWRITE") {
      decision.Rewrite.push_back(facet);
    } else if (mode == "HELPER") {
      decision.Helper.push_back(facet);
    } else if (mode == "EMULATE") {
      decision.Emulate.push_back(facet);
    } else if (mode == "RUNTIME") {
      decision.Runtime.push_back(facet);
    } else {
      decision.Unsupported.push_back(facet);
    }
  }
  // Runs last because the kinds share these lists: a field and a facet of the same name that are
  // both direct leave one entry. Repeats go only within a list, so a name that is lowerable as a
  // relation and "DIRECT" as a facet stays in both `Rewrite` and `Direct`.
  for (std::vector<std::string>* list : {&decision.Direct, &decision.Rewrite, &decision.Helper, &decision.Emulate,
                                         &decision.Runtime, &decision.Unsupported}) {
    *list = uniqueSorted(*list);
  }
  return out;
}

}  // namespace qm
