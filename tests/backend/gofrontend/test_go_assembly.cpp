// The native Go program assembly against hand-made helper answers, with
// doubles of the expression, statement, function and type lowering: the
// boundary of the answer, the order of the root block, the globals, the
// contracts, metadata and extensions, and the hand-off to the canonical
// pipeline.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "backend/gofrontend/go_assembly.h"
#include "backend/gofrontend/go_lowerer.h"
#include "backend/uast/semantic_document.h"
#include "go_answer_builder.h"
#include "manytomany/startup.h"
#include "support/json.h"

namespace qm {
namespace {

using gofront::GoAst;
using gofront::kNoId;
using gofront::NodeId;
using testutil::GoAnswerBuilder;

// Compact text lets a whole extension be compared as one string, which pins the order of its
// members as well as their values.
std::string Json(const json::Value& v) {
  json::Writer w;
  w.WriteValue(v);
  return *std::move(w).Finish();
}

// A package clause and `import _ "fmt"`, as the helper answers it.
struct ImportOnly {
  ImportOnly() : b("main.go", source) {
    file = b.Add(GoAst::File, kNoId, "", false, 0, static_cast<int64_t>(source.size()));
    NodeId name = b.AddText(GoAst::Ident, file, "Name", false, "main");
    b.Text(name, "Name", "main");
    NodeId decl = b.AddText(GoAst::GenDecl, file, "Decls", true, "import _ \"fmt\"");
    b.Token(decl, "Tok", "import");
    spec = b.AddText(GoAst::ImportSpec, decl, "Specs", true, "_ \"fmt\"");
    NodeId blank = b.AddText(GoAst::Ident, spec, "Name", false, "_");
    b.Text(blank, "Name", "_");
    NodeId path = b.AddText(GoAst::BasicLit, spec, "Path", false, "\"fmt\"");
    b.Token(path, "Kind", "STRING");
    // An import record holds its node, its path and its error. The empty error marks the path as
    // usable; a case of the boundary test swaps in a record with an empty path and an error
    // instead.
    b.answer.files.push_back(gofront::GoFile{"main.go", file, "main", "main.go", {{spec, "fmt", ""}}});
    b.answer.context.package_name = "main";
    b.answer.context.files = {"main.go"};
    b.answer.context.goos = "windows";
    b.answer.context.goarch = "amd64";
    b.answer.typechecked = true;
    // The index is built last, once the records are in place. A test that replaces info afterwards
    // has to call this again.
    b.IndexInfo();
  }
  // The source has to be declared before b, because members are initialised in declaration order
  // and the constructor hands source to b.
  std::string source = "package main\n\nimport _ \"fmt\"\n";
  GoAnswerBuilder b;
  NodeId file, spec;
};

TEST(GoAssembly, ImportOnlyFileIsNative) {
  ImportOnly f;
  // The null argument is the diagnostic context: a program can be assembled without anyone
  // collecting failures.
  auto program = nativeGoProgramFromAnswer("main.go", f.source, nullptr, f.b.answer, nativeGoLoweringSeams());
  ASSERT_TRUE(program.ok()) << program.error().Text();
  const SemanticProgram& p = **program;
  ASSERT_TRUE(p.UniversalAST);
  // The lowered content is found under UniversalAST, and the plain Body stays null.
  EXPECT_EQ(p.Body, nullptr);
  EXPECT_EQ(p.Origin.SourceLanguage, "go");
  EXPECT_EQ(p.Origin.EntryPoint, "main");
  EXPECT_EQ(p.Origin.Modules, std::vector<std::string>{"fmt"});
  // These four contracts hold for a file without functions. A file that declares functions gets
  // native.go.functions as a fifth, checked in the root block test.
  EXPECT_EQ(p.Contracts.Requires,
            (std::vector<std::string>{"native.go.scalar", "native.call.receiver.v1", "native.call.ordered_product.v1",
                                      "native.init.order.v1"}));
  const std::map<std::string, std::string> metadata = {
      {"frontend", "native-go-uast-v1"},
      {"subset", "bool,string,fixed-width-integer,aggregate,function-values,control,acyclic-functions,fmt.Println"},
      {"typecheck_architecture", "gc/amd64"},
      {"source_mapping", "go-hir"},
      {"source", "go-hir"},
      {"package", "main"},
      // One block with a span: one statement and one source.
      {"semantic_facts", "2"},
  };
  EXPECT_EQ(p.Metadata, metadata);
  // The metadata is kept twice, on the program and on its UniversalAST. Indexing inserts an empty
  // string for an absent key, which still fails here because every expected value is non-empty.
  for (const auto& [key, value] : metadata) EXPECT_EQ(p.UniversalAST->Metadata[key], value) << key;
  EXPECT_EQ(p.UniversalAST->Metadata.count("frontend_route"), 0u);

  // The five extensions always present; none of those of initialisers or
  // helpers.
  for (const char* key : {"function_entry_bindings", "native_binding_types", "native_call_contract",
                          "native_package_context", "native_type_table"}) {
    EXPECT_EQ(p.UniversalAST->Extensions.count(key), 1u) << key;
  }
  // The file declares no function, so there is no initialiser to order and no helper to put in a
  // call graph; the keys are left out rather than written empty.
  for (const char* key : {"init_order", "initialization_contract", "native_call_graph", "native_call_graph_axes"}) {
    EXPECT_EQ(p.UniversalAST->Extensions.count(key), 0u) << key;
  }
  const JSONMap& ext = p.Extensions;
  // ImportOnly sets no build tags and no module data. The tags are then written as null, not as an
  // empty array, and the module as unresolved with empty strings.
  EXPECT_EQ(Json(ext.at("native_package_context")),
            R"({"package":"main","module_root":"","module_path":"","module_resolved":false,"files":["main.go"],)"
            R"("goos":"windows","goarch":"amd64","build_tags":null})");
  EXPECT_EQ(Json(ext.at("native_call_contract")),
            R"({"receiver":"explicit_first_parameter","receiver_reference":true,)"
            R"("result_product":"ordered_typed_aggregate","evaluate_once":true,"result_extraction":"positional",)"
            R"("initializer_order":"source_file_then_declaration"})");
  // An empty type table is null, while the two binding maps below are empty objects, so a reader
  // has to accept both forms of emptiness.
  EXPECT_EQ(Json(ext.at("native_type_table")), "null");
  EXPECT_EQ(Json(ext.at("function_entry_bindings")), "{}");
  EXPECT_EQ(Json(ext.at("native_binding_types")), "{}");
  ASSERT_TRUE(p.UniversalAST->Surface);
  EXPECT_EQ(p.UniversalAST->Surface->Language, "go");
  EXPECT_EQ(p.UniversalAST->Surface->ByteLength, static_cast<int64_t>(f.source.size()));
}

// Separates the errors that stop a program from those it survives. A parse error and an unused
// import are returned to the caller; an unfound import, an undefined member and an invalid import
// path still give a program. In all five cases the context keeps exactly one record, so a
// tolerated error is not lost.
TEST(GoAssembly, BoundaryOfTheAnswer) {
  struct Case {
    const char* name;
    std::function<void(GoAnswerBuilder&, ImportOnly&)> change;
    const char* error;  // empty: a program
    const char* role;   // the one record a collecting context keeps; empty: none
  };
  const std::vector<Case> cases = {
      {"parse error",
       [](GoAnswerBuilder& b, ImportOnly&) {
         // The whole answer is replaced, so nothing but the parse error is left: no nodes, no
         // files and no root for the assembly to use.
         b.answer = gofront::GoAnswer{};
         b.answer.parse_error = "main.go:1:1: expected 'package', found x";
       },
       "main.go:1:1: expected 'package', found x", "parse.contract"},
      {"unused import fails",
       [](GoAnswerBuilder& b, ImportOnly&) { b.answer.type_error = "main.go:3:8: \"os\" imported but not used"; },
       "main.go:3:8: \"os\" imported but not used", "type.contract"},
      {"unfound import tolerated",
       [](GoAnswerBuilder& b, ImportOnly&) {
         b.answer.type_error = "main.go:3:8: could not import example.com/x (can't find import: \"x\")";
       },
       "", "type.contract"},
      {"undefined member tolerated",
       [](GoAnswerBuilder& b, ImportOnly&) { b.answer.type_error = "main.go:5:2: undefined: p.F"; }, "",
       "type.contract"},
      {"invalid import path left out",
       [](GoAnswerBuilder& b, ImportOnly& f) {
         // The import keeps its node, so the failure can be placed, but has an error in place of a
         // path.
         b.answer.files[0].imports[0] = gofront::GoImport{f.spec, "", "invalid syntax"};
       },
       "", "import.contract"},
  };
  for (const Case& c : cases) {
    // A new fixture for each case, since the change edits the answer in place and would otherwise
    // carry over into the next one.
    ImportOnly f;
    c.change(f.b, f);
    DiagnosticContext ctx{"SATURATE", {}, {}};
    auto program = nativeGoProgramFromAnswer("main.go", f.source, &ctx, f.b.answer, nativeGoLoweringSeams());
    // This tests the first character: an empty error string means that a program is expected.
    if (*c.error) {
      ASSERT_FALSE(program.ok()) << c.name;
      EXPECT_EQ(program.error().Text(), c.error) << c.name;
    } else {
      ASSERT_TRUE(program.ok()) << c.name << ": " << program.error().Text();
    }
    ASSERT_EQ(ctx.Failures.size(), 1u) << c.name;
    EXPECT_EQ(ctx.Failures[0].SemanticRole, c.role) << c.name;
    if (std::string(c.role) == "parse.contract") {
      EXPECT_EQ(ctx.Failures[0].NodeKind, "go.ast.file");
      // Without a tree there is no node to name, so the kind is the fixed go.ast.file and the
      // position is the start of the source. The type errors below name the real *ast.File node.
      EXPECT_EQ(ctx.Failures[0].SourceStart, 0);
      EXPECT_EQ(ctx.Failures[0].FailureFamily, "GO_PARSE_CONTRACT");
    }
    if (std::string(c.role) == "import.contract") {
      // Placed at the import's own name; the path stays out of the modules.
      EXPECT_EQ(ctx.Failures[0].Diagnostic, "main.go:3:8: invalid import path");
      EXPECT_EQ(ctx.Failures[0].NodeKind, "*ast.ImportSpec");
      // This case expects a program, and the branch above has already asserted it, so the result
      // can be dereferenced here.
      EXPECT_TRUE((*program)->Origin.Modules.empty());
    }
    if (std::string(c.role) == "type.contract") {
      EXPECT_EQ(ctx.Failures[0].NodeKind, "*ast.File") << c.name;
    }
  }
}

TEST(GoAssembly, DeepTreeRefusedBeforeLowering) {
  // Both sides of the bound are tried: 1000 levels are accepted and 1001 are refused.
  for (int depth : {1000, 1001}) {
    // The text has depth pairs of parentheses, two more than the nodes built below. The bound
    // therefore counts levels of the answer's tree, not brackets in the source.
    std::string source = "package main\nvar x = " + std::string(static_cast<size_t>(depth), '(') + "1" +
                         std::string(static_cast<size_t>(depth), ')') + "\n";
    GoAnswerBuilder b("deep.go", source);
    NodeId file = b.Add(GoAst::File, kNoId, "", false, 0, static_cast<int64_t>(source.size()));
    NodeId decl = b.AddText(GoAst::GenDecl, file, "Decls", true, "var");
    b.Token(decl, "Tok", "var");
    // The file, the declaration and depth - 2 nested parentheses.
    NodeId at = decl;
    for (int level = 3; level <= depth; ++level) {
      // The first parenthesis stands at byte 21, after the 13 bytes of the package line and the 8
      // of "var x = ". Each level starts one byte later and ends one byte earlier than its parent,
      // so the spans nest: level 3 runs from 24 to size - 1, level 4 from 25 to size - 2.
      at = b.Add(GoAst::ParenExpr, at, "X", false, 21 + level, static_cast<int64_t>(source.size()) - level + 2);
    }
    b.answer.files.push_back(gofront::GoFile{"deep.go", file, "main", "deep.go", {}});
    b.IndexInfo();
    auto program = nativeGoProgramFromAnswer("deep.go", source, nullptr, b.answer, nativeGoLoweringSeams());
    if (depth > 1000) {
      ASSERT_FALSE(program.ok());
      EXPECT_EQ(program.error().Text(), "Go syntax tree nested deeper than 1000 levels");
    } else {
      // Within the bound the tree is lowered (the hand-made declaration has
      // no specification, so it declares nothing).
      EXPECT_TRUE(program.ok()) << program.error().Text();
    }
  }
}

// The zero literal of a global without a value, by the underlying type. A
// function's zero value is nil: it stays the null literal, so that `f == nil`
// holds as in Go rather than comparing a text with nil.
TEST(GoZeroExpression, ByUnderlyingType) {
  gofront::GoAnswer answer;
  // Appends a type and returns its position, which serves as its id. The default kNoId for
  // underlying suits an unnamed type.
  auto add = [&](gofront::GoTypeClass cls, gofront::GoBasicKind kind = gofront::GoBasicKind::Invalid,
                 uint8_t info = 0, gofront::TypeId underlying = kNoId) {
    gofront::GoType t;
    t.cls = cls;
    t.basic = kind;
    t.basic_info = info;
    t.underlying = underlying;
    answer.types.push_back(t);
    return static_cast<gofront::TypeId>(answer.types.size() - 1);
  };
  using gofront::GoBasicKind;
  using gofront::GoTypeClass;
  const auto boolean = add(GoTypeClass::Basic, GoBasicKind::Bool, gofront::kGoIsBoolean);
  const auto integer = add(GoTypeClass::Basic, GoBasicKind::Int, gofront::kGoIsInteger);
  const auto real = add(GoTypeClass::Basic, GoBasicKind::Float64, gofront::kGoIsFloat);
  const auto text = add(GoTypeClass::Basic, GoBasicKind::String, gofront::kGoIsString);
  const auto signature = add(GoTypeClass::Signature);
  // A named function type has to be followed to its underlying signature; judged by its own class
  // alone it would not be recognised as a function.
  const auto namedSignature = add(GoTypeClass::Named, GoBasicKind::Invalid, 0, signature);
  const auto pointer = add(GoTypeClass::Pointer);
  // Each expected text joins LiteralKind and Text. The text of a string literal includes its
  // quotes, so the empty string is written as two quote characters. A pointer and an unknown type
  // both fall back to that empty string, not to null.
  const std::vector<std::pair<gofront::TypeId, std::string>> cases = {
      {boolean, "boolean FALSE"},    {integer, "number 0"},         {real, "number 0"},
      {text, "string \"\""},        {signature, "null NULL"},      {namedSignature, "null NULL"},
      {pointer, "string \"\""},     {kNoId, "string \"\""},
  };
  for (const auto& [type, want] : cases) {
    // The last argument is null here, and the expression must carry a Source all the same, as
    // checked below.
    ExprRef e = nativeGoZeroExpression(answer, type, nullptr);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->LiteralKind + " " + e->Text, want) << "type " << type;
    EXPECT_TRUE(e->Source);
  }
}

// A file with globals, two initialisers, two helpers and main.
class GoAssemblyWithDoubles : public ::testing::Test {
 protected:
  // Builds the tree by hand in the order of the source text, parents before children. That order
  // decides the binding numbers: the five functions become native_function_0 to native_function_4
  // in the order of their Func calls below.
  GoAssemblyWithDoubles() : b_("prog.go", source_) {
    file_ = b_.Add(GoAst::File, kNoId, "", false, 0, static_cast<int64_t>(source_.size()));
    NodeId pkg = b_.AddText(GoAst::Ident, file_, "Name", false, "main");
    b_.Text(pkg, "Name", "main");
    // var a, b int
    NodeId v1 = b_.AddText(GoAst::GenDecl, file_, "Decls", true, "var a, b int");
    b_.Token(v1, "Tok", "var");
    NodeId s1 = b_.AddText(GoAst::ValueSpec, v1, "Specs", true, "a, b int");
    a_ = Ident(s1, "Names", "a", 0);
    bb_ = Ident(s1, "Names", "b", 0);
    // var s string
    NodeId v2 = b_.AddText(GoAst::GenDecl, file_, "Decls", true, "var s string");
    b_.Token(v2, "Tok", "var");
    NodeId s2 = b_.AddText(GoAst::ValueSpec, v2, "Specs", true, "s string");
    s_ = Ident(s2, "Names", "s", 0);
    // var ok bool
    NodeId v3 = b_.AddText(GoAst::GenDecl, file_, "Decls", true, "var ok bool");
    b_.Token(v3, "Tok", "var");
    NodeId s3 = b_.AddText(GoAst::ValueSpec, v3, "Specs", true, "ok bool");
    ok_ = Ident(s3, "Names", "ok", 0);
    // const c = 5
    NodeId c1 = b_.AddText(GoAst::GenDecl, file_, "Decls", true, "const c = 5");
    b_.Token(c1, "Tok", "const");
    NodeId cs = b_.AddText(GoAst::ValueSpec, c1, "Specs", true, "c = 5");
    Ident(cs, "Names", "c", 0);
    b_.AddText(GoAst::BasicLit, cs, "Values", true, "5");
    // type T struct{}
    NodeId t1 = b_.AddText(GoAst::GenDecl, file_, "Decls", true, "type T struct{}");
    b_.Token(t1, "Tok", "type");
    NodeId ts = b_.AddText(GoAst::TypeSpec, t1, "Specs", true, "T struct{}");
    t_ = Ident(ts, "Name", "T", 0, false);
    init0_ = Func("func init() {}", "init");
    helper_ = Func("func helper() {}", "helper");
    // The space between the braces makes this text differ from that of the first init, so that the
    // two declarations can be told apart in the source.
    init1_ = Func("func init() { }", "init");
    other_ = Func("func other() {}", "other");
    main_ = Func("func main() {\n\tprintln(1)\n}", "main");
    // Func has already made the body node; it is read back here because only main gets a
    // statement.
    NodeId body = b_.answer.nodes[static_cast<size_t>(main_)].Child("Body");
    b_.AddText(GoAst::ExprStmt, body, "List", true, "println(1)");
    b_.answer.files.push_back(gofront::GoFile{"prog.go", file_, "main", "prog.go", {}});

    // The checker: a, b int; s string; ok bool; T a type of package main.
    auto basic = [&](gofront::GoBasicKind kind, uint8_t info, const char* name) {
      gofront::GoType t;
      t.cls = gofront::GoTypeClass::Basic;
      t.basic = kind;
      t.basic_info = info;
      t.basic_name = name;
      t.text = name;
      b_.answer.types.push_back(t);
      return static_cast<gofront::TypeId>(b_.answer.types.size() - 1);
    };
    const auto tInt = basic(gofront::GoBasicKind::Int, gofront::kGoIsInteger, "int");
    const auto tString = basic(gofront::GoBasicKind::String, gofront::kGoIsString, "string");
    const auto tBool = basic(gofront::GoBasicKind::Bool, gofront::kGoIsBoolean, "bool");
    auto object = [&](gofront::GoObjectKind kind, const char* name, gofront::TypeId type) {
      gofront::GoObject o;
      o.kind = kind;
      o.name = name;
      o.has_package = true;
      o.package_path = "main";
      o.package_name = "main";
      o.type = type;
      b_.answer.objects.push_back(o);
      return static_cast<gofront::ObjectId>(b_.answer.objects.size() - 1);
    };
    // Only the four variables and T have records. The functions and the constant c have none,
    // which is why the product lowering refuses each function in a later test. T is recorded with
    // type int although the source says struct{}; the type table only needs some type to show.
    b_.answer.info.defs = {{a_, object(gofront::GoObjectKind::Var, "a", tInt)},
                           {bb_, object(gofront::GoObjectKind::Var, "b", tInt)},
                           {s_, object(gofront::GoObjectKind::Var, "s", tString)},
                           {ok_, object(gofront::GoObjectKind::Var, "ok", tBool)},
                           {t_, object(gofront::GoObjectKind::TypeName, "T", tInt)}};
    b_.answer.typechecked = true;
    b_.answer.context.package_name = "main";
    b_.IndexInfo();

    // The doubles give each lowering step a result that can be recognised in the output, so the
    // tests see what the assembly does with it and not how Go code is lowered.
    seams_.name = [](goScalarLowerer& L, NodeId id) { return std::string(L.node(id).Text("Name")); };
    // The number 7 occurs nowhere in the source or in the expected root block. If it turned up
    // there, a value would have gone through this seam where none should.
    seams_.expr = [](goScalarLowerer& L, NodeId id) {
      auto e = std::make_shared<SemanticExpression>();
      e->Kind = "literal";
      e->LiteralKind = "number";
      e->Text = "7";
      e->Source = L.span(id);
      return e;
    };
    // Notes the order of the calls and returns an assignment to the function's binding. The
    // binding is looked up with at(), so the assembly has to fill functionDecls before it lowers
    // the first function. The captured fixture must outlive the seams, which it does as their
    // owner.
    seams_.function = [this](goScalarLowerer& L, NodeId decl) {
      functionCalls_.push_back(L.functionDecls.at(decl));
      SemanticStatement s;
      s.Kind = "assign";
      s.AssignOp = "<-";
      s.Name = L.functionDecls.at(decl);
      s.Source = L.span(decl);
      s.Expression = std::make_shared<SemanticExpression>();
      s.Expression->Kind = "function";
      s.Expression->Source = L.span(decl);
      s.Expression->Function = std::make_shared<SemanticFunction>();
      s.Expression->Function->Body = std::make_shared<SemanticStatement>();
      s.Expression->Function->Body->Kind = "block";
      return s;
    };
    // Gives one expression statement for each statement of the body, named after its node id, so
    // that the output tells which node it came from.
    seams_.stmt = [](goScalarLowerer& L, NodeId body) {
      SemanticStatement block;
      block.Kind = "block";
      for (NodeId s : L.node(body).List("List")) {
        SemanticStatement e;
        e.Kind = "expression";
        e.Source = L.span(s);
        e.Expression = std::make_shared<SemanticExpression>();
        e.Expression->Kind = "identifier";
        e.Expression->Name = "stmt" + std::to_string(s);
        block.Statements.push_back(std::move(e));
      }
      return block;
    };
    // Returns the helpers in reverse, so that the test can tell this order from that of the
    // source: helper and other come back as other and helper.
    seams_.orderFunctions = [](goScalarLowerer&, const std::vector<NodeId>& helpers) {
      GoFunctionOrder order;
      order.Order.assign(helpers.rbegin(), helpers.rend());
      order.Graph = matrix::NewSparseMatrix(static_cast<int64_t>(helpers.size()), static_cast<int64_t>(helpers.size()));
      // One edge from the first helper to the second. Rows and columns follow the helpers as
      // passed in, not the reversed order, and the edge needs at least two of them.
      order.Graph.Set(0, 1, 1.0);
      return order;
    };
    seams_.nativeGoType = [](goScalarLowerer& L, gofront::TypeId type) {
      SemanticType t;
      t.Kind = "named";
      t.Name = L.answer->Type(type).text;
      return t;
    };
  }

  // A start of 0 means the start of the parent. Short names such as a or s also occur earlier in
  // the source, for instance in "package", so they have to be looked up from their own declaration
  // onwards.
  NodeId Ident(NodeId parent, const char* field, const char* name, int64_t from, bool list = true) {
    NodeId id = b_.AddText(GoAst::Ident, parent, field, list, name,
                           from == 0 ? b_.answer.nodes[static_cast<size_t>(parent)].start.offset : from);
    b_.Text(id, "Name", name);
    return id;
  }

  // Adds a function declaration with its Name first and its Body last. The test of a function
  // without a body relies on that order when it removes the last field.
  NodeId Func(const char* text, const char* name) {
    NodeId decl = b_.AddText(GoAst::FuncDecl, file_, "Decls", true, text);
    Ident(decl, "Name", name, 0, false);
    const std::string_view t(text);
    // The body runs from the first brace to the end of the declaration. In "func init() {}" the
    // brace is at index 12, so the body starts 12 bytes after the declaration.
    const int64_t open = b_.answer.nodes[static_cast<size_t>(decl)].start.offset + static_cast<int64_t>(t.find('{'));
    b_.Add(GoAst::BlockStmt, decl, "Body", false, open, b_.answer.nodes[static_cast<size_t>(decl)].stop.offset);
    return decl;
  }

  std::string source_ =
      "package main\n\nvar a, b int\nvar s string\nvar ok bool\nconst c = 5\ntype T struct{}\n\n"
      "func init() {}\nfunc helper() {}\nfunc init() { }\nfunc other() {}\nfunc main() {\n\tprintln(1)\n}\n";
  GoAnswerBuilder b_;
  // The node bb_ is the Go variable b; the name b_ is taken by the builder.
  NodeId file_, a_, bb_, s_, ok_, t_, init0_, helper_, init1_, other_, main_;
  GoLoweringSeams seams_;
  std::vector<std::string> functionCalls_;
};

// Functions are lowered in three groups, not in source order: the initialisers as declared, then
// the helpers in the order the seam returned, and main last. With the reversing double that gives
// bindings 0, 2, 3, 1 and 4.
TEST_F(GoAssemblyWithDoubles, RootBlockOrderAndExtensions) {
  RunBackendStartup();  // the compatibility view runs the execution-contract check
  auto program = nativeGoProgramFromAnswer("prog.go", source_, nullptr, b_.answer, seams_);
  ASSERT_TRUE(program.ok()) << program.error().Text();
  const SemanticProgram& p = **program;
  // Bindings by declaration order: init 0, helper 1, init 2, other 3, main 4.
  EXPECT_EQ(functionCalls_, (std::vector<std::string>{"native_function_0", "native_function_2", "native_function_3",
                                                      "native_function_1", "native_function_4"}));
  const JSONMap& ext = p.Extensions;
  // Go allows several init functions in a package, so their shared name is no unique key; each
  // gets its position among the initialisers appended, as in init#0 and init#1.
  EXPECT_EQ(Json(ext.at("function_entry_bindings")),
            R"({"helper":"native_function_1","init#0":"native_function_0","init#1":"native_function_2",)"
            R"("main":"native_function_4","other":"native_function_3"})");
  EXPECT_EQ(Json(ext.at("init_order")), R"(["native_function_0","native_function_2"])");
  EXPECT_EQ(Json(ext.at("initialization_contract")),
            R"({"order":["native_function_0","native_function_2"],)"
            R"("dependencies":{"source":"typed_call_graph","graph":"native_call_graph"},"once":true})");
  // The single edge of the double, as row, column and value. The axes checked next give the
  // meaning of the indexes: 0 is helper and 1 is other, in source order even though other is
  // lowered first.
  EXPECT_EQ(Json(ext.at("native_call_graph")), R"({"rows":2,"cols":2,"storage":"coo","entries":[[0,1,1]]})");
  EXPECT_EQ(Json(ext.at("native_call_graph_axes")), R"(["native_function_1","native_function_3"])");
  // The only entry comes from T, the one type name among the records; the types of the variables s
  // and ok do not appear. The id 1 belongs to this table and is not the answer's type id, which is
  // 0 for int.
  EXPECT_EQ(Json(ext.at("native_type_table")), R"([{"id":1,"type":{"kind":"named","name":"int"}}])");
  EXPECT_EQ(p.Contracts.Requires.back(), "native.go.functions");
  EXPECT_EQ(p.Contracts.Requires.size(), 5u);

  // The root block read back from the canonical UAST's compatibility view.
  auto copy = std::make_shared<SemanticProgram>(p);
  auto document = documentFromCanonicalUniversalAST(copy.get());
  ASSERT_TRUE(document.ok()) << document.error().Text();
  // The expected block starts with the globals, since the code after them may use them. Then every
  // function is bound before the first call, the initialisers are called in order, and the body of
  // main follows in place: main is bound as a function too, but not called here.
  std::vector<std::string> shape;
  for (const SemanticStatement& s : document->Root.Statements) {
    // Flattens a statement to kind, name and expression. A call statement has no name, hence the
    // doubled colon in expression::call(native_function_0), where the part in brackets is the
    // called binding.
    std::string item = s.Kind + ":" + s.Name;
    if (s.Expression) {
      item += ":" + s.Expression->Kind;
      if (s.Expression->Kind == "literal") item += "=" + s.Expression->Text;
      if (s.Expression->Value) item += "(" + s.Expression->Value->Name + ")";
      if (s.Expression->Kind == "identifier") item += "=" + s.Expression->Name;
    }
    shape.push_back(item);
  }
  // The name given by the statement double contains a node id, so it is read from the tree; a
  // fixed number would break whenever the constructor added a node.
  const std::string mainStmt = "expression::identifier=stmt" +
                               std::to_string(b_.answer.nodes[static_cast<size_t>(
                                   b_.answer.nodes[static_cast<size_t>(main_)].Child("Body"))].List("List")[0]);
  // The constant c assigns nothing: its uses are its value.
  EXPECT_EQ(shape, (std::vector<std::string>{
                       "assign:a:literal=0", "assign:b:literal=0", "assign:s:literal=\"\"", "assign:ok:literal=FALSE",
                       "assign:native_function_0:function", "assign:native_function_2:function",
                       "assign:native_function_3:function", "assign:native_function_1:function",
                       "assign:native_function_4:function", "expression::call(native_function_0)",
                       "expression::call(native_function_2)", mainStmt}));
}

TEST_F(GoAssemblyWithDoubles, GlobalsWithoutChecker) {
  RunBackendStartup();
  // Without checker records the globals without a value get the null literal.
  b_.answer.info = gofront::GoInfo{};
  // The index has to match the emptied info, so it is built again before the answer is used.
  b_.IndexInfo();
  auto program = nativeGoProgramFromAnswer("prog.go", source_, nullptr, b_.answer, seams_);
  ASSERT_TRUE(program.ok()) << program.error().Text();
  auto copy = std::make_shared<SemanticProgram>(**program);
  auto document = documentFromCanonicalUniversalAST(copy.get());
  ASSERT_TRUE(document.ok()) << document.error().Text();
  // The four globals a, b, s and ok open the root block. With checker records ok would be the
  // boolean FALSE and a the number 0; without a type all four fall back to null.
  for (int i = 0; i < 4; ++i) {
    const SemanticStatement& s = document->Root.Statements[static_cast<size_t>(i)];
    ASSERT_TRUE(s.Expression);
    EXPECT_EQ(s.Expression->LiteralKind, "null") << s.Name;
    EXPECT_EQ(s.Expression->Text, "NULL") << s.Name;
  }
  // T has lost its record as well, so no type is left for the table.
  EXPECT_EQ(Json(copy->Extensions.at("native_type_table")), "null");
}

TEST_F(GoAssemblyWithDoubles, RefusedDeclarationsAndGlobals) {
  // Product seams: the declarations are lowered; these hand-made ones have no
  // function type, so each is refused by the function lowering and the
  // first failure is returned.
  {
    DiagnosticContext ctx{"SATURATE", {}, {}};
    auto program = nativeGoProgramFromAnswer("prog.go", source_, &ctx, b_.answer, nativeGoLoweringSeams());
    ASSERT_FALSE(program.ok());
    EXPECT_EQ(program.error().Text(), "prog.go:9:1: unsupported native Go semantics: unresolved function signature");
    ASSERT_EQ(ctx.Failures.size(), 5u);
    for (const SemanticFailure& f : ctx.Failures) {
      EXPECT_EQ(f.NodeKind, "*ast.FuncDecl");
      EXPECT_EQ(f.Diagnostic, "unresolved function signature");
      EXPECT_EQ(f.FailureFamily, "GO_NATIVE_UNSUPPORTED:function.contract");
    }
  }
  // A function without a body.
  {
    b_.answer.nodes[static_cast<size_t>(helper_)].fields.pop_back();
    auto program = nativeGoProgramFromAnswer("prog.go", source_, nullptr, b_.answer, seams_);
    ASSERT_FALSE(program.ok());
    EXPECT_EQ(program.error().Text(), "prog.go:10:1: unsupported native declaration (global, method, init or generic)");
  }
}

TEST_F(GoAssemblyWithDoubles, GlobalArityAndSpecificationErrors) {
  // More values than names, then a non-value specification: the last error.
  NodeId spec = b_.answer.nodes[static_cast<size_t>(b_.answer.Node(file_).List("Decls")[0])].List("Specs")[0];
  // With these three literals the specification has three values for its two names, a and b. The
  // literals all sit at byte 0, yet the error points at 3:5, the place of the specification.
  b_.Add(GoAst::BasicLit, spec, "Values", true, 0, 1);
  b_.Add(GoAst::BasicLit, spec, "Values", true, 0, 1);
  b_.Add(GoAst::BasicLit, spec, "Values", true, 0, 1);
  DiagnosticContext ctx{"SATURATE", {}, {}};
  auto program = nativeGoProgramFromAnswer("prog.go", source_, &ctx, b_.answer, seams_);
  ASSERT_FALSE(program.ok());
  EXPECT_EQ(program.error().Text(), "prog.go:3:5: unsupported global declaration arity");
  // The wrong count is one failure for the whole specification, not one for each name or surplus
  // value.
  ASSERT_EQ(ctx.Failures.size(), 1u);
  EXPECT_EQ(ctx.Failures[0].NodeKind, "*ast.ValueSpec");

  NodeId decl = b_.answer.Node(file_).List("Decls")[1];
  b_.answer.nodes[static_cast<size_t>(decl)].lists[0].second[0] = t_;  // an identifier among the specs
  program = nativeGoProgramFromAnswer("prog.go", source_, nullptr, b_.answer, seams_);
  ASSERT_FALSE(program.ok());
  EXPECT_EQ(program.error().Text(), "prog.go:7:6: unsupported global declaration");
}

TEST_F(GoAssemblyWithDoubles, FirstLoweringFailureAndLimit) {
  // `var c = 5`: a package variable's value goes through the expression
  // seam (a constant's does not).
  NodeId decl = b_.answer.Node(file_).List("Decls")[3];
  // Only the token of the node changes; the source still reads const. The assembly goes by the
  // token, so c now counts as a variable.
  for (auto& [field, token] : b_.answer.nodes[static_cast<size_t>(decl)].tokens) {
    if (field == "Tok") token = "var";
  }
  // A seam reports failure through the lowerer and returns null. The assembly has to turn the kept
  // failure into the result, adding the position of the literal, 6:11, and the general prefix.
  seams_.expr = [](goScalarLowerer& L, NodeId id) -> ExprRef {
    L.fail(id, "expression *ast.BasicLit");
    return nullptr;
  };
  auto program = nativeGoProgramFromAnswer("prog.go", source_, nullptr, b_.answer, seams_);
  ASSERT_FALSE(program.ok());
  EXPECT_EQ(program.error().Text(), "prog.go:6:11: unsupported native Go semantics: expression *ast.BasicLit");
  // A limit is kept apart from ordinary failures and returned as it is, without position or
  // prefix. The expression seam still fails in this run, but the limit is the error that the
  // caller sees.
  seams_.nativeGoType = [](goScalarLowerer& L, gofront::TypeId) {
    L.limit = Error::New("Go type mapping exceeds 10 records");
    return SemanticType{};
  };
  program = nativeGoProgramFromAnswer("prog.go", source_, nullptr, b_.answer, seams_);
  ASSERT_FALSE(program.ok());
  EXPECT_EQ(program.error().Text(), "Go type mapping exceeds 10 records");
}

// Two assemblies of one answer with the same seams must serialise alike. This catches output that
// depends on an unstable order, or on state the first run left in the answer.
TEST_F(GoAssemblyWithDoubles, SameBytesTwice) {
  auto first = nativeGoProgramFromAnswer("prog.go", source_, nullptr, b_.answer, seams_);
  auto second = nativeGoProgramFromAnswer("prog.go", source_, nullptr, b_.answer, seams_);
  ASSERT_TRUE(first.ok() && second.ok());
  EXPECT_EQ(*json::Marshal(**first), *json::Marshal(**second));
}

// The three name tables are built without any checker records, from the tree and the import list
// alone, so the source mixes names that belong in them with similar ones that do not.
TEST(GoNameTables, ImportsValuesAndStructKeys) {
  const std::string source =
      "package main\nimport (\n\tf \"fmt\"\n\t\"a/b/c\"\n\t_ \"x\"\n\t. \"y\"\n\t\"z\"\n)\n"
      "var _, v = 1, 2\nconst k = 3\n"
      "type P struct{ X int; In Q }\ntype Q struct{ Y int }\n"
      "var p = P{X: 1, In: {Y: 2}}\nvar m = map[string]int{X: 1}\n";
  GoAnswerBuilder b("t.go", source);
  NodeId file = b.Add(GoAst::File, kNoId, "", false, 0, static_cast<int64_t>(source.size()));
  NodeId imports = b.AddText(GoAst::GenDecl, file, "Decls", true, "import");
  b.Token(imports, "Tok", "import");
  std::vector<gofront::GoImport> list;
  // Adds one import to the tree and to the list. An empty name stands for an import without one,
  // so no Name child is made and the table has to take the name from the path.
  auto import = [&](const char* name, const char* path, const char* text, const char* error = "") {
    NodeId spec = b.AddText(GoAst::ImportSpec, imports, "Specs", true, text);
    if (*name) {
      NodeId n = b.AddText(GoAst::Ident, spec, "Name", false, name, b.answer.Node(spec).start.offset);
      b.Text(n, "Name", name);
    }
    list.push_back(gofront::GoImport{spec, path, error});
  };
  import("f", "fmt", "f \"fmt\"");
  import("", "a/b/c", "\"a/b/c\"");
  import("_", "x", "_ \"x\"");
  import(".", "y", ". \"y\"");
  import("", "", "\"z\"", "invalid syntax");
  auto ident = [&](NodeId parent, const char* field, bool isList, const char* name, int64_t from) {
    NodeId n = b.AddText(GoAst::Ident, parent, field, isList, name, from);
    b.Text(n, "Name", name);
    return n;
  };
  NodeId v = b.AddText(GoAst::GenDecl, file, "Decls", true, "var _, v");
  b.Token(v, "Tok", "var");
  NodeId vs = b.AddText(GoAst::ValueSpec, v, "Specs", true, "_, v = 1, 2");
  // The blank name is declared beside v, but it can never be referred to and must stay out of the
  // table of values.
  ident(vs, "Names", true, "_", b.answer.Node(vs).start.offset);
  ident(vs, "Names", true, "v", b.answer.Node(vs).start.offset);
  NodeId k = b.AddText(GoAst::GenDecl, file, "Decls", true, "const k");
  b.Token(k, "Tok", "const");
  NodeId ks = b.AddText(GoAst::ValueSpec, k, "Specs", true, "k = 3");
  ident(ks, "Names", true, "k", b.answer.Node(ks).start.offset);
  // type P struct{ X int; In Q }; type Q struct{ Y int }
  auto structType = [&](const char* decl, const char* name,
                        std::vector<std::pair<const char*, const char*>> fields) {
    NodeId d = b.AddText(GoAst::GenDecl, file, "Decls", true, decl);
    b.Token(d, "Tok", "type");
    const int64_t at = b.answer.Node(d).start.offset;
    // Dropping the first five characters, "type ", leaves the text of the specification, for
    // example "P struct{ X int; In Q }".
    NodeId spec = b.AddText(GoAst::TypeSpec, d, "Specs", true, std::string(decl).substr(5), at);
    ident(spec, "Name", false, name, at);
    NodeId st = b.AddText(GoAst::StructType, spec, "Type", false, "struct", at);
    NodeId fl = b.AddText(GoAst::FieldList, st, "Fields", false, "{", at);
    for (auto [field, type] : fields) {
      NodeId f = b.AddText(GoAst::Field, fl, "List", true, field, at);
      ident(f, "Names", true, field, at);
      // The type name is looked up from the start of its field. For In it is Q, and this link lets
      // the keys of a nested literal without a type be resolved.
      ident(f, "Type", false, type, b.answer.Node(f).start.offset);
    }
  };
  structType("type P struct{ X int; In Q }", "P", {{"X", "int"}, {"In", "Q"}});
  structType("type Q struct{ Y int }", "Q", {{"Y", "int"}});
  // var p = P{X: 1, In: {Y: 2}}: keys by syntax, through an elided literal.
  NodeId pd = b.AddText(GoAst::GenDecl, file, "Decls", true, "var p");
  b.Token(pd, "Tok", "var");
  const int64_t pat = b.answer.Node(pd).start.offset;
  NodeId ps = b.AddText(GoAst::ValueSpec, pd, "Specs", true, "p = P{X: 1, In: {Y: 2}}", pat);
  ident(ps, "Names", true, "p", pat);
  NodeId lit = b.AddText(GoAst::CompositeLit, ps, "Values", true, "P{X: 1, In: {Y: 2}}", pat);
  // In "var p = P{X: 1" the type name stands 8 bytes after the start of the declaration.
  ident(lit, "Type", false, "P", pat + 8);
  NodeId kv1 = b.AddText(GoAst::KeyValueExpr, lit, "Elts", true, "X: 1", pat);
  NodeId keyX = ident(kv1, "Key", false, "X", pat + 8);
  NodeId kv2 = b.AddText(GoAst::KeyValueExpr, lit, "Elts", true, "In: {Y: 2}", pat);
  NodeId keyIn = ident(kv2, "Key", false, "In", pat);
  // This literal gets no Type child, as Go lets it be left out. Its key Y counts as a field key
  // only because the field In of P is declared with the struct type Q.
  NodeId inner = b.AddText(GoAst::CompositeLit, kv2, "Value", false, "{Y: 2}", pat);
  NodeId kv3 = b.AddText(GoAst::KeyValueExpr, inner, "Elts", true, "Y: 2", pat);
  NodeId keyY = ident(kv3, "Key", false, "Y", pat);
  // var m = map[string]int{X: 1}: a map key is no field key.
  NodeId md = b.AddText(GoAst::GenDecl, file, "Decls", true, "var m");
  b.Token(md, "Tok", "var");
  const int64_t mat = b.answer.Node(md).start.offset;
  NodeId ms = b.AddText(GoAst::ValueSpec, md, "Specs", true, "m = map", mat);
  ident(ms, "Names", true, "m", mat);
  NodeId mlit = b.AddText(GoAst::CompositeLit, ms, "Values", true, "map[string]int{X: 1}", mat);
  b.AddText(GoAst::MapType, mlit, "Type", false, "map[string]int", mat);
  NodeId mkv = b.AddText(GoAst::KeyValueExpr, mlit, "Elts", true, "X: 1", mat);
  // This key is spelt X like the one in the literal of P. The table holds node ids, not names, so
  // the two stay distinct and only the other one is expected.
  ident(mkv, "Key", false, "X", mat);
  b.answer.files.push_back(gofront::GoFile{"t.go", file, "main", "t.go", list});
  b.IndexInfo();

  // The alias f replaces fmt, and a/b/c without an alias goes by its last element, c. The blank
  // import, the dot import and the one with an invalid path bring in no package name.
  EXPECT_EQ(nativeGoImportNames(b.answer), (std::set<std::string>{"c", "f"}));
  // Variables and constants count alike, so k is listed; the types P and Q are not values and are
  // left out.
  EXPECT_EQ(nativeGoPackageValueNames(b.answer), (std::set<std::string>{"k", "m", "p", "v"}));
  EXPECT_EQ(nativeGoStructLiteralFieldKeys(b.answer), (std::set<NodeId>{keyX, keyIn, keyY}));
}

}  // namespace
}  // namespace qm
