/*
 * Builds target expressions that write a double as the program's source language prints it, and
 * registers the helper functions those expressions call. The source language gives the style; the
 * target then decides whether its own print is enough or a helper has to lay the digits out. A
 * 32-bit float is first turned into the double that has the float's own few digits, since the
 * digits of the plainly widened double are longer. Except in Go, the Java and Rust layout helpers
 * take their digits from Go's text of the number, so that helper has to be registered before them.
 * For R, two functions return the definition of a helper under a name the caller chooses, and
 * register nothing.
 */
#include "backend/codegen/printed/source_float_text.h"

#include <string_view>

#include "backend/codegen/printed/go_float_text.h"
#include "backend/codegen/analysis/native_value_kinds.h"
#include "backend/codegen/printed/python_float_text.h"
#include "backend/codegen/printed/python_list_text.h"
#include "lang/language.h"

namespace qm {
namespace {

using L = LanguageId;

// Every helper takes the value and whether Java's style is wanted (else
// Rust's). NaN is NaN in both; an infinity is Infinity or inf. The digits
// (no trailing zeros; "0" for a zero, whose sign is kept) and `exp`, the
// decimal exponent of the first digit, come from Go's text of the
// magnitude, which is in exponent form (1.5e+06) or fixed form (0.0015,
// 1500, 2.5). Java writes the exponent form, its mantissa with at least one
// digit after the point (1.0E7, 1.25E-5), where exp is below -3 or at
// least 7; else, as Rust always does, the fixed form, which Java ends with
// ".0" where the value is whole.

constexpr std::string_view kSourceFloatPython = R"fl(def uast_float_styled(v, java):
    v = float(v)
    if v != v:
        return "NaN"
    if v == float("inf") or v == float("-inf"):
        word = "Infinity" if java else "inf"
        return word if v > 0 else "-" + word
    sign = "-" if str(v).startswith("-") else ""
    digits, exp = "0", 0
    if v != 0:
        mantissa, _, power = go_float_text(abs(v)).partition("e")
        whole, _, fraction = mantissa.partition(".")
        written = whole + fraction
        digits = written.lstrip("0")
        exp = int(power or "0") + len(whole) - 1 - (len(written) - len(digits))
        digits = digits.rstrip("0") or "0"
    n = len(digits)
    if java and (exp < -3 or exp >= 7):
        return sign + digits[0] + "." + (digits[1:] or "0") + "E" + str(exp)
    if exp < 0:
        return sign + "0." + "0" * (-exp - 1) + digits
    if n <= exp + 1:
        return sign + digits + "0" * (exp + 1 - n) + (".0" if java else "")
    return sign + digits[:exp + 1] + "." + digits[exp + 1:]

)fl";

// `out` holds the longest fixed form: a sign, 309 digits before the point
// or 323 zeros and 17 digits after it.
constexpr std::string_view kSourceFloatC = R"fl(#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <math.h>
static const char* uast_float_styled(char* out, double v, int java) {
    if (v != v) return "NaN";
    if (isinf(v)) return java ? (v > 0 ? "Infinity" : "-Infinity") : (v > 0 ? "inf" : "-inf");
    char digits[40] = "0";
    int exp = 0;
    if (v != 0) {
        char text[40];
        const char* t = go_float_text(text, fabs(v));
        const char* e = strchr(t, 'e');
        const size_t len = e != NULL ? (size_t)(e - t) : strlen(t);
        char written[40];
        int count = 0, whole = -1;
        for (size_t i = 0; i < len && count < 39; ++i) {
            if (t[i] == '.') whole = count; else written[count++] = t[i];
        }
        if (whole < 0) whole = count;
        int z = 0;
        while (z < count - 1 && written[z] == '0') ++z;
        exp = (e != NULL ? atoi(e + 1) : 0) + whole - 1 - z;
        int m = count - z;
        while (m > 1 && written[z + m - 1] == '0') --m;
        memcpy(digits, written + z, (size_t)m);
        digits[m] = '\0';
    }
    const int n = (int)strlen(digits);
    char* w = out;
    if (signbit(v)) *w++ = '-';
    if (java && (exp < -3 || exp >= 7)) {
        *w++ = digits[0];
        *w++ = '.';
        if (n > 1) {
            memcpy(w, digits + 1, (size_t)(n - 1));
            w += n - 1;
        } else {
            *w++ = '0';
        }
        sprintf(w, "E%d", exp);
        return out;
    }
    if (exp < 0) {
        *w++ = '0';
        *w++ = '.';
        for (int i = 0; i < -exp - 1; ++i) *w++ = '0';
        memcpy(w, digits, (size_t)n + 1);
        return out;
    }
    for (int i = 0; i <= exp; ++i) *w++ = i < n ? digits[i] : '0';
    if (n > exp + 1) {
        *w++ = '.';
        memcpy(w, digits + exp + 1, (size_t)(n - exp - 1));
        w += n - exp - 1;
    } else if (java) {
        *w++ = '.';
        *w++ = '0';
    }
    *w = '\0';
    return out;
}
)fl";

// The exponent of the first digit is counted from the written text: Go's own exponent, plus the
// digits before the point, less one, less the leading zeros dropped. 0.0015 gives whole "0" and
// written "00015", so z is 3, exp is 0 + 1 - 1 - 3 = -3 and digits is "15". That is not below -3,
// so Java too takes the fixed form: "0.", two zeros, "15". The min keeps z inside the text when
// find_first_not_of finds nothing, and substr(0, npos) takes the whole text where there is no e or
// point.
constexpr std::string_view kSourceFloatCpp = R"fl(#include <algorithm>
#include <cmath>
#include <string>
inline std::string uast_float_styled(double v, bool java) {
    if (v != v) return "NaN";
    if (std::isinf(v)) return std::string(v > 0 ? "" : "-") + (java ? "Infinity" : "inf");
    const std::string sign = std::signbit(v) ? "-" : "";
    std::string digits = "0";
    int exp = 0;
    if (v != 0) {
        const std::string t = go_float_text(std::fabs(v));
        const std::size_t e = t.find('e');
        const std::string mantissa = t.substr(0, e);
        const std::size_t point = mantissa.find('.');
        const std::string whole = mantissa.substr(0, point);
        const std::string written = whole + (point == std::string::npos ? "" : mantissa.substr(point + 1));
        const std::size_t z = std::min(written.find_first_not_of('0'), written.size() - 1);
        exp = (e == std::string::npos ? 0 : std::stoi(t.substr(e + 1))) + static_cast<int>(whole.size()) - 1 -
              static_cast<int>(z);
        digits = written.substr(z);
        while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    }
    const int n = static_cast<int>(digits.size());
    if (java && (exp < -3 || exp >= 7)) {
        return sign + digits[0] + "." + (n > 1 ? digits.substr(1) : "0") + "E" + std::to_string(exp);
    }
    if (exp < 0) return sign + "0." + std::string(static_cast<std::size_t>(-exp - 1), '0') + digits;
    if (n <= exp + 1) {
        return sign + digits + std::string(static_cast<std::size_t>(exp + 1 - n), '0') + (java ? ".0" : "");
    }
    return sign + digits.substr(0, static_cast<std::size_t>(exp + 1)) + "." + digits.substr(static_cast<std::size_t>(exp + 1));
}
)fl";

// Go's strconv writes the shortest digits itself, in exponent form.
constexpr std::string_view kSourceFloatGo = R"fl(func uastFloatStyled(v float64, java bool) string {
	if math.IsNaN(v) {
		return "NaN"
	}
	if math.IsInf(v, 0) {
		word := "inf"
		if java {
			word = "Infinity"
		}
		if v < 0 {
			return "-" + word
		}
		return word
	}
	sign := ""
	if math.Signbit(v) {
		sign = "-"
	}
	digits, exp := "0", 0
	if v != 0 {
		t := strconv.FormatFloat(math.Abs(v), 'e', -1, 64)
		at := strings.IndexByte(t, 'e')
		digits = strings.Replace(t[:at], ".", "", 1)
		exp, _ = strconv.Atoi(t[at+1:])
	}
	n := len(digits)
	if java && (exp < -3 || exp >= 7) {
		rest := "0"
		if n > 1 {
			rest = digits[1:]
		}
		return sign + digits[:1] + "." + rest + "E" + strconv.Itoa(exp)
	}
	if exp < 0 {
		return sign + "0." + strings.Repeat("0", -exp-1) + digits
	}
	if n <= exp+1 {
		s := sign + digits + strings.Repeat("0", exp+1-n)
		if java {
			s += ".0"
		}
		return s
	}
	return sign + digits[:exp+1] + "." + digits[exp+1:]
}
)fl";

// 1500 shows why trailing zeros go before the layout and come back in it: whole is "1500", exp is
// 0 + 4 - 1 - 0 = 3 and digits shrinks to "15"; as n = 2 is at most exp + 1 = 4, two zeros are
// added again and Java's ".0" follows. Rust's integer parse takes the plus sign of a power such as
// +06, so it needs no stripping. The sign comes from is_sign_negative, as -0.0 < 0.0 is false and
// would lose the sign of a negative zero.
constexpr std::string_view kSourceFloatRust = R"fl(fn uast_float_styled(v: f64, java: bool) -> String {
    if v.is_nan() {
        return "NaN".to_string();
    }
    if v.is_infinite() {
        let word = if java { "Infinity" } else { "inf" };
        return if v > 0.0 { word.to_string() } else { format!("-{}", word) };
    }
    let sign = if v.is_sign_negative() { "-" } else { "" };
    let mut digits = "0".to_string();
    let mut exp: i64 = 0;
    if v != 0.0 {
        let t = go_float_text(v.abs());
        let (mantissa, power) = match t.split_once('e') {
            Some((m, p)) => (m.to_string(), p.parse::<i64>().unwrap_or(0)),
            None => (t.clone(), 0),
        };
        let (whole, fraction) = match mantissa.split_once('.') {
            Some((w, f)) => (w.to_string(), f.to_string()),
            None => (mantissa.clone(), String::new()),
        };
        let written = format!("{}{}", whole, fraction);
        let trimmed = written.trim_start_matches('0');
        exp = power + whole.len() as i64 - 1 - (written.len() - trimmed.len()) as i64;
        digits = trimmed.trim_end_matches('0').to_string();
        if digits.is_empty() {
            digits = "0".to_string();
        }
    }
    let n = digits.len() as i64;
    if java && (exp < -3 || exp >= 7) {
        let rest = if n > 1 { digits[1..].to_string() } else { "0".to_string() };
        return format!("{}{}.{}E{}", sign, &digits[..1], rest, exp);
    }
    if exp < 0 {
        return format!("{}0.{}{}", sign, "0".repeat((-exp - 1) as usize), digits);
    }
    if n <= exp + 1 {
        return format!("{}{}{}{}", sign, digits, "0".repeat((exp + 1 - n) as usize), if java { ".0" } else { "" });
    }
    let at = (exp + 1) as usize;
    format!("{}{}.{}", sign, &digits[..at], &digits[at..])
}
)fl";

// The raw bits give the sign, since -0.0 compares equal to 0 and a test of v < 0 would miss it;
// the digits are then read from the magnitude alone. With javaStyle false the exponent form is
// skipped at every size: 1e7 has digits "1" and exp 7, so seven zeros are appended and the text is
// 10000000. An infinity has to return before the digits are read, because its text holds none.
constexpr std::string_view kSourceFloatJava = R"fl(final class UastFloatStyled {
    static String text(double v, boolean javaStyle) {
        if (Double.isNaN(v)) return "NaN";
        if (Double.isInfinite(v)) return (v > 0 ? "" : "-") + (javaStyle ? "Infinity" : "inf");
        final String sign = (Double.doubleToRawLongBits(v) < 0) ? "-" : "";
        String digits = "0";
        int exp = 0;
        if (v != 0) {
            final String t = GoFloat.text(Math.abs(v));
            final int e = t.indexOf('e');
            final String mantissa = e < 0 ? t : t.substring(0, e);
            final int point = mantissa.indexOf('.');
            final String whole = point < 0 ? mantissa : mantissa.substring(0, point);
            final String written = whole + (point < 0 ? "" : mantissa.substring(point + 1));
            int z = 0;
            while (z < written.length() - 1 && written.charAt(z) == '0') ++z;
            exp = (e < 0 ? 0 : Integer.parseInt(t.substring(e + 1).replace("+", ""))) + whole.length() - 1 - z;
            digits = written.substring(z).replaceAll("0+$", "");
            if (digits.isEmpty()) digits = "0";
        }
        final int n = digits.length();
        if (javaStyle && (exp < -3 || exp >= 7)) {
            return sign + digits.charAt(0) + "." + (n > 1 ? digits.substring(1) : "0") + "E" + exp;
        }
        if (exp < 0) return sign + "0." + "0".repeat(-exp - 1) + digits;
        if (n <= exp + 1) return sign + digits + "0".repeat(exp + 1 - n) + (javaStyle ? ".0" : "");
        return sign + digits.substring(0, exp + 1) + "." + digits.substring(exp + 1);
    }
}
)fl";

// The flag is named javaStyle because a parameter called java would hide the package in
// java.lang.Double, which the sign test needs. The loop stops one short of the end so that written
// always keeps a digit, and ifEmpty covers a text trimmed down to nothing; digits[0] and the
// substrings below rely on at least one digit being there.
constexpr std::string_view kSourceFloatKotlin = R"fl(fun uastFloatStyled(v: Double, javaStyle: Boolean): String {
    if (v.isNaN()) return "NaN"
    if (v.isInfinite()) return (if (v > 0) "" else "-") + (if (javaStyle) "Infinity" else "inf")
    val sign = if (java.lang.Double.doubleToRawLongBits(v) < 0) "-" else ""
    var digits = "0"
    var exp = 0
    if (v != 0.0) {
        val t = goFloatText(Math.abs(v))
        val e = t.indexOf('e')
        val mantissa = if (e < 0) t else t.substring(0, e)
        val point = mantissa.indexOf('.')
        val whole = if (point < 0) mantissa else mantissa.substring(0, point)
        val written = whole + (if (point < 0) "" else mantissa.substring(point + 1))
        var z = 0
        while (z < written.length - 1 && written[z] == '0') ++z
        exp = (if (e < 0) 0 else t.substring(e + 1).replace("+", "").toInt()) + whole.length - 1 - z
        digits = written.substring(z).trimEnd('0').ifEmpty { "0" }
    }
    val n = digits.length
    if (javaStyle && (exp < -3 || exp >= 7)) {
        return sign + digits[0] + "." + (if (n > 1) digits.substring(1) else "0") + "E" + exp
    }
    if (exp < 0) return sign + "0." + "0".repeat(-exp - 1) + digits
    if (n <= exp + 1) return sign + digits + "0".repeat(exp + 1 - n) + (if (javaStyle) ".0" else "")
    return sign + digits.substring(0, exp + 1) + "." + digits.substring(exp + 1)
}
)fl";

// The exponent is parsed and written with the invariant culture, because the signs of a number
// follow the user's culture otherwise and a negative exponent could come out with another minus
// sign. For 1.25e-05 the digits are "125" and exp is -5: below -3, so Java's style gives 1.25E-5,
// while Rust's writes "0.", four zeros and "125".
constexpr std::string_view kSourceFloatCSharp = R"fl(static string UastFloatStyled(double v, bool java) {
    if (double.IsNaN(v)) return "NaN";
    if (double.IsInfinity(v)) return (v > 0 ? "" : "-") + (java ? "Infinity" : "inf");
    var invariant = System.Globalization.CultureInfo.InvariantCulture;
    string sign = BitConverter.DoubleToInt64Bits(v) < 0 ? "-" : "";
    string digits = "0";
    int exp = 0;
    if (v != 0) {
        string t = GoFloatText(Math.Abs(v));
        int e = t.IndexOf('e');
        string mantissa = e < 0 ? t : t.Substring(0, e);
        int point = mantissa.IndexOf('.');
        string whole = point < 0 ? mantissa : mantissa.Substring(0, point);
        string written = whole + (point < 0 ? "" : mantissa.Substring(point + 1));
        int z = 0;
        while (z < written.Length - 1 && written[z] == '0') ++z;
        exp = (e < 0 ? 0 : int.Parse(t.Substring(e + 1).Replace("+", ""), invariant)) + whole.Length - 1 - z;
        digits = written.Substring(z).TrimEnd('0');
        if (digits.Length == 0) digits = "0";
    }
    int n = digits.Length;
    if (java && (exp < -3 || exp >= 7)) {
        return sign + digits.Substring(0, 1) + "." + (n > 1 ? digits.Substring(1) : "0") + "E" + exp.ToString(invariant);
    }
    if (exp < 0) return sign + "0." + new string('0', -exp - 1) + digits;
    if (n <= exp + 1) return sign + digits + new string('0', exp + 1 - n) + (java ? ".0" : "");
    return sign + digits.Substring(0, exp + 1) + "." + digits.Substring(exp + 1);
}
)fl";

// Nim's slices include their upper end, so digits[0 .. exp] takes exp + 1 characters: 2.5 has
// digits "25" and exp 0, which gives "2", the point and "5". The last line is reached only with n
// > exp + 1, so the slice after the point is never empty. The cast to int64 reinterprets the bits
// and is negative for -0.0 as well. strutils supplies find, replace, repeat and parseInt.
constexpr std::string_view kSourceFloatNim = R"fl(import std/strutils
proc uastFloatStyled(v: float64, java: bool): string =
  if v != v: return "NaN"
  if v == Inf or v == NegInf:
    let word = (if java: "Infinity" else: "inf")
    return (if v > 0.0: word else: "-" & word)
  let sign = (if cast[int64](v) < 0: "-" else: "")
  var digits = "0"
  var exp = 0
  if v != 0.0:
    let t = goFloatText(abs(v))
    let e = t.find('e')
    let mantissa = (if e < 0: t else: t[0 ..< e])
    let point = mantissa.find('.')
    let whole = (if point < 0: mantissa else: mantissa[0 ..< point])
    let written = whole & (if point < 0: "" else: mantissa[point + 1 .. ^1])
    var z = 0
    while z < written.len - 1 and written[z] == '0': inc z
    exp = (if e < 0: 0 else: parseInt(t[e + 1 .. ^1].replace("+", ""))) + whole.len - 1 - z
    digits = written[z .. ^1]
    while digits.len > 1 and digits[^1] == '0': digits.setLen(digits.len - 1)
  let n = digits.len
  if java and (exp < -3 or exp >= 7):
    return sign & digits[0 .. 0] & "." & (if n > 1: digits[1 .. ^1] else: "0") & "E" & $exp
  if exp < 0: return sign & "0." & '0'.repeat(-exp - 1) & digits
  if n <= exp + 1: return sign & digits & '0'.repeat(exp + 1 - n) & (if java: ".0" else: "")
  return sign & digits[0 .. exp] & "." & digits[exp + 1 .. ^1]
)fl";

// The shortest digits of a 32-bit float, read back as a double: the
// fewest significant digits (up to 9, which always read back) whose
// nearest float is the value's.
constexpr std::string_view kSingleC = R"fl(#include <stdio.h>
#include <stdlib.h>
static double uast_single(double v) {
    const float f = (float)v;
    if (f != f || f - f != 0) return (double)f;
    char buf[48];
    for (int p = 1; p <= 9; ++p) {
        snprintf(buf, sizeof buf, "%.*g", p, (double)f);
        if ((float)strtod(buf, NULL) == f) return strtod(buf, NULL);
    }
    return (double)f;
}
)fl";

// f - f is NaN for an infinity and 0 for a finite value, so the one test sends NaN and both
// infinities back before the search. Precisions are tried upwards and the first that reads back
// wins: 0.1f widens to 0.10000000149..., but one digit, "0.1", already gives the same float, so
// the result is the double 0.1. Starting from a higher precision would bring in digits the float
// does not need.
constexpr std::string_view kSingleCpp = R"fl(#include <cstdio>
#include <cstdlib>
inline double uast_single(double v) {
    const float f = static_cast<float>(v);
    if (f != f || f - f != 0) return f;
    char buf[48];
    for (int p = 1; p <= 9; ++p) {
        std::snprintf(buf, sizeof buf, "%.*g", p, static_cast<double>(f));
        if (static_cast<float>(std::strtod(buf, nullptr)) == f) return std::strtod(buf, nullptr);
    }
    return f;
}
)fl";

// A bit size of 32 makes FormatFloat write the fewest digits that identify the float32, and
// ParseFloat reads them as a 64-bit value, so no search over precisions is needed. NaN and the
// infinities come through as well, since ParseFloat accepts the words FormatFloat writes for them;
// that is also why the error can be dropped.
constexpr std::string_view kSingleGo = R"fl(func uastSingle(v float64) float64 {
	f, _ := strconv.ParseFloat(strconv.FormatFloat(float64(float32(v)), 'g', -1, 32), 64)
	return f
}
)fl";

// C#'s "R" of a float writes nine digits where seven do not read back,
// which are not always the fewest.
constexpr std::string_view kSingleCSharp = R"fl(static double UastSingle(double v) {
    float f = (float)v;
    if (float.IsNaN(f) || float.IsInfinity(f)) return f;
    var invariant = System.Globalization.CultureInfo.InvariantCulture;
    for (int p = 1; p <= 9; ++p) {
        double d = double.Parse(((double)f).ToString("E" + (p - 1), invariant), invariant);
        if ((float)d == f) return d;
    }
    return f;
}
)fl";

// Python's float is 64 bits wide, so packing to four bytes and unpacking again does the rounding
// to a 32-bit float, both for the value and for each candidate text. The import stands inside the
// function, which lets the helper be placed anywhere in the program.
constexpr std::string_view kSinglePython = R"fl(def uast_single(v):
    import struct
    f = struct.unpack("f", struct.pack("f", float(v)))[0]
    if f != f or f in (float("inf"), float("-inf")):
        return f
    for p in range(1, 10):
        s = "%.*g" % (p, f)
        if struct.unpack("f", struct.pack("f", float(s)))[0] == f:
            return float(s)
    return f

)fl";

// In ffScientific the precision counts the digits after the point, and one stands before it, so p
// - 1 asks for p significant digits.
constexpr std::string_view kSingleNim = R"fl(import std/strutils
proc uastSingle(v: float64): float64 =
  let f = float32(v)
  if f != f or f - f != 0.0'f32: return float64(f)
  for p in 1 .. 9:
    let d = parseFloat(formatFloat(float64(f), ffScientific, p - 1))
    if float32(d) == f: return d
  float64(f)
)fl";

}  // namespace

// Gives an expression whose value is still a number: the double nearest to the shortest text of
// the 32-bit float, not the float widened bit for bit. Java, Kotlin and Rust get there by writing
// the float with the language's own conversion and parsing that text as a double; the others call
// a helper that is registered here. R falls to the default and gets no value, since its definition
// comes from singleFloatValueR.
std::optional<std::string> singleFloatValue(targetGen& g, const std::string& value) {
  std::optional<L> target = LanguageNamed(g.target);
  if (!target) return std::nullopt;
  switch (*target) {
    // The cast to Number takes a boxed value of whatever numeric class as well as a primitive,
    // which is boxed first.
    case L::Java: return "Double.parseDouble(Float.toString((float) ((Number)(" + value + ")).doubleValue()))";
    case L::Kotlin: return "((" + value + ") as Number).toFloat().toString().toDouble()";
    // The unwrap cannot fail: Rust's f64 parser reads every text Display writes for an f32, NaN
    // and inf included.
    case L::Rust: return "format!(\"{}\", ((" + value + ") as f64) as f32).parse::<f64>().unwrap()";
    case L::CSharp:
      g.requireHelper("helper.source.float.single", std::string(kSingleCSharp));
      return "UastSingle((double)(" + value + "))";
    case L::Go:
      g.requireHelper("helper.source.float.single", std::string(kSingleGo));
      return "uastSingle(float64(" + value + "))";
    case L::C:
      g.requireHelper("helper.source.float.single", std::string(kSingleC));
      return "uast_single((double)(" + value + "))";
    case L::Cpp:
      g.requireHelper("helper.source.float.single", std::string(kSingleCpp));
      return "uast_single(" + value + ")";
    case L::Python:
      g.requireHelper("helper.source.float.single", std::string(kSinglePython));
      return "uast_single(" + value + ")";
    case L::Nim:
      g.requireHelper("helper.source.float.single", std::string(kSingleNim));
      return "uastSingle(float64(" + value + "))";
    default: return std::nullopt;
  }
}

// R has no 32-bit float, so f32 rounds by arithmetic: q is the gap between neighbouring floats at
// the size of x, 2^(e - 23) for a significand of 24 bits, and x goes to the nearest multiple of
// it. For 0.1, e is -4 and q is 2^-27; x / q is 13421772.8, which rounds to 13421773 and gives
// 0.10000000149. The step to e - 1 corrects a log2 that rounded up to the next whole number just
// below a power of two.
std::string singleFloatValueR(const std::string& name) {
  // The length test stands before is.finite and v == 0, because || needs a single truth value on
  // each side; a text, a vector or a non-finite number is returned as it came.
  return name + R"fl( <- function(v) {
if (!is.numeric(v) || length(v) != 1 || !is.finite(v) || v == 0) return(v)
f32 <- function(x) {
e <- max(floor(log2(abs(x))), -126)
if (abs(x) < 2^e) e <- e - 1
q <- 2^(e - 23)
round(x / q) * q
}
f <- f32(v)
for (p in 1:9) {
d <- as.numeric(sprintf("%.*g", p, f))
if (f32(d) == f) return(d)
}
f
}
)fl";
}

// The order matters: the value is narrowed as a number first, and only then styled, as the styled
// result is a text that can no longer be rounded.
std::optional<std::string> styledFloatTextOf(targetGen& g, const uastExecutionGraph& graph, int64_t id,
                                             const std::string& value) {
  std::string v = value;
  if (sourceSingleFloat(graph, id)) {
    if (std::optional<std::string> narrowed = singleFloatValue(g, value)) v = std::move(*narrowed);
  }
  if (std::optional<std::string> text = styledFloatText(g, graph, v)) return text;
  // The target's own print already has the style, or no writer exists, but the narrowed number
  // still has to replace the value: a Java program's 0.1f on Java would otherwise print as
  // 0.10000000149011612. The result is then a numeric expression, not a text. No value means that
  // nothing changed and the caller's expression stands.
  if (v != value) return v;
  return std::nullopt;
}

// An absent document, an unknown language and a source without a style here all give none, on
// which styledFloatValue and styledFloatText do nothing.
floatStyle sourceFloatStyle(const uastExecutionGraph& graph) {
  if (graph.document == nullptr) return floatStyle::none;
  std::optional<L> source = LanguageNamed(graph.document->Origin.SourceLanguage);
  if (!source) return floatStyle::none;
  switch (*source) {
    case L::Python: return floatStyle::python;
    case L::Java:
    // Kotlin on the JVM writes a Double through Java's Double.toString, so the two share a style.
    case L::Kotlin: return floatStyle::java;
    case L::Rust: return floatStyle::rust;
    default: return floatStyle::none;
  }
}

bool styledFloatValue(const uastExecutionGraph& graph, int64_t id) {
  // Asked before sourceFloatValue, so an element of a Python list of floats counts even where that
  // test does not recognise the node.
  if (sourceFloatStyle(graph) == floatStyle::python && pythonFloatListElement(graph, id)) return true;
  if (sourceFloatStyle(graph) == floatStyle::none || !sourceFloatValue(graph, id)) return false;
  // A float of 32 bits prints the shortest digits of its own width (0.1
  // for 0.1f), which the digits of the double it widens to are not.
  const universalDecodedCommon* c = graph.decoded(id);
  // A node with no decoded record, or with a width other than 32, passes as an ordinary double. A
  // 32-bit one passes only if sourceSingleFloat holds, which is the test styledFloatTextOf narrows
  // on; without it the long digits of the widened double would be printed.
  return c == nullptr || c->Type.Bits != 32 || sourceSingleFloat(graph, id);
}

// Wraps the expression `value` in one that yields its text in the source's style. No value can
// mean that the target's own print is right already, as for Java's style on Java, or that the
// target has no helper; a caller that must tell the two apart has to check the target itself.
std::optional<std::string> styledFloatText(targetGen& g, const uastExecutionGraph& graph, const std::string& value) {
  const floatStyle style = sourceFloatStyle(graph);
  if (style == floatStyle::none) return std::nullopt;
  // Python's layout has other limits for the exponent form and its own helpers, so it leaves here;
  // below this line the style is Java's or Rust's, which is why one bool is enough to tell them
  // apart.
  if (style == floatStyle::python) return pythonFloatText(g, value);
  std::optional<L> target = LanguageNamed(g.target);
  if (!target) return std::nullopt;
  const bool java = style == floatStyle::java;
  // Go, C++, C# and Nim spell the flag this way; Python and C write their own words for it below.
  const std::string flag = java ? "true" : "false";
  // The Java and Rust helpers read the digits off the Go helper's text.
  auto helper = [&](std::string_view text) {
    // The "0" is a placeholder and the expression returned for it is dropped: the call is made to
    // get Go's text helper registered. It comes before requireHelper so that the function is
    // defined ahead of the one calling it, which C and C++ need. If the target has no such helper,
    // nothing is registered here and the caller returns no value.
    if (!goFloatText(g, "0")) return false;
    g.requireHelper("helper.source.float.styled", std::string(text));
    return true;
  };
  switch (*target) {
    case L::Java:
    case L::Kotlin:
      // Their print writes a double as Double.toString does.
      if (java) return std::nullopt;
      if (!helper(*target == L::Java ? kSourceFloatJava : kSourceFloatKotlin)) return std::nullopt;
      // The flag is the constant false, as Java's style has already returned above.
      return *target == L::Java ? "UastFloatStyled.text(((Number)(" + value + ")).doubleValue(), false)"
                                : "uastFloatStyled((" + value + " as Number).toDouble(), false)";
    case L::Rust:
      // Rust's Display is the Rust style itself.
      if (!java) return "format!(\"{}\", (" + value + ") as f64)";
      if (!helper(kSourceFloatRust)) return std::nullopt;
      return "uast_float_styled((" + value + ") as f64, true)";
    case L::Go:
      // Registered directly, not through the lambda: Go's helper gets its digits from strconv and
      // does not call Go's text helper.
      g.requireHelper("helper.source.float.styled", std::string(kSourceFloatGo));
      return "uastFloatStyled(float64(" + value + "), " + flag + ")";
    case L::Python:
      if (!helper(kSourceFloatPython)) return std::nullopt;
      return "uast_float_styled(" + value + ", " + (java ? "True" : "False") + ")";
    case L::C:
      if (!helper(kSourceFloatC)) return std::nullopt;
      // The compound literal gives each call a buffer of its own that lives until the enclosing
      // block ends, so the pointer must not be kept longer. The longest text fits: a sign, "0.",
      // 323 zeros, 17 digits and the closing zero byte come to 344. NaN and the infinities return
      // constant strings and leave the buffer untouched, so the result has to be read from the
      // returned pointer.
      return "uast_float_styled((char[360]){0}, (double)(" + value + "), " + (java ? "1" : "0") + ")";
    case L::Cpp:
      if (!helper(kSourceFloatCpp)) return std::nullopt;
      return "uast_float_styled(" + value + ", " + flag + ")";
    case L::CSharp:
      if (!helper(kSourceFloatCSharp)) return std::nullopt;
      return "UastFloatStyled((double)(" + value + "), " + flag + ")";
    case L::Nim:
      if (!helper(kSourceFloatNim)) return std::nullopt;
      return "uastFloatStyled(float64(" + value + "), " + flag + ")";
    default: return std::nullopt;
  }
}

// Returns the R source that assigns the function to `name`; the caller has to put it into the
// program. Any style but Python's and Java's is written as Rust's.
std::string styledFloatTextR(floatStyle style, const std::string& name) {
  if (style == floatStyle::python) return pythonFloatTextR(name);
  const bool java = style == floatStyle::java;
  const std::string infinity = java ? "Infinity" : "inf";
  // The text of shortestDigitsR is spliced into the else branch and must leave digits, exp and n
  // set as the zero branch does, since the layout below reads all three. Zero is kept apart, with
  // 1 / v < 0 finding a negative zero. R's substr counts from 1 and includes its end: 12.5 has
  // digits "125", exp 1 and n 3, so characters 1 to 2 stand before the point and 3 to 3 after it.
  // as.double lets an R integer through too: 3L reads 3.0 in Java's style.
  return name + R"fl( <- function(v) {
if (!is.numeric(v) || length(v) != 1) return(v)
v <- as.double(v)
if (is.nan(v)) return("NaN")
if (is.infinite(v)) return(if (v > 0) ")fl" + infinity + R"fl(" else "-)fl" + infinity + R"fl(")
sign <- if (v < 0 || (v == 0 && 1 / v < 0)) "-" else ""
if (v == 0) {
digits <- "0"
exp <- 0L
n <- 1L
} else {
)fl" + shortestDigitsR() + "}\n" +
         (java ? R"fl(if (exp < -3 || exp >= 7) {
rest <- if (n > 1) substr(digits, 2, n) else "0"
return(paste0(sign, substr(digits, 1, 1), ".", rest, "E", exp))
}
)fl"
               : "") +
         R"fl(if (exp < 0) return(paste0(sign, "0.", strrep("0", -exp - 1), digits))
if (n <= exp + 1) return(paste0(sign, digits, strrep("0", exp + 1 - n), ")fl" + (java ? ".0" : "") + R"fl("))
paste0(sign, substr(digits, 1, exp + 1), ".", substr(digits, exp + 2, n))
}
)fl";
}

}  // namespace qm
