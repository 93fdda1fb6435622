// The registry resolvers against canned answers of a loopback server: the
// locations they give, the requests they make, and every failure text.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "backend/modules/package_http.h"
#include "backend/modules/package_registry.h"
#include "module_fixtures.h"
#include "package_fixtures.h"
#include "support/hash.h"

namespace qm {
namespace {

namespace fs = std::filesystem;
using testpkg::Reply;

std::string Sub(std::string text, const std::string& base) {
  const std::string host = base.substr(7);
  for (auto [key, value] : {std::pair<std::string, std::string>{"{base}", base}, {"{host}", host}}) {
    // The search resumes behind the inserted value, so a value is never scanned for its own key
    // and the loop ends.
    for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size())) {
      text.replace(at, key.size(), value);
    }
  }
  return text;
}

// Points the bases at one server, so the resolvers talk to it instead of the public registries. A
// base added to PackageEndpoints must be added here too, or it keeps its default. As all bases are
// equal, only the request path tells the registries apart.
PackageEndpoints AllAt(const std::string& base) {
  PackageEndpoints e;
  for (std::string* b : {&e.rMetadataBase, &e.rArchiveBase, &e.goProxyBase, &e.crateRegistryBase, &e.mavenSearchBase,
                         &e.mavenRepositoryBase, &e.pythonIndexBase, &e.nugetBase, &e.npmRegistryBase,
                         &e.codeHostAPIBase, &e.codeHostRawBase, &e.codeHostWebBase, &e.swiftIndexBase}) {
    *b = base;
  }
  return e;
}

// Gives each test its own directory and environment, so that neither the machine's settings nor
// another test decides what a resolver finds.
class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name keep test programs that run at the same time out of each other's
    // directories.
    root_ = fs::path(::testing::TempDir()) /
            ("registry-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an aborted run with the same process id may have left behind.
    fs::remove_all(root_);
    fs::create_directories(root_ / "base");
    // Mirrored vcpkg ports are written below this base, so they land in the test's own directory.
    base_.emplace("SEMANTIC_MODULE_BASE", (root_ / "base").string());
    // A vcpkg tree configured on the machine would answer for a port without any request, and the
    // request lists would no longer match.
    vcpkg_.emplace("VCPKG_ROOT", std::nullopt);
    pkgnet::SetPackageHttpTimeout(20000);
  }
  void TearDown() override {
    // The overrides end before the directory goes, so the variable does not point to a removed
    // path.
    base_.reset();
    vcpkg_.reset();
    fs::remove_all(root_);
  }
  fs::path root_;
  // Optional because the value depends on root_, which is only known in SetUp, and because
  // TearDown ends the override explicitly.
  std::optional<testmod::ScopedEnv> base_;
  std::optional<testmod::ScopedEnv> vcpkg_;
};

// One row of a resolver table: the answers a server gives, and the result and requests they must
// lead to.
struct Case {
  std::string language;
  std::string name;
  // Keys are the escaped request path with its query. A path without a route is answered with 404,
  // which several rows rely on.
  std::vector<std::pair<std::string, Reply>> routes;
  std::string want;                // the location, or with `failure` the error text ({base}, {host} replaced)
  std::vector<std::string> paths;  // the requests made, in order
  bool failure = false;
};

// Runs each row against a new server, so routes and recorded requests never carry over from one
// row to the next.
void RunCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    testpkg::FixtureServer server;
    for (const auto& [path, reply] : c.routes) {
      // The table is const, so the placeholders are filled in on a copy. Only the body is
      // substituted; route paths are used as written.
      Reply r = reply;
      r.Body = Sub(r.Body, server.Base());
      server.Set(path, r);
    }
    auto got = resolveNamedPackage(c.name, c.language, AllAt(server.Base()));
    std::string label = c.language + " " + c.name;
    if (c.failure) {
      // A failed ASSERT returns from this helper and skips the remaining rows, whereas a failed
      // EXPECT lets them run.
      ASSERT_FALSE(got.ok()) << label << " gave " << got->Location;
      EXPECT_EQ(got.error().Text(), Sub(c.want, server.Base())) << label;
    } else {
      ASSERT_TRUE(got.ok()) << label << ": " << got.error().Text();
      EXPECT_TRUE(got->Found) << label;
      EXPECT_EQ(got->Location, Sub(c.want, server.Base())) << label;
    }
    // Compares order and number, so a superfluous request fails the row as much as a missing one.
    // An empty list means the answer needed no network at all.
    EXPECT_EQ(server.Paths(), c.paths) << label;
  }
}

// Equals Sha256Raw("x") in hex, which the checksum test compares it with. The tables splice it
// between raw string pieces to form valid JSON.
const std::string kSha256OfX = "2d711642b726b04401627ca9fbac32f5c8530fb1903cc4db02258717921a4881";

// Languages match regardless of case and outer blanks ("R", "Go "). CRAN falls back to the
// PACKAGES index, where names are case-sensitive and a record's first Version wins: "old" gives
// 0.2, not 0.3. A Go name with a version needs no request; without one the path is shortened until
// a root has a version: a.b/c/sub/pkg is 404, a.b/c/sub has an empty version, a.b/c gives v1.2.0.
// NuGet names are lowered and the last listed version is taken, here 1.0.0-beta after 13.0.3.
TEST_F(RegistryTest, EachRegistryAnswersALocation) {
  // PyPI takes the first sdist ending in .tar.gz in any letter case, passing over the wheel and
  // the zip. Nim tries the code search, then the package list, where entries without a usable url
  // are skipped and names match in any case. Swift falls back to the main branch when the index
  // answers 500. Julia needs three files: the registry gives the path, Package.toml the
  // repository, Versions.toml the versions; the last one, 0.5.4, becomes tag v0.5.4 and ".git" is
  // cut from the repository.
  RunCases({
      {"r", "dplyr", {{"/dplyr/latest", {200, R"({"Version":"1.1.4","Title":"x"})"}}},
       "{base}/src/contrib/dplyr_1.1.4.tar.gz", {"/dplyr/latest"}},
      {"R", "old",
       {{"/src/contrib/PACKAGES", {200, "Package: Old\nVersion: 9\n\n  Package: old  \nDepends: R\nVersion:  0.2 \n"
                                        "Version: 0.3\n"}}},
       "{base}/src/contrib/old_0.2.tar.gz", {"/old/latest", "/src/contrib/PACKAGES"}},
      {"go", "a.b/c@v1.0.0", {}, "{base}/a.b/c/@v/v1.0.0.zip", {}},
      {"Go ", "a.b/c/sub/pkg",
       {{"/a.b/c/sub/@latest", {200, R"({"Version":""})"}},
        {"/a.b/c/@latest", {200, R"({"Version":"v1.2.0"})"}}},
       "{base}/a.b/c/@v/v1.2.0.zip",
       {"/a.b/c/sub/pkg/@latest", "/a.b/c/sub/@latest", "/a.b/c/@latest"}},
      // Upper-case letters are escaped as the proxy protocol asks.
      {"go", "git.example/Owner/M",
       {{"/git.example/!owner/!m/@latest", {200, R"({"Version":"v1.0.0"})"}}},
       "{base}/git.example/!owner/!m/@v/v1.0.0.zip",
       {"/git.example/!owner/!m/@latest"}},
      {"rust", "serde",
       {{"/api/v1/crates/serde",
         {200, R"({"crate":{"max_version":"1.0.0"},"versions":[{"num":"1.0.0","checksum":")" + kSha256OfX + "\"}]}"}}},
       "{base}/api/v1/crates/serde/1.0.0/download", {"/api/v1/crates/serde"}},
      {"kotlin", "org.example:lib",
       {{"/solrsearch/select?q=g%3A%22org.example%22+AND+a%3A%22lib%22&rows=1&wt=json",
         {200, R"({"response":{"numFound":1,"docs":[{"latestVersion":"2.0 rc"},{"latestVersion":"1"}]}})"}}},
       "{base}/maven2/org/example/lib/2.0%20rc/lib-2.0%20rc-sources.jar",
       {"/solrsearch/select?q=g%3A%22org.example%22+AND+a%3A%22lib%22&rows=1&wt=json"}},
      {"python", "requests",
       {{"/pypi/requests/json",
         {200, R"({"urls":[{"packagetype":"bdist_wheel","url":"https://files.example/r.whl"},
                           {"packagetype":"sdist","url":"https://files.example/r-2.0.zip"},
                           {"packagetype":"sdist","url":"https://files.example/Requests-2.0.TAR.GZ",
                            "digests":{"sha256":")" + kSha256OfX + R"("}},
                           {"packagetype":"sdist","url":"https://files.example/later.tar.gz"}]})"}}},
       "https://files.example/Requests-2.0.TAR.GZ", {"/pypi/requests/json"}},
      {"dotnet", "Newtonsoft.Json",
       {{"/v3-flatcontainer/newtonsoft.json/index.json", {200, R"({"versions":["13.0.3","1.0.0-beta"]})"}}},
       "{base}/v3-flatcontainer/newtonsoft.json/1.0.0-beta/newtonsoft.json.1.0.0-beta.nupkg",
       {"/v3-flatcontainer/newtonsoft.json/index.json"}},
      {"typescript", "@scope/pkg",
       {{"/@scope%2Fpkg",
         {200, R"({"dist-tags":{"latest":"1.0.0"},"versions":{"0.9.0":{},"1.0.0":{"dist":{"tarball":"{base}/t.tgz"}}}})"}}},
       "{base}/t.tgz", {"/@scope%2Fpkg"}},
      {"nim", "jester",
       {{"/search/repositories?q=jester+language%3ANim&per_page=1", {200, R"({"items":[]})"}},
        {"/nim-lang/packages/master/packages.json",
         {200, R"([{"name":"jester","url":5},{"name":"other","url":"https://x.example/o"},
                  {"name":"Jester","url":""},{"name":"JESTER","url":"https://github.com/dom96/jester"}])"}}},
       "https://github.com/dom96/jester",
       {"/search/repositories?q=jester+language%3ANim&per_page=1", "/nim-lang/packages/master/packages.json"}},
      {"nim", "karax",
       {{"/search/repositories?q=karax+language%3ANim&per_page=1",
         {200, R"({"items":[{"clone_url":"","html_url":"https://github.com/karaxnim/karax"}]})"}}},
       "https://github.com/karaxnim/karax", {"/search/repositories?q=karax+language%3ANim&per_page=1"}},
      {"swift", " apple/swift-nio/ ",
       {{"/api/packages/apple/swift-nio", {200, R"({"repositoryURL":"https://github.com/apple/swift-nio.git"})"}}},
       "https://github.com/apple/swift-nio.git", {"/api/packages/apple/swift-nio"}},
      {"swift", "o/r", {{"/api/packages/o/r", {500, ""}}}, "{base}/o/r/archive/refs/heads/main.zip",
       {"/api/packages/o/r"}},
      {"julia", "Example",
       {{"/JuliaRegistries/General/master/Registry.toml",
         {200, "[packages]\n00000000 = { name = \"ExampleX\", path = \"E/ExampleX\" }\n"
               "  7876af07 = { name = \"Example\", path = \"E/Example\" }  \n"}},
        {"/JuliaRegistries/General/master/E/Example/Package.toml",
         {200, "name = \"Example\"\nrepo = \"https://github.com/JuliaLang/Example.jl.git\"\n"}},
        {"/JuliaRegistries/General/master/E/Example/Versions.toml",
         {200, "[\"0.5.3\"]\ngit-tree-sha1 = \"a\"\n\n[\"0.5.4\"]\ngit-tree-sha1 = \"b\"\n"}}},
       "https://github.com/JuliaLang/Example.jl/archive/refs/tags/v0.5.4.zip",
       {"/JuliaRegistries/General/master/Registry.toml", "/JuliaRegistries/General/master/E/Example/Package.toml",
        "/JuliaRegistries/General/master/E/Example/Versions.toml"}},
  });
}

// Texts are compared whole, so rewording a message in a resolver means changing its row here. Rows
// with an empty request list, such as "one" for Maven or "nio" for Swift, show that a malformed
// name is refused before anything is sent.
TEST_F(RegistryTest, EveryFailureHasItsText) {
  // Parsing stops at the "n" right after the brace, hence "offset 1" in the texts. Maven and NuGet
  // do not pass the parse error on: for them an unreadable answer reads as "has no release".
  const Reply bad{200, "{not json"};
  const Reply missing{404, ""};
  // Only a missing Go root moves the search to the parent path; malformed metadata ends it at
  // once. A crate checksum that is not hex fails the lookup although the version is known. In
  // Julia's registry the first entry with the name decides, so one without a path hides a complete
  // one after it. An empty repository stops before Versions.toml is requested, while an invalid
  // repository URL is reported only after it was read.
  RunCases({
      {"r", "m", {{"/m/latest", bad}}, "cran metadata: invalid character 'n' looking for beginning of object key string at offset 1",
       {"/m/latest"}, true},
      {"r", "e", {{"/e/latest", {200, R"({"Version":""})"}}}, "cran package \"e\" has no release", {"/e/latest"}, true},
      {"r", "g", {}, "cran lookup: 404 Not Found", {"/g/latest", "/src/contrib/PACKAGES"}, true},
      {"r", "gone", {{"/src/contrib/PACKAGES", {200, "Package: GONE\nVersion: 1\n"}}},
       "cran package \"gone\" not found", {"/gone/latest", "/src/contrib/PACKAGES"}, true},
      {"go", "x.y/m", {{"/x.y/m/@latest", {200, "[1]"}}},
       "go proxy metadata: json: cannot unmarshal array into member \"answer\" of type object", {"/x.y/m/@latest"},
       true},
      {"go", "x.y/m", {}, "go module \"x.y/m\" has no published module root", {"/x.y/m/@latest", "/x.y/@latest"},
       true},
      {"rust", "c", {{"/api/v1/crates/c", {200, R"({"crate":{"max_version":7}})"}}},
       "{host} metadata: json: cannot unmarshal number into member \"max_version\" of type string",
       {"/api/v1/crates/c"}, true},
      {"rust", "c", {{"/api/v1/crates/c", {200, R"({"crate":{}})"}}}, "crate \"c\" has no release",
       {"/api/v1/crates/c"}, true},
      {"rust", "c", {}, "{host} lookup: 404 Not Found", {"/api/v1/crates/c"}, true},
      {"rust", "c",
       {{"/api/v1/crates/c", {200, R"({"crate":{"max_version":"1"},"versions":[{"num":"1","checksum":"zz"}]})"}}},
       "{host} metadata: checksum \"zz\" is not a hexadecimal sha256 digest", {"/api/v1/crates/c"}, true},
      {"java", "one", {}, "maven package must be group:artifact", {}, true},
      {"java", "a:b:c", {}, "maven package must be group:artifact", {}, true},
      {"java", "g:a", {{"/solrsearch/select?q=g%3A%22g%22+AND+a%3A%22a%22&rows=1&wt=json", bad}},
       "maven artifact \"g:a\" has no release", {"/solrsearch/select?q=g%3A%22g%22+AND+a%3A%22a%22&rows=1&wt=json"},
       true},
      {"java", "g:a",
       {{"/solrsearch/select?q=g%3A%22g%22+AND+a%3A%22a%22&rows=1&wt=json", {200, R"({"response":{"docs":[]}})"}}},
       "maven artifact \"g:a\" has no release", {"/solrsearch/select?q=g%3A%22g%22+AND+a%3A%22a%22&rows=1&wt=json"},
       true},
      {"java", "g:a",
       {{"/solrsearch/select?q=g%3A%22g%22+AND+a%3A%22a%22&rows=1&wt=json", {200, R"({"response":{"docs":[{}]}})"}}},
       "maven artifact \"g:a\" has no version", {"/solrsearch/select?q=g%3A%22g%22+AND+a%3A%22a%22&rows=1&wt=json"},
       true},
      {"java", "g:a", {{"/solrsearch/select?q=g%3A%22g%22+AND+a%3A%22a%22&rows=1&wt=json", {500, ""}}},
       "maven lookup: 500 Internal Server Error",
       {"/solrsearch/select?q=g%3A%22g%22+AND+a%3A%22a%22&rows=1&wt=json"}, true},
      {"python", "p", {{"/pypi/p/json", bad}},
       "pypi metadata: invalid character 'n' looking for beginning of object key string at offset 1", {"/pypi/p/json"}, true},
      {"python", "p",
       {{"/pypi/p/json", {200, R"({"urls":[{"packagetype":"sdist","url":"https://f.example/p.zip"}]})"}}},
       "pypi package \"p\" has no source distribution", {"/pypi/p/json"}, true},
      {"python", "p", {}, "pypi lookup: 404 Not Found", {"/pypi/p/json"}, true},
      {"python", "p",
       {{"/pypi/p/json", {200, R"({"urls":[{"packagetype":"sdist","url":"/srv/p.tar.gz"}]})"}}},
       "registry location \"/srv/p.tar.gz\" is not an http or https URL", {"/pypi/p/json"}, true},
      {"python", "p",
       {{"/pypi/p/json", {200, R"({"urls":[{"packagetype":"sdist","url":"http://files.example/p.tar.gz"}]})"}}},
       "plain http URL \"http://files.example/p.tar.gz\" refused: https is required except for loopback hosts",
       {"/pypi/p/json"}, true},
      {"csharp", "N", {{"/v3-flatcontainer/n/index.json", {200, R"({"versions":[]})"}}},
       "nuget package \"N\" has no release", {"/v3-flatcontainer/n/index.json"}, true},
      {"csharp", "N", {{"/v3-flatcontainer/n/index.json", bad}}, "nuget package \"N\" has no release",
       {"/v3-flatcontainer/n/index.json"}, true},
      {"csharp", "N", {}, "nuget lookup: 404 Not Found", {"/v3-flatcontainer/n/index.json"}, true},
      {"javascript", "j", {{"/j", bad}},
       "npm metadata: invalid character 'n' looking for beginning of object key string at offset 1", {"/j"}, true},
      {"node", "j", {{"/j", {200, R"({"dist-tags":{"latest":"2"},"versions":{"1":{"dist":{"tarball":"x"}}}})"}}},
       "npm package \"j\" has no source archive", {"/j"}, true},
      {"javascript", "j", {}, "npm lookup: 404 Not Found", {"/j"}, true},
      {"nim", "n", {}, "nimble registry lookup: 404 Not Found",
       {"/search/repositories?q=n+language%3ANim&per_page=1", "/nim-lang/packages/master/packages.json"}, true},
      {"nim", "n", {{"/nim-lang/packages/master/packages.json", {200, R"([{"name":"m","url":"https://m"}])"}}},
       "nimble package \"n\" not found",
       {"/search/repositories?q=n+language%3ANim&per_page=1", "/nim-lang/packages/master/packages.json"}, true},
      {"swift", " nio/ ", {}, "swift package \"nio\" must use owner/repository", {}, true},
      {"swift", "o/r", {{"/api/packages/o/r", {200, R"({"repositoryURL":""})"}}}, "swift package \"o/r\" has no repository",
       {"/api/packages/o/r"}, true},
      {"julia", "J", {}, "julia registry lookup: 404 Not Found", {"/JuliaRegistries/General/master/Registry.toml"},
       true},
      {"julia", "J",
       {{"/JuliaRegistries/General/master/Registry.toml", {200, "a = { name = \"J\" }\nb = { name = \"J\", path = \"J/J\" }\n"}}},
       "julia package \"J\" not found in General", {"/JuliaRegistries/General/master/Registry.toml"}, true},
      {"julia", "J", {{"/JuliaRegistries/General/master/Registry.toml", {200, "a = { name = \"J\", path = \"J/J\" }"}}},
       "julia package metadata: 404 Not Found",
       {"/JuliaRegistries/General/master/Registry.toml", "/JuliaRegistries/General/master/J/J/Package.toml"}, true},
      {"julia", "J",
       {{"/JuliaRegistries/General/master/Registry.toml", {200, "a = { name = \"J\", path = \"J/J\" }"}},
        {"/JuliaRegistries/General/master/J/J/Package.toml", {200, "name = \"J\"\nrepo = \"\"\n"}}},
       "julia package \"J\" has no repository",
       {"/JuliaRegistries/General/master/Registry.toml", "/JuliaRegistries/General/master/J/J/Package.toml"}, true},
      {"julia", "J",
       {{"/JuliaRegistries/General/master/Registry.toml", {200, "a = { name = \"J\", path = \"J/J\" }"}},
        {"/JuliaRegistries/General/master/J/J/Package.toml", {200, "repo = \"https://h.example/J.jl.git\"\n"}}},
       "julia versions: 404 Not Found",
       {"/JuliaRegistries/General/master/Registry.toml", "/JuliaRegistries/General/master/J/J/Package.toml",
        "/JuliaRegistries/General/master/J/J/Versions.toml"},
       true},
      {"julia", "J",
       {{"/JuliaRegistries/General/master/Registry.toml", {200, "a = { name = \"J\", path = \"J/J\" }"}},
        {"/JuliaRegistries/General/master/J/J/Package.toml", {200, "repo = \"https://h.example/J.jl.git\"\n"}},
        {"/JuliaRegistries/General/master/J/J/Versions.toml", {200, "# none\n"}}},
       "julia package \"J\" has no version",
       {"/JuliaRegistries/General/master/Registry.toml", "/JuliaRegistries/General/master/J/J/Package.toml",
        "/JuliaRegistries/General/master/J/J/Versions.toml"},
       true},
      {"julia", "J",
       {{"/JuliaRegistries/General/master/Registry.toml", {200, "a = { name = \"J\", path = \"J/J\" }"}},
        {"/JuliaRegistries/General/master/J/J/Package.toml", {200, "repo = \"git@h.example:J.jl\"\n"}},
        {"/JuliaRegistries/General/master/J/J/Versions.toml", {200, "[\"1.0\"]\n"}}},
       "julia repository \"git@h.example:J.jl\" invalid",
       {"/JuliaRegistries/General/master/Registry.toml", "/JuliaRegistries/General/master/J/J/Package.toml",
        "/JuliaRegistries/General/master/J/J/Versions.toml"},
       true},
  });
}

// Covers requests that get no HTTP answer at all, as opposed to the error statuses above. The
// resolver's own prefix must come first and the transport error must stay reachable as the cause.
TEST_F(RegistryTest, TransportFailuresKeepTheirCause) {
  testpkg::ClosedPort closed;
  PackageEndpoints e = AllAt(closed.Base());
  // The crate resolver names its registry by host, so its expected prefix depends on the port in
  // use.
  const std::string host = closed.Base().substr(7);
  struct Case {
    const char* language;
    const char* name;
    std::string prefix;
  } cases[] = {
      {"r", "x", "cran lookup: Get \""},        {"go", "a.b/x", "go proxy lookup: Get \""},
      {"rust", "x", host + " lookup: Get \""}, {"java", "g:a", "maven lookup: Get \""},
      {"python", "x", "pypi lookup: Get \""},   {"csharp", "x", "nuget lookup: Get \""},
      {"node", "x", "npm lookup: Get \""},      {"nim", "x", "nimble registry lookup: Get \""},
      {"julia", "x", "julia registry lookup: Get \""},
  };
  for (const Case& c : cases) {
    auto got = resolveNamedPackage(c.name, c.language, e);
    ASSERT_FALSE(got.ok()) << c.language;
    // Searching backwards from position 0 is a starts-with test. The rest of the text is left open
    // here, as it holds the URL and the system's own wording.
    EXPECT_EQ(got.error().Text().rfind(c.prefix, 0), 0u) << got.error().Text();
    EXPECT_TRUE(got.error().Cause()) << c.language;
    // What follows the first ": " must be the cause's text unchanged. The colon between host and
    // port in the crate error has no blank after it, so it is not mistaken for that separator.
    EXPECT_EQ(got.error().Text().substr(got.error().Text().find(": ") + 2), got.error().Cause().Text());
  }
  // The Swift index out of reach falls back to the main-branch archive.
  auto swift = resolveNamedPackage("o/r", "swift", e);
  ASSERT_TRUE(swift.ok());
  // The fallback location lies on the same closed port, so it is handed out without checking that
  // it can be reached.
  EXPECT_EQ(swift->Location, closed.Base() + "/o/r/archive/refs/heads/main.zip");
}

// Checks what is decided before any registry is asked: local files, refused names, and names or
// languages that have no registry.
TEST_F(RegistryTest, DispatchTakesLocalNamesFirstAndSkipsNamesNoRegistryTakes) {
  testpkg::FixtureServer server;
  PackageEndpoints e = AllAt(server.Base());
  testmod::WriteText(root_ / "here/pkg.tar.gz", "x");
  auto cwd = fs::current_path();
  // The working directory belongs to the whole process, so it is saved first and restored below,
  // before TearDown removes the tree it points into.
  fs::current_path(root_ / "here");
  // An existing file wins whatever the language, even for "zig", which has no registry. The
  // location is the name as given, not an absolute path.
  for (const char* language : {"python", "go", "c", "zig", "rust"}) {
    auto got = resolveNamedPackage("pkg.tar.gz", language, e);
    ASSERT_TRUE(got.ok()) << language;
    EXPECT_TRUE(got->Found);
    EXPECT_EQ(got->Location, "pkg.tar.gz");
  }
  // Absolute names and names with ".." are errors rather than "not found". The first row names a
  // file that exists, so the refusal comes before the local lookup. Outer blanks are trimmed
  // before the name is quoted, and a backslash is shown doubled.
  std::pair<const char*, const char*> unsafe[] = {
      {"../here/pkg.tar.gz", "unsafe module name \"../here/pkg.tar.gz\""},
      {" /etc/passwd", "unsafe module name \"/etc/passwd\""},
      {"a/../../b", "unsafe module name \"a/../../b\""},
      {"..\\x", "unsafe module name \"..\\\\x\""},
  };
  for (const auto& [name, error] : unsafe) {
    auto got = resolveNamedPackage(name, "python", e);
    ASSERT_FALSE(got.ok()) << name;
    EXPECT_EQ(got.error().Text(), error);
  }
  fs::current_path(cwd);

  // These succeed with Found unset, so a caller can tell "no registry takes this name" from a
  // failed lookup. Separators rule a name out for registries with flat names, as do blank names
  // and a leading dot.
  struct Case {
    const char* language;
    const char* name;
  } not_found[] = {
      {"python", ""},     {"python", "  "},  {"python", ".hidden"}, {"rust", "a/b"},   {"r", "a:b"},
      {"csharp", "a\\b"}, {"julia", "A/B"},  {"python", "x/y"},    {"zig", "std"},    {"", "thing"},
  };
  for (const Case& c : not_found) {
    auto got = resolveNamedPackage(c.name, c.language, e);
    ASSERT_TRUE(got.ok()) << c.language << " " << c.name << ": " << got.error().Text();
    EXPECT_FALSE(got->Found) << c.language << " " << c.name;
  }
  // Covers all three groups above: none of them may have sent a request.
  EXPECT_TRUE(server.Paths().empty());
}

// A checksum published by the registry must come back with the location, as an algorithm name and
// raw digest bytes, not hex.
TEST_F(RegistryTest, ChecksumsTravelWithTheLocation) {
  testpkg::FixtureServer server;
  PackageEndpoints e = AllAt(server.Base());
  server.Set("/pypi/p/json", {200, R"({"urls":[{"packagetype":"sdist","url":"https://f.example/p.tar.gz",
                                         "digests":{"sha256":")" + kSha256OfX + R"("}}]})"});
  // Version 1 carries a different checksum, so the test fails if the resolver takes the first
  // entry instead of the one matching max_version.
  server.Set("/api/v1/crates/c", {200, R"({"crate":{"max_version":"2"},"versions":[{"num":"1","checksum":"00"},
                                            {"num":"2","checksum":")" + kSha256OfX + R"("}]})"});
  // An integrity value may list several hashes; the sha512 one must be chosen although sha1 comes
  // first. The 64 "q" bytes merely have the length of a SHA-512 digest.
  std::string sri = "sha1-C3xVzp2lscOxOBWHPHwdMZq/1x4= sha512-" + Base64Encode(std::string(64, 'q'));
  // With a usable integrity value the shasum is ignored, so its "00" must not show up in the
  // result.
  server.Set("/n", {200, R"({"dist-tags":{"latest":"1"},"versions":{"1":{"dist":{"tarball":"https://f.example/n.tgz",
                              "integrity":")" + sri + R"(","shasum":"00"}}}})"});
  // Without integrity the shasum is the only source, and it is reported as sha1.
  server.Set("/s", {200, R"({"dist-tags":{"latest":"1"},"versions":{"1":{"dist":{"tarball":"https://f.example/s.tgz",
                              "shasum":"0beec7b5ea3f0fdbc95d0dd47f3c5bc275da8a33"}}}})"});
  struct Case {
    const char* language;
    const char* name;
    PackageChecksum want;
  } cases[] = {
      {"python", "p", {"sha256", Sha256Raw("x")}},
      {"rust", "c", {"sha256", Sha256Raw("x")}},
      {"node", "n", {"sha512", std::string(64, 'q')}},
      {"node", "s", {"sha1", *HexDecode("0beec7b5ea3f0fdbc95d0dd47f3c5bc275da8a33")}},
      {"go", "a.b/c@v1", {}},
  };
  // The Go row expects an empty checksum: its version is in the name, so no metadata is read that
  // could supply one.
  for (const Case& c : cases) {
    auto got = resolveNamedPackage(c.name, c.language, e);
    ASSERT_TRUE(got.ok()) << c.name << ": " << got.error().Text();
    EXPECT_EQ(got->Checksum.Algorithm, c.want.Algorithm) << c.name;
    EXPECT_EQ(got->Checksum.Digest, c.want.Digest) << c.name;
  }
  for (const testpkg::Request& r : server.Requests()) {
    // Only the crate registry request carries a user agent; the others must send none.
    EXPECT_EQ(r.UserAgent, r.Path == "/api/v1/crates/c" ? "Quillmorph/1.3" : "") << r.Path;
  }
}

// Follows a port from its directory listing to a local copy, then covers failed mirrors, the depth
// bound and a local vcpkg tree.
TEST_F(RegistryTest, VcpkgPortsAreMirroredOrTakenFromTheLocalTree) {
  testpkg::FixtureServer server;
  PackageEndpoints e = AllAt(server.Base());
  const std::string ports = "/repos/microsoft/vcpkg/contents/ports/";
  // Besides good entries the listing holds names that must not become paths, ".." and "a/b", and a
  // file without a download URL. The mirror skips these three and still succeeds.
  server.Set(ports + "zlib", {200, Sub(R"([{"type":"file","name":"portfile.cmake","download_url":"{base}/raw/p"},
      {"type":"dir","name":"patches"},{"type":"file","name":"..","download_url":"{base}/raw/p"},
      {"type":"file","name":"a/b","download_url":"{base}/raw/p"},{"type":"file","name":"nourl"},
      {"type":"file","name":"vcpkg.json","download_url":"{base}/raw/v"}])", server.Base())});
  server.Set(ports + "zlib/patches", {200, Sub(R"([{"type":"file","name":"fix.patch","download_url":"{base}/raw/f"}])",
                                               server.Base())});
  server.Set("/raw/p", {200, "portfile"});
  server.Set("/raw/v", {200, "{}"});
  server.Set("/raw/f", {200, "patch"});
  auto got = resolveNamedPackage("zlib", "cpp", e);
  ASSERT_TRUE(got.ok()) << got.error().Text();
  // The directory name is "vcpkg-" plus the port name, below the base set in SetUp.
  fs::path port = root_ / "base/Semantic/download/vcpkg-zlib";
  EXPECT_EQ(got->Location, port.string());
  EXPECT_EQ(testpkg::Tree(port),
            (std::vector<std::string>{"patches/", "patches/fix.patch", "portfile.cmake", "vcpkg.json"}));
  EXPECT_EQ(testpkg::ReadBytes(port / "patches/fix.patch"), "patch");
  // Entries are handled in listing order and a directory is finished before the next entry, so the
  // patch is fetched before vcpkg.json. "/raw/p" appears once although three entries name it,
  // which proves the two bad names were not downloaded.
  EXPECT_EQ(server.Paths(), (std::vector<std::string>{ports + "zlib", "/raw/p", ports + "zlib/patches", "/raw/f",
                                                      "/raw/v"}));
  // The listing requests carry the user agent, the file downloads do not.
  for (const testpkg::Request& r : server.Requests()) {
    EXPECT_EQ(r.UserAgent, r.Path.rfind("/repos/", 0) == 0 ? "Quillmorph/1.3" : "") << r.Path;
  }

  // A port that cannot be mirrored is not found and leaves nothing.
  server.Set(ports + "broken", {200, Sub(R"([{"type":"file","name":"a","download_url":"{base}/raw/p"},
      {"type":"file","name":"b","download_url":"{base}/raw/none"}])", server.Base())});
  // File "a" downloads and "b" is answered with 404, so a partly filled directory has to be
  // removed again.
  auto broken = resolveNamedPackage("broken", "c", e);
  ASSERT_TRUE(broken.ok());
  EXPECT_FALSE(broken->Found);
  EXPECT_FALSE(fs::exists(root_ / "base/Semantic/download/vcpkg-broken"));
  // Called directly, the port resolver reports the cause that the dispatcher above turned into
  // "not found". The slash and the colon in the name become underscores in the directory name.
  auto status = resolveVcpkgPort("none/x:y", e);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().Text(), "vcpkg registry: 404 Not Found");
  EXPECT_FALSE(fs::exists(root_ / "base/Semantic/download/vcpkg-none_x_y"));

  // Directories nested past the bound stop the mirror.
  server.Set(ports + "deep", {200, R"([{"type":"dir","name":"d"}])"});
  std::string path = ports + "deep";
  // Serves 16 levels below the port, each listing one more "d". Without the bound the next level
  // would end in a 404, so the exact text below shows that the bound stopped the mirror.
  for (int i = 0; i < kMaxVcpkgDepth; ++i) {
    path += "/d";
    server.Set(path, {200, R"([{"type":"dir","name":"d"}])"});
  }
  auto deep = resolveVcpkgPort("deep", e);
  ASSERT_FALSE(deep.ok());
  EXPECT_EQ(deep.error().Text(), "vcpkg registry: port directories nested deeper than 16 levels");

  // VCPKG_ROOT's own port wins, without a request.
  fs::create_directories(root_ / "vcpkg/ports/zlib");
  // Replaces the fixture's setting until the end of this test. An empty port directory is enough
  // to be taken.
  testmod::ScopedEnv vcpkg("VCPKG_ROOT", (root_ / "vcpkg").string());
  // The server has already recorded requests, so the check compares counts instead of expecting
  // none.
  size_t before = server.Paths().size();
  auto local = resolveNamedPackage("zlib", "c++", e);
  ASSERT_TRUE(local.ok());
  EXPECT_EQ(local->Location, (root_ / "vcpkg/ports/zlib").string());
  EXPECT_EQ(server.Paths().size(), before);
}

// Each block sets the variable in its own scope, so one setting is gone before the next is tried.
TEST_F(RegistryTest, EndpointSettingsComeFromTheNamedFile) {
  testmod::WriteText(root_ / "endpoints.json", R"({"pythonIndexBase":"http://127.0.0.7:8080",
                                                  "goProxyBase":"https://proxy.example"})");
  {
    testmod::ScopedEnv file("QUILLMORPH_ENDPOINTS", (root_ / "endpoints.json").string());
    auto got = LoadPackageEndpoints();
    ASSERT_TRUE(got.ok()) << got.error().Text();
    EXPECT_EQ(got->pythonIndexBase, "http://127.0.0.7:8080");
    EXPECT_EQ(got->goProxyBase, "https://proxy.example");
    // A base the file does not mention keeps its public default.
    EXPECT_EQ(got->npmRegistryBase, "https://registry.npmjs.org");
  }
  {
    // A blank value counts as not set, so the defaults apply without an error.
    testmod::ScopedEnv file("QUILLMORPH_ENDPOINTS", "  ");
    auto got = LoadPackageEndpoints();
    ASSERT_TRUE(got.ok());
    EXPECT_EQ(got->pythonIndexBase, "https://pypi.org");
  }
  {
    // A file that is named but absent is an error; falling back to the defaults would quietly send
    // requests to the public registries.
    testmod::ScopedEnv file("QUILLMORPH_ENDPOINTS", (root_ / "none.json").string());
    auto got = LoadPackageEndpoints();
    ASSERT_FALSE(got.ok());
    EXPECT_EQ(got.error().Text(), "endpoint settings: open " + (root_ / "none.json").string() + ": file does not exist");
  }
  std::pair<const char*, const char*> bad[] = {
      {R"({"pypiBase":"https://x"})", "endpoint settings: unknown setting \"pypiBase\""},
      {R"({"nugetBase":"https://x/"})",
       "endpoint settings: setting \"nugetBase\" must be a base URL (http or https, a host and an optional port)"},
      {R"({"nugetBase":"https://x/v3"})",
       "endpoint settings: setting \"nugetBase\" must be a base URL (http or https, a host and an optional port)"},
      {R"({"nugetBase":"ftp://x"})",
       "endpoint settings: setting \"nugetBase\" must be a base URL (http or https, a host and an optional port)"},
      {R"({"nugetBase":"https://x:99999999"})",
       "endpoint settings: setting \"nugetBase\" must be a base URL (http or https, a host and an optional port)"},
      {R"({"nugetBase":7})",
       "endpoint settings: setting \"nugetBase\" must be a base URL (http or https, a host and an optional port)"},
      {R"(["https://x"])", "endpoint settings: the settings must be a JSON object"},
  };
  for (const auto& [text, error] : bad) {
    auto got = ParsePackageEndpoints(text);
    ASSERT_FALSE(got.ok()) << text;
    EXPECT_EQ(got.error().Text(), error);
  }
  // A bracketed IPv6 host with a port and an underscore in a host name are accepted, and an empty
  // object changes nothing.
  for (const char* good : {R"({"swiftIndexBase":"http://[::1]:81"})", R"({"swiftIndexBase":"https://a-b.c_d"})", "{}"}) {
    EXPECT_TRUE(ParsePackageEndpoints(good).ok()) << good;
  }
  // In a path segment the slash is escaped, which keeps an npm scope in one segment
  // ("@scope%2Fpkg"). A character beyond ASCII is escaped per UTF-8 byte, so "é" gives %C3%A9.
  EXPECT_EQ(urlPathEscape("a/b c;é@$&+:=~"), "a%2Fb%20c%3B%C3%A9@$&+:=~");
  // In a query a blank becomes "+" and "&" is escaped, since it would otherwise start a new
  // parameter. The Maven search paths above have this form.
  EXPECT_EQ(urlQueryEscape("g:\"a b\"&x/~"), "g%3A%22a+b%22%26x%2F~");
}

}  // namespace
}  // namespace qm
