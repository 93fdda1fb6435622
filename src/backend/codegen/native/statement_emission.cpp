// Statement emission: one writer per statement kind, each writing whole lines
// through `line` at the generation's indentation. Nested statements go back
// through `uastStatement`, so that in the hybrid form each is retried on its
// own; nested bodies are written one level deeper.
#include "backend/codegen/native/statement_emission.h"

#include <array>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <string>
#include <vector>

#include "backend/codegen/native/c_vectors.h"
#include "backend/codegen/native/element_store.h"
#include "backend/codegen/native/expression_emission.h"
#include "backend/codegen/assembly/emission_helpers.h"
#include "backend/codegen/native/exact_integer_forms.h"
#include "backend/codegen/native/function_values.h"
#include "backend/codegen/assembly/generator_primitives.h"
#include "backend/codegen/runtime/hybrid_statements.h"
#include "backend/codegen/native/member_slice.h"
#include "backend/codegen/native/native_fast_paths.h"
#include "backend/codegen/native/native_sequences.h"
#include "backend/codegen/native/native_text.h"
#include "backend/codegen/analysis/native_value_kinds.h"
#include "backend/codegen/capability/structure_projection.h"
#include "backend/codegen/capability/target_spec.h"
#include "backend/codegen/targets/targets.h"
#include "lang/language.h"
#include "support/format.h"
#include "support/unicode.h"
#include "support/request_budget.h"

namespace qm {

using unicode::ToLower;
using unicode::TrimSpace;

namespace {

using L = LanguageId;
using Graph = uastExecutionGraph;

// The writers are kept out of line: each nesting level then costs only the
// frames of the writers it passes through, which keeps the nesting bound
// within a sanitizer's stack.

using emission::oneOf;
using emission::structuralKind;

std::string_view kindOf(const Graph& graph, int64_t id) {
  const universalDecodedCommon* c = graph.decoded(id);
  return c ? std::string_view(c->Kind) : std::string_view();
}

// How the generation's target nests statements (the defaults for a target
// with no descriptor).
const targets::StatementSyntax& statementSyntaxOf(const targetGen& g) {
  static const targets::StatementSyntax none;
  const targets::TargetDescriptor* descriptor = targets::targetDescriptor(g.target);
  return descriptor == nullptr ? none : descriptor->statements;
}

// How the generation's target writes its statements (the defaults for a
// target with no descriptor).
const targets::StatementForms& formsOf(const targetGen& g) {
  static const targets::StatementForms none;
  const targets::TargetDescriptor* descriptor = targets::targetDescriptor(g.target);
  return descriptor == nullptr ? none : descriptor->statementForms;
}

bool declaresCTypes(const targetGen& g) { return formsOf(g).declaredTypes == targets::DeclaredTypes::c; }
bool declaresZigTypes(const targetGen& g) { return formsOf(g).declaredTypes == targets::DeclaredTypes::zig; }

// Writes a filled form, one line per line of it.
void formLines(targetGen& g, const std::string& text) {
  std::size_t from = 0;
  for (std::size_t end = text.find('\n');; end = text.find('\n', from)) {
    g.line(text.substr(from, end == std::string::npos ? std::string::npos : end - from));
    if (end == std::string::npos) break;
    from = end + 1;
  }
}

// Whether the target's nested bodies are scopes of their own: a name
// declared inside one is unknown after it.
bool blockScopes(const targetGen& g) { return statementSyntaxOf(g).blockScopes; }

// Runs `write` with a scope of declared names of its own where the target's
// bodies are scopes, dropped afterwards (also after an error).
template <typename Write>
Error scoped(targetGen& g, Write write) {
  if (!blockScopes(g)) return write();
  g.declared.emplace_back();
  const std::size_t depth = g.declared.size();
  Error err = write();
  if (g.declared.size() >= depth) g.declared.resize(depth - 1);
  return err;
}

// Writes `body` one level deeper. A body that wrote no line gets the
// target's empty statement ("pass", "discard") where it has one, so that its
// header is never left bare.
[[gnu::noinline]] Error writeBody(targetGen& g, const Graph& graph, int64_t body) {
  ++g.indent;
  const std::size_t before = g.b.size();
  Error err = scoped(g, [&] { return uastStatementBody(g, graph, body); });
  if (!err && g.b.size() == before) {
    const std::string_view empty = statementSyntaxOf(g).emptyBody;
    if (!empty.empty()) g.line(std::string(empty));
  }
  if (err) return err;
  --g.indent;
  return Error();
}

// A loop body: a break inside it leaves this loop, also when the loop stands
// in a switch clause.
Error writeLoopBody(targetGen& g, const Graph& graph, int64_t body) {
  g.breakContexts.push_back(breakContext{});
  Error err = writeBody(g, graph, body);
  g.breakContexts.pop_back();
  return err;
}

// An expression statement in the current form; `producesValue` is false for
// a call.
void writeExpressionLine(targetGen& g, const std::string& e, bool producesValue) {
  g.line(g.nativeDirect ? nativeExpressionStatement(g, e, producesValue) : exprStmt(g.target, e));
}

// Zig's declaration of a single value: the C type name of its value as
// nativeAssignment takes it, and whether it is declared const.
struct zigDeclared {
  std::string type;
  bool constant = false;
};

bool comparisonOrLogic(std::string_view op) {
  return oneOf(op, std::array<std::string_view, 12>{"==", "!=", "<", "<=", ">", ">=", "&&", "||", "&", "|", "and",
                                                     "or"});
}

// A value the native Zig forms hold as a single number, a truth value or a
// text: cValueType's answer, else a number for a number constant,
// arithmetic and a call of a program function (Zig's native functions take
// and give f64), a truth value for a comparison or a logical operation.
// Empty (Zig infers the type) for anything else: vectors, function values,
// names of other values.
std::string zigValueType(targetGen& g, const Graph& graph, int64_t value) {
  std::string type = cValueType(g, graph, value);
  if (!type.empty()) return type;
  const universalDecodedCommon* v = graph.decoded(value);
  if (v == nullptr || uastVectorValued(g, graph, value)) return "";
  if (v->Kind == "literal") {
    return oneOf(std::string_view(v->Operation.LiteralKind), std::array<std::string_view, 4>{"string", "boolean", "null",
                                                                                             "missing"})
               ? ""
               : "double";
  }
  if (v->Kind == "binary") return comparisonOrLogic(v->Operation.Operator) ? "bool" : "double";
  if (v->Kind == "unary") {
    return v->Operation.Operator == "!" || v->Operation.Operator == "not" ? "bool" : "double";
  }
  if (v->Kind == "call") {
    Result<std::optional<int64_t>> callee = graph.oneRelationNode(value, "call.calls", false);
    if (!callee.ok() || !callee->has_value()) return "";
    const universalDecodedCommon* named = graph.decoded(**callee);
    if (named != nullptr && named->Kind == "identifier" && g.uastFunctions.contains(g.name(named->Name))) {
      return "double";
    }
  }
  return "";
}

// Go refuses a local it declares and never reads: the line after such a
// declaration reads it (`_ = n`).
void goDiscardUnread(targetGen& g, const Graph& graph, const std::string& sourceName, const std::string& n) {
  const targets::TargetDescriptor* descriptor = targets::targetDescriptor(g.target);
  if (descriptor != nullptr && descriptor->functions.markLocalsRead &&
      !emissionIndexOf(g, graph).readNames.contains(sourceName)) {
    g.line("_ = " + n);
  }
}

// A blank identifier names no variable: `_ = v` only reads v (a Go
// program writes it to keep a name in use). Go keeps the line as `_ = v`;
// elsewhere nothing is bound: a plain name or constant is dropped and any
// other value is evaluated as a statement.
bool goBlankBinding(const Graph& graph, const universalDecodedCommon& c) {
  return c.Name == "_" && graph.document != nullptr &&
         LanguageHas(graph.document->Origin.SourceLanguage, LanguageTrait::BlankIdentifier);
}

Error goBlankStatement(targetGen& g, const Graph& graph, std::optional<int64_t> value) {
  if (!value) return Error();
  if (const std::string_view read = formsOf(g).blankRead; !read.empty()) {
    QM_TRY_ASSIGN(std::string e, uastExpression(g, graph, *value));
    g.line(targets::fillForm(read, {e}));
    return Error();
  }
  const std::string_view kind = kindOf(graph, *value);
  if (kind == "identifier" || kind == "literal" || kind == "string" || kind == "boolean" || kind == "float" ||
      kind == "function") {
    return Error();
  }
  QM_TRY_ASSIGN(std::string e, uastExpression(g, graph, *value));
  writeExpressionLine(g, e, kind != "call");
  return Error();
}

bool declaredAnywhere(const targetGen& g, const std::string& n) {
  for (const auto& scope : g.declared) {
    if (scope.contains(n)) return true;
  }
  return false;
}

zigDeclared zigDeclaration(targetGen& g, const Graph& graph, int64_t value, const std::string& sourceName) {
  zigDeclared out;
  out.type = zigValueType(g, graph, value);
  const auto& writes = emissionIndexOf(g, graph).bindingWrites;
  auto found = writes.find(sourceName);
  // A vector may change through its elements.
  out.constant = found != writes.end() && found->second == 1 && !uastVectorValued(g, graph, value);
  return out;
}

// A name bound to R's NULL is refused by name on the other targets; an
// empty c() bound to a name assigned again starts a vector built up.
Error refuseRNullBinding(targetGen& g, const Graph& graph, std::string_view name, int64_t value) {
  if (emission::is(g, L::R)) return Error();
  if (std::optional<RNullValue> null = rNullValue(g, graph, value); null && null->shown == "c()") {
    const auto& writes = emissionIndexOf(g, graph).bindingWrites;
    if (auto found = writes.find(std::string(name)); found != writes.end() && found->second > 1) return Error();
  }
  return refuseRNullValue(g, graph, name, value);
}

[[gnu::noinline]] Error declaration(targetGen& g, const Graph& graph, int64_t id, const universalDecodedCommon& c) {
  if (c.Name.empty()) return Errorf("variable declaration node %d lacks a binding name", id);
  QM_TRY_ASSIGN(std::optional<int64_t> value, graph.firstChild(id, {"initializer", "expression", "value"}));
  if (goBlankBinding(graph, c)) return goBlankStatement(g, graph, value);
  if (value) QM_TRY(refuseRNullBinding(g, graph, TrimSpace(c.Name), *value));
  std::string text = nullLiteral(g.target);
  if (value) {
    QM_TRY_ASSIGN(text, uastExpression(g, graph, *value));
  }
  const std::string n = g.name(c.Name);
  if (std::optional<std::string> cell = uastCellAssignment(g, n, text)) {
    g.line(*cell);
    return Error();
  }
  if (g.nativeDirect && value && declaresZigTypes(g)) {
    const zigDeclared declared = zigDeclaration(g, graph, *value, c.Name);
    g.line(nativeAssignment(g, n, text, declared.type, declared.constant));
    return Error();
  }
  const std::string type = value && declaresCTypes(g) ? cValueType(g, graph, *value) : std::string();
  if (g.nativeDirect && declaresCTypes(g) && type == "const char*") text = cAdoptedText(g, graph, *value, text);
  const bool fresh = g.nativeDirect && !declaredAnywhere(g, n);
  g.line(g.nativeDirect ? nativeAssignment(g, n, text, type) : g.assignment(n, text));
  if (fresh) goDiscardUnread(g, graph, c.Name, n);
  return Error();
}

[[gnu::noinline]] Error childrenInOrder(targetGen& g, const Graph& graph, int64_t id, const char* missingMessage) {
  for (const universalChild& child : graph.orderedChildren(id)) {
    CheckRequestBudget();
    if (child.Meta.Missing) return Errorf(missingMessage, id);
    QM_TRY(uastStatement(g, graph, child.ID));
  }
  return Error();
}

[[gnu::noinline]] Error conditional(targetGen& g, const Graph& graph, int64_t id) {
  QM_TRY_ASSIGN(std::optional<int64_t> condition, graph.one(id, "condition", true));
  QM_TRY_ASSIGN(std::optional<int64_t> then, graph.oneRelationNode(id, "control.true", true));
  QM_TRY_ASSIGN(std::optional<int64_t> otherwise, graph.oneRelationNode(id, "control.false", false));
  QM_TRY_ASSIGN(std::string test, uastExpression(g, graph, *condition));
  const std::string cond = g.condition(nativeTruthTest(g, graph, *condition, test));
  const targets::StatementForms& forms = formsOf(g);
  formLines(g, targets::fillForm(forms.ifOpen, {cond}));
  QM_TRY(writeBody(g, graph, *then));
  if (otherwise) {
    formLines(g, std::string(forms.elseLine));
    QM_TRY(writeBody(g, graph, *otherwise));
  }
  if (!forms.close.empty()) g.line(std::string(forms.close));
  return Error();
}

[[gnu::noinline]] Error whileLoop(targetGen& g, const Graph& graph, int64_t id) {
  QM_TRY_ASSIGN(std::optional<int64_t> condition, graph.one(id, "condition", true));
  QM_TRY_ASSIGN(std::optional<int64_t> body, graph.one(id, "body", true));
  QM_TRY_ASSIGN(std::string test, uastExpression(g, graph, *condition));
  const std::string cond = g.condition(nativeTruthTest(g, graph, *condition, test));
  const targets::StatementForms& forms = formsOf(g);
  const std::string closer(forms.close);
  formLines(g, targets::fillForm(forms.whileOpen, {cond}));
  const int level = g.indent;
  Error err = writeLoopBody(g, graph, *body);
  g.indent = level;
  if (!closer.empty()) g.line(closer);
  return err;
}

// The endless loop in each target's own spelling, with its own braces; the
// body is written as the contents of the loop.
[[gnu::noinline]] Error endlessLoop(targetGen& g, const Graph& graph, int64_t id) {
  QM_TRY_ASSIGN(std::optional<int64_t> body, graph.one(id, "body", true));
  const targets::StatementSyntax& syntax = statementSyntaxOf(g);
  const std::string closer(syntax.loopForeverClose);
  g.line(std::string(syntax.loopForeverOpen));
  const int level = g.indent;
  Error err = writeLoopBody(g, graph, *body);
  g.indent = level;
  if (!closer.empty()) g.line(closer);
  return err;
}

// The index a range loop binds beside its value ("iteration.index_binding"),
// counted from 0; `bits` is nonzero when the index is an exact integer of
// that width ("iteration.index_type"), read through typed operations.
struct loopIndex {
  std::string name;
  int64_t bits = 0;
  bool isSigned = false;
};

std::optional<loopIndex> loopIndexOf(targetGen& g, const universalDecodedCommon& c) {
  auto attr = c.Attributes.find("iteration.index_binding");
  if (attr == c.Attributes.end() || !attr->second.is_string() || attr->second.text().empty()) return std::nullopt;
  loopIndex out;
  out.name = g.name(attr->second.text());
  auto type = c.Attributes.find("iteration.index_type");
  if (type != c.Attributes.end() && type->second.is_object()) {
    const json::Value* kind = type->second.Find("kind");
    const json::Value* bits = type->second.Find("bits");
    const json::Value* sign = type->second.Find("signed");
    if (kind != nullptr && kind->is_string() && kind->text() == "integer" && bits != nullptr && bits->integer()) {
      out.bits = *bits->integer();
      out.isSigned = sign != nullptr && sign->is_bool() && sign->bool_value();
    }
  }
  return out;
}

// The runtime's exact integer of the index's type whose decimal text the
// target expression `text` gives.
std::string runtimeExactIndex(const targetGen& g, const loopIndex& index, const std::string& text) {
  const TargetSpec* spec = targetSpec(g.target);
  if (spec == nullptr) return "";
  const TargetTypedOperationSpec& t = spec->TypedOperations;
  if (t.Form == "c") return Sprintf("%s(\"integer.literal\", %d, %d, %s, NULL, 0)", t.Runtime, index.bits,
                                    index.isSigned ? 1 : 0, text);
  return Sprintf("%s(\"integer.literal\", %d, %s, %s, %s%s)", t.Runtime, index.bits,
                 index.isSigned ? t.SignedTrue : t.SignedFalse, text, t.ArgumentsOpen, t.ArgumentsClose);
}

// The line binding a range loop's index from the target's zero-based counter
// `counter`, at the start of the loop body: a fresh copy per iteration, so
// that the body may change it without changing the count. In the runtime
// form an exact index is the runtime's exact integer and any other index a
// runtime number; in the native form a number of the target.
Result<std::string> indexLine(targetGen& g, const loopIndex& index, const std::string& counter) {
  const targets::StatementForms& forms = formsOf(g);
  const std::string& i = index.name;
  const bool exact = index.bits > 0;
  if (g.nativeDirect) {
    if (exact && !forms.indexNativeExact.empty()) {
      std::string type;
      if (declaresCTypes(g)) {
        SemanticType t;
        t.Kind = "integer";
        t.Bits = index.bits;
        t.Signed = index.isSigned;
        type = cIntegerType(t);
        g.cTypes[i] = type;
      } else {
        type = targets::fillForm(index.isSigned ? forms.signedIndexType : forms.unsignedIndexType,
                                 {std::to_string(index.bits)});
      }
      return targets::fillForm(forms.indexNativeExact, {i, counter, type});
    }
    if (!forms.indexNative.empty()) return targets::fillForm(forms.indexNative, {i, counter});
  } else if (!forms.indexRuntime.empty()) {
    if (!exact) return targets::fillForm(forms.indexRuntime, {i, targets::fillForm(forms.indexNumber, {counter})});
    std::string setup;
    if (!forms.indexExactSetup.empty()) setup = targets::fillForm(forms.indexExactSetup, {counter}) + "\n";
    return setup + targets::fillForm(forms.indexRuntime,
                                     {i, runtimeExactIndex(g, index, targets::fillForm(forms.indexExactText, {counter}))});
  }
  return Errorf("target %s has no lowering for the index of an iterable loop; refusing to leave it unassigned",
                g.target);
}

[[gnu::noinline]] Error forEachLoop(targetGen& g, const Graph& graph, int64_t id, const universalDecodedCommon& c) {
  QM_TRY_ASSIGN(std::optional<int64_t> sequence, graph.one(id, "sequence", true));
  QM_TRY_ASSIGN(std::optional<int64_t> body, graph.one(id, "body", true));
  QM_TRY_ASSIGN(std::string s, uastExpression(g, graph, *sequence));
  std::string v = g.name(c.Name);
  const std::optional<loopIndex> index = loopIndexOf(g, c);
  const targets::StatementForms& forms = formsOf(g);
  if (forms.forEach.empty() && !forms.walksArrays) {
    return Errorf("target %s has no iterable-loop lowering; refusing to omit its body", g.target);
  }
  // The index bound in the native loop's header, with no counter beside it.
  const bool headerIndex = g.nativeDirect && forms.nativeIndexInHeader;
  if (index && !headerIndex && (g.nativeDirect ? forms.indexNative : forms.indexRuntime).empty()) {
    return Errorf("target %s has no lowering for the index of an iterable loop; refusing to leave it unassigned",
                  g.target);
  }
  if (v == "_" && forms.underscoreReserved) v = g.freshName("unused");
  // In the runtime form the sequence is a runtime value: the loop walks the
  // runtime's iteration of it.
  if (!g.nativeDirect) s = targets::fillForm(forms.runtimeIteration, {s});
  const int level = g.indent;
  const std::string closer(forms.close);
  // The zero-based counter of an indexed loop, and the line binding the
  // index from it at the start of the body.
  std::string counter;
  if (index && !forms.walksArrays && !headerIndex) counter = g.freshName("index");
  if (forms.walksArrays) {
    ++g.temp;
    const std::string q = Sprintf("__sequence_%d", g.temp);
    const std::string x = Sprintf("__index_%d", g.temp);
    if (g.nativeDirect) {
      // An array of exact integers or of texts keeps its element type.
      std::string element = "double";
      if (auto typed = g.cArrayElements.find(s); typed != g.cArrayElements.end()) element = typed->second;
      if (s.starts_with("(const char*[]){")) element = "const char*";
      if (s.starts_with("(bool[]){")) element = "bool";
      if (cOwnedVector(s)) {
        // A vector made for the loop is held by it, and released after.
        const nativeKind kind = nativeElementKind(g, graph, *sequence);
        if (kind != nativeKind::number && kind != nativeKind::text) {
          return Errorf("DIRECT_NATIVE_UNAVAILABLE: target c walks a vector made at run time of numbers or texts");
        }
        element = kind == nativeKind::text ? "const char*" : "double";
        g.line(cVectorDeclaration(g, q, s, element));
        g.line("size_t " + q + "_len = " + cVectorCount(g, q) + ";");
      } else if (const std::string count = cVectorCount(g, s); !count.empty()) {
        g.line(element + " *" + q + " = " + s + ";");
        g.line("size_t " + q + "_len = " + count + ";");
      } else {
        g.line(element + " *" + q + " = " + s + ";");
        g.line("size_t " + q + "_len = sizeof(" + s + ") / sizeof(" + element + ");");
      }
      g.line("for (size_t " + x + " = 0; " + x + " < " + q + "_len; ++" + x + ") {");
      ++g.indent;
      g.line(element + " " + v + " = " + q + "[" + x + "];");
      if (element != "double") g.cTypes[v] = element;
    } else {
      g.line("RValue " + q + " = " + s + ";");
      g.line("for (size_t " + x + " = 0; " + x + " < " + q + ".len; ++" + x + ") {");
      ++g.indent;
      g.line("RValue " + v + " = " + q + ".v[" + x + "];");
    }
    counter = x;
  } else {
    if (g.nativeDirect && forms.walksOnlyVectorNames && kindOf(graph, *sequence) == "identifier" &&
        !uastVectorValued(g, graph, *sequence)) {
      return Errorf("DIRECT_NATIVE_UNAVAILABLE: target %s walks no name that is not known to hold a vector", g.target);
    }
    std::string_view form = g.nativeDirect || forms.forEachRuntime.empty() ? forms.forEach : forms.forEachRuntime;
    if (g.nativeDirect && (!forms.forEachTexts.empty() || !forms.forEachNumbers.empty())) {
      const nativeKind kind = nativeElementKind(g, graph, *sequence);
      if (kind == nativeKind::text && !forms.forEachTexts.empty()) form = forms.forEachTexts;
      if (kind == nativeKind::number && !forms.forEachNumbers.empty()) form = forms.forEachNumbers;
    }
    if (index) {
      const std::string_view indexed =
          g.nativeDirect || forms.forEachIndexedRuntime.empty() ? forms.forEachIndexed : forms.forEachIndexedRuntime;
      if (!indexed.empty()) form = indexed;
    }
    const std::string_view step = index ? forms.indexStep : std::string_view();
    std::string fresh;
    if (form.find("$4") != std::string_view::npos || step.find("$4") != std::string_view::npos) {
      fresh = g.freshName(std::string(forms.freshStem));
    }
    const std::string_view bound = headerIndex && index ? std::string_view(index->name) : std::string_view(counter);
    if (index && !forms.indexBefore.empty()) formLines(g, targets::fillForm(forms.indexBefore, {s, v, bound, fresh}));
    formLines(g, targets::fillForm(form, {s, v, bound, fresh}));
    if (!step.empty()) {
      ++g.indent;
      g.line(targets::fillForm(step, {s, v, bound, fresh}));
    }
  }
  if (index && !headerIndex) {
    QM_TRY_ASSIGN(std::string bind, indexLine(g, *index, counter));
    // The body's lines stand one level deeper than the loop's header.
    g.indent = level + 1;
    formLines(g, bind);
  }
  g.indent = level;
  Error err = writeLoopBody(g, graph, *body);
  g.indent = level;
  if (!closer.empty()) g.line(closer);
  return err;
}

bool transparentBlock(const Graph& graph, int64_t id, const universalDecodedCommon& c) {
  auto attr = c.Attributes.find("synthetic_scope");
  if (attr != c.Attributes.end() && attr->second.is_string() && attr->second.text() == "transparent") return true;
  for (const universalChild& child : graph.orderedChildren(id)) {
    const universalDecodedCommon* cc = graph.decoded(child.ID);
    if (cc == nullptr) continue;
    const std::string& n = cc->Name;
    if (n.starts_with("native_result_product_") || n.starts_with("native_parallel_") ||
        n.starts_with("__defer_result_")) {
      return true;
    }
  }
  return false;
}

// A nested scope in each target's own spelling ("{" "}" where braces make
// one).
[[gnu::noinline]] Error block(targetGen& g, const Graph& graph, int64_t id, const universalDecodedCommon& c) {
  const std::vector<universalChild>& statements = graph.many(id, "statement");
  const targets::StatementSyntax& syntax = statementSyntaxOf(g);
  if (syntax.flatBlocks || transparentBlock(graph, id, c)) return uastStatementSequence(g, graph, statements);
  const std::string closer(syntax.scopeClose);
  g.line(std::string(syntax.scopeOpen));
  ++g.indent;
  const std::size_t before = g.b.size();
  QM_TRY(scoped(g, [&] { return uastStatementSequence(g, graph, statements); }));
  if (g.b.size() == before && !syntax.emptyBody.empty()) g.line(std::string(syntax.emptyBody));
  --g.indent;
  if (!closer.empty()) g.line(closer);
  return Error();
}

// A labelled break or continue names a loop or switch the writers do not
// track: refused rather than written as the innermost one's.
Error labelledBranch(const universalDecodedCommon& c, std::string_view what) {
  auto label = c.Attributes.find("target_label");
  if (label == c.Attributes.end()) return Error();
  return Errorf("DIRECT_NATIVE_UNAVAILABLE: a %s to the label %s has no target form", what,
                label->second.is_string() ? label->second.text() : std::string("?"));
}

Error breakStatement(targetGen& g, const universalDecodedCommon& c) {
  QM_TRY(labelledBranch(c, "break"));
  if (!g.breakContexts.empty() && g.breakContexts.back().clause) {
    breakContext& clause = g.breakContexts.back();
    if (!clause.exit.empty()) {
      g.line(clause.exit);
      ++clause.exits;
    }
    return Error();
  }
  g.line("break" + statementTerminator(g.target));
  return Error();
}

Error continueStatement(targetGen& g, const universalDecodedCommon& c) {
  QM_TRY(labelledBranch(c, "continue"));
  for (auto it = g.breakContexts.rbegin(); it != g.breakContexts.rend() && it->clause; ++it) {
    if (it->catchesContinue) {
      return Errorf("DIRECT_NATIVE_UNAVAILABLE: a continue inside a switch left early has no %s form", g.target);
    }
  }
  g.line(std::string(formsOf(g).continueLine));
  return Error();
}

[[gnu::noinline]] Error returnStatement(targetGen& g, const Graph& graph, int64_t id) {
  QM_TRY_ASSIGN(std::optional<int64_t> value, graph.one(id, "expression", false));
  // C returns several results as one structure of them.
  if (value && g.nativeDirect && declaresCTypes(g) && g.cResultType.starts_with("struct ") &&
      kindOf(graph, *value) == "aggregate") {
    QM_TRY(uastListForm(graph, *value));
    std::vector<std::string> members;
    for (const universalChild& child : graph.orderedChildren(*value)) {
      if (child.Meta.Missing) return Errorf("result aggregate node %d has a missing member", *value);
      QM_TRY_ASSIGN(std::string text, uastExpression(g, graph, child.ID));
      members.push_back(std::move(text));
    }
    g.line("return (" + g.cResultType + "){" + Join(members, ", ") + "};");
    return Error();
  }
  // return(NULL): R's NULL has no value on the other targets. A function
  // ending with a form of NULL (invisible(NULL) after its work) keeps its
  // ending: every use of its value is refused (rNullValue). An earlier
  // return of NULL is refused.
  if (value && !emission::is(g, L::R) && !rFunctionLastStatement(g, graph, id)) {
    if (std::optional<RNullValue> null = rNullValue(g, graph, *value); null && null->constant) {
      QM_TRY(refuseRNullValue(g, graph, "return", *value));
    }
  }
  if (value) {
    QM_TRY_ASSIGN(std::string e, uastExpression(g, graph, *value));
    // A C text returns with a hold the caller adopts: the names that held
    // it release theirs as the function leaves.
    if (g.nativeDirect && declaresCTypes(g) && g.cResultType == "const char*") e = cAdoptedText(g, graph, *value, e);
    const targets::TargetDescriptor* descriptor = targets::targetDescriptor(g.target);
    g.line(descriptor == nullptr ? "return " + e + ";" : Sprintf(descriptor->functions.returnStatement, e));
    return Error();
  }
  if (g.entryWrapper) return Error();
  const targets::StatementForms& forms = formsOf(g);
  // A function without results may leave early.
  if (g.nativeDirect && !forms.voidReturn.empty() && g.cResultType == "void") {
    g.line(std::string(forms.voidReturn));
    return Error();
  }
  if (g.nativeDirect && forms.nativeEmptyReturnOmitted) return Error();
  // Native function values return a number: a return without a value (a
  // function without results leaving) gives zero, which no caller reads.
  if (g.nativeDirect && !forms.nativeEmptyReturn.empty()) {
    g.line(std::string(forms.nativeEmptyReturn));
    return Error();
  }
  g.line(forms.emptyReturn.empty() ? returnNull(g.target) : std::string(forms.emptyReturn));
  return Error();
}

// The stored-to target of an assignment written as an expression; for rust
// the stored variable itself, not a clone of it.
[[gnu::noinline]] Result<std::string> storeTarget(targetGen& g, const Graph& graph, int64_t target) {
  QM_TRY_ASSIGN(std::string text, uastExpression(g, graph, target));
  if (!formsOf(g).storeDropsClone) return text;
  int64_t base = target;
  for (int hops = 0; hops < kMaxEmissionNesting; ++hops) {
    if (kindOf(graph, base) == "identifier") {
      const std::string n = g.name(graph.decoded(base)->Name);
      const std::string cloned = n + ".clone()";
      if (text.starts_with(cloned)) text = n + text.substr(cloned.size());
      break;
    }
    Result<std::optional<int64_t>> next = graph.firstChild(base, {"value", "base", "receiver", "object"});
    if (!next.ok() || !*next) break;
    base = **next;
  }
  return text;
}

// The line that binds a vector made by a call of c in the native form. A C
// array of exact integers (`cElement`) keeps their type.
std::string directVectorLine(targetGen& g, const std::string& n, const std::string& e, bool wasDeclared,
                             const std::string& cElement = "") {
  if (!wasDeclared) {
    if (declaresCTypes(g)) {
      std::string b = e;
      for (std::string_view literal : {"(double[]){", "(const char*[]){", "(bool[]){"}) {
        if (!b.starts_with(literal)) continue;
        b = b.substr(literal.size());
        if (b.ends_with('}')) b.pop_back();
        b = "{" + b + "}";
        // An array of string constants (which hold nothing to release) or
        // of truth values.
        if (literal != "(double[]){") {
          const std::string element = literal == "(bool[]){" ? "bool" : "const char*";
          g.cArrayElements[n] = element;
          return element + " " + n + "[] = " + b + ";";
        }
      }
      if (!cElement.empty()) {
        g.cArrayElements[n] = cElement;
        return cElement + " " + n + "[] = " + b + ";";
      }
      return "double " + n + "[] = " + b + ";";
    }
    const targets::StatementForms& forms = formsOf(g);
    for (std::string_view prefix : forms.typedVectorPrefixes) {
      if (e.starts_with(prefix)) {
        return targets::fillForm(forms.typedVectorDeclaration, {n, e, prefix.substr(0, prefix.size() - 1)});
      }
    }
    if (!forms.vectorDeclaration.empty()) return targets::fillForm(forms.vectorDeclaration, {n, e});
    return nativeAssignment(g, n, e);
  }
  return g.assignment(n, e);
}

// A slice type whose elements are numbers.
bool numberSlice(const SemanticType& t) {
  if (ToLower(t.Kind) != "slice" || t.Element == nullptr) return false;
  const std::string element = ToLower(t.Element->Kind);
  return element == "float" || element == "floating" || element == "integer" || element == "int";
}

// An empty list (Python's [], R's c()) bound to a name that every later
// join gives truth values: the target's empty vector of truth values (Go's
// []bool{}, not []float64{}).
std::optional<std::string> emptyTruthVector(targetGen& g, const Graph& graph, int64_t assign, int64_t value) {
  const targets::TargetDescriptor* descriptor = targets::targetDescriptor(g.target);
  if (descriptor == nullptr || descriptor->operations.emptyTruthVector.empty()) return std::nullopt;
  const universalDecodedCommon* v = graph.decoded(value);
  if (v == nullptr) return std::nullopt;
  if (v->Kind == "aggregate") {
    if (v->Type.Element != nullptr || !graph.orderedChildren(value).empty()) return std::nullopt;
  } else if (v->Kind == "call") {
    Result<std::optional<int64_t>> callee = graph.oneRelationNode(value, "call.calls", false);
    const universalDecodedCommon* named = callee.ok() && *callee ? graph.decoded(**callee) : nullptr;
    if (named == nullptr || named->Kind != "identifier" || named->Name != "c" ||
        g.uastFunctions.contains(g.name(named->Name)) || !graph.many(value, "argument").empty()) {
      return std::nullopt;
    }
  } else {
    return std::nullopt;
  }
  Result<std::optional<int64_t>> bound = graph.one(assign, "target", false);
  if (!bound.ok() || !*bound || nativeElementKind(g, graph, **bound) != nativeKind::truth) return std::nullopt;
  return std::string(descriptor->operations.emptyTruthVector);
}

[[gnu::noinline]] Error assignStatement(targetGen& g, const Graph& graph, int64_t id, const universalDecodedCommon& c) {
  QM_TRY_ASSIGN(std::optional<int64_t> value, graph.one(id, "expression", false));
  if (!value) {
    QM_TRY_ASSIGN(value, graph.one(id, "value", true));
  }
  if (goBlankBinding(graph, c)) return goBlankStatement(g, graph, value);
  const std::string n = g.assignedName(g.name(c.Name));
  const std::string_view valueKind = kindOf(graph, *value);
  if (valueKind == "function") return uastFunctionAssign(g, graph, n, *value);
  const bool named = !TrimSpace(c.Name).empty();
  if (named) QM_TRY(refuseRNullBinding(g, graph, TrimSpace(c.Name), *value));
  if (g.nativeDirect && named && valueKind == "call") {
    Result<std::optional<int64_t>> callee = graph.oneRelationNode(*value, "call.calls", false);
    if (callee.ok() && *callee) {
      const universalDecodedCommon* cc = graph.decoded(**callee);
      if (cc != nullptr && cc->Kind == "identifier" && cc->Name == "c") g.directVectors.insert(n);
      // C writes R's sequences and repetitions as fixed arrays, as c().
      if (cc != nullptr && cc->Kind == "identifier" && declaresCTypes(g) && sequenceFunction(cc->Name) &&
          !g.uastFunctions.contains(g.name(cc->Name))) {
        g.directVectors.insert(n);
      }
    }
  }
  if (named && uastVectorValued(g, graph, *value)) {
    if (g.nativeDirect) {
      g.vectorNames.insert(n);
    } else {
      g.runtimeVectors.insert(n);
    }
  }
  // C writes a list of numbers (Python's [10, 20]) as the same array as c(...).
  std::string cElement;
  if (g.nativeDirect && named && valueKind == "aggregate" && declaresCTypes(g)) {
    const universalDecodedCommon* vc = graph.decoded(*value);
    if (vc != nullptr && numberSlice(vc->Type)) {
      g.directVectors.insert(n);
      // 64-bit integers do not all fit a double; narrower ones do, and an
      // element keeps the size of a double, which the array's length is
      // counted by.
      cElement = cIntegerType(*vc->Type.Element);
      if (cElement != "int64_t" && cElement != "uint64_t") cElement.clear();
    }
  }
  QM_TRY_ASSIGN(std::string e, uastExpression(g, graph, *value));
  if (named && g.nativeDirect) {
    if (std::optional<std::string> truths = emptyTruthVector(g, graph, id, *value)) e = *truths;
  }
  // C holds a vector of string or truth constants (c(...), a Python list)
  // in an array.
  if (named && g.nativeDirect && declaresCTypes(g) && (e.starts_with("(const char*[]){") || e.starts_with("(bool[]){")) &&
      !declaredAnywhere(g, n)) {
    g.directVectors.insert(n);
  }
  // C holds a vector made at run time (sort, rev, an element-wise paste) in
  // the block the helper made, released with the name.
  if (named && g.nativeDirect && declaresCTypes(g) && cOwnedVector(e)) {
    const nativeKind element = nativeElementKind(g, graph, *value);
    if (declaredAnywhere(g, n) || (element != nativeKind::number && element != nativeKind::text)) {
      return Errorf("DIRECT_NATIVE_UNAVAILABLE: target c binds %s to one vector made at run time of numbers or texts",
                    n);
    }
    g.line(cVectorDeclaration(g, n, e, element == nativeKind::text ? "const char*" : "double"));
    g.declared.back().insert(n);
    return Error();
  }
  // C measures an array it declares by its size: an empty one (Java's {})
  // has no array of no elements to declare.
  if (named && g.nativeDirect && declaresCTypes(g) && !e.empty() &&
      e == targets::targetDescriptor(g.target)->operations.emptyVector) {
    return Errorf("DIRECT_NATIVE_UNAVAILABLE: target c declares no empty array (%s)", c.Name);
  }
  if (named) {
    if (std::optional<std::string> cell = uastCellAssignment(g, n, e)) {
      g.line(*cell);
    } else if (g.nativeDirect && g.directVectors.contains(n)) {
      const bool wasDeclared = declaredAnywhere(g, n);
      const std::string text = directVectorLine(g, n, e, wasDeclared, cElement);
      g.declared.back().insert(n);
      g.line(text);
      if (!wasDeclared) goDiscardUnread(g, graph, c.Name, n);
    } else if (g.nativeDirect && declaresZigTypes(g)) {
      const zigDeclared declared = zigDeclaration(g, graph, *value, c.Name);
      g.line(nativeAssignment(g, n, e, declared.type, declared.constant));
    } else if (g.nativeDirect) {
      const std::string type = declaresCTypes(g) ? cValueType(g, graph, *value) : std::string();
      if (declaresCTypes(g) && type == "const char*") e = cAdoptedText(g, graph, *value, e);
      const bool fresh = !declaredAnywhere(g, n);
      g.line(nativeAssignment(g, n, e, type));
      if (fresh) goDiscardUnread(g, graph, c.Name, n);
    } else {
      const bool fresh = !declaredAnywhere(g, n);
      g.line(g.assignment(n, e));
      if (fresh) goDiscardUnread(g, graph, c.Name, n);
    }
    return Error();
  }
  // A store through a target expression, such as an element of a vector.
  QM_TRY_ASSIGN(std::optional<int64_t> target, graph.one(id, "target", false));
  if (target) {
    if (!g.nativeDirect) return runtimeElementStore(g, graph, id, *target, e);
    // An element of a named vector where the target writes its own store
    // (the element's expression is no place to store).
    const std::string_view elementStore = formsOf(g).elementStore;
    if (!elementStore.empty() && kindOf(graph, *target) == "index") {
      QM_TRY_ASSIGN(std::optional<int64_t> base, graph.one(*target, "value", true));
      QM_TRY_ASSIGN(std::vector<std::string> at, uastArguments(g, graph, *target));
      if (kindOf(graph, *base) == "identifier" && at.size() == 1) {
        QM_TRY_ASSIGN(std::string vector, uastExpression(g, graph, *base));
        std::string element;
        if (elementStore.find("$4") != std::string_view::npos) {
          const std::optional<std::string> read = nativeIndexExpression(g.target, "it", at[0]);
          if (!read) return Errorf("DIRECT_NATIVE_UNAVAILABLE: target %s stores no element of a vector", g.target);
          element = *read;
        }
        g.line(targets::fillForm(elementStore, {vector, at[0], e, element}));
        return Error();
      }
    }
    QM_TRY_ASSIGN(std::string t, storeTarget(g, graph, *target));
    g.line(reassignSyntax(g.target, t, e));
    return Error();
  }
  writeExpressionLine(g, e, valueKind != "call");
  return Error();
}

[[gnu::noinline]] Error expressionStatement(targetGen& g, const Graph& graph, int64_t id,
                                            const universalDecodedCommon& c) {
  QM_TRY_ASSIGN(std::optional<int64_t> node,
                graph.firstChild(id, {"expression", "value", "operand", "base", "receiver", "object"}));
  if (!node) {
    if (c.Kind != "operationexpr") return Errorf("universal node %d lacks a structured expression child", id);
    node = id;
  }
  QM_TRY_ASSIGN(std::string e, uastExpression(g, graph, *node));
  writeExpressionLine(g, e, kindOf(graph, *node) != "call");
  return Error();
}

[[gnu::noinline]] Error bareExpression(targetGen& g, const Graph& graph, int64_t id, const universalDecodedCommon& c) {
  if (emissionIndexOf(g, graph).operands.contains(id)) return Error();
  QM_TRY_ASSIGN(std::string e, uastExpression(g, graph, id));
  if (g.nativeDirect) {
    g.line(nativeExpressionStatement(g, e, c.Kind != "call"));
  } else if (formsOf(g).runtimeBareAsEffect) {
    // Zig refuses a value left unused: a runtime call gives one.
    g.line(exprStmt(g.target, e));
  } else {
    g.line(e + statementTerminator(g.target));
  }
  return Error();
}

bool bareExpressionKind(std::string_view kind) {
  return oneOf(kind, std::array<std::string_view, 10>{"call", "unary", "binary", "slice", "deref", "index", "member",
                                                      "address", "iteration", "typed_operation"});
}

bool silentKind(std::string_view kind) {
  return oneOf(kind, std::array<std::string_view, 7>{"tuple", "module", "binding", "literal", "aggregate", "parameter",
                                                     "identifier"});
}

[[gnu::noinline]] Error byKind(targetGen& g, const Graph& graph, int64_t id, const universalDecodedCommon& c) {
  const std::string& kind = c.Kind;
  if (kind == "if" || kind == "ifstmt") return conditional(g, graph, id);
  if (kind == "for") return forEachLoop(g, graph, id, c);
  if (kind == "while") return whileLoop(g, graph, id);
  if (kind == "repeat") return endlessLoop(g, graph, id);
  if (kind == "block") return block(g, graph, id, c);
  if (kind == "break") return breakStatement(g, c);
  if (kind == "continue") return continueStatement(g, c);
  if (kind == "return" || kind == "ReturnStmt") return returnStatement(g, graph, id);
  if (kind == "assign") return assignStatement(g, graph, id, c);
  if (kind == "function") {
    if (TrimSpace(c.Name).empty()) return Error();
    return uastFunctionAssign(g, graph, g.name(c.Name), id);
  }
  if (kind == "expression" || kind == "operationexpr") return expressionStatement(g, graph, id, c);
  if (bareExpressionKind(kind)) return bareExpression(g, graph, id, c);
  if (kind == "switch" || kind == "switchstmt" || kind == "SwitchMatchStmt") return uastSwitchStatement(g, graph, id);
  if (silentKind(kind)) return Error();
  return Errorf("universal node %d kind %q has no direct statement lowering", id, kind);
}

}  // namespace

Error uastStatementCore(targetGen& g, const uastExecutionGraph& graph, int64_t id) {
  EmissionDepthGuard guard(g, id);
  if (guard.error()) return guard.error();
  const universalDecodedCommon* c = graph.decoded(id);
  if (c == nullptr) return Errorf("universal node %d is missing from the execution graph", id);
  const std::string_view structural = structuralKind(graph, id);
  if (structural == "ModuleDecl") return childrenInOrder(g, graph, id, "module node %d has a missing child");
  if (isMetadataOnlyProjectionStructure(structural)) return Error();
  if (isFallbackProjectionStructure(structural) &&
      !oneOf(structural,
             std::array<std::string_view, 5>{"Deref", "AddressOf", "SliceExpr", "OperationExpr", "MemberAccessExpr"})) {
    return uastFallbackStatement(g, graph, id);
  }
  if (c->Operation.Operator.starts_with("unsupported.")) return uastFallbackStatement(g, graph, id);
  if (structural == "VariableDecl") return declaration(g, graph, id, *c);
  if (structural == "VariableDeclGroup") {
    return childrenInOrder(g, graph, id, "declaration group node %d has a missing child");
  }
  return byKind(g, graph, id, *c);
}

Error uastStatementBody(targetGen& g, const uastExecutionGraph& graph, int64_t id) {
  if (kindOf(graph, id) != "block") return uastStatement(g, graph, id);
  EmissionDepthGuard guard(g, id);
  if (guard.error()) return guard.error();
  return uastStatementSequence(g, graph, graph.many(id, "statement"));
}

namespace {

// The nodes below `id` (itself included) in preorder, not entering a nested
// function, whose body is a scope of its own.
std::vector<int64_t> outsideFunctions(const Graph& graph, int64_t id) {
  std::vector<int64_t> out;
  std::unordered_set<int64_t> seen;
  std::vector<int64_t> stack{id};
  while (!stack.empty()) {
    const int64_t n = stack.back();
    stack.pop_back();
    if (!seen.insert(n).second) continue;
    out.push_back(n);
    if (n != id && kindOf(graph, n) == "function") continue;
    const std::vector<universalChild> children = graph.orderedChildren(n);
    for (auto c = children.rbegin(); c != children.rend(); ++c) {
      if (!c->Meta.Missing && !seen.contains(c->ID)) stack.push_back(c->ID);
    }
  }
  return out;
}

// Whether the statement always returns: a return, or a block whose last
// statement always returns (followed down through the last statements).
bool alwaysReturns(const Graph& graph, int64_t id) {
  for (std::size_t step = 0; step <= graph.order.size(); ++step) {
    const std::string_view kind = kindOf(graph, id);
    if (kind == "return" || kind == "ReturnStmt") return true;
    if (kind != "block") return false;
    const std::vector<universalChild>& statements = graph.many(id, "statement");
    if (statements.empty() || statements.back().Meta.Missing) return false;
    id = statements.back().ID;
  }
  return false;
}

bool numberType(const universalDecodedCommon& c) {
  const std::string kind = ToLower(c.Type.Kind);
  return kind == "float" || kind == "integer" || kind == "int" || kind == "number" || kind == "double";
}

}  // namespace

Error uastStatementSequence(targetGen& g, const uastExecutionGraph& graph, const std::vector<universalChild>& statements) {
  // A name first assigned inside a nested body of one statement and named
  // again by a later statement of this sequence is declared here, before
  // that statement: declared inside the body it would be unknown after it.
  // The declaration gives a number its zero (in the native form only names
  // the document types as numbers) and a runtime value the null.
  std::unordered_map<std::string, std::size_t> lastNamed;
  std::vector<std::vector<int64_t>> walks;
  if (blockScopes(g)) {
    walks.reserve(statements.size());
    for (std::size_t k = 0; k < statements.size(); ++k) {
      walks.push_back(outsideFunctions(graph, statements[k].ID));
      for (int64_t n : walks.back()) {
        const universalDecodedCommon* c = graph.decoded(n);
        if (c == nullptr || c->Name.empty()) continue;
        if (c->Kind == "identifier" || c->Kind == "assign") lastNamed[c->Name] = k;
      }
    }
  }
  for (std::size_t k = 0; k < statements.size(); ++k) {
    // The names a function assigns belong to its own body.
    if (!walks.empty() && kindOf(graph, statements[k].ID) != "function") {
      for (int64_t n : walks[k]) {
        if (n == statements[k].ID) continue;
        const universalDecodedCommon* c = graph.decoded(n);
        if (c == nullptr || c->Kind != "assign" || c->Name.empty()) continue;
        auto last = lastNamed.find(c->Name);
        if (last == lastNamed.end() || last->second <= k) continue;
        const std::string name = g.assignedName(g.name(c->Name));
        if (declaredAnywhere(g, name)) continue;
        // A name a hybrid generation holds for the runtime gets a runtime
        // value.
        if (!g.nativeDirect || (g.hybridFallback && g.runtimeHeld.contains(c->Name))) {
          g.line(g.assignment(name, nullLiteral(g.target)));
        } else if (numberType(*c)) {
          g.line(nativeAssignment(g, name, nativeLiteral(g.target, "float", "0"), declaresZigTypes(g) ? "double" : ""));
        } else if (const nativeKind kind = nativeNameKind(g, graph, c->Name); kind == nativeKind::text) {
          // A text starts empty, a truth value false; every assignment of
          // the name gives one.
          g.line(nativeAssignment(g, name, nativeLiteral(g.target, "string", "\"\""), "const char*"));
        } else if (kind == nativeKind::truth) {
          g.line(nativeAssignment(g, name, nativeLiteral(g.target, "boolean", "FALSE"), "bool"));
        }
      }
    }
    QM_TRY(uastStatement(g, graph, statements[k].ID));
    // What follows a return in the same block never runs; Java and Nim
    // refuse it outright.
    if (alwaysReturns(graph, statements[k].ID)) break;
  }
  return Error();
}

}  // namespace qm
