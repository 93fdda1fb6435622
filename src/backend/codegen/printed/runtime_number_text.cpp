#include "backend/codegen/printed/runtime_number_text.h"

#include <optional>
#include <string_view>

#include "backend/codegen/analysis/native_value_kinds.h"
#include "backend/codegen/native/expression_emission.h"
#include "backend/codegen/printed/source_float_text.h"
#include "backend/codegen/targets/targets.h"
#include "lang/language.h"

namespace qm {
namespace {

using L = LanguageId;

// A target's helpers, each a function of one runtime value: `open` begins
// it ($1 its name) and gives the native double `x` of a number, returning
// any other value as it is; `whole` returns the value as it is where `x`
// has no 64-bit integer (NaN, an infinity, beyond 2^63: the digits helper
// only); `close` returns the runtime text of the native text $1 and ends
// it. `digits` is the native text of the whole number `x`, `call` a call
// of the helper ($1 its name, $2 the value). `javaText` and `pythonText`
// the native text of the double $1 where the target writes Java's or
// Python's style itself (empty: through the styled-float helpers).
struct joinHelperForms {
  std::string_view digitsName, floatName, singleName;
  std::string_view open, whole, close;
  std::string_view digits;
  std::string_view call = "$1($2)";
  std::string_view javaText;
  std::string_view pythonText;
};

// The runtime's text values point at their characters for as long as the
// program runs.
constexpr joinHelperForms kC = {
    "uast_joined_digits", "uast_joined_float", "uast_joined_single",
    "static RValue $1(RValue v) {\n"
    "    if (v.t == R_VEC && v.len == 1 && v.v[0].t == R_NUM) v = v.v[0];\n"
    "    if (v.t != R_NUM) return v;\n"
    "    const double x = v.n;\n"
    "    char digits[32];\n",
    "    if (!(fabs(x) < 9.2e18)) return v;\n",
    "    const char* t = $1;\n"
    "    char* out = (char*)r_alloc(strlen(t) + 1, 1);\n"
    "    strcpy(out, t);\n"
    "    return r_str(out);\n"
    "}\n",
    "(snprintf(digits, sizeof digits, \"%lld\", (long long)x), digits)"};

constexpr joinHelperForms kCpp = {
    "uast_joined_digits", "uast_joined_float", "uast_joined_single",
    "static RValue $1(const RValue& v) {\n"
    "    const double* p = std::get_if<double>(&v.v);\n"
    "    if (auto items = std::get_if<std::vector<RValue>>(&v.v)) {\n"
    "        if (items->size() == 1) p = std::get_if<double>(&(*items)[0].v);\n"
    "    }\n"
    "    if (p == nullptr) return v;\n"
    "    const double x = *p;\n",
    "    if (!(std::fabs(x) < 9.2e18)) return v;\n",
    "    return RValue(std::string($1));\n"
    "}\n",
    "std::to_string(static_cast<long long>(x))"};

constexpr joinHelperForms kRust = {
    "uast_joined_digits", "uast_joined_float", "uast_joined_single",
    "fn $1(v: RValue) -> RValue {\n"
    "    let x = match &v {\n"
    "        RValue::Num(x) => *x,\n"
    "        RValue::Vec(items) if items.len() == 1 && matches!(items[0], RValue::Num(_)) => match items[0] {\n"
    "            RValue::Num(x) => x,\n"
    "            _ => 0.0,\n"
    "        },\n"
    "        _ => return v,\n"
    "    };\n",
    "    if !(x.abs() < 9.2e18) {\n"
    "        return v;\n"
    "    }\n",
    "    RValue::Str($1)\n"
    "}\n",
    "(x as i64).to_string()"};

constexpr joinHelperForms kCSharp = {
    "UastJoinedDigits", "UastJoinedFloat", "UastJoinedSingle",
    "static object $1(object v) {\n"
    "    double x;\n"
    "    if (v is Zdr.Value) x = ((Zdr.Value)v).N;\n"
    "    else if (v is double) x = (double)v;\n"
    "    else return v;\n",
    "    if (!(Math.Abs(x) < 9.2e18)) return v;\n",
    "    return $1;\n"
    "}\n",
    "((long)x).ToString(System.Globalization.CultureInfo.InvariantCulture)"};

constexpr joinHelperForms kJava = {
    "UastJoinedDigits", "UastJoinedFloat", "UastJoinedSingle",
    "final class $1 {\n"
    "    static Object of(Object v) {\n"
    "        double x;\n"
    "        if (v instanceof Zdr.RValue && ((Zdr.RValue) v).n != null) x = ((Zdr.RValue) v).n;\n"
    "        else if (v instanceof Double) x = (Double) v;\n"
    "        else return v;\n",
    "        if (!(Math.abs(x) < 9.2e18)) return v;\n",
    "        return $1;\n"
    "    }\n"
    "}\n",
    "Long.toString((long) x)",
    "$1.of($2)",
    "Double.toString($1)"};

constexpr joinHelperForms kKotlin = {
    "uastJoinedDigits", "uastJoinedFloat", "uastJoinedSingle",
    "fun $1(v: Any?): Any? {\n"
    "    val x = when (v) {\n"
    "        is RValue.Num -> v.v\n"
    "        is Double -> v\n"
    "        else -> return v\n"
    "    }\n",
    "    if (!(Math.abs(x) < 9.2e18)) return v\n",
    "    return $1\n"
    "}\n",
    "x.toLong().toString()",
    "$1($2)",
    "($1).toString()"};

constexpr joinHelperForms kNim = {
    "uastJoinedDigits", "uastJoinedFloat", "uastJoinedSingle",
    "proc $1(v: RValue): RValue =\n"
    "  if v.kind != rkNum: return v\n"
    "  let x = v.number\n",
    "  if not (abs(x) < 9.2e18): return v\n",
    "  rStr($1)\n",
    "$(int64(x))"};

constexpr joinHelperForms kGo = {
    "uastJoinedDigits", "uastJoinedFloat", "uastJoinedSingle",
    "func $1(v any) any {\n"
    "\tw := v\n"
    "\tif items, ok := v.([]any); ok && len(items) == 1 {\n"
    "\t\tw = items[0]\n"
    "\t}\n"
    "\tx, ok := w.(float64)\n"
    "\tif !ok {\n"
    "\t\treturn v\n"
    "\t}\n",
    "\tif !(math.Abs(x) < 9.2e18) {\n"
    "\t\treturn v\n"
    "\t}\n",
    "\treturn $1\n"
    "}\n",
    "strconv.FormatInt(int64(x), 10)"};

// A Python int is exact at any size; a float holding a whole number has
// its digits below 2^63.
constexpr joinHelperForms kPython = {
    "uast_joined_digits", "uast_joined_float", "uast_joined_single",
    "def $1(v):\n"
    "    w = v[0] if isinstance(v, list) and len(v) == 1 else v\n"
    "    if isinstance(w, bool) or not isinstance(w, (int, float)):\n"
    "        return v\n"
    "    x = w\n",
    "    if isinstance(x, float) and not abs(x) < 9.2e18:\n"
    "        return v\n",
    "    return $1\n\n",
    "str(int(x))",
    "$1($2)",
    "",
    "repr(float($1))"};

const joinHelperForms* joinFormsOf(std::string_view target) {
  const std::optional<L> id = LanguageNamed(target);
  if (!id) return nullptr;
  switch (*id) {
    case L::C: return &kC;
    case L::Cpp: return &kCpp;
    case L::Rust: return &kRust;
    case L::CSharp: return &kCSharp;
    case L::Java: return &kJava;
    case L::Kotlin: return &kKotlin;
    case L::Nim: return &kNim;
    case L::Go: return &kGo;
    case L::Python: return &kPython;
    default: return nullptr;
  }
}

// Whether node `id` is a single value the source joins otherwise than the
// runtimes' paste: an integer, or a float in a style of its source's.
bool joinedOtherwise(const targetGen& g, const uastExecutionGraph& graph, int64_t id) {
  if (uastVectorValued(g, graph, id)) return false;
  return sourceIntegerValue(graph, id) || styledFloatValue(graph, id);
}

// The native text of the double `x` in the style of the source of `graph`
// (a float 32 bits wide first given its own digits); none where the target
// has no writer of that style.
std::optional<std::string> styledText(targetGen& g, const uastExecutionGraph& graph, const joinHelperForms& forms,
                                      bool single) {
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
  return !g.nativeDirect && joinFormsOf(g.target) != nullptr && joinedOtherwise(g, graph, id);
}

std::string sourceNumberRuntimeText(targetGen& g, const uastExecutionGraph& graph, int64_t id,
                                    const std::string& text) {
  if (!sourceNumberRuntimeJoined(g, graph, id)) return text;
  const joinHelperForms& forms = *joinFormsOf(g.target);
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
