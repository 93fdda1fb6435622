// Canonical operations, direct native calls and exact typed integer
// operations.
#include "backend/codegen/native/operation_emission.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <utility>

#include "backend/codegen/native/exact_integer_forms.h"
#include "backend/codegen/native/expression_emission.h"
#include "backend/codegen/analysis/native_value_kinds.h"
#include "backend/codegen/assembly/generator_primitives.h"
#include "backend/codegen/printed/go_float_text.h"
#include "backend/codegen/printed/go_slice_text.h"
#include "backend/codegen/native/native_fast_paths.h"
#include "backend/codegen/native/native_text.h"
#include "backend/codegen/printed/python_float_text.h"
#include "backend/codegen/runtime/operator_lowering.h"
#include "backend/codegen/printed/r_digits.h"
#include "backend/codegen/printed/shown_number_text.h"
#include "backend/codegen/printed/source_truth_text.h"
#include "backend/codegen/capability/target_spec.h"
#include "backend/semantic/implementation_matrix.h"
#include "backend/semantic/typed_operation.h"
#include "lang/language.h"
#include "support/format.h"
#include "support/unicode.h"

namespace qm {

using unicode::ToLower;
using unicode::TrimSpace;

namespace {

using L = LanguageId;
using Graph = uastExecutionGraph;

struct NamedOperator {
  std::string_view name;
  std::string_view op;
};

constexpr std::array<NamedOperator, 24> kCanonicalOperators{{
    {"add", "+"},          {"subtract", "-"},       {"multiply", "*"},       {"divide", "/"},
    {"remainder", "%%"},   {"floor_divide", "%/%"}, {"equal", "=="},         {"not_equal", "!="},
    {"less_than", "<"},    {"less_or_equal", "<="}, {"greater_than", ">"},   {"greater_or_equal", ">="},
    {"logical_and", "&&"}, {"logical_or", "||"},    {"logical_not", "!"},    {"negate", "-"},
    {"identity", "+"},     {"power", "**"},         {"numeric.power", "**"}, {"bit_and", "&"},
    {"bit_or", "|"},       {"bit_xor", "^"},        {"shift_left", "<<"},    {"shift_right", ">>"},
}};

constexpr std::array<NamedOperator, 10> kTypedOperators{{
    {"integer.add", "+"},
    {"integer.subtract", "-"},
    {"integer.multiply", "*"},
    {"integer.divide", "/"},
    {"integer.equal", "=="},
    {"integer.not_equal", "!="},
    {"integer.less", "<"},
    {"integer.less_equal", "<="},
    {"integer.greater", ">"},
    {"integer.greater_equal", ">="},
}};

template <std::size_t N>
std::string_view lookup(const std::array<NamedOperator, N>& table, std::string_view name) {
  for (const NamedOperator& row : table) {
    if (row.name == name) return row.op;
  }
  return {};
}

bool wordConnectives(std::string_view target) {
  return IsLanguage(target, L::Python) || IsLanguage(target, L::Nim) || IsLanguage(target, L::Zig);
}

// A binary operation dispatched by name, its operands bound to temporaries
// first unless both are effect-free.
[[gnu::noinline]] Result<std::string> dispatchBinary(targetGen& g, const Graph& graph, std::string_view op,
                                                     int64_t leftNode, int64_t rightNode, std::string a,
                                                     std::string b) {
  const std::string name = "__binary_" + std::string(op);
  if (uastEffectFree(g, graph, leftNode) && uastEffectFree(g, graph, rightNode)) {
    return nativeDispatch(g, name, {std::move(a), std::move(b)});
  }
  const std::string lt = g.freshName("left");
  const std::string rt = g.freshName("right");
  g.cValues.insert(lt);
  g.cValues.insert(rt);
  QM_TRY_ASSIGN(std::string d, nativeDispatch(g, name, {lt, rt}));
  return g.letExpression({{lt, std::move(a)}, {rt, std::move(b)}}, d);
}

// Text that reads as a string or boolean constant.
bool textLike(std::string_view arg) {
  std::string_view t = TrimSpace(arg);
  return t.starts_with('"') || t.starts_with('\'') || t == "true" || t == "false";
}

// A truth constant: a vector of them only is one of truth values.
bool truthConstant(std::string_view arg) {
  std::string_view t = TrimSpace(arg);
  return t == "true" || t == "false";
}

bool quoted(std::string_view arg) {
  std::string_view t = TrimSpace(arg);
  return t.starts_with('"');
}

bool isMathFunction(std::string_view n) {
  for (std::string_view f :
       {"abs", "cos", "exp", "log", "sin", "tan", "sqrt", "floor", "log10", "round", "trunc", "ceiling"}) {
    if (n == f) return true;
  }
  return false;
}

// `n` with its first letter in upper case, "Ceil" for ceiling.
std::string capitalised(std::string_view n) {
  if (n == "ceiling") return "Ceil";
  std::string out(n);
  if (!out.empty() && out[0] >= 'a' && out[0] <= 'z') out[0] = static_cast<char>(out[0] - 'a' + 'A');
  return out;
}

// R's round takes a half to the even neighbour (round(2.5) is 2, round(-3.5)
// is -4); each target's spelling of that rounding, or "" where the target
// has none of its own (the call then goes through the runtime).
std::string evenRounding(L id, const std::string& arg) {
  switch (id) {
    case L::R:
    case L::Julia:
    case L::Python: return "round(" + arg + ")";
    case L::C: return "nearbyint(" + arg + ")";
    case L::Cpp: return "std::nearbyint(" + arg + ")";
    case L::Go: return "math.RoundToEven(" + arg + ")";
    // Mono's compiler folds Math.Round of a constant half away from zero;
    // the named mode is kept.
    case L::CSharp: return "Math.Round(" + arg + ", MidpointRounding.ToEven)";
    case L::Java:
    case L::Kotlin: return "Math.rint(" + arg + ")";
    case L::Swift: return "(" + arg + ").rounded(.toNearestOrEven)";
    // A half rounds away from zero: the even neighbour is twice the rounded half.
    case L::Rust:
      return "{ let v: f64 = (" + arg + ") as f64; let r = v.round(); if (r - v).abs() == 0.5 { 2.0 * (v / 2.0).round() } else { r } }";
    case L::Nim:
    case L::Zig: return "";
  }
  return "";
}

std::string mathCall(L id, std::string_view n, std::string_view x) {
  const std::string arg(x);
  if (n == "trunc") return nativeTruncation(Info(id).name, x).value_or("");
  if (n == "round") return evenRounding(id, arg);
  const std::string_view ceil = n == "ceiling" ? std::string_view("ceil") : n;
  switch (id) {
    case L::R: return std::string(n) + "(" + arg + ")";
    // Nim's natural logarithm is ln; its log takes a base.
    case L::Nim: return std::string(n == "log" ? "ln" : ceil) + "(" + arg + ")";
    case L::Julia: return std::string(ceil) + "(" + arg + ")";
    // Python's abs and round are built in; the others live in its math
    // module.
    case L::Python:
      if (n == "abs" || n == "round") return std::string(n) + "(" + arg + ")";
      return "math." + std::string(n == "ceiling" ? "ceil" : n) + "(" + arg + ")";
    case L::C:
    case L::Cpp: {
      std::string_view spelled = n == "abs" ? "fabs" : n == "ceiling" ? "ceil" : n;
      return std::string(spelled) + "(" + arg + ")";
    }
    case L::Swift: return std::string(n == "ceiling" ? "ceil" : n) + "(" + arg + ")";
    case L::Go: return "math." + capitalised(n) + "(" + arg + ")";
    case L::CSharp: return "Math." + (n == "ceiling" ? std::string("Ceiling") : capitalised(n)) + "(" + arg + ")";
    case L::Java:
    case L::Kotlin: return "Math." + std::string(ceil) + "(" + arg + ")";
    // The builtins of a float (std.math.sqrt of an integer constant is the
    // integer square root): the argument is an f64 first.
    case L::Zig: {
      const std::string_view builtin = n == "abs" ? "fabs" : n == "ceiling" ? "ceil" : n;
      return "@" + std::string(builtin) + "(@as(f64, " + arg + "))";
    }
    // A float literal has no type of its own until used: the method call
    // needs one.
    case L::Rust: {
      // Rust's log takes a base; the natural logarithm is ln.
      const std::string_view method = n == "ceiling" ? "ceil" : n == "log" ? "ln" : n;
      return "((" + arg + ") as f64)." + std::string(method) + "()";
    }
  }
  return "";
}

std::string combineCall(L id, const std::vector<std::string>& args) {
  const std::string a = Join(args, ", ");
  // An empty vector takes the element type of numbers, where the target
  // cannot infer one from an empty literal.
  if (args.empty()) {
    switch (id) {
      case L::Nim: return "newSeq[float]()";
      case L::Kotlin: return "listOf<Double>()";
      case L::Swift: return "[Double]()";
      case L::Julia: return "Float64[]";
      case L::Rust: return "Vec::<f64>::new()";
      default: break;
    }
  }
  switch (id) {
    case L::C:
      if (args.empty()) return "((double*)0)";
      // A vector of string constants is an array of texts.
      if (std::all_of(args.begin(), args.end(), quoted)) return "(const char*[]){" + a + "}";
      // And one of truth constants an array of bools.
      if (std::all_of(args.begin(), args.end(), truthConstant)) return "(bool[]){" + a + "}";
      for (const std::string& arg : args) {
        if (textLike(arg)) return "";
      }
      return "(double[]){" + a + "}";
    case L::R: return "c(" + a + ")";
    case L::Go:
      // A vector of string constants is a slice of texts, which the
      // ordering helpers and a loop's text variable take.
      if (!args.empty() && std::all_of(args.begin(), args.end(), quoted)) return "[]string{" + a + "}";
      // One of truth constants is a slice of truth values, whose elements
      // a condition tests as they are.
      if (!args.empty() && std::all_of(args.begin(), args.end(), truthConstant)) return "[]bool{" + a + "}";
      for (const std::string& arg : args) {
        if (textLike(arg) || TrimSpace(arg) == "nil") return "[]any{" + a + "}";
      }
      return "[]float64{" + a + "}";
    // A vector of string constants holds texts, one of numbers doubles;
    // any other mix stays a vector of runtime values.
    case L::Cpp:
      if (!args.empty() && std::all_of(args.begin(), args.end(), quoted)) return "std::vector<std::string>{" + a + "}";
      if (!args.empty() && std::all_of(args.begin(), args.end(), truthConstant)) return "std::vector<bool>{" + a + "}";
      if (args.empty() || std::any_of(args.begin(), args.end(), textLike)) return "std::vector<RValue>{" + a + "}";
      return "std::vector<double>{" + a + "}";
    case L::Nim: return "@[" + a + "]";
    case L::Zig: return "[_]f64{" + a + "}";
    // A vector of string constants is an array of texts; one mixing texts
    // with other values has no native form.
    case L::Java:
      if (!args.empty() && std::all_of(args.begin(), args.end(), quoted)) return "new String[]{" + a + "}";
      if (!args.empty() && std::all_of(args.begin(), args.end(), truthConstant)) return "new boolean[]{" + a + "}";
      for (const std::string& arg : args) {
        if (textLike(arg)) return "";
      }
      return "new double[]{" + a + "}";
    case L::Rust: return "vec![" + a + "]";
    case L::Julia:
    case L::Swift:
    case L::Python: return "[" + a + "]";
    case L::CSharp: return "new object[]{" + a + "}";
    case L::Kotlin: return "listOf(" + a + ")";
  }
  return "";
}

// Rust writes a value by its Debug form, which quotes a text: a string
// constant, a joined text (format!), a Go float64's text, a float's text
// in its source's style or a number's shown text prints by its Display
// form, as its characters, and so does every value of R's cat.
std::string rustPlaceholder(std::string_view arg, bool lineEnd) {
  const std::string_view t = TrimSpace(arg);
  return !lineEnd || t.starts_with('"') || t.starts_with("format!(") || t.starts_with("go_float_text(") ||
                 t.starts_with("uast_float_styled(") || rDigitsCall(t) || shownNumberCall(t)
             ? "{}"
             : "{:?}";
}

// A print of `args` on one line, one blank between each two; `lineEnd`
// false is R's cat, which writes the same without ending the line (a text
// without its quotes, in the targets that quote a printed text).
std::string printCall(L id, const std::vector<std::string>& given, bool lineEnd) {
  // cat() writes nothing: an empty text stands for it.
  const std::vector<std::string> args = given.empty() && !lineEnd ? std::vector<std::string>{"\"\""} : given;
  const std::string a = Join(args, ", ");
  const std::string end = lineEnd ? "\\n" : "";
  switch (id) {
    case L::C: {
      if (args.empty()) return "printf(\"\\n\")";
      // A string constant prints with %s; every other value as a double.
      std::string format;
      std::string values;
      std::size_t shown = 0;
      for (std::size_t i = 0; i < args.size(); ++i) {
        if (i > 0) {
          format += ' ';
          values += ", ";
        }
        if (quoted(args[i]) || TrimSpace(args[i]).starts_with("uast_paste(") ||
            TrimSpace(args[i]).starts_with("uast_format(") || rDigitsCall(args[i])) {
          format += "%s";
          values += cShownText(args[i], false, shown);
        } else {
          format += "%g";
          values += "(double)(" + args[i] + ")";
        }
      }
      return cReleasingPrint("printf(\"" + format + end + "\", " + values + ")", shown);
    }
    case L::R: return (lineEnd ? "print(" : "cat(") + a + ")";
    case L::Go: {
      if (lineEnd) return "fmt.Println(" + a + ")";
      // fmt.Print puts a blank only between two operands that are no texts.
      return "fmt.Print(" + Join(args, ", \" \", ") + ")";
    }
    case L::Cpp: return (lineEnd ? "uast_print(" : "uast_cat(") + a + ")";
    case L::Swift:
    case L::Python: return "print(" + a + (lineEnd ? "" : id == L::Swift ? ", terminator: \"\"" : ", end=\"\"") + ")";
    default: break;
  }
  if (args.size() < 2) {
    switch (id) {
      case L::Nim: return (lineEnd ? "echo " : "stdout.write ") + a;
      case L::Zig: return "uastWrite(uastPaste(.{" + a + (lineEnd ? ", \"\\n\"" : "") + "}))";
      case L::Java: return (lineEnd ? "System.out.println(" : "System.out.print(") + a + ")";
      case L::Rust: return (lineEnd ? "println!(\"" : "print!(\"") + rustPlaceholder(a, lineEnd) + "\", " + a + ");";
      case L::Julia: return (lineEnd ? "println(" : "print(") + a + ")";
      case L::CSharp: return (lineEnd ? "Console.WriteLine(" : "Console.Write(") + a + ")";
      case L::Kotlin: return (lineEnd ? "println(" : "print(") + a + ")";
      default: return "";
    }
  }
  // Several values print on one line, one blank between each two, as a
  // print of several values does in the languages that have one; the
  // single-value forms above would take the first value as a format or
  // refuse the others.
  std::string spaced;
  std::string placeholders;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i > 0) {
      spaced += id == L::Java ? " + \" \" + " : ", \" \", ";
      placeholders += ' ';
    }
    spaced += id == L::Java ? "(" + args[i] + ")" : args[i];
    placeholders += id != L::Rust ? "{any}" : rustPlaceholder(args[i], lineEnd);
  }
  switch (id) {
    case L::Nim: return (lineEnd ? "echo " : "stdout.write ") + spaced;
    case L::Julia: return (lineEnd ? "println(" : "print(") + spaced + ")";
    case L::Java: return (lineEnd ? "System.out.println(" : "System.out.print(") + spaced + ")";
    case L::Zig: return "uastWrite(uastPaste(.{" + spaced + (lineEnd ? ", \"\\n\"" : "") + "}))";
    case L::Rust: return (lineEnd ? "println!(\"" : "print!(\"") + placeholders + "\", " + a + ");";
    case L::CSharp:
      return (lineEnd ? "Console.WriteLine" : "Console.Write") + std::string("(string.Join(\" \", new object[]{") + a +
             "}))";
    case L::Kotlin: return (lineEnd ? "println(" : "print(") + std::string("listOf(") + a + ").joinToString(\" \"))";
    default: return "";
  }
}

std::string indexStore(L id, const std::vector<std::string>& args) {
  const std::string& c = args[0];
  const std::string& i = args[1];
  const std::string& v = args[2];
  std::string index;
  switch (id) {
    case L::Julia: return "(" + c + "[Int(" + i + ")] = " + v + ")";
    case L::R: return "";
    case L::Rust: index = "(" + i + " as usize) - 1"; break;
    case L::Swift: index = "Int(" + i + ") - 1"; break;
    case L::Kotlin: index = "(" + i + ").toInt() - 1"; break;
    // C, Java and C# have no functional cast; Zig converts with a builtin.
    case L::C:
    case L::Java:
    case L::CSharp: index = "(int)(" + i + ") - 1"; break;
    case L::Zig: index = "@as(usize, @intFromFloat(" + i + ")) - 1"; break;
    case L::Go:
    case L::Cpp:
    case L::Nim: index = "int(" + i + ") - 1"; break;
    // An assignment is a statement in Python: in parentheses it does not parse.
    case L::Python: return c + "[int(" + i + ") - 1] = " + v;
  }
  return "(" + c + "[" + index + "] = " + v + ")";
}

std::string makeFloat64(L id, std::string_view x) {
  const std::string a(x);
  switch (id) {
    case L::Go: return "make([]float64, int(" + a + "))";
    case L::Cpp: return "std::vector<double>(" + a + ")";
    case L::Nim: return "newSeq[float64](" + a + ")";
    case L::Java:
    case L::CSharp: return "new double[" + a + "]";
    case L::Rust: return "vec![0.0; " + a + "]";
    case L::Julia: return "zeros(Float64, " + a + ")";
    case L::Swift: return "Array(repeating: 0.0, count: " + a + ")";
    case L::Kotlin: return "MutableList(" + a + ") { 0.0 }";
    case L::Python: return "[0.0] * int(" + a + ")";
    case L::C:
    case L::R:
    case L::Zig: return "";
  }
  return "";
}

// The runtime call of a typed operation over operand texts.
Result<std::string> typedRuntimeForm(std::string_view target, const SemanticOperation& op,
                                     const std::vector<std::string>& operands) {
  const TargetSpec* spec = targetSpec(target);
  if (spec == nullptr || spec->TypedOperations.Form == "unsupported") {
    return Errorf("no typed operation specification for target %q", target);
  }
  const TargetTypedOperationSpec& t = spec->TypedOperations;
  const bool isSigned = op.Type.Signed.value_or(false);
  const long long bits = op.Type.Bits;
  const long long count = static_cast<long long>(operands.size());
  if (t.Form == "c") {
    const std::string payload = operands.empty() ? "NULL" : "(RValue[]){" + Join(operands, ", ") + "}";
    return Sprintf("%s(%q, %d, %d, %q, %s, %d)", t.Runtime, op.Name, bits, isSigned ? 1 : 0, op.Text, payload, count);
  }
  return Sprintf("%s(%q, %d, %s, %q, %s%s%s)", t.Runtime, op.Name, bits, isSigned ? t.SignedTrue : t.SignedFalse,
                 op.Text, t.ArgumentsOpen, Join(operands, ", "), t.ArgumentsClose);
}

// The native form of r and cpp over emitted operands, when there is one.
std::optional<std::string> typedNativeForm(bool r, const SemanticOperation& op,
                                           const std::vector<std::string>& operands) {
  const std::string_view infix = lookup(kTypedOperators, op.Name);
  if (!infix.empty() && operands.size() == 2) {
    return "(" + operands[0] + " " + std::string(infix) + " " + operands[1] + ")";
  }
  if (op.Name == "integer.negate" && operands.size() == 1) return "(-" + operands[0] + ")";
  if ((op.Name == "integer.convert" || op.Name == "integer.value") && operands.size() == 1) return operands[0];
  if (op.Name == "integer.literal") return r ? nativeLiteral("r", "integer", op.Text) : op.Text;
  return std::nullopt;
}

// Whether `text` is a decimal integer without sign that fits 64 bits
// unsigned (at most 19 digits, so no comparison of texts is needed).
bool decimalDigits(std::string_view text) {
  if (text.empty() || text.size() > 19) return false;
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Whether `typedNativeForm` answers for this operation and operand count.
bool hasTypedNativeForm(const SemanticOperation& op, std::size_t count) {
  if (!lookup(kTypedOperators, op.Name).empty() && count == 2) return true;
  if ((op.Name == "integer.negate" || op.Name == "integer.convert" || op.Name == "integer.value") && count == 1) {
    return true;
  }
  return op.Name == "integer.literal";
}

}  // namespace

std::string combineVectors(std::string_view target, const std::vector<std::string>& args,
                           const std::vector<bool>& vectors) {
  std::optional<L> id = LanguageNamed(target);
  if (!id || args.size() != vectors.size()) return "";
  if (std::find(vectors.begin(), vectors.end(), true) == vectors.end()) return combineCall(*id, args);
  for (const std::string& arg : args) {
    if (textLike(arg) || TrimSpace(arg) == "nil") return "";
  }
  // The parts in order: each vector alone, each run of single values
  // together.
  struct Part {
    bool vector;
    std::vector<std::string> items;
  };
  std::vector<Part> parts;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (vectors[i] || parts.empty() || parts.back().vector) parts.push_back({vectors[i], {}});
    parts.back().items.push_back(args[i]);
  }
  // Each part as a vector of the target, joined by `glue`.
  auto joined = [&](auto single, std::string_view glue) {
    std::vector<std::string> texts;
    for (const Part& p : parts) texts.push_back(p.vector ? p.items[0] : single(Join(p.items, ", ")));
    return Join(texts, glue);
  };
  switch (*id) {
    case L::R: return "c(" + Join(args, ", ") + ")";
    case L::Python: {
      std::vector<std::string> items;
      for (std::size_t i = 0; i < args.size(); ++i) items.push_back(vectors[i] ? "*" + args[i] : args[i]);
      return "[" + Join(items, ", ") + "]";
    }
    case L::Go: {
      // Appended to a fresh slice, so that no vector shares its elements
      // with the result.
      std::string out = "[]float64{}";
      for (const Part& p : parts) {
        out = "append(" + out + ", " + (p.vector ? p.items[0] + "..." : Join(p.items, ", ")) + ")";
      }
      return out;
    }
    case L::Rust:
      return "[" + joined([](const std::string& a) { return "vec![" + a + "]"; }, ", ") + "].concat()";
    case L::Nim: return "(" + joined([](const std::string& a) { return "@[" + a + "]"; }, " & ") + ")";
    case L::Kotlin: return "(" + joined([](const std::string& a) { return "listOf(" + a + ")"; }, " + ") + ")";
    case L::Swift: return "(" + joined([](const std::string& a) { return "[" + a + "]"; }, " + ") + ")";
    case L::Julia: return "vcat(" + Join(args, ", ") + ")";
    case L::Java: {
      std::string out;
      for (const Part& p : parts) {
        const std::string stream = p.vector ? "java.util.Arrays.stream(" + p.items[0] + ")"
                                            : "java.util.stream.DoubleStream.of(" + Join(p.items, ", ") + ")";
        out = out.empty() ? stream : "java.util.stream.DoubleStream.concat(" + out + ", " + stream + ")";
      }
      return out + ".toArray()";
    }
    case L::CSharp: {
      std::string out;
      for (const Part& p : parts) {
        const std::string part = p.vector ? p.items[0] : "new object[]{" + Join(p.items, ", ") + "}";
        out = out.empty() ? part : "System.Linq.Enumerable.Concat(" + out + ", " + part + ")";
      }
      return "System.Linq.Enumerable.ToArray(" + out + ")";
    }
    // C and Zig hold a vector in an array of fixed length, C++ in runtime
    // values: no native form.
    case L::C:
    case L::Cpp:
    case L::Zig: return "";
  }
  return "";
}

Error uastBitwiseRefusal(const targetGen& g, const uastExecutionGraph& graph, std::string_view op) {
  if (op != "&" && op != "|" && op != "^" && op != "<<" && op != ">>" && op != "&^") return Error();
  if (g.nativeDirect) {
    if (IsLanguage(g.target, L::Python)) return Error();
    return Errorf("DIRECT_NATIVE_UNAVAILABLE: target %s holds native numbers as doubles: no bitwise operator %s "
                  "over them",
                  g.target, op);
  }
  const bool fromR = graph.document != nullptr && IsLanguage(graph.document->Origin.SourceLanguage, LanguageId::R);
  if (fromR && (op == "&" || op == "|")) return Error();
  return Errorf("target %s runtime has no bitwise operator %s over numbers that are not exact integers", g.target,
                op);
}

std::string canonicalOperationOperator(std::string_view op, std::string_view semantic) {
  if (!op.empty()) return std::string(op);
  return std::string(lookup(kCanonicalOperators, ToLower(TrimSpace(semantic))));
}

Result<std::optional<std::string>> uastCanonicalOperationExpression(targetGen& g, const uastExecutionGraph& graph,
                                                                    int64_t id) {
  using Handled = std::optional<std::string>;
  const universalDecodedCommon* c = graph.decoded(id);
  if (c == nullptr) return Handled();
  const std::string op = canonicalOperationOperator(c->Operation.Operator, c->Operation.Semantics.Operation);
  if (op.empty()) return Handled();
  QM_TRY_ASSIGN(std::vector<int64_t> operands, graph.relationNodes(id, "data.operand"));
  if (operands.size() == 1) {
    if (op != "+" && op != "-" && op != "!") return Handled();
    QM_TRY_ASSIGN(std::string x, uastExpression(g, graph, operands[0]));
    if (op == "+") return Handled(std::move(x));
    if (op == "!" && (IsLanguage(g.target, L::Python) || IsLanguage(g.target, L::Nim))) {
      return Handled("(not " + x + ")");
    }
    return Handled("(" + op + x + ")");
  }
  if (operands.size() != 2) return Handled();
  QM_TRY(uastBitwiseRefusal(g, graph, op));
  QM_TRY_ASSIGN(std::string a, uastExpression(g, graph, operands[0]));
  QM_TRY_ASSIGN(std::string b, uastExpression(g, graph, operands[1]));
  if (op == "&&" || op == "||") {
    // Runtime values are tested through the runtime's truth call.
    if (!g.nativeDirect) return Handled(lowerLogical(g, op, a, b));
    const std::string word = wordConnectives(g.target) ? (op == "&&" ? "and" : "or") : op;
    return Handled("(" + a + " " + word + " " + b + ")");
  }
  QM_TRY_ASSIGN(std::string text, dispatchBinary(g, graph, op, operands[0], operands[1], std::move(a), std::move(b)));
  return Handled(std::move(text));
}

std::string directNativeCall(std::string_view target, std::string_view name, const std::vector<std::string>& args) {
  std::optional<L> id = LanguageNamed(target);
  if (!id) return "";
  std::string_view base = name;
  if (std::size_t dot = base.rfind('.'); dot != std::string_view::npos) base = base.substr(dot + 1);
  if (base.starts_with("native_symbol_")) base.remove_prefix(14);
  std::string n = ToLower(base);
  if (n == "println" || n == "printf") n = "print";
  if (n == "__index_set" && args.size() == 3) {
    std::string store = indexStore(*id, args);
    if (!store.empty()) return store;
  }
  if (n == "__make_float64" && args.size() == 1) {
    std::string made = makeFloat64(*id, args[0]);
    if (!made.empty()) return made;
  }
  if (n == "length" && args.size() == 1) {
    if (std::optional<std::string> length = nativeLengthExpression(target, args[0])) return *length;
  }
  if (isMathFunction(n) && args.size() == 1) return mathCall(*id, n, args[0]);
  const std::string a = Join(args, ", ");
  for (std::string_view runtime : {"rCall(", "r_call(", "r_call", "RValue"}) {
    if (a.find(runtime) != std::string::npos) return "";
  }
  if (n == "c") return combineCall(*id, args);
  if (n == "print" || n == "show" || n == "cat") return printCall(*id, args, n != "cat");
  // R's conversions keep their whole name (as.integer is not integer, which
  // makes a vector of zeros).
  if (*id == L::R && (name == "as.integer" || name == "as.numeric" || name == "as.double")) {
    return std::string(name) + "(" + a + ")";
  }
  if (*id == L::R) return n + "(" + a + ")";
  return "";
}

Result<std::string> uastTypedOperation(targetGen& g, const uastExecutionGraph& graph, int64_t id) {
  const universalDecodedCommon* c = graph.decoded(id);
  if (c == nullptr || !c->Operation.Typed) return Errorf("typed operation node %d lacks operation", id);
  const SemanticOperation& op = *c->Operation.Typed;
  const std::vector<universalChild>& children = graph.many(id, "argument");
  QM_TRY(validate(op, static_cast<int64_t>(children.size())));
  auto emitOperands = [&]() -> Result<std::vector<std::string>> {
    std::vector<std::string> texts;
    for (const universalChild& child : children) {
      if (!child.Meta.Name.empty() || child.Meta.Missing) {
        return Errorf("typed operation node %d has non-positional or missing operand", id);
      }
      QM_TRY_ASSIGN(std::string text, uastExpression(g, graph, child.ID));
      texts.push_back(std::move(text));
    }
    return texts;
  };
  if (!g.nativeDirect) {
    QM_TRY_ASSIGN(std::vector<std::string> operands, emitOperands());
    // A shift count written as a constant (Go leaves it untyped) is a plain
    // number; the runtime takes the count as an exact integer, of any type,
    // so the constant becomes an unsigned 64-bit one.
    if ((op.Name == "integer.shift_left" || op.Name == "integer.shift_right") && children.size() == 2) {
      const universalDecodedCommon* count = graph.decoded(children[1].ID);
      if (count != nullptr && count->Kind == "literal" && count->Operation.LiteralKind != "string" &&
          decimalDigits(count->Operation.Text)) {
        SemanticOperation literal;
        literal.Name = "integer.literal";
        literal.Type.Kind = "integer";
        literal.Type.Bits = 64;
        literal.Type.Signed = false;
        literal.Text = count->Operation.Text;
        QM_TRY_ASSIGN(operands[1], typedRuntimeForm(g.target, literal, {}));
      }
    }
    return typedRuntimeForm(g.target, op, operands);
  }
  const bool r = IsLanguage(g.target, L::R);
  if (r) {
    QM_TRY_ASSIGN(std::vector<std::string> operands, emitOperands());
    if (std::optional<std::string> native = typedNativeForm(true, op, operands)) return *native;
    return Errorf("DIRECT_NATIVE_UNAVAILABLE: R typed operation %q arity", op.Name);
  }
  if (exactIntegerNativeTarget(g.target)) {
    QM_TRY_ASSIGN(std::vector<std::string> operands, emitOperands());
    std::vector<int64_t> ids;
    for (const universalChild& child : children) ids.push_back(child.ID);
    return exactIntegerNativeForm(g, graph, op, ids, operands);
  }
  // The form is chosen before the operands are written, so each operand is
  // written once.
  if (IsLanguage(g.target, L::Cpp) && hasTypedNativeForm(op, children.size())) {
    QM_TRY_ASSIGN(std::vector<std::string> operands, emitOperands());
    return *typedNativeForm(false, op, operands);
  }
  if (Error err = SharedTypedImplementationMatrix().Check({op.Name}, "target." + g.target)) {
    return Errorf("DIRECT_NATIVE_UNAVAILABLE: %w", err);
  }
  std::vector<valueBinding> bindings;
  std::vector<std::string> temporaries;
  for (const universalChild& child : children) {
    if (!child.Meta.Name.empty() || child.Meta.Missing) {
      return Errorf("typed operation node %d has non-positional or missing operand", id);
    }
    QM_TRY_ASSIGN(std::string text, uastExpression(g, graph, child.ID));
    std::string t = g.freshName("integer");
    g.cValues.insert(t);
    temporaries.push_back(t);
    bindings.push_back({std::move(t), std::move(text)});
  }
  QM_TRY_ASSIGN(std::string form, typedRuntimeForm(g.target, op, temporaries));
  return g.letExpression(bindings, form);
}

namespace {

// The exact integer operation whose type the node `id` yields: its own
// typed operation, or, for a Go name or call result of an integer type, one
// of that type's width and signedness (those of its <stdint.h> type).
std::optional<SemanticOperation> exactIntegerOf(targetGen& g, const uastExecutionGraph& graph, int64_t id) {
  const universalDecodedCommon* c = graph.decoded(id);
  if (c == nullptr) return std::nullopt;
  if (c->Operation.Typed) {
    if (resultType(*c->Operation.Typed).Kind != "integer") return std::nullopt;
    return *c->Operation.Typed;
  }
  if (graph.document == nullptr || !IsLanguage(graph.document->Origin.SourceLanguage, LanguageId::Go))
    return std::nullopt;
  if (c->Kind != "identifier" && c->Kind != "call") return std::nullopt;
  const std::string type = cValueType(g, graph, id);
  const bool isUnsigned = type.starts_with("uint");
  if (!(type.starts_with("int") || isUnsigned) || !type.ends_with("_t")) return std::nullopt;
  const std::string_view digits = std::string_view(type).substr(isUnsigned ? 4 : 3);
  long long bits = 0;
  const std::string_view width = digits.substr(0, digits.size() - 2);
  if (std::from_chars(width.data(), width.data() + width.size(), bits).ec != std::errc() || bits < 1) {
    return std::nullopt;
  }
  SemanticOperation op;
  op.Type.Kind = "integer";
  op.Type.Bits = bits;
  op.Type.Signed = !isUnsigned;
  op.Type.TypeOrigin = "inferred";
  return op;
}

// rust's runtime print refuses an exact integer: an argument yielding one is
// formatted to its decimal text first.
Result<std::string> rustPrintedExact(targetGen& g, const uastExecutionGraph& graph, int64_t id, std::string text) {
  if (!IsLanguage(g.target, L::Rust)) return text;
  std::optional<SemanticOperation> format = exactIntegerOf(g, graph, id);
  if (!format) return text;
  format->Name = "integer.format";
  format->Text.clear();
  return typedRuntimeForm(g.target, *format, {std::move(text)});
}

// Runtime helpers giving a printed truth value of a Go program as Go
// writes it.
constexpr std::string_view kGoPrintedCpp =
    "static RValue go_printed(const RValue& v) {\n"
    "    if (auto b = std::get_if<bool>(&v.v)) return RValue(std::string(*b ? \"true\" : \"false\"));\n"
    "    return v;\n"
    "}\n";
constexpr std::string_view kGoPrintedRust =
    "fn go_printed(v: RValue) -> RValue {\n"
    "    match v {\n"
    "        RValue::Bool(b) => RValue::Str((if b { \"true\" } else { \"false\" }).to_string()),\n"
    "        other => other,\n"
    "    }\n"
    "}\n";
constexpr std::string_view kGoPrintedCsharp =
    "static object GoPrinted(object v) { return v is bool ? ((bool)v ? \"true\" : \"false\") : v; }\n";

}  // namespace

Result<std::optional<std::string>> uastExactEquality(targetGen& g, const uastExecutionGraph& graph, int64_t id,
                                                    const std::string& left, const std::string& right) {
  std::optional<SemanticOperation> equal = exactIntegerOf(g, graph, id);
  if (!equal) return std::optional<std::string>();
  equal->Name = "integer.equal";
  equal->Text.clear();
  QM_TRY_ASSIGN(std::string form, typedRuntimeForm(g.target, *equal, {left, right}));
  return std::optional<std::string>(std::move(form));
}

Result<std::string> uastPrintedArgument(targetGen& g, const uastExecutionGraph& graph, int64_t id,
                                        std::string text) {
  if (g.nativeDirect) return text;
  const bool fromGo = graph.document != nullptr && IsLanguage(graph.document->Origin.SourceLanguage, LanguageId::Go);
  // A Go slice prints as its elements between brackets, one blank between
  // two: the runtime value becomes that text.
  if (fromGo && goSliceValue(graph, id)) {
    if (std::string printed = goSliceRuntimeText(g, graph, id, text); !printed.empty()) text = std::move(printed);
  }
  // An R vector prints as R lays it out where the runtime's print of an R
  // program knows that layout (a vector of numbers: one number of
  // decimals, one width, lines headed by an index; another vector as its
  // elements, one blank between two). Elsewhere it prints as its elements,
  // one blank between two (the runtime's paste of one vector), where some
  // runtimes write a list ([1, 2]).
  const bool fromR = graph.document != nullptr && IsLanguage(graph.document->Origin.SourceLanguage, LanguageId::R);
  if (fromR && !IsLanguage(g.target, L::R) && !runtimePrintsRVectors(g.target) && uastVectorValued(g, graph, id)) {
    // Its numbers written one by one would be other text than R's.
    if (nativeElementKind(g, graph, id) == nativeKind::number) {
      return Errorf("target %s runtime has no R layout of a vector of numbers (print)", g.target);
    }
    if (std::string joined = emitDispatch(g.target, "paste", {text}); !joined.empty()) text = std::move(joined);
  }
  // A Go float64 prints as Go's shortest text: the runtime value becomes
  // that text (a value of another kind passes unchanged).
  if (fromGo && goFloat64Value(graph, id)) {
    if (std::optional<std::string> printed = goFloatRuntimeText(g, text)) text = std::move(*printed);
  }
  // A Python float prints as Python's repr (4.0 where the runtime writes
  // 4, 3.6666666666666665 where it keeps fifteen digits).
  if (pythonFloatValue(graph, id) && !uastVectorValued(g, graph, id)) {
    if (std::optional<std::string> printed = pythonFloatRuntimeText(g, text)) text = std::move(*printed);
  }
  if (fromGo && IsLanguage(g.target, L::Rust)) {
    QM_TRY_ASSIGN(text, rustPrintedExact(g, graph, id, std::move(text)));
    g.requireHelper("helper.go.printed.rust", std::string(kGoPrintedRust));
    return "go_printed(" + text + ")";
  }
  if (fromGo && IsLanguage(g.target, L::Cpp)) {
    g.requireHelper("helper.go.printed.cpp", std::string(kGoPrintedCpp));
    return "go_printed(" + text + ")";
  }
  if (fromGo && IsLanguage(g.target, L::CSharp)) {
    g.requireHelper("helper.go.printed.csharp", std::string(kGoPrintedCsharp));
    return "GoPrinted(" + text + ")";
  }
  // A truth value as its source's word where the runtime's print writes
  // R's TRUE (C's runtime).
  return rustPrintedExact(g, graph, id, truthWordRuntimeText(g, graph, id, text));
}


}  // namespace qm
