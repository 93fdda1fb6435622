#include "backend/codegen/native/native_ordering.h"

#include "backend/codegen/assembly/emission_helpers.h"
#include "backend/codegen/native/native_text.h"
#include "backend/codegen/targets/targets.h"
#include "lang/language.h"
#include "support/format.h"

namespace qm {
namespace {

using L = LanguageId;

constexpr std::string_view kCppCollapse =
    "static std::string uast_collapse(const std::string& sep, const std::vector<std::string>& texts) {\n"
    "    std::string out;\n"
    "    for (size_t i = 0; i < texts.size(); ++i) {\n"
    "        if (i > 0) out += sep;\n"
    "        out += texts[i];\n"
    "    }\n"
    "    return out;\n"
    "}\n";

// Python: the values element by element, each vector recycled to the
// longest; a vector without elements takes no part (R leaves it out).
constexpr std::string_view kPythonEach =
    "def uast_paste_each(sep, *values):\n"
    "    lists = [v if isinstance(v, list) else [v] for v in values]\n"
    "    lists = [items for items in lists if items]\n"
    "    n = max((len(items) for items in lists), default=0)\n"
    "    return [uast_paste(sep, *(items[i % len(items)] for items in lists)) for i in range(n)]\n";

constexpr std::string_view kGoEach =
    "func uastPasteEach(sep string, values ...any) []string {\n"
    "\tlists := [][]any{}\n"
    "\tfor _, v := range values {\n"
    "\t\titems := []any{}\n"
    "\t\tswitch x := v.(type) {\n"
    "\t\tcase []float64:\n"
    "\t\t\tfor _, e := range x {\n"
    "\t\t\t\titems = append(items, e)\n"
    "\t\t\t}\n"
    "\t\tcase []string:\n"
    "\t\t\tfor _, e := range x {\n"
    "\t\t\t\titems = append(items, e)\n"
    "\t\t\t}\n"
    "\t\tcase []bool:\n"
    "\t\t\tfor _, e := range x {\n"
    "\t\t\t\titems = append(items, e)\n"
    "\t\t\t}\n"
    "\t\tcase []any:\n"
    "\t\t\titems = x\n"
    "\t\tdefault:\n"
    "\t\t\titems = []any{x}\n"
    "\t\t}\n"
    "\t\tif len(items) > 0 {\n"
    "\t\t\tlists = append(lists, items)\n"
    "\t\t}\n"
    "\t}\n"
    "\tn := 0\n"
    "\tfor _, items := range lists {\n"
    "\t\tif len(items) > n {\n"
    "\t\t\tn = len(items)\n"
    "\t\t}\n"
    "\t}\n"
    "\tout := make([]string, n)\n"
    "\tfor i := range out {\n"
    "\t\tparts := make([]any, len(lists))\n"
    "\t\tfor k, items := range lists {\n"
    "\t\t\tparts[k] = items[i%len(items)]\n"
    "\t\t}\n"
    "\t\tout[i] = uastPaste(sep, parts...)\n"
    "\t}\n"
    "\treturn out\n"
    "}\n"
    "\n"
    "func uastCollapse(sep string, texts []string) string {\n"
    "\tout := \"\"\n"
    "\tfor i, t := range texts {\n"
    "\t\tif i > 0 {\n"
    "\t\t\tout += sep\n"
    "\t\t}\n"
    "\t\tout += t\n"
    "\t}\n"
    "\treturn out\n"
    "}\n";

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
  std::optional<L> id = LanguageNamed(g.target);
  if (!id) return Errorf("unknown target %q", g.target);
  const std::string rest = values.empty() ? "" : ", " + Join(values, ", ");
  switch (*id) {
    case L::Python: {
      // The element join is the single-value paste0's helper.
      QM_TRY_ASSIGN([[maybe_unused]] std::string joinHelper, nativePaste0(g, {"\"\""}));
      g.requireHelper("helper.native.paste_each", std::string(kPythonEach));
      const std::string each = "uast_paste_each(" + sep + rest + ")";
      return collapse ? "(" + *collapse + ").join(" + each + ")" : each;
    }
    case L::Go: {
      QM_TRY_ASSIGN([[maybe_unused]] std::string joinHelper, nativePaste0(g, {"\"\""}));
      g.requireHelper("helper.native.paste_each", std::string(kGoEach));
      const std::string each = "uastPasteEach(" + sep + rest + ")";
      return collapse ? "uastCollapse(" + *collapse + ", " + each + ")" : each;
    }
    default: break;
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
  const std::string element = *id == L::Nim ? "it" : g.freshName("element");
  const std::string& items = values[vector];
  std::vector<std::string> parts;
  const bool separated = sep != "\"\"";
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0 && separated) parts.push_back(sep);
    parts.push_back(i == vector ? element : values[i]);
  }
  QM_TRY_ASSIGN(std::string joined, nativePaste0(g, parts));
  switch (*id) {
    case L::Rust: {
      const std::string each = "(" + items + ").iter().map(|" + element + "| " + joined + ").collect::<Vec<String>>()";
      return collapse ? each + ".join(format!(\"{}\", " + *collapse + ").as_str())" : each;
    }
    case L::Java: {
      const std::string index = g.freshName("index");
      const std::string each = "java.util.stream.IntStream.range(0, (" + items + ").length).mapToObj(" + index +
                               " -> { var " + element + " = (" + items + ")[" + index + "]; return " + joined +
                               "; }).toArray(String[]::new)";
      return collapse ? "String.join(" + *collapse + ", " + each + ")" : each;
    }
    case L::Kotlin: {
      const std::string each = "(" + items + ").map { " + element + " -> " + joined + " }";
      return collapse ? each + ".joinToString(" + *collapse + ")" : each;
    }
    case L::CSharp: {
      const std::string each = "System.Linq.Enumerable.ToArray(System.Linq.Enumerable.Select(" + items + ", " +
                               element + " => (object)" + joined + "))";
      return collapse ? "string.Join(" + *collapse + ", " + each + ")" : each;
    }
    case L::Cpp: {
      const std::string each = "[&] { std::vector<std::string> out; for (const auto& " + element + " : " + items +
                               ") out.push_back(" + joined + "); return out; }()";
      if (!collapse) return each;
      g.requireHelper("helper.native.collapse", std::string(kCppCollapse));
      return "uast_collapse(" + *collapse + ", " + each + ")";
    }
    case L::Nim: {
      g.requireHelper("helper.native.import_sequtils", "import sequtils\n");
      const std::string each = "mapIt(" + items + ", " + joined + ")";
      if (!collapse) return each;
      g.requireHelper("helper.native.import_strutils", "import strutils\n");
      return "join(" + each + ", " + *collapse + ")";
    }
    default: break;
  }
  return emission::noNativeForm(g, "paste over vectors or with sep or collapse");
}

}  // namespace qm
