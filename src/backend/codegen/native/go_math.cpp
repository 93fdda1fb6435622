#include "backend/codegen/native/go_math.h"

#include <algorithm>
#include <array>

#include "lang/language.h"

namespace qm {
namespace {

using L = LanguageId;

// The functions by their Go names, with the count of values each takes.
struct goMathEntry {
  std::string_view name;
  std::size_t arity;
};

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

const goMathEntry* goMathEntryOf(std::string_view name) {
  if (!name.starts_with("math.")) return nullptr;
  name.remove_prefix(5);
  for (const goMathEntry& entry : kGoMath) {
    if (entry.name == name) return &entry;
  }
  return nullptr;
}

// Each target's helpers: Max, Min and IsInf on every target, the functions
// whose own form answers otherwise than Go's where the target has one.
constexpr std::string_view kGoMathC = R"c(#include <math.h>
static inline double go_math_max(double x, double y) {
    if (x == INFINITY || y == INFINITY) return INFINITY;
    if (isnan(x) || isnan(y)) return NAN;
    if (x == 0 && y == 0) return signbit(x) ? y : x;
    return x > y ? x : y;
}
static inline double go_math_min(double x, double y) {
    if (x == -INFINITY || y == -INFINITY) return -INFINITY;
    if (isnan(x) || isnan(y)) return NAN;
    if (x == 0 && y == 0) return signbit(x) ? x : y;
    return x < y ? x : y;
}
static inline int go_math_isinf(double f, double s) {
    return (s >= 0 && f == INFINITY) || (s <= 0 && f == -INFINITY);
}
)c";

constexpr std::string_view kGoMathCpp = R"cpp(#include <cmath>
inline double go_math_max(double x, double y) {
    if (x == INFINITY || y == INFINITY) return INFINITY;
    if (std::isnan(x) || std::isnan(y)) return NAN;
    if (x == 0 && y == 0) return std::signbit(x) ? y : x;
    return x > y ? x : y;
}
inline double go_math_min(double x, double y) {
    if (x == -INFINITY || y == -INFINITY) return -INFINITY;
    if (std::isnan(x) || std::isnan(y)) return NAN;
    if (x == 0 && y == 0) return std::signbit(x) ? x : y;
    return x < y ? x : y;
}
inline bool go_math_isinf(double f, double s) {
    return (s >= 0 && f == INFINITY) || (s <= 0 && f == -INFINITY);
}
)cpp";

constexpr std::string_view kGoMathRust = R"rust(#[allow(dead_code)]
fn go_math_max(x: f64, y: f64) -> f64 {
    if x == f64::INFINITY || y == f64::INFINITY { return f64::INFINITY; }
    if x.is_nan() || y.is_nan() { return f64::NAN; }
    if x == 0.0 && y == 0.0 { return if x.is_sign_negative() { y } else { x }; }
    if x > y { x } else { y }
}
#[allow(dead_code)]
fn go_math_min(x: f64, y: f64) -> f64 {
    if x == f64::NEG_INFINITY || y == f64::NEG_INFINITY { return f64::NEG_INFINITY; }
    if x.is_nan() || y.is_nan() { return f64::NAN; }
    if x == 0.0 && y == 0.0 { return if x.is_sign_negative() { x } else { y }; }
    if x < y { x } else { y }
}
#[allow(dead_code)]
fn go_math_isinf(f: f64, s: f64) -> bool {
    (s >= 0.0 && f == f64::INFINITY) || (s <= 0.0 && f == f64::NEG_INFINITY)
}
)rust";

constexpr std::string_view kGoMathJava = R"java(final class GoMath {
    static double max(double x, double y) {
        if (x == Double.POSITIVE_INFINITY || y == Double.POSITIVE_INFINITY) return Double.POSITIVE_INFINITY;
        if (Double.isNaN(x) || Double.isNaN(y)) return Double.NaN;
        if (x == 0 && y == 0) return 1 / x < 0 ? y : x;
        return x > y ? x : y;
    }
    static double min(double x, double y) {
        if (x == Double.NEGATIVE_INFINITY || y == Double.NEGATIVE_INFINITY) return Double.NEGATIVE_INFINITY;
        if (Double.isNaN(x) || Double.isNaN(y)) return Double.NaN;
        if (x == 0 && y == 0) return 1 / x < 0 ? x : y;
        return x < y ? x : y;
    }
    static boolean isInf(double f, double s) {
        return (s >= 0 && f == Double.POSITIVE_INFINITY) || (s <= 0 && f == Double.NEGATIVE_INFINITY);
    }
    static double pow(double x, double y) {
        if (x == 1 || y == 0) return 1;
        if (x == -1 && Double.isInfinite(y)) return 1;
        return Math.pow(x, y);
    }
}
)java";

constexpr std::string_view kGoMathKotlin = R"kt(fun goMathMax(x: Double, y: Double): Double {
    if (x == Double.POSITIVE_INFINITY || y == Double.POSITIVE_INFINITY) return Double.POSITIVE_INFINITY
    if (x.isNaN() || y.isNaN()) return Double.NaN
    if (x == 0.0 && y == 0.0) return if (1.0 / x < 0) y else x
    return if (x > y) x else y
}
fun goMathMin(x: Double, y: Double): Double {
    if (x == Double.NEGATIVE_INFINITY || y == Double.NEGATIVE_INFINITY) return Double.NEGATIVE_INFINITY
    if (x.isNaN() || y.isNaN()) return Double.NaN
    if (x == 0.0 && y == 0.0) return if (1.0 / x < 0) x else y
    return if (x < y) x else y
}
fun goMathIsInf(f: Double, s: Double): Boolean =
    (s >= 0 && f == Double.POSITIVE_INFINITY) || (s <= 0 && f == Double.NEGATIVE_INFINITY)
fun goMathPow(x: Double, y: Double): Double {
    if (x == 1.0 || y == 0.0) return 1.0
    if (x == -1.0 && y.isInfinite()) return 1.0
    return Math.pow(x, y)
}
)kt";

constexpr std::string_view kGoMathCSharp = R"cs(static double GoMathMax(double x, double y) {
    if (double.IsPositiveInfinity(x) || double.IsPositiveInfinity(y)) return double.PositiveInfinity;
    if (double.IsNaN(x) || double.IsNaN(y)) return double.NaN;
    if (x == 0 && y == 0) return System.BitConverter.DoubleToInt64Bits(x) < 0 ? y : x;
    return x > y ? x : y;
}
static double GoMathMin(double x, double y) {
    if (double.IsNegativeInfinity(x) || double.IsNegativeInfinity(y)) return double.NegativeInfinity;
    if (double.IsNaN(x) || double.IsNaN(y)) return double.NaN;
    if (x == 0 && y == 0) return System.BitConverter.DoubleToInt64Bits(x) < 0 ? x : y;
    return x < y ? x : y;
}
static bool GoMathIsInf(double f, double s) {
    return (s >= 0 && double.IsPositiveInfinity(f)) || (s <= 0 && double.IsNegativeInfinity(f));
}
static double GoMathPow(double x, double y) {
    if (x == 1 || y == 0) return 1;
    if (x == -1 && double.IsInfinity(y)) return 1;
    return System.Math.Pow(x, y);
}
static double GoMathCopysign(double x, double y) {
    double a = System.Math.Abs(x);
    return System.BitConverter.DoubleToInt64Bits(y) < 0 ? -a : a;
}
)cs";

constexpr std::string_view kGoMathNim = R"nim(import std/math
proc goMathMax(x, y: float64): float64 =
  if x == Inf or y == Inf: return Inf
  if x != x or y != y: return NaN
  if x == 0 and y == 0: return (if signbit(x): y else: x)
  if x > y: x else: y
proc goMathMin(x, y: float64): float64 =
  if x == NegInf or y == NegInf: return NegInf
  if x != x or y != y: return NaN
  if x == 0 and y == 0: return (if signbit(x): x else: y)
  if x < y: x else: y
proc goMathIsInf(f, s: float64): bool =
  (s >= 0 and f == Inf) or (s <= 0 and f == NegInf)
)nim";

constexpr std::string_view kGoMathPython = R"py(import math
def go_math_max(x, y):
    x, y = float(x), float(y)
    if x == math.inf or y == math.inf:
        return math.inf
    if x != x or y != y:
        return math.nan
    if x == 0 and y == 0:
        return y if math.copysign(1, x) < 0 else x
    return x if x > y else y
def go_math_min(x, y):
    x, y = float(x), float(y)
    if x == -math.inf or y == -math.inf:
        return -math.inf
    if x != x or y != y:
        return math.nan
    if x == 0 and y == 0:
        return x if math.copysign(1, x) < 0 else y
    return x if x < y else y
def go_math_isinf(f, s):
    return (s >= 0 and f == math.inf) or (s <= 0 and f == -math.inf)
def go_math_ceil(x):
    x = float(x)
    if x != x or x in (math.inf, -math.inf):
        return x
    return math.copysign(float(math.ceil(x)), x)
def go_math_mod(x, y):
    x, y = float(x), float(y)
    if x != x or y != y or x in (math.inf, -math.inf) or y == 0:
        return math.nan
    if y in (math.inf, -math.inf):
        return x
    return math.fmod(x, y)
def go_math_pow(x, y):
    x, y = float(x), float(y)
    odd = y == int(y) and int(y) % 2 == 1 if y == y and y not in (math.inf, -math.inf) else False
    if x == 0 and y < 0:
        return math.copysign(math.inf, x) if odd else math.inf
    try:
        return math.pow(x, y)
    except OverflowError:
        return -math.inf if x < 0 and odd else math.inf
    except ValueError:
        return math.nan
)py";

std::string call(std::string_view f, const std::vector<std::string>& args) {
  std::string out(f);
  out += "(";
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i > 0) out += ", ";
    out += args[i];
  }
  return out + ")";
}

// Each argument as the target's float (a Go integer argument of Inf or
// IsInf, or a literal whose type the target would not settle).
std::vector<std::string> asFloats(L id, const std::vector<std::string>& args) {
  std::vector<std::string> out;
  for (const std::string& a : args) {
    switch (id) {
      case L::Rust: out.push_back("((" + a + ") as f64)"); break;
      case L::Kotlin: out.push_back("(" + a + ").toDouble()"); break;
      case L::Nim: out.push_back("float64(" + a + ")"); break;
      case L::C:
      case L::Cpp:
      case L::Java:
      case L::CSharp: out.push_back("(double)(" + a + ")"); break;
      default: out.push_back(a); break;
    }
  }
  return out;
}

std::optional<std::string> goMathText(targetGen& g, L id, std::string_view fn, const std::vector<std::string>& raw) {
  const std::vector<std::string> a = asFloats(id, raw);
  auto helper = [&](std::string_view text) { g.requireHelper("helper.go.math", std::string(text)); };
  switch (id) {
    case L::Go: return call("math." + std::string(fn), raw);
    case L::C:
    case L::Cpp: {
      helper(id == L::C ? kGoMathC : kGoMathCpp);
      if (fn == "Ceil") return call("ceil", a);
      if (fn == "Pow") return call("pow", a);
      if (fn == "Max") return call("go_math_max", a);
      if (fn == "Min") return call("go_math_min", a);
      if (fn == "Mod") return call("fmod", a);
      if (fn == "Copysign") return call("copysign", a);
      if (fn == "Inf") return "(" + a[0] + " >= 0 ? INFINITY : -INFINITY)";
      if (fn == "IsInf") return call("go_math_isinf", a);
      if (fn == "IsNaN") return id == L::C ? call("isnan", a) : call("std::isnan", a);
      if (fn == "NaN") return std::string("NAN");
      return std::nullopt;
    }
    case L::Rust: {
      helper(kGoMathRust);
      if (fn == "Ceil") return a[0] + ".ceil()";
      if (fn == "Pow") return a[0] + ".powf(" + a[1] + ")";
      if (fn == "Max") return call("go_math_max", a);
      if (fn == "Min") return call("go_math_min", a);
      if (fn == "Mod") return "(" + a[0] + " % " + a[1] + ")";
      if (fn == "Copysign") return a[0] + ".copysign(" + a[1] + ")";
      if (fn == "Inf") return "(if " + a[0] + " >= 0.0 { f64::INFINITY } else { f64::NEG_INFINITY })";
      if (fn == "IsInf") return call("go_math_isinf", a);
      if (fn == "IsNaN") return a[0] + ".is_nan()";
      if (fn == "NaN") return std::string("f64::NAN");
      return std::nullopt;
    }
    case L::Java: {
      helper(kGoMathJava);
      if (fn == "Ceil") return call("Math.ceil", a);
      if (fn == "Pow") return call("GoMath.pow", a);
      if (fn == "Max") return call("GoMath.max", a);
      if (fn == "Min") return call("GoMath.min", a);
      if (fn == "Mod") return "(" + a[0] + " % " + a[1] + ")";
      if (fn == "Copysign") return call("Math.copySign", a);
      if (fn == "Inf") return "(" + a[0] + " >= 0 ? Double.POSITIVE_INFINITY : Double.NEGATIVE_INFINITY)";
      if (fn == "IsInf") return call("GoMath.isInf", a);
      if (fn == "IsNaN") return call("Double.isNaN", a);
      if (fn == "NaN") return std::string("Double.NaN");
      return std::nullopt;
    }
    case L::Kotlin: {
      helper(kGoMathKotlin);
      if (fn == "Ceil") return call("Math.ceil", a);
      if (fn == "Pow") return call("goMathPow", a);
      if (fn == "Max") return call("goMathMax", a);
      if (fn == "Min") return call("goMathMin", a);
      if (fn == "Mod") return "(" + a[0] + " % " + a[1] + ")";
      if (fn == "Copysign") return call("Math.copySign", a);
      if (fn == "Inf") return "(if (" + a[0] + " >= 0) Double.POSITIVE_INFINITY else Double.NEGATIVE_INFINITY)";
      if (fn == "IsInf") return call("goMathIsInf", a);
      if (fn == "IsNaN") return a[0] + ".isNaN()";
      if (fn == "NaN") return std::string("Double.NaN");
      return std::nullopt;
    }
    case L::CSharp: {
      helper(kGoMathCSharp);
      if (fn == "Ceil") return call("System.Math.Ceiling", a);
      if (fn == "Pow") return call("GoMathPow", a);
      if (fn == "Max") return call("GoMathMax", a);
      if (fn == "Min") return call("GoMathMin", a);
      if (fn == "Mod") return "(" + a[0] + " % " + a[1] + ")";
      if (fn == "Copysign") return call("GoMathCopysign", a);
      if (fn == "Inf") return "(" + a[0] + " >= 0 ? double.PositiveInfinity : double.NegativeInfinity)";
      if (fn == "IsInf") return call("GoMathIsInf", a);
      if (fn == "IsNaN") return call("double.IsNaN", a);
      if (fn == "NaN") return std::string("double.NaN");
      return std::nullopt;
    }
    case L::Nim: {
      helper(kGoMathNim);
      if (fn == "Ceil") return call("ceil", a);
      if (fn == "Pow") return call("pow", a);
      if (fn == "Max") return call("goMathMax", a);
      if (fn == "Min") return call("goMathMin", a);
      if (fn == "Mod") return "(" + a[0] + " mod " + a[1] + ")";
      if (fn == "Copysign") return call("copySign", a);
      if (fn == "Inf") return "(if " + a[0] + " >= 0: Inf else: NegInf)";
      if (fn == "IsInf") return call("goMathIsInf", a);
      if (fn == "IsNaN") return "(" + a[0] + " != " + a[0] + ")";
      if (fn == "NaN") return std::string("NaN");
      return std::nullopt;
    }
    case L::Python: {
      helper(kGoMathPython);
      if (fn == "Ceil") return call("go_math_ceil", a);
      if (fn == "Pow") return call("go_math_pow", a);
      if (fn == "Max") return call("go_math_max", a);
      if (fn == "Min") return call("go_math_min", a);
      if (fn == "Mod") return call("go_math_mod", a);
      if (fn == "Copysign") return call("math.copysign", a);
      if (fn == "Inf") return "(math.inf if " + a[0] + " >= 0 else -math.inf)";
      if (fn == "IsInf") return call("go_math_isinf", a);
      if (fn == "IsNaN") return call("math.isnan", a);
      if (fn == "NaN") return std::string("math.nan");
      return std::nullopt;
    }
    default: return std::nullopt;
  }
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
  if (digits.empty() || digits.size() > 18 ||
      !std::all_of(digits.begin(), digits.end(), [](char ch) { return ch >= '0' && ch <= '9'; })) {
    return std::nullopt;
  }
  return text.starts_with('-') ? "(" + text + ")" : text;
}

std::optional<std::string> goMathCall(targetGen& g, const uastExecutionGraph& graph, std::string_view name,
                                      const std::vector<std::string>& args) {
  if (graph.document == nullptr || !IsLanguage(graph.document->Origin.SourceLanguage, L::Go)) return std::nullopt;
  const goMathEntry* entry = goMathEntryOf(name);
  if (entry == nullptr || entry->arity != args.size()) return std::nullopt;
  std::optional<L> id = LanguageNamed(g.target);
  // R writes these through its own forms; the one-argument functions the
  // targets share keep their common form.
  if (!id || *id == L::R || entry->arity == 1 && (entry->name == "Abs" || entry->name == "Floor" ||
                                                   entry->name == "Sqrt" || entry->name == "Trunc")) {
    return std::nullopt;
  }
  // A truth value prints as Go prints it (true) on these targets only; the
  // others (Python's True, C's 1) refuse IsInf and IsNaN by name.
  if ((entry->name == "IsInf" || entry->name == "IsNaN") && *id != L::Go && *id != L::Rust && *id != L::Java &&
      *id != L::Kotlin && *id != L::Nim) {
    return std::nullopt;
  }
  return goMathText(g, *id, entry->name, args);
}

}  // namespace qm
