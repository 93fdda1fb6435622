#include "backend/codegen/printed/shown_number_text.h"

#include "backend/codegen/printed/go_float_text.h"
#include "backend/codegen/printed/python_float_text.h"
#include "backend/codegen/printed/r_digits.h"
#include "lang/language.h"
#include "support/unicode.h"

namespace qm {
namespace {

using L = LanguageId;

// How the source writes a double that is not a whole number below 1e16.
enum class fallback { own, python, go, r };

fallback fallbackOf(const uastExecutionGraph& graph) {
  if (graph.document == nullptr) return fallback::own;
  std::optional<L> source = LanguageNamed(graph.document->Origin.SourceLanguage);
  if (!source) return fallback::own;
  switch (*source) {
    case L::Python: return fallback::python;
    case L::Go: return fallback::go;
    case L::R: return fallback::r;
    default: return fallback::own;
  }
}

// Python's repr of a double, from Go's shortest text: the same digits, laid
// out in fixed form up to an exponent of 15 (Go's exponent form starts at
// 6), at least one digit after the point, and nan, inf, -inf.
constexpr std::string_view kJavaPython = R"j(final class UastPyFloat {
    static String text(double v) {
        if (Double.isNaN(v)) return "nan";
        if (Double.isInfinite(v)) return v > 0 ? "inf" : "-inf";
        String t = GoFloat.text(v);
        int at = t.indexOf('e');
        if (at >= 0) {
            int e = Integer.parseInt(t.substring(at + 1));
            if (e < 6 || e >= 16) return t;
            t = new java.math.BigDecimal(t).toPlainString();
        }
        return t.indexOf('.') < 0 ? t + ".0" : t;
    }
}
)j";

constexpr std::string_view kKotlinPython = R"k(fun uastPyFloat(v: Double): String {
    if (v.isNaN()) return "nan"
    if (v.isInfinite()) return if (v > 0) "inf" else "-inf"
    var t = goFloatText(v)
    val at = t.indexOf('e')
    if (at >= 0) {
        val e = t.substring(at + 1).toInt()
        if (e < 6 || e >= 16) return t
        t = java.math.BigDecimal(t).toPlainString()
    }
    return if (t.indexOf('.') < 0) t + ".0" else t
}
)k";

constexpr std::string_view kNimPython = R"n(proc uastPyFloat(v: float64): string =
  if v != v: return "nan"
  if v == Inf: return "inf"
  if v == NegInf: return "-inf"
  let t = goFloatText(v)
  let at = t.find('e')
  if at < 0:
    return (if t.find('.') < 0: t & ".0" else: t)
  let e = parseInt(t[at + 1 .. ^1])
  if e < 6 or e >= 16: return t
  let sign = (if t[0] == '-': "-" else: "")
  let digits = t[sign.len ..< at].replace(".", "")
  if digits.len <= e + 1: return sign & digits & '0'.repeat(e + 1 - digits.len) & ".0"
  return sign & digits[0 .. e] & "." & digits[e + 1 .. ^1]
)n";

// Rust's Debug text of a double has Python's digits and switches to the
// exponent form where Python does; only the exponent is spelled otherwise.
constexpr std::string_view kRustPython = R"r(fn uast_py_float(v: f64) -> String {
    if v.is_nan() { return "nan".to_string(); }
    if v.is_infinite() { return (if v > 0.0 { "inf" } else { "-inf" }).to_string(); }
    let d = format!("{:?}", v);
    match d.split_once('e') {
        Some((m, e)) => {
            let e: i32 = e.parse().unwrap_or(0);
            format!("{}e{}{:02}", m, if e < 0 { '-' } else { '+' }, e.abs())
        }
        None => d,
    }
}
)r";

// The whole-number test of each helper; R writes every number its own way.
std::string javaText(const std::string& form, bool whole) {
  return std::string("final class UastShown {\n"
                     "    static String text(long v) { return Long.toString(v); }\n"
                     "    static String text(char v) { return String.valueOf(v); }\n"
                     "    static String text(double v) {\n") +
         (whole ? "        if (!Double.isInfinite(v) && v == Math.rint(v) && Math.abs(v) < 1e16) return Long.toString((long) v);\n"
                : "") +
         "        return " + form + ";\n"
         "    }\n"
         "    static String text(Object v) {\n"
         "        if (v instanceof Double) return text(((Double) v).doubleValue());\n"
         "        if (v instanceof Float) return text(((Float) v).doubleValue());\n"
         "        return String.valueOf(v);\n"
         "    }\n"
         "}\n";
}

std::string kotlinText(const std::string& form, bool whole) {
  return std::string("fun uastShown(value: Any?): String {\n"
                     "    val v = when (value) { is Double -> value; is Float -> value.toDouble(); else -> return value.toString() }\n") +
         (whole ? "    if (!v.isInfinite() && v == Math.rint(v) && Math.abs(v) < 1e16) return v.toLong().toString()\n" : "") +
         "    return " + form + "\n"
         "}\n";
}

std::string nimText(const std::string& form, bool whole) {
  return std::string("proc uastShown(v: float64): string =\n") +
         (whole ? "  if v == v and abs(v) < 1e16 and v == float64(int64(v)): return $int64(v)\n" : "") +
         "  return " + form + "\n"
         "proc uastShown[T](v: T): string = $v\n";
}

// Rust tells a double by its Debug text (a point, an exponent, inf or NaN,
// and no quote); every other value is written as uast_shown writes it.
std::string rustText(const std::string& form, bool whole) {
  return std::string("fn uast_shown_number<T: std::fmt::Debug + ?Sized>(v: &T) -> String {\n"
                     "    let d = format!(\"{:?}\", v);\n"
                     "    if !d.starts_with('\"') && (d.contains('.') || d.contains('e') || d.contains(\"inf\") || d.contains(\"NaN\")) {\n"
                     "        if let Ok(x) = d.parse::<f64>() {\n") +
         (whole ? "            if x.is_finite() && x == x.trunc() && x.abs() < 1e16 { return format!(\"{}\", x as i64); }\n"
                : "") +
         "            return " + form + ";\n"
         "        }\n"
         "    }\n"
         "    uast_shown(v)\n"
         "}\n";
}

// C++ and C# print a whole double as its digits already (below 1e15) and
// any other with fifteen digits: their helpers write a double in the
// source's form and hand every other value back as it is, for the target's
// print to write. C# keeps the integer types and char from the conversion
// to double that the double overload would take.
std::string cppText(const std::string& form, bool whole) {
  return std::string("#include <cmath>\n#include <cstdio>\n#include <string>\n"
                     "template <typename T>\n"
                     "const T& uast_shown_number(const T& v) { return v; }\n"
                     "inline std::string uast_shown_number(double v) {\n") +
         (whole ? "    if (std::isfinite(v) && v == std::trunc(v) && std::fabs(v) < 1e16) {\n"
                  "        char digits[24];\n"
                  "        std::snprintf(digits, sizeof digits, \"%.0f\", v == 0 ? 0.0 : v);\n"
                  "        return digits;\n"
                  "    }\n"
                : "") +
         "    return " + form + ";\n"
         "}\n";
}

std::string csharpText(const std::string& form, bool whole) {
  return std::string("static string UastShownNumber(double v) {\n") +
         (whole ? "    if (!double.IsInfinity(v) && v == Math.Truncate(v) && Math.Abs(v) < 1e16) "
                  "return ((long)v).ToString(System.Globalization.CultureInfo.InvariantCulture);\n"
                : "") +
         "    return " + form + ";\n"
         "}\n"
         "static object UastShownNumber(object v) { return v is double d ? UastShownNumber(d) : v; }\n"
         "static int UastShownNumber(int v) { return v; }\n"
         "static long UastShownNumber(long v) { return v; }\n"
         "static char UastShownNumber(char v) { return v; }\n";
}

// Python and Go print a program's doubles with all their digits; an R
// program's double prints with R's seven. Every other value (an integer, a
// text) is handed back as it is.
std::string pythonText(const std::string& form, bool) {
  return "def uast_shown_number(v):\n"
         "    if isinstance(v, float):\n"
         "        return " + form + "\n"
         "    return v\n";
}

std::string goText(const std::string& form, bool) {
  return "func uastShownNumber(v any) any {\n"
         "\tif v, ok := v.(float64); ok {\n"
         "\t\treturn " + form + "\n"
         "\t}\n"
         "\treturn v\n"
         "}\n";
}

// What a target writes, per target: the expressions writing a double (the
// helper's parameter) as Python, Go and R write one and as the target's own
// print does; whether its Python form reads Go's shortest text, and that
// form's definition; the helper's text (from the form and whether a whole
// number is written as digits) and the opening of its call.
struct targetForms {
  L target;
  std::string_view python, go, r, own;
  bool pythonReadsGo;
  std::string_view pythonHelper;
  std::string (*helper)(const std::string& form, bool whole);
  std::string_view call, close;
  // The call of the Python form's helper with a value: its opening and
  // its close.
  std::string_view pythonCall, pythonClose;
};

// A target without a form for a source's doubles ("") keeps its print for
// that source; one without a Python helper of its own ("") takes the one
// pythonFloatText writes.
constexpr targetForms kForms[] = {
    {L::Python, "", "", "uast_r_digits(v)", "", false, "", pythonText, "uast_shown_number(", ")", "", ""},
    {L::Go, "", "", "uastRDigits(v)", "", false, "", goText, "uastShownNumber(", ")", "", ""},
    {L::Cpp, "py_float_text(v)", "go_float_text(v)", "uast_r_digits(v)", "", false, "", cppText,
     "uast_shown_number(", ")", "", ""},
    {L::CSharp, "PyFloatText(v)", "GoFloatText(v)", "UastRDigits(v)", "", false, "", csharpText,
     "UastShownNumber(", ")", "", ""},
    {L::Java, "UastPyFloat.text(v)", "GoFloat.text(v)", "UastRDigits.text(v)", "Double.toString(v)", true,
     kJavaPython, javaText, "UastShown.text(", ")", "UastPyFloat.text(", ")"},
    {L::Kotlin, "uastPyFloat(v)", "goFloatText(v)", "uastRDigits(v)", "v.toString()", true, kKotlinPython,
     kotlinText, "uastShown(", ")", "uastPyFloat((", " as Number).toDouble())"},
    {L::Nim, "uastPyFloat(v)", "goFloatText(v)", "uastRDigits(v)", "$v", true, kNimPython, nimText, "uastShown(",
     ")", "uastPyFloat(float64(", "))"},
    {L::Rust, "uast_py_float(x)", "go_float_text(x)", "uast_r_digits(x)", "format!(\"{:?}\", x)", false, kRustPython,
     rustText, "uast_shown_number(&(", "))", "uast_py_float((", ") as f64)"},
};

// The text of a double in the source's form on the target of `forms`, an
// expression of the helper's parameter; the helpers it calls are
// registered with `g`.
std::string fallbackForm(targetGen& g, const targetForms& forms, fallback f) {
  switch (f) {
    case fallback::python:
      if (forms.pythonHelper.empty()) {
        (void)pythonFloatText(g, "0");
        return std::string(forms.python);
      }
      if (forms.pythonReadsGo) (void)goFloatText(g, "0");
      g.requireHelper("helper.native.py_float", std::string(forms.pythonHelper));
      return std::string(forms.python);
    case fallback::go: (void)goFloatText(g, "0"); return std::string(forms.go);
    case fallback::r: (void)rDigitsText(g, "0"); return std::string(forms.r);
    case fallback::own: break;
  }
  return std::string(forms.own);
}

// C prints a double of a Python program by this helper: the digits of a
// whole number, else Python's repr (py_float_text, defined before it).
constexpr std::string_view kCPython = R"c(static const char* uast_shown_number(char* out, double v) {
    if (isfinite(v) && v == trunc(v) && fabs(v) < 1e16) {
        snprintf(out, 40, "%.0f", v == 0 ? 0.0 : v);
        return out;
    }
    return py_float_text(out, v);
}
)c";

}  // namespace

std::optional<std::string> shownNumberText(targetGen& g, const uastExecutionGraph& graph, const std::string& value) {
  std::optional<L> target = LanguageNamed(g.target);
  // Without a source there is no print to follow.
  if (!target || graph.document == nullptr || !LanguageNamed(graph.document->Origin.SourceLanguage)) {
    return std::nullopt;
  }
  const fallback f = fallbackOf(graph);
  if (*target == L::C) {
    if (f != fallback::python) return std::nullopt;
    (void)pythonFloatText(g, "0");
    g.requireHelper("helper.native.shown_number", std::string(kCPython));
    return "uast_shown_number((char[40]){0}, (double)(" + value + "))";
  }
  for (const targetForms& forms : kForms) {
    if (forms.target != *target) continue;
    const std::string_view form = f == fallback::python ? forms.python
                                  : f == fallback::go     ? forms.go
                                  : f == fallback::r      ? forms.r
                                                          : forms.own;
    if (form.empty()) return std::nullopt;
    g.requireHelper("helper.native.shown_number", forms.helper(fallbackForm(g, forms, f), f != fallback::r));
    return std::string(forms.call) + value + std::string(forms.close);
  }
  return std::nullopt;
}

std::optional<std::string> pythonFloatForm(targetGen& g, const std::string& value) {
  std::optional<L> target = LanguageNamed(g.target);
  if (!target) return std::nullopt;
  for (const targetForms& forms : kForms) {
    if (forms.target != *target || forms.pythonCall.empty()) continue;
    (void)fallbackForm(g, forms, fallback::python);
    return std::string(forms.pythonCall) + value + std::string(forms.pythonClose);
  }
  return std::nullopt;
}

bool sourcePrintsWholeFloatsAsDigits(const uastExecutionGraph& graph) {
  if (graph.document == nullptr) return false;
  std::optional<L> source = LanguageNamed(graph.document->Origin.SourceLanguage);
  return source && Info(*source).whole_float_digits;
}

bool shownNumberCall(std::string_view text) {
  text = unicode::TrimSpace(text);
  for (const targetForms& forms : kForms) {
    if (text.starts_with(forms.call) && text.ends_with(forms.close)) return true;
    if (!forms.pythonCall.empty() && text.starts_with(forms.pythonCall) && text.ends_with(forms.pythonClose)) {
      return true;
    }
  }
  return false;
}

}  // namespace qm
