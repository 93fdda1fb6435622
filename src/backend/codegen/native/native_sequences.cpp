/*
 * Writes calls of R's seq, seq_len, seq_along and rep as native target text. nativeSequenceCall
 * binds the arguments to R's parameters and then takes one of two paths. Where the target uses
 * constant arrays, the arguments must be number constants; constantSequence or constantRepetition
 * computes the elements here and they are written out as a double array. On other targets the text
 * is a call of a helper registered with the generation state, its numbers converted to floating
 * point. Forms that neither path can express are refused with an error, while an empty result
 * means that the call was not taken up at all.
 */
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
#include "backend/codegen/targets/targets.h"
#include "lang/language.h"
#include "support/format.h"
#include "support/unicode.h"

namespace qm {
namespace {

// A C array written from constants holds at most this many elements.
constexpr double kMaxConstantElements = 4096;

// The targets' helpers (see NativeSequenceForms): seq_to(from, to) steps by
// one toward `to`; seq_by(from, to, by) steps by `by`, which must lead from
// `from` to `to` (R stops otherwise), and keeps the last element within
// `to`; seq_length(from, to, n) spaces n elements evenly, the first `from`
// and the last `to`; seq_len(n) is 1 to n; rep(x, times, each, length)
// repeats each element `each` times, the whole `times` times, or cycles the
// elements repeated by `each` to `length` elements when `length` is not
// negative: output element i is x[(i mod (size * each)) / each].

// How many signs a number constant may carry (- -2).
constexpr int kMaxSigns = 4;

// The number constant node `id` stands for (2, 2L, -0.5), if it is one.
std::optional<double> numberConstant(const uastExecutionGraph& graph, int64_t id, int depth = 0) {
  // A minus sign recurses into its operand and negates the result, so - -2 gives 2. The depth
  // counts the signs already passed: a fifth nested minus yields no value, which also bounds the
  // recursion.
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
  // These literal kinds are ruled out before parsing, because a string such as "12" would
  // otherwise read as a number.
  if (kind == "string" || kind == "boolean" || kind == "null" || kind == "na" || kind == "missing") return std::nullopt;
  std::string text(unicode::TrimSpace(c->Operation.Text));
  // The integer suffix goes first, since strtod would stop at it and the end check below would
  // then refuse 2L.
  if (text.ends_with('L')) text.pop_back();
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  // The whole text must be consumed, so trailing characters refuse the constant. The finite test
  // turns away what strtod accepts as inf or nan, and a literal such as 1e999 that overflows to
  // infinity.
  if (end != text.c_str() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

// The constant elements of node `id`: a number constant or a c() of them.
std::optional<std::vector<double>> constantElements(const uastExecutionGraph& graph, int64_t id) {
  // A single constant counts as a vector of one element. Otherwise only a direct call of c whose
  // arguments are all unnamed number constants qualifies; one other argument, a nested c()
  // included, makes the whole result empty, so callers never see a partial list.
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
  // The shortest form of a double, sign and exponent included, fits well within 32 characters; the
  // 17-digit fallback also reads back exactly.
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
  // Entry k of the plan is read as parameter k, so this relies on the plan keeping the parameters'
  // order. A parameter that took no argument keeps an empty entry.
  for (std::size_t k = 0; k < plan.values.size() && k < out.size(); ++k) out[k] = plan.values[k].given;
  return out;
}

}  // namespace

// The gate of nativeSequenceCall. Its last section handles whatever is not one of the three seq
// names, so a name added here without a branch of its own would be written as rep.
bool sequenceFunction(std::string_view name) {
  return name == "seq" || name == "seq_len" || name == "seq_along" || name == "rep";
}

// A given length takes precedence and `by` is then not looked at, so callers must turn away calls
// that give both. Without either, the step is 1 or -1 toward `to`.
Result<std::vector<double>> constantSequence(double from, double to, std::optional<double> by,
                                             std::optional<double> length) {
  std::vector<double> out;
  if (length) {
    if (*length < 0) return Error::New("'length.out' must be a non-negative number");
    // A fractional length rounds up: 4.2 gives 5 elements, which from 0 to 1 are 0, 0.25, 0.5,
    // 0.75 and 1.
    const double n = std::ceil(*length);
    if (n > kMaxConstantElements) return Errorf("a sequence of %g elements", n);
    const double step = (to - from) / (n - 1);
    // Both ends are copied rather than computed, so rounding cannot shift them. Testing the first
    // element before the last also covers a length of 1, where the step was divided by zero and
    // must not be used.
    for (double i = 0; i < n; ++i) out.push_back(i == 0 ? from : i == n - 1 ? to : from + i * step);
    return out;
  }
  const double step = by ? *by : (from <= to ? 1 : -1);
  // Equal ends with a zero step are one element; this has to precede the sign check, which reports
  // every other zero step as an error.
  if (step == 0 && from == to) return std::vector<double>{from};
  if (step == 0 || (to - from) / step < 0) return Error::New("wrong sign in 'by' argument");
  // n counts steps, not elements. The small tolerance makes up for rounding in the division: from
  // 0 to 0.3 by 0.1 the quotient is just under 3, and a bare floor would lose the last element.
  const double n = std::floor((to - from) / step + 1e-10);
  // n steps make n + 1 elements, so at most 4095 steps are let through. The negated comparison
  // also catches a quotient that is not a number.
  if (!(n < kMaxConstantElements)) return Errorf("a sequence of %g elements", n + 1);
  for (double i = 0; i <= n; ++i) {
    const double x = from + i * step;
    // The clamp keeps the last element within `to`: 3 * 0.1 comes out slightly above 0.3 and is
    // cut back to it.
    out.push_back(step > 0 ? std::min(x, to) : std::max(x, to));
  }
  return out;
}

// With x = 1, 2, each 2 and times 2, the base is 4 and the count 8; element 5 is x[(5 % 4) / 2] =
// x[0], giving 1, 1, 2, 2, 1, 1, 2, 2. A length replaces the count from `times`, so length 3 gives
// 1, 1, 2. When `each` is 0 or x is empty the base is 0 and so is the count, which keeps the loop
// from dividing by zero.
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

// There are three outcomes: an empty optional for a call that is not handled here, an error for a
// form that the target cannot write, and otherwise the text. `args` holds the written text of each
// argument in the order of the node's argument children.
Result<std::optional<std::string>> nativeSequenceCall(targetGen& g, const uastExecutionGraph& graph, int64_t id,
                                                      std::string_view name, const std::vector<std::string>& args) {
  using Written = std::optional<std::string>;
  const targets::TargetDescriptor* target = targets::targetDescriptor(g.target);
  if (!g.nativeDirect || target == nullptr || target->id == LanguageId::R || !sequenceFunction(name)) return Written();
  const targets::NativeSequenceForms& forms = target->sequences;
  const std::vector<builtinParameter>* parameters = builtinParameters(name);
  const std::vector<universalChild>& children = graph.many(id, "argument");
  // One index addresses the children, the given arguments and the texts alike, so their numbers
  // must agree.
  if (parameters == nullptr || children.size() != args.size()) return Written();
  std::vector<givenArgument> given;
  for (const universalChild& child : children) given.push_back({child.Meta.Name, child.Meta.Missing});
  Result<std::vector<std::optional<std::size_t>>> bound = boundParameters(name, *parameters, given);
  // A failed binding gets the prefix that marks a refusal of the native form.
  if (!bound.ok()) return Errorf("DIRECT_NATIVE_UNAVAILABLE: %w", bound.error());
  // The argument of each parameter by its name.
  std::map<std::string, std::size_t, std::less<>> at;
  for (std::size_t k = 0; k < parameters->size(); ++k) {
    if ((*bound)[k]) at[(*parameters)[k].name] = *(*bound)[k];
  }
  auto has = [&](std::string_view p) { return at.contains(p); };
  // This and `node` look the parameter up without a check, so `has` must be true first; `constant`
  // makes that test itself.
  auto text = [&](std::string_view p) { return args[at.find(p)->second]; };
  auto node = [&](std::string_view p) { return children[at.find(p)->second].ID; };
  auto constant = [&](std::string_view p) -> std::optional<double> {
    return has(p) ? numberConstant(graph, node(p)) : std::nullopt;
  };
  const bool c = forms.constantArrays;
  if (!c && forms.helper.empty()) return emission::noNativeForm(g, name);
  auto require = [&](bool repetition) {
    // A target with a separate helper for rep registers that one alone. Otherwise rep falls
    // through to the general helper, with its import.
    if (repetition && !forms.repHelper.empty()) {
      g.requireHelper("helper.native.rep", std::string(forms.repHelper));
      return;
    }
    if (!forms.import.empty()) g.requireHelper("helper.native.import_math", std::string(forms.import));
    g.requireHelper("helper.native.seq", std::string(forms.helper));
  };
  auto asDouble = [&](std::string_view value) { return targets::fillForm(forms.asDouble, {value}); };
  auto number = [&](std::string_view p) { return asDouble(text(p)); };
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
    return Written(call(forms.len, {asDouble(*length)}));
  };

  if (name == "seq_len") {
    if (!has("length.out") || at.size() != 1) return emission::noNativeForm(g, "seq_len without its count");
    if (c) {
      std::optional<double> n = constant("length.out");
      if (!n || *n < 0) return emission::noNativeForm(g, "seq_len of other than a count constant");
      // Without this check a count of 0 would reach constantSequence as 1 to 0, which counts down
      // and gives 1, 0.
      if (*n < 1) return emission::noNativeForm(g, "seq_len giving no elements");
      return cArray(constantSequence(1, std::floor(*n), std::nullopt, std::nullopt));
    }
    return Written(call(forms.len, {number("length.out")}));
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
      // The vector test comes before the number reading because the two meanings differ: seq(4) is
      // 1, 2, 3, 4, but seq(c(4, 9)) is 1, 2.
      if (uastVectorValued(g, graph, node("from"))) return along(text("from"), node("from"));
      if (c) {
        std::optional<double> n = constant("from");
        if (!n) return emission::noNativeForm(g, "seq of other than constants");
        return cArray(constantSequence(1, *n, std::nullopt, std::nullopt));
      }
      return Written(call(forms.to, {asDouble("1"), number("from")}));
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
      // An absent argument and one that is not constant both leave the optional empty. Testing
      // `by` and `length` tells them apart; otherwise seq(1, 9, by = k) would be written with a
      // step of 1.
      if (!from || !to || (by && !step) || (length && !count)) return emission::noNativeForm(g, "seq of other than constants");
      return cArray(constantSequence(*from, *to, step, count));
    }
    if (by) return Written(call(forms.by, {number("from"), number("to"), number("by")}));
    if (length) return Written(call(forms.length, {number("from"), number("to"), number("length.out")}));
    return Written(call(forms.to, {number("from"), number("to")}));
  }

  // rep(x, times, length.out, each)
  if (!has("x")) return emission::noNativeForm(g, "rep without its value");
  // The count parameters must be single values, since both constantRepetition and the helpers take
  // one number for each.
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
    // The size is worked out before any element is made, with the same precedence as
    // constantRepetition: a length overrides times and each. For two elements, times 2 and each 3,
    // it is 12.
    const double count = length ? *length : static_cast<double>(x->size()) * std::floor(*times) * std::floor(*each);
    if (count > kMaxConstantElements) return emission::noNativeForm(g, "rep of more elements than a constant array holds");
    return cArray(constantRepetition(*x, std::floor(*times), std::floor(*each), length));
  }
  // The vector repeated: a single value becomes a vector of one element.
  const int64_t xID = node("x");
  std::string x = text("x");
  const bool vector = uastVectorValued(g, graph, xID);
  // For a vector this is the kind of its elements, for a single value its own kind, so the checks
  // below treat both alike.
  const nativeKind element = vector ? nativeElementKind(g, graph, xID) : nativeValueKind(g, graph, xID);
  if (forms.typedElements) {
    // Their vectors are typed by their elements: numbers or texts only.
    if (element != nativeKind::number && element != nativeKind::text) {
      return emission::noNativeForm(g, "rep of a value whose elements are not all numbers or all texts");
    }
  }
  if (!vector) {
    const bool textual = element == nativeKind::text;
    // Any kind other than text takes the number form. Targets with typed elements have already
    // refused the remaining kinds above.
    const std::string_view single = textual ? forms.singleText : forms.singleNumber;
    if (single.empty()) return emission::noNativeForm(g, name);
    x = targets::fillForm(single, {x});
  }
  x = targets::fillForm(forms.repeated, {x});
  const std::string times = has("times") ? number("times") : asDouble("1");
  const std::string each = has("each") ? number("each") : asDouble("1");
  // The helper reads a negative length as none given and then uses `times`.
  const std::string length = has("length.out") ? number("length.out") : asDouble("-1");
  // Registered only after the last possible refusal, so a refused rep leaves no unused helper
  // behind.
  require(true);
  return Written(std::string(forms.rep) + "(" + x + ", " + times + ", " + each + ", " + length + ")");
}

}  // namespace qm
