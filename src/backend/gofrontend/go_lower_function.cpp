// Function declarations: the callee-first order of the helpers with their
// call graph, and one declaration lowered to the binding of a function value
// with its signature attributes.
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "backend/gofrontend/go_call_order.h"
#include "backend/gofrontend/go_lower_internal.h"
#include "backend/semantic/behavior.h"

namespace qm {

using namespace golower;

namespace {

// Every node below `root` (itself included), on an explicit stack.
template <class F>
void eachNode(const GoAnswer& a, NodeId root, F&& visit) {
  // An absent subtree, such as a declaration without a body, yields no visits.
  if (root == kNoId) return;
  std::vector<NodeId> stack = {root};
  while (!stack.empty()) {
    const NodeId id = stack.back();
    stack.pop_back();
    visit(id);
    const GoNode& n = a.Node(id);
    // Children go on in reverse, lists before fields, so popping visits a node first, then its
    // fields in stored order, then its list items in stored order. Swapping the two loops would
    // change the visiting order.
    for (auto it = n.lists.rbegin(); it != n.lists.rend(); ++it) {
      for (auto c = it->second.rbegin(); c != it->second.rend(); ++c) stack.push_back(*c);
    }
    for (auto it = n.fields.rbegin(); it != n.fields.rend(); ++it) stack.push_back(it->second);
  }
}

// The JSON form of one parameter. An ordinary parameter carries an empty mode with passing
// "value", while receivers and the variadic parameter repeat the same word in both.
json::Value parameterEntry(const SemanticParameter& p) {
  return json::Value::Object({
      {"name", json::Value::String(p.Name)},
      {"mode", json::Value::String(p.Mode)},
      {"passing", json::Value::String(p.Passing)},
      {"type", goTypeValue(p.Type)},
  });
}

// The type of a declared parameter or receiver: its variable's checked
// type, else the written one.
SemanticType declaredType(goScalarLowerer& L, ObjectId variable, NodeId writtenType) {
  SemanticType t;
  if (variable != kNoId) t = goTypeOf(L, answerOf(L).Object(variable).type);
  // Unnamed parameters arrive with kNoId and so go straight to the written type; a named one gets
  // here only when its checked type came out unknown.
  if (variable == kNoId || isUnknownSemanticType(t)) t = nativeGoASTSemanticType(answerOf(L), writtenType);
  return t;
}

void markExplicit(goScalarLowerer& L, const std::string& binding) { L.types[binding].TypeOrigin = "explicit"; }

// The result field that holds result k (a field counts once per name, or
// once when unnamed).
NodeId resultField(goScalarLowerer& L, NodeId results, size_t k) {
  if (results == kNoId) return kNoId;
  size_t position = 0;
  for (NodeId field : node(L, results).List("List")) {
    // For results written (a, b int, err error) and k = 2, the first field covers positions 0 and
    // 1, so position moves to 2 and the second field matches. For (int, error) each field has no
    // names and still counts as one, so k = 1 finds error.
    const size_t names = std::max<size_t>(1, node(L, field).List("Names").size());
    if (k < position + names) return node(L, field).Child("Type");
    position += names;
  }
  return kNoId;
}

}  // namespace

// Builds a graph with one row and column per entry of `functions`, where cell (i, j) is set when
// the body of i calls j by a plain identifier. The order is then computed from that graph, and
// indexes are mapped back to declaration nodes.
GoFunctionOrder orderFunctions(goScalarLowerer& L, const std::vector<NodeId>& functions) {
  const GoAnswer& a = answerOf(L);
  const size_t n = functions.size();
  std::map<ObjectId, size_t> byObject;
  std::map<std::string, size_t> byName;
  for (size_t i = 0; i < n; ++i) {
    const NodeId nameIdent = node(L, functions[i]).Child("Name");
    const ObjectId defined = a.DefOf(nameIdent);
    if (defined != kNoId) byObject[defined] = i;
    // The name index is the fallback for identifiers the object index can't settle. When a name
    // occurs twice the later declaration replaces the earlier one here, while byObject keeps them
    // apart.
    byName[identName(L, nameIdent)] = i;
  }
  GoFunctionOrder out;
  out.Graph = matrix::NewSparseMatrix(static_cast<int64_t>(n), static_cast<int64_t>(n));
  for (size_t i = 0; i < n; ++i) {
    // The walk covers the whole body, so calls inside nested function literals count as calls of
    // the enclosing declaration.
    eachNode(a, node(L, functions[i]).Child("Body"), [&](NodeId id) {
      const GoNode& call = a.Node(id);
      if (call.kind != GoAst::CallExpr) return;
      const NodeId fun = call.Child("Fun");
      // Only calls through a bare identifier make an edge; a selector call such as x.F() adds
      // none.
      if (!isKind(L, fun, GoAst::Ident)) return;
      const ObjectId used = a.UseOf(fun);
      auto byObj = used == kNoId ? byObject.end() : byObject.find(used);
      // n is one past the last valid index and stands for "no callee found", which the check
      // before Set relies on.
      size_t callee = n;
      if (byObj != byObject.end()) {
        callee = byObj->second;
      } else if (auto named = byName.find(identName(L, fun)); named != byName.end()) {
        callee = named->second;
      }
      // Row is the caller and column the callee. Repeated calls write the same cell again, and a
      // function calling itself sets its diagonal cell.
      if (callee < n) out.Graph.Set(static_cast<int64_t>(i), static_cast<int64_t>(callee), 1.0);
    });
  }
  for (size_t index : goCallOrder(out.Graph)) out.Order.push_back(functions[index]);
  return out;
}

// Lowers one declaration in stages: settle the signature, collect receiver and parameters, lower
// the body, pick the binding name, then attach the attributes. The result is an assignment whose
// expression holds the function value.
SemanticStatement function(goScalarLowerer& L, NodeId decl) {
  const GoAnswer& a = answerOf(L);
  const GoNode& d = node(L, decl);
  const NodeId nameIdent = d.Child("Name");
  const ObjectId defined = a.DefOf(nameIdent);

  GoSignature sig;
  bool haveSignature = false;
  if (defined != kNoId) {
    // The checked signature is used only if the defined object has a type and that type is a
    // signature; otherwise one is built from the declaration itself.
    const TypeId t = a.Object(defined).type;
    if (t != kNoId && a.Type(t).cls == gofront::GoTypeClass::Signature) {
      sig = goCheckedSignature(a, t);
      haveSignature = true;
    }
  }
  if (!haveSignature) haveSignature = syntheticGoSignature(a, decl, sig);
  if (!haveSignature) {
    failAt(L, decl, "unresolved function signature");
    // The caller still gets a well-formed statement with a source span: an empty block in place of
    // the assignment.
    SemanticStatement empty;
    empty.Kind = "block";
    empty.Source = span(L, decl);
    return empty;
  }

  std::vector<SemanticParameter> parameters;
  // The receiver is the first parameter of a method; without the checker's
  // signature the written receiver still counts.
  const NodeId recv = d.Child("Recv");
  if (recv != kNoId && (sig.HasReceiver || sig.Synthetic)) {
    for (NodeId field : node(L, recv).List("List")) {
      const NodeId written = node(L, field).Child("Type");
      const std::vector<NodeId>& names = node(L, field).List("Names");
      if (names.empty()) {
        SemanticParameter p;
        p.Name = "_";
        p.Mode = "receiver";
        p.Passing = "receiver";
        // There is no identifier to look up for an unnamed receiver, as in func (T) M(), so its
        // type comes from the signature, or from the written type if that is missing or unknown.
        p.Type = sig.ReceiverType != kNoId ? goTypeOf(L, sig.ReceiverType) : nativeGoASTSemanticType(a, written);
        if (isUnknownSemanticType(p.Type)) p.Type = nativeGoASTSemanticType(a, written);
        markExplicit(L, p.Name);
        parameters.push_back(std::move(p));
        continue;
      }
      for (NodeId ident : names) {
        SemanticParameter p;
        p.Name = name(L, ident);
        markExplicit(L, p.Name);
        p.Type = declaredType(L, a.DefOf(ident), written);
        p.Mode = "receiver";
        p.Passing = "receiver";
        parameters.push_back(std::move(p));
      }
    }
  }
  const NodeId funcType = d.Child("Type");
  const NodeId paramList = funcType == kNoId ? kNoId : node(L, funcType).Child("Params");
  // Counts ordinary parameters only. Receivers are already in `parameters` but don't advance it,
  // which keeps it aligned with sig.Params.
  size_t index = 0;
  auto addParameter = [&](std::string binding, ObjectId variable, NodeId written) {
    SemanticParameter p;
    p.Name = std::move(binding);
    markExplicit(L, p.Name);
    p.Type = declaredType(L, variable, written);
    // Only the last parameter can be variadic: for f(a int, rest ...string) there are two entries
    // in sig.Params, so index 0 gives 1 == 2 and passes by value, while index 1 gives 2 == 2 and
    // is marked variadic.
    const bool variadic = sig.Variadic && !sig.Params.empty() && index + 1 == sig.Params.size();
    p.Mode = variadic ? "variadic" : "";
    p.Passing = variadic ? "variadic" : "value";
    parameters.push_back(std::move(p));
    ++index;
  };
  if (paramList != kNoId) {
    for (NodeId field : node(L, paramList).List("List")) {
      const NodeId written = node(L, field).Child("Type");
      const std::vector<NodeId>& names = node(L, field).List("Names");
      if (names.empty()) {
        // An unnamed parameter is named from a synthetic identifier without
        // an object.
        addParameter(nameOfObject(L, kNoId, "_p" + std::to_string(index)), kNoId, written);
        continue;
      }
      for (NodeId ident : names) addParameter(name(L, ident), a.DefOf(ident), written);
    }
  }

  const NodeId bodyNode = d.Child("Body");
  // The earlier flag is put back after the body rather than cleared, so lowering that was already
  // inside a function stays so.
  const bool wasInFunction = L.inFunction;
  L.inFunction = true;
  SemanticStatement body = lowerGoFunctionBody(L, bodyNode);
  L.inFunction = wasInFunction;
  // A function without results gets a closing return even if its body already ends in one, so
  // falling off the end is explicit.
  if (sig.Results.empty()) {
    SemanticStatement ret;
    ret.Kind = "return";
    ret.Source = span(L, bodyNode);
    body.Statements.push_back(std::move(ret));
  }

  std::string binding;
  // The binding is looked up by declaration node, then by defined object, then by written name. An
  // empty name stored for the object is passed over in favour of the name lookup, and if nothing
  // matches the binding stays empty.
  if (auto it = L.functionDecls.find(decl); it != L.functionDecls.end()) {
    binding = it->second;
  } else if (auto byObj = defined == kNoId ? L.functions.end() : L.functions.find(defined);
             byObj != L.functions.end() && !byObj->second.empty()) {
    binding = byObj->second;
  } else if (auto byName = L.functionNames.find(identName(L, nameIdent)); byName != L.functionNames.end()) {
    binding = byName->second;
  }

  SemanticStatement s;
  s.Kind = "assign";
  s.AssignOp = "<-";
  s.Name = binding;
  s.Source = span(L, decl);
  auto fn = std::make_shared<SemanticExpression>();
  fn->Kind = "function";
  fn->Source = span(L, decl);
  fn->Function = std::make_shared<SemanticFunction>();
  fn->Function->Body = std::make_shared<SemanticStatement>(std::move(body));

  s.Attributes["go_signature"] = goTypeValue(goSignatureType(a, sig, scopesOf(L).typeBudget));
  s.Attributes["variadic"] = json::Value::Bool(sig.Variadic);
  json::Value params = json::Value::Array();
  // The entries must be written out before `parameters` is moved into the function value below,
  // which leaves the vector unusable for this loop.
  for (const SemanticParameter& p : parameters) params.Push(parameterEntry(p));
  s.Attributes["parameters"] = std::move(params);
  // Type parameters and results appear as attributes only when there are some, unlike
  // "parameters", which is present even as an empty array.
  if (!sig.TypeParams.empty()) {
    json::Value typeParams = json::Value::Array();
    for (TypeId tp : sig.TypeParams) {
      const gofront::GoType& t = a.Type(tp);
      // The name comes from the type's object when it has one, else from the type's own text.
      const std::string tpName = t.object != kNoId ? a.Object(t.object).name : t.text;
      typeParams.Push(json::Value::Object({{"name", json::Value::String(tpName)},
                                           {"constraint", goTypeValue(goTypeOf(L, t.constraint))}}));
    }
    s.Attributes["type_parameters"] = std::move(typeParams);
  }
  if (!sig.Results.empty()) {
    const NodeId resultList = funcType == kNoId ? kNoId : node(L, funcType).Child("Results");
    json::Value results = json::Value::Array();
    for (size_t k = 0; k < sig.Results.size(); ++k) {
      SemanticType t = goSignatureVarType(a, sig.Results[k], scopesOf(L).typeBudget);
      // An unknown checked type falls back to the written result type; k counts single results, so
      // resultField has to map it to the field that may declare several names.
      if (isUnknownSemanticType(t)) t = nativeGoASTSemanticType(a, resultField(L, resultList, k));
      results.Push(json::Value::Object({{"name", json::Value::String(sig.Results[k].Name)}, {"type", goTypeValue(t)}}));
    }
    s.Attributes["results"] = std::move(results);
  }
  fn->Function->Parameters = std::move(parameters);
  s.Expression = std::move(fn);
  return s;
}

}  // namespace qm
