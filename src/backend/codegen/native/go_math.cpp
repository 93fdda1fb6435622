/*
 * Answers whether a name is a Go math function and turns a call of one into target text. One table
 * of names and counts backs both the name tests and the call writer, so they agree on what exists.
 * For a call, the source language, the name and the argument count are checked first. The target's
 * form is chosen next, and its placeholders are then filled with the arguments converted to
 * floats. An empty optional at any step means no text was produced here.
 */
#include "backend/codegen/native/go_math.h"

#include <algorithm>
#include <array>

#include "backend/codegen/targets/targets.h"
#include "lang/language.h"

namespace qm {
namespace {

// The functions by their Go names, with the count of values each takes.
struct goMathEntry {
  std::string_view name;
  std::size_t arity;
};

// The size must equal the number of rows: a larger one would leave a row with an empty name, which
// "math." alone would match. A new function also needs a branch in goMathForm, or its calls get no
// form.
constexpr std::array<goMathEntry, 14> kGoMath = {{{"Abs", 1},
                                                  {"Floor", 1},
                                                  {"Sqrt", 1},
                                                  {"Trunc", 1},
                                                  {"Ceil", 1},
                                                  {"Pow", 2},
                                                  {"Max", 2},
                                                  {"Min", 2},
                                                  {"Mod", 2},
                                                  {"Copysign", 2},
                                                  {"Inf", 1},
                                                  {"IsInf", 2},
                                                  {"IsNaN", 1},
                                                  {"NaN", 0}}};

// The result points into the constant table, so it stays valid and is not owned by the caller.
// "math.Pow" finds the row "Pow"; a bare "Pow" gives null.
const goMathEntry* goMathEntryOf(std::string_view name) {
  if (!name.starts_with("math.")) return nullptr;
  name.remove_prefix(5);
  for (const goMathEntry& entry : kGoMath) {
    if (entry.name == name) return &entry;
  }
  return nullptr;
}

// The target's form of `fn`: empty where it has none.
std::string_view goMathForm(const targets::GoMathForms& forms, std::string_view fn) {
  if (fn == "Ceil") return forms.ceil;
  if (fn == "Pow") return forms.pow;
  if (fn == "Max") return forms.max;
  if (fn == "Min") return forms.min;
  if (fn == "Mod") return forms.mod;
  if (fn == "Copysign") return forms.copysign;
  if (fn == "Inf") return forms.inf;
  if (fn == "IsInf") return forms.isInf;
  if (fn == "IsNaN") return forms.isNaN;
  if (fn == "NaN") return forms.nan;
  // Abs, Floor, Sqrt and Trunc end here too, but goMathCall returns before asking for them.
  return {};
}

}  // namespace

bool goMathFunction(std::string_view name) { return goMathEntryOf(name) != nullptr; }

bool goMathFloatFunction(std::string_view name) {
  return goMathFunction(name) && name != "math.IsInf" && name != "math.IsNaN";
}

std::optional<std::string> goMathIntegerConstant(const uastExecutionGraph& graph, int64_t id) {
  const universalDecodedCommon* c = graph.decoded(id);
  if (c == nullptr || !c->Operation.Typed || c->Operation.Typed->Name != "integer.literal") return std::nullopt;
  const std::string& text = c->Operation.Typed->Text;
  const std::string_view digits = std::string_view(text).substr(text.starts_with('-') ? 1 : 0);
  // Eighteen digits always fit in a signed 64-bit integer, whose largest value has nineteen.
  if (digits.empty() || digits.size() > 18 ||
      !std::all_of(digits.begin(), digits.end(), [](char ch) { return ch >= '0' && ch <= '9'; })) {
    return std::nullopt;
  }
  // "-1" becomes "(-1)", so its sign cannot run into an operator before it.
  return text.starts_with('-') ? "(" + text + ")" : text;
}

std::optional<std::string> goMathCall(targetGen& g, const uastExecutionGraph& graph, std::string_view name,
                                      const std::vector<std::string>& args) {
  if (graph.document == nullptr || !IsLanguage(graph.document->Origin.SourceLanguage, LanguageId::Go)) return std::nullopt;
  const goMathEntry* entry = goMathEntryOf(name);
  if (entry == nullptr || entry->arity != args.size()) return std::nullopt;
  const targets::TargetDescriptor* target = targets::targetDescriptor(g.target);
  // The one-argument functions the targets share keep their common form (R
  // writes every one through its own forms).
  if (target == nullptr || entry->arity == 1 && (entry->name == "Abs" || entry->name == "Floor" ||
                                                  entry->name == "Sqrt" || entry->name == "Trunc")) {
    return std::nullopt;
  }
  const targets::GoMathForms& forms = target->goMath;
  // Python's True and C's 1 are no Go truth value: IsInf and IsNaN are
  // refused by name there.
  if ((entry->name == "IsInf" || entry->name == "IsNaN") && !forms.truthPrintsAsGo) return std::nullopt;
  const std::string_view form = goMathForm(forms, entry->name);
  if (form.empty()) return std::nullopt;
  // Required only once a form is found, so a refused call adds no helper.
  if (!forms.helper.empty()) g.requireHelper("helper.go.math", std::string(forms.helper));
  std::vector<std::string> floats;
  for (const std::string& a : args) floats.push_back(targets::fillForm(forms.asFloat, {a}));
  std::vector<std::string_view> operands(floats.begin(), floats.end());
  // Pads with empty views, so NaN with no arguments can still index both operands. The table's
  // largest count is 2, so nothing is cut off.
  operands.resize(2);
  return targets::fillForm(form, {operands[0], operands[1]});
}

}  // namespace qm
