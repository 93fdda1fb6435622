#include "backend/codegen/native/native_ordering.h"

#include "backend/codegen/assembly/emission_helpers.h"
#include "backend/codegen/native/native_text.h"
#include "backend/codegen/targets/targets.h"
#include "lang/language.h"
#include "support/format.h"

namespace qm {
namespace {

// The target's form over `operand`, its helper registered; refused naming
// `function` where the target has none.
Result<std::string> orderingForm(targetGen& g, const targets::HelperForm& form, const std::string& operand,
                                 std::string_view function) {
  if (form.form.empty()) return emission::noNativeForm(g, function);
  if (!form.helper.empty()) g.requireHelper(std::string(form.helperID), std::string(form.helper));
  return targets::fillForm(form.form, {operand});
}

}  // namespace

Result<std::string> nativeSorted(targetGen& g, const std::string& vector, bool decreasing) {
  const targets::TargetDescriptor* target = targets::targetDescriptor(g.target);
  if (target == nullptr) return Errorf("unknown target %q", g.target);
  // C writes its own forms (c_vectors.h), which know the element type and
  // count of their vector; Zig holds a vector in an array of fixed length.
  return orderingForm(g, decreasing ? target->ordering.sortedDecreasing : target->ordering.sorted, vector, "sort");
}

Result<std::string> nativeReversed(targetGen& g, const std::string& vector) {
  const targets::TargetDescriptor* target = targets::targetDescriptor(g.target);
  if (target == nullptr) return Errorf("unknown target %q", g.target);
  return orderingForm(g, target->ordering.reversed, vector, "rev");
}

Result<std::string> nativeTextCase(targetGen& g, const std::string& text, bool upper) {
  const targets::TargetDescriptor* target = targets::targetDescriptor(g.target);
  if (target == nullptr) return Errorf("unknown target %q", g.target);
  // C changes the letters into a fresh block (c_vectors.h).
  return orderingForm(g, upper ? target->ordering.upper : target->ordering.lower, text, upper ? "toupper" : "tolower");
}

Result<std::string> nativePasteEach(targetGen& g, const std::string& sep, const std::vector<std::string>& values,
                                    const std::vector<bool>& vectors, const std::optional<std::string>& collapse) {
  const targets::TargetDescriptor* target = targets::targetDescriptor(g.target);
  if (target == nullptr) return Errorf("unknown target %q", g.target);
  const targets::PasteEachForms& forms = target->nativeCalls.pasteEach;
  auto collapsed = [&](const std::string& each) -> std::string {
    if (!collapse) return each;
    if (!forms.collapseHelper.empty())
      g.requireHelper(std::string(forms.collapseHelperID), std::string(forms.collapseHelper));
    return targets::fillForm(forms.collapse, {each, *collapse});
  };
  if (!forms.all.empty()) {
    // The element join is the single-value paste0's helper.
    QM_TRY_ASSIGN([[maybe_unused]] std::string joinHelper, nativePaste0(g, {"\"\""}));
    g.requireHelper("helper.native.paste_each", std::string(forms.allHelper));
    const std::string rest = values.empty() ? "" : ", " + Join(values, ", ");
    return collapsed(targets::fillForm(forms.all, {sep, rest}));
  }
  // The other targets map the one vector among the values to the joins of
  // its elements with the single values; more vectors, or none (a setting
  // over single values), have no form there.
  std::size_t vector = values.size();
  for (std::size_t i = 0; i < values.size() && i < vectors.size(); ++i) {
    if (!vectors[i]) continue;
    if (vector != values.size()) return emission::noNativeForm(g, "paste over more than one vector");
    vector = i;
  }
  if (vector == values.size()) return emission::noNativeForm(g, "paste of single values with sep or collapse");
  const std::string element = forms.element.empty() ? g.freshName("element") : std::string(forms.element);
  std::vector<std::string> parts;
  const bool separated = sep != "\"\"";
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0 && separated) parts.push_back(sep);
    parts.push_back(i == vector ? element : values[i]);
  }
  QM_TRY_ASSIGN(std::string joined, nativePaste0(g, parts));
  if (forms.map.empty()) return emission::noNativeForm(g, "paste over vectors or with sep or collapse");
  const std::string index = forms.map.find("$4") == std::string_view::npos ? "" : g.freshName("index");
  if (!forms.mapHelper.empty()) g.requireHelper(std::string(forms.mapHelperID), std::string(forms.mapHelper));
  return collapsed(targets::fillForm(forms.map, {values[vector], element, joined, index}));
}

}  // namespace qm
