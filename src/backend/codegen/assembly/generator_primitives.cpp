/*
 * Turns pieces of generated text into the spelling a target language needs, choosing each form by
 * target id. Two lookups drive it: targetDescriptor supplies the runtime-call, declaration and
 * return templates that fillForm fills, and targetSpec supplies terminators, literals and number
 * rules. Where a lookup finds nothing, the writers fall back to a plain default, except
 * emitDispatch, which returns an empty text. The targetGen methods at the end put these writers to
 * work on per-generation state: the indent, the name bindings and the scopes of names already
 * declared.
 */
#include "backend/codegen/assembly/generator_primitives.h"

#include <cstdint>
#include <optional>

#include "backend/codegen/assembly/generation_state.h"
#include "backend/codegen/capability/target_spec.h"
#include "backend/codegen/targets/targets.h"
#include "lang/language.h"
#include "lang/r_primitives.h"
#include "support/format.h"

namespace qm {
namespace {

using L = LanguageId;

std::string concat(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (std::string_view p : parts) out += p;
  return out;
}

// `format` with its one "%s" replaced by `value`.
std::string wrap(std::string_view format, std::string_view value) {
  // Only the first "%s" is replaced and the inserted value is not scanned again, so a string
  // constant that itself contains "%s" comes through intact. A format without the mark is returned
  // alone and the value is dropped.
  std::size_t at = format.find("%s");
  if (at == std::string_view::npos) return std::string(format);
  return concat({format.substr(0, at), value, format.substr(at + 2)});
}

// True for a text such as "16", which has neither a decimal point nor an exponent; targetNumber
// then adds the mark that makes it a floating constant.
bool withoutNumberMark(std::string_view s) { return s.find_first_of(".eE") == std::string_view::npos; }

// Whether `s` is a whole number of more digits than a 32-bit int holds:
// Java reads such a literal as an int and refuses it, so a wrapped
// constant writes it as the double it stands for (the same value).
bool beyondIntLiteral(std::string_view s) {
  if (s.starts_with('-') || s.starts_with('+')) s.remove_prefix(1);
  if (s.empty() || s.find_first_not_of("0123456789") != std::string_view::npos) return false;
  while (s.size() > 1 && s.front() == '0') s.remove_prefix(1);
  // Once the sign and leading zeros are gone, two texts of equal length compare as strings in
  // numeric order. "2147483648" has 10 digits and sorts after the limit, so it is beyond;
  // "0000000007" shrinks to "7" and is not.
  return s.size() > 10 || (s.size() == 10 && s > "2147483647");
}

}  // namespace

std::string statementTerminator(std::string_view t) {
  const TargetSpec* spec = targetSpec(t);
  return spec ? spec->StatementTerminator : ";";
}

std::string nullLiteral(std::string_view t) {
  const TargetSpec* spec = targetSpec(t);
  return spec ? spec->Literals.Null : "nil";
}

// C#, Kotlin and Swift would infer the type of the first value (a runtime
// number, say) and then refuse a later runtime call's result: their
// declarations hold any runtime value, as Java's Object does.
std::string assignSyntax(std::string_view t, std::string_view n, std::string_view e) {
  const targets::TargetDescriptor* descriptor = targets::targetDescriptor(t);
  if (descriptor == nullptr) return concat({n, " = ", e});
  return targets::fillForm(descriptor->runtimeForms.declaration, {n, e});
}

std::string reassignSyntax(std::string_view t, std::string_view n, std::string_view e) {
  return concat({n, " = ", e, statementTerminator(t)});
}

std::string exprStmt(std::string_view t, std::string_view e) {
  const targets::TargetDescriptor* descriptor = targets::targetDescriptor(t);
  if (descriptor != nullptr && !descriptor->runtimeForms.effect.empty()) {
    const targets::RuntimeForms& forms = descriptor->runtimeForms;
    // An expression that already begins with the target's effectAsIs prefix can stand as a
    // statement, so it gets a semicolon instead of being put inside the effect form.
    if (!forms.effectAsIs.empty() && e.starts_with(forms.effectAsIs)) return concat({e, ";"});
    return targets::fillForm(forms.effect, {e});
  }
  return concat({e, statementTerminator(t)});
}

std::string returnNull(std::string_view t) {
  const targets::TargetDescriptor* descriptor = targets::targetDescriptor(t);
  if (descriptor == nullptr) return concat({"return ", nullLiteral(t), ";"});
  return targets::fillForm(descriptor->operations.nullReturn, {nullLiteral(t)});
}

std::string callUser(std::string_view t, std::string_view n, const std::vector<std::string>& args) {
  const std::string a = Join(args, ", ");
  const targets::TargetDescriptor* descriptor = targets::targetDescriptor(t);
  if (descriptor == nullptr) return concat({n, "(", a, ")"});
  const targets::RuntimeForms& forms = descriptor->runtimeForms;
  // A target may have a separate form for a call without arguments. Otherwise the general form
  // gets the name, the joined arguments and their count, in that order.
  if (args.empty() && !forms.callWithoutArguments.empty()) return targets::fillForm(forms.callWithoutArguments, {n});
  return targets::fillForm(forms.call, {n, a, std::to_string(args.size())});
}

std::string targetString(std::string_view t, std::string_view s) {
  std::string quoted = Quote(s);
  const TargetSpec* spec = targetSpec(t);
  if (spec == nullptr) return quoted;
  return wrap(spec->Literals.StringWrap, quoted);
}

// Accumulates the digits in an unsigned 64-bit value and gives up by returning the text unchanged:
// on a digit outside the base, on overflow, or when no digit follows the prefix. "0x1F" becomes 1
// * 16 + 15 = "31", while "0b12" stays as it is because 2 is not a binary digit.
std::string decimalIntegerText(std::string_view s) {
  if (s.size() < 3 || s[0] != '0') return std::string(s);
  // Setting bit 0x20 lowers an ASCII letter, so "0X" and "0x" take the same branch.
  const char mark = static_cast<char>(s[1] | 0x20);
  const int base = mark == 'x' ? 16 : mark == 'o' ? 8 : mark == 'b' ? 2 : 0;
  if (base == 0) return std::string(s);
  uint64_t value = 0;
  bool any = false;
  for (std::size_t i = 2; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '_') continue;
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (digit < 0 || digit >= base) return std::string(s);
    // Tested before the multiplication, because unsigned arithmetic would wrap silently. In base
    // 16 with digit 15 the largest value accepted is 2^60 - 1, so sixteen F digits still convert
    // and a seventeenth leaves the text unchanged.
    if (value > (UINT64_MAX - static_cast<uint64_t>(digit)) / static_cast<uint64_t>(base)) return std::string(s);
    value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
    any = true;
  }
  return any ? std::to_string(value) : std::string(s);
}

// The base prefix is removed first, so the rules below see decimal digits: under "rust_number",
// "0x10" becomes "16" and then "16.0" before NumberWrap is applied.
std::string targetNumber(std::string_view t, std::string_view s_in) {
  const std::string decimal = decimalIntegerText(s_in);
  const std::string_view s = decimal;
  const TargetSpec* spec = targetSpec(t);
  if (spec == nullptr) return std::string(s);
  std::string text(s);
  const std::string& rule = spec->Literals.NumberRule;
  if (rule == "rust_number" || rule == "kotlin_number") {
    if (withoutNumberMark(s)) text += ".0";
  } else if (rule == "go_float64_integer") {
    // Returns at once, so an integer converted this way does not go through NumberWrap as well.
    if (withoutNumberMark(s)) return concat({"float64(", s, ")"});
  } else if (rule == "wrapped" && beyondIntLiteral(s)) {
    text += ".0";
  }
  return wrap(spec->Literals.NumberWrap, text);
}

std::string targetBool(std::string_view t, bool b) {
  const TargetSpec* spec = targetSpec(t);
  if (spec == nullptr) return b ? "true" : "false";
  return b ? spec->Literals.True : spec->Literals.False;
}

// Classifies by prefix before consulting the primitive table. "__binary_%/%" gives "arithmetic", a
// binary operator in none of the three lists gives "language", and a name the table does not know
// gives "runtime".
std::string dispatchKernel(std::string_view name) {
  if (name.size() > 8 && name.starts_with("__binary_")) {
    std::string_view op = name.substr(9);
    for (std::string_view a : {"+", "-", "*", "/", "^", "**", "%%", "%/%"}) {
      if (op == a) return "arithmetic";
    }
    for (std::string_view r : {"<", ">", "<=", ">=", "==", "!="}) {
      if (op == r) return "relational";
    }
    for (std::string_view l : {"&", "|", "&&", "||"}) {
      if (op == l) return "logical";
    }
    return "language";
  }
  if (name.starts_with("__unary_")) return "arithmetic";
  if (const PrimitiveSpec* row = primitiveByName(name)) return row->Kernel;
  return "runtime";
}

std::string rFunctionName(std::string_view name) {
  if (!name.starts_with("math.")) return std::string(name);
  const std::string_view base = name.substr(5);
  if (base == "ceil") return "ceiling";
  if (base == "fabs") return "abs";
  // The "math." prefix is dropped only when the table lists the rest as a numeric-unary primitive;
  // any other module function keeps its full name.
  if (const PrimitiveSpec* row = primitiveByName(base); row != nullptr && row->Kernel == "numeric-unary") {
    return std::string(base);
  }
  return std::string(name);
}

std::string emitDispatch(std::string_view t, std::string_view called, const std::vector<std::string>& args) {
  const targets::TargetDescriptor* descriptor = targets::targetDescriptor(t);
  if (descriptor == nullptr || descriptor->runtimeForms.dispatch.empty()) return "";
  const targets::RuntimeForms& forms = descriptor->runtimeForms;
  // The name is translated before the kernel is looked up, so "math.ceil" is classified and passed
  // on as "ceiling".
  const std::string name = rFunctionName(called);
  const std::string kernel = Sprintf("%q", dispatchKernel(name));
  const std::string quotedName = Sprintf("%q", name);
  if (args.empty() && !forms.dispatchWithoutArguments.empty()) {
    return targets::fillForm(forms.dispatchWithoutArguments, {kernel, quotedName});
  }
  return targets::fillForm(forms.dispatch, {kernel, quotedName, Join(args, ", "), std::to_string(args.size())});
}

// ---- methods of the generation state ----

void targetGen::line(std::string_view s) {
  for (int i = 0; i < indent; ++i) b += "    ";
  b += s;
  b += '\n';
}

std::string targetGen::name(std::string_view s) const {
  // A name that begins with a NUL byte bypasses both the resolver and safeName and is returned
  // unchanged.
  if (!s.empty() && s[0] == '\0') return std::string(s);
  const TargetSpec* spec = targetSpec(target);
  if (spec == nullptr) return safeName(s);
  return UniversalTargetNameResolver{}.Resolve(s, *spec, &programBindings);
}

// Gives the spelling to use when writing to n. The innermost scope that binds n decides, even if
// an outer one binds it too, and its spelling is used only if it is listed in renamedLocals;
// otherwise n itself is returned.
std::string targetGen::assignedName(const std::string& n) const {
  for (auto scope = bindings.rbegin(); scope != bindings.rend(); ++scope) {
    auto hit = scope->find(n);
    if (hit == scope->end()) continue;
    // Rust reads a local through a clone.
    std::string_view written = hit->second;
    // The suffix is 8 characters long. It belongs to reading the value and cannot stand on the
    // left of an assignment.
    if (written.ends_with(".clone()")) written.remove_suffix(8);
    return renamedLocals.contains(written) ? std::string(written) : n;
  }
  return n;
}

// Chooses between declaring and reassigning: a name found in any open scope is reassigned, so an
// inner block does not shadow an outer variable. A new name is recorded in the innermost scope,
// which makes the next assignment to it a reassignment. The order of calls must therefore follow
// the order of the emitted text.
std::string targetGen::assignment(const std::string& n, std::string_view e) {
  for (auto scope = declared.rbegin(); scope != declared.rend(); ++scope) {
    if (scope->contains(n)) return reassignSyntax(target, n, e);
  }
  if (declared.empty()) declared.emplace_back();
  declared.back().insert(n);
  return assignSyntax(target, n, e);
}

std::string targetGen::condition(std::string_view e) const {
  // In native direct mode the expression is used as the condition itself, without the runtime's
  // truth test.
  if (nativeDirect) return std::string(e);
  const targets::TargetDescriptor* descriptor = targets::targetDescriptor(target);
  if (descriptor == nullptr) return concat({"r_truth(", e, ")"});
  return targets::fillForm(descriptor->runtimeForms.truth, {e});
}

}  // namespace qm
