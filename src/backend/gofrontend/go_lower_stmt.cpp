// Statements: the dispatcher, blocks, labels, branches, if, the three-clause
// loop, range loops and returns.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "backend/gofrontend/go_cleanup.h"
#include "backend/gofrontend/go_lower_internal.h"
#include "support/format.h"
#include "backend/gofrontend/go_shapes.h"
#include "backend/gofrontend/go_types.h"

namespace qm {

using namespace golower;

namespace {

// Lowers the listed statements in source order, each through stmt, so every one counts towards the
// nesting bound. A missing block (kNoId) becomes an empty one.
SemanticStatement lowerBlock(goScalarLowerer& L, NodeId id) {
  SemanticStatement s;
  s.Source = span(L, id);
  s.Kind = "block";
  if (id == kNoId) return s;
  for (NodeId inner : node(L, id).List("List")) s.Statements.push_back(stmt(L, inner));
  return s;
}

// Then, Else and Body hold their statement through a shared pointer; the argument is moved in, so
// callers pass a temporary or give up their own.
std::shared_ptr<SemanticStatement> boxed(SemanticStatement s) {
  return std::make_shared<SemanticStatement>(std::move(s));
}

// The label travels two ways: as pendingLabel, which a loop takes so that continueTarget can find
// it by name, and as the "label" attribute on the result, the counterpart of the "target_label"
// that lowerBranch writes. For a three-clause loop the result is the block around the "while", so
// the attribute sits on that block.
SemanticStatement lowerLabeled(goScalarLowerer& L, NodeId id) {
  const GoNode& n = node(L, id);
  const std::string label = identName(L, n.Child("Label"));
  scopesOf(L).pendingLabel = label;
  SemanticStatement inner = stmt(L, n.Child("Stmt"));
  // stmt returns early for a missing statement or past the nesting bound, and then nothing has
  // taken the label. Clearing it here keeps it from reaching a later, unrelated loop.
  scopesOf(L).pendingLabel.clear();
  JSONMap attributes = inner.Attributes;
  attributes["label"] = json::Value::String(label);
  inner.Attributes = std::move(attributes);
  return inner;
}

// The loop a `continue` aims at: the innermost one, or the one its label names.
const GoLowerScopes::Loop* continueTarget(goScalarLowerer& L, const std::string& label) {
  const auto& loops = scopesOf(L).loops;
  if (loops.empty()) return nullptr;
  if (label.empty()) return &loops.back();
  // Innermost first. A label that names no enclosing loop gives null, and the caller then writes a
  // plain continue.
  for (auto it = loops.rbegin(); it != loops.rend(); ++it) {
    if (it->Label == label) return &*it;
  }
  return nullptr;
}

// Only unlabelled branches are checked against the loop and switch depths. The last case covers
// both goto and fallthrough: they share the kind "goto" and are told apart by the go_fallthrough
// attribute.
SemanticStatement lowerBranch(goScalarLowerer& L, NodeId id) {
  const GoNode& n = node(L, id);
  SemanticStatement s;
  s.Source = span(L, id);
  const std::string_view tok = n.Token("Tok");
  const std::string label = identName(L, n.Child("Label"));
  if (tok == "break") {
    if (label.empty() && L.loopDepth == 0 && L.switchDepth == 0) failAt(L, id, "break outside loop or switch");
    s.Kind = "break";
  } else if (tok == "continue") {
    if (label.empty() && L.loopDepth == 0) failAt(L, id, "continue outside loop");
    s.Kind = "continue";
  } else {
    s.Kind = "goto";
    if (tok == "fallthrough") s.Attributes["go_fallthrough"] = json::Value::Bool(true);
  }
  if (!label.empty()) s.Attributes["target_label"] = json::Value::String(label);
  if (tok == "continue") {
    // The post statement of a three-clause loop sits at the end of its body;
    // a `continue` aimed at that loop runs it first.
    const GoLowerScopes::Loop* target = continueTarget(L, label);
    // In "for i := 0; i < 3; i++" a continue becomes { i++; continue }; without the i++ it would
    // skip the one at the end of the body and i would never advance. A labelled continue runs the
    // post statement of the loop it names, not those of the loops it leaves on the way. Range
    // loops register kNoId and keep the plain form.
    if (target != nullptr && target->Post != kNoId) {
      const NodeId post = target->Post;
      SemanticStatement postStmt = stmt(L, post);
      // Copied first, because s is moved into the list in the same call and the order in which
      // arguments are evaluated is not fixed.
      SpanRef where = s.Source;
      return goTransparentBlock({std::move(postStmt), std::move(s)}, where);
    }
  }
  return s;
}

// "if x := f(); x > 0 {...}" becomes { x := f(); if x > 0 {...} }: the outer block keeps x to the
// if statement. Without an init the if is returned bare.
SemanticStatement lowerIf(goScalarLowerer& L, NodeId id) {
  const GoNode& n = node(L, id);
  SemanticStatement s;
  s.Source = span(L, id);
  s.Kind = "if";
  s.Condition = expr(L, n.Child("Cond"));
  s.Then = boxed(stmt(L, n.Child("Body")));
  // An "else if" is itself an if statement in Else, so a chain nests: each further branch lies one
  // level deeper and counts towards the nesting bound.
  if (n.Child("Else") != kNoId) s.Else = boxed(stmt(L, n.Child("Else")));
  if (n.Child("Init") == kNoId) return s;
  SemanticStatement init = stmt(L, n.Child("Init"));
  SemanticStatement block;
  block.Kind = "block";
  block.Source = span(L, id);
  block.Statements.push_back(std::move(init));
  block.Statements.push_back(std::move(s));
  return block;
}

// "for i := 0; i < 3; i++ {B}" becomes { i := 0; while (i < 3) { B; i++ } }. Each of the three
// clauses may be absent.
SemanticStatement lowerFor(goScalarLowerer& L, NodeId id) {
  const GoNode& n = node(L, id);
  GoLowerScopes& scopes = scopesOf(L);
  // Taken before anything else is lowered: the init statement would clear the pending label in
  // stmtAt, and a loop inside the body would take it for its own.
  const std::string label = std::move(scopes.pendingLabel);
  scopes.pendingLabel.clear();
  SemanticStatement block;
  block.Kind = "block";
  block.Source = span(L, id);
  if (n.Child("Init") != kNoId) block.Statements.push_back(stmt(L, n.Child("Init")));
  SemanticStatement loop;
  loop.Kind = "while";
  loop.Source = span(L, id);
  // A loop without a condition runs until something leaves it, hence the constant TRUE.
  loop.Condition = n.Child("Cond") != kNoId ? expr(L, n.Child("Cond")) : goLiteral("boolean", "TRUE", span(L, id));
  ++L.loopDepth;
  // The entry must be in place while the body is lowered, since a continue in there looks up its
  // post statement here. Push and pop stay paired with the depth counter.
  scopes.loops.push_back(GoLowerScopes::Loop{label, n.Child("Post")});
  SemanticStatement body = stmt(L, n.Child("Body"));
  scopes.loops.pop_back();
  --L.loopDepth;
  if (n.Child("Post") != kNoId) {
    // The post statement is appended to the body's own list, so a body of any other kind is
    // wrapped in a block first.
    if (body.Kind != "block") {
      SemanticStatement wrapped;
      wrapped.Kind = "block";
      wrapped.Source = body.Source;
      wrapped.Statements.push_back(std::move(body));
      body = std::move(wrapped);
    }
    body.Statements.push_back(stmt(L, n.Child("Post")));
  }
  loop.Body = boxed(std::move(body));
  block.Statements.push_back(std::move(loop));
  return block;
}

// Becomes a "for" over a sequence: the element is bound by Name, the index by an attribute. As in
// lowerFor, the pending label is taken before any child is lowered.
SemanticStatement lowerRange(goScalarLowerer& L, NodeId id) {
  const GoNode& n = node(L, id);
  GoLowerScopes& scopes = scopesOf(L);
  const std::string label = std::move(scopes.pendingLabel);
  scopes.pendingLabel.clear();
  SemanticStatement s;
  s.Source = span(L, id);
  s.Kind = "for";
  const NodeId value = n.Child("Value");
  // "for i := range xs" has no value, so the name is "_" and only the index is bound.
  s.Name = isKind(L, value, GoAst::Ident) ? name(L, value) : "_";
  const NodeId key = n.Child("Key");
  if (isKind(L, key, GoAst::Ident) && identName(L, key) != "_") {
    s.Attributes["iteration.index_binding"] = json::Value::String(name(L, key));
    // The index is a Go int, read through typed integer operations: the
    // writers bind it as an exact integer of this type.
    const gofront::GoAnswer& answer = answerOf(L);
    const gofront::ObjectId object = answer.ObjectOf(key);
    SemanticType indexType;
    if (object != kNoId && nativeFixedInteger(answer, answer.Object(object).type, indexType)) {
      s.Attributes["iteration.index_type"] = goTypeValue(indexType);
    }
  }
  // A range over a text walks its runes, numbers decoded from UTF-8 with
  // their byte offsets, which no target's walk of a text gives.
  if (goTypeOf(L, answerOf(L).TypeOf(n.Child("X"))).Kind == "string") {
    L.refuse(id, "range over a string (its runes)");
  }
  s.Sequence = expr(L, n.Child("X"));
  ++L.loopDepth;
  // No post statement: the sequence moves on by itself, so a continue needs nothing run before it.
  scopes.loops.push_back(GoLowerScopes::Loop{label, kNoId});
  s.Body = boxed(stmt(L, n.Child("Body")));
  scopes.loops.pop_back();
  --L.loopDepth;
  return s;
}

// A bare return carries no expression. One result is passed as it is, which includes "return f()"
// where f has several results; two or more are gathered in source order into one "aggregate".
SemanticStatement lowerReturn(goScalarLowerer& L, NodeId id) {
  const GoNode& n = node(L, id);
  SemanticStatement s;
  s.Source = span(L, id);
  s.Kind = "return";
  const std::vector<NodeId>& results = n.List("Results");
  if (results.size() == 1) {
    s.Expression = expr(L, results[0]);
  } else if (results.size() > 1) {
    auto aggregate = std::make_shared<SemanticExpression>();
    aggregate->Kind = "aggregate";
    aggregate->Source = span(L, id);
    for (NodeId r : results) {
      SemanticArgument arg;
      arg.Value = expr(L, r);
      aggregate->Arguments.push_back(std::move(arg));
    }
    s.Expression = std::move(aggregate);
  }
  return s;
}

// Declared ahead because stmt and stmtAt call each other.
SemanticStatement stmtAt(goScalarLowerer& L, NodeId id);

}  // namespace

// The way into every nested statement. The counter measures depth, not number: it drops again
// after each statement, so a long list of siblings adds nothing.
SemanticStatement stmt(goScalarLowerer& L, NodeId id) {
  // Each level of nested statements costs the lowering a few frames of the
  // native stack: past the bound the frontend stops (the program takes the
  // other frontends' way) instead of overflowing it.
  if (L.statementDepth >= kMaxGoStatementNesting) {
    // The first report is kept; further statements past the bound do not replace it.
    if (!L.limit) {
      L.limit = Errorf("go program nested too deeply: more than %d levels of statements", kMaxGoStatementNesting);
    }
    SemanticStatement empty;
    empty.Kind = "block";
    return empty;
  }
  ++L.statementDepth;
  SemanticStatement lowered = stmtAt(L, id);
  --L.statementDepth;
  return lowered;
}

namespace {

// Picks the lowering by node kind; call it through stmt, which keeps the depth count. A missing
// statement gives an empty block.
SemanticStatement stmtAt(goScalarLowerer& L, NodeId id) {
  if (id == kNoId) {
    SemanticStatement empty;
    empty.Kind = "block";
    return empty;
  }
  const GoNode& n = node(L, id);
  // Only loops take a pending label; any other labelled statement drops it.
  if (n.kind != GoAst::ForStmt && n.kind != GoAst::RangeStmt) scopesOf(L).pendingLabel.clear();
  switch (n.kind) {
    case GoAst::ExprStmt: {
      std::string printer;
      // goPrintCall fills in the function name and accepts just fmt.Print and fmt.Printf, which
      // become several output statements. Other calls, fmt.Println among them, go through expr.
      if (goPrintCall(L, n.Child("X"), printer)) return lowerGoPrintStatement(L, id, n.Child("X"), printer);
      return goExpressionStatement(expr(L, n.Child("X")), span(L, id));
    }
    case GoAst::BlockStmt:
      return lowerBlock(L, id);
    case GoAst::EmptyStmt: {
      SemanticStatement s;
      s.Source = span(L, id);
      s.Kind = "block";
      return s;
    }
    case GoAst::LabeledStmt:
      return lowerLabeled(L, id);
    case GoAst::BranchStmt:
      return lowerBranch(L, id);
    case GoAst::IfStmt:
      return lowerIf(L, id);
    case GoAst::ForStmt:
      return lowerFor(L, id);
    case GoAst::RangeStmt:
      return lowerRange(L, id);
    case GoAst::ReturnStmt:
      return lowerReturn(L, id);
    case GoAst::AssignStmt:
      return lowerGoAssign(L, id);
    case GoAst::IncDecStmt:
      return lowerGoIncDec(L, id);
    case GoAst::DeclStmt:
      return lowerGoDecl(L, id);
    case GoAst::SwitchStmt:
      return lowerGoSwitch(L, id);
    case GoAst::TypeSwitchStmt:
      return lowerGoTypeSwitch(L, id);
    case GoAst::SelectStmt:
      return lowerGoSelect(L, id);
    case GoAst::SendStmt:
      return lowerGoSend(L, id);
    case GoAst::GoStmt:
      return lowerGoGo(L, id);
    case GoAst::DeferStmt:
      return lowerGoDefer(L, id);
    // A statement kind without a case above is reported under its node type, and the result has a
    // source but no kind.
    default: {
      SemanticStatement s;
      s.Source = span(L, id);
      failAt(L, id, "statement " + n.type);
      return s;
    }
  }
}

}  // namespace

// Marks this body as the one whose own statements may defer calls, then puts the previous mark
// back, so a body lowered in the middle of another leaves the outer one's mark intact. The cleanup
// step runs last because it needs the whole lowered body, with its deferred calls in place.
SemanticStatement lowerGoFunctionBody(goScalarLowerer& L, NodeId body) {
  GoLowerScopes& scopes = scopesOf(L);
  const NodeId outer = scopes.deferBody;
  scopes.deferBody = body;
  SemanticStatement lowered = stmt(L, body);
  scopes.deferBody = outer;
  return materializeFunctionCleanup(std::move(lowered));
}

}  // namespace qm
