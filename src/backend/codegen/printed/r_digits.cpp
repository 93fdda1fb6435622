/*
 * Holds the source text, for nine target languages, of a helper that writes a number as R prints
 * it, and builds the calls to it. rDigitsText finds the target's entry through formOf, registers
 * the helper's text with the generation state and returns the call, which rDigitsCall can
 * recognise by its name. The helpers share one method: NaN, the infinities and zero return early,
 * then the count of kept digits (nsig) and the exponent (e) give the decimals of the fixed form
 * (rgt), and the narrower form wins, fixed on a tie. A change to the method has to be made in each
 * text.
 */
#include "backend/codegen/printed/r_digits.h"

#include <optional>

#include "backend/codegen/native/native_text.h"
#include "lang/language.h"
#include "support/unicode.h"

namespace qm {
namespace {

using L = LanguageId;
using unicode::TrimSpace;

// C keeps its texts in a ring of buffers: a print takes them all before it
// writes, so one print writes at most kCRDigitsRing numbers this way.
constexpr std::string_view kRDigitsC =
    "static const char* uast_r_digits(double x) {\n"
    "    static char ring[64][40];\n"
    "    static unsigned next = 0;\n"
    "    char* out = ring[next++ % 64];\n"
    "    char sci[40];\n"
    "    int nsig = 7, e = 0, rgt;\n"
    "    if (x != x) return \"NaN\";\n"
    "    if (x > 1.7976931348623157e308 || x < -1.7976931348623157e308) return x > 0 ? \"Inf\" : \"-Inf\";\n"
    "    if (x == 0) return \"0\";\n"
    "    snprintf(sci, sizeof sci, \"%.6e\", x < 0 ? -x : x);\n"
    "    while (nsig > 1 && sci[nsig] == '0') --nsig;\n"
    "    for (const char* p = sci + 10; *p; ++p) e = e * 10 + (*p - '0');\n"
    "    if (sci[9] == '-') e = -e;\n"
    "    rgt = nsig - e - 1 > 0 ? nsig - e - 1 : 0;\n"
    "    if ((e >= 0 ? e + 1 : 1) + (rgt > 0 ? rgt + 1 : 0) <= (nsig > 1 ? nsig + 1 : 1) + (e >= 100 || e <= -100 ? 5 : 4)) {\n"
    "        snprintf(out, 40, \"%.*f\", rgt, x);\n"
    "    } else {\n"
    "        snprintf(out, 40, \"%.*e\", nsig - 1, x);\n"
    "    }\n"
    "    return out;\n"
    "}\n";

// The "%.6e" text of a positive number has fixed places: a digit at 0, the point at 1, six digits
// at 2 to 7, 'e' at 8, the exponent's sign at 9 and its digits from 10. The sign of x is taken off
// first because it would shift them all. 100000 gives 1.000000e+05: nsig falls to 1, e is 5, rgt
// is 0, and fixed needs 6 characters against 5, so 1e+05 is written. 0.001 needs 5 either way and
// stays fixed.
constexpr std::string_view kRDigitsCpp =
    "static std::string uast_r_digits(double x) {\n"
    "    if (x != x) return \"NaN\";\n"
    "    if (x > 1.7976931348623157e308 || x < -1.7976931348623157e308) return x > 0 ? \"Inf\" : \"-Inf\";\n"
    "    if (x == 0) return \"0\";\n"
    "    char sci[40];\n"
    "    char out[40];\n"
    "    std::snprintf(sci, sizeof sci, \"%.6e\", x < 0 ? -x : x);\n"
    "    int nsig = 7;\n"
    "    while (nsig > 1 && sci[nsig] == '0') --nsig;\n"
    "    int e = 0;\n"
    "    for (const char* p = sci + 10; *p; ++p) e = e * 10 + (*p - '0');\n"
    "    if (sci[9] == '-') e = -e;\n"
    "    int rgt = nsig - e - 1 > 0 ? nsig - e - 1 : 0;\n"
    "    if ((e >= 0 ? e + 1 : 1) + (rgt > 0 ? rgt + 1 : 0) <= (nsig > 1 ? nsig + 1 : 1) + (e >= 100 || e <= -100 ? 5 : 4)) {\n"
    "        std::snprintf(out, sizeof out, \"%.*f\", rgt, x);\n"
    "    } else {\n"
    "        std::snprintf(out, sizeof out, \"%.*e\", nsig - 1, x);\n"
    "    }\n"
    "    return out;\n"
    "}\n";

// The widths are added up in steps here: left and point are the fixed form's two parts, and width
// starts at 4 for the 'e', the sign and two exponent digits. 0.0001234567 has nsig 7, e -4 and rgt
// 10, so fixed takes 1 + 11 = 12 and scientific 4 + 8 = 12, and the tie keeps it fixed. Ten times
// smaller, fixed takes 13 and 1.234567e-05 is written. The text uses fmt and math but holds no
// import of them.
constexpr std::string_view kRDigitsGo =
    "func uastRDigits(x float64) string {\n"
    "\tif math.IsNaN(x) {\n"
    "\t\treturn \"NaN\"\n"
    "\t}\n"
    "\tif math.IsInf(x, 0) {\n"
    "\t\tif x > 0 {\n"
    "\t\t\treturn \"Inf\"\n"
    "\t\t}\n"
    "\t\treturn \"-Inf\"\n"
    "\t}\n"
    "\tif x == 0 {\n"
    "\t\treturn \"0\"\n"
    "\t}\n"
    "\tsci := fmt.Sprintf(\"%.6e\", math.Abs(x))\n"
    "\tnsig := 7\n"
    "\tfor nsig > 1 && sci[nsig] == '0' {\n"
    "\t\tnsig--\n"
    "\t}\n"
    "\te := 0\n"
    "\tfor _, c := range sci[10:] {\n"
    "\t\te = e*10 + int(c-'0')\n"
    "\t}\n"
    "\tif sci[9] == '-' {\n"
    "\t\te = -e\n"
    "\t}\n"
    "\trgt := nsig - e - 1\n"
    "\tif rgt < 0 {\n"
    "\t\trgt = 0\n"
    "\t}\n"
    "\tleft, point, width := 1, 0, 4\n"
    "\tif e >= 0 {\n"
    "\t\tleft = e + 1\n"
    "\t}\n"
    "\tif rgt > 0 {\n"
    "\t\tpoint = rgt + 1\n"
    "\t}\n"
    "\tif e >= 100 || e <= -100 {\n"
    "\t\twidth = 5\n"
    "\t}\n"
    "\tif nsig > 1 {\n"
    "\t\twidth += nsig + 1\n"
    "\t} else {\n"
    "\t\twidth++\n"
    "\t}\n"
    "\tif left+point <= width {\n"
    "\t\treturn fmt.Sprintf(\"%.*f\", rgt, x)\n"
    "\t}\n"
    "\treturn fmt.Sprintf(\"%.*e\", nsig-1, x)\n"
    "}\n";

// Rust writes an exponent without a plus sign or padding (1.234500e10), so the text is split at
// 'e' instead of read at fixed places, and the scientific form is put together by hand with a sign
// and at least two exponent digits. 12345000000 leaves the digits 12345 and e 10: fixed needs 11
// characters against 6 + 4 = 10, giving 1.2345e+10. Zero must return before this, since trimming
// its zeros would leave no first digit for digits[..1] to take.
constexpr std::string_view kRDigitsRust =
    "fn uast_r_digits(x: f64) -> String {\n"
    "    if x.is_nan() { return \"NaN\".to_string(); }\n"
    "    if x.is_infinite() { return (if x > 0.0 { \"Inf\" } else { \"-Inf\" }).to_string(); }\n"
    "    if x == 0.0 { return \"0\".to_string(); }\n"
    "    let sci = format!(\"{:.6e}\", x.abs());\n"
    "    let (mantissa, exponent) = sci.split_at(sci.find('e').unwrap());\n"
    "    let e: i32 = exponent[1..].parse().unwrap();\n"
    "    let digits: String = mantissa.chars().filter(|c| *c != '.').collect();\n"
    "    let digits = digits.trim_end_matches('0');\n"
    "    let nsig = digits.len().max(1) as i32;\n"
    "    let rgt = (nsig - e - 1).max(0);\n"
    "    let fixed = (if e >= 0 { e + 1 } else { 1 }) + (if rgt > 0 { rgt + 1 } else { 0 });\n"
    "    let width = (if nsig > 1 { nsig + 1 } else { 1 }) + (if e >= 100 || e <= -100 { 5 } else { 4 });\n"
    "    let sign = if x < 0.0 { \"-\" } else { \"\" };\n"
    "    if fixed <= width { return format!(\"{}{:.*}\", sign, rgt as usize, x.abs()); }\n"
    "    let point = if nsig > 1 { format!(\".{}\", &digits[1..nsig as usize]) } else { String::new() };\n"
    "    format!(\"{}{}{}e{}{:02}\", sign, &digits[..1], point, if e < 0 { \"-\" } else { \"+\" }, e.abs())\n"
    "}\n";

// Java and Kotlin round the exact value of the double (BigDecimal).
constexpr std::string_view kRDigitsJava =
    "final class UastRDigits {\n"
    "    static String text(double x) {\n"
    "        if (Double.isNaN(x)) return \"NaN\";\n"
    "        if (Double.isInfinite(x)) return x > 0 ? \"Inf\" : \"-Inf\";\n"
    "        if (x == 0) return \"0\";\n"
    "        java.math.BigDecimal exact = new java.math.BigDecimal(x);\n"
    "        java.math.BigDecimal r = exact.abs().round(new java.math.MathContext(7, java.math.RoundingMode.HALF_EVEN)).stripTrailingZeros();\n"
    "        String digits = r.unscaledValue().toString();\n"
    "        int nsig = digits.length();\n"
    "        int e = nsig - r.scale() - 1;\n"
    "        int rgt = Math.max(0, nsig - e - 1);\n"
    "        int fixed = (e >= 0 ? e + 1 : 1) + (rgt > 0 ? rgt + 1 : 0);\n"
    "        int width = (nsig > 1 ? nsig + 1 : 1) + (e >= 100 || e <= -100 ? 5 : 4);\n"
    "        String sign = x < 0 ? \"-\" : \"\";\n"
    "        if (fixed <= width) return sign + exact.abs().setScale(rgt, java.math.RoundingMode.HALF_EVEN).toPlainString();\n"
    "        return sign + digits.charAt(0) + (nsig > 1 ? \".\" + digits.substring(1) : \"\") + \"e\" + (e < 0 ? \"-\" : \"+\")\n"
    "            + (Math.abs(e) < 10 ? \"0\" : \"\") + Math.abs(e);\n"
    "    }\n"
    "}\n";

// With the trailing zeros stripped, the unscaled value is the kept digits and the scale gives the
// exponent: 0.00012 has digits 12 and scale 5, so e is 2 - 5 - 1 = -4. The fixed form is cut from
// exact and not from the rounded r, because a whole number may show more than seven digits:
// 123456789 prints in full, where r would give 123456800. NaN and the infinities must return
// first, as BigDecimal throws on them.
constexpr std::string_view kRDigitsKotlin =
    "fun uastRDigits(x: Double): String {\n"
    "    if (x.isNaN()) return \"NaN\"\n"
    "    if (x.isInfinite()) return if (x > 0) \"Inf\" else \"-Inf\"\n"
    "    if (x == 0.0) return \"0\"\n"
    "    val exact = java.math.BigDecimal(x).abs()\n"
    "    val r = exact.round(java.math.MathContext(7, java.math.RoundingMode.HALF_EVEN)).stripTrailingZeros()\n"
    "    val digits = r.unscaledValue().toString()\n"
    "    val nsig = digits.length\n"
    "    val e = nsig - r.scale() - 1\n"
    "    val rgt = maxOf(0, nsig - e - 1)\n"
    "    val fixed = (if (e >= 0) e + 1 else 1) + (if (rgt > 0) rgt + 1 else 0)\n"
    "    val width = (if (nsig > 1) nsig + 1 else 1) + (if (e >= 100 || e <= -100) 5 else 4)\n"
    "    val sign = if (x < 0) \"-\" else \"\"\n"
    "    if (fixed <= width) return sign + exact.setScale(rgt, java.math.RoundingMode.HALF_EVEN).toPlainString()\n"
    "    return sign + digits[0] + (if (nsig > 1) \".\" + digits.substring(1) else \"\") + \"e\" + (if (e < 0) \"-\" else \"+\") +\n"
    "        (if (Math.abs(e) < 10) \"0\" else \"\") + Math.abs(e)\n"
    "}\n";

// Mono writes a double to fifteen digits before it rounds to the digits
// asked (999999.95 gave 1e+06): the seventeen digits of "E16" are exact,
// and the helper rounds them itself, a tie to the even neighbour.
constexpr std::string_view kRDigitsCSharp =
    "static string UastRDigits(double x) {\n"
    "    if (double.IsNaN(x)) return \"NaN\";\n"
    "    if (double.IsInfinity(x)) return x > 0 ? \"Inf\" : \"-Inf\";\n"
    "    if (x == 0) return \"0\";\n"
    "    string s = Math.Abs(x).ToString(\"E16\", System.Globalization.CultureInfo.InvariantCulture);\n"
    "    string all = \"0\" + s.Substring(0, 1) + s.Substring(2, 16);\n"
    "    int top = int.Parse(s.Substring(19), System.Globalization.CultureInfo.InvariantCulture) + 1;\n"
    "    string d7 = UastRDigitsRound(all, 8);\n"
    "    int e = d7[0] == '0' ? top - 1 : top;\n"
    "    d7 = (d7[0] == '0' ? d7.Substring(1) : d7.Substring(0, 7)).TrimEnd('0');\n"
    "    int nsig = d7.Length;\n"
    "    int rgt = Math.Max(0, nsig - e - 1);\n"
    "    int fix = (e >= 0 ? e + 1 : 1) + (rgt > 0 ? rgt + 1 : 0);\n"
    "    int width = (nsig > 1 ? nsig + 1 : 1) + (e >= 100 || e <= -100 ? 5 : 4);\n"
    "    string sign = x < 0 ? \"-\" : \"\";\n"
    "    if (fix > width) {\n"
    "        return sign + d7.Substring(0, 1) + (nsig > 1 ? \".\" + d7.Substring(1) : \"\") + \"e\" + (e < 0 ? \"-\" : \"+\") +\n"
    "            (Math.Abs(e) < 10 ? \"0\" : \"\") + Math.Abs(e);\n"
    "    }\n"
    "    int kept = top + 1 + rgt;\n"
    "    string digits = kept > 0 ? UastRDigitsRound(all, kept) : \"0\";\n"
    "    string whole = kept > rgt ? digits.Substring(0, kept - rgt).TrimStart('0') : \"\";\n"
    "    string part = kept >= rgt ? digits.Substring(kept - rgt) : new string('0', rgt - kept) + digits;\n"
    "    return sign + (whole.Length > 0 ? whole : \"0\") + (rgt > 0 ? \".\" + part : \"\");\n"
    "}\n"
    "// The first n digits of `digits` rounded to nearest by the others, a tie to the even neighbour.\n"
    "static string UastRDigitsRound(string digits, int n) {\n"
    "    char[] kept = digits.Substring(0, Math.Min(n, digits.Length)).PadRight(n, '0').ToCharArray();\n"
    "    string rest = n < digits.Length ? digits.Substring(n) : \"\";\n"
    "    bool up = rest.Length > 0 && (rest[0] > '5' || (rest[0] == '5' && (rest.Substring(1).Trim('0').Length > 0 || (kept[n - 1] - '0') % 2 == 1)));\n"
    "    for (int i = n - 1; up && i >= 0; --i) {\n"
    "        if (kept[i] == '9') { kept[i] = '0'; } else { kept[i]++; up = false; }\n"
    "    }\n"
    "    return new string(kept);\n"
    "}\n";

// Nim's formatFloat with no decimals ends in a point, which goes.
constexpr std::string_view kRDigitsNim =
    "import std/strutils\n"
    "proc uastRDigits(x: float): string =\n"
    "  if x != x: return \"NaN\"\n"
    "  if x == Inf: return \"Inf\"\n"
    "  if x == NegInf: return \"-Inf\"\n"
    "  if x == 0.0: return \"0\"\n"
    "  let sci = formatFloat(abs(x), ffScientific, 6)\n"
    "  var nsig = 7\n"
    "  while nsig > 1 and sci[nsig] == '0': dec nsig\n"
    "  let e = parseInt(sci[9 .. ^1])\n"
    "  let rgt = max(0, nsig - e - 1)\n"
    "  let fixed = (if e >= 0: e + 1 else: 1) + (if rgt > 0: rgt + 1 else: 0)\n"
    "  let width = (if nsig > 1: nsig + 1 else: 1) + (if e >= 100 or e <= -100: 5 else: 4)\n"
    "  let sign = if x < 0: \"-\" else: \"\"\n"
    "  if fixed <= width:\n"
    "    if rgt == 0: return sign & formatFloat(abs(x), ffDecimal, 0).strip(leading = false, chars = {'.'})\n"
    "    return sign & formatFloat(abs(x), ffDecimal, rgt)\n"
    "  result = sign & sci[0 .. 0] & (if nsig > 1: \".\" & sci[2 .. nsig] else: \"\") & \"e\" & sci[9 .. ^1]\n";

// The slice sci[:8] is the mantissa with its point and sci[9:] the signed exponent, which int
// reads with its sign, so no digit loop is needed. Python's own % formatting already writes an
// exponent with a sign and at least two digits, so both forms come straight from x, minus sign
// included.
constexpr std::string_view kRDigitsPython =
    "def uast_r_digits(x):\n"
    "    if x != x:\n"
    "        return \"NaN\"\n"
    "    if x in (float(\"inf\"), float(\"-inf\")):\n"
    "        return \"Inf\" if x > 0 else \"-Inf\"\n"
    "    if x == 0:\n"
    "        return \"0\"\n"
    "    sci = \"%.6e\" % abs(x)\n"
    "    nsig = len(sci[:8].replace(\".\", \"\").rstrip(\"0\"))\n"
    "    e = int(sci[9:])\n"
    "    rgt = max(0, nsig - e - 1)\n"
    "    fixed = (e + 1 if e >= 0 else 1) + (rgt + 1 if rgt > 0 else 0)\n"
    "    width = (nsig + 1 if nsig > 1 else 1) + (5 if abs(e) >= 100 else 4)\n"
    "    return \"%.*f\" % (rgt, x) if fixed <= width else \"%.*e\" % (nsig - 1, x)\n";

// One target's way to call its helper. rDigitsText joins name, open, the value, close and a last
// parenthesis, so the parts must balance once that one is added.
struct helperForm {
  std::string_view name;    // the call, up to its opening parenthesis
  std::string_view open;    // the conversion of the value to the helper's number type
  // Ends the conversion alone, not the call. It also carries conversions that follow the value, as
  // in Rust and Kotlin.
  std::string_view close;
  // The helper's whole definition; a view of one of the constants above, which last as long as the
  // program.
  std::string_view text;
};

// Gives the entry for a target's name, or nothing for a name that is no language and for a
// language without a helper, R among them. A name changed here has to change in the helper's text
// and in the list of rDigitsCall too.
std::optional<helperForm> formOf(std::string_view target) {
  std::optional<L> id = LanguageNamed(target);
  if (!id) return std::nullopt;
  switch (*id) {
    // The C helper returns a pointer into its ring, so a text may be overwritten by the 64th call
    // after it. The ring size written in kRDigitsC and kCRDigitsRing in the header have to stay
    // equal.
    case L::C: return helperForm{"uast_r_digits(", "(double)(", ")", kRDigitsC};
    case L::Cpp: return helperForm{"uast_r_digits(", "static_cast<double>(", ")", kRDigitsCpp};
    case L::Go: return helperForm{"uastRDigits(", "float64(", ")", kRDigitsGo};
    // The parentheses make the cast take the whole value: "as" binds tighter than arithmetic, so a
    // + b without them would convert b alone.
    case L::Rust: return helperForm{"uast_r_digits(", "(", ") as f64", kRDigitsRust};
    // Java has no free functions in its classic form, so the helper is a static method of its own
    // class and the call names both.
    case L::Java: return helperForm{"UastRDigits.text(", "(double)(", ")", kRDigitsJava};
    case L::Kotlin: return helperForm{"uastRDigits(", "(", ").toDouble()", kRDigitsKotlin};
    case L::CSharp: return helperForm{"UastRDigits(", "(double)(", ")", kRDigitsCSharp};
    case L::Nim: return helperForm{"uastRDigits(", "float(", ")", kRDigitsNim};
    // No conversion is needed, as the comparisons and the % formats in the helper take a Python
    // integer as well as a float.
    case L::Python: return helperForm{"uast_r_digits(", "", "", kRDigitsPython};
    default: return std::nullopt;
  }
}

}  // namespace

// The null test has to come first: a graph without a document counts as not R and is not read
// further.
bool printsWithRDigits(const uastExecutionGraph& graph) {
  return graph.document != nullptr && IsLanguage(graph.document->Origin.SourceLanguage, LanguageId::R);
}

// For the C++ target and the value "a + b" the result is uast_r_digits(static_cast<double>(a +
// b)). The value is pasted in as it stands, so it must already be an expression of the target
// language.
std::string rDigitsText(targetGen& g, const std::string& value) {
  std::optional<helperForm> form = formOf(g.target);
  // Leaves before anything is registered, so an empty result means g was not changed; rFormatText
  // tests for it.
  if (!form) return "";
  // The key is the same for every target; the text registered under it is the one that belongs to
  // g.target.
  g.requireHelper("helper.native.r_digits", std::string(form->text));
  return std::string(form->name) + std::string(form->open) + value + std::string(form->close) + ")";
}

// The languages are the same nine that formOf knows, but the question is another one: this
// concerns the runtime form and registers nothing. An unknown name gives false.
bool runtimePrintsRVectors(std::string_view target) {
  std::optional<L> id = LanguageNamed(target);
  if (!id) return false;
  switch (*id) {
    case L::Python:
    case L::Go:
    case L::Rust:
    case L::C:
    case L::Cpp:
    case L::Java:
    case L::Kotlin:
    case L::CSharp:
    case L::Nim: return true;
    default: return false;
  }
}

// Spaces around the text are dropped before it is compared, so a call with blanks before or after
// it still counts.
bool rDigitsCall(std::string_view text) {
  text = TrimSpace(text);
  // These are the names from formOf without their opening parenthesis: C, C++, Rust and Python
  // share the first, Go, Kotlin and Nim the second, Java has the third and C# the last.
  for (std::string_view name : {"uast_r_digits", "uastRDigits", "UastRDigits.text", "UastRDigits"}) {
    if (wholeCall(text, name)) return true;
  }
  return false;
}

}  // namespace qm
