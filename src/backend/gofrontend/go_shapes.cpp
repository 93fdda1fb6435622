/*
 * Builds the expression and statement records of the lowered tree and makes deep copies of
 * existing ones. The constructors take names and child nodes by value and move them in, so a node
 * that is passed in becomes part of the result, while spans are copied. The three clone functions
 * call one another: the pointer form handles null and allocates, and the two value forms copy a
 * record whole, then replace its child pointers with clones. No state is kept between calls.
 */
#include "backend/gofrontend/go_shapes.h"

#include <utility>

#include "support/fault.h"

namespace qm {

// A null span gives null, so nodes without a source position go through the same constructors as
// the others.
SpanRef copySpan(const SpanRef& span) {
  if (!span) return nullptr;
  return std::make_shared<SemanticSourceSpan>(*span);
}

ExprRef goIdentifier(std::string name, const SpanRef& span) {
  auto e = std::make_shared<SemanticExpression>();
  e->Kind = "identifier";
  e->Name = std::move(name);
  e->Source = copySpan(span);
  return e;
}

ExprRef goLiteral(std::string literalKind, std::string text, const SpanRef& span) {
  auto e = std::make_shared<SemanticExpression>();
  e->Kind = "literal";
  e->LiteralKind = std::move(literalKind);
  e->Text = std::move(text);
  e->Source = copySpan(span);
  return e;
}

ExprRef goCall(ExprRef callee, std::vector<ExprRef> arguments, const SpanRef& span) {
  auto e = std::make_shared<SemanticExpression>();
  e->Kind = "call";
  e->Operator = "eager_left_to_right";
  e->Value = std::move(callee);
  e->Arguments.reserve(arguments.size());
  for (ExprRef& a : arguments) {
    SemanticArgument arg;
    arg.Value = std::move(a);
    e->Arguments.push_back(std::move(arg));
  }
  e->Source = copySpan(span);
  return e;
}

ExprRef goHelperCall(const std::string& helper, std::vector<ExprRef> arguments, const SpanRef& span) {
  // The callee identifier gets no span; only the call node carries the source position.
  return goCall(goIdentifier(helper, nullptr), std::move(arguments), span);
}

ExprRef goBinary(std::string op, ExprRef left, ExprRef right, const SpanRef& span) {
  auto e = std::make_shared<SemanticExpression>();
  e->Kind = "binary";
  e->Operator = std::move(op);
  e->Left = std::move(left);
  e->Right = std::move(right);
  e->Source = copySpan(span);
  return e;
}

ExprRef goIndex(ExprRef base, ExprRef index, const SpanRef& span) {
  auto e = std::make_shared<SemanticExpression>();
  e->Kind = "index";
  // The indexed base sits in Value and the index in Arguments, the same layout as a call, so Kind
  // has to be read before these members are interpreted.
  e->Value = std::move(base);
  SemanticArgument arg;
  arg.Value = std::move(index);
  e->Arguments.push_back(std::move(arg));
  e->Source = copySpan(span);
  return e;
}

SemanticStatement goAssign(std::string name, ExprRef value, const SpanRef& span) {
  SemanticStatement s;
  s.Kind = "assign";
  s.AssignOp = "<-";
  // The target is held as a name and not as an expression node, so an indexed target cannot be
  // written in this shape.
  s.Name = std::move(name);
  s.Expression = std::move(value);
  s.Source = copySpan(span);
  return s;
}

SemanticStatement goExpressionStatement(ExprRef value, const SpanRef& span) {
  SemanticStatement s;
  s.Kind = "expression";
  s.Expression = std::move(value);
  s.Source = copySpan(span);
  return s;
}

SemanticStatement goTransparentBlock(std::vector<SemanticStatement> statements, const SpanRef& span) {
  SemanticStatement s;
  s.Kind = "block";
  s.Source = copySpan(span);
  // goIsTransparentBlock looks for exactly this key and text; the two places have to change
  // together.
  s.Attributes["synthetic_scope"] = json::Value::String("transparent");
  s.Statements = std::move(statements);
  return s;
}

bool goIsTransparentBlock(const SemanticStatement& statement) {
  if (statement.Kind != "block") return false;
  auto it = statement.Attributes.find("synthetic_scope");
  // The type test comes before the text is read, so an attribute that holds another JSON type
  // gives false.
  return it != statement.Attributes.end() && it->second.is_string() && it->second.text() == "transparent";
}

bool goAttributeTrue(const JSONMap& attributes, const std::string& key) {
  auto it = attributes.find(key);
  return it != attributes.end() && it->second.is_bool() && it->second.bool_value();
}

SemanticExpression goCloneExpressionValue(const SemanticExpression& e) {
  // This copy still points at the original's children. Each pointer is replaced below, and a new
  // child pointer in the record needs its own line here, or clone and original would share that
  // node.
  SemanticExpression out = e;
  if (e.TypedOperation) out.TypedOperation = std::make_shared<SemanticOperation>(*e.TypedOperation);
  out.Source = copySpan(e.Source);
  out.Left = goCloneExpression(e.Left);
  out.Right = goCloneExpression(e.Right);
  out.Value = goCloneExpression(e.Value);
  // The vector copy already carried over the other members of each argument; only the nested
  // expression has to be replaced.
  for (SemanticArgument& a : out.Arguments) a.Value = goCloneExpression(a.Value);
  if (e.CallResolution) out.CallResolution = std::make_shared<SemanticCallResolution>(*e.CallResolution);
  if (e.Function) {
    // The function record is copied before its defaults and body are replaced, so the original
    // keeps its own. The body goes through goCloneStatement, which comes back here for its
    // expressions; the recursion ends at null children.
    auto f = std::make_shared<SemanticFunction>(*e.Function);
    for (SemanticParameter& p : f->Parameters) p.Default = goCloneExpression(p.Default);
    if (f->Body) f->Body = std::make_shared<SemanticStatement>(goCloneStatement(*f->Body));
    out.Function = std::move(f);
  }
  return out;
}

ExprRef goCloneExpression(const ExprRef& expression) {
  if (!expression) return nullptr;
  return std::make_shared<SemanticExpression>(goCloneExpressionValue(*expression));
}

SemanticStatement goCloneStatement(const SemanticStatement& s) {
  SemanticStatement out = s;
  out.Source = copySpan(s.Source);
  out.Expression = goCloneExpression(s.Expression);
  out.Condition = goCloneExpression(s.Condition);
  out.Sequence = goCloneExpression(s.Sequence);
  // Patterns are held by value, so the value form is used. It finishes the clone before the
  // assignment overwrites the element it read from.
  for (SemanticExpression& p : out.Patterns) p = goCloneExpressionValue(p);
  if (s.Then) out.Then = std::make_shared<SemanticStatement>(goCloneStatement(*s.Then));
  if (s.Else) out.Else = std::make_shared<SemanticStatement>(goCloneStatement(*s.Else));
  if (s.Body) out.Body = std::make_shared<SemanticStatement>(goCloneStatement(*s.Body));
  for (SemanticStatement& inner : out.Statements) inner = goCloneStatement(inner);
  return out;
}

json::Value goTypeValue(const SemanticType& type) {
  auto value = json::ToValue(type);
  // The return type has no room for an error, so an encoding failure goes to Fault with the
  // encoder's message.
  if (!value.ok()) Fault("semantic type does not encode: " + value.error().Text());
  return std::move(value).value();
}

}  // namespace qm
