// Declarations inside function bodies: `var` and `const` (single, several
// names, groups) and local `type` declarations. Every name is declared on
// its own: its written value lowered as written, else the zero of its type
// (a constant without a written value takes its constant value).
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "backend/gofrontend/go_lower_internal.h"

namespace qm {

using namespace golower;

namespace {

// The zero value of a declared variable: the typed integer 0 for a
// fixed-width integer, FALSE for booleans, the number 0 for other numbers,
// the null literal for a function, the empty string otherwise. Without a
// checked object the written type decides.
ExprRef zeroValue(goScalarLowerer& L, ObjectId object, NodeId spec, NodeId writtenType) {
  const GoAnswer& a = answerOf(L);
  const SpanRef where = span(L, spec);
  if (object != kNoId) {
    const TypeId type = a.Object(object).type;
    SemanticType fixed;
    if (nativeFixedInteger(a, type, fixed)) return integerOperation(L, spec, "integer.literal", {}, fixed, "0");
    const TypeId u = goUnderlying(a, type);
    if (u != kNoId && a.Type(u).cls == gofront::GoTypeClass::Signature) {
      ExprRef none = goLiteral("null", "null", where);
      none->Type = goTypeOf(L, type);
      return none;
    }
    if (u != kNoId && a.Type(u).cls == gofront::GoTypeClass::Basic) {
      const gofront::GoType& basic = a.Type(u);
      if (basic.IsBasic(gofront::kGoIsBoolean)) return goLiteral("boolean", "FALSE", where);
      if (basic.IsBasic(gofront::kGoIsFloat | gofront::kGoIsComplex | gofront::kGoIsInteger)) {
        return goLiteral("number", "0", where);
      }
    }
    return goLiteral("string", "\"\"", where);
  }
  const SemanticType written = nativeGoASTSemanticType(a, writtenType);
  if (written.Kind == "boolean") return goLiteral("boolean", "FALSE", where);
  if (written.Kind == "integer" || written.Kind == "float") return goLiteral("number", "0", where);
  return goLiteral("string", "\"\"", where);
}

// A constant without a written value (a repeated specification of a
// constant list): its value as the checker holds it, else the number 0.
ExprRef constantValue(goScalarLowerer& L, ObjectId object, NodeId ident) {
  const GoAnswer& a = answerOf(L);
  const SpanRef where = span(L, ident);
  if (object == kNoId || !a.Object(object).value) return goLiteral("number", "0", where);
  const gofront::GoConstant& value = *a.Object(object).value;
  SemanticType fixed;
  if (value.kind == "int" && nativeFixedInteger(a, a.Object(object).type, fixed)) {
    return integerOperation(L, ident, "integer.literal", {}, fixed, value.exact);
  }
  ExprRef e = nativeGoConstantExpression(L, ident, value);
  return e ? e : goLiteral("number", "0", where);
}

SemanticStatement declareOne(goScalarLowerer& L, bool isConst, NodeId ident, NodeId value, NodeId spec,
                             NodeId writtenType, const SpanRef& where) {
  const ObjectId object = answerOf(L).DefOf(ident);
  SemanticStatement s;
  s.Kind = "assign";
  s.AssignOp = "<-";
  s.Source = where;
  SemanticType declared;
  if (object != kNoId) {
    declared = goTypeOf(L, answerOf(L).Object(object).type);
    s.Type = declared;
    s.TypeOrigin = declared.TypeOrigin;
  }
  s.Name = name(L, ident);
  if (object != kNoId) L.types[s.Name] = declared;
  if (writtenType != kNoId) L.types[s.Name].TypeOrigin = "explicit";
  // A constant takes its value from its object: the expression of a
  // constant list is checked once per name, so its own record holds the
  // value of the last name only (`iota`).
  if (isConst && object != kNoId && answerOf(L).Object(object).value) {
    s.Expression = constantValue(L, object, value != kNoId ? value : ident);
  } else if (value != kNoId) {
    s.Expression = expr(L, value);
  } else if (isConst) {
    s.Expression = constantValue(L, object, ident);
  } else {
    s.Expression = zeroValue(L, object, spec, writtenType);
  }
  return s;
}

// The statements of one value specification; `single` marks a declaration
// of exactly this specification, whose one name keeps the statement's span.
void declareSpec(goScalarLowerer& L, bool isConst, NodeId statement, NodeId spec, bool single,
                 std::vector<SemanticStatement>& out) {
  const GoNode& s = node(L, spec);
  const std::vector<NodeId>& names = s.List("Names");
  const std::vector<NodeId>& values = s.List("Values");
  const NodeId writtenType = s.Child("Type");
  if (names.size() == 1 && values.size() <= 1) {
    out.push_back(declareOne(L, isConst, names[0], values.empty() ? kNoId : values[0], spec, writtenType,
                             single ? span(L, statement) : span(L, names[0])));
    return;
  }
  if (names.size() > 1 && values.size() == 1) {
    out.push_back(goLowerMultiResult(L, single ? statement : spec, names, values[0]));
    return;
  }
  for (size_t i = 0; i < names.size(); ++i) {
    const NodeId value = i < values.size() ? values[i] : kNoId;
    out.push_back(declareOne(L, isConst, names[i], value, spec, writtenType, span(L, names[i])));
  }
}

}  // namespace

SemanticStatement lowerGoDecl(goScalarLowerer& L, NodeId id) {
  const NodeId decl = node(L, id).Child("Decl");
  SemanticStatement result;
  result.Source = span(L, id);
  if (!isKind(L, decl, GoAst::GenDecl)) {
    failAt(L, id, "declaration group or constant declaration");
    return result;
  }
  const GoNode& d = node(L, decl);
  const std::string_view tok = d.Token("Tok");
  const std::vector<NodeId>& specs = d.List("Specs");
  if (tok == "type") {
    result.Kind = "block";
    result.Attributes["go_type_declaration"] = json::Value::Bool(true);
    result.Attributes["count"] = json::Value::Int(static_cast<int64_t>(specs.size()));
    return result;
  }
  if (tok != "var" && tok != "const") {
    failAt(L, id, "declaration group or constant declaration");
    return result;
  }
  const bool isConst = tok == "const";
  if (specs.size() == 1) {
    if (!isKind(L, specs[0], GoAst::ValueSpec)) {
      failAt(L, id, "multiple declarations");
      return result;
    }
    std::vector<SemanticStatement> statements;
    declareSpec(L, isConst, id, specs[0], true, statements);
    if (statements.size() == 1 && statements[0].Kind == "assign" &&
        node(L, specs[0]).List("Names").size() == 1) {
      return std::move(statements[0]);
    }
    if (statements.size() == 1 && goIsTransparentBlock(statements[0])) return std::move(statements[0]);
    // Several names declare variables of the enclosing scope: the block that
    // holds them opens no scope of its own.
    return goTransparentBlock(std::move(statements), span(L, id));
  }
  std::vector<SemanticStatement> statements;
  for (NodeId spec : specs) {
    if (!isKind(L, spec, GoAst::ValueSpec)) continue;
    declareSpec(L, isConst, id, spec, false, statements);
  }
  return goTransparentBlock(std::move(statements), span(L, id));
}

}  // namespace qm
