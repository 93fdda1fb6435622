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
  const targets::TargetDescriptor* descriptor = targets::targetDescriptor(target);
  if (descriptor == nullptr) return {};
  const targets::NativeCallForms& forms = descriptor->nativeCalls;
  const std::string_view form = text ? forms.textElement : forms.numberElement;
  if (form.empty()) return {};
  return targets::fillForm(form, {base, index});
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
  const targets::TargetDescriptor* descriptor = targets::targetDescriptor(g.target);
  if (!g.nativeDirect || descriptor == nullptr || !descriptor->expressions.cTypedValues) return "";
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

namespace {

// How the target writes its native constants, declarations and effects (the
// defaults for a target with no descriptor).
const targets::StatementForms& formsOf(std::string_view target) {
  static const targets::StatementForms none;
  const targets::TargetDescriptor* descriptor = targets::targetDescriptor(target);
  return descriptor == nullptr ? none : descriptor->statementForms;
}

}  // namespace

std::string nativeLiteral(std::string_view target, std::string_view kind, std::string_view text) {
  const targets::StatementForms& forms = formsOf(target);
  if (kind == "null") return std::string(forms.nativeNull);
  if (kind == "string") return Quote(unquote(text)) + std::string(forms.textTail);
  if (kind == "boolean") {
    const bool truth = text == "TRUE" || text == "T" || equalFold(text, "true");
    return std::string(truth ? forms.nativeTrue : forms.nativeFalse);
  }
  std::string number(text);
  if (number.ends_with('L')) number.pop_back();
  // Zig's native numbers are all f64: an integer constant alone would be a
  // comptime integer, which refuses `/` and a place in a var.
  if (kind == "integer" && !forms.integersAsFloats) return number;
  number = decimalIntegerText(number);
  // An untyped integer constant would make the variable an integer (x := 1
  // then x / 2 is 0): a floating-point constant instead. In C the variable
  // is a double, but `1 / 3` between two constants is 0.
  if (forms.wholeNumberPoint && withoutNumberMark(number)) number += ".0";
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
  const targets::StatementForms& forms = formsOf(g.target);
  const bool cText = cType == "const char*" && forms.declaredTypes == targets::DeclaredTypes::c;
  for (std::size_t scope = g.declared.size(); scope-- > 0;) {
    if (!g.declared[scope].contains(name)) continue;
    if (cText) {
      if (std::optional<std::string> held = cTextReassignment(g, scope, name, expression)) return *held;
    }
    return reassignSyntax(g.target, name, expression);
  }
  if (g.declared.empty()) g.declared.emplace_back();
  g.declared.back().insert(name);
  switch (forms.declaredTypes) {
    case targets::DeclaredTypes::c:
      if (!cType.empty()) g.cTypes[name] = std::string(cType);
      if (cText) return cTextDeclaration(g, name, expression);
      return cat({cType.empty() ? std::string_view("double") : cType, " ", name, " = ", expression, ";"});
    // A Zig text is a slice, so that a joined text can replace a constant
    // one of another length.
    case targets::DeclaredTypes::zig: {
      const std::string type = zigScalarType(cType);
      if (cType == "const char*" || cType == "bool") g.cTypes[name] = std::string(cType);
      return cat({constant ? "const " : "var ", name, type.empty() ? "" : ": ", type, " = ", expression, ";"});
    }
    case targets::DeclaredTypes::inferred: break;
  }
  // A text literal alone would make C++'s `auto` a const char*, to which a
  // joined std::string cannot be assigned later.
  if (!forms.textDeclaration.empty() &&
      (cType == "const char*" || cType == "std::string" || expression.starts_with('"'))) {
    return targets::fillForm(forms.textDeclaration, {name, expression});
  }
  return targets::fillForm(forms.declaration, {name, expression});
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
  const targets::StatementForms& forms = formsOf(g.target);
  if (forms.unbracketsCalls && !producesValue) expression = unbracketed(expression);
  if (forms.keepsTerminator && expression.ends_with(";")) return std::string(expression);
  if (!forms.effectAsIs.empty() && expression.starts_with(forms.effectAsIs)) return cat({expression, ";"});
  const std::string_view form = producesValue || forms.callEffect.empty() ? forms.effect : forms.callEffect;
  if (form.find("$2") == std::string_view::npos) return targets::fillForm(form, {expression});
  return targets::fillForm(form, {expression, g.freshName("discard")});
}

void requireMathImport(targetGen& g, std::string_view text) {
  std::string import = nativeMathImport(g.target, text);
  if (!import.empty()) g.requireHelper("helper.native.import_math", std::move(import));
  // A print writing through the text helpers (Zig's) needs them.
  const targets::TargetDescriptor* descriptor = targets::targetDescriptor(g.target);
  if (descriptor == nullptr) return;
  const std::string_view helperCall = descriptor->nativeCalls.textHelperCall;
  if (!helperCall.empty() && text.find(helperCall) != std::string_view::npos) {
    g.requireHelper("helper.native.paste", std::string(descriptor->text.helper));
  }
}

// The target's own form of a call, or no value.
std::optional<std::string> namedCallForm(targetGen& g, const targets::NativeCallForms& calls,
                                         std::string_view name, const std::vector<std::string>& args) {
  for (const targets::NamedCallForm& call : calls.named) {
    if (call.arity != args.size()) continue;
    if (call.foldCase ? !equalFold(name, call.name) : name != call.name) continue;
    if (!call.helper.empty()) g.requireHelper(std::string(call.helperID), std::string(call.helper));
    switch (args.size()) {
      case 2: return targets::fillForm(call.form, {args[0], args[1]});
      case 3: return targets::fillForm(call.form, {args[0], args[1], args[2]});
      default: return targets::fillForm(call.form, {});
    }
  }
  return std::nullopt;
}

Result<std::string> nativeDispatch(targetGen& g, std::string_view name_in, const std::vector<std::string>& args) {
  std::string name(name_in);
  if (name.size() >= kNativeSymbol.size() && name.starts_with(kNativeSymbol)) name = name.substr(kNativeSymbol.size());
  const targets::TargetDescriptor* descriptor = targets::targetDescriptor(g.target);
  // A target without a descriptor has none of their own calls and choices.
  static const targets::NativeCallForms kNoCalls;
  const targets::NativeCallForms& calls = descriptor != nullptr ? descriptor->nativeCalls : kNoCalls;
  const bool rCalls = descriptor != nullptr && descriptor->expressions.rCalls;
  const bool valuesMove = descriptor != nullptr && descriptor->nativeTypes.valuesMove;
  if (std::optional<std::string> own = namedCallForm(g, calls, name, args)) return *own;
  if (equalFold(name, "println") || equalFold(name, "printf")) name = "print";
  // A print writing a vector as a Python list ([1, 2]) is refused for a
  // program of a source that lays one out otherwise.
  if (calls.printsVectorsAsPythonLists && (name == "print" || equalFold(name, "fmt.Println"))) {
    const uastExecutionGraph* graph = g.graphIndex ? g.graphIndex->graph : nullptr;
    const bool pythonLists = graph != nullptr && graph->document != nullptr &&
                             LanguageHas(graph->document->Origin.SourceLanguage, LanguageTrait::BracketedListPrint);
    for (const std::string& arg : args) {
      if (!pythonLists && (g.vectorNames.contains(arg) || arg.starts_with("std::vector<"))) {
        return Errorf("DIRECT_NATIVE_UNAVAILABLE: target %s prints a vector as a Python list", g.target);
      }
    }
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
    if (g.nativeDirect || rCalls) return nativeFormat(g, args);
    if (runtimeFormats(g.target)) return runtimeFormat(g, args);
    return Errorf("target %s runtime has no format operation (sprintf)", g.target);
  }
  if (!g.nativeDirect) {
    // The remainder of C, Java and the like (it takes the dividend's sign)
    // is an operator of the C# runtime alone: the others write it as
    // a - b * trunc(a / b), exact for whole numbers below 2^53. Its operands
    // are names or effect-free, so each is read twice.
    if (name == "__binary_%" && args.size() == 2 && !calls.runtimeRemainder) {
      // Where runtime values move into a call (Rust's), each read is a clone.
      std::vector<std::string> read = args;
      if (valuesMove) {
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
      if (rCalls) return "(" + args[0] + ":" + args[1] + ")";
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
  if (name == "mean" && args.size() == 1 && !rCalls) {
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
