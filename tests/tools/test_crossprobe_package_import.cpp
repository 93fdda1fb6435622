// Package import through the built crossprobe: stored programs naming
// "pkg:<language>:<name>" references, answered offline from archives beside
// the program or from registries served by a loopback fixture.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "../backend/modules/module_fixtures.h"
#include "../backend/modules/package_fixtures.h"
#include "../testing/crossprobe_run.h"
#include "../testing/program_run.h"
#include "backend/modules/package_manifest.h"
#include "backend/modules/sp_forms.h"
#include "support/hash.h"
#include "support/json.h"

namespace qm {
namespace {

namespace fs = std::filesystem;
using testmod::GraphProgram;
using testmod::WriteText;
using testpkg::File;
using testpkg::Tree;

// The SP text of a program naming `modules`.
std::string Program(std::vector<std::string> modules, const std::string& function = "main",
                    const std::string& language = "python") {
  // Builds a program graph holding one function declaration, sets its module list and returns it
  // as SP text. A failed marshal is recorded by EXPECT, which does not stop the test, so the
  // caller goes on with an empty text instead of reading a result that is not there.
  auto program = GraphProgram({{"FunctionDecl", function}}, language);
  program->UniversalAST->Evaluation = "eager_left_to_right";
  program->UniversalAST->Origin.Modules = std::move(modules);
  auto sp = MarshalSemanticSP(program.get());
  EXPECT_TRUE(sp.ok()) << sp.error().Text();
  return sp.ok() ? *sp : "";
}

// Gives each test a store, a download area and a registry settings file under its own scratch
// directory. A test writes archives into dir_, passes the text of Program to Answers with an
// environment from Env, then reads the answers and the files left under Store() and Download().
class CrossprobePackages : public testutil::ScratchDirTest {
 protected:
  fs::path Store() const { return dir_ / "base/Semantic/Modules"; }
  // Working space for downloads. The tests that look here expect it to be empty after a run,
  // whether the import succeeded or failed.
  fs::path Download() const { return dir_ / "base/Semantic/download"; }

  // The environment of a run whose registries are at `base`, apart from
  // those `own` places elsewhere (the host of a base decides how a download
  // is unpacked, so each registry gets a host:port of its own).
  std::string Env(const std::string& base, const std::map<std::string, std::string>& own = {}) {
    // The JSON is put together by hand and the base addresses are not escaped, so they must hold
    // no quotes or backslashes. The comma goes in once the text is longer than the opening brace.
    std::string settings = "{";
    // Each key listed here is written, with `base` as its value when `own` has no entry for it. A
    // key in `own` that is missing from this list is never looked up, so a misspelt one is dropped
    // silently and its registry stays at `base`.
    for (const char* key : {"rMetadataBase", "rArchiveBase", "goProxyBase", "crateRegistryBase", "mavenSearchBase",
                            "mavenRepositoryBase", "pythonIndexBase", "nugetBase", "npmRegistryBase", "codeHostAPIBase",
                            "codeHostRawBase", "codeHostWebBase", "swiftIndexBase"}) {
      auto it = own.find(key);
      settings += std::string(settings.size() > 1 ? "," : "") + "\"" + key + "\":\"" +
                  (it == own.end() ? base : it->second) + "\"";
    }
    // The file name is the same for every call, so a second call within a test also changes what
    // an environment string returned earlier leads to. The paths are put in single quotes so that
    // spaces in them do not split the assignments.
    WriteText(dir_ / "endpoints.json", settings + "}");
    return "SEMANTIC_MODULE_BASE='" + (dir_ / "base").string() + "' QUILLMORPH_ENDPOINTS='" +
           (dir_ / "endpoints.json").string() + "'";
  }

  // Sends all the programs as one batch, each with its index as id, and returns one string per
  // response in the order of the output. If the output is not a JSON array the list comes back
  // empty, so callers must assert its size before they index it.
  std::vector<std::string> Answers(const std::vector<std::string>& codes, const std::string& env) const {
    std::string batch = "[";
    for (size_t i = 0; i < codes.size(); ++i) {
      batch += std::string(i > 0 ? "," : "") + R"({"id":")" + std::to_string(i) +
               R"(","mode":"from-semantic-sp","target":"python","code":)" + json::Quoted(codes[i]) + "}";
    }
    testutil::CrossprobeResult r = Run(batch + "]", env);
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::string> answers;
    auto out = json::Parse(r.out);
    EXPECT_TRUE(out.ok() && out->is_array()) << r.out.substr(0, 2000) << r.err;
    if (!out.ok() || !out->is_array()) return answers;
    for (const json::Value& response : out->items()) {
      const json::Value* error = response.Find("error");
      const json::Value* code = response.Find("code");
      // The prefix tells the two kinds of answer apart for Linked and for the exact comparisons.
      // An error wins when both fields are present, and a response with neither gives an empty
      // string, which Linked rejects.
      answers.push_back(error != nullptr ? "error: " + error->text() : code != nullptr ? "code: " + code->text() : "");
    }
    return answers;
  }

  // Linking passed: the answer is not a refusal of the importer or linker.
  static bool Linked(const std::string& answer) {
    // An error can still count as linked, because these small graph programs test the import and
    // may be refused later for other reasons. Only the three marker texts make it a failure of the
    // import or link, so a new wording of such a refusal must be added here or it would pass.
    return answer.rfind("code: ", 0) == 0 ||
           (answer.rfind("error: ", 0) == 0 && answer.find("MODULE_NOT_INSTALLED") == std::string::npos &&
            answer.find("link semantic") == std::string::npos && answer.find("unsafe") == std::string::npos);
  }

  // A base address where connections fail. Registries placed here cannot supply anything, so an
  // import that succeeds has used local files or the store, and one that does go out ends in a
  // connection error.
  testpkg::ClosedPort closed_;
};

// Imports a local archive with the registries out of reach, checks the stored tree and manifest,
// then runs the same program again and checks that the manifest file was left alone.
TEST_F(CrossprobePackages, AnArchiveBesideTheProgramIsImportedOfflineAndReused) {
  // Each entry takes a different route: a plain program, a licence, a path with ".." that stays
  // inside the archive, a symbolic link pointing outside, and a wheel that is itself an archive
  // with a program in it.
  testpkg::WriteBytes(dir_ / "lib.tar.gz",
                      testpkg::TarGz({
                          File("lib-1.0/lib.sp", Program({}, "from_lib")),
                          File("lib-1.0/LICENSE.txt", "MIT"),
                          File("lib-1.0/a/../moved.sp", Program({}, "moved")),
                          testpkg::Symlink("lib-1.0/etc", "/etc/passwd"),
                          File("lib-1.0/wheels/inner.whl", testpkg::Zip({File("inner.sp", Program({}, "inner"))})),
                      }));
  std::vector<std::string> answers = Answers({Program({"pkg:python:lib.tar.gz"})}, Env(closed_.Base()));
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_TRUE(Linked(answers[0])) << answers[0];
  fs::path out = Store() / "lib";
  // source/ keeps the unpacked entries, with the wheel beside its expansion. semantic/ holds two
  // files for each .sp, so three programs give six files. The path a/../moved.sp is resolved
  // before storing, which is why moved.sp lies directly in lib-1.0/ and no a/ directory appears.
  EXPECT_EQ(Tree(out), (std::vector<std::string>{
                           "lib.smod",
                           "licenses/",
                           "licenses/lib-1.0/",
                           "licenses/lib-1.0/LICENSE.txt",
                           "semantic/",
                           "semantic/lib-1.0/",
                           "semantic/lib-1.0/lib.sp.se",
                           "semantic/lib-1.0/lib.sp.spz",
                           "semantic/lib-1.0/moved.sp.se",
                           "semantic/lib-1.0/moved.sp.spz",
                           "semantic/lib-1.0/wheels/",
                           "semantic/lib-1.0/wheels/inner.expanded/",
                           "semantic/lib-1.0/wheels/inner.expanded/inner.sp.se",
                           "semantic/lib-1.0/wheels/inner.expanded/inner.sp.spz",
                           "source/",
                           "source/lib-1.0/",
                           "source/lib-1.0/LICENSE.txt",
                           "source/lib-1.0/etc",
                           "source/lib-1.0/lib.sp",
                           "source/lib-1.0/moved.sp",
                           "source/lib-1.0/wheels/",
                           "source/lib-1.0/wheels/inner.expanded/",
                           "source/lib-1.0/wheels/inner.expanded/inner.sp",
                           "source/lib-1.0/wheels/inner.whl",
                       }));
  // file_size follows links, so a real link to /etc/passwd would report that file's size. Zero
  // shows that the entry was stored as an empty file.
  EXPECT_EQ(fs::file_size(out / "source/lib-1.0/etc"), 0u);
  std::string text = testpkg::ReadBytes(out / "lib.smod");
  auto manifest = parsePackageManifest(text);
  ASSERT_TRUE(manifest.ok());
  // Parsing and marshalling again must give the same bytes, so the stored text is already in the
  // marshaller's own form. The next two checks pin its start, which is exactly 24 characters long,
  // and that no newline follows the closing brace.
  EXPECT_EQ(text, *marshalPackageManifest(*manifest));
  EXPECT_EQ(text.substr(0, 24), "{\n  \"schema_version\": 1,");
  EXPECT_EQ(text.back(), '}');
  EXPECT_EQ(manifest->Root, out.string());
  // The hash is computed again from the file list in the manifest, so the two cannot drift apart
  // unnoticed.
  EXPECT_EQ(manifest->PackageHash, packageHash(manifest->Files));
  EXPECT_TRUE(Tree(Download()).empty());

  // The manifest's inode and modification time are taken before and after the second run. A new
  // file renamed into place would change the inode, and a rewrite in place would change the time,
  // so equal values show that the stored package was reused.
  struct stat first {};
  ASSERT_EQ(::stat((out / "lib.smod").c_str(), &first), 0);
  std::vector<std::string> again = Answers({Program({"pkg:python:lib.tar.gz"})}, Env(closed_.Base()));
  ASSERT_EQ(again.size(), 1u);
  EXPECT_TRUE(Linked(again[0])) << again[0];
  struct stat second {};
  ASSERT_EQ(::stat((out / "lib.smod").c_str(), &second), 0);
  EXPECT_EQ(first.st_ino, second.st_ino);
  EXPECT_EQ(first.st_mtim.tv_nsec, second.st_mtim.tv_nsec);
}

// Five failing imports share one batch, so this also shows that one refusal does not keep the
// others from being answered.
TEST_F(CrossprobePackages, UnsafeReservedAndBrokenArchivesFailLeavingNothing) {
  // A good entry comes before the bad one, so the store check at the end also covers an archive of
  // which a part was acceptable.
  testpkg::WriteBytes(dir_ / "evil.tar.gz", testpkg::TarGz({File("ok.sp", Program({})), File("../evil", "x")}));
  testpkg::WriteBytes(dir_ / "abs.zip", testpkg::Zip({File("/tmp/qm-abs-evil", "x")}));
  // The content is valid and only the name is refused: the package would be called "cache", and
  // the store has a cache/ directory of its own, as the tree below shows.
  testpkg::WriteBytes(dir_ / "cache.zip", testpkg::Zip({File("c.sp", Program({}))}));
  testpkg::WriteBytes(dir_ / "broken.zip", "not a zip at all");
  std::vector<std::string> answers =
      Answers({Program({"pkg:python:evil.tar.gz"}), Program({"pkg:python:abs.zip"}), Program({"pkg:python:cache.zip"}),
               Program({"pkg:python:broken.zip"}), Program({"pkg:python:nowhere"})},
              Env(closed_.Base()));
  ASSERT_EQ(answers.size(), 5u);
  const std::string prefix = "error: MODULE_NOT_INSTALLED ";
  EXPECT_EQ(answers[0], prefix + R"("pkg:python:evil.tar.gz": automatic python package import failed: )"
                                 R"(unsafe archive path "../evil")");
  EXPECT_EQ(answers[1], prefix + R"("pkg:python:abs.zip": automatic python package import failed: )"
                                 R"(unsafe archive path "/tmp/qm-abs-evil")");
  EXPECT_EQ(answers[2], prefix + R"("pkg:python:cache.zip": automatic python package import failed: )"
                                 R"(package name "cache" is reserved by the module store)");
  // Only the start is compared here, which leaves the wording of the unpacking error open.
  EXPECT_EQ(answers[3].rfind(prefix + R"("pkg:python:broken.zip": automatic python package import failed: )", 0), 0u)
      << answers[3];
  // No file called "nowhere" lies beside the program, so the importer turns to the package index,
  // and the closed port makes that lookup fail.
  EXPECT_EQ(answers[4], prefix + R"("pkg:python:nowhere": automatic python package import failed: pypi lookup: )"
                                 "Get \"" + closed_.Base() + "/pypi/nowhere/json\": Couldn't connect to server");
  // These four directories belong to the store itself. A directory for any of the five packages
  // would make the lists differ.
  EXPECT_EQ(Tree(Store()), (std::vector<std::string>{"cache/", "index/", "locks/", "modules/"}));
  EXPECT_TRUE(Tree(Download()).empty());
  EXPECT_FALSE(fs::exists("/tmp/qm-abs-evil"));
}

TEST_F(CrossprobePackages, RegistriesAreAskedAtTheirFixtureHosts) {
  testpkg::FixtureServer pypi;
  testpkg::FixtureServer crates;
  testpkg::FixtureServer proxy;
  const std::string base = pypi.Base();
  std::string sdist = testpkg::TarGz({File("req-2.0/req.sp", Program({}, "req"))});
  // The digest is computed from the bytes that are served, so this download passes its checksum.
  // The "tampered" entry offers the same archive with the digest of "x", so it fails only after
  // the download.
  pypi.Set("/pypi/req/json", {200, R"({"urls":[{"packagetype":"sdist","url":")" + base +
                                       R"(/f/req-2.0.tar.gz","digests":{"sha256":")" + Sha256Hex(sdist) +
                                       R"("}}]})"});
  pypi.Set("/f/req-2.0.tar.gz", {200, sdist});
  pypi.Set("/pypi/tampered/json", {200, R"({"urls":[{"packagetype":"sdist","url":")" + base +
                                            R"(/f/req-2.0.tar.gz","digests":{"sha256":")" + Sha256Hex("x") +
                                            R"("}}]})"});
  pypi.Set("/pypi/looping/json", {200, R"({"urls":[{"packagetype":"sdist","url":")" + base + R"(/loop.tar.gz"}]})"});
  // The address redirects to itself, so only the importer's own limit ends the chain.
  pypi.Set("/loop.tar.gz", testpkg::Redirect(302, "/loop.tar.gz"));
  std::string crate = testpkg::TarGz({File("c-1.0.0/c.sp", Program({}, "crate_fn"))});
  crates.Set("/api/v1/crates/c", {200, R"({"crate":{"max_version":"1.0.0"},"versions":[{"num":"1.0.0","checksum":")" +
                                           Sha256Hex(crate) + R"("}]})"});
  crates.Set("/api/v1/crates/c/1.0.0/download", {200, crate});
  proxy.Set("/example.org/m/@latest", {200, R"({"Version":"v1.0.0"})"});
  proxy.Set("/example.org/m/@v/v1.0.0.zip",
            {200, testpkg::Zip({File("example.org/m@v1.0.0/go.mod", "module example.org/m\n"),
                                File("example.org/m@v1.0.0/m.go", "package m\n\nfunc F() int { return 1 }\n"),
                                File("example.org/m@v1.0.0/m_test.go", "package m\n"),
                                File("example.org/m@v1.0.0/README.md", "# m\n")})});
  // A Go program whose go.mod requires the module: its import below the
  // module root becomes a package reference of the module.
  WriteText(dir_ / "go.mod", "module example.org/app\n\nrequire example.org/m v1.0.0 // pinned\n");

  // "absent" has no answer set at the fixture, which gives the 404 expected below. The Go
  // program's answer is only printed on failure: its import is judged by the stored manifest and
  // by the requests the proxy received.
  std::vector<std::string> answers =
      Answers({Program({"pkg:python:req"}), Program({"pkg:rust:c"}), Program({"pkg:python:tampered"}),
               Program({"pkg:python:looping"}), Program({"pkg:python:absent"}),
               Program({"example.org/m/sub", "fmt"}, "main", "go")},
              Env(closed_.Base(), {{"pythonIndexBase", base},
                                   {"crateRegistryBase", crates.Base()},
                                   {"goProxyBase", proxy.Base()}}));
  ASSERT_EQ(answers.size(), 6u);
  EXPECT_TRUE(Linked(answers[0])) << answers[0];
  EXPECT_TRUE(Linked(answers[1])) << answers[1];
  const std::string prefix = "error: MODULE_NOT_INSTALLED ";
  EXPECT_EQ(answers[2], prefix + R"("pkg:python:tampered": automatic python package import failed: )"
                                 "package download: checksum mismatch for " + base + "/f/req-2.0.tar.gz");
  EXPECT_EQ(answers[3], prefix + R"("pkg:python:looping": automatic python package import failed: )"
                                 "Get \"" + base + "/loop.tar.gz\": stopped after 5 redirects");
  EXPECT_EQ(answers[4], prefix + R"("pkg:python:absent": automatic python package import failed: )"
                                 "pypi lookup: 404 Not Found");
  EXPECT_TRUE(fs::exists(Store() / "req/req.smod"));
  EXPECT_TRUE(fs::exists(Store() / "c/c.smod"));
  EXPECT_FALSE(fs::exists(Store() / "tampered"));

  // The Go module: asked for at the proxy, stored with the Go filter's files.
  auto go = parsePackageManifest(testpkg::ReadBytes(Store() / "m/m.smod"));
  ASSERT_TRUE(go.ok()) << answers[5];
  std::vector<std::string> paths;
  for (const SemanticPackageFile& f : go->Files) paths.push_back(f.Path);
  // Of the four files in the module's archive only m.go is kept: go.mod, the test file and the
  // README are left out. The import named example.org/m/sub, yet the manifest records the module
  // required in go.mod.
  EXPECT_EQ(paths, std::vector<std::string>{"example.org/m@v1.0.0/m.go"});
  EXPECT_EQ(go->ModulePath, "example.org/m");
  EXPECT_EQ(go->Source, proxy.Base() + "/example.org/m/@v/v1.0.0.zip");

  // The complete request list of each server, in order, so a retry or an extra lookup fails the
  // test. The req archive appears twice because "tampered" points to it too. The loop appears six
  // times: the first request and the five redirects followed before the stop.
  struct Served {
    const testpkg::FixtureServer* server;
    std::vector<std::string> paths;
  } served[] = {
      {&pypi, {"/pypi/req/json", "/f/req-2.0.tar.gz", "/pypi/tampered/json", "/f/req-2.0.tar.gz",
               "/pypi/looping/json", "/loop.tar.gz", "/loop.tar.gz", "/loop.tar.gz", "/loop.tar.gz", "/loop.tar.gz",
               "/loop.tar.gz", "/pypi/absent/json"}},
      {&crates, {"/api/v1/crates/c", "/api/v1/crates/c/1.0.0/download"}},
      {&proxy, {"/example.org/m/@latest", "/example.org/m/@v/v1.0.0.zip"}},
  };
  for (const Served& s : served) {
    EXPECT_EQ(s.server->Paths(), s.paths);
    for (const testpkg::Request& r : s.server->Requests()) {
      // The agent is expected on archive downloads and on both requests to the crate registry. The
      // package index lookups and the proxy's @latest request must arrive without one.
      bool agent = r.Path.rfind("/api/v1/crates/c", 0) == 0 || r.Path.rfind("/f/", 0) == 0 ||
                   r.Path.rfind("/loop", 0) == 0 || r.Path.find("/@v/") != std::string::npos;
      EXPECT_EQ(r.UserAgent, agent ? "Quillmorph/1.3" : "") << r.Path;
    }
  }
  EXPECT_TRUE(Tree(Download()).empty());
}

TEST_F(CrossprobePackages, GoStandardLibraryPackagesComeFromTheGoRoot) {
  fs::path go_root = dir_ / "goroot";
  WriteText(go_root / "src/mylib/lib.go", "package mylib\n\nfunc F() int { return 2 }\n");
  WriteText(go_root / "src/mylib/lib_test.go", "package mylib\n");
  WriteText(go_root / "src/mylib/doc.md", "# doc\n");
  // GOROOT is appended to the environment, so the package is found under its src directory while
  // the registries stay out of reach.
  std::vector<std::string> answers =
      Answers({Program({"pkg:go:mylib"})}, Env(closed_.Base()) + " GOROOT='" + go_root.string() + "'");
  ASSERT_EQ(answers.size(), 1u);
  auto manifest = parsePackageManifest(testpkg::ReadBytes(Store() / "mylib/mylib.smod"));
  ASSERT_TRUE(manifest.ok()) << answers[0];
  ASSERT_EQ(manifest->Files.size(), 1u);
  // The test file and the document are filtered out, and the path is relative to the package
  // directory. The last check makes sure the import copied from the Go root and did not remove
  // files there.
  EXPECT_EQ(manifest->Files[0].Path, "lib.go");
  EXPECT_EQ(manifest->Source, (go_root / "src/mylib").string());
  EXPECT_TRUE(fs::exists(go_root / "src/mylib/doc.md"));
}

// Linked programs run and print what their sources print: a Go program
// importing a local Go package directory, a stored Python program naming a
// local archive package (calling its function by bare name, by the module's
// qualified name and after `from ... import`), one naming a module taken from
// the store, and a Go program whose module comes from a loopback Go proxy
// (which answers only escaped module paths). Every module does arithmetic.
// Each program is translated into python, go and c, built, run and compared
// line by line.
TEST_F(CrossprobePackages, LinkedProgramsRunAsTheirSourcesPrint) {
  // The SP text of a Python program with its module list set.
  auto stored = [&](const std::string& source, std::vector<std::string> modules) {
    // Lowers the Python source to SP text in a run of its own, parses that text, sets the module
    // list on both the program and its universal AST, and marshals it again. The failure paths
    // return std::string() because the lambda's return type is deduced and must be the same at
    // each return.
    testutil::CrossprobeResult lowered =
        Run(R"([{"id":"p","mode":"semantic-sp","source":"python","code":)" + json::Quoted(source) + "}]");
    auto out = json::Parse(lowered.out);
    const json::Value* code = out.ok() && out->is_array() && out->items().size() == 1 ? out->items()[0].Find("code")
                                                                                       : nullptr;
    EXPECT_NE(code, nullptr) << lowered.out.substr(0, 400);
    if (code == nullptr) return std::string();
    auto program = ParseSemanticSP(code->text());
    EXPECT_TRUE(program.ok() && (*program)->UniversalAST) << code->text().substr(0, 400);
    if (!program.ok() || !(*program)->UniversalAST) return std::string();
    (*program)->Origin.Modules = modules;
    (*program)->UniversalAST->Origin.Modules = modules;
    return *MarshalSemanticSP(program->get());
  };

  // A local Go package directory.
  WriteText(dir_ / "mylib" / "mylib.go", "package mylib\n\nfunc Twice(x int) int {\n\treturn x*2 + 1\n}\n");
  const std::string goDirectory =
      "package main\n\nimport (\n\t\"fmt\"\n\t\"mylib\"\n)\n\nfunc main() {\n\tfmt.Println(mylib.Twice(20))\n}\n";
  // A local archive package.
  testpkg::WriteBytes(dir_ / "calc.zip",
                      testpkg::Zip({File("calc/calc.py", "def scale(x):\n    return x * 3 - 2\n")}));
  const std::string archive = stored("print(scale(5))\n", {"pkg:python:calc.zip"});
  // The same module imported whole and called by qualified name, and its
  // function imported by name.
  const std::string qualified = stored("import calc\nprint(calc.scale(4))\n", {"pkg:python:calc.zip"});
  const std::string fromImport = stored("from calc import scale\nprint(scale(7))\n", {"pkg:python:calc.zip"});
  // A stored module: linked once from its file, then taken from the store.
  WriteText(dir_ / "add.py", "def add_ten(x):\n    return x + 10\n");
  const std::string fromStore = stored("print(add_ten(7) * 2)\n", {"add.py"});
  // A module from the Go proxy, asked for under its escaped path.
  testpkg::FixtureServer proxy;
  // The Go proxy protocol writes a capital letter as "!" and its lower case, so Ops is asked for
  // as !ops. The names inside the archive keep the capital. A request with the plain path would
  // find no answer here.
  proxy.Set("/example.org/!ops/@latest", {200, R"({"Version":"v1.0.0"})"});
  proxy.Set("/example.org/!ops/@v/v1.0.0.zip",
            {200, testpkg::Zip({File("example.org/Ops@v1.0.0/go.mod", "module example.org/Ops\n"),
                                File("example.org/Ops@v1.0.0/ops/ops.go",
                                     "package ops\n\nfunc Sub(a int, b int) int {\n\treturn a - b*2\n}\n")})});
  fs::create_directories(dir_ / "app");
  // This go.mod has a directory of its own, and the go_proxy case runs there so that the
  // requirement lies beside its program.
  WriteText(dir_ / "app" / "go.mod", "module example.org/app\n\nrequire example.org/Ops v1.0.0\n");
  const std::string goProxy =
      "package main\n\nimport (\n\t\"fmt\"\n\n\t\"example.org/Ops/ops\"\n)\n\nfunc main() {\n\tfmt.Println(ops.Sub(50, "
      "4))\n}\n";

  struct Case {
    std::string name;
    fs::path dir;  // where crossprobe runs
    std::string request;
    std::string printed;
  };
  // Returns only the inner fields of a request; the caller adds the braces, id and target.
  // "semantic" is not a source language here but selects the mode that reads SP text.
  auto request = [](const std::string& source, const std::string& code) {
    return source == "semantic" ? R"("mode":"from-semantic-sp","code":)" + json::Quoted(code)
                                : R"("source":")" + source + R"(","code":)" + json::Quoted(code);
  };
  // The expected output follows from the modules' arithmetic: 20*2+1 = 41, 5*3-2 = 13, (7+10)*2 =
  // 34, 50-4*2 = 42, 4*3-2 = 10 and 7*3-2 = 19. The store case must stay at index 2, because the
  // step that fills the store picks it by that index.
  const std::vector<Case> cases = {
      {"go_directory", dir_, request("go", goDirectory), "41\n"},
      {"archive", dir_, request("semantic", archive), "13\n"},
      {"store", dir_, request("semantic", fromStore), "34\n"},
      {"go_proxy", dir_ / "app", request("go", goProxy), "42\n"},
      {"qualified", dir_, request("semantic", qualified), "10\n"},
      {"from_import", dir_, request("semantic", fromImport), "19\n"},
  };
  const std::string env = Env(closed_.Base(), {{"goProxyBase", proxy.Base()}});
  // The stored module's file is linked once and then removed.
  {
    // This run puts the module into the store. The file is removed only after code came back, so
    // the later runs of the store case can no longer read add.py and have to take the module from
    // the store.
    testutil::CrossprobeResult once =
        Run(R"([{"id":"s","target":"python",)" + cases[2].request + "}]", env);
    ASSERT_NE(once.out.find("\"code\""), std::string::npos) << once.out.substr(0, 2000);
    fs::remove(dir_ / "add.py");
  }
  const std::vector<std::string> targets = {"python", "go", "c"};
  std::vector<std::string> dirs;
  for (const Case& c : cases) {
    std::string batch = "[";
    for (const std::string& target : targets) {
      batch += std::string(batch.size() > 1 ? "," : "") + R"({"id":")" + target + R"(","target":")" + target +
               R"(",)" + c.request + "}";
    }
    // The free function is called with the case's own directory, since the go_proxy case does not
    // run in dir_.
    testutil::CrossprobeResult r = testutil::RunCrossprobe(c.dir, batch + "]", env);
    ASSERT_EQ(r.status, 0) << r.err;
    auto out = json::Parse(r.out);
    ASSERT_TRUE(out.ok() && out->is_array() && out->items().size() == targets.size()) << r.out.substr(0, 2000);
    for (size_t i = 0; i < targets.size(); ++i) {
      const json::Value* code = out->items()[i].Find("code");
      ASSERT_NE(code, nullptr) << c.name << " " << targets[i] << ": " << r.out.substr(0, 2000);
      const testutil::Toolchain& tool = testutil::Toolchains().at(targets[i]);
      // A target whose tool is not installed must still be translated; only its build and run are
      // left out.
      if (!testutil::OnPath(tool.tool)) continue;
      const std::string dir = c.name + "_" + targets[i];
      WriteText(dir_ / "run" / targets[i] / dir / tool.file, code->text());
      dirs.push_back(dir);
    }
  }
  for (const std::string& target : targets) {
    std::vector<std::string> mine;
    for (const std::string& d : dirs) {
      // `dirs` mixes all targets, so each name is matched by its ending with the underscore before
      // it: "archive_go" belongs to go, while "go_proxy_c" does not although it starts with "go".
      // The size test comes first because it keeps the unsigned subtractions from wrapping.
      if (d.size() > target.size() && d.compare(d.size() - target.size(), target.size(), target) == 0 &&
          d[d.size() - target.size() - 1] == '_') {
        mine.push_back(d);
      }
    }
    testutil::BuildAndRun(dir_ / "run" / target, mine, testutil::Toolchains().at(target));
  }
  for (const Case& c : cases) {
    for (const std::string& target : targets) {
      const fs::path run = dir_ / "run" / target / (c.name + "_" + target);
      // The directory is missing when the target's tool was not on the path, so there is no result
      // to compare.
      if (!fs::exists(run)) continue;
      EXPECT_EQ(testutil::ReadFile(run / "status"), "0\n") << c.name << " " << target << "\n"
                                                           << testutil::ReadFile(run / testutil::Toolchains().at(target).file);
      EXPECT_EQ(testutil::ReadFile(run / "out.txt"), c.printed) << c.name << " " << target << "\n"
                                                               << testutil::ReadFile(run / testutil::Toolchains().at(target).file);
    }
  }
  // A qualified call the module does not answer is refused by its name.
  {
    // calc defines only scale. Lowering the source does not look into the module, so the unknown
    // name is found when the program is translated, and the whole output is compared to pin the
    // qualified name in the message.
    const std::string missing = stored("import calc\nprint(calc.shift(4))\n", {"pkg:python:calc.zip"});
    testutil::CrossprobeResult r = Run(R"([{"id":"m","target":"c",)" + request("semantic", missing) + "}]", env);
    EXPECT_EQ(r.out, R"([{"id":"m","error":"target c runtime has no function calc.shift"}])" "\n") << r.err;
  }
  // The proxy was asked with escaped paths only.
  EXPECT_EQ(proxy.Paths(), (std::vector<std::string>{"/example.org/!ops/@latest", "/example.org/!ops/@v/v1.0.0.zip"}));
}

}  // namespace
}  // namespace qm
