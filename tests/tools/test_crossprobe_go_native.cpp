// The native Go frontend through the built crossprobe with the Go helper
// beside it: which Go requests are read natively (package context, build
// tags, the type-check decision, tolerated imports) and which take the
// matrix route, the run without a helper, and the same bytes from two runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "../testing/crossprobe_run.h"
#include "support/json.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

// Tests here send crossprobe a JSON batch, mostly built by GoRequest, and index its answers by id
// with Responses. Which frontend answered is then read from the metadata through MetadataOf, while
// Compact turns a subtree into text so that an expectation can pin it exactly. Both helpers give
// marker strings for missing values, so an unexpected error shows up as a failed comparison. The
// fixture skips its tests when the Go helper is absent, since a native reading could not be told
// from the fallback without it.
bool HelperBuilt() { return fs::exists(QM_GO_HELPER); }

// Only the code goes through json::Quoted; the id is spliced in as it stands, so it must need no
// JSON escaping.
std::string GoRequest(const std::string& id, const std::string& code) {
  return R"({"id":")" + id + R"(","mode":"semantic","source":"go","code":)" + json::Quoted(code) + "}";
}

// The responses of a batch by id.
std::map<std::string, json::Value> Responses(const testutil::CrossprobeResult& r) {
  std::map<std::string, json::Value> out;
  auto parsed = json::Parse(r.out);
  // Output that is not a JSON array gives an empty map, so the failure appears in the caller's own
  // assertion, where the raw output can be printed.
  if (!parsed.ok() || !parsed->is_array()) return out;
  // Every answer must carry an "id"; if two share one, the later answer replaces the earlier.
  for (const json::Value& item : parsed->items()) out[item.Find("id")->text()] = item;
  return out;
}

// The two markers keep apart an answer without "semantic", such as an error, and one whose
// metadata lacks the key. The value comes back as bare text, without the JSON quotes Compact would
// keep.
std::string MetadataOf(const json::Value& response, const char* key) {
  const json::Value* semantic = response.Find("semantic");
  if (semantic == nullptr) return "<no semantic>";
  const json::Value* metadata = semantic->Find("metadata");
  const json::Value* v = metadata == nullptr ? nullptr : metadata->Find(key);
  return v == nullptr ? "<absent>" : v->text();
}

std::string Compact(const json::Value* v) {
  // A missing value becomes "<absent>", distinct from a JSON null that is present, which is
  // written as "null".
  if (v == nullptr) return "<absent>";
  json::Writer w;
  w.WriteValue(*v);
  return *std::move(w).Finish();
}

class GoNativeBatch : public testutil::ScratchDirTest {
 protected:
  void SetUp() override {
    // GTEST_SKIP returns from SetUp, so the base class's SetUp is not reached and the test body
    // does not run.
    if (!HelperBuilt()) GTEST_SKIP() << "quillmorph-go-helper was not built (no Go toolchain): " << QM_GO_HELPER;
    ScratchDirTest::SetUp();
  }
};

TEST_F(GoNativeBatch, PackageClauseWithBlankFmtImportIsNative) {
  auto r = Run("[" + GoRequest("g", "package main\n\nimport _ \"fmt\"\n") + "]");
  ASSERT_EQ(r.status, 0) << r.err;
  auto responses = Responses(r);
  // The count is checked before indexing, because operator[] would insert an empty value for a
  // missing id and hide the real cause.
  ASSERT_EQ(responses.count("g"), 1u) << r.out;
  const json::Value& g = responses["g"];
  const json::Value* semantic = g.Find("semantic");
  ASSERT_NE(semantic, nullptr) << r.out;
  // The comparison covers the whole object as text, so an added key, a changed value or another
  // key order fails it.
  EXPECT_EQ(Compact(semantic->Find("metadata")),
            R"({"frontend":"native-go-uast-v1","package":"main","semantic_facts":"2","source":"go-hir",)"
            R"("source_mapping":"go-hir","subset":"bool,string,fixed-width-integer,aggregate,function-values,)"
            R"(control,acyclic-functions,fmt.Println","typecheck_architecture":"gc/amd64"})");
  // The blank import still counts as a module of the program.
  EXPECT_EQ(Compact(semantic->Find("origin")->Find("modules")), R"(["fmt"])");
  EXPECT_EQ(Compact(semantic->Find("contracts")->Find("requires")),
            R"(["native.go.scalar","native.call.receiver.v1","native.call.ordered_product.v1","native.init.order.v1"])");
  const json::Value* ext = semantic->Find("extensions");
  ASSERT_NE(ext, nullptr);
  for (const char* key : {"function_entry_bindings", "native_binding_types", "native_call_contract",
                          "native_package_context", "native_type_table"}) {
    EXPECT_NE(ext->Find(key), nullptr) << key;
  }
  // The program declares no functions, so the keys for init order and call graph must be left out
  // entirely, not written empty.
  for (const char* key : {"init_order", "initialization_contract", "native_call_graph", "native_call_graph_axes"}) {
    EXPECT_EQ(ext->Find(key), nullptr) << key;
  }
  // The key was found above, so "null" here means a type table that is present but holds JSON
  // null.
  EXPECT_EQ(Compact(ext->Find("native_type_table")), "null");
}

// The go.mod of the working directory steers the check and is named in the
// metadata; one above it (a shared ancestor anyone may write to) is never read.
TEST_F(GoNativeBatch, PackageContextFromTheWorkingDirectorysGoModOnly) {
  std::ofstream(dir_ / "go.mod") << "module example.com/quill\n\ngo 1.19\n";
  // The second case runs in this subdirectory, which puts the go.mod one level above its working
  // directory.
  fs::create_directory(dir_ / "work");
  struct Case {
    fs::path run_in;
    std::string context;  // native_package_context
    // "<absent>" is MetadataOf's marker for a key that is not there.
    std::string go_mod;   // metadata "go_mod"
  } cases[] = {
      {dir_,
       R"({"package":"main","module_root":")" + dir_.string() +
           R"(","module_path":"example.com/quill","module_resolved":true,"files":[],"goos":"windows",)"
           R"("goarch":"amd64","build_tags":["alpha","beta"]})",
       (dir_ / "go.mod").string()},
      {dir_ / "work",
       R"({"package":"main","module_root":"","module_path":"","module_resolved":false,"files":[],"goos":"windows",)"
       R"("goarch":"amd64","build_tags":["alpha","beta"]})",
       "<absent>"},
  };
  for (const Case& c : cases) {
    // The request is the same in both cases, so only the directory can change the result. The
    // uneven blanks in GO_BUILD_TAGS must still give exactly two tags, with no empty ones.
    auto r = testutil::RunCrossprobe(c.run_in, "[" + GoRequest("g", "package main\n\nimport _ \"fmt\"\n") + "]",
                                     "GO_BUILD_TAGS=' alpha  beta '");
    ASSERT_EQ(r.status, 0) << r.err;
    auto responses = Responses(r);
    const json::Value* semantic = responses["g"].Find("semantic");
    ASSERT_NE(semantic, nullptr) << r.out;
    EXPECT_EQ(MetadataOf(responses["g"], "frontend"), "native-go-uast-v1") << c.run_in;
    EXPECT_EQ(Compact(semantic->Find("extensions")->Find("native_package_context")), c.context) << c.run_in;
    EXPECT_EQ(MetadataOf(responses["g"], "go_mod"), c.go_mod) << c.run_in;
  }
}

// Statements nested past the native lowering's bound stop that frontend
// with its own error (its recursion once overflowed the stack at about a
// hundred levels and sank the batch); the other frontends then have their
// turn.
TEST_F(GoNativeBatch, StatementsNestedPastTheLoweringsBoundStopTheNativeFrontend) {
  // x is used by the conditions and by println, so the program has no unused variable, and the
  // builtin println needs no import. The 150 nested ifs are well past the bound of 64 that the
  // error names.
  std::string code = "package main\n\nfunc main() {\n\tx := 1\n";
  for (int i = 0; i < 150; ++i) code += "if x > 0 {\n";
  code += "println(x)\n";
  for (int i = 0; i < 150; ++i) code += "}\n";
  code += "}\n";
  auto r = Run("[" + GoRequest("deep", code) + "]");
  // The refusal belongs to the one request: the process itself must still exit with 0.
  ASSERT_EQ(r.status, 0) << r.err.substr(0, 2000);
  auto responses = Responses(r);
  ASSERT_EQ(responses.count("deep"), 1u) << r.out;
  const json::Value* error = responses["deep"].Find("error");
  ASSERT_NE(error, nullptr) << r.out.substr(0, 400);
  // The "earlier frontend:" part shows that the native error is kept inside the error of the
  // frontend that tried last.
  EXPECT_NE(error->text().find("earlier frontend: go program nested too deeply: more than 64 levels of statements"),
            std::string::npos)
      << error->text();
}

TEST_F(GoNativeBatch, TypeCheckDecidesTheRoute) {
  struct Case {
    const char* id;
    const char* code;
    const char* env;
    // An empty string asks only that the frontend is not the native one.
    const char* frontend;  // metadata "frontend"; native or not
    const char* route;     // metadata "frontend_route"
  };
  // build_line differs from unused_import only by a comment that mentions //go:build, and
  // skip_typecheck only by its environment; either is enough to keep the unused "os" import on the
  // native route.
  const Case cases[] = {
      {"unused_import", "package main\n\nimport \"os\"\n", "", "", "NATIVE_ORACLE_RESCUE"},
      {"unused_variable", "package main\n\nfunc main() {\n\tx := 1\n}\n", "", "", "NATIVE_ORACLE_RESCUE"},
      {"build_line", "package main\n\nimport \"os\"\n\n// a note on //go:build lines\n", "", "native-go-uast-v1",
       "<absent>"},
      {"skip_typecheck", "package main\n\nimport \"os\"\n", "UAST_GO_SKIP_TYPECHECK=1", "native-go-uast-v1",
       "<absent>"},
      {"unfound_import", "package main\n\nimport _ \"example.com/nowhere/pkg\"\n", "", "native-go-uast-v1",
       "<absent>"},
  };
  for (const Case& c : cases) {
    auto r = Run("[" + GoRequest(c.id, c.code) + "]", c.env);
    ASSERT_EQ(r.status, 0) << c.id << r.err;
    auto responses = Responses(r);
    ASSERT_EQ(responses.count(c.id), 1u) << c.id << r.out;
    const json::Value& response = responses[c.id];
    // This tests the first character, so "" takes the else branch.
    if (*c.frontend) {
      EXPECT_EQ(MetadataOf(response, "frontend"), c.frontend) << c.id << r.out.substr(0, 400);
    } else {
      EXPECT_NE(MetadataOf(response, "frontend"), "native-go-uast-v1") << c.id;
    }
    EXPECT_EQ(MetadataOf(response, "frontend_route"), c.route) << c.id << r.out.substr(0, 400);
  }
}

TEST_F(GoNativeBatch, AChannelTypeLeavesTheProgramToTheMatrixFrontend) {
  // The native frontend writes no channel: the matrix frontend reads the
  // program and says what it cannot read, the native refusal kept.
  const std::string code = "package main\n\nimport \"fmt\"\n\nfunc main() {\n\tc := make(chan int)\n\t_ = c\n"
                           "\tfmt.Println(3)\n}\n";
  // Written out by hand because GoRequest fixes the mode to "semantic" and has no target.
  auto r = Run(R"([{"id":"c","source":"go","target":"python","code":)" + json::Quoted(code) + "}]");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, R"([{"id":"c","error":"FRONTEND_PARSE_BUG (stage=frontend): statement at line 6 left )"
                   R"(untranslated: \"c := make(chan int)\": missing closing call delimiter; earlier frontend: )"
                   R"(6:12: unsupported native Go semantics: channel type"}])"
                   "\n");
}

TEST_F(GoNativeBatch, WithoutTheHelperGoTakesTheMatrixRoute) {
  // crossprobe looks for the helper beside itself only.
  fs::create_directory(dir_ / "bin");
  // The copy stands alone in its new directory, so there is no helper beside it to find.
  fs::copy_file(QM_CROSSPROBE, dir_ / "bin" / "crossprobe");
  fs::permissions(dir_ / "bin" / "crossprobe", fs::perms::owner_all);
  std::ofstream(dir_ / "in.json") << "[" << GoRequest("g", "package main\n\nimport _ \"fmt\"\n") << "]";
  // The command is put together here because the copied binary must run, not the built one. The &&
  // makes a failed cd show in the status too.
  const std::string cmd = "cd '" + dir_.string() + "' && '" + (dir_ / "bin" / "crossprobe").string() +
                          "' < in.json > out.json 2> err.txt";
  testutil::CrossprobeResult r;
  r.status = std::system(cmd.c_str());
  r.out = testutil::ReadFile(dir_ / "out.json");
  ASSERT_EQ(r.status, 0) << testutil::ReadFile(dir_ / "err.txt");
  auto responses = Responses(r);
  // The same program is read natively when the helper is present, so its absence alone accounts
  // for the other route.
  EXPECT_EQ(MetadataOf(responses["g"], "frontend_route"), "NATIVE_ORACLE_RESCUE") << r.out.substr(0, 400);
  EXPECT_NE(MetadataOf(responses["g"], "frontend"), "native-go-uast-v1");
}

TEST_F(GoNativeBatch, TwoRunsGiveTheSameBytes) {
  // The batch mixes a native reading, an unused import that falls back to the other route, and an
  // import that cannot be found.
  const std::string batch = "[" + GoRequest("a", "package main\n\nimport _ \"fmt\"\n") + "," +
                            GoRequest("b", "package main\n\nimport \"os\"\n") + "," +
                            GoRequest("c", "package main\n\nimport _ \"example.com/x\"\n") + "]";
  auto first = Run(batch);
  auto second = Run(batch);
  ASSERT_EQ(first.status, 0) << first.err;
  // Raw output is compared without parsing, so the order of answers and of keys must repeat as
  // well.
  EXPECT_EQ(first.out, second.out);
}

}  // namespace
}  // namespace qm
