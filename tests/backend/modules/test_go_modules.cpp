// Go module references: go.mod reading, the nearest go.mod, the module
// directory of a tree, required modules of imports, proxy URLs and the
// rewriting of a Go program's module list.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "backend/modules/go_modules.h"
#include "backend/modules/store.h"
#include "module_fixtures.h"

namespace qm {
namespace {

namespace fs = std::filesystem;
using testmod::WriteText;

// Gives each test its own directory tree, named after the process id and the test, so that test
// processes running side by side do not see one another's go.mod files.
class GoModulesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::path(::testing::TempDir()) /
            ("gomod-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an interrupted run with the same process id may have left; a stale go.mod would
    // change the outcome of the searches.
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override { fs::remove_all(root_); }
  fs::path root_;
};

// Mixes the forms the reader must tell apart: a quoted module path, single and block requirements,
// trailing comments, an entry without a version ("lonely"), a path required twice, and directives
// that also name a.b/c but require nothing.
constexpr const char* kGoMod = R"(// the program
module "example.org/app"

go 1.21
toolchain go1.21.3

require example.org/single v0.3.0 // indirect
require (
	a.b/c v1.0.0
	a.b/c/d v2.0.0+incompatible // indirect
	lonely
	a.b/c v1.1.0
)
replace (
	a.b/c => ../fork v9.9.9
)
exclude a.b/c v0.0.1
retract v0.1.0
)";

// A later requirement replaces an earlier one, so a.b/c ends at v1.1.0, not v1.0.0. "lonely" is
// dropped for want of a version, and neither v9.9.9 from replace nor v0.0.1 from exclude gets into
// the map.
TEST(GoModFiles, ReadsModuleAndEveryRequirementWithItsVersion) {
  GoModFile parsed = parseGoMod(kGoMod);
  EXPECT_EQ(parsed.ModulePath, "example.org/app");
  EXPECT_EQ(parsed.Requires, (std::map<std::string, std::string>{
                                 {"a.b/c", "v1.1.0"}, {"a.b/c/d", "v2.0.0+incompatible"}, {"example.org/single", "v0.3.0"}}));

  // The last module line wins, even one inside a require block, and "require(" needs no space
  // before the bracket. A tab separates words as a space does, and a requirement without a version
  // is left out.
  struct Case {
    const char* text;
    const char* module;
    std::map<std::string, std::string> wanted;
  } cases[] = {
      {"module  first\nmodule second // later\n", "second", {}},
      {"require(\nmodule inside\nx.y/z v1\n)\n", "inside", {{"x.y/z", "v1"}}},
      {"require x.y/a\nrequire\tx.y/b v2\n", "", {}},
      {"require x.y/a v1 extra\r\nrequire x.y/a v3\n", "", {{"x.y/a", "v3"}}},
      {"replace x.y/a => x.y/b v1\ngo 1.22\n", "", {}},
      {"", "", {}},
  };
  for (const Case& c : cases) {
    GoModFile got = parseGoMod(c.text);
    EXPECT_EQ(got.ModulePath, c.module) << c.text;
    EXPECT_EQ(got.Requires, c.wanted) << c.text;
  }
}

TEST_F(GoModulesTest, TheNearestGoModDecides) {
  WriteText(root_ / "go.mod", kGoMod);
  fs::create_directories(root_ / "cmd/tool/inner");
  WriteText(root_ / "cmd/go.mod", "module example.org/cmd\n");
  GoModuleRequirements top = readGoModuleRequirements(root_.string());
  EXPECT_EQ(top.ModulePath, "example.org/app");
  EXPECT_EQ(top.Required, (std::set<std::string>{"a.b/c", "a.b/c/d", "example.org/single"}));
  GoModuleRequirements inner = readGoModuleRequirements((root_ / "cmd/tool/inner").string());
  EXPECT_EQ(inner.ModulePath, "example.org/cmd");
  EXPECT_TRUE(inner.Required.empty());
  // This call takes the path of the file itself, not a directory. A missing file gives an empty
  // map.
  EXPECT_EQ(readGoModuleRequirementVersions((root_ / "go.mod").string()).size(), 3u);
  EXPECT_TRUE(readGoModuleRequirementVersions((root_ / "none/go.mod").string()).empty());
}

// Depth decides first, then the name: t1/c and t1/z are both one level down, so c wins, while
// t1/a/b loses by depth although "a" sorts first.
TEST_F(GoModulesTest, TheShallowestModuleOfATreeWins) {
  WriteText(root_ / "t1/a/b/go.mod", "module deep\n");
  WriteText(root_ / "t1/z/go.mod", "module shallow\n");
  WriteText(root_ / "t1/c/go.mod", "module first\n");
  EXPECT_EQ(goModuleDirInTree((root_ / "t1").string()), (root_ / "t1/c").string());

  // None of these counts as a module: vendor, testdata and .git are passed over, and the last
  // entry named go.mod is a directory, not a file. Accepting any of them would make the result
  // non-empty.
  WriteText(root_ / "t2/vendor/go.mod", "module v\n");
  WriteText(root_ / "t2/x/testdata/go.mod", "module t\n");
  WriteText(root_ / "t2/.git/go.mod", "module g\n");
  fs::create_directories(root_ / "t2/go.mod.d/go.mod");
  EXPECT_EQ(goModuleDirInTree((root_ / "t2").string()), "");

  WriteText(root_ / "t3/go.mod", "module root\n");
  WriteText(root_ / "t3/a/go.mod", "module a\n");
  EXPECT_EQ(goModuleDirInTree((root_ / "t3").string()), (root_ / "t3").string());

  // A link back up the tree is not followed.
  WriteText(root_ / "t4/x/y/go.mod", "module y\n");
  fs::create_directory_symlink(root_ / "t4", root_ / "t4/a-loop");
  EXPECT_EQ(goModuleDirInTree((root_ / "t4").string()), (root_ / "t4/x/y").string());
}

TEST(GoModuleNames, RequirementsProxyURLsAndVersionSplits) {
  std::map<std::string, std::string> reqs{{"a.b/c", "v1.0.0"}, {"a.b/c/d", "v2.0.0"}, {"a.b/e", ""}};
  struct Case {
    const char* import;
    const char* module;
    const char* version;
  } cases[] = {
      {"a.b/c/d/e", "a.b/c/d", "v2.0.0"}, {"a.b/c/x", "a.b/c", "v1.0.0"}, {" /a.b/c/ ", "a.b/c", "v1.0.0"},
      {"a.b/cd", "", ""},                 {"a.b/e/f", "", ""},           {"", "", ""},
  };
  // The longest required path that is a prefix on whole elements wins: "a.b/c/d/e" lies under both
  // a.b/c and a.b/c/d and gets the latter. "a.b/cd" is not under a.b/c, since no slash follows the
  // prefix. Outer blanks and slashes are ignored, and a.b/e is not chosen because its version is
  // empty.
  for (const Case& c : cases) {
    GoModuleChoice got = goModuleRequirementForImport(c.import, reqs);
    EXPECT_EQ(got.ModulePath, c.module) << c.import;
    EXPECT_EQ(got.Version, c.version) << c.import;
    EXPECT_EQ(got.Found, std::string(c.module) != "") << c.import;
  }
  // The proxy protocol's escaping: an upper-case letter as "!" and its lower
  // case, "/" kept between elements, other bytes path-escaped.
  EXPECT_EQ(goModuleProxyZipURL("https://proxy.example", "a.b/C", "v1.0.0"),
            "https://proxy.example/a.b/!c/@v/v1.0.0.zip");
  // The version is escaped by the same rule as the path, so RC1 becomes !r!c1.
  EXPECT_EQ(goModuleProxyZipURL("https://p", "github.com/BurntSushi/toml", "v1.0.0-RC1"),
            "https://p/github.com/!burnt!sushi/toml/@v/v1.0.0-!r!c1.zip");
  // Within a version a slash is data and becomes %2F, unlike in the module path; "+" stays, and é
  // is escaped as its two UTF-8 bytes.
  EXPECT_EQ(goModuleProxyZipURL("https://p", "x.y/z", "v1.0.0+in compat/é"),
            "https://p/x.y/z/@v/v1.0.0+in%20compat%2F%C3%A9.zip");
  // The "!" form is for ASCII capitals; Ü is escaped byte by byte instead.
  EXPECT_EQ(goModuleProxyEscape("a b/Ü"), "a%20b/%C3%9C");

  std::vector<std::tuple<std::string, std::string, std::string>> splits = {
      {"a.b/c@v1.2.3", "a.b/c", "v1.2.3"}, {"a.b/c", "a.b/c", ""},     {"a.b/c@", "a.b/c@", ""},
      {"a@b/c", "a@b/c", ""},              {"@v1", "", "v1"},           {"x@y@z", "x@y", "z"},
  };
  // The split is at the last "@", so "x@y@z" gives "x@y" and "z". A tail that is empty or holds a
  // slash is no version, and the name then stays whole.
  for (const auto& [name, module, version] : splits) {
    auto [m, v] = splitGoModuleVersion(name);
    EXPECT_EQ(m, module) << name;
    EXPECT_EQ(v, version) << name;
  }
  EXPECT_TRUE(dependencyBelongsToGoModule("a.b/c", "/a.b/c/"));
  // Only slashes remain to be trimmed here, and an empty dependency belongs to no module.
  EXPECT_FALSE(dependencyBelongsToGoModule("/", "a.b"));
}

// The go.mod is found by climbing from src. Entries are rewritten in place, with order and count
// kept: eleven go in and eleven come out, "pkg:go:a.b/c" three times. Standard packages, the
// program's own module, existing pkg: references and the empty entry pass unchanged.
TEST_F(GoModulesTest, GoProgramsNameRequiredModulesAsPackageReferences) {
  WriteText(root_ / "go.mod", "module example.org/app\nrequire (\n a.b/c v1\n a.b/c/d v2\n)\n");
  fs::create_directories(root_ / "src");
  auto program = testmod::GraphProgram({}, "go");
  // The language is compared without regard to case, yet "golang" below does not match.
  program->Origin.SourceLanguage = "GO";
  program->Origin.Modules = {"fmt",       "strings/x",        " a.b/c/d/e ", "a.b/c/x",    "a.b/cd", "a.b/c",
                             "pkg:go:q.r", "example.org/app/u", "example.org/app", "",        "a.b/c/y"};
  NormalizeGoPackageModuleReferences(program.get(), (root_ / "src").string());
  std::vector<std::string> want = {"fmt",        "strings/x",         "pkg:go:a.b/c/d", "pkg:go:a.b/c",
                                   "a.b/cd",     "pkg:go:a.b/c",      "pkg:go:q.r",     "example.org/app/u",
                                   "example.org/app", "",             "pkg:go:a.b/c"};
  EXPECT_EQ(program->Origin.Modules, want);
  // The list is copied to the universal AST as well, which was not given these modules here.
  EXPECT_EQ(program->UniversalAST->Origin.Modules, want);

  // Left alone: another language, an alias of Go, no requirements.
  for (const char* language : {"python", "golang"}) {
    auto other = testmod::GraphProgram({}, "go");
    other->Origin.SourceLanguage = language;
    other->Origin.Modules = {"a.b/c"};
    // Differs from the program's list on purpose: a copy made without any rewriting would show up
    // here.
    other->UniversalAST->Origin.Modules = {"untouched"};
    NormalizeGoPackageModuleReferences(other.get(), (root_ / "src").string());
    EXPECT_EQ(other->Origin.Modules, std::vector<std::string>{"a.b/c"}) << language;
    EXPECT_EQ(other->UniversalAST->Origin.Modules, std::vector<std::string>{"untouched"});
  }
  // This go.mod ends the climb. Without it the one in root_ would be found, which requires a.b/c,
  // and the entry would be rewritten.
  WriteText(root_ / "bare/go.mod", "module example.org/bare\ngo 1.21\n");
  auto bare = testmod::GraphProgram({}, "go");
  bare->Origin.Modules = {"a.b/c"};
  bare->UniversalAST->Origin.Modules = {"untouched"};
  NormalizeGoPackageModuleReferences(bare.get(), (root_ / "bare").string());
  EXPECT_EQ(bare->Origin.Modules, std::vector<std::string>{"a.b/c"});
  EXPECT_EQ(bare->UniversalAST->Origin.Modules, std::vector<std::string>{"untouched"});
  // A null program must be tolerated; the check is that the call returns.
  NormalizeGoPackageModuleReferences(nullptr, "");
}

}  // namespace
}  // namespace qm
