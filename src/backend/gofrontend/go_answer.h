// What the Go helper answers for one file: the records a lowerer walks.
//
// The helper (tools/go-helper) parses the file with the Go parser, gathers the
// files of its package, type-checks them with the Go type checker and answers
// with everything the C++ side needs, as plain records:
//
// * the parse error, or every checked file (the requested file first, then
//   its siblings in name order) as one flat list of syntax nodes. A node's id
//   is its index in `GoAnswer::nodes`; ids are given in pre-order, file by
//   file, so a child's id is always greater than its parent's. Each node
//   carries its `*ast.` type name, its raw positions (`pos`, `end`: the
//   parser's position numbers, shared by all files of the answer), its start
//   and end after line directives (file name, byte offset, line, column), its
//   children by Go field name (single fields and list fields, in the order the
//   Go struct declares them; a nil child is absent), its token fields ("Op",
//   "Tok", "Kind", "Dir"), its text fields ("Name", "Value"), its boolean
//   fields that are true ("Slice3", "Implicit", "Incomplete") and its other
//   non-zero position fields ("Ellipsis", "Lbrace", ...).
// * the checker's record by node id (`GoInfo`): the type and value of each
//   expression (constants as kind and exact text), the object each identifier
//   defines and uses, the selection of each selector, the implicit objects
//   (type-switch clauses, imports without a name, unnamed parameters);
// * the objects and the type graph those records reach, by id (index), in
//   first-reached order; references between them are ids;
// * the package context: package name, resolved source path, module root and
//   path, the package's file names, the build context.
//
// Every id in a decoded answer is in range (`kNoId` where absent), so a
// lowerer indexes without further checks. Lists the helper made from Go maps
// follow node order; objects and types follow the order in which a walk of the
// nodes in id order first reaches them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/json.h"
#include "support/result.h"

namespace qm::gofront {

using NodeId = int32_t;
using ObjectId = int32_t;
using TypeId = int32_t;
inline constexpr int32_t kNoId = -1;

// ------------------------------------------------------------------ syntax

enum class GoAst : uint8_t {
#define QM_GO_AST(name) name,
#include "backend/gofrontend/go_ast_kinds.def"
#undef QM_GO_AST
};

// "*ast.CallExpr" for GoAst::CallExpr.
std::string_view GoAstName(GoAst kind);
// The kind of a "*ast." type name; none for an unknown name.
std::optional<GoAst> GoAstFromName(std::string_view name);

// A position after line directives. `file` indexes `GoAnswer::position_files`
// (kNoId for a node without a position); lines and columns are 1-based,
// columns count bytes.
struct GoPosition {
  int32_t file = kNoId;
  int64_t offset = 0;
  int32_t line = 0;
  int32_t column = 0;
  bool valid() const { return file != kNoId; }
};

struct GoNode {
  GoAst kind = GoAst::BadExpr;
  std::string type;  // "*ast.CallExpr"
  int64_t pos = 0;   // raw position numbers; 0: none
  int64_t end = 0;
  GoPosition start;  // of pos; `stop.file` is the start's file name index
  GoPosition stop;   // of end
  NodeId parent = kNoId;
  std::vector<std::pair<std::string, NodeId>> fields;               // single children
  std::vector<std::pair<std::string, std::vector<NodeId>>> lists;   // list children
  std::vector<std::pair<std::string, std::string>> tokens;          // "Op" -> "+"
  std::vector<std::pair<std::string, std::string>> texts;           // "Name" -> "x"
  std::vector<std::string> flags;                                   // true booleans
  std::vector<std::pair<std::string, int64_t>> positions;           // other positions

  bool Is(GoAst k) const { return kind == k; }
  // The child in a single field; kNoId when nil or not a field of this node.
  NodeId Child(std::string_view field) const;
  // The children of a list field; empty when nil or not a field of this node.
  const std::vector<NodeId>& List(std::string_view field) const;
  // A token field's text ("+", "=", "STRING", "send"); empty when absent.
  std::string_view Token(std::string_view field) const;
  // A text field ("Name", "Value"); empty when absent.
  std::string_view Text(std::string_view field) const;
  bool Flag(std::string_view field) const;
  // A position field's raw number; 0 when absent (token.NoPos).
  int64_t PositionOf(std::string_view field) const;
};

struct GoImport {
  NodeId spec = kNoId;  // the *ast.ImportSpec
  std::string path;     // unquoted path; empty when it does not unquote
  std::string error;    // why the path literal does not unquote
};

struct GoFile {
  std::string name;           // the name the file was parsed under
  NodeId root = kNoId;        // its *ast.File node
  std::string package_name;   // from the package clause
  std::string package_file;   // file name of the package keyword, line directives applied
  std::vector<GoImport> imports;  // in file order, duplicates kept
};

// ------------------------------------------------------------------ checker

// A constant value: kind "bool", "string", "int", "float", "complex" or
// "unknown"; `exact` is the checker's exact text (decimal integers, "n/d"
// fractions in lowest terms, hexadecimal-mantissa floats of extreme
// magnitude, Go-quoted strings, "true"/"false"). `float64` is a float
// constant's nearest float64 in its shortest text ("1e+20", "0.1"), empty
// beyond float64's range.
struct GoConstant {
  std::string kind;
  std::string exact;
  std::string float64;
};

// Flags of a recorded expression, as the checker's TypeAndValue answers them.
enum GoValueFlag : uint16_t {
  kGoIsVoid = 1 << 0,
  kGoIsType = 1 << 1,
  kGoIsBuiltin = 1 << 2,
  kGoIsValue = 1 << 3,
  kGoIsNil = 1 << 4,
  kGoAddressable = 1 << 5,
  kGoAssignable = 1 << 6,
  kGoHasOk = 1 << 7,
};

struct GoTypeAndValue {
  NodeId node = kNoId;
  TypeId type = kNoId;
  uint16_t flags = 0;
  std::optional<GoConstant> value;  // set for constants
  bool Has(GoValueFlag f) const { return (flags & f) != 0; }
};

enum class GoSelectionKind : uint8_t { FieldVal, MethodVal, MethodExpr };

struct GoSelection {
  NodeId node = kNoId;  // the *ast.SelectorExpr
  GoSelectionKind kind = GoSelectionKind::FieldVal;
  TypeId recv = kNoId;
  ObjectId object = kNoId;
  TypeId type = kNoId;
  std::vector<int32_t> index;
  bool indirect = false;
};

// The checker's maps by node id. The lists hold the recorded entries in node
// order; the `*_by_node` tables give, per node id, the entry or kNoId.
struct GoInfo {
  std::vector<GoTypeAndValue> types;
  std::vector<std::pair<NodeId, ObjectId>> defs;       // object kNoId: recorded as nil
  std::vector<std::pair<NodeId, ObjectId>> uses;
  std::vector<GoSelection> selections;
  std::vector<std::pair<NodeId, ObjectId>> implicits;

  std::vector<int32_t> types_by_node;       // index into `types`
  std::vector<ObjectId> def_by_node;
  std::vector<ObjectId> use_by_node;
  std::vector<int32_t> selection_by_node;   // index into `selections`
  std::vector<ObjectId> implicit_by_node;
};

enum class GoObjectKind : uint8_t { Var, Func, Const, TypeName, PkgName, Label, Builtin, Nil };

// Where an object was declared: the universe, the package's scope, a file's
// scope (imported package names), a local scope, or no scope (fields,
// methods, parameters of signatures).
enum class GoScope : uint8_t { None, Universe, Package, File, Local };

struct GoObject {
  GoObjectKind kind = GoObjectKind::Var;
  std::string name;
  bool has_package = false;
  std::string package_path;
  std::string package_name;
  int64_t pos = 0;        // raw position number (the declaring package's numbering)
  GoPosition position;    // valid only for objects of the checked files
  TypeId type = kNoId;
  GoScope scope = GoScope::None;
  bool exported = false;
  // Var
  bool is_field = false;
  bool embedded = false;
  // Const
  std::optional<GoConstant> value;
  // PkgName: the imported package
  std::string imported_path;
  std::string imported_name;
  // TypeName
  bool is_alias = false;
};

enum class GoTypeClass : uint8_t {
  Basic, Pointer, Slice, Array, Map, Chan, Struct, Tuple, Signature, Interface, Named, TypeParam, Union
};

// The basic kinds in the checker's order; byte and rune are Uint8 and Int32.
enum class GoBasicKind : uint8_t {
  Invalid, Bool, Int, Int8, Int16, Int32, Int64, Uint, Uint8, Uint16, Uint32, Uint64, Uintptr,
  Float32, Float64, Complex64, Complex128, String, UnsafePointer,
  UntypedBool, UntypedInt, UntypedRune, UntypedFloat, UntypedComplex, UntypedString, UntypedNil
};

// The checker's basic-type properties.
enum GoBasicInfo : uint8_t {
  kGoIsBoolean = 1 << 0,
  kGoIsInteger = 1 << 1,
  kGoIsUnsigned = 1 << 2,
  kGoIsFloat = 1 << 3,
  kGoIsComplex = 1 << 4,
  kGoIsString = 1 << 5,
  kGoIsUntyped = 1 << 6,
};

enum class GoChanDir : uint8_t { Both, Send, Recv };

struct GoUnionTerm {
  bool tilde = false;
  TypeId type = kNoId;
};

struct GoType {
  GoTypeClass cls = GoTypeClass::Basic;
  std::string text;  // the checker's type text, named types qualified by package path
  // Basic
  GoBasicKind basic = GoBasicKind::Invalid;
  uint8_t basic_info = 0;
  std::string basic_name;  // "int", "byte", "untyped int", "invalid type"
  // Pointer, Slice, Array, Chan: element; Map: value
  TypeId elem = kNoId;
  TypeId key = kNoId;       // Map
  int64_t length = 0;       // Array
  GoChanDir dir = GoChanDir::Both;
  // Struct
  std::vector<ObjectId> fields;
  std::vector<std::string> tags;
  // Tuple
  std::vector<ObjectId> vars;
  // Signature
  ObjectId recv = kNoId;
  std::vector<ObjectId> params;
  std::vector<ObjectId> results;
  bool variadic = false;
  std::vector<TypeId> type_params;       // Signature, Named
  std::vector<TypeId> recv_type_params;  // Signature
  // Interface: the methods declared in it (checker order) and the embedded
  // types in source order. Named: the declared methods, listed only for
  // types of the checked package.
  std::vector<ObjectId> methods;
  std::vector<TypeId> embedded;
  // Named, TypeParam
  ObjectId object = kNoId;
  TypeId underlying = kNoId;  // Named
  TypeId origin = kNoId;      // Named: the generic type of an instance, else itself
  std::vector<TypeId> type_args;
  int32_t index = 0;          // TypeParam
  TypeId constraint = kNoId;  // TypeParam
  // Union
  std::vector<GoUnionTerm> terms;

  bool IsBasic(uint8_t info) const { return cls == GoTypeClass::Basic && (basic_info & info) != 0; }
};

// ------------------------------------------------------------------ context

struct GoPackageContext {
  std::string package_name;   // the requested file's package clause
  std::string source_path;    // the resolved path of the requested file
  std::string module_root;    // empty when no go.mod with a module line was found
  std::string module_path;
  bool module_resolved = false;
  // The package's file names: the files checked together, by the file name
  // of their package keyword, sorted; when none, the module root's .go files.
  std::vector<std::string> files;
  std::string goos;           // "windows"
  std::string goarch;         // "amd64"
  std::vector<std::string> build_tags;  // in order; empty: none
};

// ------------------------------------------------------------------ answer

struct GoAnswer {
  // Set when the parser rejected the requested file; then only `context`
  // (and nothing else) is filled.
  std::string parse_error;

  std::vector<std::string> position_files;  // file names of GoPosition::file
  std::vector<GoFile> files;                // requested file first, then siblings
  std::vector<GoNode> nodes;

  bool build_constrained = false;  // the text holds "//go:build" or "// +build"
  bool typechecked = false;        // the checker ran
  bool bodies_skipped = false;     // it ran without function bodies
  std::string type_error;          // its first error; empty when none
  bool boundary_error = false;     // that error is one lowering tolerates

  GoInfo info;
  std::vector<GoObject> objects;
  std::vector<GoType> types;
  GoPackageContext context;

  bool parsed() const { return parse_error.empty(); }
  const GoNode& Node(NodeId id) const { return nodes[static_cast<size_t>(id)]; }
  const GoObject& Object(ObjectId id) const { return objects[static_cast<size_t>(id)]; }
  const GoType& Type(TypeId id) const { return types[static_cast<size_t>(id)]; }
  // The requested file's *ast.File node; kNoId after a parse error.
  NodeId Root() const { return files.empty() ? kNoId : files.front().root; }
  std::string_view FileName(const GoPosition& p) const;

  // The checker's records of a node; null / kNoId when it recorded none.
  const GoTypeAndValue* TypeAndValueOf(NodeId node) const;
  TypeId TypeOf(NodeId node) const;
  ObjectId DefOf(NodeId node) const;
  ObjectId UseOf(NodeId node) const;
  // The defined object, else the used one.
  ObjectId ObjectOf(NodeId node) const;
  const GoSelection* SelectionOf(NodeId node) const;
  ObjectId ImplicitOf(NodeId node) const;
};

// Decodes the "answer" object of a helper response. Every reference is
// checked: ids out of range, a node with two parents or a child numbered
// before its parent, an unknown node type, class or kind are errors naming
// the place ("go answer: nodes[12].fields.X: node id 99 out of range").
Result<GoAnswer> DecodeGoAnswer(const json::Value& answer);
// The same from JSON text, parsing the large lists one element at a time.
Result<GoAnswer> DecodeGoAnswerText(std::string_view text);
// A helper's answer frame: {"answer": {...}}, or {"error": "go helper: ..."}
// whose text is returned as the error.
Result<GoAnswer> DecodeGoAnswerFrame(std::string_view payload);

}  // namespace qm::gofront
