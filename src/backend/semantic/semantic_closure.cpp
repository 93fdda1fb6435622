/*
 * Gathers one language's compiler evidence from the rows of a closure model and shapes it into a
 * JSON object. Each evidence table is scanned in full, with both language names normalised before
 * they are compared, so an alias finds the same rows as the main name. Relation verbs pass through
 * a fixed map to relation kinds on the way. The model is only read.
 */
#include "backend/semantic/semantic_closure.h"

#include <algorithm>
#include <map>
#include <utility>

#include "lang/registry.h"
#include "support/unicode.h"

namespace qm {

std::string compilerEvidenceRelation(std::string_view relation) {
  // Several verbs share one kind, so the mapping cannot be reversed: CHILD and PARENT_CHILD both
  // give syntax.child.
  static const std::map<std::string, std::string, std::less<>> kinds = {
      {"CALL", "call.calls"},
      {"TYPE", "type.has"},
      {"TYPE_DEPENDENCY", "type.has"},
      {"CHILD", "syntax.child"},
      {"PARENT_CHILD", "syntax.child"},
      {"BINDING", "binding.refers"},
      {"CAPTURE", "binding.refers"},
      {"DEF_USE", "data.def_use"},
      {"DATA_DEPENDENCY", "data.def_use"},
      {"REFERENCE", "name.resolves"},
      {"RESOLUTION", "name.resolves"},
      {"SYMBOL_DEPENDENCY", "name.resolves"},
      {"DECLARATION", "binding.declares"},
      {"CONTROL_EDGE", "control.next"},
      {"LOOP_BACKEDGE", "control.next"},
      {"PHASE_BEFORE", "evaluation.before"},
      {"SEQUENCE_BEFORE", "evaluation.before"},
      {"EVALUATION_ORDER", "evaluation.before"},
      {"SCOPE_CONTAINS", "scope.parent"},
  };
  const std::string_view verb = unicode::TrimSpace(relation);
  if (auto it = kinds.find(unicode::ToUpper(verb)); it != kinds.end()) return it->second;
  // Only blanks inside the verb are left to replace, as the ends are already trimmed: " Reads From
  // " becomes evidence.reads_from.
  std::string name(verb);
  std::replace(name.begin(), name.end(), ' ', '_');
  return "evidence." + unicode::ToLower(name);
}

namespace {

// Takes the list by value so that callers can move theirs in and the strings move on into the JSON
// values; with sorted false the given order stays.
json::Value textList(std::vector<std::string> items, bool sorted) {
  if (sorted) std::sort(items.begin(), items.end());
  std::vector<json::Value> values;
  values.reserve(items.size());
  for (std::string& item : items) values.push_back(json::Value::String(std::move(item)));
  return json::Value::Array(std::move(values));
}

}  // namespace

json::Value compilerEvidenceForLanguage(const SemanticClosureMatrix& model, std::string_view language) {
  const std::string id = NormalizeLanguage(language);
  auto belongs = [&](const std::string& rowLanguage) { return NormalizeLanguage(rowLanguage) == id; };

  std::vector<std::string> evidence;
  for (const CompilerFrontendEvidence& row : model.CompilerEvidence) {
    if (belongs(row.Language)) evidence.push_back(row.ID);
  }
  std::vector<std::string> observed;
  for (const FrontendFeatureEvidence& row : model.FrontendFeatures) {
    // The state is compared without regard to case but is not trimmed; features in any other state
    // are dropped.
    if (belongs(row.Language) && unicode::ToUpper(row.State) == "OBSERVED") observed.push_back(row.Feature);
  }
  std::vector<std::string> phases;
  for (const FrontendPhaseEvidence& row : model.FrontendPhases) {
    if (belongs(row.Language)) phases.push_back(row.Phase);
  }
  std::vector<std::string> relations;
  for (const FrontendRelationEvidence& row : model.FrontendRelations) {
    // Verbs are mapped before the list is sorted, so the order is that of the kinds; two rows with
    // CALL and call yield call.calls twice.
    if (belongs(row.Language)) relations.push_back(compilerEvidenceRelation(row.Relation));
  }
  std::vector<json::Value> sources;
  for (const CompilerSourceEvidence& row : model.CompilerSources) {
    if (!belongs(row.Language)) continue;
    sources.push_back(json::Value::Object({
        {"area", json::Value::String(row.Area)},
        {"compiler", json::Value::String(row.Compiler)},
        {"license_policy", json::Value::String(row.LicensePolicy)},
        {"repository", json::Value::String(row.Repository)},
        {"url", json::Value::String(row.URL)},
    }));
  }
  return json::Value::Object({
      {"evidence_ids", textList(std::move(evidence), true)},
      {"language", json::Value::String(id)},
      {"observed_features", textList(std::move(observed), true)},
      {"phase_evidence", textList(std::move(phases), true)},
      {"relation_evidence", textList(std::move(relations), true)},
      {"schema", json::Value::String("compiler-frontend-evidence.v1")},
      {"sources", json::Value::Array(std::move(sources))},
  });
}

}  // namespace qm
