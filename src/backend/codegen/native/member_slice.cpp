/*
 * Writes the target text of member accesses, slices, pointer operations, plain wrapper nodes and
 * nodes left to the runtime. The node writers share one path: find the operand children in the
 * graph, have uastExpression write them, then place those texts in a form taken from the target's
 * descriptor. An operand that fails ends the writer with its error, and a target without a fitting
 * form mostly gets a DIRECT_NATIVE_UNAVAILABLE error instead of guessed text. Stepped slices may
 * be spelled out as a C++ loop, and the fallback hands the operand texts to emitDispatch.
 */
#include "backend/codegen/native/member_slice.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "backend/codegen/native/expression_emission.h"
#include "backend/codegen/assembly/generator_primitives.h"
#include "backend/codegen/targets/targets.h"
#include "lang/language.h"
#include "support/format.h"

namespace qm {
namespace {

// Text of whitespace alone gives an empty string, so the member lookup below treats a blank name
// like an absent one and goes on to its next source.
std::string trimmed(std::string_view s) {
  constexpr std::string_view ws = " \t\n\r\f\v";
  const std::size_t begin = s.find_first_not_of(ws);
  if (begin == std::string_view::npos) return "";
  const std::size_t end = s.find_last_not_of(ws);
  return std::string(s.substr(begin, end - begin + 1));
}

// One bound or step of a slice: the expression of the first role holding a
// child, else (start and end only) the positional "argument" child.
struct slicePart {
  std::string text;
  // Kept apart from the text because an absent bound is no error: the slice writers put a default
  // in its place.
  bool found = false;
};

// Named roles win over positional arguments, and the first role holding a child ends the search. A
// result with found false means the part was left out, while an error means its expression could
// not be written.
Result<slicePart> slicePartOf(targetGen& g, const uastExecutionGraph& graph, int64_t id,
                              const std::vector<std::string_view>& roles) {
  for (std::string_view role : roles) {
    QM_TRY_ASSIGN(std::optional<int64_t> child, graph.one(id, role, false));
    if (!child) continue;
    QM_TRY_ASSIGN(std::string text, uastExpression(g, graph, *child));
    return slicePart{std::move(text), true};
  }
  // Only the first role in the list decides the position, so callers must put "start" or "low",
  // "end" or "high" first. A step keeps -1 and is never taken from a positional argument.
  int position = -1;
  if (roles.front() == "start" || roles.front() == "low") position = 0;
  if (roles.front() == "end" || roles.front() == "high") position = 1;
  if (position < 0) return slicePart{};
  const std::vector<universalChild>& arguments = graph.many(id, "argument");
  if (position >= static_cast<int>(arguments.size())) return slicePart{};
  const universalChild& argument = arguments[static_cast<std::size_t>(position)];
  const universalDecodedCommon* d = graph.decoded(argument.ID);
  // A missing argument still occupies its place in the list. With a missing first argument and 3
  // as the second, the start is not found and the end is 3; dropping the placeholder would turn 3
  // into the start.
  if (argument.Meta.Missing || d == nullptr || d->Kind == "missing_argument" ||
      d->Operation.LiteralKind == "missing") {
    return slicePart{};
  }
  QM_TRY_ASSIGN(std::string text, uastExpression(g, graph, argument.ID));
  return slicePart{std::move(text), true};
}

}  // namespace

Result<std::optional<std::string>> uastTransparentExpression(targetGen& g, const uastExecutionGraph& graph,
                                                             int64_t id) {
  const universalDecodedCommon* d = graph.decoded(id);
  if (d == nullptr || d->Kind != "expression" || !d->Operation.Operator.empty() || d->Operation.Typed ||
      !d->Operation.Semantics.Operation.empty()) {
    // An empty optional tells the caller to try another writer; it is not a failure. An error from
    // writing the child is still returned as an error.
    return std::optional<std::string>();
  }
  const std::vector<universalChild> children = graph.orderedChildren(id);
  if (children.size() != 1 || children[0].Meta.Missing) return std::optional<std::string>();
  QM_TRY_ASSIGN(std::string text, uastExpression(g, graph, children[0].ID));
  return std::optional<std::string>(std::move(text));
}

// The member name is taken from the node's name, then its operation text, then an identifier
// child, and the first that is not blank is used. The base is looked up first, so a node lacking
// both reports the missing base.
Result<std::string> uastMemberExpression(targetGen& g, const uastExecutionGraph& graph, int64_t id) {
  QM_TRY_ASSIGN(std::optional<int64_t> base, graph.firstChild(id, {"base", "receiver", "object", "value"}));
  if (!base) return Errorf("DIRECT_NATIVE_UNAVAILABLE: member node %d lacks a structured base", id);
  const universalDecodedCommon* d = graph.decoded(id);
  std::string member = trimmed(d->Name);
  if (member.empty()) member = trimmed(d->Operation.Text);
  if (member.empty()) {
    QM_TRY_ASSIGN(std::optional<int64_t> child, graph.firstChild(id, {"member", "property", "field", "selector"}));
    if (child) {
      const universalDecodedCommon* c = graph.decoded(*child);
      // Only an identifier can supply the name; a computed member has no fixed name to put into
      // the access form.
      if (c == nullptr || c->Kind != "identifier" || trimmed(c->Name).empty()) {
        return Errorf("DIRECT_NATIVE_UNAVAILABLE: member node %d has no structured identifier member", id);
      }
      member = c->Name;
    }
  }
  if (member.empty()) return Errorf("DIRECT_NATIVE_UNAVAILABLE: member node %d lacks a structured member name", id);
  QM_TRY_ASSIGN(std::string b, uastExpression(g, graph, *base));
  const targets::TargetDescriptor* descriptor = targets::targetDescriptor(g.target);
  // A target without a descriptor gets the plain dotted form, so member access, unlike slices and
  // pointers, does not fail for it.
  const std::string_view access = descriptor == nullptr ? "$1.$2" : descriptor->memberAccess;
  // The target name and the quoted name are made only where the form reads
  // them.
  auto reads = [&](std::string_view mark) { return access.find(mark) != std::string_view::npos; };
  return targets::fillForm(access, {b, reads("$2") ? g.name(member) : "", reads("$3") ? Quote(member) : ""});
}

// Parts are written in the order base, start, end, step, and the first failure is returned. The
// step then decides between the stepped and the plain forms; a step is never dropped to make a
// plain form fit.
Result<std::string> uastSliceExpression(targetGen& g, const uastExecutionGraph& graph, int64_t id) {
  QM_TRY_ASSIGN(std::optional<int64_t> base, graph.firstChild(id, {"base", "value", "object"}));
  if (!base) return Errorf("DIRECT_NATIVE_UNAVAILABLE: slice node %d lacks a structured base", id);
  QM_TRY_ASSIGN(std::string b, uastExpression(g, graph, *base));
  QM_TRY_ASSIGN(slicePart start, slicePartOf(g, graph, id, {"start", "low"}));
  QM_TRY_ASSIGN(slicePart end, slicePartOf(g, graph, id, {"end", "high"}));
  QM_TRY_ASSIGN(slicePart step, slicePartOf(g, graph, id, {"step"}));
  const std::string& s = start.text;
  const std::string& t = end.text;
  const std::string& p = step.text;
  const targets::TargetDescriptor* descriptor = targets::targetDescriptor(g.target);
  const targets::SliceForms forms = descriptor == nullptr ? targets::SliceForms{} : descriptor->slices;
  // The form's slots are the base, start, end, step, and then "true" or "false" for whether start
  // and end were given. With a start of 2 and no end, slot 2 is 2 put through the position form,
  // slot 3 is the absentEnd text, and slots 5 and 6 are "true" and "false".
  auto filled = [&](std::string_view form) {
    const std::string from = start.found ? targets::fillForm(forms.position, {s}) : std::string(forms.absentStart);
    const std::string to = end.found ? targets::fillForm(forms.position, {t}) : std::string(forms.absentEnd);
    return targets::fillForm(form, {b, from, to, p, start.found ? "true" : "false", end.found ? "true" : "false"});
  };
  if (step.found) {
    // The loop takes precedence over a stepped form. It receives the raw bound texts, not the
    // position forms, because it works out defaults and negative bounds itself.
    if (forms.steppedLoop) return uastCppSteppedSlice(g, b, s, t, p, start.found, end.found);
    if (!forms.stepped.empty()) return filled(forms.stepped);
    return Errorf("DIRECT_NATIVE_UNAVAILABLE: target %s requires a stepped-slice representation adapter", g.target);
  }
  if (!forms.plain.empty()) {
    // Some targets cannot leave a bound open, so one missing bound is enough to refuse the slice.
    if (forms.boundsNeeded && !(start.found && end.found)) {
      return Errorf("DIRECT_NATIVE_UNAVAILABLE: target %s requires explicit slice bounds", g.target);
    }
    return filled(forms.plain);
  }
  return Errorf("DIRECT_NATIVE_UNAVAILABLE: target %s requires a slice representation adapter", g.target);
}

// The source is copied into a local, so its expression runs once although the loop reads it
// repeatedly. The result starts as a copy of the source and is cleared, which gives it the same
// container type. The lambda captures by reference so that the part texts can name surrounding
// variables.
std::string uastCppSteppedSlice(targetGen& g, std::string_view value, std::string_view start, std::string_view end,
                                std::string_view step, bool hasStart, bool hasEnd) {
  const std::string src = g.freshName("slice_source");
  const std::string res = g.freshName("slice_result");
  const std::string len = g.freshName("slice_length");
  const std::string stp = g.freshName("slice_step");
  const std::string lo = g.freshName("slice_start");
  const std::string hi = g.freshName("slice_end");
  const std::string idx = g.freshName("slice_index");
  // The step's sign is known only when the generated code runs, so default bounds are written as
  // conditionals on it. For length 5 they are 0 and 5 going forwards, 4 and -1 going backwards.
  // They read the step and length variables, which must therefore be declared earlier in the
  // lambda.
  const std::string startValue =
      hasStart ? "static_cast<long long>(" + std::string(start) + ")" : "(" + stp + " > 0 ? 0 : " + len + " - 1)";
  const std::string endValue =
      hasEnd ? "static_cast<long long>(" + std::string(end) + ")" : "(" + stp + " > 0 ? " + len + " : -1)";
  std::string out = Sprintf(
      "([&]() { auto %s = (%s); auto %s = %s; %s.clear(); const long long %s = static_cast<long long>(%s.size()); "
      "const long long %s = static_cast<long long>(%s); if (%s == 0) throw std::invalid_argument(\"slice step "
      "cannot be zero\"); long long %s = %s; long long %s = %s; ",
      src, value, res, src, res, len, src, stp, step, stp, lo, startValue, hi, endValue);
  // Only given bounds count from the end. The backward default end of -1 means one before the
  // first element; adding length 5 would make it 4, equal to the default start, and the loop would
  // collect nothing.
  if (hasStart) out += Sprintf("if (%s < 0) %s += %s; ", lo, lo, len);
  if (hasEnd) out += Sprintf("if (%s < 0) %s += %s; ", hi, hi, len);
  // The positive-step branch, then the negative-step branch.
  const std::string positive = Sprintf(
      "if (%s < 0) %s = 0; if (%s > %s) %s = %s; if (%s < 0) %s = 0; if (%s > %s) %s = %s; for (long long %s = %s; "
      "%s < %s; %s += %s) %s.push_back(%s[static_cast<size_t>(%s)]);",
      lo, lo, lo, len, lo, len, hi, hi, hi, len, hi, len, idx, lo, idx, hi, idx, stp, res, src, idx);
  // Backward bounds are clamped to -1 through length - 1, since the end is exclusive and index 0
  // must stay reachable. With length 5, step -2 and no bounds, elements 4, 2 and 0 are taken. An
  // empty source gives -1 for both bounds and an empty result.
  const std::string negative = Sprintf(
      "if (%s < 0) %s = -1; if (%s >= %s) %s = %s - 1; if (%s < -1) %s = -1; if (%s >= %s) %s = %s - 1; for (long "
      "long %s = %s; %s > %s; %s += %s) %s.push_back(%s[static_cast<size_t>(%s)]);",
      lo, lo, lo, len, lo, len, hi, hi, hi, len, hi, len, idx, lo, idx, hi, idx, stp, res, src, idx);
  out += "if (" + stp + " > 0) { " + positive + " } else { " + negative + " } return " + res + "; }())";
  return out;
}

Result<std::string> uastPointerExpression(targetGen& g, const uastExecutionGraph& graph, int64_t id, bool address) {
  QM_TRY_ASSIGN(std::optional<int64_t> operand, graph.firstChild(id, {"value", "operand", "base"}));
  if (!operand) return Errorf("DIRECT_NATIVE_UNAVAILABLE: pointer node %d lacks a structured operand", id);
  QM_TRY_ASSIGN(std::string x, uastExpression(g, graph, *operand));
  const targets::TargetDescriptor* descriptor = targets::targetDescriptor(g.target);
  // An unknown target and a known one with no such form both end with an empty form, and so with
  // the same error.
  const std::string_view form =
      descriptor == nullptr ? std::string_view() : address ? descriptor->slices.address : descriptor->slices.dereference;
  if (!form.empty()) return targets::fillForm(form, {x});
  return Errorf("DIRECT_NATIVE_UNAVAILABLE: target %s lacks a native pointer form", g.target);
}

Result<std::string> uastFallbackExpression(targetGen& g, const uastExecutionGraph& graph, int64_t id) {
  auto node = graph.nodes.find(id);
  const universalDecodedCommon* d = graph.decoded(id);
  if (node == graph.nodes.end() || d == nullptr) return Errorf("missing fallback UAST node %d", id);
  if (g.nativeDirect) {
    return Errorf("DIRECT_NATIVE_UNAVAILABLE: unsupported UAST node %s/%d", node->second->StructuralKind, id);
  }
  // The runtime operation is the node's name, else its operator, else "uast." followed by its
  // kind, so a node with neither is still dispatched under a name telling its kind.
  std::string operation = d->Name;
  if (operation.empty()) operation = d->Operation.Operator;
  if (operation.empty()) operation = "uast." + d->Kind;
  // A construct the frontend could not read (an operand it did not
  // recognise, a statement of no known shape) has no runtime operation: a
  // runtime call by its name would answer nothing and drop the statement.
  if (d->Operation.Operator.starts_with("unsupported.")) {
    return Errorf("untranslated node %d (%s)", id, d->Operation.Operator);
  }
  // The operator is tested on its own above because a node's name would hide it; this test catches
  // a name that carries the mark itself.
  if (operation.starts_with("unsupported.")) return Errorf("untranslated node %d (%s)", id, operation);
  std::vector<int64_t> arguments;
  auto roles = graph.children.find(id);
  if (roles != graph.children.end()) {
    for (const auto& [role, list] : roles->second) {
      // These roles hold nested statements, which cannot be passed as operand values.
      if (role == "body" || role == "statement" || role == "then" || role == "else") continue;
      for (const universalChild& c : list) arguments.push_back(c.ID);
    }
  }
  // Children were gathered role by role; sorting by node ID makes the argument order independent
  // of the role names.
  std::sort(arguments.begin(), arguments.end());
  std::vector<std::string> texts;
  texts.reserve(arguments.size());
  for (int64_t a : arguments) {
    QM_TRY_ASSIGN(std::string text, uastExpression(g, graph, a));
    texts.push_back(std::move(text));
  }
  return emitDispatch(g.target, operation, texts);
}

Error uastFallbackStatement(targetGen& g, const uastExecutionGraph& graph, int64_t id) {
  // The expression is completed first, so a failure returns before this statement's line is
  // written.
  QM_TRY_ASSIGN(std::string e, uastFallbackExpression(g, graph, id));
  g.line(exprStmt(g.target, e));
  return {};
}

}  // namespace qm
