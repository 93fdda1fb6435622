// Expression emission: the form of a node is chosen by its structural kind
// (conversions, fallbacks, pointers, slices, members, aggregates) and then by
// its semantic kind, one small writer per kind. Children are written in a
// fixed order (a call's arguments before its callee or receiver, an index's
// value before its arguments, a binary's left operand before its right, a
// conditional's condition before its branches), so that temporaries are
// numbered reproducibly.
#include "backend/codegen/native/expression_emission.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "backend/codegen/analysis/builtin_arguments.h"
#include "backend/codegen/native/c_vectors.h"
#include "backend/codegen/assembly/emission_helpers.h"
#include "backend/codegen/native/exact_integer_forms.h"
#include "backend/codegen/native/function_values.h"
#include "backend/codegen/native/format_writers.h"
#include "backend/codegen/native/go_math.h"
#include "backend/codegen/printed/go_float_text.h"
#include "backend/codegen/printed/go_slice_text.h"
#include "backend/codegen/assembly/generator_primitives.h"
#include "backend/codegen/native/inline_calls.h"
#include "backend/codegen/native/member_slice.h"
#include "backend/codegen/native/native_fast_paths.h"
#include "backend/codegen/native/native_ordering.h"
#include "backend/codegen/native/native_sequences.h"
#include "backend/codegen/native/native_text.h"
#include "backend/codegen/analysis/native_value_kinds.h"
#include "backend/codegen/native/operation_emission.h"
#include "backend/codegen/runtime/operator_lowering.h"
#include "backend/codegen/printed/source_float_text.h"
#include "backend/codegen/printed/python_float_text.h"
#include "backend/codegen/printed/python_list_text.h"
#include "backend/codegen/printed/r_print_text.h"
#include "backend/codegen/printed/r_digits.h"
#include "backend/codegen/printed/r_format_text.h"
#include "backend/codegen/printed/shown_number_text.h"
#include "backend/codegen/printed/java_array_runtime_text.h"
#include "backend/codegen/printed/r_truth_text.h"
#include "backend/codegen/printed/runtime_number_text.h"
#include "backend/codegen/printed/source_truth_text.h"
#include "backend/codegen/runtime/runtime_functions.h"
#include "backend/codegen/capability/structure_projection.h"
#include "backend/codegen/targets/targets.h"
#include "lang/language.h"
#include "support/format.h"
#include "support/unicode.h"
#include "support/unquote.h"

namespace qm {

using unicode::ToLower;
using unicode::TrimSpace;

Error cTruthArray(const targetGen& g, const uastExecutionGraph& graph, const std::vector<std::string>& elements);

namespace {

using L = LanguageId;
using Graph = uastExecutionGraph;

// Whether `target` declares a program function's parameters as single
// values.
bool targetSingleParameters(std::string_view target) {
  const std::optional<L> id = LanguageNamed(target);
  return id && targets::targetDescriptor(*id).operations.nativeFunctions.singleParameters;
}

// The source program prints a truth value as true or false.
bool printsLowerCaseTruth(const uastExecutionGraph& graph) {
  const std::optional<truthWords> words = sourceTruthWords(graph);
  return words && words->yes == "true";
}

// The writers are kept out of line: each nesting level then costs only the
// frames of the writers it passes through, which keeps the nesting bound
// within a sanitizer's stack.

using emission::is;
using emission::oneOf;
using emission::structuralKind;

// The kinds whose projection form is the runtime list of their children.
bool genericProjectionKind(std::string_view kind) {
  return oneOf(kind, std::array<std::string_view, 4>{"AggregateExpr", "TupleExpr", "TupleResult", "ComprehensionExpr"});
}

// Structural kinds with a writer of their own even when their projection form
// is the runtime fallback.
bool ownFormKind(std::string_view kind) {
  return oneOf(kind,
               std::array<std::string_view, 5>{"Deref", "AddressOf", "SliceExpr", "OperationExpr", "MemberAccessExpr"});
}

// The generation's target descriptor (the defaults for a target with no
// descriptor).
const targets::TargetDescriptor& descriptorOf(const targetGen& g) {
  static const targets::TargetDescriptor none = targets::TargetDescriptor();
  const targets::TargetDescriptor* descriptor = targets::targetDescriptor(g.target);
  return descriptor == nullptr ? none : *descriptor;
}

// How the generation's target writes its expressions.
const targets::ExpressionForms& expressionForms(const targetGen& g) { return descriptorOf(g).expressions; }

// Whether the target holds C's typed values, written by the C writers.
bool cTypedValues(const targetGen& g) { return expressionForms(g).cTypedValues; }

// Whether the target's calls are R's own.
bool rCalls(const targetGen& g) { return expressionForms(g).rCalls; }

// The text standing for `name` in the innermost scope of substitutions that
// binds it.
std::optional<std::string> bound(const targetGen& g, const std::string& name) {
  for (auto scope = g.bindings.rbegin(); scope != g.bindings.rend(); ++scope) {
    auto hit = scope->find(name);
    if (hit != scope->end()) return hit->second;
  }
  return std::nullopt;
}

[[gnu::noinline]] Result<std::string> emitConversion(targetGen& g, const Graph& graph, int64_t id,
                                                     const universalDecodedCommon& c, bool& handled) {
  QM_TRY_ASSIGN(std::optional<int64_t> operand, graph.firstChild(id, {"value", "operand", "expression", "base"}));
  if (!operand) return Errorf("DIRECT_NATIVE_UNAVAILABLE: conversion node %d lacks a structured operand", id);
  QM_TRY_ASSIGN(std::string text, uastExpression(g, graph, *operand));
  const targets::ExpressionForms& forms = expressionForms(g);
  if (forms.numberCast.empty()) return std::string();
  const std::string kind = ToLower(c.Type.Kind);
  handled = true;
  if (kind == "number" || kind == "float") return targets::fillForm(forms.numberCast, {text});
  if (kind == "integer") return targets::fillForm(forms.integerCast, {text});
  if (kind == "boolean") return targets::fillForm(forms.truthCast, {text});
  if (kind == "string") return text;
  handled = false;
  return std::string();
}

// Whether a called name is the print function ("print", "println" in any
// letter case, also as the member of a package).
bool printName(std::string_view name) {
  if (std::size_t dot = name.rfind('.'); dot != std::string_view::npos) name.remove_prefix(dot + 1);
  const std::string n = ToLower(name);
  return n == "print" || n == "println";
}

// Whether a called name is R's cat, the print without a line end.
bool catName(std::string_view name) { return ToLower(name) == "cat"; }

// The call of a program function defined in the native form, as the
// target's native call writes it (Java's function values are called
// through `apply`).
std::string nativeUserCall(const targetGen& g, const std::string& n, const std::vector<std::string>& args) {
  const targets::ExpressionForms& forms = expressionForms(g);
  // A recursive function calls itself through the name its body binds
  // where the target's local functions are values of a struct (Zig).
  std::string callee = n;
  if (forms.selfCallsThroughBinding) {
    // A local of the program's code renamed apart from the function (see
    // localsNamedLikeFunctions) is no binding of the function itself.
    if (std::optional<std::string> self = bound(g, n); self && !g.renamedLocals.contains(*self)) callee = *self;
  }
  return targets::fillForm(forms.nativeCall, {callee, Join(args, ", ")});
}

// Whether a called name is a function value the program holds (a local or
// a parameter): first, whether it is so before the target's operations of
// the same name; second, whether it is so at all. A name the program binds
// is no operation of the target's runtime: looked up there by name, the
// call would answer something else. R looks a called name up among
// functions only: a local it assigns any other value leaves the call to
// the function of that name, and a parameter is called as a value only
// where the target has no operation of that name.
using heldName = std::pair<bool, bool>;

heldName heldFunctionName(targetGen& g, const Graph& graph, const universalDecodedCommon& callee,
                          const std::string& n) {
  if (g.uastFunctions.contains(n)) return {false, false};
  const bool held = bound(g, n).has_value() ||
                    std::any_of(g.declared.begin(), g.declared.end(),
                                [&](const nameSet& scope) { return scope.contains(n); }) ||
                    (callee.Binding && !emissionIndexOf(g, graph).bindingName(*callee.Binding).empty());
  if (!held) return {false, false};
  if (graph.document == nullptr || !IsLanguage(graph.document->Origin.SourceLanguage, LanguageId::R))
    return {true, true};
  bool function = false;
  for (int64_t id : graph.order) {
    const universalDecodedCommon* d = graph.decoded(id);
    if (d == nullptr || d->Kind != "assign" || d->Name.empty() || g.name(d->Name) != n) continue;
    Result<std::optional<int64_t>> value = graph.one(id, "value", false);
    if (!value.ok() || !value->has_value()) value = graph.one(id, "expression", false);
    const universalDecodedCommon* v = value.ok() && value->has_value() ? graph.decoded(**value) : nullptr;
    const bool isFunction = v != nullptr && (v->Kind == "function" ||
                                             (v->Kind == "identifier" && g.uastFunctions.contains(g.name(v->Name))));
    if (!isFunction) return {false, false};
    function = true;
  }
  return {function, true};
}

// The runtime call of a function value held in a local or parameter. A
// local of the runtime forms holds any runtime value (Go's any, Java's and
// C#'s Object, Kotlin's Any?, Swift's Any): the value is taken as the
// runtime's function type first, which a local already of that type passes
// too.
std::string runtimeValueCall(const targetGen& g, const std::string& value, const std::vector<std::string>& args) {
  const std::string_view form = expressionForms(g).heldValueCall;
  if (form.empty()) return callUser(g.target, value, args);
  return targets::fillForm(form, {value, Join(args, ", ")});
}

Result<std::vector<std::string>> boundArguments(targetGen& g, const Graph& graph, int64_t function, int64_t call,
                                                std::vector<std::string> args);

// The one function of the program named `name` (a local function, or a
// function value given to a local), or none when no function or several
// have that name.
std::optional<int64_t> functionNamed(const Graph& graph, const std::string& name) {
  std::optional<int64_t> found;
  for (int64_t n : graph.order) {
    if (graph.kindOf(n) != "function") continue;
    const universalDecodedCommon* d = graph.decoded(n);
    if (d == nullptr || d->Name != name) continue;
    if (found) return std::nullopt;
    found = n;
  }
  return found;
}

// The call of a function value held in a local or parameter, called as it
// is read: in the native forms a function of the target's own (a pointer in
// C), in the runtime forms a closure over one list of runtime values. C's
// and Zig's runtimes hold no function values. A native call of a local
// function takes the defaults it leaves out at the call, as a program
// function's call does (the native function is written without them).
Result<std::string> heldValueCall(targetGen& g, const Graph& graph, int64_t id, int64_t callee,
                                  const universalDecodedCommon& c, const std::vector<std::string>& args) {
  if (!g.nativeDirect && !expressionForms(g).runtimeHoldsFunctions) {
    return Errorf("call node %d of %s: a function value held in a local or parameter has no call form in target %s",
                  id, c.Name, g.target);
  }
  QM_TRY_ASSIGN(std::string value, uastExpression(g, graph, callee));
  if (g.nativeDirect) {
    if (const std::optional<int64_t> local = functionNamed(graph, c.Name)) {
      QM_TRY_ASSIGN(std::vector<std::string> bound, boundArguments(g, graph, *local, id, args));
      return nativeUserCall(g, value, bound);
    }
    return nativeUserCall(g, value, args);
  }
  return runtimeValueCall(g, value, args);
}

// A native function is written without default values and takes its
// arguments by position: a call's arguments are bound as the source binds
// them (the positional ones first, then the named ones by name), and the
// parameters it leaves out take the callee's defaults, written at the call.
// A name no parameter has, a parameter given twice or left out without a
// default is refused.
Result<std::vector<std::string>> boundArguments(targetGen& g, const Graph& graph, int64_t function, int64_t call,
                                                std::vector<std::string> args) {
  if (graph.kindOf(function) != "function") return args;
  const std::vector<universalChild>& given = graph.many(call, "argument");
  const std::vector<universalChild>& params = graph.many(function, "parameter");
  if (given.size() != args.size()) return args;
  bool plain = given.size() >= params.size();
  for (const universalChild& a : given) plain = plain && !a.Meta.Missing && a.Meta.Name.empty();
  if (plain) return args;
  std::vector<std::optional<std::string>> bound(params.size());
  std::size_t position = 0;
  for (std::size_t i = 0; i < given.size(); ++i) {
    if (given[i].Meta.Missing) return Errorf("call node %d leaves out argument %d", call, static_cast<int64_t>(i + 1));
    std::size_t at = params.size();
    if (given[i].Meta.Name.empty()) {
      at = position++;
    } else {
      for (std::size_t k = 0; k < params.size(); ++k) {
        const universalDecodedCommon* p = graph.decoded(params[k].ID);
        if (p != nullptr && p->Name == given[i].Meta.Name) at = k;
      }
      if (at == params.size()) return Errorf("call node %d names no parameter %q", call, given[i].Meta.Name);
    }
    if (at >= params.size()) return Errorf("call node %d gives more arguments than its function takes", call);
    if (bound[at]) return Errorf("call node %d gives parameter %d twice", call, static_cast<int64_t>(at + 1));
    bound[at] = args[i];
  }
  std::vector<std::string> out;
  for (std::size_t k = 0; k < params.size(); ++k) {
    if (!bound[k]) {
      QM_TRY_ASSIGN(std::optional<int64_t> fallback, graph.one(params[k].ID, "default", false));
      if (!fallback) return Errorf("call node %d leaves out parameter %d, which has no default", call,
                                   static_cast<int64_t>(k + 1));
      QM_TRY_ASSIGN(std::string text, uastExpression(g, graph, *fallback));
      bound[k] = std::move(text);
    }
    out.push_back(std::move(*bound[k]));
  }
  return out;
}

// Whether node `id` is one of R's constants pi, Inf and NaN, or its
// negation (-Inf).
bool numberConstant(const Graph& graph, int64_t id) {
  const universalDecodedCommon* c = graph.decoded(id);
  if (c == nullptr) return false;
  if (c->Kind == "identifier") return c->Name == "pi" || c->Name == "Inf" || c->Name == "NaN";
  if (c->Kind != "unary" || TrimSpace(c->Operation.Operator) != "-") return false;
  Result<std::optional<int64_t>> operand = graph.one(id, "value", false);
  if (!operand.ok() || !operand->has_value()) operand = graph.one(id, "operand", false);
  if (!operand.ok() || !operand->has_value()) return false;
  const universalDecodedCommon* inner = graph.decoded(**operand);
  return inner != nullptr && inner->Kind == "identifier" &&
         (inner->Name == "pi" || inner->Name == "Inf" || inner->Name == "NaN");
}

// R's format(x, nsmall = n) of an R program, `args` placed as R binds them
// (x, then nsmall where given): a single number only; a text, a truth
// value or a vector has no native form here.
Result<std::string> rFormatCall(targetGen& g, const Graph& graph, int64_t id, const std::vector<std::string>& args) {
  const universalChild* x = nullptr;
  for (const universalChild& given : graph.many(id, "argument")) {
    if (given.Meta.Missing) continue;
    if (given.Meta.Name == "x") x = &given;
    if (x == nullptr && given.Meta.Name.empty()) x = &given;
  }
  if (x == nullptr || args.empty() || args.size() > 2 || uastVectorValued(g, graph, x->ID) ||
      (nativeValueKind(g, graph, x->ID) != nativeKind::number && !numberConstant(graph, x->ID))) {
    return Errorf("DIRECT_NATIVE_UNAVAILABLE: target %s formats a single number only (format)", g.target);
  }
  std::optional<std::string> text = rFormatText(g, args[0], args.size() == 2 ? args[1] : "0");
  if (!text) return Errorf("DIRECT_NATIVE_UNAVAILABLE: target %s has no form of R's format", g.target);
  return *text;
}

// The numbers among the printed values `args` of call node `id` written as
// R prints them (each through the target's helper); C refuses a print of
// more numbers than its helper's ring of texts holds.
Error printWithRDigits(targetGen& g, const Graph& graph, int64_t id, std::vector<std::string>& args) {
  const std::vector<universalChild>& given = graph.many(id, "argument");
  if (given.size() != args.size()) return Error();
  int numbers = 0;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (given[i].Meta.Missing || !given[i].Meta.Name.empty()) continue;
    if (!numberConstant(graph, given[i].ID) && nativeValueKind(g, graph, given[i].ID) != nativeKind::number) continue;
    std::string text = rDigitsText(g, args[i]);
    if (text.empty()) continue;
    args[i] = std::move(text);
    ++numbers;
  }
  if (cTypedValues(g) && numbers > kCRDigitsRing) {
    return Errorf("DIRECT_NATIVE_UNAVAILABLE: a C print of %d numbers (at most %d)", numbers, kCRDigitsRing);
  }
  return Error();
}

// R's print shows a text between quotes with its quotes, backslashes and
// control characters escaped (`a\"b`, `\\`, `\n`, `\001`); the targets print
// a text held in a variable (or computed) as its characters. Each target's
// helper (its expression forms' rShown) writes the escapes R writes, byte by
// byte (a character past ASCII as it is); C's writes the text and the line
// end itself, as no text block is then made and released.
constexpr std::string_view kCRShown = R"uast(#include <stdio.h>
static void uast_r_shown_line(const char* s) {
    for (const unsigned char* p = (const unsigned char*)s; *p != 0; ++p) {
        const unsigned char c = *p;
        switch (c) {
            case '"': fputs("\\\"", stdout); break;
            case '\\': fputs("\\\\", stdout); break;
            case '\n': fputs("\\n", stdout); break;
            case '\t': fputs("\\t", stdout); break;
            case '\r': fputs("\\r", stdout); break;
            case '\a': fputs("\\a", stdout); break;
            case '\b': fputs("\\b", stdout); break;
            case '\f': fputs("\\f", stdout); break;
            case '\v': fputs("\\v", stdout); break;
            default:
                if (c < 32 || c == 127) printf("\\%03o", c);
                else putchar(c);
        }
    }
    putchar('\n');
}
)uast";

// C's runtime form: a text value becomes its text as R's print shows it;
// a value of another kind passes unchanged.
constexpr std::string_view kCRuntimeRShown = R"uast(static RValue uast_r_shown_value(RValue v) {
    if (v.t != R_STR || v.s == NULL) return v;
    char* out = malloc(4 * strlen(v.s) + 1);
    if (out == NULL) return v;
    char* w = out;
    for (const unsigned char* p = (const unsigned char*)v.s; *p != 0; ++p) {
        const unsigned char c = *p;
        const char* named = NULL;
        switch (c) {
            case '"': named = "\\\""; break;
            case '\\': named = "\\\\"; break;
            case '\n': named = "\\n"; break;
            case '\t': named = "\\t"; break;
            case '\r': named = "\\r"; break;
            case '\a': named = "\\a"; break;
            case '\b': named = "\\b"; break;
            case '\f': named = "\\f"; break;
            case '\v': named = "\\v"; break;
            default: break;
        }
        if (named != NULL) {
            *w++ = named[0];
            *w++ = named[1];
        } else if (c < 32 || c == 127) {
            *w++ = '\\';
            *w++ = (char)('0' + (c >> 6));
            *w++ = (char)('0' + ((c >> 3) & 7));
            *w++ = (char)('0' + (c & 7));
        } else {
            *w++ = (char)c;
        }
    }
    *w = 0;
    return r_str(out);
}
)uast";

// The text `text` (a target expression giving a text) as R's print shows
// it, through the target's helper; empty where the target has none.
std::string rShownText(targetGen& g, const std::string& text) {
  const targets::HelperCallForm& shown = expressionForms(g).rShown;
  if (shown.form.empty()) return std::string();
  g.requireHelper(std::string(shown.helperID), std::string(shown.helper));
  return targets::fillForm(shown.form, {text});
}

// The call of program function `n`, written natively over numbers, from a
// runtime-form statement: each runtime value `args` holds is read as a
// number and the result is made a runtime value. Nothing where the target
// has no such readers.
Result<std::optional<std::string>> runtimeCallOfNative(targetGen& g, const std::string& n,
                                                       const std::vector<std::string>& args) {
  const targets::ExpressionForms& forms = expressionForms(g);
  if (forms.numberOfRuntime.empty() || forms.runtimeOfNumber.empty()) return std::optional<std::string>();
  std::vector<std::string> read;
  for (const std::string& arg : args) read.push_back(targets::fillForm(forms.numberOfRuntime, {arg}));
  return std::optional<std::string>(targets::fillForm(forms.runtimeOfNumber, {nativeUserCall(g, n, read)}));
}

// Whether node `id` is the constant TRUE (or the source's true).
std::optional<bool> truthConstant(const Graph& graph, int64_t id) {
  const universalDecodedCommon* c = graph.decoded(id);
  if (c == nullptr || c->Kind != "literal" || c->Operation.LiteralKind != "boolean") return std::nullopt;
  const std::string_view t = TrimSpace(c->Operation.Text);
  return t == "TRUE" || t == "T" || t == "true" || t == "True";
}

// Whether the C value of node `id` is a text.
bool cTextOperand(targetGen& g, const Graph& graph, int64_t id) {
  if (uastVectorValued(g, graph, id)) return false;
  return cValueType(g, graph, id) == "const char*" || nativeValueKind(g, graph, id) == nativeKind::text;
}

// The C vector of node `id` (written `text`) whose elements are all numbers
// or all texts; an array of exact integers is neither.
std::optional<cVector> cVectorOf(targetGen& g, const Graph& graph, int64_t id, const std::string& text) {
  const nativeKind kind = nativeElementKind(g, graph, id);
  if (kind != nativeKind::number && kind != nativeKind::text) return std::nullopt;
  const std::string element = kind == nativeKind::text ? "const char*" : "double";
  if (auto typed = g.cArrayElements.find(text); typed != g.cArrayElements.end() && typed->second != element) {
    return std::nullopt;
  }
  return cVectorOperand(g, text, element);
}

// R's sort, rev, toupper and tolower, and paste and paste0 given a vector or
// a setting (sep, collapse), which the general call forms would get wrong:
// they pass every argument by position, so that a setting would become one
// more value and a vector would be joined whole. No value for any other
// call, and for the calls the general forms write right. `args` are the
// texts of the call's arguments.
Result<std::optional<std::string>> orderingOrTextCall(targetGen& g, const Graph& graph, int64_t id,
                                                      const std::string& name, const std::vector<std::string>& args) {
  using Handled = std::optional<std::string>;
  const bool paste = name == "paste" || name == "paste0";
  if (rCalls(g) || !(paste || oneOf(std::string_view(name), std::array<std::string_view, 4>{
                                                                  "sort", "rev", "toupper", "tolower"}))) {
    return Handled();
  }
  const std::vector<universalChild>& given = graph.many(id, "argument");
  if (given.size() != args.size()) return Handled();
  std::vector<std::string> values;
  std::vector<int64_t> valueIDs;
  std::map<std::string, std::size_t> settings;
  for (std::size_t i = 0; i < given.size(); ++i) {
    if (given[i].Meta.Missing) return Handled();
    if (given[i].Meta.Name.empty()) {
      values.push_back(args[i]);
      valueIDs.push_back(given[i].ID);
    } else {
      settings.emplace(given[i].Meta.Name, i);
    }
  }
  // The native refusal lets the runtime form try; the runtime's refusal
  // ends the translation.
  auto refuse = [&](const std::string& why) {
    if (g.nativeDirect) return Errorf("DIRECT_NATIVE_UNAVAILABLE: %s", why);
    return Errorf("target %s runtime: %s", g.target, why);
  };
  if (name == "sort") {
    bool decreasing = false;
    for (const auto& [setting, at] : settings) {
      std::optional<bool> truth = truthConstant(graph, given[at].ID);
      if (setting != "decreasing" || !truth) {
        return refuse(Sprintf("sort with %s = %s has no form here", setting, args[at]));
      }
      decreasing = *truth;
    }
    if (values.size() != 1) return refuse("sort of other than one vector has no form here");
    if (!g.nativeDirect) {
      // The runtime's sort takes no order: decreasing is the increasing
      // order reversed.
      if (settings.empty()) return Handled();
      std::string sorted = emitDispatch(g.target, "sort", {values[0]});
      return Handled(decreasing ? emitDispatch(g.target, "rev", {sorted}) : sorted);
    }
    if (cTypedValues(g)) {
      std::optional<cVector> v = cVectorOf(g, graph, valueIDs[0], values[0]);
      if (!v) return refuse("sort of a vector whose elements or count c cannot tell");
      return Handled(cSorted(g, *v, decreasing));
    }
    QM_TRY_ASSIGN(std::string sorted, nativeSorted(g, values[0], decreasing));
    return Handled(std::move(sorted));
  }
  if (!paste) {
    if (!g.nativeDirect) return Handled();
    if (!settings.empty() || values.size() != 1) return refuse(Sprintf("%s of other than one value", name));
    if (name == "rev" && cTypedValues(g)) {
      std::optional<cVector> v = cVectorOf(g, graph, valueIDs[0], values[0]);
      if (!v) return refuse("rev of a vector whose elements or count c cannot tell");
      return Handled(cReversed(g, *v));
    }
    if (cTypedValues(g)) {
      // The letters of one text or of each text of a vector.
      if (uastVectorValued(g, graph, valueIDs[0])) {
        std::optional<cVector> v = cVectorOf(g, graph, valueIDs[0], values[0]);
        if (!v || v->element != "const char*") return refuse(Sprintf("%s of a vector that is not of texts", name));
        return Handled(cTextsCase(g, *v, name == "toupper"));
      }
      if (!cTextOperand(g, graph, valueIDs[0])) return refuse(Sprintf("%s of a value not known to be a text", name));
      return Handled(cTextCase(g, values[0], cOwnedText(g, graph, valueIDs[0], values[0]), name == "toupper"));
    }
    if (name == "rev") {
      QM_TRY_ASSIGN(std::string reversed, nativeReversed(g, values[0]));
      return Handled(std::move(reversed));
    }
    if (uastVectorValued(g, graph, valueIDs[0])) return refuse(Sprintf("%s of a vector has no form here", name));
    const nativeKind kind = nativeValueKind(g, graph, valueIDs[0]);
    if (kind == nativeKind::number || kind == nativeKind::truth) {
      return refuse(Sprintf("%s of a value that is not a text has no form here", name));
    }
    QM_TRY_ASSIGN(std::string cased, nativeTextCase(g, values[0], name == "toupper"));
    return Handled(std::move(cased));
  }
  std::vector<bool> vectors;
  for (int64_t value : valueIDs) vectors.push_back(uastVectorValued(g, graph, value));
  if (settings.empty() && std::find(vectors.begin(), vectors.end(), true) == vectors.end()) return Handled();
  std::string sep = name == "paste0" ? "\"\"" : "\" \"";
  std::optional<std::string> collapse;
  for (const auto& [setting, at] : settings) {
    if (setting == "collapse") {
      collapse = args[at];
    } else if (setting == "sep" && name == "paste") {
      sep = args[at];
    } else {
      return refuse(Sprintf("%s with %s = %s has no form here", name, setting, args[at]));
    }
  }
  if (!g.nativeDirect) {
    return refuse(Sprintf("%s joins its values one after another: a vector argument or sep or collapse has no "
                          "runtime form",
                          name));
  }
  if (cTypedValues(g)) {
    // Single values only (a setting over them) keep no vector to walk.
    if (std::find(vectors.begin(), vectors.end(), true) == vectors.end()) {
      return refuse(Sprintf("%s of single values with sep or collapse has no form here", name));
    }
    std::vector<cPastePart> parts;
    for (std::size_t i = 0; i < values.size(); ++i) {
      cPastePart part;
      part.text = values[i];
      if (vectors[i]) {
        part.vector = cVectorOf(g, graph, valueIDs[i], values[i]);
        if (!part.vector) return refuse(Sprintf("%s of a vector whose elements or count c cannot tell", name));
      } else {
        part.isText = cTextOperand(g, graph, valueIDs[i]);
        const nativeKind kind = nativeValueKind(g, graph, valueIDs[i]);
        if (!part.isText && kind != nativeKind::number) {
          return refuse(Sprintf("%s of a value that is neither a text nor a number", name));
        }
        part.owned = part.isText && cOwnedText(g, graph, valueIDs[i], values[i]);
      }
      parts.push_back(std::move(part));
    }
    return Handled(cPasteEach(g, sep, parts, collapse));
  }
  QM_TRY_ASSIGN(std::string joined, nativePasteEach(g, sep, values, vectors, collapse));
  return Handled(std::move(joined));
}

// A number joined into a text as its source writes it, where the targets'
// joins write a double as R's paste does (1e+06): the digits of a value the
// source holds as an integer (Java's "n=" + 1000000 is n=1000000), a float
// in its source's style (Java's 1000000.0 and 1.0E7). The native text and
// whether it is a text (C's join is told); none for any other value.
std::optional<std::pair<std::string, bool>> sourceNumberJoinedPart(targetGen& g, const Graph& graph, int64_t part,
                                                                   const std::string& text) {
  if (!g.nativeDirect || uastVectorValued(g, graph, part)) return std::nullopt;
  const nativeKind shown = nativeValueKind(g, graph, part);
  if (sourceIntegerValue(graph, part)) {
    if (shown != nativeKind::number) return std::nullopt;
    std::string digits = integerDigitsForm(g.target, text);
    if (digits.empty()) return std::nullopt;
    return std::make_pair(std::move(digits), false);
  }
  if (!styledFloatValue(graph, part) || (shown != nativeKind::number && shown != nativeKind::unknown)) {
    return std::nullopt;
  }
  // Java's and Kotlin's own text of a double is Double.toString's, which
  // the targets' join helpers do not write.
  if (sourceFloatStyle(graph) == floatStyle::java && !sourceSingleFloat(graph, part)) {
    if (const std::string_view own = expressionForms(g).doubleText; !own.empty()) {
      return std::make_pair(targets::fillForm(own, {text}), true);
    }
  }
  std::optional<std::string> styled = styledFloatTextOf(g, graph, part, text);
  if (!styled) return std::nullopt;
  return std::make_pair(std::move(*styled), true);
}

[[gnu::noinline]] Result<std::string> emitCall(targetGen& g, const Graph& graph, int64_t id) {
  QM_TRY_ASSIGN(std::optional<int64_t> calleeFound, graph.oneRelationNode(id, "call.calls", true));
  const int64_t callee = *calleeFound;
  const universalDecodedCommon* c = graph.decoded(callee);
  std::vector<std::string> args;
  // The sign a Go program gives Inf and IsInf is a whole-number constant:
  // written as its digits, it needs none of the exact-integer forms.
  if (g.nativeDirect && c != nullptr && c->Kind == "identifier" && goMathFunction(c->Name) &&
      std::none_of(graph.many(id, "argument").begin(), graph.many(id, "argument").end(),
                   [](const universalChild& child) { return child.Meta.Missing; })) {
    for (const universalChild& child : graph.many(id, "argument")) {
      if (std::optional<std::string> digits = goMathIntegerConstant(graph, child.ID)) {
        args.push_back(std::move(*digits));
        continue;
      }
      QM_TRY_ASSIGN(std::string text, uastExpression(g, graph, child.ID));
      args.push_back(std::move(text));
    }
  } else {
    QM_TRY_ASSIGN(args, uastArguments(g, graph, id));
  }
  const std::string_view kind = c ? std::string_view(c->Kind) : std::string_view();
  // An argument giving R's NULL (print(f()) where f ends with cat) has no
  // value on the other targets.
  // invisible(x) gives x: its value is judged where it is used.
  const bool passesOn = kind == "identifier" && c->Name == "invisible" && !g.uastFunctions.contains(g.name(c->Name));
  for (const universalChild& given : graph.many(id, "argument")) {
    if (given.Meta.Missing || passesOn) continue;
    QM_TRY(refuseRNullValue(g, graph, c != nullptr && !c->Name.empty() ? c->Name : std::string("a call"), given.ID));
  }
  // Every value these targets hold is no NULL, but for a vector: R's c()
  // stays NULL while nothing is added to it, which is.null would answer.
  if (kind == "identifier" && c->Name == "is.null" && !emission::is(g, L::R) &&
      !g.uastFunctions.contains(g.name(c->Name)) && graph.document != nullptr &&
      IsLanguage(graph.document->Origin.SourceLanguage, L::R)) {
    for (const universalChild& given : graph.many(id, "argument")) {
      if (!given.Meta.Missing && uastVectorValued(g, graph, given.ID)) {
        return Errorf("target %s holds no R NULL: is.null is given a vector, which R's c() leaves NULL while empty",
                      g.target);
      }
    }
  }
  // The call forms of R's built-ins take arguments by position: named ones
  // are moved to their parameters' positions first, and settings without a
  // form are refused. The arguments are then no longer one to one with the
  // call's children, which the forms below read only when they are. A
  // Python program's built-ins read as R's are placed alike, their keywords
  // read as R's parameters; its print is its own (sep and end).
  const std::string_view sourceLanguage =
      graph.document != nullptr ? std::string_view(graph.document->Origin.SourceLanguage) : std::string_view();
  // R's print of a string constant shows its quotes, backslashes and
  // control characters escaped (`[1] "say \"hi\""`): the other targets
  // print the constant's characters as R shows them.
  if (kind == "identifier" && c->Name == "print" && !rCalls(g) && IsLanguage(sourceLanguage, LanguageId::R) &&
      args.size() == 1 && !g.uastFunctions.contains(g.name(c->Name))) {
    const std::vector<universalChild>& given = graph.many(id, "argument");
    const universalDecodedCommon* literal =
        given.size() == 1 && !given[0].Meta.Missing ? graph.decoded(given[0].ID) : nullptr;
    if (literal != nullptr && literal->Kind == "literal" && literal->Operation.LiteralKind == "string") {
      const std::string shown = rPrintedText(unquote(literal->Operation.Text));
      args[0] = g.nativeDirect ? nativeLiteral(g.target, "string", Quote(shown)) : targetString(g.target, shown);
    } else if (literal != nullptr && g.nativeDirect && !uastVectorValued(g, graph, given[0].ID) &&
               nativeValueKind(g, graph, given[0].ID) == nativeKind::text) {
      // A text held in a variable or computed: escaped when the program
      // runs.
      if (cTypedValues(g)) {
        g.requireHelper("helper.native.c.r_shown", std::string(kCRShown));
        return "uast_r_shown_line(" + args[0] + ")";
      }
      // Zig, Julia and Swift (texts never compiled here) keep the characters.
      if (std::string shown = rShownText(g, args[0]); !shown.empty()) args[0] = std::move(shown);
    } else if (literal != nullptr && !g.nativeDirect && !uastVectorValued(g, graph, given[0].ID) &&
               nativeValueKind(g, graph, given[0].ID) == nativeKind::text) {
      // The runtime forms: C's and Go's values are read by their own
      // helpers, Python's is the text itself; the other runtimes print the
      // characters as they are, and refuse.
      if (cTypedValues(g)) {
        g.requireHelper("helper.runtime.c.r_shown", std::string(kCRuntimeRShown));
        args[0] = "uast_r_shown_value(" + args[0] + ")";
      } else if (is(g, L::Go)) {
        args[0] = rShownText(g, "rText(" + args[0] + ")");
      } else if (is(g, L::Python)) {
        args[0] = rShownText(g, args[0]);
      } else {
        return Errorf("target %s runtime has no R text of a printed string (its quotes, backslashes and control "
                      "characters escaped)",
                      g.target);
      }
    }
  }
  if (kind == "identifier" && !rCalls(g) &&
      (IsLanguage(sourceLanguage, LanguageId::R) ||
       // Python's format takes a format spec, not R's settings.
       (IsLanguage(sourceLanguage, LanguageId::Python) && !printName(c->Name) && c->Name != "format")) &&
      builtinParameters(c->Name) != nullptr && !g.uastFunctions.contains(g.name(c->Name)) &&
      !heldFunctionName(g, graph, *c, g.name(c->Name)).first) {
    // R's sequences and repetitions have native forms of their own, which
    // read their settings (length.out, each) themselves.
    QM_TRY_ASSIGN(std::optional<std::string> sequence, nativeSequenceCall(g, graph, id, c->Name, args));
    if (sequence) return *sequence;
    QM_TRY_ASSIGN(std::optional<std::vector<std::string>> placed,
                  placeBuiltinArguments(g, graph, id, c->Name, args));
    if (placed) args = std::move(*placed);
    // R's format of one number (seven digits, at least nsmall after the
    // point) through the target's helper.
    if (c->Name == "format" && IsLanguage(sourceLanguage, LanguageId::R) && g.nativeDirect) {
      return rFormatCall(g, graph, id, args);
    }
  }
  // The runtime's join writes a truth value as R's TRUE and a number as R's
  // text: a program whose source writes true joins its word, and its
  // integers and floats as it writes them.
  if (kind == "identifier" && !g.nativeDirect && (c->Name == "paste" || c->Name == "paste0") &&
      !g.uastFunctions.contains(g.name(c->Name))) {
    const std::vector<universalChild>& given = graph.many(id, "argument");
    for (std::size_t i = 0; i < args.size() && given.size() == args.size(); ++i) {
      if (given[i].Meta.Missing || !given[i].Meta.Name.empty()) continue;
      args[i] = truthWordRuntimeText(g, graph, given[i].ID, args[i]);
      args[i] = sourceNumberRuntimeText(g, graph, given[i].ID, args[i]);
    }
  }
  if (kind == "identifier" && !g.nativeDirect && (printName(c->Name) || catName(c->Name)) &&
      !g.uastFunctions.contains(g.name(c->Name))) {
    const std::vector<universalChild>& given = graph.many(id, "argument");
    if (given.size() == args.size()) {
      for (std::size_t i = 0; i < args.size(); ++i) {
        QM_TRY_ASSIGN(args[i], uastPrintedArgument(g, graph, given[i].ID, std::move(args[i])));
      }
    }
    // The runtime's print writes every value it is given. R's print writes
    // only its first argument (the others are settings such as the number of
    // digits), so an R program's print passes that one value.
    if (args.size() > 1 && printName(c->Name) && graph.document != nullptr &&
        IsLanguage(graph.document->Origin.SourceLanguage, LanguageId::R)) {
      args.resize(1);
    }
  }
  if (kind == "member") {
    QM_TRY_ASSIGN(std::optional<int64_t> receiver, graph.firstChild(callee, {"base", "receiver", "object", "value"}));
    if (receiver) {
      QM_TRY_ASSIGN(std::string receiverText, uastExpression(g, graph, *receiver));
      std::string member(TrimSpace(c->Name));
      if (member.empty()) member = std::string(TrimSpace(c->Operation.Text));
      if (!member.empty()) {
        std::vector<std::string> all{std::move(receiverText)};
        all.insert(all.end(), args.begin(), args.end());
        return nativeDispatch(g, member, all);
      }
    }
  } else if (kind == "function") {
    return uastInlineCall(g, graph, callee, id, args);
  } else if (kind == "identifier") {
    const std::string n = g.name(c->Name);
    const heldName held = heldFunctionName(g, graph, *c, n);
    // A format with marks beyond C's (a Go or Python program's -ff) is no
    // format R's sprintf reads: its conversions are written as R's.
    if (rCalls(g) && c->Name == "sprintf" && !held.first && !args.empty() && markedFormat(args[0])) {
      QM_TRY_ASSIGN(std::vector<std::string> written, rFormatArguments(args));
      return "sprintf(" + Join(written, ", ") + ")";
    }
    // A program function or a function value of the program's own shadows
    // the target's operation of the same name.
    // Java's Arrays.toString writes the array as Java does ([1, 2], [0.5,
    // 2.0], [true], [a, b]): through the target's helper, which the
    // runtime forms (whose join writes R's texts) hand their vector.
    if (c->Name == "Arrays.toString" && !g.uastFunctions.contains(n) && javaProgram(graph) && args.size() == 1) {
      const std::vector<universalChild>& given = graph.many(id, "argument");
      if (given.size() != 1 || given[0].Meta.Missing || !given[0].Meta.Name.empty()) {
        return Errorf("target %s runtime has no Java text of an array (Arrays.toString)", g.target);
      }
      if (!g.nativeDirect) return javaArrayRuntimeText(g, graph, given[0].ID, args[0]);
      return javaArrayNativeText(g, graph, given[0].ID, args[0]);
    }
    // A target declaring a program function's parameters as single values
    // has no native form for a vector given to one (a Java method's
    // List<Integer> parameter would be a number there).
    if (g.nativeDirect && g.uastFunctions.contains(n) && targetSingleParameters(g.target)) {
      for (const universalChild& given : graph.many(id, "argument")) {
        if (!given.Meta.Missing && uastVectorValued(g, graph, given.ID)) {
          return Errorf("DIRECT_NATIVE_UNAVAILABLE: target %s passes no vector to a program function", g.target);
        }
      }
    }
    if (held.first) return heldValueCall(g, graph, id, callee, *c, args);
    if (!g.uastFunctions.contains(n)) {
      QM_TRY_ASSIGN(std::optional<std::string> ordered, orderingOrTextCall(g, graph, id, c->Name, args));
      if (ordered) return *ordered;
    }
    // The runtime forms write a number's text as R does (1e+06, 3 and
    // 1e+07 where Java writes 1000000, 3.0 and 1.0E7): the number is given
    // its source's text first, which as.character keeps; a Java double's
    // text is refused where the target has no such helper.
    if (!g.nativeDirect && !g.uastFunctions.contains(n) && c->Name == "as.character" && args.size() == 1) {
      const std::vector<universalChild>& given = graph.many(id, "argument");
      if (given.size() == 1 && !given[0].Meta.Missing && given[0].Meta.Name.empty()) {
        if (sourceNumberRuntimeJoined(g, graph, given[0].ID)) {
          args[0] = sourceNumberRuntimeText(g, graph, given[0].ID, args[0]);
        } else if (sourceFloatStyle(graph) == floatStyle::java && styledFloatValue(graph, given[0].ID)) {
          return Errorf("target %s runtime has no Java text of a double (as.character)", g.target);
        }
      }
    }
    // The runtime forms write a list in their own form: a list printed
    // alone is written as a Python program prints it, through a helper of
    // the runtime; a list beside other values is refused.
    if (!g.nativeDirect && !g.uastFunctions.contains(n) && printName(c->Name) && pythonProgram(graph)) {
      const std::vector<universalChild>& given = graph.many(id, "argument");
      for (const universalChild& a : given) {
        if (a.Meta.Missing || !uastVectorValued(g, graph, a.ID)) continue;
        if (given.size() != 1 || args.size() != 1 || !a.Meta.Name.empty()) {
          return Errorf("target %s runtime has no Python text of a list", g.target);
        }
        return pythonListRuntimePrint(g, graph, a.ID, args[0]);
      }
    }
    // R calls the program's function by its name.
    if (g.nativeDirect && (!g.uastFunctions.contains(n) || rCalls(g))) {
      const std::vector<std::string> written = args;  // as the arguments read, before a print's forms
      // An R program's print and cat write a number with R's seven digits.
      if ((printName(c->Name) || catName(c->Name)) && !rCalls(g) && printsWithRDigits(graph)) {
        QM_TRY(printWithRDigits(g, graph, id, args));
      }
      // And a truth value as TRUE or FALSE, printed or joined into a text.
      if (printName(c->Name) || catName(c->Name) || c->Name == "paste" || c->Name == "paste0") {
        QM_TRY(writeRTruthValues(g, graph, id, c->Name == "paste" || c->Name == "paste0", args));
      }
      // Go and Java print a truth value as true or false, Python and C# as
      // True or False and C++'s stream as 1 or 0.
      if ((is(g, L::Python) || is(g, L::Cpp) || is(g, L::CSharp)) && (printName(c->Name) || catName(c->Name)) &&
          printsLowerCaseTruth(graph)) {
        const std::vector<universalChild>& given = graph.many(id, "argument");
        for (std::size_t i = 0; i < given.size() && i < args.size(); ++i) {
          if (!given[i].Meta.Missing && !uastVectorValued(g, graph, given[i].ID) &&
              (cValueType(g, graph, given[i].ID) == "bool" || nativeValueKind(g, graph, given[i].ID) == nativeKind::truth)) {
            args[i] = is(g, L::Python) ? "(\"true\" if " + args[i] + " else \"false\")"
                                       : "((" + args[i] + ") ? \"true\" : \"false\")";
          }
        }
      }
      // Python and C# print a truth value as True or False, where the
      // other targets' prints write true or C++'s 1 (C's typed print and
      // R's print write the source's word themselves).
      if (!is(g, L::Python) && !is(g, L::CSharp) && !cTypedValues(g) && !rCalls(g) && printName(c->Name)) {
        const std::optional<truthWords> words = sourceTruthWords(graph);
        const std::vector<universalChild>& given = graph.many(id, "argument");
        for (std::size_t i = 0; words && std::string_view(words->yes) == "True" && i < given.size() &&
                                i < args.size() && given.size() == written.size();
             ++i) {
          if (given[i].Meta.Missing || !given[i].Meta.Name.empty() || args[i] != written[i] ||
              uastVectorValued(g, graph, given[i].ID) || nativeValueKind(g, graph, given[i].ID) != nativeKind::truth) {
            continue;
          }
          if (std::string text = truthWordText(g, args[i], *words); !text.empty()) args[i] = std::move(text);
        }
      }
      // A Python list prints as Python writes it ([1, 2], [0.5, 2.0],
      // ['a'], [True]): through the target's helper, or refused by name
      // where the target has none or the numbers' kind is not one.
      if (!is(g, L::Python) && printName(c->Name) && pythonProgram(graph)) {
        const std::vector<universalChild>& given = graph.many(id, "argument");
        for (std::size_t i = 0; i < given.size() && i < args.size(); ++i) {
          if (given[i].Meta.Missing || !uastVectorValued(g, graph, given[i].ID)) continue;
          QM_TRY_ASSIGN(args[i], pythonListNativeText(g, graph, given[i].ID, args[i]));
        }
      }
      // Go prints a slice as its elements between brackets, one blank
      // between two; a target without that form natively leaves the print
      // to its runtime form.
      if (!is(g, L::Go) && !rCalls(g) && (printName(c->Name) || catName(c->Name))) {
        const std::vector<universalChild>& given = graph.many(id, "argument");
        for (std::size_t i = 0; i < given.size() && i < args.size(); ++i) {
          if (given[i].Meta.Missing || !goSliceValue(graph, given[i].ID)) continue;
          std::optional<std::string> text = goSliceNativeText(g, graph, given[i].ID, args[i]);
          if (!text) return Errorf("DIRECT_NATIVE_UNAVAILABLE: target %s writes a Go slice otherwise", g.target);
          args[i] = std::move(*text);
        }
      }
      // R prints a vector laid out as its own ([1]  1.5  2.0 10.0: one
      // number of decimals, one width); the targets' writing of a list is
      // another ([1.5, 2.0, 10.0], [D@...): the print is left to the
      // runtime form.
      if (!rCalls(g) && printName(c->Name) && printsWithRDigits(graph)) {
        for (const universalChild& given : graph.many(id, "argument")) {
          if (!given.Meta.Missing && uastVectorValued(g, graph, given.ID)) {
            return Errorf("DIRECT_NATIVE_UNAVAILABLE: target %s writes an R vector otherwise", g.target);
          }
        }
      }
      // C++'s print writes a vector as a Python list ([1, 2]); R and Go
      // lay one out otherwise, and a program of theirs printing one has no
      // native form there.
      if (is(g, L::Cpp) && printName(c->Name) &&
          (graph.document == nullptr || !IsLanguage(graph.document->Origin.SourceLanguage, LanguageId::Python))) {
        for (const universalChild& given : graph.many(id, "argument")) {
          if (!given.Meta.Missing && uastVectorValued(g, graph, given.ID)) {
            return Errorf("DIRECT_NATIVE_UNAVAILABLE: target cpp prints a vector as a Python list");
          }
        }
      }
      // Go prints a float64 as the shortest decimal that reads back as it
      // (5, 0.3333333333333333, 1e+06); C's print chooses its formats below.
      if (!cTypedValues(g) && (printName(c->Name) || catName(c->Name))) {
        const std::vector<universalChild>& given = graph.many(id, "argument");
        for (std::size_t i = 0; i < given.size() && i < args.size(); ++i) {
          // A value the source holds as an integer prints its digits below
          // (a float text cast to an integer does not compile).
          if (given[i].Meta.Missing || !goFloat64Value(graph, given[i].ID) || sourceIntegerValue(graph, given[i].ID)) {
            continue;
          }
          if (std::optional<std::string> text = goFloatText(g, args[i])) args[i] = *text;
        }
      }
      // A value the source holds as an integer prints its digits, where the
      // target holds it as a double (C's print is typed below).
      if (!cTypedValues(g) && (printName(c->Name) || catName(c->Name))) {
        const std::vector<universalChild>& given = graph.many(id, "argument");
        for (std::size_t i = 0; i < given.size() && i < args.size() && given.size() == args.size(); ++i) {
          if (given[i].Meta.Missing || !sourceIntegerValue(graph, given[i].ID) ||
              uastVectorValued(g, graph, given[i].ID) || nativeValueKind(g, graph, given[i].ID) != nativeKind::number) {
            continue;
          }
          if (std::string digits = integerDigitsForm(g.target, args[i]); !digits.empty()) args[i] = std::move(digits);
        }
        // And a float as its source writes it: Python's repr (3.0), Java's
        // Double.toString (3.0, 1.0E7), Rust's Display (3). The source's
        // kind says it is a number where the target's reading does not
        // know (the value of a call).
        for (std::size_t i = 0; i < given.size() && i < args.size() && given.size() == args.size(); ++i) {
          if (given[i].Meta.Missing || !styledFloatValue(graph, given[i].ID) ||
              uastVectorValued(g, graph, given[i].ID)) {
            continue;
          }
          if (const nativeKind shown = nativeValueKind(g, graph, given[i].ID);
              shown != nativeKind::number && shown != nativeKind::unknown) {
            continue;
          }
          if (std::optional<std::string> text = styledFloatTextOf(g, graph, given[i].ID, args[i])) {
            args[i] = std::move(*text);
          }
        }
        // A number of either kind as the source prints a double of unknown
        // kind (27 where it is whole, else with the source's digits): on the
        // targets whose print writes a double otherwise. A value the source
        // holds as a float
        // (unless the source prints a whole one as digits), a text and a
        // vector keep their forms.
        for (std::size_t i = 0; i < given.size() && i < args.size() && given.size() == args.size(); ++i) {
          if (given[i].Meta.Missing || !given[i].Meta.Name.empty() || uastVectorValued(g, graph, given[i].ID) ||
              (sourceFloatValue(graph, given[i].ID) && !sourcePrintsWholeFloatsAsDigits(graph)) ||
              args[i].starts_with('"') || args[i] != written[i] ||
              rDigitsCall(args[i]) || nativeValueKind(g, graph, given[i].ID) == nativeKind::text ||
              nativeValueKind(g, graph, given[i].ID) == nativeKind::truth) {
            continue;
          }
          if (std::optional<std::string> text = shownNumberText(g, graph, args[i])) {
            if (const targets::HelperCallForm& debug = expressionForms(g).printedUnknown; !debug.form.empty()) {
              g.requireHelper(std::string(debug.helperID), std::string(debug.helper));
            }
            args[i] = std::move(*text);
          }
        }
      }
      // Rust's print writes a value by its Debug form, which quotes a text:
      // a text is written by its Display form, as its characters. A value
      // whose kind is not known here (a loop's element, a parameter passed
      // texts and numbers) goes through a helper that tells a text at run
      // time and writes anything else by its Debug form, as before.
      if (const targets::ExpressionForms& forms = expressionForms(g); !forms.printedText.empty() && printName(c->Name)) {
        const std::vector<universalChild>& given = graph.many(id, "argument");
        for (std::size_t i = 0; i < given.size() && i < args.size() && given.size() == args.size(); ++i) {
          if (given[i].Meta.Missing || uastVectorValued(g, graph, given[i].ID) || args[i].starts_with('"') ||
              args[i].starts_with("format!(")) {
            continue;
          }
          const nativeKind shown = nativeValueKind(g, graph, given[i].ID);
          if (shown == nativeKind::text) {
            args[i] = targets::fillForm(forms.printedText, {args[i]});
          } else if (shown == nativeKind::unknown && !numberConstant(graph, given[i].ID) &&
                     !rDigitsCall(args[i]) && !args[i].starts_with("go_float_text(") &&
                     !shownNumberCall(args[i])) {
            g.requireHelper(std::string(forms.printedUnknown.helperID), std::string(forms.printedUnknown.helper));
            args[i] = targets::fillForm(forms.printedUnknown.form, {args[i]});
          }
        }
      }
      if ((cTypedValues(g) || is(g, L::Zig)) && (printName(c->Name) || catName(c->Name))) {
        std::vector<int64_t> ids;
        for (const universalChild& child : graph.many(id, "argument")) ids.push_back(child.ID);
        const bool lineEnd = !catName(c->Name);
        std::optional<std::string> typed =
            cTypedValues(g) ? cTypedPrint(g, graph, ids, args, lineEnd) : zigTextPrint(g, args, lineEnd);
        if (typed) return *typed;
      }
      if (catName(c->Name) && !g.uastFunctions.contains(g.name(c->Name))) {
        if (std::optional<std::string> cat = nativeCatPrint(g, args)) return *cat;
      }
      // A float joined into a text as its source writes it (Python's 15.0,
      // where the join writes a whole number as its digits).
      std::vector<bool> styled(args.size(), false);
      if ((c->Name == "paste" || c->Name == "paste0") && !rCalls(g)) {
        const std::vector<universalChild>& given = graph.many(id, "argument");
        for (std::size_t i = 0; i < given.size() && given.size() == args.size(); ++i) {
          if (given[i].Meta.Missing || !given[i].Meta.Name.empty() || !styledFloatValue(graph, given[i].ID) ||
              uastVectorValued(g, graph, given[i].ID)) {
            continue;
          }
          if (const nativeKind shown = nativeValueKind(g, graph, given[i].ID);
              shown != nativeKind::number && shown != nativeKind::unknown) {
            continue;
          }
          // Python's own join writes a whole float as its digits too:
          // its repr is the source's text.
          std::optional<std::string> text = is(g, L::Python) && sourceFloatStyle(graph) == floatStyle::python
                                                ? std::optional<std::string>("repr(float(" + args[i] + "))")
                                                : styledFloatTextOf(g, graph, given[i].ID, args[i]);
          if (text) {
            args[i] = std::move(*text);
            styled[i] = true;
          }
        }
        // And a truth value as its source's word (Go's true, Python's
        // True), where the join would write R's.
        std::vector<bool> worded;
        writeSourceTruthJoined(g, graph, id, args, worded);
        // C's join writes a truth value as the number it holds (1): an R
        // program's is given R's word first.
        if (cTypedValues(g) && printsRTruth(graph) && given.size() == args.size()) {
          const LanguageInfo& r = Info(L::R);
          worded.resize(args.size(), false);
          for (std::size_t i = 0; i < args.size(); ++i) {
            if (given[i].Meta.Missing || !given[i].Meta.Name.empty() || uastVectorValued(g, graph, given[i].ID) ||
                nativeValueKind(g, graph, given[i].ID) != nativeKind::truth) {
              continue;
            }
            args[i] = truthWordText(g, args[i], truthWords{r.true_word, r.false_word});
            worded[i] = true;
          }
        }
        for (std::size_t i = 0; i < worded.size() && i < styled.size(); ++i) styled[i] = styled[i] || worded[i];
      }
      // paste of single values joins their texts with one blank between
      // two: paste0 of the values and the blanks. A vector (paste works
      // element by element) or a setting (sep, collapse) keeps the other
      // forms. C's paste0 is written here too: its join is told which
      // values are texts.
      const bool blanks = c->Name == "paste";
      if ((blanks && !rCalls(g)) || (c->Name == "paste0" && cTypedValues(g))) {
        const std::vector<universalChild>& given = graph.many(id, "argument");
        bool single = !given.empty() && given.size() == args.size();
        for (const universalChild& child : given) {
          single = single && !child.Meta.Missing && child.Meta.Name.empty() && !uastVectorValued(g, graph, child.ID);
        }
        if (single) {
          std::vector<std::string> parts;
          std::vector<bool> texts;
          std::vector<bool> owned;
          for (std::size_t i = 0; i < args.size(); ++i) {
            if (i > 0 && blanks) {
              parts.emplace_back("\" \"");
              texts.push_back(true);
              owned.push_back(false);
            }
            const bool text = styled[i] || (cTypedValues(g) && cValueType(g, graph, given[i].ID) == "const char*");
            texts.push_back(text);
            owned.push_back(text && !styled[i] && cOwnedText(g, graph, given[i].ID, args[i]));
            parts.push_back(args[i]);
          }
          return nativePaste0(g, parts, texts, owned);
        }
      }
      if (c->Name == "c") QM_TRY(cTruthArray(g, graph, args));
      // c() of vectors joins their elements; a target without a native
      // join refuses it rather than nest one vector in another.
      if (c->Name == "c") {
        const std::vector<universalChild>& given = graph.many(id, "argument");
        std::vector<bool> vectors;
        for (const universalChild& child : given) {
          vectors.push_back(!child.Meta.Missing && uastVectorValued(g, graph, child.ID));
        }
        bool runtimeValues = false;
        for (const std::string& arg : args) {
          for (std::string_view runtime : {"rCall(", "r_call", "RValue"}) {
            runtimeValues = runtimeValues || arg.find(runtime) != std::string::npos;
          }
        }
        if (given.size() == args.size() && !runtimeValues &&
            std::find(vectors.begin(), vectors.end(), true) != vectors.end()) {
          std::string joined =
              combineVectors(g.target, args, vectors, nativeElementKind(g, graph, id) == nativeKind::truth);
          if (joined.empty()) {
            return Errorf("DIRECT_NATIVE_UNAVAILABLE: target %q has no native form of c() joining vectors", g.target);
          }
          return joined;
        }
      }
      // A vector parameter of a C function holds its count beside it.
      if (c->Name == "length" && args.size() == 1) {
        const std::string count = cVectorCount(g, args[0]);
        if (!count.empty()) return *nativeLengthExpression(g.target, args[0], count);
        // An array of texts counts pointers, one of truth values bools,
        // not doubles.
        if (cTypedValues(g)) {
          auto typed = g.cArrayElements.find(args[0]);
          if (typed != g.cArrayElements.end() && (typed->second == "const char*" || typed->second == "bool")) {
            return "(double)(sizeof(" + args[0] + ") / sizeof(" + typed->second + "))";
          }
        }
      }
      // R reads a.b(...) as the call of a function named a.b: a method of
      // a value the program binds (Python's s.split(" ")) is none of R's.
      if (rCalls(g)) {
        const std::size_t dot = c->Name.find('.');
        if (dot != std::string::npos && dot > 0 && g.programBindings.contains(c->Name.substr(0, dot))) {
          return Errorf("target r has no method %s of a value", c->Name);
        }
      }
      // Go's math functions compute Go's results (its NaN and zero rules).
      if (std::optional<std::string> math = goMathCall(g, graph, c->Name, args)) {
        requireMathImport(g, *math);
        return *math;
      }
      // The text of one number of a Java program (String.valueOf(n)): its
      // digits, or a double as Java writes it, where as.character would
      // write R's text (1e+06); a Python program's float (str(f)) as its
      // repr (3.0).
      if (c->Name == "as.character" && args.size() == 1) {
        const std::vector<universalChild>& given = graph.many(id, "argument");
        if (given.size() == 1 && !given[0].Meta.Missing && given[0].Meta.Name.empty() &&
            (javaProgram(graph) ||
             (sourceFloatStyle(graph) == floatStyle::python && styledFloatValue(graph, given[0].ID)))) {
          // Python's own str of a float is its repr.
          if (is(g, L::Python) && !javaProgram(graph)) return "repr(float(" + args[0] + "))";
          if (std::optional<std::pair<std::string, bool>> number =
                  sourceNumberJoinedPart(g, graph, given[0].ID, args[0])) {
            if (number->second && !cTypedValues(g)) return number->first;
            return nativePaste0(g, {number->first}, {number->second});
          }
        }
      }
      std::string direct = directNativeCall(g.target, c->Name, args);
      if (!direct.empty()) {
        requireMathImport(g, direct);
        return direct;
      }
    }
    auto function = g.uastFunctions.find(n);
    if (function != g.uastFunctions.end()) {
      if (g.uastInline.contains(n)) {
        const universalDecodedCommon* call = graph.decoded(id);
        if (call != nullptr && call->Operation.Operator == "eager_left_to_right") {
          std::string saved = std::exchange(g.evaluation, "eager_left_to_right");
          Result<std::string> expanded = uastInlineCall(g, graph, function->second, id, args);
          g.evaluation = std::move(saved);
          return expanded;
        }
        return uastInlineCall(g, graph, function->second, id, args);
      }
      if (g.evaluation == "lazy_demand" && uastEffectfulCall(g, graph, id)) {
        return Errorf("lazy effectful argument requires a promise in this function body");
      }
      // A program function written in the native form takes plain values:
      // the runtime calling convention of `callUser` would not fit it.
      if (g.nativeDirect) {
        QM_TRY_ASSIGN(args, boundArguments(g, graph, function->second, id, std::move(args)));
        if (cTypedValues(g)) {
          // A parameter C declares as one double takes no array (a Java
          // method's int[] parameter, whose type the program does not give).
          const std::vector<universalChild>& given = graph.many(id, "argument");
          for (std::size_t i = 0; i < given.size(); ++i) {
            if (!given[i].Meta.Missing && given[i].Meta.Name.empty() && uastVectorValued(g, graph, given[i].ID) &&
                cVectorParameterElement(graph, function->second, i).empty()) {
              return Errorf("DIRECT_NATIVE_UNAVAILABLE: target c passes no vector to parameter %d of %s, which "
                            "declares no vector type",
                            static_cast<int64_t>(i) + 1, c->Name);
            }
          }
          QM_TRY_ASSIGN(args, cVectorArguments(g, graph, function->second, std::move(args)));
        }
        return nativeUserCall(g, n, args);
      }
      // One written natively before the runtime form took over takes and
      // gives plain numbers: the runtime values are read as numbers and
      // its result made a runtime value again.
      if (g.nativeNumberFunctions.contains(n)) {
        QM_TRY_ASSIGN(std::optional<std::string> call, runtimeCallOfNative(g, n, args));
        if (call) return *call;
      }
      return callUser(g.target, uastFunctionValueName(g, n), args);
    }
    if (held.second) return heldValueCall(g, graph, id, callee, *c, args);
    // A runtime stops a program calling a function it does not know: the
    // call is refused instead of written, whatever the source language. The
    // generated helpers ("__" names) are answered by the writers.
    if (!g.nativeDirect && !rCalls(g) && !c->Name.starts_with("__") &&
        !runtimeKnowsFunction(g.target, rFunctionName(c->Name)) &&
        !(c->Name == "sprintf" && runtimeFormats(g.target))) {
      return Errorf("target %s runtime has no function %s", g.target, c->Name);
    }
    // A store into an element or a member is refused on a runtime that
    // would stop the program at the store.
    if (const std::string_view store = runtimeStoreKind(c->Name);
        !g.nativeDirect && !store.empty() && !runtimeKnowsFunction(g.target, c->Name)) {
      return Errorf("target %s runtime has no %s store (%s)", g.target, std::string(store), c->Name);
    }
    return nativeDispatch(g, c->Name, args);
  }
  QM_TRY_ASSIGN(std::string calleeText, uastExpression(g, graph, callee));
  std::vector<std::string> all{std::move(calleeText)};
  all.insert(all.end(), args.begin(), args.end());
  return nativeDispatch(g, "__call_value", all);
}

[[gnu::noinline]] Result<std::string> emitIndex(targetGen& g, const Graph& graph, int64_t id,
                                                const universalDecodedCommon& c) {
  QM_TRY_ASSIGN(std::optional<int64_t> value, graph.one(id, "value", true));
  QM_TRY_ASSIGN(std::string valueText, uastExpression(g, graph, *value));
  // C reads one of a call's several results from the structure holding them.
  if (g.nativeDirect && cTypedValues(g) && cValueType(g, graph, *value).starts_with("struct ")) {
    const int64_t ordinal = cResultOrdinal(c);
    if (ordinal < 1) return Errorf("DIRECT_NATIVE_UNAVAILABLE: index node %d reads a result structure", id);
    return cResultMember(valueText, ordinal);
  }
  // An index by R's sequence (x[2:3]) picks several elements. Of the
  // runtimes only Python's and Go's pick each; the others read the first
  // position alone, a silently different value: refused there.
  if (!g.nativeDirect && !expressionForms(g).runtimeIndexesBySequence) {
    for (const universalChild& argument : graph.many(id, "argument")) {
      const universalDecodedCommon* a = graph.decoded(argument.ID);
      if (a != nullptr && a->Kind == "binary" && a->Operation.Operator == ":") {
        return Errorf("target %s runtime indexes by one position: an index by a sequence (x[a:b]) has no form", g.target);
      }
    }
  }
  QM_TRY_ASSIGN(std::vector<std::string> args, uastArguments(g, graph, id));
  // One element of a vector whose elements are all texts or all numbers.
  if (g.nativeDirect && args.size() == 1) {
    const nativeKind element = nativeElementKind(g, graph, *value);
    if (element == nativeKind::text || element == nativeKind::number) {
      if (std::optional<std::string> typed =
              nativeTypedIndexExpression(g.target, valueText, args[0], element == nativeKind::text)) {
        return *typed;
      }
    }
  }
  std::vector<std::string> all{std::move(valueText)};
  all.insert(all.end(), args.begin(), args.end());
  return nativeDispatch(g, c.Operation.DoubleIndex ? "[[" : "[", all);
}

// Whether `text`, the native text of node `id`, is a float constant zero
// that the target computes exactly before it runs: Go's constant -0.0 is
// 0, where every other language negates the binary64 zero to -0.0. The
// negated zero is then a float64 made when the program runs. A Go source
// keeps its own constants.
bool negatedConstantZero(const targetGen& g, const Graph& graph, int64_t id, const std::string& text) {
  if (expressionForms(g).roundedConstant.empty() || graph.document == nullptr ||
      IsLanguage(graph.document->Origin.SourceLanguage, LanguageId::Go)) {
    return false;
  }
  const universalDecodedCommon* c = graph.decoded(id);
  if (c == nullptr || c->Kind != "literal") return false;
  std::string_view t = TrimSpace(text);
  while (t.size() > 2 && t.front() == '(' && t.back() == ')') t = TrimSpace(t.substr(1, t.size() - 2));
  if (t.empty() || t.find_first_of(".eE") == std::string_view::npos || t.find_first_of("xX") != std::string_view::npos) {
    return false;
  }
  return t.find_first_of("123456789") == std::string_view::npos ||
         t.find_first_of("123456789") > t.find_first_of("eE");
}

[[gnu::noinline]] Result<std::string> emitUnary(targetGen& g, const Graph& graph, int64_t id,
                                                const universalDecodedCommon& c) {
  const std::string& raw = c.Operation.Operator;
  const std::string_view op = TrimSpace(raw);
  if (op == "&" || op == "address" || op == "address_of") return uastPointerExpression(g, graph, id, true);
  if (op == "*" || op == "deref") return uastPointerExpression(g, graph, id, false);
  QM_TRY_ASSIGN(std::optional<int64_t> operand, graph.one(id, "value", false));
  if (!operand) {
    QM_TRY_ASSIGN(operand, graph.one(id, "operand", true));
  }
  QM_TRY_ASSIGN(std::string text, uastExpression(g, graph, *operand));
  if (op == "<-" || op == "=") return text;
  // The runtime's negation is written 0 - x, which gives 0 for a zero;
  // a float of the source negated keeps the sign its print writes (Go's
  // -0, Java's -0.0, Python's -0.0): -1 * x, exact for every double.
  if (!g.nativeDirect && op == "-" && (goFloat64Value(graph, *operand) || sourceFloatValue(graph, *operand))) {
    return emitDispatch(g.target, "__binary_*", {targetNumber(g.target, "-1"), text});
  }
  if (g.nativeDirect) {
    if (raw == "-" && negatedConstantZero(g, graph, *operand, text)) {
      return "(-" + targets::fillForm(expressionForms(g).roundedConstant, {text}) + ")";
    }
    if (raw == "-") return "(-" + text + ")";
    if (raw == "+" || raw == "=" || raw == "<-") return text;
    if (raw == "!") {
      if (std::string zero = nativeNumberNegation(g, graph, *operand, text); !zero.empty()) return zero;
      return targets::fillForm(descriptorOf(g).operations.logicalNot, {text});
    }
  }
  return lowerUnary(g, raw, text);
}

// The target's connective for `op` (&& or ||), "and" / "or" where it spells
// them as words.
std::string connective(const targetGen& g, std::string_view op) {
  const targets::RuntimeOperators& words = descriptorOf(g).operators;
  return std::string(op == "&&" ? words.logicalAnd : words.logicalOr);
}

// The operands of a binary node in source order, checked against its
// data.operand relations.
Result<std::pair<int64_t, int64_t>> binaryOperands(const Graph& graph, int64_t id) {
  QM_TRY_ASSIGN(std::vector<int64_t> operands, graph.relationNodes(id, "data.operand"));
  if (operands.size() != 2) return Errorf("binary node %d lacks two proved data.operand relations", id);
  QM_TRY_ASSIGN(std::optional<int64_t> left, graph.one(id, "left", true));
  QM_TRY_ASSIGN(std::optional<int64_t> right, graph.one(id, "right", true));
  const bool straight = operands[0] == *left && operands[1] == *right;
  const bool crossed = operands[0] == *right && operands[1] == *left;
  if (!straight && !crossed) return Errorf("binary node %d operand relation endpoints disagree with syntax fields", id);
  return std::pair<int64_t, int64_t>{*left, *right};
}

// A `+` of texts: paste0 of its operands, a chain `a + b + c` (nested on its
// left) as one paste0 of all of them, each number written as R writes it in
// a text (or as its source does, above). The chain is walked without
// recursion.
[[gnu::noinline]] Result<std::string> emitConcatenation(targetGen& g, const Graph& graph, int64_t id) {
  std::vector<int64_t> rights;
  int64_t at = id;
  int64_t first = -1;
  while (true) {
    QM_TRY_ASSIGN(auto operands, binaryOperands(graph, at));
    rights.push_back(operands.second);
    const universalDecodedCommon* left = graph.decoded(operands.first);
    if (left != nullptr && left->Kind == "binary" && textConcatenation(*left)) {
      at = operands.first;
      continue;
    }
    first = operands.first;
    break;
  }
  std::vector<int64_t> parts{first};
  parts.insert(parts.end(), rights.rbegin(), rights.rend());
  std::vector<std::string> texts;
  std::vector<bool> textual;
  std::vector<bool> owned;
  for (int64_t part : parts) {
    QM_TRY_ASSIGN(std::string text, uastExpression(g, graph, part));
    // A truth value joins as its source writes it (Java's `"ok=" + ok`
    // is ok=true), not as the target's join would (C's 1, R's TRUE).
    // The runtime's join writes R's TRUE: its value is given the word first.
    std::optional<std::string> worded;
    if (g.nativeDirect) worded = sourceTruthJoinedPart(g, graph, part, text);
    else text = sourceNumberRuntimeText(g, graph, part, truthWordRuntimeText(g, graph, part, text));
    if (worded) {
      textual.push_back(cTypedValues(g));
      owned.push_back(false);
      texts.push_back(std::move(*worded));
      continue;
    }
    if (std::optional<std::pair<std::string, bool>> number = sourceNumberJoinedPart(g, graph, part, text)) {
      textual.push_back(cTypedValues(g) && number->second);
      owned.push_back(false);
      texts.push_back(std::move(number->first));
      continue;
    }
    textual.push_back(cTypedValues(g) && cValueType(g, graph, part) == "const char*");
    owned.push_back(textual.back() && g.nativeDirect && cOwnedText(g, graph, part, text));
    texts.push_back(std::move(text));
  }
  if (g.nativeDirect) return nativePaste0(g, texts, textual, owned);
  return nativeDispatch(g, "paste0", texts);
}

// Whether node `id` is a number constant other than zero.
bool nonzeroConstant(const Graph& graph, int64_t id) {
  const universalDecodedCommon* c = graph.decoded(id);
  if (c == nullptr || c->Kind != "literal" || c->Operation.LiteralKind == "string") return false;
  std::string text(TrimSpace(c->Operation.Text));
  if (text.ends_with('L')) text.pop_back();  // R's integer constant
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  return !text.empty() && end == text.c_str() + text.size() && value != 0;
}

// Whether node `id` is a number literal, or a sign before one.
bool numberLiteral(const Graph& graph, int64_t id) {
  const universalDecodedCommon* c = graph.decoded(id);
  if (c != nullptr && c->Kind == "unary") {
    const std::string_view op = TrimSpace(c->Operation.Operator);
    if (op != "-" && op != "+") return false;
    Result<std::optional<int64_t>> operand = graph.firstChild(id, {"value", "operand"});
    if (!operand.ok() || !*operand) return false;
    c = graph.decoded(**operand);
  }
  return c != nullptr && c->Kind == "literal" && c->Operation.LiteralKind != "string" &&
         c->Operation.LiteralKind != "boolean" && !c->Operation.LiteralKind.empty();
}

// Whether the Go text `text` of a number literal writes a float constant.
bool goFloatConstant(std::string_view text) {
  return text.find_first_of(".eE") != std::string_view::npos && text.find_first_of("xX") == std::string_view::npos;
}

// Go computes an expression of constants exactly and rounds only its
// result (0.00001 * 3 is 3e-05), where every other language rounds each
// operation to binary64 (3.0000000000000004e-05). An operation between
// two float constants takes its left one as a float64 value made when the
// program runs, so the operation and every one enclosing it round as the
// source's do. A Go source keeps its own constants.
std::string goRoundedOperand(const targetGen& g, const Graph& graph, int64_t left, int64_t right,
                             const std::string& a, const std::string& b) {
  const std::string_view rounded = expressionForms(g).roundedConstant;
  if (rounded.empty() || graph.document == nullptr ||
      IsLanguage(graph.document->Origin.SourceLanguage, LanguageId::Go) || !numberLiteral(graph, left) ||
      !numberLiteral(graph, right) || (!goFloatConstant(a) && !goFloatConstant(b))) {
    return a;
  }
  return targets::fillForm(rounded, {a});
}

[[gnu::noinline]] Result<std::string> emitBinary(targetGen& g, const Graph& graph, int64_t id,
                                                 const universalDecodedCommon& c) {
  std::string op = c.Operation.Operator;
  if (textConcatenation(c)) return emitConcatenation(g, graph, id);
  const std::string& semantic = c.Operation.SemanticID;
  if (semantic == "numeric.div.floor") op = "%/%";
  if (semantic == "numeric.mod.floor") op = "%%";
  if (semantic == "numeric.rem.trunc") op = "%";
  // A division of integers that truncates is the quotient of the values,
  // truncated toward zero (-7 / 2 is -3).
  const bool truncating = semantic == "numeric.div.trunc" || c.Operation.Semantics.Operation == "truncate_divide";
  if (truncating) op = "/";
  auto finish = [&](std::string quotient) -> Result<std::string> {
    if (!truncating) return quotient;
    if (!g.nativeDirect) return emitDispatch(g.target, "trunc", {quotient});
    std::optional<std::string> text = nativeTruncation(g.target, quotient);
    if (!text) return Errorf("DIRECT_NATIVE_UNAVAILABLE: target %s has no truncating division", g.target);
    requireMathImport(g, *text);
    return *text;
  };
  QM_TRY_ASSIGN(std::vector<int64_t> operands, graph.relationNodes(id, "data.operand"));
  if (operands.size() != 2) return Errorf("binary node %d lacks two proved data.operand relations", id);
  QM_TRY_ASSIGN(std::optional<int64_t> left, graph.one(id, "left", true));
  QM_TRY_ASSIGN(std::optional<int64_t> right, graph.one(id, "right", true));
  const bool straight = operands[0] == *left && operands[1] == *right;
  const bool crossed = operands[0] == *right && operands[1] == *left;
  if (!straight && !crossed) return Errorf("binary node %d operand relation endpoints disagree with syntax fields", id);
  QM_TRY(uastBitwiseRefusal(g, graph, op));
  QM_TRY_ASSIGN(std::string a, uastExpression(g, graph, *left));
  QM_TRY_ASSIGN(std::string b, uastExpression(g, graph, *right));
  const bool logical = op == "&&" || op == "||";
  // Mono's JIT takes x + 0.0 (and x - -0.0, 0.0 + x) for x, so -0.0 + 0.0
  // stays -0.0 where IEEE arithmetic gives +0.0: a zero it cannot see as a
  // constant keeps the sum exact.
  const targets::ExpressionForms& forms = expressionForms(g);
  if (g.nativeDirect && !forms.positiveZero.empty() && (op == "+" || op == "-")) {
    auto unseenZero = [&forms](std::string& operand) {
      std::string_view text = TrimSpace(operand);
      while (text.size() > 2 && text.front() == '(' && text.back() == ')') text = TrimSpace(text.substr(1, text.size() - 2));
      const bool negative = text.starts_with('-');
      if (negative) text.remove_prefix(1);
      if (text == "0.0" || text == "0.0d" || text == "0.0D" || text == "0d" || text == "0D") {
        operand = std::string(negative ? forms.negativeZero : forms.positiveZero);
      }
    };
    unseenZero(a);
    unseenZero(b);
  }
  if (g.nativeDirect) {
    if (logical) {
      return "(" + nativeTruthTest(g, graph, *left, a) + " " + connective(g, op) + " " +
             nativeTruthTest(g, graph, *right, b) + ")";
    }
    // C compares texts by their characters: its own operators would compare
    // the pointers. A text beside a value not known to be one has no native
    // comparison (R would compare the other value's text).
    if (cTypedValues(g) && oneOf(op, std::array<std::string_view, 6>{"<", ">", "==", "!=", "<=", ">="})) {
      const bool leftText = cTextOperand(g, graph, *left);
      const bool rightText = cTextOperand(g, graph, *right);
      if (leftText && rightText) {
        return cTextComparison(g, op, a, cOwnedText(g, graph, *left, a), b, cOwnedText(g, graph, *right, b));
      }
      if (leftText || rightText) {
        return Errorf("DIRECT_NATIVE_UNAVAILABLE: target c compares a text only with another text (%s %s %s)", a, op,
                      b);
      }
    }
    // C++ holds a text in a std::string, but a string constant is a pointer:
    // two constants compared would compare their addresses.
    if (!forms.textConstantComparison.empty() &&
        oneOf(op, std::array<std::string_view, 6>{"<", ">", "==", "!=", "<=", ">="}) && a.starts_with('"') &&
        b.starts_with('"') && cTextOperand(g, graph, *left) && cTextOperand(g, graph, *right)) {
      return targets::fillForm(forms.textConstantComparison, {a, op, b});
    }
    // Values are doubles: only Rust's `%` takes them, the other three write
    // the remainder through their math calls.
    if (forms.infixDoubles &&
        oneOf(op, std::array<std::string_view, 10>{"+", "-", "*", "/", "<", ">", "==", "!=", "<=", ">="})) {
      if (oneOf(op, std::array<std::string_view, 4>{"+", "-", "*", "/"})) {
        a = goRoundedOperand(g, graph, *left, *right, a, b);
      }
      return finish("(" + a + " " + op + " " + b + ")");
    }
    if (!forms.doubleRemainder.empty() && op == "%") return targets::fillForm(forms.doubleRemainder, {a, b});
    // Java's == compares two objects by identity: two texts are equal by
    // their characters, and two numbers by their values, which a unary plus
    // on one operand unboxes (function values take and give boxed Doubles;
    // a value of no known kind is one of those).
    if (forms.equalityByIdentity && (op == "==" || op == "!=")) {
      const nativeKind lk = nativeValueKind(g, graph, *left);
      const nativeKind rk = nativeValueKind(g, graph, *right);
      if (lk == nativeKind::text || rk == nativeKind::text) {
        return std::string(op == "!=" ? "(!" : "(") + "java.util.Objects.equals(" + a + ", " + b + "))";
      }
      if (lk != nativeKind::truth && rk != nativeKind::truth) {
        if (lk == nativeKind::number || rk != nativeKind::number) {
          a = "+(" + a + ")";
        } else {
          b = "+(" + b + ")";
        }
      }
    }
  } else if (logical) {
    return lowerLogical(g, op, a, b);
  }
  // A division by zero gives an infinity or NaN in every source but
  // Python, whose own `/` stops there: a divisor that is not a nonzero
  // constant goes through the helper that answers as the source does.
  if (g.nativeDirect && forms.zeroDivisionStops && op == "/" && !truncating && graph.document != nullptr &&
      !IsLanguage(graph.document->Origin.SourceLanguage, LanguageId::Python) && !nonzeroConstant(graph, *right)) {
    return pythonFloatQuotient(g, a, b);
  }
  if (g.nativeDirect) {
    const universalDecodedCommon* lc = graph.decoded(*left);
    if (!truncating && lc != nullptr && g.directVectors.contains(g.name(lc->Name))) {
      if (std::optional<std::string> vector = directVectorBinary(g.target, a, b, op)) return *vector;
    }
  }
  // A runtime that combines one number with another would give NaN rather
  // than R's element-wise result for a vector operand.
  if (!g.nativeDirect && !runtimeCombinesElementwise(g.target) && op != ":" && op != "%in%" &&
      (uastVectorValued(g, graph, *left) || uastVectorValued(g, graph, *right))) {
    return Errorf("target %s runtime: %s of a vector has no element-by-element form here", g.target, op);
  }
  // The native targets that reach this point evaluate the operands of an
  // operator from left to right themselves; the runtime form binds them
  // first, and so does a native form that writes an operand more than once
  // (the remainders, Java's truncation), so that a call in it runs once.
  const bool repeatsOperands = op == "%%" || op == "%" || (truncating && forms.truncationRepeatsOperands);
  if ((g.nativeDirect && !repeatsOperands) ||
      (uastEffectFree(g, graph, *left) && uastEffectFree(g, graph, *right))) {
    QM_TRY_ASSIGN(std::string d, nativeDispatch(g, "__binary_" + op, {a, b}));
    return finish(std::move(d));
  }
  const std::string lt = g.freshName("left");
  const std::string rt = g.freshName("right");
  g.cValues.insert(lt);
  g.cValues.insert(rt);
  QM_TRY_ASSIGN(std::string d, nativeDispatch(g, "__binary_" + op, {lt, rt}));
  QM_TRY_ASSIGN(d, finish(std::move(d)));
  // Java's native operands are numbers: the bound values are the typed
  // parameters of a method (its arguments are evaluated left to right),
  // where the generation's own let form would hold them as Objects, which
  // no arithmetic takes. Go's native operands are float64s, which its math
  // calls want typed.
  if (g.nativeDirect && !forms.boundOperands.empty()) return targets::fillForm(forms.boundOperands, {lt, rt, d, a, b});
  return g.letExpression({{lt, std::move(a)}, {rt, std::move(b)}}, d);
}

[[gnu::noinline]] Result<std::string> emitConditional(targetGen& g, const Graph& graph, int64_t id) {
  QM_TRY_ASSIGN(std::optional<int64_t> condition, graph.firstChild(id, {"condition", "value", "expression"}));
  if (!condition) return Errorf("conditional node %d lacks condition", id);
  QM_TRY_ASSIGN(std::string test, uastExpression(g, graph, *condition));
  test = nativeTruthTest(g, graph, *condition, test);
  QM_TRY_ASSIGN(std::optional<int64_t> yes, graph.oneRelationNode(id, "control.true", false));
  if (!yes) {
    QM_TRY_ASSIGN(yes, graph.firstChild(id, {"then", "body"}));
  }
  if (!yes) return Errorf("conditional node %d lacks true branch", id);
  QM_TRY_ASSIGN(std::string yesText, uastExpression(g, graph, *yes));
  QM_TRY_ASSIGN(std::optional<int64_t> no, graph.oneRelationNode(id, "control.false", false));
  std::string noText = nullLiteral(g.target);
  if (no) {
    QM_TRY_ASSIGN(noText, uastExpression(g, graph, *no));
  }
  return conditionalValue(g, test, yesText, noText);
}

[[gnu::noinline]] Result<std::string> emitAssignValue(targetGen& g, const Graph& graph, int64_t id,
                                                      const universalDecodedCommon& c) {
  QM_TRY_ASSIGN(std::optional<int64_t> value, graph.firstChild(id, {"expression", "value", "initializer"}));
  if (!value) return Errorf("assignment node %d lacks a structured value", id);
  QM_TRY_ASSIGN(std::string text, uastExpression(g, graph, *value));
  const std::string n = g.name(c.Name);
  if (n.empty()) return Errorf("assignment node %d lacks a binding name", id);
  if (g.nativeDirect) return "(" + n + " = " + text + ")";
  return dispatch(g, "assign", {n, text});
}

[[gnu::noinline]] Result<std::string> emitBlockValue(targetGen& g, const Graph& graph, int64_t id) {
  const std::vector<universalChild>& statements = graph.many(id, "statement");
  if (statements.empty()) return nullLiteral(g.target);
  return uastExpression(g, graph, statements.back().ID);
}

[[gnu::noinline]] Result<std::string> emitReturnValue(targetGen& g, const Graph& graph, int64_t id) {
  QM_TRY_ASSIGN(std::optional<int64_t> value, graph.firstChild(id, {"expression", "value", "result"}));
  if (!value) return nullLiteral(g.target);
  return uastExpression(g, graph, *value);
}

// A boolean literal's text: "TRUE", "T" or "true" in any letter case.
bool trueText(std::string_view text) { return text == "T" || ToLower(text) == "true"; }

std::string emitLiteral(targetGen& g, const universalDecodedCommon& c) {
  const std::string& kind = c.Operation.LiteralKind;
  const std::string& text = c.Operation.Text;
  if (g.nativeDirect) return nativeLiteral(g.target, kind, text);
  if (kind == "na" || kind == "nan") return targetNaNLiteral(g.target);
  if (kind == "null") return nullLiteral(g.target);
  if (kind == "string") return targetString(g.target, unquote(text));
  if (kind == "boolean") return targetBool(g.target, trueText(text));
  std::string_view number = text;
  if (number.ends_with('L')) number.remove_suffix(1);
  return targetNumber(g.target, number);
}

// A read of a name, cloned where a read moves the value.
std::string withClone(const targetGen& g, std::string name) {
  name += descriptorOf(g).functions.movedRead;
  return name;
}

[[gnu::noinline]] Result<std::string> emitIdentifier(targetGen& g, const Graph& graph,
                                                     const universalDecodedCommon& c) {
  if (c.Binding) {
    const std::string& declared = emissionIndexOf(g, graph).bindingName(*c.Binding);
    if (!declared.empty()) {
      const std::string d = g.name(declared);
      if (std::optional<std::string> hit = bound(g, d)) return *hit;
      if (std::string held = uastFunctionValueName(g, d); held != d) return held;
      if (std::optional<std::string> cell = uastCellRead(g, d)) return *cell;
      if (const std::string_view reference = expressionForms(g).functionReference;
          g.nativeDirect && !reference.empty() && g.uastFunctions.contains(d) && !g.uastDeclaredAhead.contains(d)) {
        return targets::fillForm(reference, {d});
      }
      return withClone(g, d);
    }
  }
  const std::string& name = c.Name;
  if (std::optional<std::string> hit = bound(g, g.name(name))) return *hit;
  if (std::string held = uastFunctionValueName(g, g.name(name)); held != g.name(name)) return held;
  if (!name.empty() && name[0] == '\0') return Errorf("unbound internal state slot %q", name);
  if (name == "T" || name == "TRUE") {
    return g.nativeDirect ? nativeLiteral(g.target, "boolean", "true") : targetBool(g.target, true);
  }
  if (name == "F" || name == "FALSE") {
    return g.nativeDirect ? nativeLiteral(g.target, "boolean", "false") : targetBool(g.target, false);
  }
  if (name == "true" || name == "True") return targetBool(g.target, true);
  if (name == "false" || name == "False") return targetBool(g.target, false);
  if (name == "NULL" || name == "None" || name == "nil" || name == "none") return nullLiteral(g.target);
  // Inf and NaN are native numbers (NA, which R prints as NA, stays the
  // runtime's).
  if (g.nativeDirect && (name == "Inf" || name == "NaN")) {
    if (std::string special = nativeSpecialNumber(g.target, name == "Inf"); !special.empty()) return special;
  }
  if (oneOf(name,
            std::array<std::string_view, 6>{"NA", "NaN", "NA_real_", "NA_integer_", "NA_complex_", "NA_character_"})) {
    return targetNaNLiteral(g.target);
  }
  if (name == "Inf") return targetInfLiteral(g.target);
  if (name == "pi") {
    // A runtime number would make native text use the runtime.
    constexpr std::string_view kPi = "3.14159265358979323846";
    return g.nativeDirect ? nativeLiteral(g.target, "number", kPi) : targetNumber(g.target, kPi);
  }
  std::string z = g.name(name);
  if (std::optional<std::string> cell = uastCellRead(g, z)) return *cell;
  g.cValues.insert(z);
  // Kotlin's native program function is a local fun, read as a value
  // through a reference (one declared first is a variable already).
  if (const std::string_view reference = expressionForms(g).functionReference;
      g.nativeDirect && !reference.empty() && g.uastFunctions.contains(z) && !g.uastDeclaredAhead.contains(z)) {
    return targets::fillForm(reference, {z});
  }
  return withClone(g, std::move(z));
}

[[gnu::noinline]] Result<std::string> emitFunctionValue(targetGen& g, const Graph& graph, int64_t id) {
  // Passed where a function of numbers is taken: a literal of that type.
  QM_TRY_ASSIGN(std::optional<std::string> literal, uastFunctionLiteral(g, graph, id));
  if (literal) return *literal;
  // A function value whose body gives its last expression's value without
  // a return (a Python lambda written in place, R's last value): the lambda
  // and the C helper would evaluate it and give nothing.
  if (!uastFunctionHasExplicitReturn(graph, id)) {
    Result<std::optional<int64_t>> body = graph.one(id, "body", false);
    const bool block = body.ok() && body->has_value() && graph.kindOf(**body) == "block";
    const std::vector<universalChild>* statements = block ? &graph.many(**body, "statement") : nullptr;
    const bool expressionBody = body.ok() && body->has_value() && !block;
    if (expressionBody ||
        (statements != nullptr && !statements->empty() && graph.kindOf(statements->back().ID) == "expression")) {
      return Errorf("DIRECT_NATIVE_UNAVAILABLE: target %s: function value node %d gives its last expression's value "
                    "without a return",
                    g.target, id);
    }
  }
  const targets::AnonymousFunctions written = expressionForms(g).anonymousFunctions;
  if (written == targets::AnonymousFunctions::lambda) return uastLambdaValueExpression(g, graph, id);
  if (written != targets::AnonymousFunctions::fileLevel) return Errorf("anonymous function must be assigned to a name");
  std::vector<std::string> parameters;
  for (const universalChild& p : graph.many(id, "parameter")) {
    const universalDecodedCommon* pc = graph.decoded(p.ID);
    parameters.push_back(g.name(pc ? pc->Name : std::string()));
  }
  if (uastFunctionHasExternalCapture(g, graph, id, parameters)) {
    return Errorf("DIRECT_NATIVE_UNAVAILABLE: C closure value captures an enclosing binding");
  }
  std::string f = g.freshName("closure");
  QM_TRY(uastFunctionAssign(g, graph, f, id));
  return f;
}

[[gnu::noinline]] Result<std::string> emitIteration(targetGen& g, const Graph& graph, int64_t id,
                                                    const universalDecodedCommon& c) {
  QM_TRY_ASSIGN(std::optional<int64_t> value, graph.one(id, "value", true));
  QM_TRY_ASSIGN(std::string text, uastExpression(g, graph, *value));
  const std::string& op = c.Operation.Operator;
  if (op == "size") {
    if (const std::string_view length = expressionForms(g).nativeLength; g.nativeDirect && !length.empty()) {
      return targets::fillForm(length, {text});
    }
    return nativeDispatch(g, "length", {text});
  }
  if (op == "snapshot") return snapshotIteration(g, text);
  return Errorf("unknown iteration intrinsic %q", op);
}

[[gnu::noinline]] Result<std::string> emitOperation(targetGen& g, const Graph& graph, int64_t id) {
  QM_TRY_ASSIGN(std::optional<std::string> canonical, uastCanonicalOperationExpression(g, graph, id));
  if (canonical) return *canonical;
  QM_TRY_ASSIGN(std::optional<std::string> transparent, uastTransparentExpression(g, graph, id));
  if (transparent) return *transparent;
  return targetNumber(g.target, "0");
}

[[gnu::noinline]] Result<std::string> emitByKind(targetGen& g, const Graph& graph, int64_t id,
                                                 const universalDecodedCommon& c) {
  const std::string& kind = c.Kind;
  if (kind == "call") return emitCall(g, graph, id);
  if (kind == "index") return emitIndex(g, graph, id, c);
  if (kind == "unary") return emitUnary(g, graph, id, c);
  if (kind == "binary") return emitBinary(g, graph, id, c);
  if (kind == "if" || kind == "IfStmt" || kind == "ifstmt") return emitConditional(g, graph, id);
  if (kind == "assign") return emitAssignValue(g, graph, id, c);
  if (kind == "literal") {
    if (inexactIntegerLiteral(c) && (!g.nativeDirect || !descriptorOf(g).signedZero.integerZero.empty())) {
      return Errorf("integer literal %s is beyond 2^53: target %s holds the program's integers in doubles",
                    c.Operation.Text, g.target);
    }
    return emitLiteral(g, c);
  }
  if (kind == "identifier") return emitIdentifier(g, graph, c);
  if (kind == "function") return emitFunctionValue(g, graph, id);
  if (kind == "iteration") return emitIteration(g, graph, id, c);
  if (kind == "block") return emitBlockValue(g, graph, id);
  if (kind == "return") return emitReturnValue(g, graph, id);
  if (kind == "expression" || kind == "operationexpr") return emitOperation(g, graph, id);
  if (kind == "typed_operation") return uastTypedOperation(g, graph, id);
  if (oneOf(kind, std::array<std::string_view, 7>{"break", "BreakStmt", "break_stmt", "continue", "ContinueStmt",
                                                  "continue_stmt", "missing_argument"})) {
    return nullLiteral(g.target);
  }
  return Errorf("universal node %d kind %q has no direct expression lowering", id, kind);
}

}  // namespace

namespace {

// The name of the function a call node calls when it names one, else empty.
std::string_view calledName(const Graph& graph, int64_t call) {
  const universalDecodedCommon* c = graph.decoded(call);
  if (c == nullptr || c->Kind != "call") return {};
  Result<std::optional<int64_t>> callee = graph.oneRelationNode(call, "call.calls", false);
  if (!callee.ok() || !*callee) return {};
  const universalDecodedCommon* cc = graph.decoded(**callee);
  return cc != nullptr && cc->Kind == "identifier" ? std::string_view(cc->Name) : std::string_view();
}

// R's constant NULL, read as a literal or as a name.
bool rNullConstant(const Graph& graph, int64_t node) {
  const universalDecodedCommon* c = graph.decoded(node);
  if (c == nullptr) return false;
  if (c->Kind == "literal") return c->Operation.LiteralKind == "null";
  return c->Kind == "identifier" && c->Name == "NULL";
}

// The arguments of a call node that are present.
std::vector<int64_t> givenArguments(const Graph& graph, int64_t call) {
  std::vector<int64_t> out;
  for (const universalChild& child : graph.many(call, "argument")) {
    if (!child.Meta.Missing) out.push_back(child.ID);
  }
  return out;
}

// A call of one of R's own functions (no program function of that name).
bool builtinCall(targetGen& g, const Graph& graph, int64_t node, std::string_view name) {
  const std::string_view called = calledName(graph, node);
  return !called.empty() && called == name && !g.uastFunctions.contains(g.name(std::string(called)));
}

// invisible(x) gives x: the node whose value the invisible calls around
// `node` give (invisible() gives NULL: none).
std::optional<int64_t> throughInvisible(targetGen& g, const Graph& graph, int64_t node) {
  while (builtinCall(g, graph, node, "invisible")) {
    const std::vector<int64_t> given = givenArguments(graph, node);
    if (given.size() != 1) return given.empty() ? std::nullopt : std::optional<int64_t>(node);
    node = given[0];
  }
  return node;
}

// The constant forms of R's NULL: NULL, invisible(NULL), invisible() and
// c() with nothing to combine. Their text as the refusal names them.
std::optional<std::string> rNullForm(targetGen& g, const Graph& graph, int64_t node) {
  const std::optional<int64_t> inner = throughInvisible(g, graph, node);
  if (!inner) return "invisible()";
  if (rNullConstant(graph, *inner)) return *inner == node ? "NULL" : "invisible(NULL)";
  if (builtinCall(g, graph, *inner, "c") && givenArguments(graph, *inner).empty()) return "c()";
  return std::nullopt;
}

// Where the R call `value` gives R's NULL or the value of print: the
// function it calls ends with a call of cat or message, with a loop, with
// an if without else, with a form of NULL, with print, or with a call of
// another such function. The chain as the refusal names it ("f, which ends
// with cat", "g, which ends with a call of f, which ends with a loop").
std::optional<RNullValue> rCallGivingNull(targetGen& g, const Graph& graph, int64_t value) {
  const auto kindOf = [&graph](int64_t node) {
    const universalDecodedCommon* c = graph.decoded(node);
    return c ? std::string_view(c->Kind) : std::string_view();
  };
  // Each step goes from a call to the last statement of the function it
  // calls; a function met again ends the walk (R would recurse for ever).
  std::string shown;
  std::unordered_set<int64_t> seen;
  for (int64_t call = value; kindOf(call) == "call";) {
    const std::string name(calledName(graph, call));
    if (name.empty()) return std::nullopt;
    const auto function = g.uastFunctions.find(g.name(name));
    if (function == g.uastFunctions.end()) {
      // A call of one of R's own functions ends the chain; one given
      // directly is no program function's value.
      if (call == value) return std::nullopt;
      if (std::optional<std::string> form = rNullForm(g, graph, call)) return RNullValue{shown + *form, false};
      if (const std::string lower = ToLower(name); lower == "cat" || lower == "message") {
        return RNullValue{shown + lower, false};
      }
      if (name == "print") return RNullValue{shown + "print", true};
      return std::nullopt;
    }
    if (!seen.insert(function->second).second) return std::nullopt;
    shown += (call == value ? "" : "a call of ") + name + ", which ends with ";
    Result<std::optional<int64_t>> body = graph.one(function->second, "body", false);
    if (!body.ok() || !*body) return std::nullopt;
    int64_t last = **body;
    if (kindOf(last) == "block") {
      const std::vector<universalChild>& statements = graph.many(last, "statement");
      if (statements.empty() || statements.back().Meta.Missing) return std::nullopt;
      last = statements.back().ID;
    }
    // The value of an expression statement or of a return.
    if (oneOf(kindOf(last), std::array<std::string_view, 3>{"expression", "return", "ReturnStmt"})) {
      Result<std::optional<int64_t>> inner = graph.firstChild(last, {"expression", "value", "operand"});
      if (!inner.ok() || !*inner) return std::nullopt;
      last = **inner;
    }
    const std::string_view kind = kindOf(last);
    if (kind == "for" || kind == "while" || kind == "repeat") return RNullValue{shown + "a loop", false};
    if (kind == "if" || kind == "IfStmt" || kind == "ifstmt") {
      Result<std::optional<int64_t>> otherwise = graph.oneRelationNode(last, "control.false", false);
      if (otherwise.ok() && !*otherwise) return RNullValue{shown + "an if without else", false};
      return std::nullopt;
    }
    if (std::optional<std::string> form = rNullForm(g, graph, last)) return RNullValue{shown + *form, false};
    call = last;
  }
  return std::nullopt;
}

}  // namespace

std::optional<RNullValue> rNullValue(targetGen& g, const Graph& graph, int64_t value) {
  if (graph.document == nullptr || !IsLanguage(graph.document->Origin.SourceLanguage, L::R)) return std::nullopt;
  if (std::optional<std::string> form = rNullForm(g, graph, value)) return RNullValue{*form, false, true};
  const std::optional<int64_t> inner = throughInvisible(g, graph, value);
  if (!inner) return std::nullopt;
  std::optional<RNullValue> chain = rCallGivingNull(g, graph, *inner);
  if (chain) chain->shown = "the value of " + chain->shown;
  return chain;
}

bool rFunctionLastStatement(targetGen& g, const Graph& graph, int64_t statement) {
  for (const auto& [name, function] : g.uastFunctions) {
    Result<std::optional<int64_t>> body = graph.one(function, "body", false);
    if (!body.ok() || !*body) continue;
    if (**body == statement) return true;
    const std::vector<universalChild>& statements = graph.many(**body, "statement");
    if (!statements.empty() && statements.back().ID == statement) return true;
  }
  return false;
}

Error refuseRNullValue(targetGen& g, const Graph& graph, std::string_view user, int64_t value) {
  if (is(g, L::R)) return Error();
  const std::optional<RNullValue> given = rNullValue(g, graph, value);
  if (!given) return Error();
  if (given->printed) {
    return Errorf("target %s has no form of the value R's print gives (its argument, invisibly): %s is given %s",
                  g.target, std::string(user), given->shown);
  }
  return Errorf("target %s holds no R NULL: %s is given %s", g.target, std::string(user), given->shown);
}

EmissionDepthGuard::EmissionDepthGuard(targetGen& g, int64_t id) : g_(g) {
  if (g_.depth >= kMaxEmissionNesting) {
    error_ = Errorf("target text nesting deeper than %d levels at node %d", kMaxEmissionNesting, id);
    return;
  }
  ++g_.depth;
}

EmissionDepthGuard::~EmissionDepthGuard() {
  if (!error_) --g_.depth;
}

bool IsEmissionNestingFailure(const Error& err) {
  return err && err.Text().find("target text nesting deeper than ") != std::string::npos;
}

namespace {

Result<std::string> expressionForm(targetGen& g, const Graph& graph, int64_t id, const universalDecodedCommon* c) {
  const std::string_view structural = structuralKind(graph, id);
  if (g.nativeDirect && structural == "ConvertExpr") {
    bool handled = false;
    QM_TRY_ASSIGN(std::string converted, emitConversion(g, graph, id, *c, handled));
    if (handled) return converted;
  }
  if (c->Operation.Operator.starts_with("unsupported.")) return uastFallbackExpression(g, graph, id);
  if (isFallbackProjectionStructure(structural) && !ownFormKind(structural)) {
    return uastFallbackExpression(g, graph, id);
  }
  if (structural == "Deref") return uastPointerExpression(g, graph, id, false);
  if (structural == "AddressOf") return uastPointerExpression(g, graph, id, true);
  if (structural == "SliceExpr") return uastSliceExpression(g, graph, id);
  if (structural == "MemberAccessExpr") return uastMemberExpression(g, graph, id);
  if (genericProjectionKind(structural)) return uastAggregateExpression(g, graph, id);
  return emitByKind(g, graph, id, *c);
}

}  // namespace

namespace {

// An integer of the source held as a double, a negative zero made +0: the
// runtime adds 0 to it, a native form as its descriptor says (nothing
// where it holds the integer in an integer type).
std::string positiveIntegerZero(const targetGen& g, const std::string& text) {
  if (!g.nativeDirect) return emitDispatch(g.target, "__binary_+", {text, targetNumber(g.target, "0")});
  const std::string_view form = descriptorOf(g).signedZero.integerZero;
  return form.empty() ? text : targets::fillForm(form, {text});
}

}  // namespace

Result<std::string> uastExpression(targetGen& g, const uastExecutionGraph& graph, int64_t id) {
  EmissionDepthGuard guard(g, id);
  if (guard.error()) return guard.error();
  const universalDecodedCommon* c = graph.decoded(id);
  if (c == nullptr) return Errorf("universal node %d is missing from the execution graph", id);
  QM_TRY_ASSIGN(std::string text, expressionForm(g, graph, id, c));
  if (!text.empty() && integerNegativeZero(graph, id)) text = positiveIntegerZero(g, text);
  // R has no runtime calls to write (R is the runtime's own language): an
  // empty runtime call would leave a statement without its value.
  if (text.empty() && !g.nativeDirect) {
    return Errorf("target %s has no runtime form for universal node %d kind %q", g.target, id, c->Kind);
  }
  return text;
}

Result<std::vector<std::string>> uastArguments(targetGen& g, const uastExecutionGraph& graph, int64_t id) {
  std::vector<std::string> texts;
  for (const universalChild& child : graph.many(id, "argument")) {
    if (child.Meta.Missing) {
      texts.push_back(nullLiteral(g.target));
      continue;
    }
    QM_TRY_ASSIGN(std::string text, uastExpression(g, graph, child.ID));
    texts.push_back(std::move(text));
  }
  return texts;
}

// C holds a vector of truth constants in an array of bool for a Python,
// Java or R program, whose prints, joins and loops of them write its words;
// another program's vector of them keeps the runtime form.
Error cTruthArray(const targetGen& g, const uastExecutionGraph& graph, const std::vector<std::string>& elements) {
  if (!g.nativeDirect || !cTypedValues(g) || pythonProgram(graph) || printsRTruth(graph) || javaProgram(graph) ||
      elements.empty()) {
    return Error();
  }
  for (const std::string& e : elements) {
    const std::string_view t = TrimSpace(e);
    if (t != "true" && t != "false") return Error();
  }
  return Errorf("DIRECT_NATIVE_UNAVAILABLE: target c holds this program's vector of truth values in its runtime form");
}

Error uastListForm(const uastExecutionGraph& graph, int64_t id) {
  const std::string_view kind = graph.kindOf(id);
  if (kind != "aggregate" && kind != "tuple") {
    return Errorf("universal node %d of kind %q has no list form", id, kind);
  }
  for (const universalChild& child : graph.orderedChildren(id)) {
    // A comprehension ([x > 2 for x in xs], any(... for ...)) is named as
    // the program wrote it.
    if (child.Meta.Role == "iteration") {
      return Errorf("a list comprehension or generator expression (universal node %d) has no list form", id);
    }
    if (child.Meta.Role != "argument" && child.Meta.Role != "element") {
      return Errorf("universal node %d of kind %q has a member in role %q: no list form", id, kind, child.Meta.Role);
    }
  }
  return {};
}

Result<std::string> uastAggregateExpression(targetGen& g, const uastExecutionGraph& graph, int64_t id) {
  EmissionDepthGuard guard(g, id);
  if (guard.error()) return guard.error();
  QM_TRY(uastListForm(graph, id));
  std::vector<std::string> elements;
  for (const universalChild& child : graph.orderedChildren(id)) {
    if (child.Meta.Missing) {
      elements.push_back(nullLiteral(g.target));
      continue;
    }
    QM_TRY_ASSIGN(std::string text, uastExpression(g, graph, child.ID));
    elements.push_back(std::move(text));
  }
  QM_TRY(cTruthArray(g, graph, elements));
  return nativeDispatch(g, "list", elements);
}

std::string uastBindingDeclarationName(const uastExecutionGraph* graph, int64_t binding) {
  if (graph == nullptr) return "";
  return buildEmissionGraphIndex(*graph).bindingName(binding);
}

bool uastEffectFree(const targetGen&, const uastExecutionGraph& graph, int64_t id) {
  // Every rule is a conjunction over children, so one worklist decides.
  std::vector<int64_t> pending{id};
  auto childFound = [&](int64_t node, std::string_view role) -> std::optional<int64_t> {
    Result<std::optional<int64_t>> child = graph.one(node, role, false);
    if (!child.ok()) return std::nullopt;
    return *child;
  };
  auto pushPresent = [&](const std::vector<universalChild>& children) {
    for (const universalChild& child : children) {
      if (!child.Meta.Missing) pending.push_back(child.ID);
    }
  };
  while (!pending.empty()) {
    const int64_t node = pending.back();
    pending.pop_back();
    const universalDecodedCommon* c = graph.decoded(node);
    if (c == nullptr) return false;
    if (genericProjectionKind(structuralKind(graph, node))) {
      pushPresent(graph.orderedChildren(node));
      continue;
    }
    const std::string& kind = c->Kind;
    if (kind == "literal" || kind == "identifier") continue;
    if (kind == "typed_operation") {
      if (c->Operation.Typed && c->Operation.Typed->Name == "integer.literal") continue;
      return false;
    }
    if (kind == "unary" || kind == "iteration") {
      std::optional<int64_t> value = childFound(node, "value");
      if (!value) return false;
      pending.push_back(*value);
      continue;
    }
    if (kind == "binary") {
      std::optional<int64_t> left = childFound(node, "left");
      std::optional<int64_t> right = childFound(node, "right");
      if (!left || !right) return false;
      pending.push_back(*left);
      pending.push_back(*right);
      continue;
    }
    if (kind == "index") {
      std::optional<int64_t> value = childFound(node, "value");
      if (!value) return false;
      pending.push_back(*value);
      pushPresent(graph.many(node, "argument"));
      continue;
    }
    if (kind == "call") {
      Result<std::optional<int64_t>> callee = graph.oneRelationNode(node, "call.calls", false);
      if (!callee.ok() || !*callee) return false;
      const universalDecodedCommon* cc = graph.decoded(**callee);
      if (cc == nullptr || cc->Kind != "identifier") return false;
      if (cc->Name != "c" && cc->Name != "list" && cc->Name != "length") return false;
      pushPresent(graph.many(node, "argument"));
      continue;
    }
    return false;
  }
  return true;
}

namespace {

// A list literal or a c(...) call.
bool vectorMade(const uastExecutionGraph& graph, int64_t id) {
  const universalDecodedCommon* c = graph.decoded(id);
  if (c == nullptr) return false;
  if (c->Kind == "aggregate") return true;
  if (c->Kind != "call") return false;
  Result<std::optional<int64_t>> callee = graph.oneRelationNode(id, "call.calls", false);
  if (!callee.ok() || !*callee) return false;
  const universalDecodedCommon* cc = graph.decoded(**callee);
  return cc != nullptr && cc->Kind == "identifier" && cc->Name == "c";
}

}  // namespace

bool uastFunctionGivesVector(const uastExecutionGraph& graph, int64_t functionID) {
  // A function with several results (Go's (int, int)) gives them apart, to
  // be taken apart by its caller: no vector.
  if (const universalDecodedCommon* f = graph.decoded(functionID);
      f != nullptr && f->Type.Result && f->Type.Result->Kind == "tuple") {
    return false;
  }
  Result<std::optional<int64_t>> body = graph.one(functionID, "body", false);
  if (!body.ok() || !body->has_value()) return false;
  const std::vector<int64_t> walk = uastSubtreePreorder(graph, **body, false);
  std::set<std::string> vectors;
  for (int64_t n : walk) {
    const universalDecodedCommon* d = graph.decoded(n);
    if (d == nullptr || d->Kind != "assign" || d->Name.empty()) continue;
    Result<std::optional<int64_t>> value = graph.one(n, "expression", false);
    if (!value.ok() || !*value) value = graph.one(n, "value", false);
    if (value.ok() && *value && vectorMade(graph, **value)) vectors.insert(d->Name);
  }
  for (int64_t n : walk) {
    if (graph.kindOf(n) != "return") continue;
    Result<std::optional<int64_t>> value = graph.one(n, "expression", false);
    if (!value.ok() || !*value) continue;
    if (vectorMade(graph, **value)) return true;
    const universalDecodedCommon* v = graph.decoded(**value);
    if (v != nullptr && v->Kind == "identifier" && vectors.contains(v->Name)) return true;
  }
  return false;
}

namespace {

// How many calls deep vectorValued looks through sort, rev and the text
// calls for a vector: a value nested deeper counts as a single value.
constexpr int kMaxVectorDepth = 32;

bool vectorValued(const targetGen& g, const uastExecutionGraph& graph, int64_t id, int depth) {
  const universalDecodedCommon* c = graph.decoded(id);
  if (c == nullptr) return false;
  if (c->Kind == "aggregate") return true;
  if (c->Kind == "call") {
    Result<std::optional<int64_t>> callee = graph.oneRelationNode(id, "call.calls", false);
    if (!callee.ok() || !*callee) return false;
    const universalDecodedCommon* cc = graph.decoded(**callee);
    if (cc == nullptr || cc->Kind != "identifier") return false;
    if (cc->Name == "c") return true;
    // A program function giving a vector.
    auto function = g.uastFunctions.find(g.name(cc->Name));
    if (function != g.uastFunctions.end()) return uastFunctionGivesVector(graph, function->second);
    // R's sequences and repetitions.
    if (sequenceFunction(cc->Name) && graph.document != nullptr &&
        IsLanguage(graph.document->Origin.SourceLanguage, LanguageId::R)) {
      return true;
    }
    // sort and rev give a vector; paste, paste0, toupper and tolower one
    // when a value they are given is one, unless paste collapses it.
    const bool ordering = cc->Name == "sort" || cc->Name == "rev";
    if (!ordering && !oneOf(std::string_view(cc->Name),
                            std::array<std::string_view, 4>{"paste", "paste0", "toupper", "tolower"})) {
      return false;
    }
    if (depth >= kMaxVectorDepth) return false;
    bool vector = false;
    for (const universalChild& child : graph.many(id, "argument")) {
      if (child.Meta.Missing) continue;
      if (child.Meta.Name == "collapse") return false;
      if (!child.Meta.Name.empty()) continue;
      if (ordering) return true;
      vector = vector || vectorValued(g, graph, child.ID, depth + 1);
    }
    return vector;
  }
  if (c->Kind == "binary") {
    // R's sequence is a vector, and so is arithmetic over one.
    const std::string& op = c->Operation.Operator;
    if (op == ":") return true;
    if (depth >= kMaxVectorDepth ||
        !oneOf(std::string_view(op), std::array<std::string_view, 7>{"+", "-", "*", "/", "^", "%%", "%/%"})) {
      return false;
    }
    for (const char* side : {"left", "right"}) {
      Result<std::optional<int64_t>> operand = graph.one(id, side, false);
      if (operand.ok() && *operand && vectorValued(g, graph, **operand, depth + 1)) return true;
    }
    return false;
  }
  if (c->Kind != "identifier") return false;
  const std::string n = g.name(c->Name);
  if (g.vectorNames.contains(n) || g.directVectors.contains(n) || g.runtimeVectors.contains(n)) return true;
  const std::string type = ToLower(c->Type.Kind);
  return type == "slice" || type == "array" || type == "list";
}

}  // namespace

bool uastVectorValued(const targetGen& g, const uastExecutionGraph& graph, int64_t id) {
  return vectorValued(g, graph, id, 0);
}

const std::string& EmissionGraphIndex::bindingName(int64_t binding) const {
  static const std::string kNone;
  if (auto it = declaredNames.find(binding); it != declaredNames.end()) return it->second;
  if (auto it = carriedNames.find(binding); it != carriedNames.end()) return it->second;
  return kNone;
}

EmissionGraphIndex buildEmissionGraphIndex(const uastExecutionGraph& graph) {
  EmissionGraphIndex index;
  index.graph = &graph;
  for (int64_t id : graph.order) {
    const universalDecodedCommon* c = graph.decoded(id);
    if (c == nullptr || c->Name.empty()) continue;
    if (auto rel = graph.relations.find(id); rel != graph.relations.end()) {
      if (auto declares = rel->second.find("binding.declares"); declares != rel->second.end()) {
        for (const UniversalASTReference& ref : declares->second) {
          if (ref.Domain != "binding") continue;
          int64_t binding = 0;
          auto [end, ec] = std::from_chars(ref.ID.data(), ref.ID.data() + ref.ID.size(), binding);
          if (ec != std::errc() || end != ref.ID.data() + ref.ID.size() || std::to_string(binding) != ref.ID) continue;
          index.declaredNames.emplace(binding, c->Name);
        }
      }
    }
    if (c->Kind == "assign" || structuralKind(graph, id) == "VariableDecl") ++index.bindingWrites[c->Name];
    if (c->Binding && oneOf(structuralKind(graph, id),
                            std::array<std::string_view, 7>{"Binding", "MethodDecl", "ConstantDecl", "FunctionDecl",
                                                            "VariableDecl", "ParameterDecl", "VariableDeclGroup"})) {
      index.carriedNames.emplace(*c->Binding, c->Name);
    }
  }
  // An identifier that an assignment names as its target is written, not
  // read.
  std::unordered_set<int64_t> written;
  std::unordered_set<int64_t> standalone;
  for (const auto& [parent, roles] : graph.children) {
    for (const auto& [role, children] : roles) {
      if (role == "target") {
        for (const universalChild& child : children) written.insert(child.ID);
      }
      if (oneOf(std::string_view(role),
                std::array<std::string_view, 6>{"body", "else", "then", "cleanup", "handler", "statement"})) {
        for (const universalChild& child : children) standalone.insert(child.ID);
        continue;
      }
      for (const universalChild& child : children) index.operands.insert(child.ID);
    }
  }
  for (int64_t id : graph.order) {
    const universalDecodedCommon* c = graph.decoded(id);
    // A name standing alone as a statement (an R loop's body `i`) is not
    // read: it prints nothing and its statement is dropped.
    if (c != nullptr && c->Kind == "identifier" && !c->Name.empty() && !written.contains(id) &&
        (index.operands.contains(id) || !standalone.contains(id))) {
      index.readNames.insert(c->Name);
    }
  }
  return index;
}

const EmissionGraphIndex& emissionIndexOf(targetGen& g, const uastExecutionGraph& graph) {
  if (!g.graphIndex || g.graphIndex->graph != &graph) {
    // The index reads the graph alone: it is built once a graph, whichever
    // generator (a copy made for a function's body, another target's) asks.
    std::shared_ptr<void>& slot = graph.derived["emissionIndex"];
    if (!slot) slot = std::make_shared<EmissionGraphIndex>(buildEmissionGraphIndex(graph));
    g.graphIndex = std::static_pointer_cast<const EmissionGraphIndex>(slot);
  }
  return *g.graphIndex;
}

std::string nativeSpecialNumber(std::string_view target, bool infinity) {
  const targets::TargetDescriptor* descriptor = targets::targetDescriptor(target);
  if (descriptor == nullptr) return "";
  return std::string(infinity ? descriptor->expressions.nativeInfinity : descriptor->expressions.nativeNaN);
}

std::string targetNaNLiteral(std::string_view target) {
  const targets::TargetDescriptor* descriptor = targets::targetDescriptor(target);
  return std::string(descriptor == nullptr ? "NaN" : descriptor->expressions.runtimeNaN);
}

std::string targetInfLiteral(std::string_view target) {
  const targets::TargetDescriptor* descriptor = targets::targetDescriptor(target);
  return std::string(descriptor == nullptr ? "Inf" : descriptor->expressions.runtimeInfinity);
}

}  // namespace qm
