// Assignments, increments and declarations inside function bodies. Stores
// into variables are "assign" statements; stores into elements, fields and
// other targets call a store helper; several targets go through numbered
// temporaries so that every value is evaluated once and before any store.
// On a fixed-width integer target, compound assignments and increments are
// the exact typed operation that `x = x op v` gives, so they wrap.
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "backend/gofrontend/go_integer_ops.h"
#include "backend/gofrontend/go_lower_internal.h"

namespace qm {

using namespace golower;

namespace {

struct CompoundRow {
  std::string_view token;
  std::string_view op;
};

constexpr std::array<CompoundRow, 10> kCompound = {{
    {"+=", "+"},
    {"-=", "-"},
    {"*=", "*"},
    {"/=", "/"},
    {"%=", "%"},
    {"&=", "&"},
    {"|=", "|"},
    {"^=", "^"},
    {"<<=", "<<"},
    {">>=", ">>"},
}};

std::string compoundOperator(std::string_view token) {
  for (const CompoundRow& row : kCompound) {
    if (row.token == token) return std::string(row.op);
  }
  return "";
}

ExprRef fieldNameLiteral(goScalarLowerer& L, NodeId selector) {
  std::string quoted(1, '"');
  quoted += identName(L, node(L, selector).Child("Sel"));
  quoted += '"';
  return goLiteral("string", std::move(quoted), nullptr);
}

// Whether `target` names a package-level variable and the store stands in a
// function other than main, or in a function literal. main's body runs at
// the program's top level, where a store reaches that variable; a store in
// another function of the model binds a local of the function's own, so
// the rest of the program would go on reading the first value.
bool storesPackageVariable(goScalarLowerer& L, NodeId target) {
  const GoAnswer& a = answerOf(L);
  const ObjectId object = a.ObjectOf(target);
  if (object == kNoId) return false;
  const gofront::GoObject& o = a.Object(object);
  if (o.kind != gofront::GoObjectKind::Var || o.scope != gofront::GoScope::Package) return false;
  // A parent's id is below its child's: the walk ends.
  for (NodeId at = node(L, target).parent; at != kNoId; at = node(L, at).parent) {
    const GoNode& n = node(L, at);
    if (n.kind == GoAst::FuncLit) return true;
    if (n.kind == GoAst::FuncDecl) return n.Child("Recv") != kNoId || identName(L, n.Child("Name")) != "main";
  }
  return false;
}

// Refuses a store into a package-level variable from a function (see
// storesPackageVariable); true when refused.
bool refusePackageStore(goScalarLowerer& L, NodeId id, NodeId target) {
  if (!isKind(L, target, GoAst::Ident) || !storesPackageVariable(L, target)) return false;
  failAt(L, id, "package-level variable " + identName(L, target) + " assigned by a function");
  return true;
}

SemanticStatement storeStatement(ExprRef call, const SpanRef& where) { return goExpressionStatement(std::move(call), where); }

// The current value of a target, lowered again: an element read, a member
// read through "__member_get", or the target itself.
ExprRef currentValue(goScalarLowerer& L, NodeId target) {
  const GoNode& t = node(L, target);
  if (t.kind == GoAst::IndexExpr) {
    ExprRef base = expr(L, t.Child("X"));
    return goIndex(std::move(base), indexArgument(L, t.Child("X"), t.Child("Index")), nullptr);
  }
  if (t.kind == GoAst::SelectorExpr) {
    return goHelperCall("__member_get", {expr(L, t.Child("X")), fieldNameLiteral(L, target)}, nullptr);
  }
  return expr(L, target);
}

// The value a compound store or an increment writes: the typed operation of
// a fixed-width target, else a plain binary of the target's current value.
ExprRef combined(goScalarLowerer& L, NodeId statement, NodeId target, const std::string& op, ExprRef right,
                 const SpanRef& where) {
  SemanticType fixed;
  if (goFixedIntegerOf(L, target, fixed)) {
    const std::string operation = nativeGoIRIntegerOperation(op, false);
    ExprRef left = expr(L, target);
    return integerOperation(L, statement, operation, {std::move(left), std::move(right)}, fixed);
  }
  return goBinary(op, currentValue(L, target), std::move(right), where);
}

// One target, one value.
SemanticStatement assignOne(goScalarLowerer& L, NodeId id, NodeId target, NodeId value, std::string_view tok) {
  const SpanRef where = span(L, id);
  std::string op;
  if (tok != "=" && tok != ":=") {
    op = compoundOperator(tok);
    if (op.empty()) {
      failAt(L, id, "compound assignment");
      SemanticStatement s;
      s.Source = where;
      return s;
    }
  }
  const GoNode& t = node(L, target);
  if (t.kind == GoAst::Ident) {
    SemanticStatement s = goAssign(name(L, target), nullptr, where);
    if (op.empty()) {
      s.Expression = expr(L, value);
      return s;
    }
    SemanticType fixed;
    if (goFixedIntegerOf(L, target, fixed)) {
      ExprRef left = expr(L, target);
      ExprRef right = expr(L, value);
      s.Expression = integerOperation(L, id, nativeGoIRIntegerOperation(op, false), {std::move(left), std::move(right)},
                                      fixed);
      return s;
    }
    ExprRef left = expr(L, target);
    s.Expression = goBinary(op, std::move(left), expr(L, value), where);
    return s;
  }
  if (t.kind == GoAst::IndexExpr) {
    ExprRef base = expr(L, t.Child("X"));
    ExprRef index = indexArgument(L, t.Child("X"), t.Child("Index"));
    ExprRef stored = expr(L, value);
    if (!op.empty()) stored = combined(L, id, target, op, std::move(stored), where);
    return storeStatement(goHelperCall("__index_set", {std::move(base), std::move(index), std::move(stored)}, where),
                          where);
  }
  if (t.kind == GoAst::SelectorExpr) {
    ExprRef operand = expr(L, t.Child("X"));
    ExprRef stored = expr(L, value);
    if (!op.empty()) stored = combined(L, id, target, op, std::move(stored), where);
    return storeStatement(
        goHelperCall("__member_set", {std::move(operand), fieldNameLiteral(L, target), std::move(stored)}, where),
        where);
  }
  ExprRef lowered = expr(L, target);
  ExprRef stored = expr(L, value);
  if (!op.empty()) stored = combined(L, id, target, op, std::move(stored), where);
  return storeStatement(goHelperCall("__assign_target", {std::move(lowered), std::move(stored)}, where), where);
}

std::optional<int64_t> resultArity(const ExprRef& value) {
  if (!value) return std::nullopt;
  auto it = value->Attributes.find("result_arity");
  if (it == value->Attributes.end() || !it->second.is_number()) return std::nullopt;
  return static_cast<int64_t>(it->second.number());
}

}  // namespace

// Several targets and one multi-value right-hand side: the tuple is stored
// once, then each target takes its element.
SemanticStatement goLowerMultiResult(goScalarLowerer& L, NodeId id, const std::vector<NodeId>& targets,
                                     NodeId value) {
  const SpanRef where = span(L, id);
  ExprRef tuple = expr(L, value);
  const std::optional<int64_t> arity = resultArity(tuple);
  if (arity && *arity != 0 && *arity != static_cast<int64_t>(targets.size())) {
    failAt(L, id, "multi-result arity");
    SemanticStatement s;
    s.Source = where;
    return s;
  }
  const std::string temp = "native_result_product_" + std::to_string(L.resultTempSeq++);
  std::vector<SemanticStatement> statements;
  SemanticStatement store = goAssign(temp, std::move(tuple), where);
  store.Attributes["synthetic"] = json::Value::Bool(true);
  store.Attributes["result_product"] = json::Value::String("ordered");
  store.Attributes["evaluate_once"] = json::Value::Bool(true);
  statements.push_back(std::move(store));
  for (size_t i = 0; i < targets.size(); ++i) {
    const NodeId target = targets[i];
    const std::string k = std::to_string(i + 1);
    if (isKind(L, target, GoAst::Ident)) {
      const SpanRef at = span(L, target);
      ExprRef extract = goIndex(goIdentifier(temp, at), goLiteral("number", k, at), at);
      extract->Attributes["result_ordinal"] = json::Value::Int(static_cast<int64_t>(i + 1));
      extract->Attributes["result_product"] = json::Value::String("ordered");
      statements.push_back(goAssign(name(L, target), std::move(extract), at));
      continue;
    }
    ExprRef lowered = expr(L, target);
    ExprRef extract = goIndex(goIdentifier(temp, nullptr), goLiteral("number", k, nullptr), nullptr);
    statements.push_back(goExpressionStatement(goHelperCall("__assign_target", {std::move(lowered), std::move(extract)}, nullptr),
                                               nullptr));
  }
  return goTransparentBlock(std::move(statements), where);
}

SemanticStatement lowerGoAssign(goScalarLowerer& L, NodeId id) {
  const GoNode& n = node(L, id);
  const std::vector<NodeId>& lhs = n.List("Lhs");
  const std::vector<NodeId>& rhs = n.List("Rhs");
  const std::string_view tok = n.Token("Tok");
  if (tok != ":=") {
    for (const NodeId target : lhs) {
      if (refusePackageStore(L, id, target)) {
        SemanticStatement s;
        s.Source = span(L, id);
        return s;
      }
    }
  }
  if (lhs.size() == 1 && rhs.size() == 1) return assignOne(L, id, lhs[0], rhs[0], tok);
  if (lhs.size() <= 1) {
    failAt(L, id, "parallel or compound assignment");
    SemanticStatement s;
    s.Source = span(L, id);
    return s;
  }
  if (rhs.size() == 1) return goLowerMultiResult(L, id, lhs, rhs[0]);
  if (rhs.size() != lhs.size()) {
    failAt(L, id, "multiple RHS expressions");
    SemanticStatement s;
    s.Source = span(L, id);
    return s;
  }
  const int64_t seq = L.resultTempSeq;
  std::vector<SemanticStatement> statements;
  std::vector<std::string> temps;
  for (size_t i = 0; i < rhs.size(); ++i) {
    temps.push_back("native_parallel_" + std::to_string(seq) + "_" + std::to_string(i));
    SemanticStatement store = goAssign(temps.back(), expr(L, rhs[i]), span(L, rhs[i]));
    store.Attributes["synthetic"] = json::Value::Bool(true);
    store.Attributes["evaluate_once"] = json::Value::Bool(true);
    statements.push_back(std::move(store));
  }
  for (size_t j = 0; j < lhs.size(); ++j) {
    const SpanRef at = span(L, lhs[j]);
    if (isKind(L, lhs[j], GoAst::Ident)) {
      statements.push_back(goAssign(name(L, lhs[j]), goIdentifier(temps[j], at), at));
      continue;
    }
    ExprRef lowered = expr(L, lhs[j]);
    statements.push_back(goExpressionStatement(
        goHelperCall("__assign_target", {std::move(lowered), goIdentifier(temps[j], at)}, nullptr), at));
  }
  ++L.resultTempSeq;
  return goTransparentBlock(std::move(statements), span(L, id));
}

SemanticStatement lowerGoIncDec(goScalarLowerer& L, NodeId id) {
  const GoNode& n = node(L, id);
  const SpanRef where = span(L, id);
  const std::string_view tok = n.Token("Tok");
  if (tok != "++" && tok != "--") {
    failAt(L, id, "increment operation");
    SemanticStatement s;
    s.Source = where;
    return s;
  }
  const std::string op = tok == "++" ? "+" : "-";
  const NodeId target = n.Child("X");
  if (refusePackageStore(L, id, target)) {
    SemanticStatement s;
    s.Source = where;
    return s;
  }
  const GoNode& t = node(L, target);
  SemanticType fixed;
  const bool typed = goFixedIntegerOf(L, target, fixed);
  auto one = [&]() {
    return typed ? integerOperation(L, id, "integer.literal", {}, fixed, "1") : goLiteral("number", "1", where);
  };
  if (t.kind == GoAst::Ident) {
    const std::string binding = name(L, target);
    if (typed) {
      return goAssign(binding, combined(L, id, target, op, one(), where), where);
    }
    return goAssign(binding, goBinary(op, goIdentifier(binding, span(L, target)), one(), where), where);
  }
  if (t.kind == GoAst::IndexExpr || t.kind == GoAst::SelectorExpr) {
    ExprRef value = typed ? combined(L, id, target, op, one(), where)
                          : goBinary(op, currentValue(L, target), goLiteral("number", "1", nullptr), nullptr);
    if (t.kind == GoAst::IndexExpr) {
      ExprRef base = expr(L, t.Child("X"));
      ExprRef index = indexArgument(L, t.Child("X"), t.Child("Index"));
      return storeStatement(goHelperCall("__index_set", {std::move(base), std::move(index), std::move(value)}, nullptr),
                            where);
    }
    ExprRef operand = expr(L, t.Child("X"));
    return storeStatement(
        goHelperCall("__member_set", {std::move(operand), fieldNameLiteral(L, target), std::move(value)}, nullptr),
        where);
  }
  return storeStatement(
      goHelperCall("__incdec_target", {expr(L, target), goLiteral("string", "\"" + op + "\"", nullptr)}, where),
      where);
}

}  // namespace qm
