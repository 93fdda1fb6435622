/*
 * Keeps the allowed values of the behaviour axes in one table and answers lookups and checks from
 * it. The first call builds the table and later calls get the same object. Lookup and check both
 * read it, so a row added here is known to both at once. Names and values are views of string
 * literals and need no owner.
 */
#include "backend/semantic/behavior_enums.h"

#include <algorithm>

#include "support/format.h"

namespace qm {

const std::vector<SemanticBehaviorAxis>& semanticBehaviorEnums() {
  // A static local is initialised once, even when several threads make the first call together.
  // The vector is never freed, so references and row pointers stay valid while other static
  // objects are destroyed at exit.
  static const auto* const axes = [] {
    auto* out = new std::vector<SemanticBehaviorAxis>{
        {"mutation", {"none", "in_place", "rebind", "copy_on_write", "conditional"}},
        {"identity", {"preserved", "replaced", "conditional", "not_applicable"}},
        {"aliasing", {"observers_see_mutation", "detached_on_write", "copy_on_write", "not_applicable"}},
        {"index_domain", {"sequence_position", "mapping_key", "multidimensional", "custom_dispatch"}},
        {"slice_start_default", {"explicit", "sequence_begin", "language_default"}},
        {"slice_end_default", {"explicit", "sequence_end", "language_default"}},
        {"slice_step", {"explicit", "unit_positive", "supports_negative", "language_default"}},
        {"failure_result",
         {"raise_exception", "produce_infinity", "produce_nan", "return_sentinel", "trap", "undefined",
          "implementation_defined"}},
        {"failure_continuation", {"propagate", "abort_expression", "continue_with_value", "terminate", "undefined"}},
        {"suspension", {"none", "yield", "await", "coroutine"}},
        {"resumption", {"next", "send", "throw", "await_completion", "resume"}},
        {"state_persistence", {"none", "locals_across_suspend"}},
        {"completion", {"normal_return", "return_value", "stop_iteration", "future_resolution"}},
        {"name_resolution", {"lexical", "dynamic", "mixed"}},
        {"assignment_binding", {"nearest_existing", "local_by_default", "global_by_default", "context_sensitive"}},
        {"shadowing", {"allowed", "forbidden", "context_sensitive"}},
        {"post_scope_visibility", {"visible_in_parent", "not_visible_in_parent", "binding_specific"}},
        {"interactive_sensitivity", {"none", "repl_sensitive", "context_sensitive"}},
        {"binding_lifetime", {"scope", "function", "module", "object", "process"}},
        {"rebinding", {"allowed", "forbidden", "declaration_only"}},
        {"reference_identity", {"value", "reference", "mixed"}},
    };
    // Appending the shared values here means no row can lack them: "mutation" lists five values
    // and ends up with seven.
    for (SemanticBehaviorAxis& axis : *out) {
      axis.Values.push_back("source_defined");
      axis.Values.push_back("unknown");
    }
    return out;
  }();
  return *axes;
}

const SemanticBehaviorAxis* semanticBehaviorAxis(std::string_view axis) {
  for (const SemanticBehaviorAxis& row : semanticBehaviorEnums()) {
    // The pointer leads into the permanent table, so a caller may keep it but does not own it.
    if (row.Name == axis) return &row;
  }
  return nullptr;
}

Error validateSemanticBehaviorEnum(std::string_view axis, std::string_view value) {
  if (value.empty()) return {};
  const SemanticBehaviorAxis* row = semanticBehaviorAxis(axis);
  // Must come before the search below, which dereferences the row.
  if (row == nullptr) return Errorf("unknown semantic behavior axis %q", axis);
  // Values are judged per axis: "none" is valid for "mutation" but fails for "aliasing", whose
  // list does not have it.
  if (std::find(row->Values.begin(), row->Values.end(), value) == row->Values.end()) {
    return Errorf("invalid %s semantic value %q", axis, value);
  }
  return {};
}

}  // namespace qm
