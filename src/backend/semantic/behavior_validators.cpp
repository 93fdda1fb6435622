/*
 * Pairs each field with its axis name, has the shared table judge the values, and then applies the
 * rules that one axis alone cannot express. The first failure ends a validator, so the order of
 * the checks decides which error a record with several faults reports. The axis names must match
 * the table's exactly, because a misspelt one would make every non-empty value fail as an unknown
 * axis.
 */
#include "backend/semantic/behavior_validators.h"

#include <string>
#include <utility>

#include "backend/semantic/behavior_enums.h"
#include "support/format.h"

namespace qm {

namespace {

bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Checks (axis, value) pairs in order.
Error checkAxes(std::initializer_list<std::pair<std::string_view, const std::string*>> axes) {
  // The pairs hold pointers so that no string is copied; the fields need only live for the
  // duration of this call.
  for (const auto& [axis, value] : axes) QM_TRY(validateSemanticBehaviorEnum(axis, *value));
  return Error();
}

}  // namespace

Error validateSemanticIdentifier(std::string_view name, std::string_view value) {
  if (value.empty() || value == "unknown") return Error();
  for (char c : value) {
    // The test is per byte and ignores position: "-a." passes, "Overflow" fails at its first
    // letter, and non-ASCII UTF-8 text fails too.
    const bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.' || c == '-';
    if (!ok) return Errorf("%s must be a canonical lowercase semantic identifier, got %q", name, value);
  }
  return Error();
}

Error validateSemanticBehaviorValues(const SemanticSemantics& s) {
  QM_TRY(checkAxes({
      {"mutation", &s.Mutation},
      {"identity", &s.Identity},
      {"aliasing", &s.Aliasing},
      {"index_domain", &s.IndexDomain},
      {"slice_start_default", &s.SliceStartDefault},
      {"slice_end_default", &s.SliceEndDefault},
      {"slice_step", &s.SliceStep},
      {"failure_result", &s.FailureResult},
      {"failure_continuation", &s.FailureContinuation},
      {"suspension", &s.Suspension},
      {"resumption", &s.Resumption},
      {"state_persistence", &s.StatePersistence},
      {"completion", &s.Completion},
  }));
  QM_TRY(validateSemanticIdentifier("failure_condition", s.FailureCondition));
  QM_TRY(validateSemanticIdentifier("exception_category", s.ExceptionCategory));
  // Each value is valid on its own axis and only the pair is refused; in_place with "conditional"
  // identity passes.
  if (s.Mutation == "in_place" && s.Identity == "replaced") {
    return Error::New("in_place mutation cannot declare replaced identity");
  }
  // Only a literal "none" triggers this: an empty suspension may go with resumption "next". Once
  // it is "none", any non-empty resumption is refused, even "unknown", while a state persistence
  // of "none" is accepted.
  if (s.Suspension == "none" && (!s.Resumption.empty() || s.StatePersistence == "locals_across_suspend")) {
    return Error::New("non-suspending operation cannot define resumption/persistent suspended locals");
  }
  return Error();
}

Error validateSemanticScopeBehavior(const SemanticScopeSemantics* s) {
  if (s == nullptr) return Error();
  QM_TRY(checkAxes({
      {"name_resolution", &s->NameResolution},
      {"assignment_binding", &s->AssignmentBinding},
      {"shadowing", &s->Shadowing},
      {"post_scope_visibility", &s->PostScopeVisibility},
      {"interactive_sensitivity", &s->InteractiveSensitivity},
  }));
  for (const std::string& element : s->LookupOrder) {
    // Starts true so that a zero-length element is refused as well; the identifier check below
    // would let it pass.
    bool empty = true;
    for (char c : element) empty = empty && blank(c);
    if (empty) return Error::New("scope lookup_order contains an empty component");
    QM_TRY(validateSemanticIdentifier("scope lookup_order", element));
  }
  return Error();
}

Error validateSemanticBindingBehavior(const SemanticBindingSemantics* s) {
  if (s == nullptr) return Error();
  return checkAxes({
      {"binding_lifetime", &s->Lifetime},
      {"rebinding", &s->Rebinding},
      {"reference_identity", &s->ReferenceIdentity},
  });
}

}  // namespace qm
