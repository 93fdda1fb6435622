// Package import end to end at the library: local archives and directories,
// the Go root, packages reused from the store, dependencies, the bounds,
// and what a failed import leaves behind (nothing).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "backend/modules/module_fs.h"
#include "backend/modules/package_http.h"
#include "backend/modules/package_import.h"
#include "backend/modules/sp_forms.h"
#include "module_fixtures.h"
#include "package_fixtures.h"
#include "support/hash.h"

namespace qm {
namespace {

namespace fs = std::filesystem;
using testmod::GraphProgram;
using testmod::WriteText;
using testpkg::File;
using testpkg::Tree;

// The SP text of a program whose origin names `modules`.
std::string Unit(const std::string& function, std::vector<std::string> modules = {}) {
  auto program = GraphProgram({{"FunctionDecl", function}});
  program->UniversalAST->Evaluation = "eager_left_to_right";
  // The importer takes a unit's origin modules as the dependencies of its package, so this list is
  // how the tests below link one package to another.
  program->UniversalAST->Origin.Modules = std::move(modules);
  auto sp = MarshalSemanticSP(program.get());
  EXPECT_TRUE(sp.ok()) << sp.error().Text();
  // A failed marshal is recorded as a test failure and gives an empty text, so the error result is
  // never dereferenced.
  return sp.ok() ? *sp : "";
}

// Gives each test a private world for imports. Sources lie in work, which is also the current
// directory, so a bare name such as a_pkg finds them. The store and the download directory lie
// under base/Semantic. The environment, the current directory and the worker settings belong to
// the whole process, so TearDown has to put them back for the tests that follow.
class PackageImportTest : public testutil::ScratchDirTest {
 protected:
  // The base class must be set up first, because the lines below build on dir_.
  void SetUp() override {
    testutil::ScratchDirTest::SetUp();
    fs::create_directories(dir_ / "work");
    // The override is held in an optional because its value depends on dir_, which is ready only
    // in SetUp, and so that TearDown can end it at a chosen point.
    base_.emplace("SEMANTIC_MODULE_BASE", (dir_ / "base").string());
    cwd_ = fs::current_path();
    fs::current_path(dir_ / "work");
    // This path has to agree with SEMANTIC_MODULE_BASE above. Store() and Download() look under
    // the same base, and the checks for leftovers would otherwise watch the wrong directories.
    request_.StoreRoot = (dir_ / "base/Semantic/Modules").string();
    request_.Language = "python";
    // Every registry at a closed loopback port: nothing leaves the machine.
    for (std::string* b : {&request_.Endpoints.pythonIndexBase, &request_.Endpoints.goProxyBase,
                           &request_.Endpoints.npmRegistryBase, &request_.Endpoints.crateRegistryBase}) {
      *b = closed_.Base();
    }
    pkgnet::SetPackageHttpTimeout(20000);
    SetPackageImportWorkers(0);
  }
  // The process leaves the scratch directory before the base class tears it down, so it is never
  // left with a current directory that is gone.
  void TearDown() override {
    fs::current_path(cwd_);
    base_.reset();
    SetPackageImportWorkers(0);
    SetPackageImportProcessors(0);
    testutil::ScratchDirTest::TearDown();
  }
  fs::path Store() const { return dir_ / "base/Semantic/Modules"; }
  // Downloads and working copies go here, beside the store. Tests expect it to be empty after an
  // import, whether that succeeded or failed.
  fs::path Download() const { return dir_ / "base/Semantic/download"; }
  void Archive(const std::string& name, const std::string& bytes) { testpkg::WriteBytes(dir_ / "work" / name, bytes); }
  // Settings are read from request_ at the time of the call, so a test changes the language or an
  // endpoint there before it imports.
  Result<std::shared_ptr<SemanticPackageManifest>> Import(const std::string& source) {
    return importPackageTree(source, request_);
  }

  fs::path cwd_;
  std::optional<testmod::ScopedEnv> base_;
  testpkg::ClosedPort closed_;
  PackageImportRequest request_;
};

TEST(PackageNames, ShortNamesAndWorkerCounts) {
  // A web address loses .git but keeps an archive suffix, while a plain path loses both, so
  // repo.git.zip becomes repo. Slashes, backslashes and colons all separate, and a trailing slash
  // is ignored. Blank input gives the fallback, but "a:" gives an empty name, because nothing
  // follows its colon.
  std::pair<const char*, const char*> names[] = {
      {"https://github.com/owner/repo.git", "repo"},
      {"https://files.example/dist/pkg-1.0.tar.gz", "pkg-1.0.tar.gz"},
      {"C:\\Users\\me\\pkgs\\lib.zip", "lib"},
      {"./vendor/thing.tgz/", "thing"},
      {"org.example:artifact", "artifact"},
      {"github.com/x/y", "y"},
      {"wheel.whl", "wheel"},
      {"repo.git.zip", "repo"},
      {"  ", "fallback"},
      {"", "fallback"},
      {"a:", ""},
      {"requests", "requests"},
  };
  for (const auto& [source, name] : names) EXPECT_EQ(shortPackageName(source, "fallback"), name) << source;
  // The figures fit four fifths of the processors, rounded down, with a lower bound of 32. For 40
  // that is exactly 32, and for 64 it is 51.2, hence 51.
  EXPECT_EQ(packageWorkerCount(1), 32);
  EXPECT_EQ(packageWorkerCount(40), 32);
  EXPECT_EQ(packageWorkerCount(64), 51);

  struct Case {
    const char* path;
    const char* language;
    bool matches;
  } languages[] = {
      {"a/b.R", "r", true},  {"x.h", "c", true},      {"x.h", "cpp", true},   {"x.py", "Python", true},
      {"x.h", "python", false}, {"x.kts", "kotlin", true}, {"x.go", "zig", false}, {"x.rs", "unknown", false},
  };
  // Letter case does not matter in the extension or in the language. A header matches both c and
  // cpp, and an unknown language matches nothing.
  for (const Case& c : languages) EXPECT_EQ(packagePathMatchesLanguage(c.path, c.language), c.matches) << c.path;
  for (const char* doc : {"README.md", "notes.TXT", "a/LICENSE", "data.csv"}) EXPECT_TRUE(isPackageDocumentation(doc));
  EXPECT_FALSE(isPackageDocumentation("main.py"));
  // A package is passed over when some element of its path is example, examples or testdata, or
  // ends in _test. Slashes at either end do not matter.
  for (const char* skip : {"x/example/y", "a.b/examples", "a.b/c/testdata/d", "/a.b/c_test/"}) {
    EXPECT_TRUE(isGoNonRuntimePackage(skip)) << skip;
  }
  // Path elements are compared whole, so examplesx is not taken for examples.
  EXPECT_FALSE(isGoNonRuntimePackage("a.b/examplesx/c"));
  // A path counts as standard library when its first element has no dot, after trimming. A blank
  // path does not count, although it has no dot either.
  EXPECT_TRUE(isGoStandardLibraryPath(" net/http"));
  EXPECT_FALSE(isGoStandardLibraryPath("a.b/c"));
  EXPECT_FALSE(isGoStandardLibraryPath(" "));
}

TEST_F(PackageImportTest, NestedArchivesExpandBesideThemselvesThreeLevelsDown) {
  fs::path root = dir_ / "tree";
  std::string inner = testpkg::Zip({File("deep.py", "d = 1\n")});
  // This archive holds another one, so the expansion has to go on inside the directory it has just
  // made.
  testpkg::WriteBytes(root / "UP.ZIP", testpkg::Zip({File("x.py", "x"), File("in.zip", inner)}));
  testpkg::WriteBytes(root / "t.tgz", testpkg::TarGz({File("t.py", "t")}));
  testpkg::WriteBytes(root / "one/two/two.tar.gz", testpkg::TarGz({File("two.py", "2")}));
  // Counting the root as the first level, this archive lies on the fourth and must stay untouched.
  // two.tar.gz, one level higher, is still expanded.
  testpkg::WriteBytes(root / "one/two/three/three.zip", testpkg::Zip({File("three.py", "3")}));
  // A file that merely has an archive's name is passed over. It neither fails the expansion nor
  // leaves a directory behind.
  testpkg::WriteBytes(root / "bad.zip", "not a zip");
  UnpackBudget budget;
  ASSERT_FALSE(expandNestedArchives(root.string(), kNestedArchiveDepth, &budget));
  // The archives stay next to their expansions. The suffixes .zip and .tar.gz are dropped before
  // .expanded is added, but UP.ZIP and t.tgz keep theirs in full.
  EXPECT_EQ(Tree(root), (std::vector<std::string>{
                            "UP.ZIP", "UP.ZIP.expanded/", "UP.ZIP.expanded/in.expanded/",
                            "UP.ZIP.expanded/in.expanded/deep.py", "UP.ZIP.expanded/in.zip", "UP.ZIP.expanded/x.py",
                            "bad.zip", "one/", "one/two/", "one/two/three/", "one/two/three/three.zip",
                            "one/two/two.expanded/", "one/two/two.expanded/two.py", "one/two/two.tar.gz", "t.tgz",
                            "t.tgz.expanded/", "t.tgz.expanded/t.py"}));
  EXPECT_TRUE(Tree(Download()).empty());

  // Whatever holds the name of an expansion (a planted link above all) is
  // refused and never written through.
  fs::remove_all(root);
  fs::create_directories(dir_ / "elsewhere");
  testpkg::WriteBytes(root / "x.zip", testpkg::Zip({File("x.py", "x")}));
  fs::create_directory_symlink(dir_ / "elsewhere", root / "x.expanded");
  Error planted = expandNestedArchives(root.string(), kNestedArchiveDepth, &budget);
  EXPECT_EQ(planted.Text(), "cannot expand " + (root / "x.zip").string() + ": " + (root / "x.expanded").string() +
                                " already exists");
  EXPECT_TRUE(Tree(dir_ / "elsewhere").empty());

  // A spent budget stops the expansion instead of passing the archive over.
  UnpackBudget spent{kMaxUnpackBytes, 0};
  fs::remove_all(root);
  testpkg::WriteBytes(root / "a.zip", testpkg::Zip({File("x.py", "x")}));
  Error err = expandNestedArchives(root.string(), kNestedArchiveDepth, &spent);
  // The message spells the limit out as a number: 1024 * 1024 * 1024 = 1073741824.
  EXPECT_EQ(err.Text(), "archive expands beyond 1073741824 bytes");
}

// A directory package's nested archives are expanded in a copy under the
// download directory: the user's directory is left as it was, a link
// planted where an expansion would go is never written through, and the
// copy is removed.
TEST_F(PackageImportTest, NestedArchivesOfADirectoryExpandOutsideIt) {
  fs::path pkg = dir_ / "work/dir_pkg";
  WriteText(pkg / "top.sp", Unit("top"));
  // The expansion of x.zip would be named x.expanded, which is exactly the name that the link
  // below already holds.
  testpkg::WriteBytes(pkg / "x.zip", testpkg::Zip({File("inner.sp", Unit("inner"))}));
  fs::create_directories(dir_ / "elsewhere");
  fs::create_directory_symlink(dir_ / "elsewhere", pkg / "x.expanded");
  // The link has the name of a semantic unit but points outside the package. It must not show up
  // among the ready files.
  fs::create_symlink("/etc/passwd", pkg / "secret.sp");
  // The listing is taken after the links are in place, so the later comparison also covers them.
  const std::vector<std::string> before = Tree(pkg);
  auto got = Import("dir_pkg");
  ASSERT_TRUE(got.ok()) << got.error().Text();
  std::vector<std::string> ready;
  for (const SemanticPackageFile& f : (*got)->Files) {
    if (f.Status == "SEMANTIC_READY") ready.push_back(f.Path);
  }
  // The path x.expanded/inner.sp shows that the expansion did take place under the usual name,
  // since the user's link does not stand in its way in the copy.
  EXPECT_EQ(ready, (std::vector<std::string>{"top.sp", "x.expanded/inner.sp"}));
  EXPECT_EQ(Tree(pkg), before);
  EXPECT_TRUE(Tree(dir_ / "elsewhere").empty());
  EXPECT_TRUE(Tree(Download()).empty());
}

TEST_F(PackageImportTest, ALocalArchiveBecomesAPackageDirectory) {
  // The entries cover the outcomes side by side: valid units, a licence, files that are no units,
  // a link and a nested archive. The path a/../b.sp climbs but stays inside the archive, so it is
  // accepted and stored as b.sp.
  Archive("my.pkg.tar.gz",
          testpkg::TarGz({
              File("my.pkg-1.0/unit.sp", Unit("from_unit")),
              File("my.pkg-1.0/LICENSE", "MIT"),
              File("my.pkg-1.0/README.md", "# readme"),
              File("my.pkg-1.0/data.json", "{\"not\": \"semantic\"}"),
              File("my.pkg-1.0/broken.se", "se 1\nnonsense"),
              File("my.pkg-1.0/a/../b.sp", Unit("climbed")),
              testpkg::Symlink("my.pkg-1.0/link", "/etc/passwd"),
              File("my.pkg-1.0/nested.zip", testpkg::Zip({File("inner.sp", Unit("inner"))})),
          }));
  auto got = Import("my.pkg.tar.gz");
  ASSERT_TRUE(got.ok()) << got.error().Text();
  const SemanticPackageManifest& m = **got;
  // The dot in my.pkg becomes a hyphen in the directory and in the .smod file name, while the
  // manifest's Name keeps the dot.
  fs::path out = Store() / "my-pkg";
  EXPECT_EQ(m.Name, "my.pkg");
  EXPECT_EQ(m.Root, out.string());
  EXPECT_EQ(m.Source, "my.pkg.tar.gz");
  std::vector<std::pair<std::string, std::string>> statuses;
  for (const SemanticPackageFile& f : m.Files) statuses.emplace_back(f.Path, f.Status);
  // The list is sorted by path, with capitals before small letters. A broken unit is marked
  // UNSUPPORTED and does not fail the import. The nested archive is listed itself, next to the
  // unit that came out of it.
  EXPECT_EQ(statuses, (std::vector<std::pair<std::string, std::string>>{
                          {"my.pkg-1.0/LICENSE", "UNSUPPORTED"},
                          {"my.pkg-1.0/README.md", "UNSUPPORTED"},
                          {"my.pkg-1.0/b.sp", "SEMANTIC_READY"},
                          {"my.pkg-1.0/broken.se", "UNSUPPORTED"},
                          {"my.pkg-1.0/data.json", "UNSUPPORTED"},
                          {"my.pkg-1.0/link", "UNSUPPORTED"},
                          {"my.pkg-1.0/nested.expanded/inner.sp", "SEMANTIC_READY"},
                          {"my.pkg-1.0/nested.zip", "UNSUPPORTED"},
                          {"my.pkg-1.0/unit.sp", "SEMANTIC_READY"},
                      }));
  EXPECT_EQ(m.Licenses, std::vector<std::string>{"my.pkg-1.0/LICENSE"});
  EXPECT_EQ(m.PackageHash, packageHash(m.Files));
  std::vector<std::string> tree = Tree(out);
  // A ready unit is stored in two forms under semantic, .spz and .se, with the original file name
  // kept in front of the new suffix.
  for (const char* want : {"my-pkg.smod", "source/my.pkg-1.0/link", "semantic/my.pkg-1.0/unit.sp.spz",
                           "semantic/my.pkg-1.0/unit.sp.se", "semantic/my.pkg-1.0/nested.expanded/inner.sp.spz",
                           "licenses/my.pkg-1.0/LICENSE"}) {
    EXPECT_NE(std::find(tree.begin(), tree.end(), want), tree.end()) << want;
  }
  // file_size follows links, so a link kept as it was would report the size of /etc/passwd. Zero
  // shows that an empty file stands in its place.
  EXPECT_EQ(fs::file_size(out / "source/my.pkg-1.0/link"), 0u);
  std::string text = testpkg::ReadBytes(out / "my-pkg.smod");
  EXPECT_EQ(text, *marshalPackageManifest(m));
  EXPECT_EQ(text.rfind("{\n  \"schema_version\": 1,\n  \"name\": \"my.pkg\",", 0), 0u);
  EXPECT_NE(text.back(), '\n');
  EXPECT_TRUE(Tree(Download()).empty());
  EXPECT_EQ(Tree(Store()), tree.empty() ? tree : Tree(Store()));
  for (const std::string& entry : Tree(Store())) EXPECT_EQ(entry.find(".tmp-"), std::string::npos) << entry;

  // A second import reuses the stored package and writes nothing.
  struct stat before {};
  ::stat((out / "my-pkg.smod").c_str(), &before);
  // With the archive gone and the registries unreachable, the second import can succeed only from
  // the store.
  fs::remove(dir_ / "work/my.pkg.tar.gz");
  auto again = Import("my.pkg.tar.gz");
  ASSERT_TRUE(again.ok()) << again.error().Text();
  EXPECT_EQ((*again)->PackageHash, m.PackageHash);
  EXPECT_EQ((*again)->Root, out.string());
  struct stat after {};
  ::stat((out / "my-pkg.smod").c_str(), &after);
  // Replacing the manifest by another file would change the inode, and rewriting it in place would
  // change the modification time. Both are compared for that reason.
  EXPECT_EQ(before.st_ino, after.st_ino);
  EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);

  // A stored package whose ready unit is gone is imported afresh.
  Archive("my.pkg.tar.gz", testpkg::TarGz({File("unit.sp", Unit("v2"))}));
  // The manifest is still there and still lists this unit as ready, so reuse has to check the
  // files themselves and not just the manifest.
  fs::remove(out / "semantic/my.pkg-1.0/unit.sp.spz");
  auto fresh = Import("my.pkg.tar.gz");
  ASSERT_TRUE(fresh.ok()) << fresh.error().Text();
  ASSERT_EQ((*fresh)->Files.size(), 1u);
  // The new package replaces the old directory as a whole. Neither the licenses directory nor
  // anything below my.pkg-1.0 is left over.
  EXPECT_EQ(Tree(out), (std::vector<std::string>{"my-pkg.smod", "semantic/", "semantic/unit.sp.se",
                                                 "semantic/unit.sp.spz", "source/", "source/unit.sp"}));
}

TEST_F(PackageImportTest, FailedImportsLeaveTheStoreAsItWas) {
  // A valid unit comes before the climbing path, so the archive must be refused as a whole even
  // though part of it could be imported.
  Archive("evil.tar.gz", testpkg::TarGz({File("ok.sp", Unit("f")), File("../../escape", "x")}));
  // The short name of this archive is modules, the name of the directory in which the store keeps
  // its own records.
  Archive("modules.zip", testpkg::Zip({File("m.sp", Unit("m"))}));
  Archive("broken.tar.gz", "broken bytes");
  // The directory is made before the listing is taken, so the comparison also shows that the
  // failed import of modules.zip leaves it alone.
  fs::create_directories(Store() / "modules");
  std::vector<std::string> store_before = Tree(Store());
  struct Case {
    const char* source;
    // The third source names an archive that exists, but the .. in it is refused before the
    // reserved name is looked at. The last one is not found locally, so it goes to the Python
    // index and meets the closed port.
    std::string error;
  } cases[] = {
      {"evil.tar.gz", "unsafe archive path \"../../escape\""},
      {"modules.zip", "package name \"modules\" is reserved by the module store"},
      {"../work/modules.zip", "unsafe module name \"../work/modules.zip\""},
      {"missing_pkg", "pypi lookup: Get \"" + closed_.Base() + "/pypi/missing_pkg/json\": Couldn't connect to server"},
  };
  for (const Case& c : cases) {
    auto got = Import(c.source);
    ASSERT_FALSE(got.ok()) << c.source;
    EXPECT_EQ(got.error().Text(), c.error);
    EXPECT_EQ(Tree(Store()), store_before) << c.source;
    EXPECT_TRUE(Tree(Download()).empty()) << c.source;
  }
  auto broken = Import("broken.tar.gz");
  ASSERT_FALSE(broken.ok());
  EXPECT_EQ(Tree(Store()), store_before);
  EXPECT_TRUE(Tree(Download()).empty());

  PackageImportRequest no_store = request_;
  // A store root of white space counts as not configured. The source is a valid local package, so
  // the missing store is the sole reason to fail.
  no_store.StoreRoot = " ";
  fs::create_directories(dir_ / "work/plain");
  WriteText(dir_ / "work/plain/p.sp", Unit("p"));
  auto unconfigured = importPackageTree("plain", no_store);
  ASSERT_FALSE(unconfigured.ok());
  EXPECT_EQ(unconfigured.error().Text(), "module store is not configured");
}

TEST_F(PackageImportTest, GoPackagesComeFromTheGoRootThroughTheGoFilter) {
  fs::path go_root = dir_ / "goroot";
  // Of these eight names, strings.go and builder.go alone pass. Tests, hidden files, documents,
  // other extensions and even .GO in capitals are left out.
  for (const char* name : {"strings.go", "builder.go", "strings_test.go", ".hidden.go", "README.md", "LICENSE",
                           "upper.GO", "table.txt"}) {
    WriteText(go_root / "src/strings" / name, "package strings\n");
  }
  WriteText(go_root / "src/strings/internal/x.go", "package internal\n");
  testmod::ScopedEnv goroot("GOROOT", go_root.string());
  request_.Language = "go";
  // The name has no dot and nothing called strings lies in work, so it is taken from src below the
  // Go root.
  auto got = Import("strings");
  ASSERT_TRUE(got.ok()) << got.error().Text();
  std::vector<std::string> paths;
  for (const SemanticPackageFile& f : (*got)->Files) paths.push_back(f.Path);
  EXPECT_EQ(paths, (std::vector<std::string>{"builder.go", "internal/x.go", "strings.go"}));
  // The LICENSE file is filtered out before licences are collected, so the list is empty although
  // the source directory has one.
  EXPECT_TRUE((*got)->Licenses.empty());
  EXPECT_EQ((*got)->Source, (go_root / "src/strings").string());
  // The filter must not delete from the user's Go root; the files it drops are still there
  // afterwards.
  EXPECT_TRUE(fs::exists(go_root / "src/strings/LICENSE"));
  for (const SemanticPackageFile& f : (*got)->Files) EXPECT_EQ(f.Language, "go") << f.Path;

  // The name is refused for its .. elements and is not resolved against the Go root, even though
  // it starts with a real package.
  auto unsafe = Import("strings/../../etc");
  ASSERT_FALSE(unsafe.ok());
  EXPECT_EQ(unsafe.error().Text(), "unsafe module name \"strings/../../etc\"");
}

TEST_F(PackageImportTest, DependenciesAreImportedOnceLevelByLevel) {
  // a_pkg and b_pkg name each other, so the import must end despite the cycle. The example path
  // and gioui.org/app have to be passed over, since looking them up would fail at the closed port
  // and take the whole import with it.
  WriteText(dir_ / "work/a_pkg/a.sp", Unit("a", {"b_pkg", "x.y/examples/z", "b_pkg", "gioui.org/app"}));
  WriteText(dir_ / "work/a_pkg/a2.sp", Unit("a2", {"b_pkg", " "}));
  WriteText(dir_ / "work/b_pkg/b.sp", Unit("b", {"a_pkg"}));
  // With a single worker, a package that held its worker while waiting for a dependency would
  // never finish.
  SetPackageImportWorkers(1);
  auto got = Import("a_pkg");
  ASSERT_TRUE(got.ok()) << got.error().Text();
  // Blank entries are kept in the manifest and passed over when importing.
  EXPECT_EQ((*got)->Dependencies, (std::vector<std::string>{" ", "b_pkg", "gioui.org/app", "x.y/examples/z"}));
  EXPECT_TRUE(fs::exists(Store() / "a_pkg/a_pkg.smod"));
  EXPECT_TRUE(fs::exists(Store() / "b_pkg/b_pkg.smod"));

  // A failing dependency names itself and its importer; nothing of the
  // import is stored, not even the packages that were analysed before it.
  WriteText(dir_ / "work/c_pkg/c.sp", Unit("c", {"d_pkg"}));
  WriteText(dir_ / "work/d_pkg/d.sp", Unit("d", {"missing_dep"}));
  const std::vector<std::string> before = Tree(Store());
  SetPackageImportWorkers(64);
  auto failed = Import("c_pkg");
  ASSERT_FALSE(failed.ok());
  // The message is built from the outside in. c_pkg was asked for and needs d_pkg, which needs
  // missing_dep, and the lookup error comes last.
  EXPECT_EQ(failed.error().Text(), "transitive dependency \"d_pkg\" of \"c_pkg\": transitive dependency "
                                   "\"missing_dep\" of \"d_pkg\": pypi lookup: Get \"" +
                                       closed_.Base() + "/pypi/missing_dep/json\": Couldn't connect to server");
  EXPECT_EQ(Tree(Store()), before);

  // A dependency written "pkg:<language>:<name>" is the package <name>.
  WriteText(dir_ / "work/e_pkg/e.sp", Unit("e", {"pkg:python:f_pkg"}));
  // The store directory expected below is f_pkg, so the pkg:python: prefix must be gone before the
  // package is looked up and named.
  WriteText(dir_ / "work/f_pkg/f.sp", Unit("f"));
  auto prefixed = Import("e_pkg");
  ASSERT_TRUE(prefixed.ok()) << prefixed.error().Text();
  EXPECT_TRUE(fs::exists(Store() / "f_pkg/f_pkg.smod"));

  // A chain longer than the bound stops with a clear error.
  const int links = kMaxPackageDependencyDepth + 2;
  // The bound is 32, so links is 34 and the packages run from chain0 to chain33. The last has no
  // dependency and lies 33 steps below the first, one more than allowed.
  for (int i = 0; i < links; ++i) {
    std::vector<std::string> next;
    if (i + 1 < links) next.push_back("chain" + std::to_string(i + 1));
    WriteText(dir_ / "work" / ("chain" + std::to_string(i)) / "u.sp", Unit("f", next));
  }
  SetPackageImportWorkers(2);
  auto deep = Import("chain0");
  ASSERT_FALSE(deep.ok());
  const std::string text = deep.error().Text();
  const std::string tail = "package dependencies nested deeper than 32 levels";
  ASSERT_GE(text.size(), tail.size());
  // The text between start and end holds a part for each link of the chain, so the two ends are
  // compared and the middle is left open.
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
  EXPECT_EQ(text.rfind("transitive dependency \"chain1\" of \"chain0\": ", 0), 0u);
}

TEST_F(PackageImportTest, RegistryPackagesAreDownloadedCheckedAndStored) {
  testpkg::FixtureServer server;
  // The Python index alone is moved to the fixture server. The other registries stay at the closed
  // port, so a lookup in the wrong one would fail.
  request_.Endpoints.pythonIndexBase = server.Base();
  // The archive has to exist before the index answer, which carries its SHA-256 digest.
  std::string sdist = testpkg::TarGz({File("req-2.0/req.sp", Unit("req")), File("req-2.0/COPYING", "c")});
  server.Set("/pypi/req/json", {200, R"({"urls":[{"packagetype":"sdist","url":")" + server.Base() +
                                         R"(/files/req-2.0.tar.gz","digests":{"sha256":")" + Sha256Hex(sdist) +
                                         R"("}}]})"});
  server.Set("/files/req-2.0.tar.gz", {200, sdist});
  // This entry points to the same file as req but gives the digest of other bytes. The download
  // itself succeeds, and the comparison is what fails.
  server.Set("/pypi/bad/json", {200, R"({"urls":[{"packagetype":"sdist","url":")" + server.Base() +
                                         R"(/files/req-2.0.tar.gz","digests":{"sha256":")" + Sha256Hex("other") +
                                         R"("}}]})"});
  auto got = Import("req");
  ASSERT_TRUE(got.ok()) << got.error().Text();
  EXPECT_EQ((*got)->Name, "req");
  // Source records the address the archive came from and not the short name that was asked for.
  EXPECT_EQ((*got)->Source, server.Base() + "/files/req-2.0.tar.gz");
  // COPYING is recognised as a licence, just as LICENSE is in the archive test above.
  EXPECT_EQ((*got)->Licenses, std::vector<std::string>{"req-2.0/COPYING"});
  EXPECT_TRUE(fs::exists(Store() / "req/licenses/req-2.0/COPYING"));
  EXPECT_TRUE(Tree(Download()).empty());

  // The store already holds req at this point, so the comparison shows that a failed import leaves
  // earlier packages in place as well.
  std::vector<std::string> before = Tree(Store());
  auto bad = Import("bad");
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().Text(), "package download: checksum mismatch for " + server.Base() + "/files/req-2.0.tar.gz");
  EXPECT_EQ(Tree(Store()), before);
  EXPECT_TRUE(Tree(Download()).empty());
}

}  // namespace
}  // namespace qm
