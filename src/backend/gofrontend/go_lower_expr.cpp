// Expressions: binding names, spans, constants, the expression forms, calls
// and the 1-based canonical index.
#include <charconv>
#include <cstdint>
#include <memory>
#include <system_error>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "backend/gofrontend/go_integer_ops.h"
#include "backend/gofrontend/go_lower_internal.h"
#include "backend/semantic/behavior.h"

namespace qm {

using namespace golower;

SemanticType goTypeOf(goScalarLowerer& L, TypeId type) {
  return nativeGoType(answerOf(L), type, scopesOf(L).typeBudget);
}

std::string nameOfObject(goScalarLowerer& L, ObjectId object, const std::string& spelling) {
  if (object == kNoId) {
    if (spelling == "_") return "_";
    if (L.packageValueNames.contains(spelling)) return spelling;
    return "native_var_" + spelling;
  }
  if (spelling == "_") return "_";
  const gofront::GoObject& o = answerOf(L).Object(object);
  if (o.kind == gofront::GoObjectKind::Var && o.scope == gofront::GoScope::Package) return spelling;
  if (o.kind == gofront::GoObjectKind::Func) return spelling;
  if (o.kind != gofront::GoObjectKind::Var) return "native_symbol_" + spelling;
  auto found = L.symbols.find(object);
  if (found != L.symbols.end()) return found->second;
  std::string binding = "native_var_" + std::to_string(L.symbols.size());
  L.symbols.emplace(object, binding);
  L.types[binding] = goTypeOf(L, o.type);
  return binding;
}

std::string name(goScalarLowerer& L, NodeId ident) {
  return nameOfObject(L, answerOf(L).ObjectOf(ident), identName(L, ident));
}

bool goFixedIntegerOf(goScalarLowerer& L, NodeId expression, SemanticType& out) {
  const gofront::GoTypeAndValue* tv = answerOf(L).TypeAndValueOf(expression);
  if (tv == nullptr || tv->Has(gofront::kGoIsType)) {
    out = SemanticType{};
    return false;
  }
  return nativeFixedInteger(answerOf(L), tv->type, out);
}

ExprRef integerOperation(goScalarLowerer& L, NodeId node, const std::string& operation, std::vector<ExprRef> operands,
                         const SemanticType& type, std::string text) {
  if (!L.integerFeatures) L.integerFeatures.emplace();
  return goIntegerOperation(*L.integerFeatures, operation, type, std::move(operands), span(L, node),
                            std::move(text));
}

namespace {

bool isComparison(std::string_view op) {
  return op == "==" || op == "!=" || op == "<" || op == "<=" || op == ">" || op == ">=";
}

bool integerForm(GoAst kind) {
  return kind == GoAst::Ident || kind == GoAst::BasicLit || kind == GoAst::ParenExpr || kind == GoAst::UnaryExpr ||
         kind == GoAst::BinaryExpr || kind == GoAst::IndexExpr;
}

// True when the checker recorded the call's callee as a type: a conversion.
bool isConversion(goScalarLowerer& L, const GoNode& call) {
  const gofront::GoTypeAndValue* tv = answerOf(L).TypeAndValueOf(call.Child("Fun"));
  return tv != nullptr && tv->Has(gofront::kGoIsType);
}

std::vector<ExprRef> lowerAll(goScalarLowerer& L, const std::vector<NodeId>& nodes) {
  std::vector<ExprRef> out;
  out.reserve(nodes.size());
  for (NodeId n : nodes) out.push_back(expr(L, n));
  return out;
}

// The object an identifier uses names the package "fmt".
bool namesFmt(goScalarLowerer& L, NodeId x) {
  if (!isKind(L, x, GoAst::Ident)) return false;
  const ObjectId used = answerOf(L).UseOf(x);
  if (used != kNoId) {
    const gofront::GoObject& o = answerOf(L).Object(used);
    return o.kind == gofront::GoObjectKind::PkgName && o.imported_path == "fmt";
  }
  return identName(L, x) == "fmt" && L.packageImports.contains("fmt");
}

// True when a made type is a slice of integers or floats, from the checker
// or, without its record, from the written type.
bool makesNumberSlice(goScalarLowerer& L, NodeId typeExpr) {
  const GoAnswer& a = answerOf(L);
  const gofront::GoTypeAndValue* tv = a.TypeAndValueOf(typeExpr);
  if (tv != nullptr && tv->type != kNoId) {
    const TypeId u = goUnderlying(a, tv->type);
    if (u == kNoId || a.Type(u).cls != gofront::GoTypeClass::Slice) return false;
    const TypeId elem = goUnderlying(a, a.Type(u).elem);
    return elem != kNoId && a.Type(elem).IsBasic(gofront::kGoIsInteger | gofront::kGoIsFloat);
  }
  SemanticType written = nativeGoASTSemanticType(a, typeExpr);
  return written.Kind == "slice" && written.Element &&
         (written.Element->Kind == "integer" || written.Element->Kind == "float");
}

// The type operand of `make`: array, slice and map types as in `expr`. No
// target is written a channel from this frontend's model, so a channel type
// leaves the program to the matrix frontend.
ExprRef makeTypeOperand(goScalarLowerer& L, NodeId typeExpr) {
  if (!isKind(L, typeExpr, GoAst::ChanType)) return expr(L, typeExpr);
  failAt(L, typeExpr, "channel type");
  auto e = std::make_shared<SemanticExpression>();
  e->Kind = "type";
  e->Name = "chan";
  e->Source = span(L, typeExpr);
  return e;
}

void addArguments(SemanticExpression& e, std::vector<ExprRef> values) {
  for (ExprRef& v : values) {
    SemanticArgument a;
    a.Value = std::move(v);
    e.Arguments.push_back(std::move(a));
  }
}

// The method fmt calls to print a value of `type`: Error, else String, each
// taking nothing and giving a string, declared on the named type itself
// with a value receiver (a pointer receiver's method is not in the value's
// method set). kNoId when there is none.
ObjectId printMethod(const GoAnswer& a, TypeId type) {
  if (type == kNoId || a.Type(type).cls != gofront::GoTypeClass::Named) return kNoId;
  ObjectId found = kNoId;
  for (ObjectId m : a.Type(type).methods) {
    const gofront::GoObject& method = a.Object(m);
    if (method.name != "Error" && method.name != "String") continue;
    if (method.type == kNoId || a.Type(method.type).cls != gofront::GoTypeClass::Signature) continue;
    const gofront::GoType& signature = a.Type(method.type);
    if (!signature.params.empty() || signature.results.size() != 1) continue;
    const TypeId result = a.Object(signature.results[0]).type;
    if (result == kNoId || !a.Type(result).IsBasic(gofront::kGoIsString)) continue;
    const TypeId receiver = signature.recv == kNoId ? kNoId : a.Object(signature.recv).type;
    if (receiver == kNoId || a.Type(receiver).cls == gofront::GoTypeClass::Pointer) continue;
    if (found == kNoId || method.name == "Error") found = m;
  }
  return found;
}

// Whether the program declares a method named Error or String on any type.
bool declaresPrintMethod(const GoAnswer& a) {
  for (const gofront::GoType& t : a.types) {
    if (t.cls != gofront::GoTypeClass::Named) continue;
    for (ObjectId m : t.methods) {
      if (a.Object(m).name == "Error" || a.Object(m).name == "String") return true;
    }
  }
  return false;
}

// Whether fmt, printing a value of `type`, may call an Error or String
// method of a value inside it: a field, an element, a key, what a pointer
// points to, or the dynamic value of an interface.
bool reachesPrintMethod(const GoAnswer& a, TypeId type) {
  std::vector<TypeId> pending;
  std::set<TypeId> seen;
  auto push = [&](TypeId t) {
    if (t != kNoId && seen.insert(t).second) pending.push_back(t);
  };
  // The value itself: its own methods are printMethod's concern.
  if (type != kNoId && a.Type(type).cls == gofront::GoTypeClass::Named) {
    seen.insert(type);
    push(a.Type(type).underlying);
  } else {
    push(type);
  }
  while (!pending.empty()) {
    const gofront::GoType& t = a.Type(pending.back());
    pending.pop_back();
    switch (t.cls) {
      case gofront::GoTypeClass::Named:
        for (ObjectId m : t.methods) {
          if (a.Object(m).name == "Error" || a.Object(m).name == "String") return true;
        }
        push(t.underlying);
        break;
      case gofront::GoTypeClass::Interface:
        if (declaresPrintMethod(a)) return true;
        break;
      case gofront::GoTypeClass::Struct:
        for (ObjectId f : t.fields) push(a.Object(f).type);
        break;
      case gofront::GoTypeClass::Map:
        push(t.key);
        push(t.elem);
        break;
      case gofront::GoTypeClass::Pointer:
      case gofront::GoTypeClass::Slice:
      case gofront::GoTypeClass::Array:
      case gofront::GoTypeClass::Chan:
        push(t.elem);
        break;
      default:
        break;
    }
  }
  return false;
}

// An operand of fmt.Println: fmt prints a value whose type has an Error or
// String method as what that method returns, so the operand becomes the
// call of it. A value that holds such a value inside it is refused: fmt
// would call the method there too, and the targets print the plain value.
ExprRef printedOperand(goScalarLowerer& L, NodeId arg) {
  const GoAnswer& a = answerOf(L);
  const TypeId type = a.TypeOf(arg);
  const ObjectId method = printMethod(a, type);
  if (method != kNoId) {
    auto binding = L.functions.find(method);
    if (binding == L.functions.end()) {
      failAt(L, arg, "a printed value's " + a.Object(method).name + " method has no function");
      return expr(L, arg);
    }
    auto call = std::make_shared<SemanticExpression>();
    call->Kind = "call";
    call->Operator = "eager_left_to_right";
    call->Source = span(L, arg);
    call->Value = goIdentifier(binding->second, span(L, arg));
    std::vector<ExprRef> receiver;
    receiver.push_back(expr(L, arg));
    addArguments(*call, std::move(receiver));
    const ObjectId result = a.Type(a.Object(method).type).results[0];
    call->Type = goTypeOf(L, a.Object(result).type);
    call->TypeOrigin = call->Type.TypeOrigin;
    json::Value types = json::Value::Array();
    types.Push(goTypeValue(call->Type));
    json::Value names = json::Value::Array();
    names.Push(json::Value::String(a.Object(result).name));
    call->Attributes["result_arity"] = json::Value::Int(1);
    call->Attributes["result_types"] = std::move(types);
    call->Attributes["result_names"] = std::move(names);
    call->Attributes["result_product"] = json::Value::String("ordered");
    call->Attributes["evaluate_once"] = json::Value::Bool(true);
    return call;
  }
  if (type != kNoId && reachesPrintMethod(a, type)) {
    failAt(L, arg, "a printed value holds a value fmt prints through its Error or String method");
  }
  return expr(L, arg);
}

// A conversion to float64: of a float64 the value itself, of an integer
// the same value as a float64, which the sum with 0.0 gives (rounded to
// the nearest float64 where the integer has more than 53 bits, as Go's
// conversion rounds). Null for any other conversion.
ExprRef floatConversion(goScalarLowerer& L, NodeId id, NodeId arg) {
  const GoAnswer& a = answerOf(L);
  const TypeId to = goUnderlying(a, a.TypeOf(id));
  if (to == kNoId || a.Type(to).cls != gofront::GoTypeClass::Basic || a.Type(to).basic != gofront::GoBasicKind::Float64) {
    return nullptr;
  }
  const TypeId from = goUnderlying(a, a.TypeOf(arg));
  if (from == kNoId || a.Type(from).cls != gofront::GoTypeClass::Basic) return nullptr;
  if (a.Type(from).basic == gofront::GoBasicKind::Float64) return expr(L, arg);
  if (!a.Type(from).IsBasic(gofront::kGoIsInteger)) return nullptr;
  ExprRef zero = goLiteral("number", "0.0", span(L, id));
  ExprRef sum = goBinary("+", expr(L, arg), std::move(zero), span(L, id));
  sum->Type = goTypeOf(L, a.TypeOf(id));
  sum->TypeOrigin = sum->Type.TypeOrigin;
  return sum;
}

// The call rules; `e` already holds the call's span and type.
ExprRef lowerCall(goScalarLowerer& L, NodeId id, ExprRef e) {
  const GoNode& n = node(L, id);
  const NodeId fun = n.Child("Fun");
  const std::vector<NodeId>& args = n.List("Args");
  const GoAnswer& a = answerOf(L);

  if (args.size() == 1 && identName(L, args[0]) == "nil" && nativeGoNilableTypeSyntax(a, fun)) {
    auto lit = goLiteral("null", "null", span(L, id));
    SemanticType t = goTypeOf(L, a.TypeOf(id));
    if (isUnknownSemanticType(t)) t = nativeGoASTSemanticType(a, fun);
    lit->Type = std::move(t);
    lit->TypeOrigin = "explicit";
    return lit;
  }
  if (identName(L, fun) == "make" && !args.empty()) {
    // Slices of numbers keep the zero-filled helper the emitters know; any
    // other made type names itself as the first operand.
    e->Kind = "call";
    e->Operator = "eager_left_to_right";
    if (makesNumberSlice(L, args[0])) {
      e->Value = goIdentifier("__make_float64", nullptr);
      if (isUnknownSemanticType(e->Type)) {
        e->Type = nativeGoASTSemanticType(a, args[0]);
        e->TypeOrigin = e->Type.TypeOrigin;
      }
      addArguments(*e, lowerAll(L, std::vector<NodeId>(args.begin() + 1, args.end())));
      return e;
    }
    e->Value = goIdentifier("__make", nullptr);
    std::vector<ExprRef> operands;
    operands.push_back(makeTypeOperand(L, args[0]));
    for (size_t i = 1; i < args.size(); ++i) operands.push_back(expr(L, args[i]));
    addArguments(*e, std::move(operands));
    return e;
  }
  if (identName(L, fun) == "make") {
    e->Kind = "call";
    e->Operator = "eager_left_to_right";
    e->Value = goIdentifier("__make_float64", nullptr);
    return e;
  }
  if (isKind(L, fun, GoAst::SelectorExpr) && node(L, node(L, fun).Child("Sel")).Text("Name") == "Println" &&
      namesFmt(L, node(L, fun).Child("X"))) {
    e->Kind = "call";
    e->Operator = "eager_left_to_right";
    e->Value = goIdentifier("print", nullptr);
    std::vector<ExprRef> printed;
    for (NodeId arg : args) printed.push_back(printedOperand(L, arg));
    addArguments(*e, std::move(printed));
    return e;
  }
  // Println is the one function of "fmt" the targets write: the others
  // (formatted, unspaced or to a writer, and those that make texts) would
  // reach them as calls of a function no target has, which prints nothing
  // or the wrong text. The program takes the matrix route instead.
  if (isKind(L, fun, GoAst::SelectorExpr) && namesFmt(L, node(L, fun).Child("X"))) {
    const std::string called(node(L, node(L, fun).Child("Sel")).Text("Name"));
    // Print and Printf are written as statements of their own only; the
    // matrix frontend would drop Printf's format.
    if (called == "Print" || called == "Printf") {
      L.refuse(id, "fmt." + called + " used as a value or deferred (only its statement is written)");
      return e;
    }
    if (called == "Sprintf") {
      if (ExprRef formatted = lowerGoSprintf(L, id)) return formatted;
      return e;
    }
    failAt(L, id, "fmt." + called + " outside fmt.Println");
    return e;
  }
  if (isConversion(L, n) && args.size() == 1) {
    if (ExprRef converted = floatConversion(L, id, args[0])) return converted;
  }
  if (isKind(L, fun, GoAst::FuncLit)) {
    e->Kind = "call";
    e->Operator = "eager_left_to_right";
    e->Value = expr(L, fun);
    addArguments(*e, lowerAll(L, args));
    return e;
  }
  return helperCall(L, id);
}

ExprRef lowerFuncLit(goScalarLowerer& L, NodeId id, ExprRef e) {
  const GoNode& n = node(L, id);
  e->Kind = "function";
  e->Function = std::make_shared<SemanticFunction>();
  const NodeId type = n.Child("Type");
  const NodeId params = type == kNoId ? kNoId : node(L, type).Child("Params");
  if (params != kNoId) {
    for (NodeId field : node(L, params).List("List")) {
      for (NodeId ident : node(L, field).List("Names")) {
        SemanticParameter p;
        p.Name = name(L, ident);
        p.Passing = "value";
        e->Function->Parameters.push_back(std::move(p));
      }
    }
  }
  const bool wasInFunction = L.inFunction;
  L.inFunction = true;
  e->Function->Body = std::make_shared<SemanticStatement>(lowerGoFunctionBody(L, n.Child("Body")));
  L.inFunction = wasInFunction;
  return e;
}

ExprRef lowerKeyValue(goScalarLowerer& L, NodeId id, ExprRef e) {
  const GoNode& n = node(L, id);
  const NodeId key = n.Child("Key");
  e->Kind = "aggregate";
  ExprRef k = expr(L, key);
  if (isKind(L, key, GoAst::Ident)) {
    const ObjectId object = answerOf(L).ObjectOf(key);
    const bool field = object != kNoId && answerOf(L).Object(object).kind == gofront::GoObjectKind::Var &&
                       answerOf(L).Object(object).is_field;
    if (field || L.structFieldKeys.contains(key)) {
      const std::string fieldName = field ? answerOf(L).Object(object).name : identName(L, key);
      k = goLiteral("string", "\"" + fieldName + "\"", span(L, key));
    }
  }
  addArguments(*e, {std::move(k), expr(L, n.Child("Value"))});
  return e;
}

ExprRef lowerSelector(goScalarLowerer& L, NodeId id, ExprRef e) {
  const GoNode& n = node(L, id);
  const NodeId x = n.Child("X");
  const std::string sel(node(L, n.Child("Sel")).Text("Name"));
  if (answerOf(L).SelectionOf(id) == nullptr && isKind(L, x, GoAst::Ident)) {
    const ObjectId used = answerOf(L).UseOf(x);
    const bool package = used != kNoId ? answerOf(L).Object(used).kind == gofront::GoObjectKind::PkgName
                                       : answerOf(L).DefOf(x) == kNoId && L.packageImports.contains(identName(L, x));
    if (package) {
      e->Kind = "identifier";
      e->Name = identName(L, x) + "." + sel;
      return e;
    }
  }
  e->Kind = "member";
  e->Value = expr(L, x);
  e->Name = sel;
  return e;
}

}  // namespace

bool nativeGoNilableTypeSyntax(const GoAnswer& a, NodeId typeExpr) {
  // Parentheses are looked through; the syntax depth bound ends the loop.
  while (typeExpr != kNoId && a.Node(typeExpr).kind == GoAst::ParenExpr) typeExpr = a.Node(typeExpr).Child("X");
  if (typeExpr == kNoId) return false;
  switch (a.Node(typeExpr).kind) {
    case GoAst::ArrayType:
    case GoAst::StarExpr:
    case GoAst::ChanType:
    case GoAst::MapType:
    case GoAst::InterfaceType:
    case GoAst::FuncType:
      return true;
    default:
      return false;
  }
}

namespace {

// Whether the checker gave the node a map type.
bool isMapType(goScalarLowerer& L, NodeId id) {
  const GoAnswer& a = answerOf(L);
  if (!a.typechecked) return false;
  const TypeId t = goUnderlying(a, a.TypeOf(id));
  return t != kNoId && a.Type(t).cls == gofront::GoTypeClass::Map;
}

}  // namespace

bool indexIsPositional(goScalarLowerer& L, NodeId base) {
  const GoAnswer& a = answerOf(L);
  if (!a.typechecked) return false;
  const TypeId t = goUnderlying(a, a.TypeOf(base));
  if (t == kNoId) return false;
  const gofront::GoType& u = a.Type(t);
  if (u.cls == gofront::GoTypeClass::Slice || u.cls == gofront::GoTypeClass::Array) return true;
  return u.cls == gofront::GoTypeClass::Basic && u.basic == gofront::GoBasicKind::String;
}

ExprRef canonicalGoIndex(goScalarLowerer& L, NodeId index) {
  // A constant index is the plain number one past it: an exact integer
  // added to 1 would need exact arithmetic where the runtime forms index.
  const gofront::GoTypeAndValue* tv = answerOf(L).TypeAndValueOf(index);
  if (tv != nullptr && tv->value && tv->value->kind == "int") {
    int64_t at = 0;
    const std::string& exact = tv->value->exact;
    const auto [end, ec] = std::from_chars(exact.data(), exact.data() + exact.size(), at);
    if (ec == std::errc() && end == exact.data() + exact.size() && at >= 0 && at < INT64_MAX) {
      ExprRef position = goLiteral("number", std::to_string(at + 1), span(L, index));
      position->Attributes["canonical_index"] = json::Value::Bool(true);
      return position;
    }
  }
  SemanticType type;
  if (!goFixedIntegerOf(L, index, type)) type = goDefaultIndexType();
  ExprRef lowered;
  const GoAst kind = node(L, index).kind;
  if (integerForm(kind) || kind == GoAst::CallExpr) lowered = integerExpr(L, index, type);
  if (!lowered) lowered = expr(L, index);
  ExprRef one = integerOperation(L, index, "integer.literal", {}, type, "1");
  ExprRef sum = goBinary("+", std::move(lowered), std::move(one), span(L, index));
  sum->Type = type;
  sum->TypeOrigin = "inferred";
  sum->Attributes["canonical_index"] = json::Value::Bool(true);
  return sum;
}

ExprRef indexArgument(goScalarLowerer& L, NodeId base, NodeId index) {
  return indexIsPositional(L, base) ? canonicalGoIndex(L, index) : expr(L, index);
}

ExprRef integerExpr(goScalarLowerer& L, NodeId id, const SemanticType& type) {
  if (id == kNoId) return nullptr;
  const GoNode& n = node(L, id);
  const gofront::GoTypeAndValue* tv = answerOf(L).TypeAndValueOf(id);
  if (tv != nullptr && tv->value) {
    if (tv->value->kind != "int") {
      failAt(L, id, "non-integer constant");
      return nullptr;
    }
    return integerOperation(L, id, "integer.literal", {}, type, tv->value->exact);
  }
  switch (n.kind) {
    case GoAst::UnaryExpr: {
      const std::string op = nativeGoIRIntegerOperation(n.Token("Op"), true);
      if (op.empty()) break;
      return integerOperation(L, id, op, {expr(L, n.Child("X"))}, type);
    }
    case GoAst::IndexExpr: {
      const NodeId base = n.Child("X");
      ExprRef index = indexArgument(L, base, n.Child("Index"));
      ExprRef element = goIndex(expr(L, base), std::move(index), span(L, id));
      return integerOperation(L, id, "integer.value", {std::move(element)}, type);
    }
    case GoAst::ParenExpr:
      return integerExpr(L, n.Child("X"), type);
    case GoAst::BinaryExpr: {
      const std::string opText(n.Token("Op"));
      const std::string op = nativeGoIRIntegerOperation(opText, false);
      ExprRef left = expr(L, n.Child("X"));
      ExprRef right = expr(L, n.Child("Y"));
      if (op.empty()) return goBinary(opText, std::move(left), std::move(right), span(L, id));
      return integerOperation(L, id, op, {std::move(left), std::move(right)}, type);
    }
    case GoAst::Ident:
      return integerOperation(L, id, "integer.value", {goIdentifier(name(L, id), span(L, id))}, type);
    case GoAst::CallExpr: {
      if (isConversion(L, n)) {
        if (n.List("Args").size() != 1) {
          failAt(L, id, "integer conversion arity");
          return nullptr;
        }
        return integerOperation(L, id, "integer.convert", {expr(L, n.List("Args")[0])}, type);
      }
      return integerOperation(L, id, "integer.value", {helperCall(L, id)}, type);
    }
    default:
      break;
  }
  failAt(L, id, "integer expression shape");
  return nullptr;
}

ExprRef helperCall(goScalarLowerer& L, NodeId id) {
  const GoAnswer& a = answerOf(L);
  const GoNode& n = node(L, id);
  auto e = std::make_shared<SemanticExpression>();
  e->Kind = "call";
  e->Operator = "eager_left_to_right";
  e->Source = span(L, id);
  if (n.PositionOf("Ellipsis") != 0) e->Attributes["variadic"] = json::Value::Bool(true);

  const NodeId fun = n.Child("Fun");
  std::string binding;
  TypeId signature = kNoId;
  NodeId receiver = kNoId;
  auto signatureOf = [&](ObjectId object) {
    if (object == kNoId) return kNoId;
    const TypeId t = a.Object(object).type;
    return t != kNoId && a.Type(t).cls == gofront::GoTypeClass::Signature ? t : kNoId;
  };
  if (isKind(L, fun, GoAst::Ident)) {
    const ObjectId used = a.UseOf(fun);
    if (used != kNoId) {
      auto found = L.functions.find(used);
      if (found != L.functions.end()) binding = found->second;
      signature = signatureOf(used);
      if (binding.empty() && signature != kNoId && a.Object(used).kind == gofront::GoObjectKind::Var) {
        binding = name(L, fun);
      }
    }
  } else if (isKind(L, fun, GoAst::SelectorExpr) && a.SelectionOf(fun) != nullptr) {
    const ObjectId selected = a.SelectionOf(fun)->object;
    auto found = L.functions.find(selected);
    if (found != L.functions.end()) binding = found->second;
    signature = signatureOf(selected);
    receiver = node(L, fun).Child("X");
  }

  std::vector<ExprRef> operands;
  if (binding.empty()) {
    e->Value = expr(L, fun);
  } else {
    e->Value = goIdentifier(binding, span(L, fun));
    if (receiver != kNoId) operands.push_back(expr(L, receiver));
  }
  for (NodeId arg : n.List("Args")) operands.push_back(expr(L, arg));
  addArguments(*e, std::move(operands));

  if (!binding.empty() && signature != kNoId && !a.Type(signature).results.empty()) {
    const std::vector<ObjectId>& results = a.Type(signature).results;
    json::Value types = json::Value::Array();
    json::Value names = json::Value::Array();
    for (ObjectId r : results) {
      types.Push(goTypeValue(goTypeOf(L, a.Object(r).type)));
      names.Push(json::Value::String(a.Object(r).name));
    }
    e->Attributes["result_arity"] = json::Value::Int(static_cast<int64_t>(results.size()));
    e->Attributes["result_types"] = std::move(types);
    e->Attributes["result_names"] = std::move(names);
    e->Attributes["result_product"] = json::Value::String("ordered");
    e->Attributes["evaluate_once"] = json::Value::Bool(true);
  }
  return e;
}

ExprRef expr(goScalarLowerer& L, NodeId id) {
  // A missing operand of a malformed answer lowers to nothing.
  if (id == kNoId) return nullptr;
  const GoAnswer& a = answerOf(L);
  const GoNode& n = node(L, id);

  // len gives a Go int: the element count taken in as that exact integer,
  // so that it meets the program's other ints in their operations.
  if (n.kind == GoAst::CallExpr && identName(L, n.Child("Fun")) == "len" && n.List("Args").size() == 1) {
    ExprRef length = goHelperCall("length", {expr(L, n.List("Args")[0])}, span(L, id));
    SemanticType count;
    if (!goFixedIntegerOf(L, id, count)) return length;
    return integerOperation(L, id, "integer.value", {std::move(length)}, count);
  }
  // append(xs, v, w) and append(xs, ys...) over a slice of single values:
  // R's c(), which joins the elements of its vector arguments in order. A
  // slice of slices (or of structures) has no such join: refused.
  if (n.kind == GoAst::CallExpr && identName(L, n.Child("Fun")) == "append" && !n.List("Args").empty()) {
    const SemanticType t = goTypeOf(L, a.TypeOf(id));
    const std::string element = t.Element != nullptr ? t.Element->Kind : "";
    if (t.Kind == "slice" && (element == "integer" || element == "floating" || element == "string" ||
                              element == "boolean")) {
      std::vector<ExprRef> args;
      for (NodeId arg : n.List("Args")) args.push_back(expr(L, arg));
      return goHelperCall("c", std::move(args), span(L, id));
    }
    failAt(L, id, "append to a slice of " + (element.empty() ? t.Kind : element) + " values");
    return goHelperCall("append", {}, span(L, id));
  }
  SemanticType fixed;
  const bool fixedWidth = goFixedIntegerOf(L, id, fixed);
  // A conversion to a fixed-width type is the exact "integer.convert", so
  // that the value wraps as in Go wherever the conversion is written.
  if (fixedWidth && (integerForm(n.kind) || (n.kind == GoAst::CallExpr && isConversion(L, n)))) {
    return integerExpr(L, id, fixed);
  }
  if (n.kind == GoAst::BinaryExpr && isComparison(n.Token("Op"))) {
    SemanticType left;
    if (goFixedIntegerOf(L, n.Child("X"), left)) {
      ExprRef l = expr(L, n.Child("X"));
      ExprRef r = expr(L, n.Child("Y"));
      return integerOperation(L, id, nativeGoIRIntegerOperation(n.Token("Op"), false), {std::move(l), std::move(r)},
                              left);
    }
  }

  auto e = std::make_shared<SemanticExpression>();
  e->Source = span(L, id);
  {
    SemanticType t = goTypeOf(L, a.TypeOf(id));
    if (!isUnknownSemanticType(t)) {
      e->TypeOrigin = t.TypeOrigin;
      e->Type = std::move(t);
    }
  }
  const gofront::GoTypeAndValue* tv = a.TypeAndValueOf(id);
  if (tv != nullptr && tv->value) {
    ExprRef literal = nativeGoConstantExpression(L, id, *tv->value);
    if (!literal) return e;
    literal->Type = std::move(e->Type);
    literal->TypeOrigin = std::move(e->TypeOrigin);
    return literal;
  }

  switch (n.kind) {
    case GoAst::Ident: {
      const std::string spelled = identName(L, id);
      if (spelled == "nil") {
        e->Kind = "literal";
        e->LiteralKind = "null";
        e->Text = "null";
        return e;
      }
      e->Kind = "identifier";
      const ObjectId used = a.UseOf(id);
      auto found = used == kNoId ? L.functions.end() : L.functions.find(used);
      e->Name = found != L.functions.end() ? found->second : name(L, id);
      return e;
    }
    case GoAst::BasicLit: {
      const std::string_view kind = n.Token("Kind");
      e->Kind = "literal";
      e->Text = std::string(n.Text("Value"));
      e->LiteralKind = kind == "INT" || kind == "FLOAT" || kind == "IMAG"   ? "number"
                       : kind == "STRING" || kind == "CHAR" ? "string"
                                                            : "raw";
      return e;
    }
    case GoAst::ParenExpr:
      return expr(L, n.Child("X"));
    case GoAst::SelectorExpr:
      return lowerSelector(L, id, e);
    case GoAst::IndexExpr: {
      e->Kind = "index";
      e->Value = expr(L, n.Child("X"));
      SemanticArgument arg;
      arg.Value = indexArgument(L, n.Child("X"), n.Child("Index"));
      e->Arguments.push_back(std::move(arg));
      return e;
    }
    case GoAst::SliceExpr: {
      e->Kind = "slice";
      e->Value = expr(L, n.Child("X"));
      std::vector<NodeId> bounds = {n.Child("Low"), n.Child("High")};
      if (n.Flag("Slice3")) bounds.push_back(n.Child("Max"));
      for (NodeId bound : bounds) {
        SemanticArgument arg;
        if (bound == kNoId) {
          arg.Missing = true;
        } else {
          arg.Value = expr(L, bound);
        }
        e->Arguments.push_back(std::move(arg));
      }
      return e;
    }
    case GoAst::TypeAssertExpr:
      e->Kind = "call";
      e->Operator = "eager_left_to_right";
      e->Value = goIdentifier("__type_assert", nullptr);
      addArguments(*e, {expr(L, n.Child("X"))});
      return e;
    case GoAst::UnaryExpr:
      e->Kind = "unary";
      e->Operator = std::string(n.Token("Op"));
      e->Value = expr(L, n.Child("X"));
      // `&x` takes the address of the variable, not of its integer value.
      if (e->Operator == "&" && e->Value && e->Value->Kind == "typed_operation" &&
          e->Value->TypedOperation->Name == "integer.value" && e->Value->Arguments.size() == 1) {
        e->Value = e->Value->Arguments[0].Value;
      }
      return e;
    case GoAst::StarExpr:
      e->Kind = "unary";
      e->Operator = "*";
      e->Value = expr(L, n.Child("X"));
      return e;
    case GoAst::BinaryExpr:
      e->Kind = "binary";
      e->Operator = std::string(n.Token("Op"));
      e->Left = expr(L, n.Child("X"));
      e->Right = expr(L, n.Child("Y"));
      return e;
    case GoAst::CompositeLit:
      // The model has no map: a map's entries as a list of pairs would be
      // read by position, not by key.
      if (isKind(L, n.Child("Type"), GoAst::MapType) || isMapType(L, id)) {
        failAt(L, id, "a map literal has no counterpart in the universal AST");
        return e;
      }
      e->Kind = "aggregate";
      if (e->Type.Kind.empty()) {
        e->Type = nativeGoASTSemanticType(a, n.Child("Type"));
        e->TypeOrigin = e->Type.TypeOrigin;
      }
      addArguments(*e, lowerAll(L, n.List("Elts")));
      return e;
    case GoAst::KeyValueExpr:
      return lowerKeyValue(L, id, e);
    case GoAst::FuncLit:
      return lowerFuncLit(L, id, e);
    case GoAst::ArrayType:
      e->Kind = "type";
      e->Name = "array";
      addArguments(*e, {expr(L, n.Child("Elt"))});
      return e;
    case GoAst::MapType:
      e->Kind = "type";
      e->Name = "map";
      addArguments(*e, {expr(L, n.Child("Key")), expr(L, n.Child("Value"))});
      return e;
    case GoAst::CallExpr:
      return lowerCall(L, id, e);
    default:
      failAt(L, id, "expression " + n.type);
      return e;
  }
}

}  // namespace qm
