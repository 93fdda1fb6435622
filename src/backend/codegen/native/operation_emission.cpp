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
#include "backend/codegen/printed/runtime_number_text.h"
#include "backend/codegen/printed/shown_number_text.h"
#include "backend/codegen/printed/source_truth_text.h"
#include "backend/codegen/capability/target_spec.h"
#include "backend/codegen/targets/targets.h"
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

// The operation forms of a target (every target has a descriptor).
const targets::OperationForms& formsOf(L id) { return targets::targetDescriptor(id).operations; }

// Another text than a target's id has the default forms.
const targets::OperationForms& formsOf(std::string_view target) {
  static const targets::OperationForms kDefault{};
  const targets::TargetDescriptor* descriptor = targets::targetDescriptor(target);
  return descriptor == nullptr ? kDefault : descriptor->operations;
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

// R's round takes a half to the even neighbour (round(2.5) is 2, round(-3.5)
// is -4): the target's spelling of that rounding, or "" where it has none of
// its own (the call then goes through the runtime).
std::string mathCall(L id, std::string_view n, std::string_view x) {
  if (n == "trunc") return nativeTruncation(Info(id).name, x).value_or("");
  const targets::OperationForms& forms = formsOf(id);
  if (n == "round") return forms.evenRounding.empty() ? "" : targets::fillForm(forms.evenRounding, {x});
  if (forms.math.empty()) return "";
  for (const targets::MathName& renamed : forms.mathNames) {
    if (renamed.from != n) continue;
    if (!renamed.form.empty()) return targets::fillForm(renamed.form, {x});
    return targets::fillForm(forms.math, {renamed.name, x});
  }
  return targets::fillForm(forms.math, {n, x});
}

// R's c() over single values: a vector of the target, "" where it has no
// native form for these values.
std::string combineCall(L id, const std::vector<std::string>& args) {
  const targets::OperationForms& forms = formsOf(id);
  const std::string a = Join(args, ", ");
  if (args.empty() && !forms.emptyVector.empty()) return std::string(forms.emptyVector);
  if (!args.empty() && !forms.textVector.empty() && std::all_of(args.begin(), args.end(), quoted)) {
    return targets::fillForm(forms.textVector, {a});
  }
  if (!args.empty() && !forms.truthVector.empty() && std::all_of(args.begin(), args.end(), truthConstant)) {
    return targets::fillForm(forms.truthVector, {a});
  }
  const bool mixed = std::any_of(args.begin(), args.end(), [&](const std::string& arg) {
    return textLike(arg) || (!forms.mixedMark.empty() && TrimSpace(arg) == forms.mixedMark);
  });
  if (mixed && forms.mixedRefused) return "";
  if (mixed && !forms.mixedVector.empty()) return targets::fillForm(forms.mixedVector, {a});
  return forms.vector.empty() ? "" : targets::fillForm(forms.vector, {a});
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
  const targets::OperationForms& forms = formsOf(id);
  if (forms.printStyle == targets::PrintStyle::cFormat) {
    if (args.empty()) return "printf(\"\\n\")";
    // A string constant prints with %s; every other value as a double.
    const std::string end = lineEnd ? "\\n" : "";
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
  // Several values print on one line, one blank between each two, as a
  // print of several values does in the languages that have one; where the
  // single-value form would take the first value as a format or refuse the
  // others, the target has a form of its own for them.
  std::string spaced;
  std::string placeholders;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i > 0) {
      spaced += forms.spacedGlue;
      placeholders += ' ';
    }
    spaced += targets::fillForm(forms.spacedValue, {args[i]});
    placeholders += rustPlaceholder(args[i], lineEnd);
  }
  if (args.size() < 2) placeholders = rustPlaceholder(a, lineEnd);
  const bool many = args.size() >= 2 && !(lineEnd ? forms.printLineMany : forms.printCatMany).empty();
  const std::string_view form = many ? (lineEnd ? forms.printLineMany : forms.printCatMany)
                                     : (lineEnd ? forms.printLine : forms.printCat);
  return form.empty() ? "" : targets::fillForm(form, {a, spaced, placeholders});
}

std::string indexStore(L id, const std::vector<std::string>& args) {
  const std::string_view form = formsOf(id).indexStore;
  return form.empty() ? "" : targets::fillForm(form, {args[0], args[1], args[2]});
}

std::string makeFloat64(L id, std::string_view x) {
  const std::string_view form = formsOf(id).zeros;
  return form.empty() ? "" : targets::fillForm(form, {x});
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

// The native form of a typed operation over emitted operands, when there is
// one: an infix operator; a literal in the spelling of `literalTarget`, or
// as its digits where that is empty.
std::optional<std::string> typedNativeForm(std::string_view literalTarget, const SemanticOperation& op,
                                           const std::vector<std::string>& operands) {
  const std::string_view infix = lookup(kTypedOperators, op.Name);
  if (!infix.empty() && operands.size() == 2) {
    return "(" + operands[0] + " " + std::string(infix) + " " + operands[1] + ")";
  }
  if (op.Name == "integer.negate" && operands.size() == 1) return "(-" + operands[0] + ")";
  if ((op.Name == "integer.convert" || op.Name == "integer.value") && operands.size() == 1) return operands[0];
  if (op.Name == "integer.literal") {
    return literalTarget.empty() ? op.Text : nativeLiteral(literalTarget, "integer", op.Text);
  }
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
                           const std::vector<bool>& vectors, bool truths) {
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
  const targets::OperationForms& forms = formsOf(*id);
  if (forms.combined.empty() || (truths && forms.combinedNumbersOnly)) return "";
  // Each part as a vector of the target, folded from the left (truth values
  // from an empty vector of them).
  std::string out(forms.combinedStart);
  if (truths && !out.empty()) {
    if (forms.truthVector.empty()) return "";
    out = targets::fillForm(forms.truthVector, {""});
  }
  for (const Part& p : parts) {
    const std::string part = p.vector ? targets::fillForm(forms.combinedVector, {p.items[0]})
                                      : targets::fillForm(forms.combinedValues, {Join(p.items, ", ")});
    out = out.empty() ? part : targets::fillForm(forms.combinedFold, {out, part});
  }
  return targets::fillForm(forms.combined, {out});
}

Error uastBitwiseRefusal(const targetGen& g, const uastExecutionGraph& graph, std::string_view op) {
  if (op != "&" && op != "|" && op != "^" && op != "<<" && op != ">>" && op != "&^") return Error();
  if (g.nativeDirect) {
    if (formsOf(g.target).nativeBitwise) return Error();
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
    if (op == "!") return Handled(targets::fillForm(formsOf(g.target).logicalNot, {x}));
    return Handled("(" + op + x + ")");
  }
  if (operands.size() != 2) return Handled();
  QM_TRY(uastBitwiseRefusal(g, graph, op));
  QM_TRY_ASSIGN(std::string a, uastExpression(g, graph, operands[0]));
  QM_TRY_ASSIGN(std::string b, uastExpression(g, graph, operands[1]));
  if (op == "&&" || op == "||") {
    // Runtime values are tested through the runtime's truth call.
    if (!g.nativeDirect) return Handled(lowerLogical(g, op, a, b));
    const targets::OperationForms& forms = formsOf(g.target);
    return Handled(targets::fillForm(op == "&&" ? forms.logicalAnd : forms.logicalOr, {a, b}));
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
  if (!formsOf(*id).callsByName) return "";
  if (name == "as.integer" || name == "as.numeric" || name == "as.double") return std::string(name) + "(" + a + ")";
  return n + "(" + a + ")";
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
  const targets::TypedNativeForms typedNative = formsOf(g.target).typedNative;
  if (typedNative == targets::TypedNativeForms::always) {
    QM_TRY_ASSIGN(std::vector<std::string> operands, emitOperands());
    if (std::optional<std::string> native = typedNativeForm(g.target, op, operands)) return *native;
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
  if (typedNative == targets::TypedNativeForms::whereFormed && hasTypedNativeForm(op, children.size())) {
    QM_TRY_ASSIGN(std::vector<std::string> operands, emitOperands());
    return *typedNativeForm("", op, operands);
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

// A runtime print refusing an exact integer (rust's): an argument yielding one is
// formatted to its decimal text first.
Result<std::string> printedExact(targetGen& g, const uastExecutionGraph& graph, int64_t id, std::string text) {
  if (!formsOf(g.target).exactPrintedAsText) return text;
  std::optional<SemanticOperation> format = exactIntegerOf(g, graph, id);
  if (!format) return text;
  format->Name = "integer.format";
  format->Text.clear();
  return typedRuntimeForm(g.target, *format, {std::move(text)});
}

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
  // A number prints as its source writes it where the runtime writes it
  // otherwise: a Python float as Python's repr (4.0 where the runtime writes
  // 4, 3.6666666666666665 where it keeps fifteen digits), through C's repr
  // helper where the target has it; else an integer's digits (6000000
  // where Go's runtime writes 6e+06) and a float in its source's style
  // (Java's double cast or assigned an integer quotient, -2.0 where the
  // runtime writes -2), through the join helper.
  if (!fromGo && !fromR && !uastVectorValued(g, graph, id)) {
    std::optional<std::string> printed;
    if (pythonFloatValue(graph, id)) printed = pythonFloatRuntimeText(g, text);
    if (printed) {
      text = std::move(*printed);
    } else if (sourceNumberRuntimeJoined(g, graph, id)) {
      text = sourceNumberRuntimeText(g, graph, id, text);
    }
  }
  // A truth value as Go writes it, where the runtime's print writes
  // another word.
  if (const targets::WrapperForm& printed = formsOf(g.target).goPrinted; fromGo && !printed.form.empty()) {
    QM_TRY_ASSIGN(text, printedExact(g, graph, id, std::move(text)));
    g.requireHelper(std::string(printed.helperID), std::string(printed.helper));
    return targets::fillForm(printed.form, {text});
  }
  // A truth value as its source's word where the runtime's print writes
  // R's TRUE (C's runtime).
  return printedExact(g, graph, id, truthWordRuntimeText(g, graph, id, text));
}


}  // namespace qm
