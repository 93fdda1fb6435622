/*
 * Builds, for nine target languages, the call that writes a number as R does with at least nsmall
 * digits after the point. rFormatText first has rDigitsText register the digits helper, then
 * registers the format helper of the target, which calls it, and returns the call. Each helper
 * keeps the digits helper's text when it is scientific, not finite or already has enough decimals,
 * and otherwise writes the number itself again. So 2.5 with nsmall 2 becomes 2.50, while 3.141593
 * and 1e+05 stay as they are.
 */
#include "backend/codegen/printed/r_format_text.h"

#include <string_view>

#include "backend/codegen/printed/r_digits.h"
#include "lang/language.h"

namespace qm {
namespace {

using L = LanguageId;

// Every helper takes R's printed text of the number; a finite number in
// fixed form with fewer digits after the point than asked is written again
// with that many, rounded from its exact binary value to the nearest (a tie
// to even), as C's printf does.

constexpr std::string_view kRFormatC = R"c(#include <stdio.h>
#include <string.h>
static const char* uast_r_format(double x, int nsmall) {
    static char ring[64][400];
    static unsigned next = 0;
    const char* t = uast_r_digits(x);
    const char* point = strchr(t, '.');
    const int shown = point ? (int)strlen(point + 1) : 0;
    if (x != x || x - x != 0 || strchr(t, 'e') || shown >= nsmall) return t;
    char* out = ring[next++ % 64];
    snprintf(out, 400, "%.*f", nsmall, x);
    return out;
}
)c";

// The difference x - x is 0 for a finite number and NaN for an infinity, so that test catches Inf.
// It cannot be left to the text: "Inf" has neither an 'e' nor a point, so shown would be 0 and it
// would go on to be formatted.
constexpr std::string_view kRFormatCpp = R"c(static std::string uast_r_format(double x, long long nsmall) {
    const std::string t = uast_r_digits(x);
    const std::size_t point = t.find('.');
    const long long shown = point == std::string::npos ? 0 : static_cast<long long>(t.size() - point - 1);
    if (x != x || x - x != 0 || t.find('e') != std::string::npos || shown >= nsmall) return t;
    char out[400];
    std::snprintf(out, sizeof out, "%.*f", static_cast<int>(nsmall), x);
    return out;
}
)c";

// The number is written again from x and not from t, which brings back digits the seven-digit text
// dropped: 3.14159265 with nsmall 8 has shown 6 and gives 3.14159265. The int call lets nsmall be
// a float.
constexpr std::string_view kRFormatPython = R"py(def uast_r_format(x, nsmall):
    t = uast_r_digits(x)
    shown = len(t) - t.index(".") - 1 if "." in t else 0
    if x != x or x - x != 0 or "e" in t or shown >= nsmall:
        return t
    return "%.*f" % (int(nsmall), x)
)py";

// Uses strings, math and strconv without importing them in its own text. The byte count after the
// point equals the digit count, as the text is plain ASCII.
constexpr std::string_view kRFormatGo = R"go(func uastRFormat(x float64, nsmall int) string {
	t := uastRDigits(x)
	shown := 0
	if at := strings.Index(t, "."); at >= 0 {
		shown = len(t) - at - 1
	}
	if math.IsNaN(x) || math.IsInf(x, 0) || strings.Contains(t, "e") || shown >= nsmall {
		return t
	}
	return strconv.FormatFloat(x, 'f', nsmall, 64)
}
)go";

// The cast of nsmall to usize is reached with a positive number only: shown is at least 0, so zero
// or a negative nsmall has already returned t.
constexpr std::string_view kRFormatRust = R"rs(fn uast_r_format(x: f64, nsmall: i64) -> String {
    let t = uast_r_digits(x);
    let shown = t.find('.').map_or(0, |at| t.len() - at - 1) as i64;
    if !x.is_finite() || t.contains('e') || shown >= nsmall { return t; }
    format!("{:.*}", nsmall as usize, x)
}
)rs";

// The test for NaN and the infinities must stay ahead of the last line, because the BigDecimal
// constructor throws on them. toPlainString keeps an exponent out of the result.
constexpr std::string_view kRFormatJava = R"j(final class UastRFormat {
    static String text(double x, long nsmall) {
        String t = UastRDigits.text(x);
        int at = t.indexOf('.');
        long shown = at < 0 ? 0 : t.length() - at - 1;
        if (Double.isNaN(x) || Double.isInfinite(x) || t.indexOf('e') >= 0 || shown >= nsmall) return t;
        return new java.math.BigDecimal(x).setScale((int) nsmall, java.math.RoundingMode.HALF_EVEN).toPlainString();
    }
}
)j";

// The count is made a Long to compare with nsmall; setScale takes an Int, hence the conversion
// back.
constexpr std::string_view kRFormatKotlin = R"k(fun uastRFormat(x: Double, nsmall: Long): String {
    val t = uastRDigits(x)
    val at = t.indexOf('.')
    val shown = if (at < 0) 0L else (t.length - at - 1).toLong()
    if (x.isNaN() || x.isInfinite() || t.indexOf('e') >= 0 || shown >= nsmall) return t
    return java.math.BigDecimal(x).setScale(nsmall.toInt(), java.math.RoundingMode.HALF_EVEN).toPlainString()
}
)k";

// C#'s own fixed format keeps fifteen significant digits: the digits are
// worked out from the double's bits.
constexpr std::string_view kRFormatCSharp = R"cs(static string UastRFormat(double x, long nsmall) {
    string t = UastRDigits(x);
    int at = t.IndexOf('.');
    long shown = at < 0 ? 0 : t.Length - at - 1;
    if (double.IsNaN(x) || double.IsInfinity(x) || t.IndexOf('e') >= 0 || shown >= nsmall) return t;
    long bits = BitConverter.DoubleToInt64Bits(x);
    int exp = (int)((bits >> 52) & 0x7FF);
    long mantissa = bits & 0xFFFFFFFFFFFFFL;
    if (exp == 0) exp = 1; else mantissa |= 1L << 52;
    exp -= 1075;
    var num = new System.Numerics.BigInteger(mantissa) * System.Numerics.BigInteger.Pow(10, (int)nsmall);
    var den = System.Numerics.BigInteger.One;
    if (exp > 0) num <<= exp; else den <<= -exp;
    System.Numerics.BigInteger rest;
    var q = System.Numerics.BigInteger.DivRem(num, den, out rest);
    if (rest * 2 > den || (rest * 2 == den && !q.IsEven)) q += 1;
    string digits = q.ToString().PadLeft((int)nsmall + 1, '0');
    int whole = digits.Length - (int)nsmall;
    string text = nsmall > 0 ? digits.Substring(0, whole) + "." + digits.Substring(whole) : digits;
    return (bits < 0 ? "-" : "") + text;
}
)cs";

// Relies on the strutils import that stands in the digits helper's text. An nsmall of 0 returns t,
// so formatFloat is not asked for zero decimals, which would leave a bare point at the end.
constexpr std::string_view kRFormatNim = R"n(proc uastRFormat(x: float, nsmall: int): string =
  let t = uastRDigits(x)
  let at = t.find('.')
  let shown = (if at < 0: 0 else: t.len - at - 1)
  if x != x or x - x != 0.0 or t.find('e') >= 0 or shown >= nsmall: return t
  return formatFloat(x, ffDecimal, nsmall)
)n";

}  // namespace

// Both value and nsmall are expressions of the target language, pasted into the call. Nothing is
// returned for a name that is no language or a target without helpers.
std::optional<std::string> rFormatText(targetGen& g, const std::string& value, const std::string& nsmall) {
  std::optional<L> id = LanguageNamed(g.target);
  if (!id) return std::nullopt;
  const std::string digits = rDigitsText(g, "0");  // registers the helper the format reads
  // A target without the digits helper stops here, before the format helper is registered.
  if (digits.empty()) return std::nullopt;
  // One key serves all targets, since g has a single target and each case below passes the text
  // for it.
  auto helper = [&](std::string_view text) { g.requireHelper("helper.native.r_format", std::string(text)); };
  switch (*id) {
    // The precision that printf reads for ".*" must be an int, so nsmall is cast to one.
    case L::C: helper(kRFormatC); return "uast_r_format((double)(" + value + "), (int)(" + nsmall + "))";
    case L::Cpp:
      helper(kRFormatCpp);
      return "uast_r_format(static_cast<double>(" + value + "), static_cast<long long>(" + nsmall + "))";
    case L::Python: helper(kRFormatPython); return "uast_r_format(" + value + ", " + nsmall + ")";
    case L::Go: helper(kRFormatGo); return "uastRFormat(float64(" + value + "), int(" + nsmall + "))";
    // Both values are put in parentheses so that the casts cover a whole expression such as n + 1.
    case L::Rust: helper(kRFormatRust); return "uast_r_format((" + value + ") as f64, (" + nsmall + ") as i64)";
    case L::Java: helper(kRFormatJava); return "UastRFormat.text((double)(" + value + "), (long)(" + nsmall + "))";
    case L::Kotlin:
      helper(kRFormatKotlin);
      return "uastRFormat((" + value + ").toDouble(), (" + nsmall + ").toLong())";
    case L::CSharp: helper(kRFormatCSharp); return "UastRFormat((double)(" + value + "), (long)(" + nsmall + "))";
    case L::Nim: helper(kRFormatNim); return "uastRFormat(float(" + value + "), int(" + nsmall + "))";
    // The cases match those of formOf in r_digits.cpp. A language added there but not here would
    // get its digits helper registered and still return nothing.
    default: return std::nullopt;
  }
}

}  // namespace qm
