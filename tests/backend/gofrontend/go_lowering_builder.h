// Hand-made Go helper answers for lowering tests: syntax nodes, checker
// types, objects and records built by short calls, and a compact text of
// lowered expressions and statements to compare against.
#pragma once

#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "backend/gofrontend/go_answer.h"
#include "backend/model/document.h"

namespace qm::gotest {

using gofront::GoAst;
using gofront::GoBasicKind;
using gofront::GoObjectKind;
using gofront::GoScope;
using gofront::kNoId;
using gofront::NodeId;
using gofront::ObjectId;
using gofront::TypeId;

using Ids = std::vector<NodeId>;

// One child of a node under construction: a single field or a list field
// (write a list of one as Ids{x}: a braced {x} is a single child).
struct Field {
  std::string name;
  // Holds exactly one ID for a single field, which may be kNoId to stand for an absent child, and
  // any number for a list.
  std::vector<NodeId> ids;
  // Kept apart from the size of ids, because a list of one or none is still a list in the finished
  // node.
  bool list = false;
  Field(std::string n, NodeId id) : name(std::move(n)), ids{id} {}
  Field(std::string n, std::vector<NodeId> v) : name(std::move(n)), ids(std::move(v)), list(true) {}
};

// Nodes, types and objects are appended to vectors inside one answer, and the ID handed back is
// the index in its vector. An ID is therefore usable at once and stays the same for the life of
// the builder. Records about nodes are only collected by the calls; Answer turns them into tables
// indexed by node.
class AnswerBuilder {
 public:
  explicit AnswerBuilder(bool typechecked = true);

  // ---- syntax; children are made first, a node adopts them.
  NodeId Node(GoAst kind, std::vector<Field> fields = {}, std::vector<std::pair<std::string, std::string>> tokens = {},
              std::vector<std::pair<std::string, std::string>> texts = {});
  NodeId Ident(const std::string& name) { return Node(GoAst::Ident, {}, {}, {{"Name", name}}); }
  // The literal kind is stored as a token and its value as a text, matching how operators and
  // names are stored by the neighbouring calls.
  NodeId Lit(const std::string& kind, const std::string& value) {
    return Node(GoAst::BasicLit, {}, {{"Kind", kind}}, {{"Value", value}});
  }
  NodeId Binary(const std::string& op, NodeId x, NodeId y) {
    return Node(GoAst::BinaryExpr, {{"X", x}, {"Y", y}}, {{"Op", op}});
  }
  NodeId Unary(const std::string& op, NodeId x) { return Node(GoAst::UnaryExpr, {{"X", x}}, {{"Op", op}}); }
  NodeId Paren(NodeId x) { return Node(GoAst::ParenExpr, {{"X", x}}); }
  // Args is a list field even when empty, so a call without arguments still has it.
  NodeId Call(NodeId fun, std::vector<NodeId> args) {
    return Node(GoAst::CallExpr, {{"Fun", fun}, {"Args", std::move(args)}});
  }
  // Also makes the identifier for the selected name, directly before the selector itself, so that
  // identifier's ID is the returned ID minus 1.
  NodeId Selector(NodeId x, const std::string& sel) { return Node(GoAst::SelectorExpr, {{"X", x}, {"Sel", Ident(sel)}}); }
  NodeId Index(NodeId x, NodeId index) { return Node(GoAst::IndexExpr, {{"X", x}, {"Index", index}}); }
  NodeId ExprStmt(NodeId x) { return Node(GoAst::ExprStmt, {{"X", x}}); }
  NodeId Assign(std::vector<NodeId> lhs, const std::string& tok, std::vector<NodeId> rhs) {
    return Node(GoAst::AssignStmt, {{"Lhs", std::move(lhs)}, {"Rhs", std::move(rhs)}}, {{"Tok", tok}});
  }
  NodeId IncDec(NodeId x, const std::string& tok) { return Node(GoAst::IncDecStmt, {{"X", x}}, {{"Tok", tok}}); }
  NodeId Block(std::vector<NodeId> list) { return Node(GoAst::BlockStmt, {{"List", std::move(list)}}); }
  NodeId Branch(const std::string& tok, NodeId label = kNoId) {
    std::vector<Field> f;
    // A branch without a label gets no Label field at all.
    if (label != kNoId) f.emplace_back("Label", label);
    return Node(GoAst::BranchStmt, std::move(f), {{"Tok", tok}});
  }
  NodeId Return(std::vector<NodeId> results) { return Node(GoAst::ReturnStmt, {{"Results", std::move(results)}}); }

  // ---- checker types
  TypeId Basic(GoBasicKind kind);
  TypeId Slice(TypeId elem);
  TypeId Pointer(TypeId elem);
  TypeId Map(TypeId key, TypeId value);
  TypeId Chan(TypeId elem, gofront::GoChanDir dir = gofront::GoChanDir::Both);
  TypeId Struct(std::vector<std::pair<std::string, TypeId>> fields);
  // A defined type of package "main"; its underlying type may be set later.
  TypeId Named(const std::string& name, TypeId underlying = kNoId);
  // Needed for a type that contains itself: make Named("node") first, then a struct with a field
  // of type Pointer(node), and last set that struct as the underlying type.
  void SetUnderlying(TypeId named, TypeId underlying);
  TypeId Signature(std::vector<std::pair<std::string, TypeId>> params,
                   std::vector<std::pair<std::string, TypeId>> results, bool variadic = false,
                   TypeId receiver = kNoId);

  // ---- objects
  ObjectId Object(GoObjectKind kind, const std::string& name, TypeId type, GoScope scope = GoScope::Local);
  ObjectId Package(const std::string& name, const std::string& path);

  // ---- records
  void TypeOf(NodeId node, TypeId type, uint16_t flags = gofront::kGoIsValue);
  // Goes into the same collection as TypeOf, so for one node the later of the two calls counts.
  void Constant(NodeId node, TypeId type, const std::string& kind, const std::string& exact);
  void Def(NodeId ident, ObjectId object);
  void Use(NodeId ident, ObjectId object);
  void Select(NodeId selector, ObjectId object, gofront::GoSelectionKind kind = gofront::GoSelectionKind::FieldVal);
  void Implicit(NodeId clause, ObjectId object);

  // An identifier used as a local variable of the type (a new object each
  // time unless `object` is given).
  NodeId Var(const std::string& name, TypeId type, ObjectId object = kNoId);

  // The finished answer: node-indexed tables filled, the file named main.go.
  const gofront::GoAnswer& Answer();

 private:
  gofront::GoAnswer a_;
  // Gives one ID for each basic kind, so that types compared by ID agree for the basics. Other
  // types are not shared this way.
  std::map<GoBasicKind, TypeId> basics_;
  // Type records in the order of the calls. They stay outside the answer until Answer copies them
  // in, which lets it start from an empty list each time.
  std::vector<std::pair<NodeId, gofront::GoTypeAndValue>> tvs_;
};

// Compact texts of lowered trees: identifiers by name, literals as
// kind:text, typed operations as name<int8>(...), calls as f(...), binaries
// in parentheses, statements as kind[...] with their children.
std::string Render(const SemanticExpression* e);
std::string Render(const SemanticStatement& s);

// ---------------------------------------------------------------- definitions


inline AnswerBuilder::AnswerBuilder(bool typechecked) {
  a_.typechecked = typechecked;
  // Every position made here carries file index 0, which is this entry.
  a_.position_files = {"main.go"};
  gofront::GoFile file;
  file.name = "main.go";
  file.package_name = "main";
  file.package_file = "main.go";
  // The root of this file is not known yet; Answer fills it in.
  a_.files.push_back(file);
  a_.context.package_name = "main";
}

inline NodeId AnswerBuilder::Node(GoAst kind, std::vector<Field> fields,
                                  std::vector<std::pair<std::string, std::string>> tokens,
                                  std::vector<std::pair<std::string, std::string>> texts) {
  // Taken before the node is appended, so it equals the index the node will get.
  const NodeId id = static_cast<NodeId>(a_.nodes.size());
  gofront::GoNode n;
  n.kind = kind;
  n.type = std::string(gofront::GoAstName(kind));
  n.pos = 10 * int64_t{id} + 1;
  n.end = n.pos + 5;
  n.start = gofront::GoPosition{0, 10 * int64_t{id}, id + 1, 1};
  n.stop = gofront::GoPosition{0, 10 * int64_t{id} + 5, id + 1, 6};
  for (Field& f : fields) {
    if (f.list) {
      // Lists are stored as given, empty ones too, whereas a single child of kNoId is dropped
      // below.
      n.lists.emplace_back(f.name, f.ids);
    } else if (!f.ids.empty() && f.ids[0] != kNoId) {
      n.fields.emplace_back(f.name, f.ids[0]);
    }
  }
  n.tokens = std::move(tokens);
  n.texts = std::move(texts);
  a_.nodes.push_back(std::move(n));
  // Parents can be set only now, since the children were made before this node had an ID. Adopting
  // a child again moves its parent to the newer node, while the older node still lists it.
  for (const auto& [name, child] : a_.nodes.back().fields) a_.nodes[static_cast<size_t>(child)].parent = id;
  for (const auto& [name, list] : a_.nodes.back().lists) {
    // List entries are used as indexes without a check for kNoId, so each must be an ID this
    // builder returned.
    for (NodeId child : list) a_.nodes[static_cast<size_t>(child)].parent = id;
  }
  return id;
}

inline TypeId AnswerBuilder::Basic(GoBasicKind kind) {
  auto found = basics_.find(kind);
  // A second request for the same kind returns the first ID and adds no type.
  if (found != basics_.end()) return found->second;
  static const std::map<GoBasicKind, std::pair<const char*, uint8_t>> kNames = {
      {GoBasicKind::Bool, {"bool", gofront::kGoIsBoolean}},
      {GoBasicKind::Int, {"int", gofront::kGoIsInteger}},
      {GoBasicKind::Int8, {"int8", gofront::kGoIsInteger}},
      {GoBasicKind::Int16, {"int16", gofront::kGoIsInteger}},
      {GoBasicKind::Int32, {"int32", gofront::kGoIsInteger}},
      {GoBasicKind::Int64, {"int64", gofront::kGoIsInteger}},
      {GoBasicKind::Uint, {"uint", gofront::kGoIsInteger | gofront::kGoIsUnsigned}},
      {GoBasicKind::Uint8, {"uint8", gofront::kGoIsInteger | gofront::kGoIsUnsigned}},
      {GoBasicKind::Uint16, {"uint16", gofront::kGoIsInteger | gofront::kGoIsUnsigned}},
      {GoBasicKind::Uint32, {"uint32", gofront::kGoIsInteger | gofront::kGoIsUnsigned}},
      {GoBasicKind::Uint64, {"uint64", gofront::kGoIsInteger | gofront::kGoIsUnsigned}},
      {GoBasicKind::Uintptr, {"uintptr", gofront::kGoIsInteger | gofront::kGoIsUnsigned}},
      {GoBasicKind::Float32, {"float32", gofront::kGoIsFloat}},
      {GoBasicKind::Float64, {"float64", gofront::kGoIsFloat}},
      {GoBasicKind::Complex128, {"complex128", gofront::kGoIsComplex}},
      {GoBasicKind::String, {"string", gofront::kGoIsString}},
      {GoBasicKind::UntypedInt, {"untyped int", gofront::kGoIsInteger | gofront::kGoIsUntyped}},
      {GoBasicKind::UntypedFloat, {"untyped float", gofront::kGoIsFloat | gofront::kGoIsUntyped}},
      {GoBasicKind::UntypedString, {"untyped string", gofront::kGoIsString | gofront::kGoIsUntyped}},
      {GoBasicKind::UntypedBool, {"untyped bool", gofront::kGoIsBoolean | gofront::kGoIsUntyped}},
      {GoBasicKind::UntypedNil, {"untyped nil", gofront::kGoIsUntyped}},
      {GoBasicKind::Invalid, {"invalid type", 0}},
  };
  gofront::GoType t;
  t.cls = gofront::GoTypeClass::Basic;
  t.basic = kind;
  auto name = kNames.find(kind);
  // A kind not in the table still yields a type, with the name "basic" and no property flags.
  t.basic_name = name != kNames.end() ? name->second.first : "basic";
  t.basic_info = name != kNames.end() ? name->second.second : 0;
  t.text = t.basic_name;
  const TypeId id = static_cast<TypeId>(a_.types.size());
  a_.types.push_back(t);
  basics_[kind] = id;
  return id;
}

// Appends a new type on every call, so Slice(x) twice gives two IDs with equal text. A test that
// needs one identity must keep the ID. The same holds for the other composite types below.
inline TypeId AnswerBuilder::Slice(TypeId elem) {
  gofront::GoType t;
  t.cls = gofront::GoTypeClass::Slice;
  t.elem = elem;
  // The element's text is read now, so the element must already exist; "int8" gives "[]int8".
  t.text = "[]" + a_.Type(elem).text;
  a_.types.push_back(t);
  return static_cast<TypeId>(a_.types.size() - 1);
}

inline TypeId AnswerBuilder::Pointer(TypeId elem) {
  gofront::GoType t;
  t.cls = gofront::GoTypeClass::Pointer;
  t.elem = elem;
  t.text = "*" + a_.Type(elem).text;
  a_.types.push_back(t);
  return static_cast<TypeId>(a_.types.size() - 1);
}

inline TypeId AnswerBuilder::Map(TypeId key, TypeId value) {
  gofront::GoType t;
  t.cls = gofront::GoTypeClass::Map;
  t.key = key;
  // The value type takes the place that slices, pointers and channels use for their element.
  t.elem = value;
  t.text = "map[" + a_.Type(key).text + "]" + a_.Type(value).text;
  a_.types.push_back(t);
  return static_cast<TypeId>(a_.types.size() - 1);
}

inline TypeId AnswerBuilder::Chan(TypeId elem, gofront::GoChanDir dir) {
  gofront::GoType t;
  t.cls = gofront::GoTypeClass::Chan;
  t.elem = elem;
  t.dir = dir;
  // The direction appears only in the prefix: an int channel reads "chan int", "chan<- int" or
  // "<-chan int".
  t.text = std::string(dir == gofront::GoChanDir::Send ? "chan<- " : dir == gofront::GoChanDir::Recv ? "<-chan " : "chan ") +
           a_.Type(elem).text;
  a_.types.push_back(t);
  return static_cast<TypeId>(a_.types.size() - 1);
}

inline TypeId AnswerBuilder::Struct(std::vector<std::pair<std::string, TypeId>> fields) {
  gofront::GoType t;
  t.cls = gofront::GoTypeClass::Struct;
  t.text = "struct{";
  for (size_t i = 0; i < fields.size(); ++i) {
    // Each field becomes an object of its own with no scope, marked as a field on the next line.
    // The IDs are kept in declaration order.
    ObjectId f = Object(GoObjectKind::Var, fields[i].first, fields[i].second, GoScope::None);
    a_.objects[static_cast<size_t>(f)].is_field = true;
    t.fields.push_back(f);
    // Fields are joined with "; ", so a and b give "struct{a int; b string}".
    t.text += (i ? "; " : "") + fields[i].first + " " + a_.Type(fields[i].second).text;
  }
  t.text += "}";
  a_.types.push_back(t);
  return static_cast<TypeId>(a_.types.size() - 1);
}

inline TypeId AnswerBuilder::Named(const std::string& name, TypeId underlying) {
  // Reserved before the type is appended, because the type names itself as its origin and the
  // object made below needs the ID as its type.
  const TypeId id = static_cast<TypeId>(a_.types.size());
  gofront::GoType t;
  t.cls = gofront::GoTypeClass::Named;
  t.text = "main." + name;
  t.underlying = underlying;
  t.origin = id;
  a_.types.push_back(t);
  ObjectId o = Object(GoObjectKind::TypeName, name, id, GoScope::Package);
  a_.objects[static_cast<size_t>(o)].position = gofront::GoPosition{0, 100, 3, 6};
  a_.objects[static_cast<size_t>(o)].pos = 101;
  // Closes the loop between the two: the object points to the type and the type back to the
  // object, so this has to wait until both exist.
  a_.types[static_cast<size_t>(id)].object = o;
  return id;
}

inline void AnswerBuilder::SetUnderlying(TypeId named, TypeId underlying) {
  // The text is left alone. It is the qualified name, so pointers and slices built earlier from
  // this type stay correct.
  a_.types[static_cast<size_t>(named)].underlying = underlying;
}

inline TypeId AnswerBuilder::Signature(std::vector<std::pair<std::string, TypeId>> params,
                                       std::vector<std::pair<std::string, TypeId>> results, bool variadic,
                                       TypeId receiver) {
  gofront::GoType t;
  t.cls = gofront::GoTypeClass::Signature;
  // Only the flag is set. The last parameter keeps the type the caller gave, and the text shows no
  // sign of it.
  t.variadic = variadic;
  // Makes one object for each variable, adds its ID to out and returns the joined text: a of int
  // and an unnamed string give "a int, string".
  auto list = [&](const std::vector<std::pair<std::string, TypeId>>& vars, std::vector<ObjectId>& out) {
    std::string text;
    for (size_t i = 0; i < vars.size(); ++i) {
      out.push_back(Object(GoObjectKind::Var, vars[i].first, vars[i].second, GoScope::None));
      if (i) text += ", ";
      if (!vars[i].first.empty()) text += vars[i].first + " ";
      text += a_.Type(vars[i].second).text;
    }
    return text;
  };
  // Made before the parameters, so its object ID comes first. The receiver does not appear in the
  // text.
  if (receiver != kNoId) t.recv = Object(GoObjectKind::Var, "r", receiver, GoScope::None);
  t.text = "func(" + list(params, t.params) + ")";
  std::vector<ObjectId> res;
  const std::string resultText = list(results, res);
  t.results = res;
  // A single unnamed result stands bare, as in "func(a int) string". Several results, or a named
  // one, get parentheses, as in "func() (n int)", and without results nothing is added.
  if (results.size() == 1 && results[0].first.empty()) {
    t.text += " " + resultText;
  } else if (!results.empty()) {
    t.text += " (" + resultText + ")";
  }
  a_.types.push_back(t);
  return static_cast<TypeId>(a_.types.size() - 1);
}

inline ObjectId AnswerBuilder::Object(GoObjectKind kind, const std::string& name, TypeId type, GoScope scope) {
  gofront::GoObject o;
  o.kind = kind;
  o.name = name;
  o.type = type;
  o.scope = scope;
  // False for the universe scope alone. The package path and name below are filled in even then,
  // so has_package is the field that tells the two apart.
  o.has_package = scope != GoScope::Universe;
  o.package_path = "main";
  o.package_name = "main";
  a_.objects.push_back(o);
  return static_cast<ObjectId>(a_.objects.size() - 1);
}

inline ObjectId AnswerBuilder::Package(const std::string& name, const std::string& path) {
  // The object itself belongs to package main and has no type. The package it stands for is held
  // in the two imported fields.
  ObjectId o = Object(GoObjectKind::PkgName, name, kNoId, GoScope::Local);
  a_.objects[static_cast<size_t>(o)].imported_path = path;
  a_.objects[static_cast<size_t>(o)].imported_name = name;
  return o;
}

inline void AnswerBuilder::TypeOf(NodeId node, TypeId type, uint16_t flags) {
  gofront::GoTypeAndValue tv;
  tv.node = node;
  tv.type = type;
  tv.flags = flags;
  tvs_.emplace_back(node, tv);
}

inline void AnswerBuilder::Constant(NodeId node, TypeId type, const std::string& kind, const std::string& exact) {
  gofront::GoTypeAndValue tv;
  tv.node = node;
  tv.type = type;
  tv.flags = gofront::kGoIsValue;
  // The value is a kind and its exact text, stored as given; nothing checks that it fits the type.
  tv.value = gofront::GoConstant{kind, exact};
  tvs_.emplace_back(node, tv);
}

inline void AnswerBuilder::Def(NodeId ident, ObjectId object) { a_.info.defs.emplace_back(ident, object); }
inline void AnswerBuilder::Use(NodeId ident, ObjectId object) { a_.info.uses.emplace_back(ident, object); }
inline void AnswerBuilder::Select(NodeId selector, ObjectId object, gofront::GoSelectionKind kind) {
  gofront::GoSelection s;
  s.node = selector;
  s.kind = kind;
  s.object = object;
  // Copied from the object, so a selection has the type of the field or method it selects.
  s.type = a_.Object(object).type;
  a_.info.selections.push_back(s);
}
inline void AnswerBuilder::Implicit(NodeId clause, ObjectId object) { a_.info.implicits.emplace_back(clause, object); }

inline NodeId AnswerBuilder::Var(const std::string& name, TypeId type, ObjectId object) {
  // Without an object each call makes a different variable, even for the same name. To write x
  // twice and mean one variable, pass the same object both times.
  if (object == kNoId) object = Object(GoObjectKind::Var, name, type);
  NodeId id = Ident(name);
  // Recorded as a use, not a definition; an identifier that declares the variable needs Def
  // instead.
  Use(id, object);
  TypeOf(id, type, gofront::kGoIsValue | gofront::kGoAddressable);
  return id;
}

// Rebuilds all tables from the collected records, so it may be called again after more nodes or
// records were added. The reference is to the builder's own answer: it must not outlive the
// builder, and tables read before a later addition are out of date until the next call.
inline const gofront::GoAnswer& AnswerBuilder::Answer() {
  const size_t n = a_.nodes.size();
  a_.info.types.clear();
  a_.info.types_by_node.assign(n, kNoId);
  a_.info.def_by_node.assign(n, kNoId);
  a_.info.use_by_node.assign(n, kNoId);
  a_.info.selection_by_node.assign(n, kNoId);
  a_.info.implicit_by_node.assign(n, kNoId);
  for (auto& [node, tv] : tvs_) {
    // The index is the size before the append. If a node has several records, all of them stay in
    // the list but the table points to the last.
    a_.info.types_by_node[static_cast<size_t>(node)] = static_cast<int32_t>(a_.info.types.size());
    a_.info.types.push_back(tv);
  }
  for (auto& [node, o] : a_.info.defs) a_.info.def_by_node[static_cast<size_t>(node)] = o;
  for (auto& [node, o] : a_.info.uses) a_.info.use_by_node[static_cast<size_t>(node)] = o;
  for (size_t i = 0; i < a_.info.selections.size(); ++i) {
    a_.info.selection_by_node[static_cast<size_t>(a_.info.selections[i].node)] = static_cast<int32_t>(i);
  }
  for (auto& [node, o] : a_.info.implicits) a_.info.implicit_by_node[static_cast<size_t>(node)] = o;
  // The node made last becomes the root, so a test that cares about the root must make its
  // outermost node last.
  if (!a_.files.empty() && !a_.nodes.empty()) a_.files[0].root = static_cast<NodeId>(n - 1);
  return a_;
}

// ---------------------------------------------------------------- rendering

inline std::string RenderType(const SemanticType& t) {
  // An unset sign counts as signed, so 8 bits without a sign print as "int8". Other kinds print
  // without a width: a 32 bit and a 64 bit float look the same here.
  if (t.Kind == "integer") return (t.Signed.value_or(true) ? "int" : "uint") + std::to_string(t.Bits);
  return t.Kind;
}

inline std::string RenderArgs(const std::vector<SemanticArgument>& args) {
  std::string out;
  for (size_t i = 0; i < args.size(); ++i) {
    if (i) out += ", ";
    out += args[i].Missing ? "_missing" : Render(args[i].Value.get());
  }
  return out;
}

inline std::string Render(const SemanticExpression* e) {
  // Lets callers pass optional children without checking them first.
  if (e == nullptr) return "<none>";
  const std::string& k = e->Kind;
  if (k == "identifier") return e->Name;
  if (k == "literal") return e->LiteralKind + ":" + e->Text;
  if (k == "typed_operation") {
    // Read without a check, so an expression of this kind must carry its operation.
    const SemanticOperation& op = *e->TypedOperation;
    std::string out = op.Name + "<" + RenderType(op.Type) + ">";
    // The text and the argument list appear only when not empty, so an operation with neither ends
    // after its type, as in "name<int8>".
    if (!op.Text.empty()) out += ":" + op.Text;
    if (!e->Arguments.empty()) out += "(" + RenderArgs(e->Arguments) + ")";
    return out;
  }
  if (k == "call") return Render(e->Value.get()) + "(" + RenderArgs(e->Arguments) + ")";
  // Parentheses are always written, so the shape of the tree can be read off: "((a + b) * c)" and
  // "(a + (b * c))" differ. Unary operators get none.
  if (k == "binary") return "(" + Render(e->Left.get()) + " " + e->Operator + " " + Render(e->Right.get()) + ")";
  if (k == "unary") return e->Operator + Render(e->Value.get());
  if (k == "index") return Render(e->Value.get()) + "[" + RenderArgs(e->Arguments) + "]";
  if (k == "slice") return Render(e->Value.get()) + "[slice " + RenderArgs(e->Arguments) + "]";
  if (k == "member") return Render(e->Value.get()) + "." + e->Name;
  if (k == "aggregate") return "{" + RenderArgs(e->Arguments) + "}";
  if (k == "type") return "type:" + e->Name + "(" + RenderArgs(e->Arguments) + ")";
  if (k == "function") {
    std::string params;
    for (const SemanticParameter& p : e->Function->Parameters) params += (params.empty() ? "" : ", ") + p.Name;
    // Continues with the statement form of Render, which in turn renders expressions, so closures
    // nested in bodies print in full.
    return "func(" + params + ") " + (e->Function->Body ? Render(*e->Function->Body) : "<no body>");
  }
  // A kind without a form of its own prints just its name in angle brackets; its children are left
  // out.
  return "<" + k + ">";
}

inline std::string Render(const SemanticStatement& s) {
  const std::string& k = s.Kind;
  // Joins statements with "; ", each rendered by this same function.
  auto list = [](const std::vector<SemanticStatement>& v) {
    std::string out;
    for (size_t i = 0; i < v.size(); ++i) out += (i ? "; " : "") + Render(v[i]);
    return out;
  };
  std::string out;
  if (k == "assign") {
    out = s.Name + " <- " + Render(s.Expression.get());
  } else if (k == "expression") {
    out = Render(s.Expression.get());
  } else if (k == "block") {
    // Only the presence of the attribute counts, not its value. It turns "block[...]" into
    // "tblock[...]", so a test sees which scopes carry it.
    auto it = s.Attributes.find("synthetic_scope");
    out = std::string(it != s.Attributes.end() ? "tblock" : "block") + "[" + list(s.Statements) + "]";
  } else if (k == "while") {
    // Without a body the space after the condition remains at the end of the text; expected
    // strings must include it.
    out = "while " + Render(s.Condition.get()) + " " + (s.Body ? Render(*s.Body) : "");
  } else if (k == "for") {
    out = "for " + s.Name + " in " + Render(s.Sequence.get()) + " " + (s.Body ? Render(*s.Body) : "");
  } else if (k == "if") {
    out = "if " + Render(s.Condition.get()) + " " + (s.Then ? Render(*s.Then) : "") +
          (s.Else ? " else " + Render(*s.Else) : "");
  } else if (k == "return") {
    out = s.Expression ? "return " + Render(s.Expression.get()) : "return";
  } else if (k == "switch") {
    // The cases are the statements of the switch, each rendered by the branches below.
    out = "switch " + Render(s.Condition.get()) + " [" + list(s.Statements) + "]";
  } else if (k == "switch_case" || k == "select_case") {
    std::string patterns;
    for (const SemanticExpression& p : s.Patterns) patterns += (patterns.empty() ? "" : ", ") + Render(&p);
    // The case's own statements follow the patterns after a bar, apart from its body: patterns a
    // and b with one statement s and an empty block give "switch_case(a, b | s) block[]".
    out = k + "(" + patterns + (s.Statements.empty() ? "" : " | " + list(s.Statements)) + ") " +
          (s.Body ? Render(*s.Body) : "");
  } else if (k == "switch_default" || k == "select_default") {
    out = k + " " + (s.Body ? Render(*s.Body) : "");
  } else {
    // Other statements print as their bare kind, so anything they contain is not compared.
    out = k.empty() ? "<none>" : k;
  }
  return out;
}

}  // namespace qm::gotest
