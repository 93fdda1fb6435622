// Declarations inside function bodies: `var` (single, several names,
// groups), `const` and local `type` declarations. Every variable is declared
// on its own: its written value lowered as written, else the zero of its
// type.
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

SemanticStatement declareOne(goScalarLowerer& L, NodeId ident, NodeId value, NodeId spec,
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
  if (value != kNoId) {
    s.Expression = expr(L, value);
  } else {
    s.Expression = zeroValue(L, object, spec, writtenType);
  }
  return s;
}

// The statements of one value specification; `single` marks a declaration
// of exactly this specification, whose one name keeps the statement's span.
void declareSpec(goScalarLowerer& L, NodeId statement, NodeId spec, bool single,
                 std::vector<SemanticStatement>& out) {
  const GoNode& s = node(L, spec);
  const std::vector<NodeId>& names = s.List("Names");
  const std::vector<NodeId>& values = s.List("Values");
  const NodeId writtenType = s.Child("Type");
  if (names.size() == 1 && values.size() <= 1) {
    out.push_back(declareOne(L, names[0], values.empty() ? kNoId : values[0], spec, writtenType,
                             single ? span(L, statement) : span(L, names[0])));
    return;
  }
  if (names.size() > 1 && values.size() == 1) {
    out.push_back(goLowerMultiResult(L, single ? statement : spec, names, values[0]));
    return;
  }
  for (size_t i = 0; i < names.size(); ++i) {
    const NodeId value = i < values.size() ? values[i] : kNoId;
    out.push_back(declareOne(L, names[i], value, spec, writtenType, span(L, names[i])));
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
  // Every use of a constant is its value (the checker folds each), so a
  // constant declaration has nothing left to run: its block stays empty.
  // Declared as a variable it would be an unused local on go and a `_` on
  // targets that take no such name, with the value of the group's last
  // name (`iota`).
  if (tok == "const") {
    result.Kind = "block";
    result.Attributes["go_constant_declaration"] = json::Value::Bool(true);
    result.Attributes["count"] = json::Value::Int(static_cast<int64_t>(specs.size()));
    return result;
  }
  if (tok != "var") {
    failAt(L, id, "declaration group or constant declaration");
    return result;
  }
  if (specs.size() == 1) {
    if (!isKind(L, specs[0], GoAst::ValueSpec)) {
      failAt(L, id, "multiple declarations");
      return result;
    }
    std::vector<SemanticStatement> statements;
    declareSpec(L, id, specs[0], true, statements);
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
    declareSpec(L, id, spec, false, statements);
  }
  return goTransparentBlock(std::move(statements), span(L, id));
}

}  // namespace qm
