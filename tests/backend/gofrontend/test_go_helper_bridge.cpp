// The bridge against the real helper of the build tree (and a few stand-ins
// for helpers that misbehave).
#include "backend/gofrontend/go_helper_bridge.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "../../testing/crossprobe_run.h"

namespace qm::gofront {
namespace {

namespace fs = std::filesystem;

// Tests for execute permission, not mere existence, so a file at that path that cannot be run also
// counts as not built.
bool HelperBuilt() { return ::access(QM_GO_HELPER, X_OK) == 0; }

// This has to be a macro: GTEST_SKIP returns from the function it stands in, so inside a helper
// function it would leave only that function and the test body would run on. It goes first in a
// test, before a bridge is made.
#define REQUIRE_HELPER() \
  if (!HelperBuilt()) GTEST_SKIP() << "no Go toolchain: " << QM_GO_HELPER << " was not built"

// Creates the missing parent directories first, since an ofstream does not. Binary mode keeps the
// bytes exactly as given, which matters where a request's text must equal the text on disk. The
// stream is a temporary, so it is flushed and closed before the function returns and a helper can
// read the file at once.
void Write(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// Sets only the path; the time limit and the answer limit keep their defaults unless a test
// changes them in the returned copy.
GoHelperOptions RealHelper() {
  GoHelperOptions o;
  o.helper_path = QM_GO_HELPER;
  return o;
}

// A request for the file `name` below `dir` with its text on disk, checked
// with working directory `dir` and the variables given.
GoHelperRequest Request(const fs::path& dir, const std::string& name, const std::string& text,
                        std::vector<std::pair<std::string, std::string>> env = {}) {
  // Only fills the struct and writes nothing to disk. The text to check travels in the request,
  // and a test that needs the file or its siblings on disk calls Write itself.
  GoHelperRequest r;
  r.file_name = name;
  r.text = text;
  r.working_dir = dir.string();
  r.env = std::move(env);
  return r;
}

// The first node of a kind in an answer, or kNoId.
NodeId First(const GoAnswer& a, GoAst kind, std::string_view name = {}) {
  // A node's id is its index in `nodes`, so the scan returns the lowest matching id. With an empty
  // name the kind alone decides. For an identifier that occurs several times, as `p` does in the
  // first test, the caller relies on the declaring occurrence coming first.
  for (size_t i = 0; i < a.nodes.size(); ++i) {
    if (a.nodes[i].kind == kind && (name.empty() || a.nodes[i].Text("Name") == name)) return static_cast<NodeId>(i);
  }
  return kNoId;
}

// Source file names of the checked files, without their directory.
std::vector<std::string> CheckedNames(const GoAnswer& a) {
  std::vector<std::string> names;
  for (const GoFile& f : a.files) names.push_back(fs::path(f.name).filename().string());
  return names;
}

// Adds nothing to the scratch directory `dir_` of its base; it names the suite and is the base of
// the module import tests.
class GoHelperBridgeTest : public testutil::ScratchDirTest {};

TEST_F(GoHelperBridgeTest, ChecksAFileIntoNodesRecordsObjectsAndTypes) {
  REQUIRE_HELPER();
  GoHelperBridge bridge(RealHelper());
  const std::string text =
      "package main\n\nimport \"fmt\"\n\ntype Point struct{ X int }\n\nconst half = 0.5\n\n"
      "func main() {\n\tp := Point{X: 1}\n\ts := \"a\\n\"\n\tfmt.Println(p.X, s, half)\n}\n";
  // The empty file name means that the request has only its text and a working directory.
  auto a = bridge.Check(Request(dir_, "", text));
  ASSERT_TRUE(a.ok()) << a.error().Text();
  ASSERT_TRUE(a->parsed());
  EXPECT_TRUE(a->typechecked);
  EXPECT_EQ(a->type_error, "");
  EXPECT_EQ(a->context.package_name, "main");
  EXPECT_EQ(a->context.goos, "windows");
  EXPECT_EQ(a->context.goarch, "amd64");
  ASSERT_EQ(a->files.size(), 1u);
  ASSERT_EQ(a->files[0].imports.size(), 1u);
  EXPECT_EQ(a->files[0].imports[0].path, "fmt");

  // Children by field, tokens, texts and positions after line directives.
  const GoNode& file = a->Node(a->Root());
  // The import, the type, the constant and the function each make one declaration in source order,
  // so index 3 below is `main`.
  ASSERT_EQ(file.List("Decls").size(), 4u);
  const GoNode& fn = a->Node(file.List("Decls")[3]);
  ASSERT_TRUE(fn.Is(GoAst::FuncDecl));
  EXPECT_EQ(a->Node(fn.Child("Name")).Text("Name"), "main");
  const GoNode& body = a->Node(fn.Child("Body"));
  ASSERT_EQ(body.List("List").size(), 3u);
  const GoNode& assign = a->Node(body.List("List")[0]);
  EXPECT_EQ(assign.Token("Tok"), ":=");
  // Lines and columns count from 1: `p` stands on the tenth line of the text, after a single tab,
  // which gives column 2.
  EXPECT_EQ(assign.start.line, 10);
  EXPECT_EQ(assign.start.column, 2);
  // Offsets are bytes from the start of the text and `stop` is exclusive, so stop minus start is
  // the length, here the 16 bytes of the statement without its tab or newline.
  EXPECT_EQ(text.substr(static_cast<size_t>(assign.start.offset),
                        static_cast<size_t>(assign.stop.offset - assign.start.offset)),
            "p := Point{X: 1}");

  // The checker's records by node id: constants, definitions, uses, selections.
  struct ConstantCase {
    std::string_view literal;
    // `literal` is the source spelling and `exact` the checker's value: 0.5 comes back as the
    // fraction 1/2, with no rounding, and a string keeps its quotes and escapes.
    std::string kind, exact;
  } constants[] = {{"0.5", "float", "1/2"}, {"\"a\\n\"", "string", "\"a\\n\""}, {"1", "int", "1"}};
  for (const auto& c : constants) {
    NodeId lit = kNoId;
    for (size_t i = 0; i < a->nodes.size(); ++i) {
      // First() cannot be used here because it compares the `Name` text, while a literal has its
      // spelling under `Value`. The loop keeps the last match, which is the only one, as each of
      // these literals occurs once in the source.
      if (a->nodes[i].Is(GoAst::BasicLit) && a->nodes[i].Text("Value") == c.literal) lit = static_cast<NodeId>(i);
    }
    ASSERT_NE(lit, kNoId) << c.literal;
    const GoTypeAndValue* tv = a->TypeAndValueOf(lit);
    ASSERT_NE(tv, nullptr) << c.literal;
    ASSERT_TRUE(tv->value.has_value()) << c.literal;
    EXPECT_EQ(tv->value->kind, c.kind);
    EXPECT_EQ(tv->value->exact, c.exact);
  }
  NodeId p_def = First(*a, GoAst::Ident, "p");
  // DefOf answers for an identifier that declares something and UseOf, further down, for one that
  // refers to it. `p` is therefore looked up by its `:=` occurrence and `Println` by its call.
  ObjectId p = a->DefOf(p_def);
  ASSERT_NE(p, kNoId);
  EXPECT_EQ(a->Object(p).scope, GoScope::Local);
  EXPECT_EQ(a->Type(a->Object(p).type).text, "main.Point");
  // A named type holds no fields itself; they are reached through `underlying`, which leads from
  // main.Point to the struct type and from there to the object for X.
  const GoType& point = a->Type(a->Object(p).type);
  ASSERT_EQ(point.cls, GoTypeClass::Named);
  const GoType& under = a->Type(point.underlying);
  ASSERT_EQ(under.cls, GoTypeClass::Struct);
  ASSERT_EQ(under.fields.size(), 1u);
  EXPECT_EQ(a->Object(under.fields[0]).name, "X");
  EXPECT_TRUE(a->Object(under.fields[0]).is_field);
  NodeId sel = kNoId;
  for (size_t i = 0; i < a->nodes.size(); ++i) {
    // The source has two selector expressions, `fmt.Println` and `p.X`. Go's checker records no
    // selection for a name qualified by a package, so the null test leaves only `p.X`.
    if (a->nodes[i].Is(GoAst::SelectorExpr) && a->SelectionOf(static_cast<NodeId>(i)) != nullptr) {
      sel = static_cast<NodeId>(i);
    }
  }
  ASSERT_NE(sel, kNoId);
  EXPECT_EQ(a->SelectionOf(sel)->kind, GoSelectionKind::FieldVal);
  EXPECT_EQ(a->Object(a->SelectionOf(sel)->object).name, "X");
  NodeId println = First(*a, GoAst::Ident, "Println");
  ObjectId pr = a->UseOf(println);
  ASSERT_NE(pr, kNoId);
  EXPECT_EQ(a->Object(pr).package_path, "fmt");
  EXPECT_EQ(a->Type(a->Object(pr).type).text, "func(a ...any) (n int, err error)");
  EXPECT_TRUE(a->Type(a->Object(pr).type).variadic);
}

TEST_F(GoHelperBridgeTest, ParseErrorsLineDirectivesAndRepeatedAnswers) {
  REQUIRE_HELPER();
  GoHelperBridge bridge(RealHelper());
  auto broken = bridge.Check(Request(dir_, "broken.go", "package main\nfunc main( {\n"));
  // A syntax error is a result, not a failed call: Check succeeds and the message comes in
  // `parse_error`, with no nodes beside it.
  ASSERT_TRUE(broken.ok()) << broken.error().Text();
  // rfind with position 0 can match only at the start, so this is a prefix test; the rest of the
  // message, from the column on, is left open.
  EXPECT_EQ(broken->parse_error.rfind("broken.go:2:", 0), 0u) << broken->parse_error;
  EXPECT_TRUE(broken->nodes.empty());

  const std::string text = "package main\n\n//line other.go:40:1\nvar x = 1\n";
  auto a = bridge.Check(Request(dir_, "d.go", text));
  ASSERT_TRUE(a.ok()) << a.error().Text();
  const GoNode& decl = a->Node(a->Node(a->Root()).List("Decls")[0]);
  // The directive changes the file name and line that are reported for what follows it, but the
  // byte offset still points into the real text. The root starts at the package clause, before the
  // directive, and so keeps d.go.
  EXPECT_EQ(a->FileName(decl.start), "other.go");
  EXPECT_EQ(decl.start.line, 40);
  EXPECT_EQ(decl.start.offset, static_cast<int64_t>(text.find("var")));
  EXPECT_EQ(a->FileName(a->Node(a->Root()).start), "d.go");

  // Two runs of one request give the same bytes.
  auto first = bridge.Call("check", Request(dir_, "d.go", text));
  auto second = bridge.Call("check", Request(dir_, "d.go", text));
  ASSERT_TRUE(first.ok() && second.ok());
  // Call gives the undecoded answer, so this also catches records whose order varies between runs,
  // as iteration over a Go map does.
  EXPECT_EQ(*first, *second);
}

// The first type error, whether lowering tolerates it, and the wording of
// later Go versions.
TEST_F(GoHelperBridgeTest, FirstTypeErrorAndBoundary) {
  REQUIRE_HELPER();
  GoHelperBridge bridge(RealHelper());
  // Each body gets its package clause in the loop. The boundary flag is expected for names and
  // packages that cannot be resolved, and not for unused imports or variables, the builtin min or
  // a range over an integer.
  struct Case {
    std::string body;
    std::string error;  // a part of the error text
    bool boundary;
  } cases[] = {
      {"import \"fmt\"\nfunc main() { fmt.Println(1) }\n", "", false},
      {"import \"fmt\"\nfunc main() { fmt.Foo(1) }\n", "undefined: fmt.Foo", true},
      {"import \"fmt\"\nfunc main() {}\n", "\"fmt\" imported but not used", false},
      {"func main() { x := 1 }\n", "x declared but not used", false},
      {"func main() { println(y) }\n", "undeclared name: y", true},
      {"import \"nowhere.example/x\"\nfunc main() { x.F() }\n", "could not import nowhere.example/x", true},
      {"func main() { println(min(1, 2)) }\n", "builtin min of a newer Go version is not supported", false},
      {"func main() { for i := range 3 { println(i) } }\n", "cannot range over 3", false},
  };
  for (const Case& c : cases) {
    auto a = bridge.Check(Request(dir_, "", "package main\n" + c.body));
    ASSERT_TRUE(a.ok()) << a.error().Text();
    // An empty expectation needs its own branch: find("") matches in every string, so the search
    // below would pass whatever error came back.
    if (c.error.empty()) {
      EXPECT_EQ(a->type_error, "") << c.body;
    } else {
      EXPECT_NE(a->type_error.find(c.error), std::string::npos) << c.body << " gave " << a->type_error;
    }
    EXPECT_EQ(a->boundary_error, c.boundary) << c.body;
  }
  // A build-constraint line anywhere, or the variable, skips the check.
  auto constrained = bridge.Check(Request(dir_, "", "package main\nvar s = \"//go:build\"\nfunc main() { x := 1 }\n"));
  ASSERT_TRUE(constrained.ok());
  // The marker stands in a string literal here and still counts, so the text is searched rather
  // than its comments. The unused `x` would give a type error if the check ran.
  EXPECT_TRUE(constrained->build_constrained);
  EXPECT_FALSE(constrained->typechecked);
  EXPECT_TRUE(constrained->info.types.empty());
  auto skipped = bridge.Check(
      Request(dir_, "", "package main\nfunc main() { x := 1 }\n", {{"UAST_GO_SKIP_TYPECHECK", "1"}}));
  ASSERT_TRUE(skipped.ok());
  EXPECT_FALSE(skipped->typechecked);
  // The same unused variable gives an error in the table above, so an empty error here shows that
  // the checker did not run.
  EXPECT_EQ(skipped->type_error, "");
}

TEST_F(GoHelperBridgeTest, LargeFilesAreCheckedWithoutBodies) {
  REQUIRE_HELPER();
  GoHelperBridge bridge(RealHelper());
  // An unused variable inside a body is found only when bodies are checked.
  std::string text = "package main\nfunc main() { x := 1 }\n";
  auto small = bridge.Check(Request(dir_, "", text));
  ASSERT_TRUE(small.ok());
  EXPECT_FALSE(small->bodies_skipped);
  // The control case: with bodies checked, the unused `x` is reported. The two cases that follow
  // keep this code and must lose the error.
  EXPECT_NE(small->type_error, "");
  auto ignored = bridge.Check(Request(dir_, "", text, {{"UAST_GO_IGNORE_FUNC_BODIES", "1"}}));
  ASSERT_TRUE(ignored.ok());
  EXPECT_TRUE(ignored->bodies_skipped);
  EXPECT_EQ(ignored->type_error, "");
  // The padding is one long comment, so only the size changes: 36 bytes of code grow to 1000040,
  // enough for the helper to leave out the bodies without being told to.
  std::string big = text + "// " + std::string(1000000, 'x') + "\n";
  auto a = bridge.Check(Request(dir_, "", big));
  ASSERT_TRUE(a.ok()) << a.error().Text();
  EXPECT_TRUE(a->bodies_skipped);
  EXPECT_EQ(a->type_error, "");
}

// The go.mod search runs from the file's directory (the working directory
// when no file is named) up to the working directory and never above it.
TEST_F(GoHelperBridgeTest, GoModUpToTheWorkingDirectoryAndBuildTags) {
  REQUIRE_HELPER();
  GoHelperBridge bridge(RealHelper());
  Write(dir_ / "go.mod", "module example.com/m // note\n");  // three fields: passed over
  Write(dir_ / "mod" / "go.mod", "module example.com/app\n\ngo 1.21\n");
  Write(dir_ / "mod" / "root.go", "package app\n");
  fs::create_directories(dir_ / "mod" / "work");
  // A module file one level above the working directory `batch`. The cases that run there must not
  // pick it up, although it is well formed.
  Write(dir_ / "above" / "go.mod", "module example.com/planted\n");
  fs::create_directories(dir_ / "above" / "batch");
  const std::string text = "package main\nfunc main() {}\n";
  // The search starts at the file's directory and may end at `dir`. For `work/main.go` in `mod` it
  // climbs from mod/work to mod and finds the module; with mod/work itself as the working
  // directory it stops there and finds none. The directory `x` of the fifth case does not exist,
  // which must not matter.
  struct Case {
    fs::path dir;
    std::string file;
    std::string root;  // empty: no module
  } cases[] = {
      {dir_ / "mod", "", (dir_ / "mod").string()},
      {dir_ / "mod", "work/main.go", (dir_ / "mod").string()},
      {dir_ / "mod" / "work", "", ""},
      {dir_ / "above" / "batch", "", ""},
      {dir_ / "above" / "batch", "x/main.go", ""},
      {dir_, "", ""},
  };
  for (const Case& c : cases) {
    // The uneven spaces check that tags are split on runs of blanks with no empty entries: the
    // result is exactly `fast` and `extra`.
    auto a = bridge.Check(Request(c.dir, c.file, text, {{"GO_BUILD_TAGS", "  fast  extra "}}));
    ASSERT_TRUE(a.ok()) << a.error().Text();
    EXPECT_EQ(a->context.module_resolved, !c.root.empty()) << c.dir << " " << c.file;
    EXPECT_EQ(a->context.module_root, c.root) << c.dir << " " << c.file;
    EXPECT_EQ(a->context.module_path, c.root.empty() ? "" : "example.com/app") << c.dir << " " << c.file;
    EXPECT_EQ(a->context.build_tags, (std::vector<std::string>{"fast", "extra"}));
  }
  auto a = bridge.Check(Request(dir_ / "mod", "", text));
  ASSERT_TRUE(a.ok()) << a.error().Text();
  // With no file named, the working directory itself stands in as the source path.
  EXPECT_EQ(a->context.source_path, (dir_ / "mod").string());
  // No package keyword file name: the module root's Go files.
  EXPECT_EQ(a->context.files, std::vector<std::string>{(dir_ / "mod" / "root.go").string()});
  // This request has no GO_BUILD_TAGS, while the earlier ones on the same bridge did, so tags must
  // not carry over from one request to the next.
  EXPECT_TRUE(a->context.build_tags.empty());
}

TEST_F(GoHelperBridgeTest, SiblingsCheckedWithTheFile) {
  REQUIRE_HELPER();
  GoHelperBridge bridge(RealHelper());
  const fs::path pkg = dir_ / "pkg";
  const std::string main_text = "package main\nfunc main() { println(helper()) }\n";
  // The file on disk has to match the request's text byte for byte, or the siblings are not taken
  // in; the last case of this test relies on that.
  Write(pkg / "main.go", main_text);
  // Each row has one reason to be taken or left out. The target is windows/amd64, so the _windows
  // suffix is admitted and linux is not; the others fail by an unset tag, a test or transpiled
  // suffix, a leading underscore or dot, another package name, a syntax error or cgo.
  struct Sibling {
    std::string name, text;
    bool checked;
  } siblings[] = {
      {"helper.go", "package main\nfunc helper() int { return 1 }\n", true},
      {"win_windows.go", "package main\nvar onWindows = 1\n", true},
      {"lin_linux.go", "package main\nvar onLinux = 1\n", false},
      {"only_linux.go", "//go:build linux\n\npackage main\nvar tagged = 1\n", false},
      {"tagged.go", "//go:build fast\n\npackage main\nvar fast = 1\n", false},
      {"a_test.go", "package main\n", false},
      {"x.transpiled.go", "package main\n", false},
      {"_hidden.go", "package main\n", false},
      {".dot.go", "package main\n", false},
      {"other.go", "package other\n", false},
      {"broken.go", "package main\nfunc (\n", false},
      {"cgo.go", "package main\nimport \"C\"\n", false},
  };
  for (const auto& s : siblings) Write(pkg / s.name, s.text);
  std::vector<std::string> want = {"main.go"};
  for (const auto& s : siblings) {
    if (s.checked) want.push_back(s.name);
  }
  // The sort starts at the second entry because the requested file stays first whatever its name;
  // only its siblings are in name order.
  std::sort(want.begin() + 1, want.end());

  auto a = bridge.Check(Request(dir_, "pkg/main.go", main_text));
  ASSERT_TRUE(a.ok()) << a.error().Text();
  EXPECT_EQ(CheckedNames(*a), want);
  EXPECT_EQ(a->type_error, "");
  EXPECT_EQ(a->context.source_path, (pkg / "main.go").string());
  // Node ids run on across the files; every file has its own root.
  EXPECT_GT(a->files[1].root, a->files[0].root);
  // Both roots index the one node table of the answer, so a sibling's root can be looked up like
  // the main file's.
  EXPECT_TRUE(a->Node(a->files[1].root).Is(GoAst::File));

  // A build tag admits the tagged sibling.
  auto tagged = bridge.Check(Request(dir_, "pkg/main.go", main_text, {{"GO_BUILD_TAGS", "fast"}}));
  ASSERT_TRUE(tagged.ok());
  // Four files: main.go, helper.go, win_windows.go and now tagged.go.
  EXPECT_EQ(tagged->files.size(), want.size() + 1);

  // Found from a subdirectory of the working directory's ancestors.
  fs::create_directories(pkg / "deeper");
  // There is no main.go in `deeper`; the one in `pkg` above is found, and with it the siblings
  // there.
  auto from_below = bridge.Check(Request(pkg / "deeper", "main.go", main_text));
  ASSERT_TRUE(from_below.ok());
  EXPECT_EQ(CheckedNames(*from_below), want);

  // A text differing from the disk by one byte is checked alone.
  auto alone = bridge.Check(Request(dir_, "pkg/main.go", main_text + " "));
  ASSERT_TRUE(alone.ok());
  EXPECT_EQ(alone->files.size(), 1u);
  // The extra space leaves the Go code the same but no longer equal to the disk, so helper.go is
  // left out and its function becomes unknown.
  EXPECT_NE(alone->type_error.find("undeclared name: helper"), std::string::npos) << alone->type_error;
}

// Lays out a small module with one package for each way an import can go: `lib` loads, `a` and `b`
// import each other, `empty` is a directory without sources, and `named` holds a package whose
// name differs from its directory.
class GoModuleImportTest : public GoHelperBridgeTest {
 protected:
  void SetUp() override {
    // The base must run first, as it provides the `dir_` that every path below is built on.
    GoHelperBridgeTest::SetUp();
    Write(dir_ / "go.mod", "module example.com/m\n");
    Write(dir_ / "lib" / "lib.go", "package lib\n\nfunc Twice(x int) int { return 2 * x }\n");
    Write(dir_ / "a" / "a.go", "package a\n\nimport \"example.com/m/b\"\n\nvar A = b.B\n");
    Write(dir_ / "b" / "b.go", "package b\n\nimport \"example.com/m/a\"\n\nvar B = a.A\n");
    fs::create_directories(dir_ / "empty");
    Write(dir_ / "named" / "x.go", "package realname\n");
  }
  // Builds a program with one import and one expression that uses it. `full` sets the variable
  // that makes the helper check the package from its source; without it the load is shallow.
  GoHelperRequest Main(const std::string& imp, const std::string& use, bool full) {
    std::string text = "package main\n\nimport \"" + imp + "\"\n\nfunc main() { println(" + use + ") }\n";
    std::vector<std::pair<std::string, std::string>> env;
    if (full) env.emplace_back("QUILLMORPH_FULL_GO_TYPECHECK", "1");
    // The go.mod search runs from the file's directory up to the working
    // directory.
    fs::create_directories(dir_ / "cmd");
    // Only the directory cmd exists on disk; main.go itself is never written, so its text comes
    // from the request alone.
    return Request(dir_, "cmd/main.go", text, env);
  }
};

TEST_F(GoModuleImportTest, ShallowAndFullLoads) {
  REQUIRE_HELPER();
  GoHelperBridge bridge(RealHelper());
  // A shallow load still needs the package's directory and name: `named` is known as realname from
  // its source, `empty` falls back to the last path element, and `missing` fails outright.
  // Malformed paths are refused in both modes.
  struct Case {
    std::string imp, use;
    bool full;
    std::string error;
    bool boundary;
  } cases[] = {
      // Shallow: an empty package, whose first member stops the checker.
      {"example.com/m/lib", "lib.Twice(2)", false, "undefined: lib.Twice", true},
      {"example.com/m/named", "realname.X", false, "undefined: realname.X", true},
      {"example.com/m/empty", "empty.X", false, "undefined: empty.X", true},
      {"example.com/m/missing", "missing.X", false, "could not import example.com/m/missing", true},
      // Full: checked from source.
      {"example.com/m/lib", "lib.Twice(2)", true, "", false},
      {"example.com/m/a", "a.A", true, "native Go module import cycle at \"example.com/m/a\"", true},
      {"example.com/m/empty", "empty.X", true,
       "native Go module import \"example.com/m/empty\" has no source files", true},
      // Paths that would leave the module root are refused.
      {"example.com/m/../x", "x.X", true, "has an empty, \".\" or \"..\" path element", true},
      {"example.com/m/./lib", "lib.Twice(1)", false, "has an empty, \".\" or \"..\" path element", true},
      {"example.com/m//lib", "lib.Twice(1)", false, "has an empty, \".\" or \"..\" path element", true},
  };
  for (const Case& c : cases) {
    auto a = bridge.Check(Main(c.imp, c.use, c.full));
    ASSERT_TRUE(a.ok()) << a.error().Text();
    if (c.error.empty()) {
      EXPECT_EQ(a->type_error, "") << c.imp;
    } else {
      EXPECT_NE(a->type_error.find(c.error), std::string::npos) << c.imp << " gave " << a->type_error;
    }
    EXPECT_EQ(a->boundary_error, c.boundary) << c.imp;
  }
}

// Many threads loading one package of the module at once all get it: a load
// in progress on another thread is waited for, not taken for a cycle.
TEST_F(GoModuleImportTest, ImportersFromManyThreads) {
  REQUIRE_HELPER();
  GoHelperBridge bridge(RealHelper());
  Write(dir_ / "deep" / "deep.go",
        "package deep\n\nimport \"example.com/m/lib\"\n\nfunc Four() int { return lib.Twice(2) }\n");
  constexpr int kThreads = 32;
  // Sized before the threads start, so each writes only its own slot and no lock is needed; the
  // slots are read after the joins.
  std::vector<std::string> errors(kThreads);
  std::vector<std::thread> threads;
  // A start gate: the threads spin until all have been created, so that their requests overlap
  // instead of running one after another.
  std::atomic<int> go{0};
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      while (go.load() == 0) std::this_thread::yield();
      // Every fourth thread loads shallowly. Among 32 threads that gives 8 shallow loads of `deep`
      // (t = 0, 4, ...), 8 full ones (t = 2, 6, ...) and 16 full loads of `lib` from the odd
      // threads.
      bool full = t % 4 != 0;
      auto a = bridge.Check(t % 2 == 0 ? Main("example.com/m/deep", "deep.Four()", full)
                                       : Main("example.com/m/lib", "lib.Twice(3)", full));
      if (!a.ok()) {
        errors[t] = a.error().Text();
      } else if (full) {
        errors[t] = a->type_error;
      } else if (a->type_error.find("undefined:") == std::string::npos) {
        // A shallow load is meant to end in an `undefined:` error, so here its absence is what
        // gets recorded; an empty slot means success for both modes.
        errors[t] = "shallow load gave: " + a->type_error;
      }
    });
  }
  go.store(1);
  for (auto& t : threads) t.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(errors[t], "") << "thread " << t;
}

// Two packages importing each other, loaded from both ends at once by many
// threads: every load ends, each with the cycle error.
TEST_F(GoModuleImportTest, CycleLoadedFromBothEndsAtOnce) {
  REQUIRE_HELPER();
  GoHelperBridge bridge(RealHelper());
  constexpr int kThreads = 16;
  std::vector<std::string> errors(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      auto a = bridge.Check(t % 2 == 0 ? Main("example.com/m/a", "a.A", true) : Main("example.com/m/b", "b.B", true));
      // A failed call stores its own text, which lacks the cycle wording, so a timeout or a dead
      // helper also fails the check below.
      errors[t] = a.ok() ? a->type_error : a.error().Text();
    });
  }
  for (auto& t : threads) t.join();
  for (int t = 0; t < kThreads; ++t) {
    // The text stops before the package path, because the cycle may be reported at either `a` or
    // `b`.
    EXPECT_NE(errors[t].find("native Go module import cycle at"), std::string::npos) << t << ": " << errors[t];
  }
}

// Stand-in helpers: a shell script writing fixed frames.
class FakeHelperTest : public testutil::ScratchDirTest {
 protected:
  // Replaces the same file on each call, so a test has one script at a time. The execute bit is
  // set afterwards because an ofstream creates the file without it.
  std::string Script(const std::string& body) {
    fs::path path = dir_ / "fake-helper";
    Write(path, "#!/bin/sh\n" + body);
    ::chmod(path.c_str(), 0755);
    return path.string();
  }
  // printf text of a frame header for id 0 and `payload`.
  static std::string HelloFrame(const std::string& payload) {
    // The header is 12 bytes: a big-endian length of four, then eight zero bytes for the id. Only
    // the lowest length byte is filled in, so a payload may have at most 255 bytes. A payload of
    // 29 bytes, such as the `stranger` greeting below, gives \035.
    std::string out = "printf '\\000\\000\\000\\" + Octal(payload.size()) + "\\000\\000\\000\\000\\000\\000\\000\\000'";
    // Passed as an argument to %s, the payload is not read as a format, so percent signs and
    // backslashes survive. It must not contain a single quote, which would end the shell string.
    out += "; printf '%s' '" + payload + "'\n";
    return out;
  }
  static std::string Octal(size_t n) {
    char buf[8];
    // Padded to three digits, the full width of a printf octal escape; a length up to 255 gives at
    // most 377.
    std::snprintf(buf, sizeof buf, "%03o", static_cast<unsigned>(n));
    return buf;
  }
};

TEST_F(FakeHelperTest, MissingWrongVersionSilentAndDyingHelpers) {
  // The scripts that greet end in `cat`, which keeps them alive and reading, so that the greeting
  // is what fails and not an early exit. The last one never greets; its exit status and standard
  // error lines, joined by a bar, must reach the caller.
  struct Case {
    std::string name;
    std::string script;  // empty: no such file
    std::string error;   // the start of every call's error
  } cases[] = {
      {"missing", "", "go helper: cannot run "},
      {"version", HelloFrame(R"({"hello":"quillmorph-go-helper","version":99})") + "cat > /dev/null\n",
       "go helper: " + (dir_ / "fake-helper").string() + " speaks protocol version 99, expected 1"},
      {"stranger", HelloFrame(R"({"hello":"other","version":1})") + "cat > /dev/null\n",
       "go helper: " + (dir_ / "fake-helper").string() + " did not greet as quillmorph-go-helper"},
      {"dies", "echo 'first line' >&2; echo 'fatal: broken' >&2; exit 3\n",
       "go helper: " + (dir_ / "fake-helper").string() +
           " exited with status 3; its last standard error: first line | fatal: broken"},
  };
  for (const Case& c : cases) {
    GoHelperOptions o;
    o.helper_path = c.script.empty() ? (dir_ / "absent-helper").string() : Script(c.script);
    GoHelperBridge bridge(o);
    // The second call checks that the failure sticks: a bridge whose helper never came up gives
    // the same error again.
    for (int call = 0; call < 2; ++call) {
      auto a = bridge.Check(Request(dir_, "", "package main\n"));
      ASSERT_FALSE(a.ok()) << c.name;
      EXPECT_EQ(a.error().Text().rfind(c.error, 0), 0u) << c.name << ": " << a.error().Text();
    }
  }
}

TEST_F(FakeHelperTest, SilentHelperFailsTheRequestAtTheTimeLimit) {
  GoHelperOptions o;
  // The greeting is correct, so the helper starts normally; `cat` then swallows the request and
  // only the answer is missing.
  o.helper_path = Script(HelloFrame(R"({"hello":"quillmorph-go-helper","version":1})") + "cat > /dev/null\n");
  o.timeout = std::chrono::milliseconds(300);
  GoHelperBridge bridge(o);
  auto a = bridge.Check(Request(dir_, "", "package main\n"));
  ASSERT_FALSE(a.ok());
  EXPECT_EQ(a.error().Text(), "go helper: no answer within 300 ms");
  // The silent helper is ended, and later calls fail at once with the same
  // error instead of waiting out the time limit each.
  for (int i = 0; i < 100 && bridge.helper_pid() != 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // The wait above lasts up to about a second, as the process may end a little after Check has
  // returned. A pid of 0 stands for no running helper.
  EXPECT_EQ(bridge.helper_pid(), 0);
  for (int call = 0; call < 3; ++call) {
    const auto before = std::chrono::steady_clock::now();
    auto again = bridge.Check(Request(dir_, "", "package main\n"));
    ASSERT_FALSE(again.ok());
    EXPECT_EQ(again.error().Text(), "go helper: no answer within 300 ms");
    // A call that waited for an answer would take at least the full 300 ms, so a shorter time
    // shows that the stored error was returned.
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(300));
  }
}

TEST_F(GoHelperBridgeTest, OversizeAnswerPanicAndKilledHelper) {
  REQUIRE_HELPER();
  GoHelperOptions o = RealHelper();
  // Low enough for the 50 calls generated below to exceed it, yet enough for the answer to a bare
  // package clause.
  o.max_answer_bytes = 2000;
  GoHelperBridge bridge(o);
  std::string big = "package main\nfunc main() {\n";
  for (int i = 0; i < 50; ++i) big += "\tprintln(" + std::to_string(i) + ")\n";
  big += "}\n";
  auto over = bridge.Check(Request(dir_, "", big));
  ASSERT_FALSE(over.ok());
  EXPECT_EQ(over.error().Text().rfind("go helper: answer of ", 0), 0u) << over.error().Text();
  EXPECT_NE(over.error().Text().find("exceeds the limit of 2000 bytes"), std::string::npos);
  // The stream stays in step: a small answer still comes through.
  auto small = bridge.Check(Request(dir_, "", "package main\n"));
  ASSERT_TRUE(small.ok()) << small.error().Text();

  // A panic fails its request only.
  auto panicked = bridge.Call("panic", Request(dir_, "", ""));
  // The call itself succeeds: the helper catches the panic and sends it as its answer, so the text
  // is found in the payload and the process lives on for the next request.
  ASSERT_TRUE(panicked.ok()) << panicked.error().Text();
  EXPECT_NE(panicked->find("go helper: panic: requested"), std::string::npos) << *panicked;
  ASSERT_TRUE(bridge.Check(Request(dir_, "", "package main\n")).ok());

  // A helper that dies fails this and every later call.
  int pid = bridge.helper_pid();
  // Must hold before the kill: a pid of 0 would send SIGKILL to the test's own process group.
  ASSERT_GT(pid, 0);
  ::kill(pid, SIGKILL);
  for (int call = 0; call < 2; ++call) {
    auto a = bridge.Check(Request(dir_, "", "package main\n"));
    ASSERT_FALSE(a.ok());
    EXPECT_EQ(a.error().Text().rfind("go helper: ", 0), 0u);
    // SIGKILL is signal 9. Both calls must name it, the one that may first notice the death and
    // the one after.
    EXPECT_NE(a.error().Text().find("was killed by signal 9"), std::string::npos) << a.error().Text();
  }
}

// The helper ends with the bridge, and with the process that started it.
TEST_F(GoHelperBridgeTest, HelperEndsWithItsParent) {
  REQUIRE_HELPER();
  // Declared outside the block so that the pid outlives the bridge, whose destructor has to end
  // the helper.
  int pid = 0;
  {
    GoHelperBridge bridge(RealHelper());
    ASSERT_TRUE(bridge.Check(Request(dir_, "", "package main\n")).ok());
    pid = bridge.helper_pid();
    ASSERT_GT(pid, 0);
  }
  // Signal 0 only asks whether the process exists. A zombie still exists, so this also requires
  // that the destructor has reaped the helper and not merely killed it.
  EXPECT_NE(::kill(pid, 0), 0);

  // The pipe carries the helper's pid from the forked child, the only process that knows it, back
  // to the test.
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(fds[0]);
    // Allocated and never deleted, so no destructor runs: the helper has to end because its parent
    // process died. The child then pauses until it is killed.
    auto* bridge = new GoHelperBridge(RealHelper());
    int helper = bridge->Check(Request(dir_, "", "package main\n")).ok() ? bridge->helper_pid() : 0;
    ssize_t n = ::write(fds[1], &helper, sizeof helper);
    (void)n;
    ::pause();
    ::_exit(0);
  }
  ::close(fds[1]);
  int helper = 0;
  // The parent closed its own write end first; with that still open, the read could not see the
  // end of the pipe if the child died before writing.
  ASSERT_EQ(::read(fds[0], &helper, sizeof helper), static_cast<ssize_t>(sizeof helper));
  ::close(fds[0]);
  ASSERT_GT(helper, 0);
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  // The orphaned helper is killed; wait for it to vanish or to be a zombie
  // its new parent has not reaped yet.
  bool gone = false;
  // Up to about five seconds, as the helper's end follows the child's death with no fixed delay.
  for (int i = 0; i < 500 && !gone; ++i) {
    std::string stat = testutil::ReadFile("/proc/" + std::to_string(helper) + "/stat");
    // In a Linux stat line the state letter follows the command name, which is in parentheses and
    // may itself contain some, hence the search from the end. In "123 (helper) Z 1" the last
    // parenthesis is at index 11 and the state at 13.
    size_t paren = stat.rfind(')');
    gone = stat.empty() || (paren != std::string::npos && paren + 2 < stat.size() && stat[paren + 2] == 'Z');
    if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(gone);
}

}  // namespace
}  // namespace qm::gofront
