#include "backend/codegen/printed/runtime_number_text.h"

#include <optional>
#include <string_view>

#include "backend/codegen/analysis/native_value_kinds.h"
#include "backend/codegen/native/expression_emission.h"
#include "backend/codegen/printed/source_float_text.h"
#include "backend/codegen/targets/targets.h"

namespace qm {
namespace {

// Whether node `id` is a single value the source joins otherwise than the
// runtimes' paste: an integer, or a float in a style of its source's.
bool joinedOtherwise(const targetGen& g, const uastExecutionGraph& graph, int64_t id) {
  if (uastVectorValued(g, graph, id)) return false;
  return sourceIntegerValue(graph, id) || styledFloatValue(graph, id);
}

// The native text of the double `x` in the style of the source of `graph`
// (a float 32 bits wide first given its own digits); none where the target
// has no writer of that style.
std::optional<std::string> styledText(targetGen& g, const uastExecutionGraph& graph,
                                      const targets::RuntimeJoinedNumbers& forms, bool single) {
  std::string x = "x";
  if (single) {
    std::optional<std::string> narrowed = singleFloatValue(g, x);
    if (!narrowed) return std::nullopt;
    x = std::move(*narrowed);
  }
  if (std::optional<std::string> styled = styledFloatText(g, graph, x)) return styled;
  // The target's own text is the source's style.
  const floatStyle style = sourceFloatStyle(graph);
  const std::string_view own = style == floatStyle::java     ? forms.javaText
                               : style == floatStyle::python ? forms.pythonText
                                                             : std::string_view{};
  if (own.empty()) return std::nullopt;
  return targets::fillForm(own, {x});
}

}  // namespace

bool sourceNumberRuntimeJoined(const targetGen& g, const uastExecutionGraph& graph, int64_t id) {
  return !g.nativeDirect && targets::runtimeJoinedNumbers(g.target) != nullptr && joinedOtherwise(g, graph, id);
}

std::string sourceNumberRuntimeText(targetGen& g, const uastExecutionGraph& graph, int64_t id,
                                    const std::string& text) {
  if (!sourceNumberRuntimeJoined(g, graph, id)) return text;
  const targets::RuntimeJoinedNumbers& forms = *targets::runtimeJoinedNumbers(g.target);
  std::string_view name;
  std::string body;
  if (sourceIntegerValue(graph, id)) {
    name = forms.digitsName;
    body = std::string(forms.whole) + targets::fillForm(forms.close, {std::string(forms.digits)});
  } else {
    const bool single = sourceSingleFloat(graph, id);
    std::optional<std::string> styled = styledText(g, graph, forms, single);
    if (!styled) return text;
    name = single ? forms.singleName : forms.floatName;
    body = targets::fillForm(forms.close, {*styled});
  }
  // The helpers it writes through are registered first: C declares a
  // function before its calls.
  g.requireHelper("helper.runtime.joined." + std::string(name),
                  targets::fillForm(forms.open, {std::string(name)}) + body);
  return targets::fillForm(forms.call, {std::string(name), text});
}

}  // namespace qm
