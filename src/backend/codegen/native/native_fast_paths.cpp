#include "backend/codegen/native/native_fast_paths.h"

#include <optional>

#include "backend/codegen/native/expression_emission.h"
#include "backend/codegen/assembly/generator_primitives.h"
#include "backend/codegen/native/format_writers.h"
#include "backend/codegen/native/native_text.h"
#include "backend/codegen/native/operation_emission.h"
#include "backend/codegen/targets/targets.h"
#include "lang/language.h"
#include "support/format.h"
#include "support/unquote.h"

namespace qm {
namespace {

using L = LanguageId;

std::string cat(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (std::string_view p : parts) out += p;
  return out;
}

bool withoutNumberMark(std::string_view s) { return s.find_first_of(".eE") == std::string_view::npos; }

// The native arithmetic forms of a target.
const targets::NativeArithmetic& arithmeticOf(L id) { return targets::targetDescriptor(id).arithmetic; }

// The floored modulo of a target: its own form, or "(L - F(L/R)*R)" with
// its floor function F.
std::string flooredModulo(L id, std::string_view l, std::string_view r) {
  const targets::NativeArithmetic& forms = arithmeticOf(id);
  if (!forms.flooredModulo.empty()) return targets::fillForm(forms.flooredModulo, {l, r});
  return cat({"(", l, " - ", forms.flooredModuloFloor, "(", l, "/", r, ")*", r, ")"});
}

bool equalFold(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

Error noContract(std::string_view name, std::string_view target, const std::vector<std::string>& args) {
  return Errorf("DIRECT_NATIVE_UNAVAILABLE: call %q has no native contract for target %q (arguments: %s)", name,
                target, Join(args, ", "));
}

constexpr std::string_view kNativeSymbol = "native_symbol_";
constexpr std::string_view kBinary = "__binary_";

}  // namespace

std::optional<std::string> nativeIndexExpression(std::string_view target, std::string_view base, std::string_view index) {
  std::optional<L> id = LanguageNamed(target);
  if (!id) return {};
  return targets::fillForm(arithmeticOf(*id).index, {base, index});
}

std::optional<std::string> nativeTypedIndexExpression(std::string_view target, std::string_view base,
                                                      std::string_view index, bool text) {
  if (!IsLanguage(target, L::CSharp)) return {};
  // A native C# vector is an object array: the element is cast to its
  // kind (a number through Convert, which takes any boxed number).
  const std::string element = cat({"(", base, ")[(int)(", index, ") - 1]"});
  if (text) return cat({"((string)", element, ")"});
  return cat({"System.Convert.ToDouble(", element, ")"});
}

std::optional<std::string> nativeBinaryExpression(std::string_view target, std::string_view op, std::string_view left,
                                  std::string_view right) {
  std::optional<L> id = LanguageNamed(target);
  if (!id) return {};
  const targets::NativeArithmetic& forms = arithmeticOf(*id);
  std::string_view form;
  if (op == "%") form = forms.truncatedRemainder;
  if (op == "**") form = forms.power;
  if (op == "%/%") form = forms.flooredDivision;
  if (op == "%%") return flooredModulo(*id, left, right);
  if (form.empty()) return {};
  return targets::fillForm(form, {left, right});
}

std::string pythonFloatQuotient(targetGen& g, std::string_view left, std::string_view right) {
  g.requireHelper("helper.native.python.quotient",
                  "def uast_quotient(a, b):\n"
                  "    if b == 0:\n"
                  "        import math\n"
                  "        if a != a or a == 0:\n"
                  "            return math.nan\n"
                  "        return math.copysign(math.inf, a) * math.copysign(1.0, b)\n"
                  "    return a / b\n");
  return cat({"uast_quotient(", left, ", ", right, ")"});
}

std::optional<std::string> nativeTruncation(std::string_view target, std::string_view value) {
  std::optional<L> id = LanguageNamed(target);
  if (!id) return {};
  return targets::fillForm(arithmeticOf(*id).truncation, {value});
}

std::string nativeMathImport(std::string_view target, std::string_view text) {
  std::optional<L> id = LanguageNamed(target);
  if (!id) return "";
  const targets::NativeArithmetic& forms = arithmeticOf(*id);
  for (std::string_view call : forms.mathCalls) {
    if (text.find(call) != std::string_view::npos) return std::string(forms.mathImport);
  }
  return "";
}

std::string cVectorCount(const targetGen& g, std::string_view value) {
  if (!g.nativeDirect || !IsLanguage(g.target, L::C)) return "";
  auto found = g.cVectorLengths.find(std::string(value));
  return found == g.cVectorLengths.end() ? std::string() : found->second;
}

NativeSum nativeSumExpression(std::string_view target, std::string_view value, std::string_view count) {
  const targets::TargetDescriptor* descriptor = targets::targetDescriptor(target);
  if (descriptor == nullptr) return {};
  const targets::NativeVectorForms& forms = descriptor->vectors;
  if (forms.sum.empty()) return {};
  // Nim's sum lives in the math module, which a native text does not
  // import otherwise; helpers are written before the statements.
  if (!count.empty() && !forms.sumCounted.empty()) {
    return {targets::fillForm(forms.sumCounted, {value, count}), std::string(forms.sumHelper)};
  }
  return {targets::fillForm(forms.sum, {value}), std::string(forms.sumHelper)};
}

NativeSum nativeMembershipExpression(std::string_view target, std::string_view element, std::string_view values,
                                     std::string_view count) {
  const targets::TargetDescriptor* descriptor = targets::targetDescriptor(target);
  if (descriptor == nullptr) return {};
  const targets::NativeVectorForms& forms = descriptor->vectors;
  if (forms.member.empty()) return {};
  if (!count.empty() && !forms.memberCounted.empty()) {
    return {targets::fillForm(forms.memberCounted, {element, values, count}), std::string(forms.memberHelper)};
  }
  return {targets::fillForm(forms.member, {element, values}), std::string(forms.memberHelper)};
}

bool runtimeTestsMembership(std::string_view target) {
  const targets::TargetDescriptor* descriptor = targets::targetDescriptor(target);
  return descriptor != nullptr && descriptor->vectors.runtimeTestsMembership;
}

std::optional<std::string> nativeLengthExpression(std::string_view target, std::string_view value,
                                                  std::string_view count) {
  const targets::TargetDescriptor* descriptor = targets::targetDescriptor(target);
  if (descriptor == nullptr) return {};
  const targets::NativeVectorForms& forms = descriptor->vectors;
  if (forms.length.empty()) return {};
  if (!count.empty() && !forms.lengthCounted.empty()) return targets::fillForm(forms.lengthCounted, {value, count});
  if (!forms.emptyMark.empty() && value.find(forms.emptyMark) != std::string_view::npos) return "0";
  return targets::fillForm(forms.length, {value});
}

std::optional<std::string> directVectorBinary(std::string_view target, std::string_view left, std::string_view right,
                              std::string_view op) {
  const targets::TargetDescriptor* descriptor = targets::targetDescriptor(target);
  if (descriptor == nullptr || descriptor->vectors.elementwise.empty()) return {};
  return targets::fillForm(descriptor->vectors.elementwise, {left, op, right});
}

std::string nativeLiteral(std::string_view target, std::string_view kind, std::string_view text) {
  std::optional<L> id = LanguageNamed(target);
  if (kind == "null") {
    if (!id) return "null";
    switch (*id) {
      case L::Python:
      case L::Rust: return "None";
      case L::Julia: return "nothing";
      case L::Swift:
      case L::Go:
      case L::Nim: return "nil";
      case L::C:
      case L::R: return "NULL";
      case L::Cpp: return "nullptr";
      default: return "null";
    }
  }
  if (kind == "string") {
    std::string out = Quote(unquote(text));
    if (id == L::Rust) out += ".to_string()";
    return out;
  }
  if (kind == "boolean") {
    const bool truth = text == "TRUE" || text == "T" || equalFold(text, "true");
    if (id == L::Python) return truth ? "True" : "False";
    if (id == L::R) return truth ? "TRUE" : "FALSE";
    return truth ? "true" : "false";
  }
  std::string number(text);
  if (number.ends_with('L')) number.pop_back();
  // Zig's native numbers are all f64: an integer constant alone would be a
  // comptime integer, which refuses `/` and a place in a var.
  if (kind == "integer" && id != L::Zig) return number;
  number = decimalIntegerText(number);
  if (id && withoutNumberMark(number)) {
    switch (*id) {
      // An untyped integer constant would make the variable an integer
      // (x := 1 then x / 2 is 0): a floating-point constant instead. In C
      // the variable is a double, but `1 / 3` between two constants is 0.
      case L::C:
      case L::Rust:
      case L::Kotlin:
      case L::Go:
      case L::Cpp:
      case L::Java:
      case L::CSharp:
      case L::Swift:
      case L::Zig:
      case L::Nim: number += ".0"; break;
      default: break;
    }
  }
  return number;
}

namespace {

// The Zig type of a C type name cValueType gives: "" for one Zig infers.
std::string zigScalarType(std::string_view cType) {
  if (cType == "const char*") return "[]const u8";
  if (cType == "bool") return "bool";
  if (cType == "double") return "f64";
  for (std::string_view width : {"8", "16", "32", "64"}) {
    if (cType == "int" + std::string(width) + "_t") return "i" + std::string(width);
    if (cType == "uint" + std::string(width) + "_t") return "u" + std::string(width);
  }
  return "";
}

}  // namespace

std::string nativeAssignment(targetGen& g, const std::string& name, std::string_view expression,
                             std::string_view cType, bool constant) {
  // A C text comes adopted (see cAdoptedText): a held name takes it and
  // releases the text it held.
  const bool cText = cType == "const char*" && IsLanguage(g.target, L::C);
  for (std::size_t scope = g.declared.size(); scope-- > 0;) {
    if (!g.declared[scope].contains(name)) continue;
    if (cText) {
      if (std::optional<std::string> held = cTextReassignment(g, scope, name, expression)) return *held;
    }
    return reassignSyntax(g.target, name, expression);
  }
  if (g.declared.empty()) g.declared.emplace_back();
  g.declared.back().insert(name);
  std::optional<L> id = LanguageNamed(g.target);
  if (!id) return cat({name, " = ", expression});
  switch (*id) {
    case L::Go: return cat({name, " := ", expression});
    case L::Rust: return cat({"let mut ", name, " = ", expression, ";"});
    case L::C:
      if (!cType.empty()) g.cTypes[name] = std::string(cType);
      if (cText) return cTextDeclaration(g, name, expression);
      return cat({cType.empty() ? std::string_view("double") : cType, " ", name, " = ", expression, ";"});
    // A text literal alone would make `auto` a const char*, to which a
    // joined std::string cannot be assigned later.
    case L::Cpp:
      if (cType == "const char*" || cType == "std::string" || expression.starts_with('"')) {
        return cat({"std::string ", name, " = ", expression, ";"});
      }
      return cat({"auto ", name, " = ", expression, ";"});
    // A Zig text is a slice, so that a joined text can replace a constant
    // one of another length.
    case L::Zig: {
      const std::string type = zigScalarType(cType);
      if (cType == "const char*" || cType == "bool") g.cTypes[name] = std::string(cType);
      return cat({constant ? "const " : "var ", name, type.empty() ? "" : ": ", type, " = ", expression, ";"});
    }
    case L::CSharp:
    case L::Java: return cat({"var ", name, " = ", expression, ";"});
    case L::Nim:
    case L::Kotlin:
    case L::Swift: return cat({"var ", name, " = ", expression});
    case L::R:
    case L::Python:
    case L::Julia: break;
  }
  return cat({name, " = ", expression});
}

namespace {

// `e` without the brackets around all of it, if it has them: Java and C#
// take no bracketed expression (a store `(xs[i] = v)`) as a statement.
std::string_view unbracketed(std::string_view e) {
  if (e.size() < 2 || e.front() != '(' || e.back() != ')') return e;
  int depth = 0;
  char quote = 0;
  for (std::size_t i = 0; i < e.size(); ++i) {
    const char c = e[i];
    if (quote != 0) {
      if (c == '\\') ++i;
      else if (c == quote) quote = 0;
      continue;
    }
    if (c == '"' || c == '\'') quote = c;
    else if (c == '(') ++depth;
    else if (c == ')' && --depth == 0 && i + 1 < e.size()) return e;
  }
  return depth == 0 ? e.substr(1, e.size() - 2) : e;
}

}  // namespace

std::string nativeExpressionStatement(targetGen& g, std::string_view expression, bool producesValue) {
  std::optional<L> id = LanguageNamed(g.target);
  if (!id) return std::string(expression);
  if ((*id == L::Java || *id == L::CSharp) && !producesValue) expression = unbracketed(expression);
  switch (*id) {
    case L::C:
    case L::Cpp:
    case L::Rust:
      if (expression.ends_with(";")) return std::string(expression);
      return cat({expression, ";"});
    case L::Go:
      if (expression.starts_with("fmt.Print")) return cat({expression, ";"});
      return cat({"_ = ", expression});
    case L::Zig:
      if (expression.starts_with("uastWrite(")) return cat({expression, ";"});
      return cat({"_ = ", expression, ";"});
    case L::Java:
      if (producesValue) return cat({"Object ", g.freshName("discard"), " = ", expression, ";"});
      return cat({expression, ";"});
    case L::CSharp:
      if (producesValue) return cat({"object ", g.freshName("discard"), " = ", expression, ";"});
      return cat({expression, ";"});
    // Nim refuses a value left unused (a call's proc is discardable).
    case L::Nim:
      if (producesValue) return cat({"discard ", expression});
      return std::string(expression);
    default: break;
  }
  return std::string(expression);
}


const std::string& cppFmtSprintfHelper() {
  static const std::string text =
      "#include <any>\n"
      "#include <string>\n"
      "#include <vector>\n"
      "static std::string uast_any_string(const std::any& value) {\n"
      "    if (auto p = std::any_cast<std::string>(&value)) return *p;\n"
      "    if (auto p = std::any_cast<const char*>(&value)) return *p ? std::string(*p) : std::string();\n"
      "    if (auto p = std::any_cast<char*>(&value)) return *p ? std::string(*p) : std::string();\n"
      "    if (auto p = std::any_cast<bool>(&value)) return *p ? \"true\" : \"false\";\n"
      "    if (auto p = std::any_cast<int>(&value)) return std::to_string(*p);\n"
      "    if (auto p = std::any_cast<unsigned>(&value)) return std::to_string(*p);\n"
      "    if (auto p = std::any_cast<long>(&value)) return std::to_string(*p);\n"
      "    if (auto p = std::any_cast<unsigned long>(&value)) return std::to_string(*p);\n"
      "    if (auto p = std::any_cast<long long>(&value)) return std::to_string(*p);\n"
      "    if (auto p = std::any_cast<unsigned long long>(&value)) return std::to_string(*p);\n"
      "    if (auto p = std::any_cast<float>(&value)) return std::to_string(*p);\n"
      "    if (auto p = std::any_cast<double>(&value)) return std::to_string(*p);\n"
      "    return \"<unsupported>\";\n"
      "}\n"
      "static std::string uast_fmt_sprintf(const std::string& format, const std::vector<std::any>& values) {\n"
      "    std::string out;\n"
      "    size_t next = 0;\n"
      "    for (size_t i = 0; i < format.size(); ++i) {\n"
      "        if (format[i] != '%') { out += format[i]; continue; }\n"
      "        if (i + 1 < format.size() && format[i + 1] == '%') { out += '%'; ++i; continue; }\n"
      "        size_t j = i + 1;\n"
      "        while (j < format.size() && !((format[j] >= 'a' && format[j] <= 'z') || (format[j] >= 'A' && "
      "format[j] <= 'Z'))) ++j;\n"
      "        if (j >= format.size()) { out += format.substr(i); break; }\n"
      "        const char verb = format[j];\n"
      "        i = j;\n"
      "        if (next >= values.size()) { out += \"%!\"; out += verb; continue; }\n"
      "        const std::string text = uast_any_string(values[next++]);\n"
      "        if (verb != 'q') { out += text; continue; }\n"
      "        out += '\"';\n"
      "        for (char c : text) {\n"
      "            if (c == '\"' || c == '\\\\') out += '\\\\';\n"
      "            out += c;\n"
      "        }\n"
      "        out += '\"';\n"
      "    }\n"
      "    return out;\n"
      "}\n";
  return text;
}

void requireMathImport(targetGen& g, std::string_view text) {
  std::string import = nativeMathImport(g.target, text);
  if (!import.empty()) g.requireHelper("helper.native.import_math", std::move(import));
  // Zig's print writes through the text helpers.
  if (IsLanguage(g.target, L::Zig) && text.find("uastWrite(") != std::string_view::npos) requireZigTextHelper(g);
}

Result<std::string> nativeDispatch(targetGen& g, std::string_view name_in, const std::vector<std::string>& args) {
  std::string name(name_in);
  if (name.size() >= kNativeSymbol.size() && name.starts_with(kNativeSymbol)) name = name.substr(kNativeSymbol.size());
  std::optional<L> id = LanguageNamed(g.target);
  if (id == L::CSharp && (name == "sort.Slice" || name == "Slice") && args.size() == 2) {
    return "Zdr.SortSlice(" + args[0] + ", " + args[1] + ")";
  }
  if (id == L::Cpp && equalFold(name, "fmt.Sprintf") && args.size() == 2) {
    g.requireHelper("helper.native.cpp.fmt_sprintf.v1", cppFmtSprintfHelper());
    return "uast_fmt_sprintf(" + args[0] + ", " + args[1] + ")";
  }
  if (equalFold(name, "println") || equalFold(name, "printf")) name = "print";
  // C++ prints a vector as a Python list ([1, 2]); a program of another
  // source lays one out otherwise.
  if (id == L::Cpp && (name == "print" || equalFold(name, "fmt.Println"))) {
    const uastExecutionGraph* graph = g.graphIndex ? g.graphIndex->graph : nullptr;
    const bool python = graph != nullptr && graph->document != nullptr &&
                        IsLanguage(graph->document->Origin.SourceLanguage, LanguageId::Python);
    for (const std::string& arg : args) {
      if (!python && (g.vectorNames.contains(arg) || arg.starts_with("std::vector<"))) {
        return Error::New("DIRECT_NATIVE_UNAVAILABLE: target cpp prints a vector as a Python list");
      }
    }
  }
  if (id == L::CSharp && name == "__member_get" && args.size() == 2) {
    return "Zdr.Member(" + args[0] + ", " + args[1] + ")";
  }
  if (id == L::CSharp && name == "__member_set" && args.size() == 3) {
    return "Zdr.SetMember(" + args[0] + ", " + args[1] + ", " + args[2] + ")";
  }
  if (name == "__binary_%in%") {
    // A runtime without R's membership test refuses it rather than leave it
    // to stop the translated program.
    if (!g.nativeDirect) {
      if (runtimeTestsMembership(g.target)) return emitDispatch(g.target, name, args);
      return Errorf("target %s runtime has no membership test (%%in%%)", g.target);
    }
    if (args.size() != 2) return Error::New("DIRECT_NATIVE_UNAVAILABLE: membership arity");
    NativeSum member = nativeMembershipExpression(g.target, args[0], args[1], cVectorCount(g, args[1]));
    if (member.Expression.empty()) {
      return Errorf("DIRECT_NATIVE_UNAVAILABLE: target %s has no membership test (%%in%%)", g.target);
    }
    if (!member.Helper.empty()) g.requireHelper("helper.native.member." + g.target, member.Helper);
    return member.Expression;
  }
  if (name == "sprintf") {
    if (g.nativeDirect || id == L::R) return nativeFormat(g, args);
    if (runtimeFormats(g.target)) return runtimeFormat(g, args);
    return Errorf("target %s runtime has no format operation (sprintf)", g.target);
  }
  if (!g.nativeDirect) {
    // The remainder of C, Java and the like (it takes the dividend's sign)
    // is an operator of the C# runtime alone: the others write it as
    // a - b * trunc(a / b), exact for whole numbers below 2^53. Its operands
    // are names or effect-free, so each is read twice.
    if (name == "__binary_%" && args.size() == 2 && !IsLanguage(g.target, L::CSharp)) {
      // Rust's runtime values move into a call: each read is a clone.
      std::vector<std::string> read = args;
      if (IsLanguage(g.target, L::Rust)) {
        for (std::string& a : read) a = "(" + a + ").clone()";
      }
      const std::string quotient = emitDispatch(g.target, "trunc", {emitDispatch(g.target, "__binary_/", read)});
      return emitDispatch(g.target, "__binary_-",
                          {read[0], emitDispatch(g.target, "__binary_*", {read[1], quotient})});
    }
    // A runtime without paste0 would hand back its first argument: a joined
    // text that silently loses its other parts. Refused instead.
    if (name == "paste0" && !runtimeJoinsTexts(g.target)) {
      return Errorf("target %s runtime has no text concatenation (paste0)", g.target);
    }
    return emitDispatch(g.target, name, args);
  }

  if (name.size() >= kBinary.size() && name.starts_with(kBinary) && args.size() == 2) {
    const std::string op = name.substr(kBinary.size());
    if (op == ":") {
      // R's sequence from a to b by steps of one, either way. Its native
      // vectors are the other targets' arrays and lists of known length,
      // which no native form of it fills: the runtime form writes it.
      if (id == L::R) return "(" + args[0] + ":" + args[1] + ")";
      return Errorf("DIRECT_NATIVE_UNAVAILABLE: target %s has no native form of R's sequence (a:b)", g.target);
    }
    std::optional<std::string> form = nativeBinaryExpression(g.target, op, args[0], args[1]);
    if (form) {
      requireMathImport(g, *form);
      return *form;
    }
    if (op == "**") return Error::New("DIRECT_NATIVE_UNAVAILABLE: exponentiation requires a target math contract");
    return "(" + args[0] + " " + op + " " + args[1] + ")";
  }
  if (name == "length" && args.size() == 1) {
    std::optional<std::string> form = nativeLengthExpression(g.target, args[0], cVectorCount(g, args[0]));
    if (form) return *form;
  }
  if (name == "sum" && args.size() == 1) {
    NativeSum sum = nativeSumExpression(g.target, args[0], cVectorCount(g, args[0]));
    if (!sum.Expression.empty()) {
      if (!sum.Helper.empty()) g.requireHelper("helper.native.sum", sum.Helper);
      return sum.Expression;
    }
  }
  // R's mean: the sum over the count, each of the target's native form.
  if (name == "mean" && args.size() == 1 && !IsLanguage(g.target, L::R)) {
    NativeSum sum = nativeSumExpression(g.target, args[0], cVectorCount(g, args[0]));
    std::optional<std::string> count = nativeLengthExpression(g.target, args[0], cVectorCount(g, args[0]));
    if (!sum.Expression.empty() && count) {
      if (!sum.Helper.empty()) g.requireHelper("helper.native.sum", sum.Helper);
      return "(" + sum.Expression + " / " + *count + ")";
    }
  }
  if (name == "paste0") return nativePaste0(g, args);
  if (name == "list" || name == "c") {
    std::string text = directNativeCall(g.target, "c", args);
    // A vector the target cannot write natively is refused like any call
    // without a native contract, never written as an empty expression.
    if (text.empty()) return noContract(name, g.target, args);
    return text;
  }
  if (name == "[" || name == "[[") {
    if (args.size() < 2) return Error::New("DIRECT_NATIVE_UNAVAILABLE: index arity");
    std::string base = args[0];
    for (std::size_t i = 1; i < args.size(); ++i) {
      std::optional<std::string> step = nativeIndexExpression(g.target, base, args[i]);
      if (!step) return Errorf("DIRECT_NATIVE_UNAVAILABLE: index representation for target %q", g.target);
      base = std::move(*step);
    }
    return base;
  }
  std::string text = directNativeCall(g.target, name, args);
  if (!text.empty()) {
    requireMathImport(g, text);
    return text;
  }
  return noContract(name, g.target, args);
}

Result<std::string> dispatch(targetGen& g, std::string_view name, const std::vector<std::string>& args) {
  if (g.nativeDirect) return nativeDispatch(g, name, args);
  return emitDispatch(g.target, name, args);
}

}  // namespace qm
