/*
 * Gives the target-side expression that prints a value the way the source language prints numbers.
 * shownNumberText picks a fallback form from the graph's source language, registers a helper in
 * the generator and returns a call of that helper around the value. In the helper, a whole double
 * below 1e16 is written as plain digits and other doubles go through the fallback expression; for
 * R sources the fallback writes them all. The fallback functions ask for the helpers their
 * expression names, so they run before the main helper is registered. shownNumberCall later
 * recognises such a call by its opening name, so the names must change together.
 */
#include "backend/codegen/shown_number_text.h"

#include "backend/codegen/go_float_text.h"
#include "backend/codegen/r_digits.h"
#include "lang/language.h"
#include "support/unicode.h"

namespace qm {
namespace {

using L = LanguageId;

// How the source writes a double that is not a whole number below 1e16.
enum class fallback { own, python, go, r };

// A null document, an unknown source name and a language without a case here all end in `own`, the
// target's own text of a double.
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

// The NaN and infinity tests come first because the lines below expect digits. For the text
// 1.2345675e+06 the exponent 6 lies in 6 to 15, so BigDecimal lays it out as 1234567.5; 1e-05 and
// 1e+16 are returned as they are.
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

// Moves the point by hand, with the sign set aside so that it is not counted as a digit. With e =
// 6, 1.2345675e+06 has the digits 12345675, split after e + 1 = 7 of them into 1234567.5. With e =
// 15, 5e+15 has one digit and gets 15 zeros and ".0".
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

// The text of a double in the source's form, an expression of `v`.
std::string javaFallback(targetGen& g, fallback f) {
  // The expression from goFloatText or rDigitsText is thrown away; the call is made for what it
  // leaves in `g`, since the text returned here names GoFloat or UastRDigits itself. Python needs
  // both helpers, as UastPyFloat calls GoFloat.
  switch (f) {
    case fallback::python: (void)goFloatText(g, "0"); g.requireHelper("helper.native.py_float", std::string(kJavaPython)); return "UastPyFloat.text(v)";
    case fallback::go: (void)goFloatText(g, "0"); return "GoFloat.text(v)";
    case fallback::r: (void)rDigitsText(g, "0"); return "UastRDigits.text(v)";
    case fallback::own: break;
  }
  return "Double.toString(v)";
}

// The returned text reads `v`, the name kotlinText gives the double.
std::string kotlinFallback(targetGen& g, fallback f) {
  switch (f) {
    case fallback::python: (void)goFloatText(g, "0"); g.requireHelper("helper.native.py_float", std::string(kKotlinPython)); return "uastPyFloat(v)";
    case fallback::go: (void)goFloatText(g, "0"); return "goFloatText(v)";
    case fallback::r: (void)rDigitsText(g, "0"); return "uastRDigits(v)";
    case fallback::own: break;
  }
  return "v.toString()";
}

// uastPyFloat calls goFloatText, and Nim wants a proc declared before its use; goFloatText is
// requested first.
std::string nimFallback(targetGen& g, fallback f) {
  switch (f) {
    case fallback::python: (void)goFloatText(g, "0"); g.requireHelper("helper.native.py_float", std::string(kNimPython)); return "uastPyFloat(v)";
    case fallback::go: (void)goFloatText(g, "0"); return "goFloatText(v)";
    case fallback::r: (void)rDigitsText(g, "0"); return "uastRDigits(v)";
    case fallback::own: break;
  }
  return "$v";
}

// The expressions read `x`, the parsed double, because `v` in rustText is the reference to the
// original value. Python needs no Go helper here, as uast_py_float starts from Debug text.
std::string rustFallback(targetGen& g, fallback f) {
  switch (f) {
    case fallback::python: g.requireHelper("helper.native.py_float", std::string(kRustPython)); return "uast_py_float(x)";
    case fallback::go: (void)goFloatText(g, "0"); return "go_float_text(x)";
    case fallback::r: (void)rDigitsText(g, "0"); return "uast_r_digits(x)";
    case fallback::own: break;
  }
  // Debug rather than Display: 1e16 stays 1e16 instead of being written out as 17 digits.
  return "format!(\"{:?}\", x)";
}

// The whole-number test of each helper; R writes every number its own way.
std::string javaText(const std::string& form, bool whole) {
  // Java picks the overload at compile time: an int widens to long and a float to double. Without
  // the char overload, 'A' would widen to long and print as 65. The Object overload unboxes Double
  // and Float so that they follow the same rule, and prints null as "null".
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

// The `else` branch returns from the whole function, so past the `when` the value is a Double;
// null leaves there too, as "null".
std::string kotlinText(const std::string& form, bool whole) {
  return std::string("fun uastShown(value: Any?): String {\n"
                     "    val v = when (value) { is Double -> value; is Float -> value.toDouble(); else -> return value.toString() }\n") +
         (whole ? "    if (!v.isInfinite() && v == Math.rint(v) && Math.abs(v) < 1e16) return v.toLong().toString()\n" : "") +
         "    return " + form + "\n"
         "}\n";
}

// The tests before the int64 conversion keep NaN, infinities and values too large for it away, as
// `and` stops at the first false. A float64 takes the first proc, being a closer match than the
// generic one.
std::string nimText(const std::string& form, bool whole) {
  return std::string("proc uastShown(v: float64): string =\n") +
         (whole ? "  if v == v and abs(v) < 1e16 and v == float64(int64(v)): return $int64(v)\n" : "") +
         "  return " + form + "\n"
         "proc uastShown[T](v: T): string = $v\n";
}

// Rust tells a double by its Debug text (a point, an exponent, inf or NaN,
// and no quote); every other value is written as uast_shown writes it.
std::string rustText(const std::string& form, bool whole) {
  // The type is generic, so the double is recovered by parsing its Debug text: 3.0 gives "3.0",
  // has a point, parses and prints as 3. The integer 3 has no mark and goes to uast_shown. `true`
  // contains an e but fails to parse, so it goes there too, and the text "1.5" is kept out by its
  // quote.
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

}  // namespace

// Returns nothing when the target has no helper here, leaving the value to the caller. The
// helper's key does not name the source language although its text depends on it, so one generator
// must stay with one source.
std::optional<std::string> shownNumberText(targetGen& g, const uastExecutionGraph& graph, const std::string& value) {
  std::optional<L> target = LanguageNamed(g.target);
  // Without a source there is no print to follow.
  if (!target || graph.document == nullptr || !LanguageNamed(graph.document->Origin.SourceLanguage)) {
    return std::nullopt;
  }
  const fallback f = fallbackOf(graph);
  // R has to skip the whole-number step: it prints 100000 as 1e+05, which that step would write as
  // 100000.
  const bool whole = f != fallback::r;
  switch (*target) {
    case L::Java: {
      std::string form = javaFallback(g, f);
      g.requireHelper("helper.native.shown_number", javaText(form, whole));
      return "UastShown.text(" + value + ")";
    }
    case L::Kotlin: {
      std::string form = kotlinFallback(g, f);
      g.requireHelper("helper.native.shown_number", kotlinText(form, whole));
      return "uastShown(" + value + ")";
    }
    case L::Nim: {
      std::string form = nimFallback(g, f);
      g.requireHelper("helper.native.shown_number", nimText(form, whole));
      return "uastShown(" + value + ")";
    }
    case L::Rust: {
      std::string form = rustFallback(g, f);
      g.requireHelper("helper.native.shown_number", rustText(form, whole));
      // The inner parentheses make the borrow cover the whole expression; with a + b, a bare &
      // would apply to a alone.
      return "uast_shown_number(&(" + value + "))";
    }
    default: return std::nullopt;
  }
}

// True where 3.0 is shown as 3, as C++ streams and C# do by default; a missing document or unknown
// source counts as false.
bool sourcePrintsWholeFloatsAsDigits(const uastExecutionGraph& graph) {
  if (graph.document == nullptr) return false;
  std::optional<L> source = LanguageNamed(graph.document->Origin.SourceLanguage);
  if (!source) return false;
  switch (*source) {
    case L::C:
    case L::Cpp:
    case L::CSharp: return true;
    default: return false;
  }
}

// Reads only the two ends of the trimmed text and parses nothing between them. Three names serve
// four targets, since Kotlin and Nim share uastShown.
bool shownNumberCall(std::string_view text) {
  text = unicode::TrimSpace(text);
  for (std::string_view name : {"UastShown.text(", "uastShown(", "uast_shown_number("}) {
    if (text.starts_with(name) && text.ends_with(')')) return true;
  }
  return false;
}

}  // namespace qm
