#include "backend/codegen/native/native_ordering.h"

#include "backend/codegen/assembly/emission_helpers.h"
#include "backend/codegen/native/native_text.h"
#include "lang/language.h"
#include "support/format.h"

namespace qm {
namespace {

using L = LanguageId;

// Go: one helper over any slice. Texts compare as texts and numbers as
// numbers; a slice holding both (which no native vector does) stops the
// program at the comparison.
constexpr std::string_view kGoOrder =
    "func uastLess(a, b any) bool {\n"
    "\tswitch x := a.(type) {\n"
    "\tcase string:\n"
    "\t\treturn x < b.(string)\n"
    "\tcase float64:\n"
    "\t\treturn x < b.(float64)\n"
    "\tcase bool:\n"
    "\t\treturn !x && b.(bool)\n"
    "\t}\n"
    "\tpanic(fmt.Sprintf(\"cannot order %v\", a))\n"
    "}\n"
    "\n"
    "func uastSorted[T any](v []T, decreasing bool) []T {\n"
    "\tout := append([]T{}, v...)\n"
    "\tsort.SliceStable(out, func(i, j int) bool {\n"
    "\t\tif decreasing {\n"
    "\t\t\treturn uastLess(any(out[j]), any(out[i]))\n"
    "\t\t}\n"
    "\t\treturn uastLess(any(out[i]), any(out[j]))\n"
    "\t})\n"
    "\treturn out\n"
    "}\n"
    "\n"
    "func uastReversed[T any](v []T) []T {\n"
    "\tout := make([]T, len(v))\n"
    "\tfor i, x := range v {\n"
    "\t\tout[len(v)-1-i] = x\n"
    "\t}\n"
    "\treturn out\n"
    "}\n";

// Java: a fresh array of the argument's own element type.
constexpr std::string_view kJavaOrder =
    "final class UastOrder {\n"
    "    static double[] sorted(double[] v, boolean decreasing) {\n"
    "        double[] out = v.clone();\n"
    "        java.util.Arrays.sort(out);\n"
    "        return decreasing ? reversed(out) : out;\n"
    "    }\n"
    "    static String[] sorted(String[] v, boolean decreasing) {\n"
    "        String[] out = v.clone();\n"
    "        java.util.Arrays.sort(out);\n"
    "        return decreasing ? reversed(out) : out;\n"
    "    }\n"
    "    static double[] reversed(double[] v) {\n"
    "        double[] out = new double[v.length];\n"
    "        for (int i = 0; i < v.length; i++) out[v.length - 1 - i] = v[i];\n"
    "        return out;\n"
    "    }\n"
    "    static String[] reversed(String[] v) {\n"
    "        String[] out = new String[v.length];\n"
    "        for (int i = 0; i < v.length; i++) out[v.length - 1 - i] = v[i];\n"
    "        return out;\n"
    "    }\n"
    "}\n";

// C++: a vector of doubles or of texts, copied. Texts compare by their
// bytes taken as unsigned (std::string's own order), which for UTF-8 is the
// order of the code points; a NaN, which R's sort leaves out, stays in.
constexpr std::string_view kCppOrder =
    "#include <algorithm>\n"
    "template <typename T>\n"
    "static std::vector<T> uast_sorted(std::vector<T> v, bool decreasing) {\n"
    "    std::stable_sort(v.begin(), v.end(), [&](const T& a, const T& b) { return decreasing ? b < a : a < b; });\n"
    "    return v;\n"
    "}\n"
    "template <typename T>\n"
    "static std::vector<T> uast_reversed(const std::vector<T>& v) {\n"
    "    return std::vector<T>(v.rbegin(), v.rend());\n"
    "}\n";

// C++: the letters of ASCII only, as C's toupper and tolower change them.
constexpr std::string_view kCppCase =
    "static std::string uast_text_case(std::string s, bool upper) {\n"
    "    for (char& c : s) {\n"
    "        const unsigned char u = static_cast<unsigned char>(c);\n"
    "        c = static_cast<char>(upper ? std::toupper(u) : std::tolower(u));\n"
    "    }\n"
    "    return s;\n"
    "}\n";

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

}  // namespace

Result<std::string> nativeSorted(targetGen& g, const std::string& vector, bool decreasing) {
  std::optional<L> id = LanguageNamed(g.target);
  if (!id) return Errorf("unknown target %q", g.target);
  const std::string v = "(" + vector + ")";
  switch (*id) {
    case L::R: return decreasing ? "sort(" + vector + ", decreasing = TRUE)" : "sort(" + vector + ")";
    case L::Python: return "sorted(" + vector + (decreasing ? ", reverse=True)" : ")");
    case L::Go:
      g.requireHelper("helper.native.order", std::string(kGoOrder));
      return "uastSorted(" + vector + (decreasing ? ", true)" : ", false)");
    // partial_cmp orders both f64 and String; a NaN, which R's sort leaves
    // out, stops the program instead.
    case L::Rust:
      return "{ let mut v = " + v + ".clone(); v.sort_by(|a, b| " +
             (decreasing ? std::string("b.partial_cmp(a)") : std::string("a.partial_cmp(b)")) +
             ".unwrap()); v }";
    case L::Java:
      g.requireHelper("helper.native.order", std::string(kJavaOrder));
      return "UastOrder.sorted(" + vector + (decreasing ? ", true)" : ", false)");
    case L::Kotlin: return v + (decreasing ? ".sortedDescending()" : ".sorted()");
    // A native C# vector is an object array: its elements compare by their
    // own order (numbers with numbers, texts with texts), texts by their
    // characters.
    case L::CSharp:
      return std::string("System.Linq.Enumerable.ToArray(System.Linq.Enumerable.") +
             (decreasing ? "OrderByDescending" : "OrderBy") + "(" + vector +
             ", v => v, System.Collections.Generic.Comparer<object>.Create((a, b) => a is string s && b is string t "
             "? string.CompareOrdinal(s, t) : System.Collections.Generic.Comparer<object>.Default.Compare(a, b))))";
    case L::Nim:
      g.requireHelper("helper.native.import_algorithm", "import algorithm\n");
      return "sorted(" + vector + (decreasing ? ", Descending)" : ")");
    case L::Julia: return "sort(" + vector + (decreasing ? ", rev=true)" : ")");
    case L::Swift: return v + (decreasing ? ".sorted(by: >)" : ".sorted()");
    case L::Cpp:
      g.requireHelper("helper.native.order", std::string(kCppOrder));
      return "uast_sorted(" + vector + (decreasing ? ", true)" : ", false)");
    // C writes its own forms (c_vectors.h), which know the element type and
    // count of their vector; Zig holds a vector in an array of fixed length.
    case L::C:
    case L::Zig: break;
  }
  return emission::noNativeForm(g, "sort");
}

Result<std::string> nativeReversed(targetGen& g, const std::string& vector) {
  std::optional<L> id = LanguageNamed(g.target);
  if (!id) return Errorf("unknown target %q", g.target);
  const std::string v = "(" + vector + ")";
  switch (*id) {
    case L::R: return "rev(" + vector + ")";
    case L::Python: return "list(reversed(" + vector + "))";
    case L::Go: g.requireHelper("helper.native.order", std::string(kGoOrder)); return "uastReversed(" + vector + ")";
    case L::Rust: return "{ let mut v = " + v + ".clone(); v.reverse(); v }";
    case L::Java:
      g.requireHelper("helper.native.order", std::string(kJavaOrder));
      return "UastOrder.reversed(" + vector + ")";
    case L::Kotlin: return v + ".reversed()";
    case L::CSharp:
      return "System.Linq.Enumerable.ToArray(System.Linq.Enumerable.Reverse(" + vector + "))";
    case L::Nim:
      g.requireHelper("helper.native.import_algorithm", "import algorithm\n");
      return "reversed(" + vector + ")";
    case L::Julia: return "reverse(" + vector + ")";
    case L::Swift: return "Array(" + v + ".reversed())";
    case L::Cpp: g.requireHelper("helper.native.order", std::string(kCppOrder)); return "uast_reversed(" + vector + ")";
    case L::C:
    case L::Zig: break;
  }
  return emission::noNativeForm(g, "rev");
}

Result<std::string> nativeTextCase(targetGen& g, const std::string& text, bool upper) {
  std::optional<L> id = LanguageNamed(g.target);
  if (!id) return Errorf("unknown target %q", g.target);
  const std::string t = "(" + text + ")";
  switch (*id) {
    case L::R: return std::string(upper ? "toupper(" : "tolower(") + text + ")";
    case L::Python: return t + (upper ? ".upper()" : ".lower()");
    case L::Go: return std::string(upper ? "strings.ToUpper(" : "strings.ToLower(") + text + ")";
    case L::Rust: return t + (upper ? ".to_uppercase()" : ".to_lowercase()");
    case L::Java: return t + (upper ? ".toUpperCase(java.util.Locale.ROOT)" : ".toLowerCase(java.util.Locale.ROOT)");
    case L::Kotlin: return t + (upper ? ".toUpperCase()" : ".toLowerCase()");
    // An element of a C# vector is an object: its text first.
    case L::CSharp:
      return "System.Convert.ToString(" + text + ")" + (upper ? ".ToUpperInvariant()" : ".ToLowerInvariant()");
    case L::Nim:
      g.requireHelper("helper.native.import_strutils", "import strutils\n");
      return std::string(upper ? "toUpperAscii(" : "toLowerAscii(") + text + ")";
    case L::Julia: return std::string(upper ? "uppercase(" : "lowercase(") + text + ")";
    case L::Swift: return t + (upper ? ".uppercased()" : ".lowercased()");
    case L::Cpp:
      g.requireHelper("helper.native.text_case", std::string(kCppCase));
      return "uast_text_case(" + text + (upper ? ", true)" : ", false)");
    // C changes the letters into a fresh block (c_vectors.h).
    case L::C:
    case L::Zig: break;
  }
  return emission::noNativeForm(g, upper ? "toupper" : "tolower");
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
