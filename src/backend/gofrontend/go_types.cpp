/*
 * Turns the checker's types, and plain type syntax, into SemanticType records. nativeGoType looks
 * in the budget's cache, then runs a TypeMapper, whose methods recurse through the type graph,
 * bounded by the record budget, a depth count and the set of types in progress.
 * nativeGoASTSemanticType reads only the syntax tree and marks what it recognises "explicit"
 * instead of "inferred". The signature functions start from a checked function type or from a
 * declaration's syntax, and goSignatureType gives both the same record shape. The budget, with its
 * cache and its first error, is the state that carries over between calls.
 */
#include "backend/gofrontend/go_types.h"

#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "backend/gofrontend/go_integer_ops.h"
#include "support/format.h"

namespace qm {

using gofront::GoAnswer;
using gofront::GoAst;
using gofront::GoBasicKind;
using gofront::GoNode;
using gofront::GoType;
using gofront::GoTypeClass;
using gofront::kNoId;
using gofront::NodeId;
using gofront::ObjectId;
using gofront::TypeId;

namespace {

// The answer when there is no type at all. It has no name and the origin "unknown", which sets it
// apart from invalidRecord and stoppedRecord, both named and "inferred".
SemanticType unknownAbsent() {
  SemanticType t;
  t.Kind = "unknown";
  t.TypeOrigin = "unknown";
  return t;
}

SemanticType invalidRecord() {
  SemanticType t;
  t.Kind = "unknown";
  t.Name = "invalid type";
  t.TypeOrigin = "inferred";
  return t;
}

std::shared_ptr<SemanticType> boxed(SemanticType t) { return std::make_shared<SemanticType>(std::move(t)); }

// Basic kinds by name, as the checker spells the fixed-width ones.
const char* basicName(GoBasicKind kind) {
  // Kinds outside this list, untyped integers included, get no name; nativeFixedInteger passes the
  // result on without testing the kind itself.
  switch (kind) {
    case GoBasicKind::Int: return "int";
    case GoBasicKind::Int8: return "int8";
    case GoBasicKind::Int16: return "int16";
    case GoBasicKind::Int32: return "int32";
    case GoBasicKind::Int64: return "int64";
    case GoBasicKind::Uint: return "uint";
    case GoBasicKind::Uint8: return "uint8";
    case GoBasicKind::Uint16: return "uint16";
    case GoBasicKind::Uint32: return "uint32";
    case GoBasicKind::Uint64: return "uint64";
    case GoBasicKind::Uintptr: return "uintptr";
    default: return "";
  }
}

// Writes only the kind and its numeric details; map has already set the name, origin and identity,
// and they must survive.
void mapBasic(const GoType& t, SemanticType& out) {
  switch (t.basic) {
    case GoBasicKind::Int:
    case GoBasicKind::Int8:
    case GoBasicKind::Int16:
    case GoBasicKind::Int32:
    case GoBasicKind::Int64:
    case GoBasicKind::Uint:
    case GoBasicKind::Uint8:
    case GoBasicKind::Uint16:
    case GoBasicKind::Uint32:
    case GoBasicKind::Uint64:
    case GoBasicKind::Uintptr: {
      // A scratch record takes the answer, so that only the width and sign reach `out`.
      SemanticType fixed;
      nativeFixedIntegerBasic(basicName(t.basic), fixed);
      out.Kind = "integer";
      // Go leaves the width of int, uint and uintptr to the platform, so they are recorded with 0
      // bits; int16, for example, keeps the width found in `fixed`.
      const bool sized = t.basic != GoBasicKind::Int && t.basic != GoBasicKind::Uint &&
                         t.basic != GoBasicKind::Uintptr;
      out.Bits = sized ? fixed.Bits : 0;
      out.Signed = fixed.Signed;
      return;
    }
    case GoBasicKind::UntypedInt:
    case GoBasicKind::UntypedRune:
      // Untyped integer and rune constants have arbitrary precision in Go, hence no width.
      out.Kind = "arbitrary_integer";
      out.Bits = 0;
      out.Signed = true;
      return;
    case GoBasicKind::Float32:
    case GoBasicKind::Float64:
      out.Kind = "floating";
      out.Bits = t.basic == GoBasicKind::Float32 ? 32 : 64;
      out.IEEE754 = true;
      return;
    case GoBasicKind::UntypedFloat:
      // An untyped constant has no float format yet, so Bits and IEEE754 keep their defaults.
      out.Kind = "floating";
      return;
    case GoBasicKind::Complex64:
    case GoBasicKind::Complex128:
    case GoBasicKind::UntypedComplex:
      // The complex kinds share this record; only the name set by map tells complex64 from
      // complex128.
      out.Kind = "complex";
      return;
    case GoBasicKind::Bool:
    case GoBasicKind::UntypedBool:
      out.Kind = "boolean";
      return;
    case GoBasicKind::String:
    case GoBasicKind::UntypedString:
      out.Kind = "string";
      return;
    default:
      out.Kind = "unknown";
      return;
  }
}

// The text a checker gives a tuple: "(int, error)", "(n int, err error)".
std::string tupleText(const GoAnswer& a, const std::vector<ObjectId>& vars) {
  std::string text = "(";
  for (size_t i = 0; i < vars.size(); ++i) {
    if (i > 0) text += ", ";
    const gofront::GoObject& v = a.Object(vars[i]);
    if (!v.name.empty()) text += v.name + " ";
    // A variable without a type id still takes its place in the text, so the names and the count
    // stay right. An empty list gives "()".
    text += v.type == kNoId ? "invalid type" : a.Type(v.type).text;
  }
  return text + ")";
}

// One mapper serves one top-level mapping: progress_ and depth_ live as long as it does, while the
// budget outlives it. The fill methods reach child types through map, so each of those is counted
// and depth-checked there; tuple does its own counting.
class TypeMapper {
 public:
  TypeMapper(const GoAnswer& answer, GoTypeBudget& budget) : a_(answer), budget_(budget) {}

  SemanticType map(TypeId id) {
    // Tested before the budget, so an absent or out-of-range id costs no record.
    if (id == kNoId || id < 0 || static_cast<size_t>(id) >= a_.types.size()) return unknownAbsent();
    // Once the budget has an error, take refuses each later call, so the rest of the recursion
    // ends quickly in placeholder records.
    if (!budget_.take()) return stoppedRecord();
    if (depth_ >= kGoTypeDepthLimit) {
      // The error goes into the budget, so it ends the whole mapping and not just this branch.
      budget_.stop(Errorf("Go type mapping nested deeper than %d levels", kGoTypeDepthLimit));
      return stoppedRecord();
    }
    const GoType& t = a_.Type(id);
    SemanticType out;
    out.Name = t.text;
    out.TypeOrigin = "inferred";
    const ObjectId declaration = declarationOf(t);
    if (declaration != kNoId) out.Identity = identity(declaration, t.text);
    // Ends recursive types. For `type Node struct{ next *Node }` the path is Node, struct,
    // pointer, Node; the second Node returns here without an Element. Name and Identity were set
    // above, so the reference can be matched to the full record.
    if (declaration != kNoId && progress_.contains(id)) {
      out.Kind = "named";
      out.Reference = true;
      return out;
    }
    // An undeclared type met inside itself is already in the set; the inner call then must not
    // erase the entry that the outer call still needs.
    const bool added = progress_.insert(id).second;
    ++depth_;
    fill(t, out);
    --depth_;
    if (added) progress_.erase(id);
    return out;
  }

  // A signature holds its results as a list of variables with no type id for the whole, so the
  // tuple record is made here and counted as one record of its own.
  SemanticType tuple(const std::vector<ObjectId>& vars) {
    SemanticType out;
    if (!budget_.take()) return stoppedRecord();
    out.Kind = "tuple";
    out.Name = tupleText(a_, vars);
    out.TypeOrigin = "inferred";
    for (ObjectId v : vars) out.Parameters.push_back(map(a_.Object(v).type));
    return out;
  }

 private:
  // Fills the places that were not mapped after a bound was hit. nativeGoType keeps trees with
  // such records out of the cache.
  static SemanticType stoppedRecord() {
    SemanticType t;
    t.Kind = "unknown";
    t.Name = "<invalid>";
    t.TypeOrigin = "inferred";
    return t;
  }

  ObjectId declarationOf(const GoType& t) const {
    if (t.cls == GoTypeClass::Named) {
      // An instance such as List[int] leads through its origin to the generic declaration.
      // List[int] and List[string] therefore share a declaration, and their identities differ in
      // the type text at the end.
      if (t.origin != kNoId && static_cast<size_t>(t.origin) < a_.types.size()) {
        const GoType& origin = a_.Type(t.origin);
        if (origin.object != kNoId) return origin.object;
      }
      return t.object;
    }
    if (t.cls == GoTypeClass::TypeParam) return t.object;
    return kNoId;
  }

  // "go:<package path>:<position number>:<name>:<type text>". Declarations
  // outside the checked files get the position 0: their numbers depend on
  // what the shared importer read before.
  std::string identity(ObjectId declaration, const std::string& text) const {
    const gofront::GoObject& o = a_.Object(declaration);
    const int64_t pos = o.position.valid() ? o.pos : 0;
    // With no package and no valid position, a type named error gives "go::0:error:error".
    return "go:" + (o.has_package ? o.package_path : std::string()) + ":" + std::to_string(pos) + ":" + o.name +
           ":" + text;
  }

  // One small function per class keeps each frame of the recursion small:
  // a single function holding every case's temporaries costs kilobytes of
  // stack per level in an unoptimised build.
  void fill(const GoType& t, SemanticType& out) {
    switch (t.cls) {
      case GoTypeClass::Basic:
        mapBasic(t, out);
        return;
      case GoTypeClass::Slice:
      case GoTypeClass::Array:
      case GoTypeClass::Pointer:
      case GoTypeClass::Chan:
        fillElement(t, out);
        return;
      case GoTypeClass::Map:
        fillMap(t, out);
        return;
      case GoTypeClass::Tuple:
        fillTuple(t, out);
        return;
      case GoTypeClass::TypeParam:
        fillTypeParam(t, out);
        return;
      case GoTypeClass::Signature:
        fillSignature(t, out);
        return;
      case GoTypeClass::Union:
        fillUnion(t, out);
        return;
      case GoTypeClass::Struct:
        fillStruct(t, out);
        return;
      case GoTypeClass::Interface:
        fillInterface(t, out);
        return;
      case GoTypeClass::Named:
        fillNamed(t, out);
        return;
    }
    // Reached only by a class value that no case above handles; the switch has no default.
    out.Kind = "unknown";
  }

  // Inlining these methods into fill would bring back the large frame, multiplied by the nesting
  // depth, which may reach kGoTypeDepthLimit.
  [[gnu::noinline]] void fillElement(const GoType& t, SemanticType& out) {
    switch (t.cls) {
      case GoTypeClass::Slice:
        out.Kind = "slice";
        break;
      case GoTypeClass::Array:
        out.Kind = "array";
        out.Length = t.length;
        break;
      case GoTypeClass::Pointer:
        out.Kind = "pointer";
        break;
      default: {
        out.Kind = "channel";
        // 0 is a channel for both directions, 1 send-only, 2 receive-only: `<-chan int` gives
        // "direction:2". fill sends only four classes here, so the default case is the channel.
        const int dir = t.dir == gofront::GoChanDir::Send ? 1 : t.dir == gofront::GoChanDir::Recv ? 2 : 0;
        out.Constraints.push_back("direction:" + std::to_string(dir));
        break;
      }
    }
    out.Element = boxed(map(t.elem));
  }

  [[gnu::noinline]] void fillMap(const GoType& t, SemanticType& out) {
    out.Kind = "map";
    out.Key = boxed(map(t.key));
    // The checker keeps a map's value type in `elem`, where a slice keeps its element; the record
    // stores it under Value.
    out.Value = boxed(map(t.elem));
  }

  [[gnu::noinline]] void fillTuple(const GoType& t, SemanticType& out) {
    out.Kind = "tuple";
    for (ObjectId v : t.vars) out.Parameters.push_back(map(a_.Object(v).type));
  }

  [[gnu::noinline]] void fillTypeParam(const GoType& t, SemanticType& out) {
    out.Kind = "type_parameter";
    // A constraint may mention its own parameter, as in `Item interface{ Less(Item) bool }`; the
    // inner Item is in progress by then and comes back as a reference.
    if (t.constraint != kNoId) out.Constraint = boxed(map(t.constraint));
  }

  [[gnu::noinline]] void fillSignature(const GoType& t, SemanticType& out) {
    out.Kind = "function";
    for (TypeId p : t.type_params) out.TypeParameters.push_back(map(p));
    for (ObjectId p : t.params) out.Parameters.push_back(map(a_.Object(p).type));
    // Set even for a function without results, which gets an empty tuple named "()".
    out.Result = boxed(tuple(t.results));
    // The checker already gives the last parameter of a variadic function a slice type, so this
    // mark is what separates `...int` from `[]int`.
    if (t.variadic) out.Constraints.push_back("variadic");
  }

  [[gnu::noinline]] void fillUnion(const GoType& t, SemanticType& out) {
    out.Kind = "union";
    // `~int | string` gives two terms, the first with the tilde flag set and the second without.
    for (const gofront::GoUnionTerm& term : t.terms) out.Terms.push_back(SemanticTypeTerm{map(term.type), term.tilde});
  }

  [[gnu::noinline]] void fillStruct(const GoType& t, SemanticType& out) {
    out.Kind = "struct";
    // progress_ catches only a type inside itself, so two fields of the same type are both
    // expanded in full and both counted.
    for (ObjectId f : t.fields) {
      const gofront::GoObject& field = a_.Object(f);
      out.Fields.push_back(SemanticField{field.name, map(field.type)});
    }
  }

  [[gnu::noinline]] void fillInterface(const GoType& t, SemanticType& out) {
    out.Kind = "interface";
    for (ObjectId m : t.methods) {
      const gofront::GoObject& method = a_.Object(m);
      out.Methods.push_back(SemanticField{method.name, map(method.type)});
    }
    // Embedded types stay in a list of their own; their methods are not merged into Methods here.
    for (TypeId e : t.embedded) out.Embedded.push_back(map(e));
  }

  [[gnu::noinline]] void fillNamed(const GoType& t, SemanticType& out) {
    out.Kind = "named";
    // Element holds the underlying type: `type Celsius float64` gives kind "named" with a 64-bit
    // "floating" element. A generic declaration fills TypeParameters, an instance TypeArguments.
    out.Element = boxed(map(t.underlying));
    for (TypeId p : t.type_params) out.TypeParameters.push_back(map(p));
    for (TypeId arg : t.type_args) out.TypeArguments.push_back(map(arg));
  }

  const GoAnswer& a_;
  GoTypeBudget& budget_;
  // Holds the ids on the path from the root to the current type; they are removed on the way back
  // up, so siblings do not see each other.
  GoTypesInProgress progress_;
  int depth_ = 0;
};

SemanticType explicitKind(const char* kind) {
  SemanticType t;
  t.Kind = kind;
  t.TypeOrigin = "explicit";
  return t;
}

// Decides by spelling alone, without scopes. Names not listed here, declared types among them,
// give the absent record.
SemanticType syntaxIdent(std::string_view name) {
  if (name == "bool") return explicitKind("boolean");
  if (name == "string") return explicitKind("string");
  if (name == "error") {
    SemanticType t = explicitKind("interface");
    t.Name = "error";
    return t;
  }
  struct Row {
    std::string_view name;
    int64_t bits;
    bool isSigned;
  };
  // This path gives int, uint and uintptr 64 bits, while mapBasic records 0 for them.
  static constexpr Row kIntegers[] = {
      {"int", 64, true},     {"int8", 8, true},     {"int16", 16, true},   {"int32", 32, true},
      {"int64", 64, true},   {"uint", 64, false},   {"uint8", 8, false},   {"uint16", 16, false},
      {"uint32", 32, false}, {"uint64", 64, false}, {"uintptr", 64, false},
  };
  for (const Row& row : kIntegers) {
    if (row.name == name) {
      SemanticType t = explicitKind("integer");
      t.Bits = row.bits;
      t.Signed = row.isSigned;
      return t;
    }
  }
  if (name == "float32" || name == "float64") {
    // The syntax path spells this kind "float" and the mapper "floating"; code that compares kinds
    // has to know both.
    SemanticType t = explicitKind("float");
    t.Bits = name == "float32" ? 32 : 64;
    t.IEEE754 = true;
    return t;
  }
  return unknownAbsent();
}

}  // namespace

SemanticType nativeGoType(const GoAnswer& answer, TypeId type, GoTypeBudget& budget) {
  if (type == kNoId || type < 0 || static_cast<size_t>(type) >= answer.types.size()) return unknownAbsent();
  // A hit costs no records and is answered even after the budget has stopped.
  auto cached = budget.cache.find(type);
  if (cached != budget.cache.end()) return cached->second;
  budget.beginMapping();
  TypeMapper mapper(answer, budget);
  SemanticType out = mapper.map(type);
  // A stopped mapping holds placeholders and must not be reused. Only the top-level type is
  // stored, because types met on the way may contain references back to an outer type that mean
  // nothing alone.
  if (!budget.stopped()) budget.cache.emplace(type, out);
  return out;
}

// Needs no budget: names are not expanded, so the recursion follows the source tree and visits
// each node once.
SemanticType nativeGoASTSemanticType(const GoAnswer& answer, NodeId typeExpr) {
  if (typeExpr == kNoId) return unknownAbsent();
  const GoNode& n = answer.Node(typeExpr);
  switch (n.kind) {
    case GoAst::ArrayType: {
      // A missing length expression means a slice. For `[4]int` the kind is "array", but the
      // length itself is not evaluated or recorded.
      SemanticType t = explicitKind(n.Child("Len") == kNoId ? "slice" : "array");
      t.Element = boxed(nativeGoASTSemanticType(answer, n.Child("Elt")));
      return t;
    }
    case GoAst::Ellipsis: {
      // Inside the function a `...int` parameter is a slice of int, so it is recorded as one.
      SemanticType t = explicitKind("slice");
      t.Element = boxed(nativeGoASTSemanticType(answer, n.Child("Elt")));
      return t;
    }
    case GoAst::StarExpr: {
      SemanticType t = explicitKind("pointer");
      // Here Reference belongs to the pointer itself; the mapper sets the same flag on a repeated
      // named type.
      t.Reference = true;
      t.Element = boxed(nativeGoASTSemanticType(answer, n.Child("X")));
      return t;
    }
    case GoAst::MapType: {
      SemanticType t = explicitKind("map");
      t.Key = boxed(nativeGoASTSemanticType(answer, n.Child("Key")));
      t.Value = boxed(nativeGoASTSemanticType(answer, n.Child("Value")));
      return t;
    }
    case GoAst::StructType:
      // Fields are not read on this path; the kind is all the record says. The same holds for an
      // interface's methods.
      return explicitKind("struct");
    case GoAst::InterfaceType:
      return explicitKind("interface");
    case GoAst::Ident:
      return syntaxIdent(n.Text("Name"));
    default:
      return unknownAbsent();
  }
}

bool nativeFixedInteger(const GoAnswer& answer, TypeId type, SemanticType& out) {
  // Cleared first, so nothing from an earlier use of `out` survives an early false.
  out = SemanticType{};
  if (type == kNoId) return false;
  // Looks through names, so `type Level int8` is treated as int8.
  type = goUnderlying(answer, type);
  if (type == kNoId) return false;
  const GoType& t = answer.Type(type);
  if (t.cls != GoTypeClass::Basic) return false;
  return nativeFixedIntegerBasic(basicName(t.basic), out);
}

TypeId goUnderlying(const GoAnswer& answer, TypeId type) {
  // A named type's underlying type is never itself named, but a malformed
  // answer might chain them; a bounded walk ends any cycle.
  for (int i = 0; i < kGoTypeDepthLimit && type != kNoId; ++i) {
    // For a named type over int, the first pass steps to int and the second returns it. A named
    // type without an underlying type, or a chain as long as the limit, ends in kNoId.
    const GoType& t = answer.Type(type);
    if (t.cls != GoTypeClass::Named) return type;
    type = t.underlying;
  }
  return kNoId;
}

// The id must be that of a function type; its class is not tested here. The false in each variable
// is SliceOfInvalid, which is for synthetic signatures.
GoSignature goCheckedSignature(const GoAnswer& answer, TypeId signature) {
  GoSignature s;
  s.Type = signature;
  const GoType& t = answer.Type(signature);
  s.HasReceiver = t.recv != kNoId;
  if (s.HasReceiver) s.ReceiverType = answer.Object(t.recv).type;
  for (ObjectId p : t.params) s.Params.push_back(GoSignatureVar{answer.Object(p).name, answer.Object(p).type, false});
  for (ObjectId r : t.results) s.Results.push_back(GoSignatureVar{answer.Object(r).name, answer.Object(r).type, false});
  s.TypeParams = t.type_params;
  s.Variadic = t.variadic;
  return s;
}

namespace {

// The variables of one field list: one per name, or one unnamed per field.
std::vector<GoSignatureVar> syntheticVars(const GoAnswer& answer, NodeId fieldList, bool variadicRule,
                                          bool* variadic) {
  std::vector<GoSignatureVar> vars;
  if (fieldList == kNoId) return vars;
  const std::vector<NodeId>& fields = answer.Node(fieldList).List("List");
  for (size_t f = 0; f < fields.size(); ++f) {
    const GoNode& field = answer.Node(fields[f]);
    const std::vector<NodeId>& names = field.List("Names");
    const bool ellipsis =
        field.Child("Type") != kNoId && answer.Node(field.Child("Type")).kind == GoAst::Ellipsis;
    const size_t count = names.empty() ? 1 : names.size();
    for (size_t i = 0; i < count; ++i) {
      GoSignatureVar v;
      if (!names.empty()) v.Name = std::string(answer.Node(names[i]).Text("Name"));
      // True only for the last name of the last field. In `func(a int, rest ...int)` there are two
      // fields: `a` has f = 0 and fails, `rest` has f = 1, i = 0 and count = 1 and passes.
      v.SliceOfInvalid = variadicRule && ellipsis && f + 1 == fields.size() && i + 1 == count;
      vars.push_back(std::move(v));
    }
    // Written at the last field only, so an empty list leaves the caller's value as it was.
    if (variadic != nullptr && f + 1 == fields.size()) *variadic = variadicRule && ellipsis;
  }
  return vars;
}

std::string syntheticText(const GoSignature& s) {
  auto list = [](const std::vector<GoSignatureVar>& vars) {
    std::string text;
    for (size_t i = 0; i < vars.size(); ++i) {
      if (i > 0) text += ", ";
      if (!vars[i].Name.empty()) text += vars[i].Name + " ";
      text += vars[i].SliceOfInvalid ? "...invalid type" : "invalid type";
    }
    return text;
  };
  std::string text = "func(" + list(s.Params) + ")";
  // Go drops the parentheses only around a single unnamed result; a single named one is written "
  // (err invalid type)".
  if (s.Results.size() == 1 && s.Results[0].Name.empty()) {
    text += " invalid type";
  } else if (!s.Results.empty()) {
    text += " (" + list(s.Results) + ")";
  }
  return text;
}

}  // namespace

bool syntheticGoSignature(const GoAnswer& answer, NodeId funcDecl, GoSignature& out) {
  out = GoSignature{};
  if (funcDecl == kNoId) return false;
  const GoNode& decl = answer.Node(funcDecl);
  if (decl.kind != GoAst::FuncDecl || decl.Child("Type") == kNoId) return false;
  const GoNode& type = answer.Node(decl.Child("Type"));
  out.Synthetic = true;
  // No types are resolved: the variables carry names and the slice flag. Only parameters can be
  // variadic in Go, so the results are read with the rule off.
  out.Params = syntheticVars(answer, type.Child("Params"), true, &out.Variadic);
  out.Results = syntheticVars(answer, type.Child("Results"), false, nullptr);
  return true;
}

SemanticType goSignatureVarType(const GoAnswer& answer, const GoSignatureVar& var, GoTypeBudget& budget) {
  if (var.Type != kNoId) return nativeGoType(answer, var.Type, budget);
  // Without a type id the variable is invalid, except a variadic last parameter, which is still
  // known to be a slice and becomes "[]invalid type".
  if (!var.SliceOfInvalid) return invalidRecord();
  SemanticType slice;
  slice.Kind = "slice";
  slice.Name = "[]invalid type";
  slice.TypeOrigin = "inferred";
  slice.Element = boxed(invalidRecord());
  return slice;
}

SemanticType goSignatureType(const GoAnswer& answer, const GoSignature& signature, GoTypeBudget& budget) {
  // A checked signature goes through the mapper and its cache. The record built below follows
  // fillSignature's layout by hand and must change along with it.
  if (!signature.Synthetic) return nativeGoType(answer, signature.Type, budget);
  SemanticType out;
  out.Kind = "function";
  out.Name = syntheticText(signature);
  out.TypeOrigin = "inferred";
  for (const GoSignatureVar& p : signature.Params) out.Parameters.push_back(goSignatureVarType(answer, p, budget));
  auto result = std::make_shared<SemanticType>();
  result->Kind = "tuple";
  result->TypeOrigin = "inferred";
  std::string text = "(";
  // Same format as tupleText: results n and err give "(n invalid type, err invalid type)", and no
  // results give "()".
  for (size_t i = 0; i < signature.Results.size(); ++i) {
    if (i > 0) text += ", ";
    if (!signature.Results[i].Name.empty()) text += signature.Results[i].Name + " ";
    text += "invalid type";
    result->Parameters.push_back(invalidRecord());
  }
  result->Name = text + ")";
  out.Result = std::move(result);
  if (signature.Variadic) out.Constraints.push_back("variadic");
  return out;
}

}  // namespace qm
