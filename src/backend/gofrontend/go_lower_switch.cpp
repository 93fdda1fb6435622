// Switches, type switches, select, channel sends, `go` and `defer`. The
// three multi-way statements become one "switch" statement whose clauses
// are its statements; attributes tell them apart.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "backend/gofrontend/go_lower_internal.h"

namespace qm {

using namespace golower;

namespace {

// Statements in `first` go ahead of the clause's own, so a variable bound there is set before the
// body reads it. A clause without statements still gives a block, so the callers can set `Body`
// without a test.
SemanticStatement clauseBlock(goScalarLowerer& L, NodeId clause, std::vector<SemanticStatement> first) {
  SemanticStatement body;
  body.Kind = "block";
  body.Source = span(L, clause);
  body.Statements = std::move(first);
  for (NodeId s : node(L, clause).List("Body")) body.Statements.push_back(stmt(L, s));
  return body;
}

// Wraps only when there is something to run first: an empty `before` returns the statement itself,
// and otherwise the block holds the preparations in their order and the statement last.
SemanticStatement withInit(goScalarLowerer& L, NodeId id, std::vector<SemanticStatement> before,
                           SemanticStatement statement) {
  if (before.empty()) return statement;
  SemanticStatement block;
  block.Kind = "block";
  block.Source = span(L, id);
  block.Statements = std::move(before);
  block.Statements.push_back(std::move(statement));
  return block;
}

}  // namespace

SemanticStatement lowerGoSwitch(goScalarLowerer& L, NodeId id) {
  const GoNode& n = node(L, id);
  // The init statement runs before the tag; its variables are the switch's.
  std::vector<SemanticStatement> before;
  if (n.Child("Init") != kNoId) before.push_back(stmt(L, n.Child("Init")));
  SemanticStatement s;
  s.Source = span(L, id);
  s.Kind = "switch";
  const NodeId tag = n.Child("Tag");
  s.Attributes["go_switch"] = json::Value::Bool(true);
  s.Attributes["go_switch_expressionless"] = json::Value::Bool(tag == kNoId);
  // Without a tag the condition is the literal TRUE, since Go reads `switch { case x > 3: }` as
  // comparing true with `x > 3`. The expressionless attribute keeps this apart from a `switch
  // true` in the source.
  s.Condition = tag != kNoId ? expr(L, tag) : goLiteral("boolean", "TRUE", span(L, id));
  // Raised just for the clauses: the init statement and the tag are lowered at the outer depth.
  // Every path from here must reach the matching decrement, so an early return in the loop would
  // leave the depth wrong for the statements that follow.
  ++L.switchDepth;
  const NodeId body = n.Child("Body");
  for (NodeId clause : body == kNoId ? std::vector<NodeId>{} : node(L, body).List("List")) {
    const GoNode& c = node(L, clause);
    SemanticStatement lowered;
    lowered.Source = span(L, clause);
    // Go writes `default` as a clause with no expressions. `case 1, 2:` becomes one switch_case
    // with two patterns, and clauses keep their source order, with the default wherever it was
    // written.
    lowered.Kind = c.List("List").empty() ? "switch_default" : "switch_case";
    for (NodeId pattern : c.List("List")) {
      ExprRef p = expr(L, pattern);
      // A null pattern means its failure is already recorded; it is left out and the other
      // patterns are still lowered.
      if (p) lowered.Patterns.push_back(*p);
    }
    lowered.Body = std::make_shared<SemanticStatement>(clauseBlock(L, clause, {}));
    s.Statements.push_back(std::move(lowered));
  }
  --L.switchDepth;
  return withInit(L, id, std::move(before), std::move(s));
}

SemanticStatement lowerGoTypeSwitch(goScalarLowerer& L, NodeId id) {
  const GoNode& n = node(L, id);
  const GoAnswer& a = answerOf(L);
  std::vector<SemanticStatement> before;
  if (n.Child("Init") != kNoId) before.push_back(stmt(L, n.Child("Init")));
  SemanticStatement s;
  s.Source = span(L, id);
  s.Kind = "switch";
  s.Attributes["go_type_switch"] = json::Value::Bool(true);

  const NodeId guard = n.Child("Assign");
  // Tells `switch y := v.(type)`, where each clause gets its own `y`, from `switch v.(type)`,
  // where no variable is bound.
  const bool declares = isKind(L, guard, GoAst::AssignStmt);
  s.Attributes["assignment"] = json::Value::String(declares ? "*ast.AssignStmt" : "*ast.ExprStmt");
  NodeId assertion = kNoId;
  NodeId variable = kNoId;
  if (declares) {
    const GoNode& g = node(L, guard);
    if (!g.List("Rhs").empty()) assertion = g.List("Rhs")[0];
    if (!g.List("Lhs").empty()) variable = g.List("Lhs")[0];
  } else if (isKind(L, guard, GoAst::ExprStmt)) {
    assertion = node(L, guard).Child("X");
  }
  // The operand is what stands before `.(type)`. With a guard of another shape it stays kNoId; the
  // switch then has no condition and its clauses bind nothing.
  const NodeId operand = isKind(L, assertion, GoAst::TypeAssertExpr) ? node(L, assertion).Child("X") : kNoId;

  // The switched value, evaluated once: an identifier as it is, anything
  // else through a temporary, so each clause can bind its variable to it.
  ExprRef subject;
  if (operand != kNoId) {
    subject = expr(L, operand);
    // Without a declared variable the operand is used once, as the condition, and needs no
    // temporary. For `switch y := f().(type)` the condition and each clause's binding read it, and
    // repeating `f()` would repeat its effects. With the counter at 3 the result goes to
    // native_type_switch_3, and the next such switch takes 4.
    if (declares && !isKind(L, operand, GoAst::Ident)) {
      const std::string temp = "native_type_switch_" + std::to_string(scopesOf(L).typeSwitchSeq++);
      SemanticStatement store = goAssign(temp, std::move(subject), span(L, operand));
      store.Attributes["synthetic"] = json::Value::Bool(true);
      store.Attributes["evaluate_once"] = json::Value::Bool(true);
      // Behind the init statement, because the operand may use variables that the init declares.
      before.push_back(std::move(store));
      // The old `subject` was moved into the store, so it must be set again before the condition
      // and the clauses use it.
      subject = goIdentifier(temp, span(L, operand));
    }
    s.Condition = subject;
  }
  const std::string spelling = identName(L, variable);

  ++L.switchDepth;
  const NodeId body = n.Child("Body");
  for (NodeId clause : body == kNoId ? std::vector<NodeId>{} : node(L, body).List("List")) {
    const GoNode& c = node(L, clause);
    SemanticStatement lowered;
    lowered.Source = span(L, clause);
    lowered.Kind = c.List("List").empty() ? "switch_default" : "switch_case";
    lowered.Attributes["pattern_kind"] = json::Value::String("type");
    for (NodeId pattern : c.List("List")) {
      ExprRef p = expr(L, pattern);
      if (p) lowered.Patterns.push_back(*p);
    }
    std::vector<SemanticStatement> first;
    if (declares && subject && !spelling.empty() && spelling != "_") {
      // The clause's variable: the value asserted to the clause's one type,
      // or the value itself in a default clause or one of several types.
      const ObjectId implicit = a.ImplicitOf(clause);
      // The checker holds a separate variable object for each clause, as its type differs from
      // clause to clause, so the binding name is looked up per clause and not once for the switch.
      const std::string binding = nameOfObject(L, implicit, spelling);
      const std::vector<NodeId>& types = c.List("List");
      // `subject` is a shared pointer; a copy keeps this binding from sharing one expression node
      // with the switch condition and the other clauses.
      ExprRef value = goCloneExpression(subject);
      // `case int:` binds the asserted value, while `case int, string:`, `case nil:` and
      // `default:` bind the subject unchanged. The helper receives only the value; the type
      // asserted to is carried by the result's `Type`, taken from the clause's variable object
      // when there is one.
      if (types.size() == 1 && identName(L, types[0]) != "nil") {
        value = goHelperCall("__type_assert", {std::move(value)}, span(L, clause));
        if (implicit != kNoId) {
          value->Type = goTypeOf(L, a.Object(implicit).type);
          value->TypeOrigin = value->Type.TypeOrigin;
        }
      }
      first.push_back(goAssign(binding, std::move(value), span(L, clause)));
    }
    lowered.Body = std::make_shared<SemanticStatement>(clauseBlock(L, clause, std::move(first)));
    s.Statements.push_back(std::move(lowered));
  }
  --L.switchDepth;
  return withInit(L, id, std::move(before), std::move(s));
}

SemanticStatement lowerGoSelect(goScalarLowerer& L, NodeId id) {
  const GoNode& n = node(L, id);
  SemanticStatement s;
  s.Source = span(L, id);
  s.Kind = "switch";
  s.Attributes["go_select"] = json::Value::Bool(true);
  ++L.switchDepth;
  const NodeId body = n.Child("Body");
  for (NodeId clause : body == kNoId ? std::vector<NodeId>{} : node(L, body).List("List")) {
    const NodeId comm = node(L, clause).Child("Comm");
    SemanticStatement lowered;
    lowered.Source = span(L, clause);
    lowered.Kind = comm == kNoId ? "select_default" : "select_case";
    // The send or receive is kept in `Statements`, apart from the clause body in `Body`, so a
    // reader can tell the operation waited for from the code that runs once it is chosen. A
    // default clause has no such statement.
    if (comm != kNoId) lowered.Statements.push_back(stmt(L, comm));
    lowered.Body = std::make_shared<SemanticStatement>(clauseBlock(L, clause, {}));
    s.Statements.push_back(std::move(lowered));
  }
  --L.switchDepth;
  return s;
}

SemanticStatement lowerGoSend(goScalarLowerer& L, NodeId id) {
  const GoNode& n = node(L, id);
  // Channel and value are lowered in separate statements, channel first, so any state that
  // lowering changes follows the source order.
  ExprRef channel = expr(L, n.Child("Chan"));
  ExprRef value = expr(L, n.Child("Value"));
  return goExpressionStatement(goHelperCall("__channel_send", {std::move(channel), std::move(value)}, span(L, id)),
                               span(L, id));
}

SemanticStatement lowerGoGo(goScalarLowerer& L, NodeId id) {
  SemanticStatement s = goExpressionStatement(expr(L, node(L, id).Child("Call")), span(L, id));
  // The call is lowered like any other expression; this mark is what says that it starts a
  // goroutine.
  s.Attributes["go_async"] = json::Value::Bool(true);
  return s;
}

SemanticStatement lowerGoDefer(goScalarLowerer& L, NodeId id) {
  const GoNode& n = node(L, id);
  const SpanRef where = span(L, id);
  GoLowerScopes& scopes = scopesOf(L);
  // A deferred call runs when its function returns; only one written
  // directly in a function body can be moved to the body's exits.
  if (scopes.deferBody == kNoId || n.parent != scopes.deferBody) failAt(L, id, "nested defer");

  ExprRef call = expr(L, n.Child("Call"));
  std::vector<SemanticStatement> stores;
  if (call && call->Kind == "call") {
    // Go evaluates the function value and the arguments where `defer` is
    // written; the cleanup then uses those values.
    const int64_t seq = scopes.deferTempSeq++;
    auto store = [&](ExprRef value, const std::string& temp) {
      // The source must be read before the value is moved into the assignment. The returned
      // identifier takes the value's place in the call, and the order of calls to `store` is the
      // order of evaluation.
      SpanRef at = value ? value->Source : nullptr;
      SemanticStatement s = goAssign(temp, std::move(value), at);
      s.Attributes["synthetic"] = json::Value::Bool(true);
      s.Attributes["evaluate_once"] = json::Value::Bool(true);
      stores.push_back(std::move(s));
      return goIdentifier(temp, at);
    };
    const NodeId fun = node(L, n.Child("Call")).Child("Fun");
    if (isKind(L, fun, GoAst::Ident) && call->Value && call->Value->Kind == "identifier") {
      const ObjectId used = answerOf(L).UseOf(fun);
      // A variable may be given another function after the `defer`, and the cleanup must still
      // call the one it held here. The name of a declared function cannot be reassigned, so it
      // stays in the call.
      if (used != kNoId && answerOf(L).Object(used).kind == gofront::GoObjectKind::Var) {
        call->Value = store(std::move(call->Value), "native_defer_" + std::to_string(seq) + "_callee");
      }
    }
    for (size_t i = 0; i < call->Arguments.size(); ++i) {
      SemanticArgument& arg = call->Arguments[i];
      // A literal has the same value at any time and needs no temporary; the next test does the
      // same for fixed-width integer literals. The suffix is the argument's index, so skipped ones
      // leave gaps: `defer f(x, 5, y)` with number 2 stores native_defer_2_0 and native_defer_2_2.
      if (!arg.Value || arg.Value->Kind == "literal") continue;
      if (arg.Value->Kind == "typed_operation" && arg.Value->TypedOperation->Name == "integer.literal") continue;
      arg.Value = store(std::move(arg.Value), "native_defer_" + std::to_string(seq) + "_" + std::to_string(i));
    }
  }
  SemanticStatement deferred = goExpressionStatement(std::move(call), where);
  deferred.Attributes["go_defer"] = json::Value::Bool(true);
  if (stores.empty()) return deferred;
  // The call reads the temporaries, so it comes after all the stores.
  stores.push_back(std::move(deferred));
  return goTransparentBlock(std::move(stores), where);
}

}  // namespace qm
