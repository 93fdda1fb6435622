#include "backend/codegen/native/native_sequences.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <map>

#include "backend/codegen/analysis/builtin_arguments.h"
#include "backend/codegen/assembly/emission_helpers.h"
#include "backend/codegen/native/expression_emission.h"
#include "backend/codegen/native/native_fast_paths.h"
#include "backend/codegen/analysis/native_value_kinds.h"
#include "lang/language.h"
#include "support/format.h"
#include "support/unicode.h"

namespace qm {
namespace {

using L = LanguageId;

// A C array written from constants holds at most this many elements.
constexpr double kMaxConstantElements = 4096;

// Each target's helpers. seq_to(from, to) steps by one toward `to`;
// seq_by(from, to, by) steps by `by`, which must lead from `from` to `to`
// (R stops otherwise), and keeps the last element within `to`;
// seq_length(from, to, n) spaces n elements evenly, the first `from` and the
// last `to`; seq_len(n) is 1 to n; rep(x, times, each, length) repeats each
// element `each` times, the whole `times` times, or cycles the elements
// repeated by `each` to `length` elements when `length` is not negative:
// output element i is x[(i mod (size * each)) / each].
// Python: a whole number is held as an int, as a whole number of c() is
// written, so that it prints as R prints it (9, not 9.0).
constexpr std::string_view kSequencesPython =
    "def uast_number(v):\n"
    "    return int(v) if float(v).is_integer() else float(v)\n"
    "\n"
    "def uast_seq_by(start, end, by):\n"
    "    if by == 0 and start == end:\n"
    "        return [uast_number(start)]\n"
    "    if by == 0 or (end - start) / by < 0:\n"
    "        raise ValueError(\"wrong sign in 'by' argument\")\n"
    "    n = int((end - start) / by + 1e-10)\n"
    "    return [uast_number(min(start + i * by, end) if by > 0 else max(start + i * by, end)) for i in range(n + 1)]\n"
    "\n"
    "def uast_seq_to(start, end):\n"
    "    return uast_seq_by(start, end, 1 if start <= end else -1)\n"
    "\n"
    "def uast_seq_length(start, end, length):\n"
    "    if length < 0:\n"
    "        raise ValueError(\"'length.out' must be a non-negative number\")\n"
    "    n = int(length) + (1 if int(length) < length else 0)\n"
    "    if n < 2:\n"
    "        return [uast_number(start)][:n]\n"
    "    by = (end - start) / (n - 1)\n"
    "    return [uast_number(start)] + [uast_number(start + i * by) for i in range(1, n - 1)] + [uast_number(end)]\n"
    "\n"
    "def uast_seq_len(n):\n"
    "    return list(range(1, int(n) + 1))\n"
    "\n"
    "def uast_rep(x, times, each, length):\n"
    "    each = int(each)\n"
    "    base = len(x) * each\n"
    "    count = (int(length) if base > 0 else 0) if length >= 0 else base * int(times)\n"
    "    return [x[(i % base) // each] for i in range(count)]\n";

constexpr std::string_view kSequencesGo =
    "func uastSeqBy(from, to, by float64) []float64 {\n"
    "\tif by == 0 && from == to {\n"
    "\t\treturn []float64{from}\n"
    "\t}\n"
    "\tif by == 0 || (to-from)/by < 0 {\n"
    "\t\tpanic(\"wrong sign in 'by' argument\")\n"
    "\t}\n"
    "\tn := int(math.Floor((to-from)/by + 1e-10))\n"
    "\tout := make([]float64, n+1)\n"
    "\tfor i := range out {\n"
    "\t\tx := from + float64(i)*by\n"
    "\t\tif (by > 0 && x > to) || (by < 0 && x < to) {\n"
    "\t\t\tx = to\n"
    "\t\t}\n"
    "\t\tout[i] = x\n"
    "\t}\n"
    "\treturn out\n"
    "}\n"
    "\n"
    "func uastSeqTo(from, to float64) []float64 {\n"
    "\tif from <= to {\n"
    "\t\treturn uastSeqBy(from, to, 1)\n"
    "\t}\n"
    "\treturn uastSeqBy(from, to, -1)\n"
    "}\n"
    "\n"
    "func uastSeqLength(from, to, length float64) []float64 {\n"
    "\tif length < 0 {\n"
    "\t\tpanic(\"'length.out' must be a non-negative number\")\n"
    "\t}\n"
    "\tn := int(math.Ceil(length))\n"
    "\tout := make([]float64, n)\n"
    "\tby := (to - from) / float64(n-1)\n"
    "\tfor i := range out {\n"
    "\t\tout[i] = from + float64(i)*by\n"
    "\t}\n"
    "\tif n > 0 {\n"
    "\t\tout[0] = from\n"
    "\t}\n"
    "\tif n > 1 {\n"
    "\t\tout[n-1] = to\n"
    "\t}\n"
    "\treturn out\n"
    "}\n"
    "\n"
    "func uastSeqLen(n float64) []float64 {\n"
    "\tout := []float64{}\n"
    "\tfor i := 1.0; i <= n; i++ {\n"
    "\t\tout = append(out, i)\n"
    "\t}\n"
    "\treturn out\n"
    "}\n"
    "\n"
    "func uastRep[T any](x []T, times, each, length float64) []T {\n"
    "\te := int(each)\n"
    "\tbase := len(x) * e\n"
    "\tcount := base * int(times)\n"
    "\tif length >= 0 {\n"
    "\t\tcount = 0\n"
    "\t\tif base > 0 {\n"
    "\t\t\tcount = int(length)\n"
    "\t\t}\n"
    "\t}\n"
    "\tout := make([]T, count)\n"
    "\tfor i := range out {\n"
    "\t\tout[i] = x[(i%base)/e]\n"
    "\t}\n"
    "\treturn out\n"
    "}\n";

constexpr std::string_view kSequencesRust =
    "#[allow(dead_code)]\n"
    "fn uast_seq_by(from: f64, to: f64, by: f64) -> Vec<f64> {\n"
    "    if by == 0.0 && from == to { return vec![from]; }\n"
    "    if by == 0.0 || (to - from) / by < 0.0 { panic!(\"wrong sign in 'by' argument\"); }\n"
    "    let n = ((to - from) / by + 1e-10).floor() as usize;\n"
    "    (0..=n).map(|i| { let x = from + i as f64 * by; if by > 0.0 { x.min(to) } else { x.max(to) } }).collect()\n"
    "}\n"
    "#[allow(dead_code)]\n"
    "fn uast_seq_to(from: f64, to: f64) -> Vec<f64> {\n"
    "    uast_seq_by(from, to, if from <= to { 1.0 } else { -1.0 })\n"
    "}\n"
    "#[allow(dead_code)]\n"
    "fn uast_seq_length(from: f64, to: f64, length: f64) -> Vec<f64> {\n"
    "    if length < 0.0 { panic!(\"'length.out' must be a non-negative number\"); }\n"
    "    let n = length.ceil() as usize;\n"
    "    let by = (to - from) / (n as f64 - 1.0);\n"
    "    (0..n).map(|i| if i == 0 { from } else if i == n - 1 { to } else { from + i as f64 * by }).collect()\n"
    "}\n"
    "#[allow(dead_code)]\n"
    "fn uast_seq_len(n: f64) -> Vec<f64> {\n"
    "    (1..=(n.floor().max(0.0) as usize)).map(|i| i as f64).collect()\n"
    "}\n";

constexpr std::string_view kRustRep =
    "fn uast_rep<T: Clone>(x: &[T], times: f64, each: f64, length: f64) -> Vec<T> {\n"
    "    let e = each as usize;\n"
    "    let base = x.len() * e;\n"
    "    let count = if length >= 0.0 { if base > 0 { length as usize } else { 0 } } else { base * times as usize };\n"
    "    (0..count).map(|i| x[(i % base) / e].clone()).collect()\n"
    "}\n";

constexpr std::string_view kSequencesJava =
    "final class UastSeq {\n"
    "    static double[] by(double from, double to, double by) {\n"
    "        if (by == 0 && from == to) return new double[]{from};\n"
    "        if (by == 0 || (to - from) / by < 0) throw new IllegalArgumentException(\"wrong sign in 'by' argument\");\n"
    "        int n = (int) Math.floor((to - from) / by + 1e-10);\n"
    "        double[] out = new double[n + 1];\n"
    "        for (int i = 0; i <= n; i++) {\n"
    "            double x = from + i * by;\n"
    "            out[i] = by > 0 ? Math.min(x, to) : Math.max(x, to);\n"
    "        }\n"
    "        return out;\n"
    "    }\n"
    "    static double[] to(double from, double to) {\n"
    "        return by(from, to, from <= to ? 1 : -1);\n"
    "    }\n"
    "    static double[] length(double from, double to, double length) {\n"
    "        if (length < 0) throw new IllegalArgumentException(\"'length.out' must be a non-negative number\");\n"
    "        int n = (int) Math.ceil(length);\n"
    "        double[] out = new double[n];\n"
    "        double by = (to - from) / (n - 1);\n"
    "        for (int i = 0; i < n; i++) out[i] = i == 0 ? from : i == n - 1 ? to : from + i * by;\n"
    "        return out;\n"
    "    }\n"
    "    static double[] len(double n) {\n"
    "        double[] out = new double[Math.max(0, (int) Math.floor(n))];\n"
    "        for (int i = 0; i < out.length; i++) out[i] = i + 1;\n"
    "        return out;\n"
    "    }\n"
    "    private static int[] picks(int size, double times, double each, double length) {\n"
    "        int e = (int) each;\n"
    "        int base = size * e;\n"
    "        int count = length >= 0 ? (base > 0 ? (int) length : 0) : base * (int) times;\n"
    "        int[] out = new int[count];\n"
    "        for (int i = 0; i < count; i++) out[i] = (i % base) / e;\n"
    "        return out;\n"
    "    }\n"
    "    static double[] rep(double[] x, double times, double each, double length) {\n"
    "        int[] at = picks(x.length, times, each, length);\n"
    "        double[] out = new double[at.length];\n"
    "        for (int i = 0; i < at.length; i++) out[i] = x[at[i]];\n"
    "        return out;\n"
    "    }\n"
    "    static String[] rep(String[] x, double times, double each, double length) {\n"
    "        int[] at = picks(x.length, times, each, length);\n"
    "        String[] out = new String[at.length];\n"
    "        for (int i = 0; i < at.length; i++) out[i] = x[at[i]];\n"
    "        return out;\n"
    "    }\n"
    "}\n";

constexpr std::string_view kSequencesKotlin =
    "fun uastSeqBy(from: Double, to: Double, by: Double): List<Double> {\n"
    "    if (by == 0.0 && from == to) return listOf(from)\n"
    "    if (by == 0.0 || (to - from) / by < 0.0) throw IllegalArgumentException(\"wrong sign in 'by' argument\")\n"
    "    val n = Math.floor((to - from) / by + 1e-10).toInt()\n"
    "    return List(n + 1) { val x = from + it * by; if (by > 0) Math.min(x, to) else Math.max(x, to) }\n"
    "}\n"
    "\n"
    "fun uastSeqTo(from: Double, to: Double): List<Double> = uastSeqBy(from, to, if (from <= to) 1.0 else -1.0)\n"
    "\n"
    "fun uastSeqLength(from: Double, to: Double, length: Double): List<Double> {\n"
    "    if (length < 0) throw IllegalArgumentException(\"'length.out' must be a non-negative number\")\n"
    "    val n = Math.ceil(length).toInt()\n"
    "    val by = (to - from) / (n - 1)\n"
    "    return List(n) { if (it == 0) from else if (it == n - 1) to else from + it * by }\n"
    "}\n"
    "\n"
    "fun uastSeqLen(n: Double): List<Double> = List(Math.max(0, Math.floor(n).toInt())) { it + 1.0 }\n"
    "\n"
    "fun <T> uastRep(x: List<T>, times: Double, each: Double, length: Double): List<T> {\n"
    "    val e = each.toInt()\n"
    "    val base = x.size * e\n"
    "    val count = if (length >= 0) (if (base > 0) length.toInt() else 0) else base * times.toInt()\n"
    "    return List(count) { x[(it % base) / e] }\n"
    "}\n";

// C#: the helpers sit inside the program's class; a vector is an object
// array of boxed doubles.
constexpr std::string_view kSequencesCSharp =
    "static object[] UastSeqBy(double from, double to, double by) {\n"
    "    if (by == 0 && from == to) return new object[]{from};\n"
    "    if (by == 0 || (to - from) / by < 0) throw new System.ArgumentException(\"wrong sign in 'by' argument\");\n"
    "    int n = (int)System.Math.Floor((to - from) / by + 1e-10);\n"
    "    object[] output = new object[n + 1];\n"
    "    for (int i = 0; i <= n; i++) {\n"
    "        double x = from + i * by;\n"
    "        output[i] = by > 0 ? System.Math.Min(x, to) : System.Math.Max(x, to);\n"
    "    }\n"
    "    return output;\n"
    "}\n"
    "static object[] UastSeqTo(double from, double to) {\n"
    "    return UastSeqBy(from, to, from <= to ? 1 : -1);\n"
    "}\n"
    "static object[] UastSeqLength(double from, double to, double length) {\n"
    "    if (length < 0) throw new System.ArgumentException(\"'length.out' must be a non-negative number\");\n"
    "    int n = (int)System.Math.Ceiling(length);\n"
    "    object[] output = new object[n];\n"
    "    double by = (to - from) / (n - 1);\n"
    "    for (int i = 0; i < n; i++) output[i] = i == 0 ? from : i == n - 1 ? to : from + i * by;\n"
    "    return output;\n"
    "}\n"
    "static object[] UastSeqLen(double n) {\n"
    "    object[] output = new object[System.Math.Max(0, (int)System.Math.Floor(n))];\n"
    "    for (int i = 0; i < output.Length; i++) output[i] = (double)(i + 1);\n"
    "    return output;\n"
    "}\n"
    "static object[] UastRep(object[] x, double times, double each, double length) {\n"
    "    int e = (int)each;\n"
    "    int width = x.Length * e;\n"
    "    int count = length >= 0 ? (width > 0 ? (int)length : 0) : width * (int)times;\n"
    "    object[] output = new object[count];\n"
    "    for (int i = 0; i < count; i++) output[i] = x[(i % width) / e];\n"
    "    return output;\n"
    "}\n";

constexpr std::string_view kSequencesNim =
    "proc uastSeqBy(start, stop, by: float): seq[float] =\n"
    "  if by == 0.0 and start == stop: return @[start]\n"
    "  if by == 0.0 or (stop - start) / by < 0.0:\n"
    "    raise newException(ValueError, \"wrong sign in 'by' argument\")\n"
    "  let n = int(floor((stop - start) / by + 1e-10))\n"
    "  for i in 0 .. n:\n"
    "    let x = start + float(i) * by\n"
    "    result.add(if by > 0.0: min(x, stop) else: max(x, stop))\n"
    "\n"
    "proc uastSeqTo(start, stop: float): seq[float] =\n"
    "  uastSeqBy(start, stop, if start <= stop: 1.0 else: -1.0)\n"
    "\n"
    "proc uastSeqLength(start, stop, length: float): seq[float] =\n"
    "  if length < 0.0:\n"
    "    raise newException(ValueError, \"'length.out' must be a non-negative number\")\n"
    "  let n = int(ceil(length))\n"
    "  let by = (stop - start) / float(n - 1)\n"
    "  for i in 0 ..< n:\n"
    "    result.add(if i == 0: start elif i == n - 1: stop else: start + float(i) * by)\n"
    "\n"
    "proc uastSeqLen(n: float): seq[float] =\n"
    "  for i in 1 .. int(floor(n)):\n"
    "    result.add(float(i))\n"
    "\n"
    "proc uastRep[T](x: seq[T], times, each, length: float): seq[T] =\n"
    "  let e = int(each)\n"
    "  let base = x.len * e\n"
    "  let count = (if length >= 0.0: (if base > 0: int(length) else: 0) else: base * int(times))\n"
    "  for i in 0 ..< count:\n"
    "    result.add(x[(i mod base) div e])\n";

constexpr std::string_view kSequencesCpp =
    "#include <cmath>\n"
    "#include <algorithm>\n"
    "#include <stdexcept>\n"
    "[[maybe_unused]] static std::vector<double> uast_seq_by(double from, double to, double by) {\n"
    "    if (by == 0 && from == to) return {from};\n"
    "    if (by == 0 || (to - from) / by < 0) throw std::runtime_error(\"wrong sign in 'by' argument\");\n"
    "    const long n = static_cast<long>(std::floor((to - from) / by + 1e-10));\n"
    "    std::vector<double> out;\n"
    "    for (long i = 0; i <= n; ++i) {\n"
    "        const double x = from + static_cast<double>(i) * by;\n"
    "        out.push_back(by > 0 ? std::min(x, to) : std::max(x, to));\n"
    "    }\n"
    "    return out;\n"
    "}\n"
    "[[maybe_unused]] static std::vector<double> uast_seq_to(double from, double to) {\n"
    "    return uast_seq_by(from, to, from <= to ? 1 : -1);\n"
    "}\n"
    "[[maybe_unused]] static std::vector<double> uast_seq_length(double from, double to, double length) {\n"
    "    if (length < 0) throw std::runtime_error(\"'length.out' must be a non-negative number\");\n"
    "    const long n = static_cast<long>(std::ceil(length));\n"
    "    const double by = (to - from) / static_cast<double>(n - 1);\n"
    "    std::vector<double> out;\n"
    "    for (long i = 0; i < n; ++i) out.push_back(i == 0 ? from : i == n - 1 ? to : from + static_cast<double>(i) * by);\n"
    "    return out;\n"
    "}\n"
    "[[maybe_unused]] static std::vector<double> uast_seq_len(double n) {\n"
    "    std::vector<double> out;\n"
    "    for (double i = 1; i <= n; ++i) out.push_back(i);\n"
    "    return out;\n"
    "}\n"
    "template <typename T>\n"
    "[[maybe_unused]] static std::vector<T> uast_rep(const std::vector<T>& x, double times, double each, double length) {\n"
    "    const size_t e = static_cast<size_t>(each);\n"
    "    const size_t base = x.size() * e;\n"
    "    const size_t count = length >= 0 ? (base > 0 ? static_cast<size_t>(length) : 0) : base * static_cast<size_t>(times);\n"
    "    std::vector<T> out;\n"
    "    for (size_t i = 0; i < count; ++i) out.push_back(x[(i % base) / e]);\n"
    "    return out;\n"
    "}\n";

// The helper text of the target, or empty where it has none.
std::string_view helperText(L id) {
  switch (id) {
    case L::Python: return kSequencesPython;
    case L::Go: return kSequencesGo;
    case L::Java: return kSequencesJava;
    case L::Kotlin: return kSequencesKotlin;
    case L::CSharp: return kSequencesCSharp;
    case L::Nim: return kSequencesNim;
    case L::Cpp: return kSequencesCpp;
    default: break;
  }
  return "";
}

// The names each target calls its helpers by: seq_to, seq_by, seq_length,
// seq_len, rep.
struct helperNames {
  std::string_view to, by, length, len, rep;
};

std::optional<helperNames> namesOf(L id) {
  switch (id) {
    case L::Python:
    case L::Rust:
    case L::Cpp: return helperNames{"uast_seq_to", "uast_seq_by", "uast_seq_length", "uast_seq_len", "uast_rep"};
    case L::Go:
    case L::Kotlin:
    case L::Nim: return helperNames{"uastSeqTo", "uastSeqBy", "uastSeqLength", "uastSeqLen", "uastRep"};
    case L::Java: return helperNames{"UastSeq.to", "UastSeq.by", "UastSeq.length", "UastSeq.len", "UastSeq.rep"};
    case L::CSharp: return helperNames{"UastSeqTo", "UastSeqBy", "UastSeqLength", "UastSeqLen", "UastRep"};
    default: break;
  }
  return std::nullopt;
}

// A number argument as the helpers take it: a double.
std::string asDouble(L id, const std::string& text) {
  switch (id) {
    case L::Rust: return "((" + text + ") as f64)";
    case L::Kotlin: return "(" + text + ").toDouble()";
    case L::CSharp: return "System.Convert.ToDouble(" + text + ")";
    case L::Nim: return "float(" + text + ")";
    default: break;
  }
  return text;
}

// How many signs a number constant may carry (- -2).
constexpr int kMaxSigns = 4;

// The number constant node `id` stands for (2, 2L, -0.5), if it is one.
std::optional<double> numberConstant(const uastExecutionGraph& graph, int64_t id, int depth = 0) {
  const universalDecodedCommon* c = graph.decoded(id);
  if (c == nullptr) return std::nullopt;
  if (c->Kind == "unary" && unicode::TrimSpace(c->Operation.Operator) == "-") {
    if (depth >= kMaxSigns) return std::nullopt;
    Result<std::optional<int64_t>> operand = graph.firstChild(id, {"value", "operand"});
    if (!operand.ok() || !*operand) return std::nullopt;
    std::optional<double> inner = numberConstant(graph, **operand, depth + 1);
    if (!inner) return std::nullopt;
    return -*inner;
  }
  if (c->Kind != "literal") return std::nullopt;
  const std::string& kind = c->Operation.LiteralKind;
  if (kind == "string" || kind == "boolean" || kind == "null" || kind == "na" || kind == "missing") return std::nullopt;
  std::string text(unicode::TrimSpace(c->Operation.Text));
  if (text.ends_with('L')) text.pop_back();
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

// The constant elements of node `id`: a number constant or a c() of them.
std::optional<std::vector<double>> constantElements(const uastExecutionGraph& graph, int64_t id) {
  if (std::optional<double> single = numberConstant(graph, id)) return std::vector<double>{*single};
  const universalDecodedCommon* c = graph.decoded(id);
  if (c == nullptr || c->Kind != "call") return std::nullopt;
  Result<std::optional<int64_t>> callee = graph.oneRelationNode(id, "call.calls", false);
  if (!callee.ok() || !*callee) return std::nullopt;
  const universalDecodedCommon* named = graph.decoded(**callee);
  if (named == nullptr || named->Kind != "identifier" || named->Name != "c") return std::nullopt;
  std::vector<double> out;
  for (const universalChild& a : graph.many(id, "argument")) {
    if (a.Meta.Missing || !a.Meta.Name.empty()) return std::nullopt;
    std::optional<double> value = numberConstant(graph, a.ID);
    if (!value) return std::nullopt;
    out.push_back(*value);
  }
  return out;
}

// The shortest text that reads back as `value`.
std::string numberText(double value) {
  std::array<char, 32> buffer{};
  auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  if (ec != std::errc()) return Sprintf("%.17g", value);
  return std::string(buffer.data(), end);
}

// The arguments of a call bound to the parameters of R's function: for each
// parameter, the index of the given argument bound to it, if any.
Result<std::vector<std::optional<std::size_t>>> boundParameters(std::string_view name,
                                                                const std::vector<builtinParameter>& parameters,
                                                                const std::vector<givenArgument>& given) {
  // Every parameter taken as a value with a marked default: the plan then
  // tells, parameter by parameter, which argument it took.
  std::vector<builtinParameter> open = parameters;
  for (builtinParameter& p : open) {
    p.setting = false;
    p.fallback = std::string("\x01");
  }
  QM_TRY_ASSIGN(builtinArgumentPlan plan, planBuiltinArguments(name, open, given));
  std::vector<std::optional<std::size_t>> out(parameters.size());
  for (std::size_t k = 0; k < plan.values.size() && k < out.size(); ++k) out[k] = plan.values[k].given;
  return out;
}

}  // namespace

bool sequenceFunction(std::string_view name) {
  return name == "seq" || name == "seq_len" || name == "seq_along" || name == "rep";
}

Result<std::vector<double>> constantSequence(double from, double to, std::optional<double> by,
                                             std::optional<double> length) {
  std::vector<double> out;
  if (length) {
    if (*length < 0) return Error::New("'length.out' must be a non-negative number");
    const double n = std::ceil(*length);
    if (n > kMaxConstantElements) return Errorf("a sequence of %g elements", n);
    const double step = (to - from) / (n - 1);
    for (double i = 0; i < n; ++i) out.push_back(i == 0 ? from : i == n - 1 ? to : from + i * step);
    return out;
  }
  const double step = by ? *by : (from <= to ? 1 : -1);
  if (step == 0 && from == to) return std::vector<double>{from};
  if (step == 0 || (to - from) / step < 0) return Error::New("wrong sign in 'by' argument");
  const double n = std::floor((to - from) / step + 1e-10);
  if (!(n < kMaxConstantElements)) return Errorf("a sequence of %g elements", n + 1);
  for (double i = 0; i <= n; ++i) {
    const double x = from + i * step;
    out.push_back(step > 0 ? std::min(x, to) : std::max(x, to));
  }
  return out;
}

std::vector<double> constantRepetition(const std::vector<double>& x, double times, double each,
                                       std::optional<double> length) {
  const std::size_t e = each > 0 ? static_cast<std::size_t>(each) : 0;
  const std::size_t base = x.size() * e;
  std::size_t count = base * static_cast<std::size_t>(times > 0 ? times : 0);
  if (length) count = base > 0 && *length > 0 ? static_cast<std::size_t>(*length) : 0;
  std::vector<double> out;
  for (std::size_t i = 0; i < count; ++i) out.push_back(x[(i % base) / e]);
  return out;
}

Result<std::optional<std::string>> nativeSequenceCall(targetGen& g, const uastExecutionGraph& graph, int64_t id,
                                                      std::string_view name, const std::vector<std::string>& args) {
  using Written = std::optional<std::string>;
  std::optional<L> target = LanguageNamed(g.target);
  if (!g.nativeDirect || !target || *target == L::R || !sequenceFunction(name)) return Written();
  const std::vector<builtinParameter>* parameters = builtinParameters(name);
  const std::vector<universalChild>& children = graph.many(id, "argument");
  if (parameters == nullptr || children.size() != args.size()) return Written();
  std::vector<givenArgument> given;
  for (const universalChild& child : children) given.push_back({child.Meta.Name, child.Meta.Missing});
  Result<std::vector<std::optional<std::size_t>>> bound = boundParameters(name, *parameters, given);
  if (!bound.ok()) return Errorf("DIRECT_NATIVE_UNAVAILABLE: %w", bound.error());
  // The argument of each parameter by its name.
  std::map<std::string, std::size_t, std::less<>> at;
  for (std::size_t k = 0; k < parameters->size(); ++k) {
    if ((*bound)[k]) at[(*parameters)[k].name] = *(*bound)[k];
  }
  auto has = [&](std::string_view p) { return at.contains(p); };
  auto text = [&](std::string_view p) { return args[at.find(p)->second]; };
  auto node = [&](std::string_view p) { return children[at.find(p)->second].ID; };
  auto constant = [&](std::string_view p) -> std::optional<double> {
    return has(p) ? numberConstant(graph, node(p)) : std::nullopt;
  };
  const bool c = *target == L::C;
  std::optional<helperNames> names = namesOf(*target);
  if (!c && (!names || (*target != L::Rust && helperText(*target).empty()))) return emission::noNativeForm(g, name);
  auto require = [&](bool repetition) {
    if (*target == L::Rust) {
      g.requireHelper(repetition ? "helper.native.rep" : "helper.native.seq",
                      std::string(repetition ? kRustRep : kSequencesRust));
      return;
    }
    if (*target == L::Nim) g.requireHelper("helper.native.import_math", "import math\n");
    g.requireHelper("helper.native.seq", std::string(helperText(*target)));
  };
  auto number = [&](std::string_view p) { return asDouble(*target, text(p)); };
  auto call = [&](std::string_view helper, const std::vector<std::string>& values) {
    require(false);
    return std::string(helper) + "(" + Join(values, ", ") + ")";
  };
  // C: a fixed array of the constant elements.
  auto cArray = [&](const Result<std::vector<double>>& values) -> Result<Written> {
    if (!values.ok()) return emission::noNativeForm(g, Sprintf("%s over these constants (%s)", name, values.error().Text()));
    if (values->empty()) return emission::noNativeForm(g, Sprintf("%s giving no elements", name));
    std::vector<std::string> items;
    for (double v : *values) items.push_back(numberText(v));
    return Written("(double[]){" + Join(items, ", ") + "}");
  };
  // 1 to the length of vector `vector` (node `vectorID`).
  auto along = [&](const std::string& vector, int64_t vectorID) -> Result<Written> {
    if (c) {
      std::optional<std::vector<double>> elements = constantElements(graph, vectorID);
      if (!elements) return emission::noNativeForm(g, "seq_along of other than constants");
      return cArray(constantSequence(1, static_cast<double>(elements->size()), std::nullopt, std::nullopt));
    }
    std::optional<std::string> length = nativeLengthExpression(g.target, vector, cVectorCount(g, vector));
    if (!length) return emission::noNativeForm(g, "seq_along");
    return Written(call(names->len, {asDouble(*target, *length)}));
  };

  if (name == "seq_len") {
    if (!has("length.out") || at.size() != 1) return emission::noNativeForm(g, "seq_len without its count");
    if (c) {
      std::optional<double> n = constant("length.out");
      if (!n || *n < 0) return emission::noNativeForm(g, "seq_len of other than a count constant");
      if (*n < 1) return emission::noNativeForm(g, "seq_len giving no elements");
      return cArray(constantSequence(1, std::floor(*n), std::nullopt, std::nullopt));
    }
    return Written(call(names->len, {number("length.out")}));
  }
  if (name == "seq_along") {
    if (!has("along.with") || at.size() != 1) return emission::noNativeForm(g, "seq_along without its vector");
    return along(text("along.with"), node("along.with"));
  }
  if (name == "seq") {
    if (has("along.with")) {
      if (at.size() != 1) return emission::noNativeForm(g, "seq with along.with and other arguments");
      return along(text("along.with"), node("along.with"));
    }
    const bool by = has("by");
    const bool length = has("length.out");
    if (!has("from") && !has("to")) return emission::noNativeForm(g, "seq without from and to");
    // seq(n): 1:n; seq(v) of a vector: 1 to its length.
    if (has("from") && at.size() == 1) {
      if (uastVectorValued(g, graph, node("from"))) return along(text("from"), node("from"));
      if (c) {
        std::optional<double> n = constant("from");
        if (!n) return emission::noNativeForm(g, "seq of other than constants");
        return cArray(constantSequence(1, *n, std::nullopt, std::nullopt));
      }
      return Written(call(names->to, {asDouble(*target, "1"), number("from")}));
    }
    if (!has("from") || !has("to")) return emission::noNativeForm(g, "seq without both from and to");
    if (by && length) return emission::noNativeForm(g, "seq with both by and length.out");
    for (std::string_view p : {"from", "to", "by", "length.out"}) {
      if (has(p) && uastVectorValued(g, graph, node(p))) return emission::noNativeForm(g, Sprintf("seq with a vector %s", p));
    }
    if (c) {
      std::optional<double> from = constant("from");
      std::optional<double> to = constant("to");
      std::optional<double> step = constant("by");
      std::optional<double> count = constant("length.out");
      if (!from || !to || (by && !step) || (length && !count)) return emission::noNativeForm(g, "seq of other than constants");
      return cArray(constantSequence(*from, *to, step, count));
    }
    if (by) return Written(call(names->by, {number("from"), number("to"), number("by")}));
    if (length) return Written(call(names->length, {number("from"), number("to"), number("length.out")}));
    return Written(call(names->to, {number("from"), number("to")}));
  }

  // rep(x, times, length.out, each)
  if (!has("x")) return emission::noNativeForm(g, "rep without its value");
  for (std::string_view p : {"times", "length.out", "each"}) {
    if (!has(p)) continue;
    if (uastVectorValued(g, graph, node(p))) return emission::noNativeForm(g, Sprintf("rep with a vector %s", p));
    const universalDecodedCommon* d = graph.decoded(node(p));
    if (d != nullptr && d->Kind == "identifier" && d->Name == "NA") {
      return emission::noNativeForm(g, Sprintf("rep with %s = NA", p));
    }
  }
  if (c) {
    std::optional<std::vector<double>> x = constantElements(graph, node("x"));
    std::optional<double> times = has("times") ? constant("times") : std::optional<double>(1);
    std::optional<double> each = has("each") ? constant("each") : std::optional<double>(1);
    std::optional<double> length = constant("length.out");
    if (!x || !times || !each || (has("length.out") && !length) || *times < 0 || *each < 0 || (length && *length < 0)) {
      return emission::noNativeForm(g, "rep of other than constants");
    }
    const double count = length ? *length : static_cast<double>(x->size()) * std::floor(*times) * std::floor(*each);
    if (count > kMaxConstantElements) return emission::noNativeForm(g, "rep of more elements than a constant array holds");
    return cArray(constantRepetition(*x, std::floor(*times), std::floor(*each), length));
  }
  // The vector repeated: a single value becomes a vector of one element.
  const int64_t xID = node("x");
  std::string x = text("x");
  const bool vector = uastVectorValued(g, graph, xID);
  const nativeKind element = vector ? nativeElementKind(g, graph, xID) : nativeValueKind(g, graph, xID);
  if (*target == L::Java || *target == L::Go || *target == L::Cpp) {
    // Their vectors are typed by their elements: numbers or texts only.
    if (element != nativeKind::number && element != nativeKind::text) {
      return emission::noNativeForm(g, "rep of a value whose elements are not all numbers or all texts");
    }
  }
  if (!vector) {
    const bool textual = element == nativeKind::text;
    switch (*target) {
      case L::Python: x = "[" + x + "]"; break;
      case L::Go: x = std::string(textual ? "[]string{" : "[]float64{") + x + "}"; break;
      case L::Rust: x = "vec![" + x + "]"; break;
      case L::Java: x = std::string(textual ? "new String[]{" : "new double[]{") + x + "}"; break;
      case L::Kotlin: x = "listOf(" + x + ")"; break;
      case L::CSharp: x = "new object[]{" + x + "}"; break;
      case L::Nim: x = "@[" + x + "]"; break;
      case L::Cpp: x = std::string(textual ? "std::vector<std::string>{" : "std::vector<double>{") + x + "}"; break;
      default: return emission::noNativeForm(g, name);
    }
  }
  if (*target == L::Rust) x = "&(" + x + ")";
  const std::string times = has("times") ? number("times") : asDouble(*target, "1");
  const std::string each = has("each") ? number("each") : asDouble(*target, "1");
  const std::string length = has("length.out") ? number("length.out") : asDouble(*target, "-1");
  require(true);
  return Written(std::string(names->rep) + "(" + x + ", " + times + ", " + each + ", " + length + ")");
}

}  // namespace qm
