/*
 * Turns the checked syntax nodes of one Go file into a SemanticProgram whose UniversalAST carries
 * the result. nativeGoProgramFromAnswer first turns away parse failures, over-deep trees and
 * checker errors it does not tolerate. Assembly then sorts the top-level declarations, lowers them
 * through the caller's seams into one root block, and numbers, profiles and packages that block.
 * The seams share one lowerer state, so its name tables and function bindings are filled before
 * any body is lowered, and the failures it holds are read once lowering is over. StructKeyFinder
 * fills one of those tables: the identifiers that are field keys in struct literals, not values.
 */
#include "backend/gofrontend/go_assembly.h"

#include <algorithm>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "backend/frontend/frontend_facts.h"
#include "backend/frontend/modern_frontend.h"
#include "backend/gofrontend/go_facts.h"
#include "backend/gofrontend/go_program.h"
#include "backend/model/statement.h"
#include "backend/semantic/feature_profile.h"
#include "backend/semantic/new_program.h"
#include "backend/semantic/semantic_walk.h"
#include "backend/semantic/tree_document.h"
#include "backend/uast/surface.h"
#include "support/format.h"

namespace qm {

using gofront::GoAnswer;
using gofront::GoAst;
using gofront::GoNode;
using gofront::GoObjectKind;
using gofront::GoType;
using gofront::GoTypeClass;
using gofront::kNoId;
using gofront::NodeId;
using gofront::ObjectId;
using gofront::TypeId;

namespace {

// The node ids of the requested file: from its root up to the next file's.
std::pair<NodeId, NodeId> requestedFileRange(const GoAnswer& answer) {
  // The range is half open and relies on ids running file by file: roots at 0 and 40 give {0, 40}.
  // Without a root it is {0, 0}, so a loop over it does nothing.
  const NodeId root = answer.Root();
  if (root == kNoId) return {0, 0};
  NodeId end = static_cast<NodeId>(answer.nodes.size());
  if (answer.files.size() > 1 && answer.files[1].root != kNoId) end = answer.files[1].root;
  return {root, end};
}

// An empty result means "not a plain identifier", which callers test instead of the node kind: a
// literal key such as 1 or "a" comes back empty.
std::string_view identName(const GoAnswer& answer, NodeId id) {
  if (id == kNoId || !answer.Node(id).Is(GoAst::Ident)) return {};
  return answer.Node(id).Text("Name");
}

// The underlying type: a defined type's underlying type, else itself.
TypeId underlyingType(const GoAnswer& answer, TypeId type) {
  // The hop bound ends the walk even if named types refer to each other in a circle. A valid id
  // never turns into kNoId here, so callers that checked their input may index with the result.
  for (int hops = 0; type != kNoId && hops < 64; ++hops) {
    const GoType& t = answer.Type(type);
    if (t.cls != GoTypeClass::Named || t.underlying == kNoId || t.underlying == type) return type;
    type = t.underlying;
  }
  return type;
}

// ---------------------------------------------------------------- struct field keys

class StructKeyFinder {
 public:
  // Sibling files are scanned too, so a literal in the requested file still resolves when its type
  // is declared in another file of the package.
  explicit StructKeyFinder(const GoAnswer& answer) : a_(answer) {
    // The written type of every type specification of the checked files; a
    // later one of the same name replaces an earlier one.
    for (NodeId id = 0; id < static_cast<NodeId>(a_.nodes.size()); ++id) {
      const GoNode& n = a_.Node(id);
      if (!n.Is(GoAst::TypeSpec)) continue;
      const std::string_view name = identName(a_, n.Child("Name"));
      if (!name.empty() && n.Child("Type") != kNoId) typeSpecs_[std::string(name)] = n.Child("Type");
    }
  }

  // The result is the union of two passes. The syntactic pass needs no checker record, so it still
  // works after a tolerated type error; the checker pass reaches types that are not written out in
  // these files, such as imported structs. The set is moved out, so a finder is good for one call.
  std::set<NodeId> Run() {
    const auto [from, to] = requestedFileRange(a_);
    for (NodeId id = from; id < to; ++id) {
      const GoNode& lit = a_.Node(id);
      if (!lit.Is(GoAst::CompositeLit)) continue;
      markBySyntax(lit);
      markByChecker(id, lit);
    }
    return std::move(keys_);
  }

 private:
  // The composite literal a literal is an element of (directly or as the
  // value of a key), or kNoId when it stands anywhere else.
  NodeId enclosingLiteral(NodeId lit) const {
    // In []P{{X: 1}} the inner literal's parent is the outer literal itself; in map[string]P{"a":
    // {X: 1}} a KeyValueExpr stands between them and is stepped over.
    const NodeId parent = a_.Node(lit).parent;
    if (parent == kNoId) return kNoId;
    if (a_.Node(parent).Is(GoAst::KeyValueExpr)) {
      const NodeId outer = a_.Node(parent).parent;
      return outer != kNoId && a_.Node(outer).Is(GoAst::CompositeLit) ? outer : kNoId;
    }
    return a_.Node(parent).Is(GoAst::CompositeLit) ? parent : kNoId;
  }

  // The written type of a literal, or the one its place implies.
  NodeId syntacticType(NodeId lit) const {
    // Each step goes to an enclosing literal, so the chain ends.
    std::vector<NodeId> chain;
    // Climbs to the nearest literal with a written type, collecting the untyped ones innermost
    // first. For [][]P{{{X: 1}}} the chain is the innermost literal, then the middle one, and the
    // type found is [][]P. Walking back, the middle literal gets []P and the innermost gets P.
    NodeId at = lit;
    while (at != kNoId && a_.Node(at).Child("Type") == kNoId) {
      chain.push_back(at);
      at = enclosingLiteral(at);
      if (at == kNoId) return kNoId;
    }
    if (at == kNoId) return kNoId;
    NodeId type = a_.Node(at).Child("Type");
    // Walk back down: each literal of the chain takes its type from the
    // enclosing literal's type.
    for (auto it = chain.rbegin(); it != chain.rend() && type != kNoId; ++it) {
      // The parent exists for each literal in the chain, because the climb only went on after
      // finding an enclosing literal through it.
      const NodeId parent = a_.Node(*it).parent;
      if (a_.Node(parent).Is(GoAst::KeyValueExpr)) {
        const NodeId structType = resolveStruct(type);
        type = structType == kNoId ? kNoId
                                   : fieldTypeExpr(structType, identName(a_, a_.Node(parent).Child("Key")));
      } else {
        // Go's syntax tree uses ArrayType for slices as well as arrays, so both give their element
        // type here. A declared name such as Ps for []P is not followed; the checker pass covers
        // it through the underlying type.
        NodeId t = type;
        while (t != kNoId && a_.Node(t).Is(GoAst::ParenExpr)) t = a_.Node(t).Child("X");
        type = (t != kNoId && a_.Node(t).Is(GoAst::ArrayType)) ? a_.Node(t).Child("Elt") : kNoId;
      }
    }
    return type;
  }

  // The struct type a type expression resolves to, through parentheses,
  // pointers, instantiations and declared names (each name once).
  NodeId resolveStruct(NodeId type) const {
    // The names already visited stop circular declarations: with type A B and type B A, the second
    // visit to A returns kNoId instead of looping.
    std::set<std::string_view> seen;
    while (type != kNoId) {
      const GoNode& n = a_.Node(type);
      switch (n.kind) {
        case GoAst::StructType:
          return type;
        case GoAst::ParenExpr:
        case GoAst::StarExpr:
        case GoAst::IndexExpr:
        case GoAst::IndexListExpr:
          // A pointer is looked through because Go lets []*P{{X: 1}} leave out &P. For Pair[int],
          // the X child is the generic name Pair, whose declaration is then looked up.
          type = n.Child("X");
          break;
        case GoAst::Ident: {
          const std::string_view name = n.Text("Name");
          auto it = typeSpecs_.find(std::string(name));
          if (it == typeSpecs_.end() || !seen.insert(name).second) return kNoId;
          type = it->second;
          break;
        }
        default:
          return kNoId;
      }
    }
    return kNoId;
  }

  // The written type of the field `name` of a struct type; kNoId when none.
  NodeId fieldTypeExpr(NodeId structType, std::string_view name) const {
    // A field line such as A, B int is one field node with two names, and either name finds the
    // same type. An embedded field has no names in the syntax, so it is not found here; the
    // checker pass matches it by its object's name.
    if (name.empty()) return kNoId;
    for (NodeId field : fieldsOf(structType)) {
      for (NodeId fieldName : a_.Node(field).List("Names")) {
        if (identName(a_, fieldName) == name) return a_.Node(field).Child("Type");
      }
    }
    return kNoId;
  }

  std::vector<NodeId> fieldsOf(NodeId structType) const {
    // The struct's "Fields" child is a field-list node, and the fields themselves are in that
    // node's "List".
    const NodeId list = a_.Node(structType).Child("Fields");
    if (list == kNoId) return {};
    return a_.Node(list).List("List");
  }

  // The literal must be the element inside the answer's node list, not a copy, since its id is
  // computed from its address.
  void markBySyntax(const GoNode& lit) {
    // The literal's own id is its position in the node list.
    const NodeId id = static_cast<NodeId>(&lit - a_.nodes.data());
    const NodeId structType = resolveStruct(syntacticType(id));
    if (structType == kNoId) return;
    for (NodeId element : lit.List("Elts")) {
      const GoNode& e = a_.Node(element);
      if (!e.Is(GoAst::KeyValueExpr)) continue;
      const NodeId key = e.Child("Key");
      const std::string_view name = identName(a_, key);
      // The key's node id is recorded, not its name: in P{X: X} the left X is a field key while
      // the right one stays an ordinary value.
      if (!name.empty() && fieldTypeExpr(structType, name) != kNoId) keys_.insert(key);
    }
  }

  // The checked type of a literal, or the one its place implies.
  TypeId checkedType(NodeId lit) const {
    // Same climb and descent as syntacticType, but on checker types: it stops at the first literal
    // that has a record, which may be the literal itself, with an empty chain.
    std::vector<NodeId> chain;
    NodeId at = lit;
    TypeId type = kNoId;
    while (at != kNoId) {
      type = a_.TypeOf(at);
      if (type != kNoId) break;
      chain.push_back(at);
      at = enclosingLiteral(at);
      if (at == kNoId) return kNoId;
    }
    if (at == kNoId) return kNoId;
    for (auto it = chain.rbegin(); it != chain.rend() && type != kNoId; ++it) {
      const NodeId parent = a_.Node(*it).parent;
      // The loop condition keeps type valid here, and underlyingType keeps it so, which makes this
      // lookup in range on each round.
      const GoType& u = a_.Type(underlyingType(a_, type));
      if (a_.Node(parent).Is(GoAst::KeyValueExpr)) {
        // For map[string]P{"a": {X: 1}} with no record on the inner literal, the outer map type
        // yields its value type P.
        if (u.cls == GoTypeClass::Map) {
          type = u.elem;
        } else if (u.cls == GoTypeClass::Struct) {
          type = structFieldType(u, identName(a_, a_.Node(parent).Child("Key")));
        } else {
          type = kNoId;
        }
      } else {
        type = (u.cls == GoTypeClass::Slice || u.cls == GoTypeClass::Array) ? u.elem : kNoId;
      }
    }
    return type;
  }

  TypeId structFieldType(const GoType& s, std::string_view name) const {
    if (name.empty()) return kNoId;
    for (ObjectId field : s.fields) {
      if (field != kNoId && a_.Object(field).name == name) return a_.Object(field).type;
    }
    return kNoId;
  }

  // Only a type whose underlying type is a struct marks keys, so the identifier k in a map literal
  // {k: 1} stays a value. A type recorded as a pointer marks nothing here; resolveStruct is the
  // one that looks through pointers.
  void markByChecker(NodeId id, const GoNode& lit) {
    const TypeId type = checkedType(id);
    if (type == kNoId) return;
    const GoType& u = a_.Type(underlyingType(a_, type));
    if (u.cls != GoTypeClass::Struct) return;
    for (NodeId element : lit.List("Elts")) {
      const GoNode& e = a_.Node(element);
      if (!e.Is(GoAst::KeyValueExpr)) continue;
      const NodeId key = e.Child("Key");
      const std::string_view name = identName(a_, key);
      if (name.empty()) continue;
      for (ObjectId field : u.fields) {
        if (field != kNoId && a_.Object(field).name == name) {
          keys_.insert(key);
          break;
        }
      }
    }
  }

  // Held by reference, so the answer must outlive the finder.
  const GoAnswer& a_;
  // Type name to the node of its written type expression, not to the TypeSpec itself.
  std::map<std::string, NodeId> typeSpecs_;
  std::set<NodeId> keys_;
};

// ---------------------------------------------------------------- assembly

struct Declarations {
  // The const and var declarations in file order. Constants are kept here too and dropped later by
  // appendGlobals.
  std::vector<NodeId> globals;
  // A Go file may declare init several times, so these are a list; file order is also the order in
  // which they are called.
  std::vector<NodeId> initializers;
  std::optional<NodeId> main;
  // Kept in file order for the helper bindings; their definitions are emitted in the order that
  // orderFunctions returns.
  std::vector<NodeId> helpers;
};

std::shared_ptr<SemanticExpression> literal(std::string kind, std::string text,
                                            const std::shared_ptr<SemanticSourceSpan>& span) {
  // The span is copied, so the literal does not share its source object with the statement it
  // belongs to. Without a span, Source stays unset.
  auto e = std::make_shared<SemanticExpression>();
  e->Kind = "literal";
  e->LiteralKind = std::move(kind);
  e->Text = std::move(text);
  if (span) e->Source = std::make_shared<SemanticSourceSpan>(*span);
  return e;
}

// Builds one program from one answer. Run moves the import list and fills the lowerer's tables as
// it goes, so an instance serves a single call.
class Assembly {
 public:
  Assembly(std::string_view filename, std::string_view source, DiagnosticContext* diagnostics, const GoAnswer& answer,
           const GoLoweringSeams& seams, std::vector<std::string> imports)
      : source_(source), answer_(answer), imports_(std::move(imports)) {
    // The lowerer keeps a pointer to the answer, which must stay alive until Run returns.
    L_.answer = &answer;
    L_.diagnostics = diagnostics;
    L_.filename = filename;
    L_.seams = seams;
    // A separate seam for main's body is optional; without one, the general statement seam lowers
    // it.
    if (!L_.seams.mainBody) L_.seams.mainBody = L_.seams.stmt;
  }

  Result<std::shared_ptr<SemanticProgram>> Run() {
    const NodeId file = answer_.Root();
    // Relies on the caller having checked that the answer has at least one file and a root.
    const std::string packageName = answer_.files.front().package_name;

    // 1-2. Name tables and the lowerer.
    L_.structFieldKeys = nativeGoStructLiteralFieldKeys(answer_);
    L_.packageValueNames = nativeGoPackageValueNames(answer_);
    L_.packageImports = nativeGoImportNames(answer_);

    // 3. The type table: the type names the checker defined in this package.
    std::vector<SemanticTypeDefinition> typeTable;
    if (L_.seams.nativeGoType) {
      for (const auto& [node, object] : answer_.info.defs) {
        if (object == kNoId) continue;
        const gofront::GoObject& o = answer_.Object(object);
        if (o.kind != GoObjectKind::TypeName || !o.has_package || o.package_name != packageName) continue;
        // The ID 0 is a placeholder; step 18 numbers the entries from 1 in this order, which is
        // the node order of the definitions.
        typeTable.push_back(SemanticTypeDefinition{0, L_.seams.nativeGoType(L_, o.type)});
      }
    }

    // 6. Sort the top-level declarations.
    Declarations decls;
    Error declarationError;
    // Counts functions with a body in file order, init and main included: a file declaring add,
    // init and main gets native_function_0, native_function_1 and native_function_2. The bindings
    // are complete before any body is lowered, so a call may refer to a function declared further
    // down.
    int numbered = 0;
    for (NodeId decl : answer_.Node(file).List("Decls")) {
      const GoNode& d = answer_.Node(decl);
      const std::string_view tok = d.Token("Tok");
      if (d.Is(GoAst::GenDecl) && tok == "import") continue;
      if (L_.seams.complete()) {
        if (d.Is(GoAst::GenDecl) && tok == "type") continue;
        if (d.Is(GoAst::GenDecl) && (tok == "const" || tok == "var")) {
          decls.globals.push_back(decl);
          continue;
        }
        // A function declared without a body, which Go allows for code implemented elsewhere,
        // fails this test and is refused below.
        if (d.Is(GoAst::FuncDecl) && d.Child("Body") != kNoId) {
          const std::string binding = "native_function_" + std::to_string(numbered++);
          // Keyed by declaration, so several init functions stay apart, while the table by name
          // holds just the last of them. Later steps look bindings up here.
          L_.functionDecls[decl] = binding;
          const NodeId nameIdent = d.Child("Name");
          const std::string name(identName(answer_, nameIdent));
          if (!name.empty()) L_.functionNames[name] = binding;
          if (const ObjectId object = answer_.DefOf(nameIdent); object != kNoId) L_.functions[object] = binding;
          if (name == "init") {
            decls.initializers.push_back(decl);
          } else if (name == "main") {
            decls.main = decl;
          } else {
            decls.helpers.push_back(decl);
          }
          continue;
        }
      }
      // Until the declaration lowering is wired in, every declaration but
      // an import takes this road.
      declarationError = boundaryDeclaration(decl, "%s: unsupported native declaration (global, method, init or generic)",
                                             decl);
    }
    if (declarationError) return declarationError;

    // 7. Helpers callees first.
    GoFunctionOrder order;
    // One call gives both the emission order used in step 10 and the call graph stored in step 19.
    // Without helpers both stay empty.
    if (!decls.helpers.empty()) order = L_.seams.orderFunctions(L_, decls.helpers);

    // 8. The root block spans the whole file.
    SemanticStatement root;
    root.Kind = "block";
    root.Source = L_.span(file);

    // 9. Globals.
    Error globalError;
    // Go initialises package variables before it runs init, so these assignments precede the
    // initialiser calls of step 11 in the root block.
    for (NodeId decl : decls.globals) appendGlobals(decl, root, globalError);
    if (globalError) return globalError;

    // 10. Function definitions.
    for (NodeId decl : decls.initializers) root.Statements.push_back(L_.seams.function(L_, decl));
    for (NodeId decl : order.Order) root.Statements.push_back(L_.seams.function(L_, decl));
    if (decls.main) root.Statements.push_back(L_.seams.function(L_, *decls.main));

    // 11. The initialiser calls, in file order.
    for (NodeId decl : decls.initializers) {
      SemanticStatement call;
      call.Kind = "expression";
      call.Source = L_.span(decl);
      call.Expression = std::make_shared<SemanticExpression>();
      call.Expression->Kind = "call";
      call.Expression->Operator = "eager_left_to_right";
      call.Expression->Source = L_.span(decl);
      call.Expression->Value = std::make_shared<SemanticExpression>();
      call.Expression->Value->Kind = "identifier";
      call.Expression->Value->Name = L_.functionDecls[decl];
      root.Statements.push_back(std::move(call));
    }

    // 12. main's body once more, at top level.
    if (decls.main) {
      const NodeId body = answer_.Node(*decls.main).Child("Body");
      if (body != kNoId) {
        SemanticStatement block = L_.seams.mainBody(L_, body);
        // The statements are moved over one by one without their block, so they become direct
        // children of the root.
        for (SemanticStatement& s : block.Statements) root.Statements.push_back(std::move(s));
      }
    }

    // 13. A bound or the first lowering failure.
    if (L_.limit) return L_.limit;
    if (L_.err) return L_.err;

    // 14. Number the tree.
    QM_TRY(assignDocumentIDs(root));

    // 15. The feature profile of "go".
    std::shared_ptr<SemanticProgram> scratch = NewSemanticProgram(std::make_shared<BlockStmt>(), "eager_left_to_right");
    QM_TRY(AttachSemanticFeatureProfile(scratch.get(), "go"));

    // 16. Check the spans: strip them into a map by node id, then restore.
    SemanticDocument document = nativeGoDocument(std::move(root));
    document.SemanticFeatures = scratch->SemanticFeatures;
    {
      // The first walk fills the map and the second reads it back, so both must visit the same
      // document with its ids unchanged. An error from either ends the assembly.
      std::map<int64_t, SemanticSourceSpan> spans;
      sourceSpanVisitor collect(spans, false);
      QM_TRY(WalkSemanticDocument(&document, &collect));
      sourceSpanVisitor restore(spans, true);
      QM_TRY(WalkSemanticDocument(&document, &restore));
    }
    // The root was moved into the document for the walks, and the fact extraction needs it back.
    root = std::move(document.Root);

    // 17. Facts.
    NativeGoSemanticFacts facts = extractNativeGoSemanticFacts(root);

    // 18. The program.
    std::shared_ptr<SemanticProgram> program =
        NewSemanticProgram(std::make_shared<BlockStmt>(), "eager_left_to_right");
    program->Origin.SourceLanguage = "go";
    program->Origin.Modules = imports_;
    program->SemanticFeatures = scratch->SemanticFeatures;
    // Has to run before the table is copied into the program parts and the frontend facts, or both
    // copies would keep the placeholder 0.
    for (std::size_t i = 0; i < typeTable.size(); ++i) typeTable[i].ID = static_cast<int64_t>(i) + 1;

    // 19. Requirements, metadata, extensions.
    NativeGoProgramParts parts;
    const gofront::GoPackageContext& context = answer_.context;
    parts.Context.Package = packageName;
    parts.Context.ModuleRoot = context.module_root;
    parts.Context.ModulePath = context.module_path;
    parts.Context.ModuleResolved = context.module_resolved;
    parts.Context.Files = context.files;
    // An empty value from the helper leaves the default of the parts in place.
    if (!context.goos.empty()) parts.Context.GOOS = context.goos;
    if (!context.goarch.empty()) parts.Context.GOARCH = context.goarch;
    parts.Context.BuildTags = context.build_tags;
    parts.SemanticFacts = facts.Evidence;
    if (L_.integerFeatures) parts.IntegerFeatures = *L_.integerFeatures;
    parts.BindingTypes = L_.types;
    parts.TypeTable = typeTable;
    for (NodeId decl : decls.helpers) {
      parts.Helpers.push_back(
          NativeGoHelperBinding{std::string(identName(answer_, answer_.Node(decl).Child("Name"))), L_.functionDecls[decl]});
    }
    parts.CallGraph = std::move(order.Graph);
    if (decls.main) parts.MainBinding = L_.functionDecls[*decls.main];
    for (NodeId decl : decls.initializers) parts.Initializers.push_back(L_.functionDecls[decl]);
    // Comes before step 20, which copies the program's metadata, extensions and contracts into the
    // raw document.
    QM_TRY(setNativeGoProgramContract(*program, parts));

    // 20. Hand-off to the canonical pipeline.
    if (!facts.RawUAST) return Error::New("native Go facts have no raw UAST");
    // A reference into facts.RawUAST, so it must not be used after the reset below.
    UniversalASTDocument& raw = *facts.RawUAST;
    raw.Metadata = program->Metadata;
    raw.Extensions = program->Extensions;
    raw.Contracts = program->Contracts;
    raw.SemanticFeatures = program->SemanticFeatures;
    QM_TRY_ASSIGN(facts.Frontend, frontendSemanticFactsFromUniversalAST(&raw, nullptr));
    // Set after the assignment above, which replaces the whole Frontend value and would discard an
    // earlier table.
    facts.Frontend.TypeTable = typeTable;
    facts.RawUAST.reset();
    QM_TRY_ASSIGN(UniversalASTDocument canonical, buildNativeGoUniversalAST(facts));
    canonical.Surface = std::make_shared<UniversalASTSurface>(NewUniversalASTSurface("go", source_));
    program->UniversalAST = std::make_shared<UniversalASTDocument>(std::move(canonical));
    // The program was created with an empty block as its body; from here its content is in
    // UniversalAST alone.
    program->Body = nullptr;
    return program;
  }

 private:
  // Records a refused declaration or specification and gives its error,
  // placed at `at`.
  Error boundaryDeclaration(NodeId node, std::string_view format, NodeId at) {
    // The format needs exactly one %s, which receives the position. Recording the failure does not
    // stop anything by itself; the caller decides whether to go on.
    Error err = Error::New(Sprintf(format, L_.position(at)));
    const GoFailureNode failureNode = goFailureNode(answer_.Node(node));
    recordNativeGoBoundaryFailure(L_.diagnostics, L_.filename, &failureNode, kGoDeclarationRole,
                                  kGoDeclarationCategory, err);
    return err;
  }

  // Package variables as assignments. Package constants declare nothing
  // that runs: every use is the checker's value.
  void appendGlobals(NodeId decl, SemanticStatement& root, Error& lastError) {
    if (answer_.Node(decl).Token("Tok") == "const") return;
    for (NodeId spec : answer_.Node(decl).List("Specs")) {
      const GoNode& s = answer_.Node(spec);
      if (!s.Is(GoAst::ValueSpec)) {
        lastError = boundaryDeclaration(spec, "%s: unsupported global declaration", spec);
        continue;
      }
      const std::vector<NodeId>& names = s.List("Names");
      const std::vector<NodeId>& values = s.List("Values");
      // A specification with more values than names is refused, placed at its first name, or at
      // the specification itself if it has no names.
      if (names.empty() || values.size() > names.size()) {
        lastError = boundaryDeclaration(spec, "%s: unsupported global declaration arity",
                                        names.empty() ? spec : names.front());
        continue;
      }
      // Each name gets its own assignment, all with the span of the whole specification: var a, b
      // = 1, 2 becomes a <- 1 and b <- 2.
      for (std::size_t i = 0; i < names.size(); ++i) {
        SemanticStatement assign;
        assign.Kind = "assign";
        assign.Name = L_.seams.name(L_, names[i]);
        assign.AssignOp = "<-";
        assign.Source = L_.span(spec);
        if (i < values.size()) {
          assign.Expression = L_.seams.expr(L_, values[i]);
        } else {
          assign.Expression = valueless(names[i], assign.Source);
        }
        root.Statements.push_back(std::move(assign));
      }
    }
  }

  // What a global variable without its own value is assigned: the zero
  // value of its type; with no checker object, the null literal.
  ExprRef valueless(NodeId name, const std::shared_ptr<SemanticSourceSpan>& span) {
    const ObjectId object = answer_.DefOf(name);
    if (object == kNoId) return literal("null", "NULL", span);
    return nativeGoZeroExpression(answer_, answer_.Object(object).type, span);
  }

  std::string_view source_;
  const GoAnswer& answer_;
  std::vector<std::string> imports_;
  // State shared by the seam calls of one run: name tables and function bindings go in, while
  // binding types, integer features and failures are read back out.
  goScalarLowerer L_;
};

// Gives the first depth beyond the limit, or 0 when the file is within it. One forward pass over
// the ids replaces recursion, so measuring a very deep tree does not itself use up the stack.
int syntaxDepthOverLimit(const GoAnswer& answer) {
  const auto [from, to] = requestedFileRange(answer);
  if (from >= to) return 0;
  std::vector<int> depth(static_cast<std::size_t>(to - from), 0);
  // The file node is level 1, so its declarations are level 2 and a function's body block level 3.
  // The early return above ensures that this element exists.
  depth[0] = 1;
  for (NodeId id = from + 1; id < to; ++id) {
    const NodeId parent = answer.Node(id).parent;
    // Parents come before their children; a node of another file starts
    // at level 1.
    const int d = (parent >= from && parent < id) ? depth[static_cast<std::size_t>(parent - from)] + 1 : 1;
    depth[static_cast<std::size_t>(id - from)] = d;
    if (d > kGoSyntaxDepthLimit) return d;
  }
  return 0;
}

}  // namespace

// Reads all files because Go's package scope spans them. Only top-level declarations are visited,
// so local variables do not appear, and the blank name is left out because it cannot be referred
// to.
std::set<std::string> nativeGoPackageValueNames(const GoAnswer& answer) {
  std::set<std::string> names;
  for (const gofront::GoFile& file : answer.files) {
    if (file.root == kNoId) continue;
    for (NodeId decl : answer.Node(file.root).List("Decls")) {
      const GoNode& d = answer.Node(decl);
      if (!d.Is(GoAst::GenDecl) || (d.Token("Tok") != "var" && d.Token("Tok") != "const")) continue;
      for (NodeId spec : d.List("Specs")) {
        if (!answer.Node(spec).Is(GoAst::ValueSpec)) continue;
        for (NodeId name : answer.Node(spec).List("Names")) {
          const std::string_view text = identName(answer, name);
          if (text != "_") names.emplace(text);
        }
      }
    }
  }
  return names;
}

// Only the requested file counts, since an import name in Go is visible just in the file that
// declares it.
std::set<std::string> nativeGoImportNames(const GoAnswer& answer) {
  std::set<std::string> names;
  if (answer.files.empty()) return names;
  for (const gofront::GoImport& import : answer.files.front().imports) {
    if (!import.error.empty()) continue;
    std::string name;
    const NodeId own = import.spec == kNoId ? kNoId : answer.Node(import.spec).Child("Name");
    if (own != kNoId) {
      name = identName(answer, own);
    } else {
      // Without a name of its own, an import goes by the last part of its path: "math/rand" gives
      // rand, and "fmt", having no slash, gives fmt.
      const std::size_t slash = import.path.rfind('/');
      name = slash == std::string::npos ? import.path : import.path.substr(slash + 1);
    }
    // Blank and dot imports introduce no qualifier that could stand before a selector.
    if (name.empty() || name == "_" || name == ".") continue;
    names.insert(std::move(name));
  }
  return names;
}

std::set<NodeId> nativeGoStructLiteralFieldKeys(const GoAnswer& answer) { return StructKeyFinder(answer).Run(); }

ExprRef nativeGoZeroExpression(const GoAnswer& answer, TypeId type, const std::shared_ptr<SemanticSourceSpan>& span) {
  // A null span is replaced by an empty one, so the literals made here have a Source either way.
  const auto fresh = span ? span : std::make_shared<SemanticSourceSpan>();
  if (type != kNoId) {
    // Works on the underlying type, so a variable of type Celsius float64 gets the number 0 like a
    // plain float64.
    const GoType& u = answer.Type(underlyingType(answer, type));
    if (u.IsBasic(gofront::kGoIsBoolean)) return literal("boolean", "FALSE", fresh);
    // IsBasic accepts a type that has at least one of the combined properties, so one test covers
    // the numeric kinds.
    if (u.IsBasic(gofront::kGoIsInteger | gofront::kGoIsFloat | gofront::kGoIsComplex)) {
      return literal("number", "0", fresh);
    }
    if (u.cls == gofront::GoTypeClass::Signature) return literal("null", "NULL", fresh);
  }
  return literal("string", "\"\"", fresh);
}

Result<std::shared_ptr<SemanticProgram>> nativeGoProgramFromAnswer(std::string_view filename, std::string_view source,
                                                                   DiagnosticContext* diagnostics,
                                                                   const GoAnswer& answer,
                                                                   const GoLoweringSeams& seams) {
  // 1. The parser's verdict.
  if (!answer.parsed() || answer.files.empty() || answer.Root() == kNoId) {
    Error err = Error::New(answer.parsed() ? "go helper: answer without the requested file" : answer.parse_error);
    recordNativeGoBoundaryFailure(diagnostics, filename, nullptr, kGoParseRole, kGoParseCategory, err);
    return err;
  }
  // A tree deeper than the lowering's bound is refused before any lowering.
  if (syntaxDepthOverLimit(answer) != 0) {
    return Errorf("Go syntax tree nested deeper than %d levels", kGoSyntaxDepthLimit);
  }

  // 3. The import list.
  std::vector<std::string> imports;
  for (const gofront::GoImport& import : answer.files.front().imports) {
    if (import.error.empty()) {
      imports.push_back(import.path);
      continue;
    }
    if (import.spec == kNoId) continue;
    const GoNode& spec = answer.Node(import.spec);
    // The failure is placed at the import's own name if it has one, else at the path, and falls
    // back to the specification.
    const NodeId at = spec.Child("Name") != kNoId ? spec.Child("Name") : spec.Child("Path");
    const GoNode& placed = answer.Node(at == kNoId ? import.spec : at);
    const std::string where =
        goPositionString(GoPositionText{answer.FileName(placed.start), placed.start.line, placed.start.column});
    const GoFailureNode node = goFailureNode(spec);
    // An invalid path is recorded but does not end the run here; it is merely left out of the
    // import list.
    recordNativeGoBoundaryFailure(diagnostics, filename, &node, kGoImportRole, kGoImportCategory,
                                  Error::New(where + ": invalid import path"));
  }

  // 7-8. The checker's first error: tolerated when a missing or empty
  // package caused it.
  if (!answer.type_error.empty()) {
    // Recorded against the file node even when it turns out to be tolerated below, so the
    // diagnostics show it in both cases.
    Error err = Error::New(answer.type_error);
    const GoFailureNode node = goFailureNode(answer.Node(answer.Root()));
    recordNativeGoBoundaryFailure(diagnostics, filename, &node, kGoTypeRole, kGoTypeCategory, err);
    // A constant Go's compiler refuses (1e300 * 1e300 overflows float64):
    // the matrix frontend would compute it at run time and print +Inf.
    if (nativeGoConstantTypecheckText(answer.type_error)) {
      return FinalFrontendRefusal("go program refused: " + answer.type_error);
    }
    // A tolerated error lets assembly go on with some nodes lacking checker records, which is why
    // the code above treats a missing type or object as an ordinary case.
    if (!nativeGoBoundaryTypecheckError(err)) return err;
  }

  // 9. The program.
  return Assembly(filename, source, diagnostics, answer, seams, std::move(imports)).Run();
}

}  // namespace qm
