/*
 * Decides which expressions of a Go program are float64 values and writes the target code that
 * turns them into text. goFloat64Value and goFloat64Slice answer the first question from the
 * decoded graph. goFloatText then gives a call on a native double, and goFloatRuntimeText a call
 * on a runtime value, which unwraps the number and hands it to the same kind of number helper.
 * Both register the helper source with the generator along with returning the call. R is served
 * apart, by functions that return whole R definitions built around shortestDigitsR.
 */
#include "backend/codegen/printed/go_float_text.h"

#include <string_view>

#include "backend/codegen/native/go_math.h"
#include "backend/codegen/targets/targets.h"
#include "lang/language.h"
#include "support/json.h"

namespace qm {
namespace {

using L = LanguageId;

// Both spellings of the kind count, but the width must be 64: ("float", 32) gives false.
bool float64Type(std::string_view kind, int64_t bits) {
  return (kind == "float" || kind == "floating") && bits == 64;
}

// Go's own text of a float64, written by the targets' shared helpers (c,
// cpp, csharp).
constexpr targets::FloatTextStyle kGoStyle = {"go_float_text", "GoFloatText", "NaN", "+Inf", "-Inf", "-0", "0", 6, false};

// Every other helper finds the shortest digits that read back as the value (the
// decimal nearest to the value among those of that length, or, where the
// value sits on a power of two and its interval is narrower below, the one
// above it), then lays them out as Go does: `exp` is the decimal exponent
// of the first digit.

constexpr std::string_view kGoFloatPython = R"go(def go_float_text(v):
    if v != v:
        return "NaN"
    if v == float("inf") or v == float("-inf"):
        return "+Inf" if v > 0 else "-Inf"
    if v == 0:
        return "-0" if str(float(v)).startswith("-") else "0"
    sign = "-" if v < 0 else ""
    mantissa, _, power = repr(abs(float(v))).partition("e")
    whole, _, fraction = mantissa.partition(".")
    written = whole + fraction
    digits = written.lstrip("0")
    exp = int(power or "0") + len(whole) - 1 - (len(written) - len(digits))
    digits = digits.rstrip("0")
    if exp < -4 or exp >= 6:
        head = digits[0] + ("." + digits[1:] if len(digits) > 1 else "")
        return sign + head + "e" + ("-" if exp < 0 else "+") + ("%02d" % abs(exp))
    if exp < 0:
        return sign + "0." + "0" * (-exp - 1) + digits
    if len(digits) <= exp + 1:
        return sign + digits + "0" * (exp + 1 - len(digits))
    return sign + digits[:exp + 1] + "." + digits[exp + 1:]

)go";

// Rust's `{:e}` already gives the shortest digits, so only the layout is left: 1234567.0 formats
// as 1.234567e6, giving digits 1234567 and exp 6, hence 1.234567e+06. NaN and the infinities must
// return first, since their text has no `e` and the unwrap would panic.
constexpr std::string_view kGoFloatRust = R"go(fn go_float_text(v: f64) -> String {
    if v.is_nan() {
        return "NaN".to_string();
    }
    if v.is_infinite() {
        return (if v > 0.0 { "+Inf" } else { "-Inf" }).to_string();
    }
    if v == 0.0 {
        return (if v.is_sign_negative() { "-0" } else { "0" }).to_string();
    }
    let s = format!("{:e}", v.abs());
    let (mantissa, power) = s.split_once('e').unwrap();
    let exp: i64 = power.parse().unwrap();
    let mut digits: String = mantissa.chars().filter(|c| *c != '.').collect();
    while digits.len() > 1 && digits.ends_with('0') {
        digits.pop();
    }
    let n = digits.len() as i64;
    let sign = if v < 0.0 { "-" } else { "" };
    if exp < -4 || exp >= 6 {
        let head = if n > 1 { format!("{}.{}", &digits[..1], &digits[1..]) } else { digits.clone() };
        return format!("{}{}e{}{:02}", sign, head, if exp < 0 { "-" } else { "+" }, exp.abs());
    }
    if exp < 0 {
        return format!("{}0.{}{}", sign, "0".repeat((-exp - 1) as usize), digits);
    }
    if n <= exp + 1 {
        return format!("{}{}{}", sign, digits, "0".repeat((exp + 1 - n) as usize));
    }
    let at = (exp + 1) as usize;
    format!("{}{}.{}", sign, &digits[..at], &digits[at..])
}
)go";

// Tries 1 to 17 significant digits on the exact binary value, testing the rounded decimal and its
// neighbours one unit of the last place away; the first that converts back to `a` wins. For 1500,
// one digit gives 2E3, 1E3 and 3E3, which all fail; two digits give 1.5E3, so layout gets "15" and
// exp 2 + 2 - 1 = 3 and pads to 1500. Seventeen digits identify any double, so the search ends
// before the fallback.
constexpr std::string_view kGoFloatJava = R"go(final class GoFloat {
    static String text(double v) {
        if (Double.isNaN(v)) return "NaN";
        if (Double.isInfinite(v)) return v > 0 ? "+Inf" : "-Inf";
        if (v == 0) return 1 / v < 0 ? "-0" : "0";
        final double a = Math.abs(v);
        final java.math.BigDecimal exact = new java.math.BigDecimal(a);
        for (int p = 1; p <= 17; ++p) {
            java.math.BigDecimal near = exact.round(new java.math.MathContext(p, java.math.RoundingMode.HALF_EVEN));
            java.math.BigDecimal step = java.math.BigDecimal.ONE.scaleByPowerOfTen(-near.scale());
            for (java.math.BigDecimal c : new java.math.BigDecimal[] {near, near.subtract(step), near.add(step)}) {
                if (c.signum() > 0 && c.doubleValue() == a) {
                    java.math.BigDecimal t = c.stripTrailingZeros();
                    return layout(v < 0 ? "-" : "", t.unscaledValue().toString(), t.precision() - t.scale() - 1);
                }
            }
        }
        return Double.toString(v);
    }
    static String layout(String sign, String digits, int exp) {
        int n = digits.length();
        if (exp < -4 || exp >= 6) {
            String head = n > 1 ? digits.charAt(0) + "." + digits.substring(1) : digits;
            return sign + head + "e" + (exp < 0 ? "-" : "+") + String.format("%02d", Math.abs(exp));
        }
        if (exp < 0) return sign + "0." + "0".repeat(-exp - 1) + digits;
        if (n <= exp + 1) return sign + digits + "0".repeat(exp + 1 - n);
        return sign + digits.substring(0, exp + 1) + "." + digits.substring(exp + 1);
    }
}
)go";

// The same search as the Java helper, with the layout written inside the loop. Dividing by zero
// tells the two zeros apart, since -0.0 == 0.0 holds but 1.0 / -0.0 is negative infinity.
constexpr std::string_view kGoFloatKotlin = R"go(fun goFloatText(v: Double): String {
    if (v.isNaN()) return "NaN"
    if (v.isInfinite()) return if (v > 0) "+Inf" else "-Inf"
    if (v == 0.0) return if (1.0 / v < 0) "-0" else "0"
    val a = Math.abs(v)
    val exact = java.math.BigDecimal(a)
    for (p in 1..17) {
        val near = exact.round(java.math.MathContext(p, java.math.RoundingMode.HALF_EVEN))
        val step = java.math.BigDecimal.ONE.scaleByPowerOfTen(-near.scale())
        for (c in listOf(near, near.subtract(step), near.add(step))) {
            if (c.signum() > 0 && c.toDouble() == a) {
                val t = c.stripTrailingZeros()
                val digits = t.unscaledValue().toString()
                val exp = t.precision() - t.scale() - 1
                val sign = if (v < 0) "-" else ""
                val n = digits.length
                if (exp < -4 || exp >= 6) {
                    val head = if (n > 1) digits.substring(0, 1) + "." + digits.substring(1) else digits
                    return sign + head + "e" + (if (exp < 0) "-" else "+") + String.format("%02d", Math.abs(exp))
                }
                if (exp < 0) return sign + "0." + "0".repeat(-exp - 1) + digits
                if (n <= exp + 1) return sign + digits + "0".repeat(exp + 1 - n)
                return sign + digits.substring(0, exp + 1) + "." + digits.substring(exp + 1)
            }
        }
    }
    return v.toString()
}
)go";

// Uses C's snprintf and strtod for the search. The mantissa is read as an integer `m`, and `e` is
// lowered by p - 1 so that the value is m times ten to the e: 0.25 at p = 2 prints 2.5e-01, giving
// m = 25 and e = -2. `exp` is then -2 + 2 - 1 = -1, and must be computed before trailing zeros are
// cut, because it depends on the full digit count. Seventeen digits fit in a uint64.
constexpr std::string_view kGoFloatNim = R"go(import std/strutils
proc goFloatStrtod(text: cstring, stop: pointer): float64 {.importc: "strtod", header: "<stdlib.h>".}
proc goFloatFormat(buffer: cstring, size: csize_t, format: cstring): cint {.importc: "snprintf", header: "<stdio.h>", varargs.}
proc goFloatText(v: float64): string =
  if v != v: return "NaN"
  if v == Inf: return "+Inf"
  if v == NegInf: return "-Inf"
  if v == 0.0: return (if 1.0 / v < 0.0: "-0" else: "0")
  let a = abs(v)
  var digits = ""
  var exp = 0
  var buffer: array[48, char]
  for p in 1 .. 17:
    discard goFloatFormat(cast[cstring](addr buffer[0]), csize_t(buffer.len), "%.*e", cint(p - 1), a)
    let s = $cast[cstring](addr buffer[0])
    let at = s.find('e')
    var m: uint64 = 0
    for ch in s[0 ..< at]:
      if ch != '.': m = m * 10 + uint64(ord(ch) - ord('0'))
    var e = 0
    var negative = false
    for ch in s[at + 1 .. ^1]:
      if ch == '-': negative = true
      elif ch != '+': e = e * 10 + (ord(ch) - ord('0'))
    if negative: e = -e
    e -= p - 1
    for c in [m, m - 1, m + 1]:
      if c == 0: continue
      let candidate = $c & "e" & $e
      if goFloatStrtod(cstring(candidate), nil) == a:
        digits = $c
        exp = e + digits.len - 1
        while digits.len > 1 and digits[^1] == '0': digits.setLen(digits.len - 1)
        break
    if digits.len > 0: break
  let sign = (if v < 0.0: "-" else: "")
  let n = digits.len
  if exp < -4 or exp >= 6:
    let head = (if n > 1: digits[0 .. 0] & "." & digits[1 .. ^1] else: digits)
    let magnitude = abs(exp)
    return sign & head & "e" & (if exp < 0: "-" else: "+") & (if magnitude < 10: "0" else: "") & $magnitude
  if exp < 0: return sign & "0." & '0'.repeat(-exp - 1) & digits
  if n <= exp + 1: return sign & digits & '0'.repeat(exp + 1 - n)
  return sign & digits[0 .. exp] & "." & digits[exp + 1 .. ^1]
)go";

// A vector of exactly one double is treated as that double; longer or empty vectors and other
// values come back unchanged.
constexpr std::string_view kCppRuntime = R"go(static RValue go_float_printed(const RValue& v) {
    if (auto x = std::get_if<double>(&v.v)) return RValue(go_float_text(*x));
    if (auto items = std::get_if<std::vector<RValue>>(&v.v)) {
        if (items->size() == 1) {
            if (auto x = std::get_if<double>(&(*items)[0].v)) return RValue(go_float_text(*x));
        }
    }
    return v;
}
)go";

// The guard has already established that the single item is a Num, so the inner `_` arm is there
// only to make the match exhaustive. Vectors failing the guard reach `other` intact.
constexpr std::string_view kRustRuntime = R"go(fn go_float_printed(v: RValue) -> RValue {
    match v {
        RValue::Num(x) => RValue::Str(go_float_text(x)),
        RValue::Vec(items) if items.len() == 1 && matches!(items[0], RValue::Num(_)) => match items[0] {
            RValue::Num(x) => RValue::Str(go_float_text(x)),
            _ => RValue::Null,
        },
        other => other,
    }
}
)go";

constexpr std::string_view kCSharpRuntime = R"go(static object GoFloatPrinted(object v) {
    if (v is Zdr.Value) return GoFloatText(((Zdr.Value)v).N);
    return v is double ? (object)GoFloatText((double)v) : v;
}
)go";

// The null test on `n` must come before the call: GoFloat.text takes a primitive double, and
// unboxing null would throw. A runtime value without a number is returned as it is.
constexpr std::string_view kJavaRuntime = R"go(final class GoFloatPrinted {
    static Object of(Object v) {
        if (v instanceof Zdr.RValue && ((Zdr.RValue) v).n != null) return GoFloat.text(((Zdr.RValue) v).n);
        if (v instanceof Double) return GoFloat.text((Double) v);
        return v;
    }
}
)go";

constexpr std::string_view kKotlinRuntime = R"go(fun goFloatPrinted(v: Any?): Any? = when (v) {
    is RValue.Num -> goFloatText(v.v)
    is Double -> goFloatText(v)
    else -> v
}
)go";

// The text is wrapped by rStr so that both branches yield an RValue.
constexpr std::string_view kNimRuntime = R"go(proc goFloatPrinted(v: RValue): RValue =
  if v.kind == rkNum: rStr(goFloatText(v.number)) else: v
)go";

}  // namespace

// Tries the cheapest evidence first: the node's own type, then, for calls only, a known math
// callee, then the recorded result types. A failed or empty callee lookup is not an answer; it
// falls through to the last test.
bool goFloat64Value(const uastExecutionGraph& graph, int64_t id) {
  if (graph.document == nullptr || !IsLanguage(graph.document->Origin.SourceLanguage, LanguageId::Go)) return false;
  const universalDecodedCommon* c = graph.decoded(id);
  if (c == nullptr) return false;
  if (float64Type(c->Type.Kind, c->Type.Bits)) return true;
  if (c->Kind != "call") return false;
  // A call of Go's math functions gives a float64 without a result type of
  // the program's own.
  if (auto callee = graph.oneRelationNode(id, "call.calls", false); callee.ok() && *callee) {
    const universalDecodedCommon* called = graph.decoded(**callee);
    if (called != nullptr && called->Kind == "identifier" && goMathFloatFunction(called->Name)) return true;
  }
  auto types = c->Attributes.find("result_types");
  // Exactly one result is required, since a call giving (float64, error) is not itself a number.
  // One entry with kind "float" and bits 64 gives true.
  if (types == c->Attributes.end() || !types->second.is_array() || types->second.items().size() != 1) return false;
  const json::Value& result = types->second.items()[0];
  const json::Value* kind = result.Find("kind");
  const json::Value* bits = result.Find("bits");
  return kind != nullptr && bits != nullptr && kind->is_string() && bits->is_number() &&
         float64Type(kind->text(), static_cast<int64_t>(bits->number()));
}

// Only the kind "slice" passes, so a fixed-size array of float64 gives false here although
// goSliceValue accepts it.
bool goFloat64Slice(const uastExecutionGraph& graph, int64_t id) {
  if (graph.document == nullptr || !IsLanguage(graph.document->Origin.SourceLanguage, LanguageId::Go)) return false;
  const universalDecodedCommon* c = graph.decoded(id);
  return c != nullptr && c->Type.Kind == "slice" && c->Type.Element != nullptr &&
         float64Type(c->Type.Element->Kind, c->Type.Element->Bits);
}

// The helper's source and the name in the call are both derived from the same descriptor and
// style, which keeps them in step. A target without a form returns before anything is registered,
// so the caller can still try a helper of its own.
std::optional<std::string> styledFloatText(targetGen& g, std::string_view helperID,
                                           const targets::FloatTextStyle& style, const std::string& value) {
  const targets::TargetDescriptor* target = targets::targetDescriptor(g.target);
  if (target == nullptr || target->floatText.form.empty()) return std::nullopt;
  g.requireHelper(std::string(helperID), targets::floatTextHelperText(target->floatText, style));
  return targets::fillForm(target->floatText.call, {targets::floatTextName(target->floatText, style), value});
}

std::optional<std::string> goFloatText(targetGen& g, const std::string& value) {
  // The shared form goes first; the switch below serves targets that have none.
  if (auto shared = styledFloatText(g, "helper.go.float.text", kGoStyle, value)) return shared;
  std::optional<L> id = LanguageNamed(g.target);
  if (!id) return std::nullopt;
  auto helper = [&](std::string_view text) { g.requireHelper("helper.go.float.text", std::string(text)); };
  switch (*id) {
    case L::Python: helper(kGoFloatPython); return "go_float_text(" + value + ")";
    case L::Rust: helper(kGoFloatRust); return "go_float_text(" + value + ")";
    case L::Java: helper(kGoFloatJava); return "GoFloat.text(" + value + ")";
    case L::Kotlin: helper(kGoFloatKotlin); return "goFloatText(" + value + ")";
    case L::Nim: helper(kGoFloatNim); return "goFloatText(" + value + ")";
    default: return std::nullopt;
  }
}

// The lines are pasted into a function body where `v` is neither zero, NaN nor infinite. For each
// precision they test the printed decimal, then the last mantissa digit one lower and one higher;
// a neighbour outside 0 to 9 is skipped, so no carry is handled. The inner break leaves only the
// loop over `k`, hence the second test of `near` to leave the loop over `p`. For 1234.5 the search
// stops at 1.2345e+03, giving digits "12345", exp 3 and n 5. `n` is reused: first the mantissa's
// length, at the end the digit count.
std::string shortestDigitsR() {
  return R"go(a <- abs(v)
for (p in 1:17) {
s <- sprintf("%.*e", p - 1L, a)
if (as.numeric(s) == a) break
parts <- strsplit(s, "e", fixed = TRUE)[[1]]
n <- nchar(parts[1])
last <- as.integer(substr(parts[1], n, n))
near <- NULL
for (k in c(last - 1L, last + 1L)) {
t <- paste0(substr(parts[1], 1, n - 1), k, "e", parts[2])
if (k >= 0L && k <= 9L && as.numeric(t) == a) near <- t
if (!is.null(near)) break
}
if (!is.null(near)) {
s <- near
break
}
}
parts <- strsplit(s, "e", fixed = TRUE)[[1]]
digits <- sub("0+$", "", gsub(".", "", parts[1], fixed = TRUE))
if (digits == "") digits <- "0"
exp <- as.integer(parts[2])
n <- nchar(digits)
)go";
}

// The special values return before the shared lines run, because those need a finite, nonzero `v`.
// R's substr counts from 1, so the whole part is digits 1 to exp + 1 and the fraction starts at
// exp + 2: "12345" with exp 3 becomes 1234.5. `exp` stays an integer, as sprintf's %02d requires.
std::string goFloatTextR(const std::string& name) {
  return name + R"go( <- function(v) {
if (!is.double(v) || length(v) != 1) return(v)
if (is.nan(v)) return("NaN")
if (is.infinite(v)) return(if (v > 0) "+Inf" else "-Inf")
if (v == 0) return(if (1 / v < 0) "-0" else "0")
)go" + shortestDigitsR() + R"go(sign <- if (v < 0) "-" else ""
if (exp < -4 || exp >= 6) {
head <- if (n > 1) paste0(substr(digits, 1, 1), ".", substr(digits, 2, n)) else digits
return(paste0(sign, head, "e", if (exp < 0) "-" else "+", sprintf("%02d", abs(exp))))
}
if (exp < 0) return(paste0(sign, "0.", strrep("0", -exp - 1), digits))
if (n <= exp + 1) return(paste0(sign, digits, strrep("0", exp + 1 - n)))
paste0(sign, substr(digits, 1, exp + 1), ".", substr(digits, exp + 2, n))
}
)go";
}

// as.double matters because the element helper returns a non-double unchanged, and vapply, told by
// "" to expect one string per element, would then stop with an error. c(1.5, 2) gives [1.5 2]; an
// empty vector collapses to "" and gives [].
std::string goFloatSliceTextR(const std::string& name, const std::string& element) {
  return name + " <- function(v) paste0(\"[\", paste(vapply(as.double(v), " + element +
         ", \"\"), collapse = \" \"), \"]\")\n";
}

std::optional<std::string> goFloatRuntimeText(targetGen& g, const std::string& value) {
  std::optional<L> id = LanguageNamed(g.target);
  if (!id) return std::nullopt;
  // The runtime helper calls the number helper, so the two must be registered together.
  auto helpers = [&](std::string_view text, std::string_view runtime) {
    g.requireHelper("helper.go.float.text", std::string(text));
    g.requireHelper("helper.go.float.printed", std::string(runtime));
  };
  switch (*id) {
    // C++ and C# build their number helper from the target's descriptor and kGoStyle; the other
    // cases use the constants above.
    case L::Cpp: helpers(targets::floatTextHelperText(targets::targetDescriptor(*id).floatText, kGoStyle), kCppRuntime); return "go_float_printed(" + value + ")";
    case L::Rust: helpers(kGoFloatRust, kRustRuntime); return "go_float_printed(" + value + ")";
    case L::CSharp: helpers(targets::floatTextHelperText(targets::targetDescriptor(*id).floatText, kGoStyle), kCSharpRuntime); return "GoFloatPrinted(" + value + ")";
    case L::Nim: helpers(kGoFloatNim, kNimRuntime); return "goFloatPrinted(" + value + ")";
    case L::Java: helpers(kGoFloatJava, kJavaRuntime); return "GoFloatPrinted.of(" + value + ")";
    case L::Kotlin: helpers(kGoFloatKotlin, kKotlinRuntime); return "goFloatPrinted(" + value + ")";
    default: return std::nullopt;
  }
}

}  // namespace qm
