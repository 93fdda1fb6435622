// Package sources made into directories: local archives, directories and
// files, downloads from a loopback server, and the safety rules of
// unpacking strangers' archives.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "backend/modules/package_http.h"
#include "backend/modules/package_source.h"
#include "backend/modules/module_fs.h"
#include "package_fixtures.h"
#include "module_fixtures.h"
#include "support/hash.h"

namespace qm {
namespace {

namespace fs = std::filesystem;
using testpkg::Dir;
using testpkg::File;
using testpkg::Hardlink;
using testpkg::Symlink;
using testpkg::Tree;

// Drives packageRoot against real files and a loopback server, and checks the directory it yields,
// the exact error texts and what is left on disk. The fixture gives each test its own root and
// sets SEMANTIC_MODULE_BASE to a directory inside it, so archives made by Write lie beside that
// base while unpacked trees and downloads land under Semantic/download within it. The usual order
// is to ask for a package, inspect Dir, call Release and then expect DownloadTree to be empty.
// Some tests call the HTTP layer directly; its timeout is shared between tests, so SetUp sets it
// again each time.
class PackageSourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name together keep runs that overlap in the same temporary
    // directory from deleting each other's files.
    root_ = fs::path(::testing::TempDir()) /
            ("pkgsrc-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A tree left by an aborted run would show up in DownloadTree, so it goes first. Only base is
    // created here; the download directory below it is not.
    fs::remove_all(root_);
    fs::create_directories(root_ / "base");
    // The value depends on root_, which is known only now, so the override sits in an optional and
    // is built here instead of in a constructor.
    base_.emplace("SEMANTIC_MODULE_BASE", (root_ / "base").string());
    // Set again for each test because other tests change the same setting, down to 100 in one and
    // 1234 in another.
    pkgnet::SetPackageHttpTimeout(20000);
  }
  void TearDown() override {
    base_.reset();
    fs::remove_all(root_);
  }
  fs::path Download() const { return root_ / "base" / "Semantic" / "download"; }
  std::vector<std::string> DownloadTree() const { return Tree(Download()); }
  // The returned string is the full path, so a call can be passed straight to packageRoot. The
  // name may hold a subdirectory, as in "pkg/mod.py".
  std::string Write(const std::string& name, const std::string& bytes) {
    testpkg::WriteBytes(root_ / name, bytes);
    return (root_ / name).string();
  }

  fs::path root_;
  std::optional<testmod::ScopedEnv> base_;
};

TEST(PackageSourceNames, ArchiveKindsFollowTheLowerCasedName) {
  struct Case {
    const char* name;
    // Only ".tar.gz" and ".tgz" make a TarGz: ".gz" or ".tar" alone gives None, and so does "zip"
    // without its dot.
    ArchiveKind kind;
  } cases[] = {
      {"a.zip", ArchiveKind::Zip},      {"a.WHL", ArchiveKind::Zip},       {"lib-sources.jar", ArchiveKind::Zip},
      {"x.1.0.nupkg", ArchiveKind::Zip}, {"a.tar.gz", ArchiveKind::TarGz}, {"A.TGZ", ArchiveKind::TarGz},
      {"a.gz", ArchiveKind::None},      {"a.tar", ArchiveKind::None},      {"zip", ArchiveKind::None},
  };
  for (const Case& c : cases) EXPECT_EQ(archiveKindOf(c.name), c.kind) << c.name;
}

TEST(PackageSourceNames, CleanPathAndLicenceNames) {
  // Cleaning works on the text alone. Each ".." cancels the element before it; one with nothing
  // left to cancel stays in a relative path but vanishes at the root. In "a/../../x" the first
  // ".." removes "a" and the second remains, giving "../x", while "/../z" becomes "/z". An empty
  // result is written as ".".
  std::pair<const char*, const char*> cleaned[] = {
      {"a/../b", "b"}, {"./a//b/", "a/b"}, {"..", ".."}, {"a/../../x", "../x"}, {"/x/../y", "/y"},
      {"/../z", "/z"}, {"", "."},          {"a/..", "."},
  };
  for (const auto& [in, out] : cleaned) EXPECT_EQ(cleanPath(in), out) << in;
  // Names match in either case, with or without an extension, and in both spellings of licence.
  // "lic.txt" below shows that a shortened word is not enough.
  for (const char* yes : {"LICENSE.md", "COPYING", "NOTICE.txt", "PATENTS", "UNLICENSE", "licence", "Copyright"}) {
    EXPECT_TRUE(isLicenseName(yes)) << yes;
  }
  for (const char* no : {"README.md", "lic.txt", "main.py"}) EXPECT_FALSE(isLicenseName(no)) << no;
}

TEST_F(PackageSourceTest, LocalDirectoriesAndPlainFilesAreTakenAsTheyAre) {
  fs::create_directories(root_ / "pkg");
  std::string file = Write("pkg/mod.py", "x = 1\n");
  auto dir = packageRoot((root_ / "pkg").string(), {});
  ASSERT_TRUE(dir.ok()) << dir.error().Text();
  // A local directory is used in place, not copied, so Dir is the very path given. Release must
  // therefore leave it alone, or it would delete the caller's sources.
  EXPECT_EQ(dir->Dir, (root_ / "pkg").string());
  dir->Release();
  EXPECT_TRUE(fs::exists(file));

  auto plain = packageRoot(file, {});
  ASSERT_TRUE(plain.ok());
  // For a file that is no archive the root is the directory holding it, again used in place.
  EXPECT_EQ(plain->Dir, (root_ / "pkg").string());
  plain->Release();
  EXPECT_TRUE(fs::exists(file));

  auto cwd = fs::current_path();
  fs::current_path(root_ / "pkg");
  auto bare = packageRoot("mod.py", {});
  // The working directory belongs to the whole process. It is restored before the assertions,
  // because a failing ASSERT returns at once and would leave later tests in the wrong place.
  fs::current_path(cwd);
  ASSERT_TRUE(bare.ok());
  // A bare file name has no directory part, and the root is then "." instead of an empty string.
  EXPECT_EQ(bare->Dir, ".");

  auto missing = packageRoot((root_ / "nothing.zip").string(), {});
  ASSERT_FALSE(missing.ok());
  // The failed stat is what gets reported, even though the name ends in ".zip". The error also has
  // to satisfy IsNotExist, so callers can tell a missing path from other failures without
  // comparing texts.
  EXPECT_EQ(missing.error().Text(), "stat " + (root_ / "nothing.zip").string() + ": file does not exist");
  EXPECT_TRUE(modfs::IsNotExist(missing.error()));
  EXPECT_TRUE(DownloadTree().empty());
}

TEST_F(PackageSourceTest, TarArchivesUnpackWithLinksAsEmptyFilesAndClimbsCancelled) {
  std::string archive = Write("p.TAR.GZ", testpkg::TarGz({
                                              File("pkg/setup.py", "print(1)\n"),
                                              Dir("pkg/empty"),
                                              File("deep/er/x.txt", "x"),
                                              Symlink("pkg/link", "/etc/passwd"),
                                              Hardlink("pkg/hard", "pkg/setup.py"),
                                              File("a/../b", "landed"),
                                          }));
  auto got = packageRoot(archive, {});
  ASSERT_TRUE(got.ok()) << got.error().Text();
  // Copied out so that the path can still be checked after Release.
  fs::path dir = got->Dir;
  EXPECT_EQ(dir.parent_path(), Download());
  EXPECT_EQ(dir.filename().string().rfind("extract-", 0), 0u);
  // The listing marks directories with a trailing slash. "deep/" and "deep/er/" appear although
  // the archive has no entries for them, so parents are made as needed. "a/../b" is cleaned to "b"
  // before anything is written, which is why no "a/" shows up.
  EXPECT_EQ(Tree(dir), (std::vector<std::string>{"b", "deep/", "deep/er/", "deep/er/x.txt", "pkg/", "pkg/empty/",
                                                  "pkg/hard", "pkg/link", "pkg/setup.py"}));
  EXPECT_EQ(testpkg::ReadBytes(dir / "b"), "landed");
  // symlink_status does not follow links. Plain status would also report a regular file for a real
  // link to /etc/passwd, and the check would prove nothing.
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir / "pkg/link")));
  EXPECT_EQ(fs::file_size(dir / "pkg/link"), 0u);
  // A hard link becomes an empty file too; it does not share the 9 bytes of pkg/setup.py.
  EXPECT_EQ(fs::file_size(dir / "pkg/hard"), 0u);
  EXPECT_EQ(testpkg::ReadBytes(dir / "pkg/setup.py"), "print(1)\n");
  got->Release();
  EXPECT_FALSE(fs::exists(dir));
  // Release removes the unpacked tree but not the archive, which belongs to the caller.
  EXPECT_TRUE(fs::exists(archive));
}

TEST_F(PackageSourceTest, ZipArchivesUnpackWhateverTheSuffixCase) {
  for (const char* name : {"w.whl", "W.ZIP", "lib-sources.jar", "x.1.0.NuPkg"}) {
    std::string archive = Write(name, testpkg::Zip({File("m/__init__.py", "A = 1\n"), File("top.txt", "t")}));
    auto got = packageRoot(archive, {});
    ASSERT_TRUE(got.ok()) << name << ": " << got.error().Text();
    EXPECT_EQ(Tree(got->Dir), (std::vector<std::string>{"m/", "m/__init__.py", "top.txt"})) << name;
    // Released in each round, so the single check after the loop covers all four names.
    got->Release();
  }
  EXPECT_TRUE(DownloadTree().empty());
}

TEST_F(PackageSourceTest, UnsafeAndBrokenArchivesFailLeavingNothing) {
  struct Case {
    std::string name;
    std::string bytes;
    std::string error;
  };
  // Errors quote the path as the archive spells it, not its cleaned form. In "a/b/../../../x" two
  // ".." cancel "b" and "a" and the third climbs out, so it is refused, unlike an "a/../b" that
  // stays inside. Several cases put a good entry first, so the failure comes after unpacking has
  // begun and the part already written must go as well.
  std::vector<Case> cases = {
      {"up.tar.gz", testpkg::TarGz({File("ok.txt", "1"), File("../x", "evil")}), "unsafe archive path \"../x\""},
      {"climb.tar.gz", testpkg::TarGz({File("a/b/../../../x", "e")}), "unsafe archive path \"a/b/../../../x\""},
      {"dots.tar.gz", testpkg::TarGz({File("ok.txt", "1"), File("..", "")}), "unsafe archive path \"..\""},
      {"abs.tar.gz", testpkg::TarGz({File("/tmp/qm-evil", "e")}), "unsafe archive path \"/tmp/qm-evil\""},
      {"up.zip", testpkg::Zip({File("fine", "1"), File("../x", "evil")}), "unsafe archive path \"../x\""},
      {"abs.zip", testpkg::Zip({File("/etc/qm-evil", "e")}), "unsafe archive path \"/etc/qm-evil\""},
      {"dots.zip", testpkg::Zip({File("x/", ""), File("../", "")}), "unsafe archive path \"../\""},
  };
  for (const Case& c : cases) {
    auto got = packageRoot(Write(c.name, c.bytes), {});
    ASSERT_FALSE(got.ok()) << c.name;
    EXPECT_EQ(got.error().Text(), c.error) << c.name;
    EXPECT_TRUE(DownloadTree().empty()) << c.name;
  }
  // An absolute entry must not reach its literal target either, which the download listing could
  // not show.
  EXPECT_FALSE(fs::exists("/tmp/qm-evil"));

  // Archive readers' own errors: nothing is left either.
  std::vector<std::pair<std::string, std::string>> broken = {
      {"garbage.tar.gz", "this is not an archive at all"},
      {"plain.tgz", "placeholder"},
      {"method.zip", testpkg::Zip({File("a.txt", "abc")}, 99)},
      {"garbage.zip", "PK\x03\x04 truncated"},
  };
  // Replaces the placeholder in the table with bytes built by libarchive; the lambda is called on
  // the spot.
  broken[1].second = [] {
    // An uncompressed tar under a gzip name: the name decides, and the
    // gzip stream is missing.
    std::string out;
    struct archive* a = archive_write_new();
    archive_write_set_format_ustar(a);
    // libarchive hands each output block to the write callback along with the user pointer, here
    // the string out. The callback must return the number of bytes it took, since a negative
    // result means failure. The open and close callbacks are not needed and stay null.
    archive_write_open(
        a, &out, nullptr,
        [](struct archive*, void* user, const void* buffer, size_t length) -> la_ssize_t {
          static_cast<std::string*>(user)->append(static_cast<const char*>(buffer), length);
          return static_cast<la_ssize_t>(length);
        },
        nullptr);
    struct archive_entry* e = archive_entry_new();
    archive_entry_set_pathname(e, "f");
    archive_entry_set_filetype(e, AE_IFREG);
    // The size is part of the tar header, so it has to be set before the header is written, and it
    // must match the one byte of data that follows.
    archive_entry_set_size(e, 1);
    archive_write_header(a, e);
    archive_write_data(a, "x", 1);
    archive_entry_free(e);
    // Closing writes the end of the archive through the callback, so it has to happen before out
    // is returned.
    archive_write_close(a);
    archive_write_free(a);
    return out;
  }();
  for (const auto& [name, bytes] : broken) {
    auto got = packageRoot(Write(name, bytes), {});
    ASSERT_FALSE(got.ok()) << name;
    // Only the presence of a message is checked here; the exact wording is pinned for the
    // uncompressed tar alone, further down.
    EXPECT_FALSE(got.error().Text().empty());
    EXPECT_TRUE(DownloadTree().empty()) << name;
  }
  auto plain = packageRoot(Write("plain2.tar.gz", broken[1].second), {});
  ASSERT_FALSE(plain.ok());
  EXPECT_EQ(plain.error().Text(), "gzip: invalid header");
}

TEST_F(PackageSourceTest, OneBudgetCapsBytesAndEntriesAcrossArchives) {
  // The archive unpacks to 10 + 1 = 11 bytes in 2 entries; the limits below are approached with
  // these numbers.
  std::string archive = Write("b.zip", testpkg::Zip({File("a", "0123456789"), File("b", "x")}));
  struct Case {
    UnpackBudget start;
    // Each limit is tested from both sides. Starting 11 bytes below ends exactly on the limit and
    // passes; starting 10 below ends one byte over and fails. Likewise 99998 entries plus 2 make
    // 100000, which is allowed, and 99999 plus 2 are too many.
    std::string error;
  } cases[] = {
      {{kMaxUnpackBytes - 11, 0}, ""},
      {{kMaxUnpackBytes - 10, 0}, "archive expands beyond 1073741824 bytes"},
      {{0, kMaxUnpackEntries - 2}, ""},
      {{0, kMaxUnpackEntries - 1}, "archive holds more than 100000 entries"},
  };
  for (const Case& c : cases) {
    // A copy, because packageRoot counts up through the pointer and the starting values are still
    // needed for comparison. The budget has to outlive the call.
    UnpackBudget budget = c.start;
    PackageRootOptions options;
    options.Budget = &budget;
    auto got = packageRoot(archive, options);
    if (c.error.empty()) {
      ASSERT_TRUE(got.ok()) << got.error().Text();
      // Use is added to what the caller passed in, so handing the same budget to several calls
      // makes them share one cap.
      EXPECT_EQ(budget.Bytes, c.start.Bytes + 11);
      EXPECT_EQ(budget.Entries, c.start.Entries + 2);
      got->Release();
    } else {
      ASSERT_FALSE(got.ok());
      EXPECT_EQ(got.error().Text(), c.error);
    }
    EXPECT_TRUE(DownloadTree().empty());
  }
}

TEST_F(PackageSourceTest, CopyFileReplacesTheDestination) {
  std::string src = Write("s.txt", "new content");
  std::string dst = Write("d.txt", "an older, longer content");
  // The returned Error tests false on success. The old content is longer than the new, so a copy
  // that did not truncate would leave a tail behind.
  ASSERT_FALSE(copyFile(src, dst));
  EXPECT_EQ(testpkg::ReadBytes(dst), "new content");
  EXPECT_EQ(fs::status(dst).permissions() & fs::perms::owner_write, fs::perms::owner_write);
  Error missing = copyFile((root_ / "none").string(), dst);
  EXPECT_TRUE(modfs::IsNotExist(missing));
}

// ------------------------------------------------------------ downloads

TEST_F(PackageSourceTest, DownloadsAreStreamedUnpackedAndReleased) {
  testpkg::FixtureServer server;
  server.Set("/files/p-1.0.tar.gz", {200, testpkg::TarGz({File("p-1.0/p.py", "v = 1\n")})});
  server.Set("/api/v1/crates/c/1.0.0/download", {200, testpkg::TarGz({File("c-1.0.0/lib.rs", "fn f() {}\n")})});
  server.Set("/maven2/g/a/1/a-1-sources.jar", {200, testpkg::Zip({File("A.java", "class A {}")})});
  PackageRootOptions options;
  // The crate path ends in no archive suffix, yet is expected to unpack as a tar.gz. Pointing the
  // registry base at the loopback server lets the test serve such a URL itself.
  options.Endpoints.crateRegistryBase = server.Base();
  struct Case {
    std::string path;
    std::string file;
  } cases[] = {
      {"/files/p-1.0.tar.gz", "p-1.0/p.py"},
      {"/api/v1/crates/c/1.0.0/download", "c-1.0.0/lib.rs"},
      {"/maven2/g/a/1/a-1-sources.jar", "A.java"},
  };
  for (const Case& c : cases) {
    auto got = packageRoot(server.Base() + c.path, options);
    ASSERT_TRUE(got.ok()) << c.path << ": " << got.error().Text();
    EXPECT_TRUE(fs::is_regular_file(fs::path(got->Dir) / c.file)) << c.path;
    std::vector<std::string> during = DownloadTree();
    // The downloaded file stays beside the unpacked tree until Release. For p-1.0.tar.gz the tree
    // holds "p-1.0/" and "p-1.0/p.py", so 4 entries are expected; for the jar, with its single
    // file, 3.
    EXPECT_EQ(during.size(), 1u + 1u + Tree(got->Dir).size()) << c.path;  // the file, the directory, its tree
    got->Release();
    EXPECT_TRUE(DownloadTree().empty()) << c.path;
  }
  for (const testpkg::Request& r : server.Requests()) EXPECT_EQ(r.UserAgent, "Quillmorph/1.3");
}

TEST_F(PackageSourceTest, RepositoryURLsOfTheCodeHostFetchMainThenMaster) {
  testpkg::FixtureServer server;
  PackageRootOptions options;
  options.Endpoints.codeHostWebBase = server.Base();
  std::string zip = testpkg::Zip({File("repo-master/x.nim", "echo 1")});
  // Only master is served, so the first request, for main, gets a 404 and the second one succeeds.
  server.Set("/owner/repo/archive/refs/heads/master.zip", {200, zip});

  // Only owner and repository are taken from the URL. The ".git" ending, the "/tree/dev" part, the
  // query and the fragment are dropped, so the branch named there is not asked for.
  auto got = packageRoot(server.Base() + "/owner/repo.git/tree/dev?x=1#f", options);
  ASSERT_TRUE(got.ok()) << got.error().Text();
  EXPECT_TRUE(fs::exists(fs::path(got->Dir) / "repo-master/x.nim"));
  got->Release();
  EXPECT_EQ(server.Paths(), (std::vector<std::string>{"/owner/repo/archive/refs/heads/main.zip",
                                                      "/owner/repo/archive/refs/heads/master.zip"}));

  auto both = packageRoot(server.Base() + "/owner/gone", options);
  ASSERT_FALSE(both.ok());
  EXPECT_EQ(both.error().Text(), "package download: 404 Not Found");
  EXPECT_EQ(server.Paths().back(), "/owner/gone/archive/refs/heads/master.zip");

  // Taken as they are, asked once: a tag archive, one path element, another host.
  size_t before = server.Paths().size();
  for (const std::string& path : {std::string("/owner/repo/archive/v1.ZIP"), std::string("/single")}) {
    auto once = packageRoot(server.Base() + path, options);
    ASSERT_FALSE(once.ok());
    EXPECT_EQ(once.error().Text(), "package download: 404 Not Found");
  }
  // Two URLs add exactly two requests, so a 404 on either leads to no second try under another
  // branch. "v1.ZIP" also shows that the suffix counts in upper case.
  EXPECT_EQ(server.Paths().size(), before + 2);
  EXPECT_EQ(server.Paths().back(), "/single");
  EXPECT_TRUE(DownloadTree().empty());
}

TEST_F(PackageSourceTest, DownloadFailuresLeaveNothing) {
  testpkg::FixtureServer server;
  std::string tar = testpkg::TarGz({File("p/a.py", "a = 1\n")});
  server.Set("/p.tar.gz", {200, tar});
  server.Set("/evil.tar.gz", {200, testpkg::TarGz({File("../../escape", "x")})});
  server.Set("/error.tar.gz", {500, "boom"});
  server.Set("/loop", testpkg::Redirect(302, "/loop"));
  server.Set("/hop.tar.gz", testpkg::Redirect(301, server.Base() + "/p.tar.gz"));
  server.Set("/away", testpkg::Redirect(302, "http://example.com/p.tar.gz"));
  server.Set("/file", testpkg::Redirect(302, "file:///etc/passwd"));

  PackageRootOptions good;
  // The digest is given as raw bytes, not hex, and covers the compressed file as served, not its
  // unpacked contents.
  good.Checksum = {"sha256", Sha256Raw(tar)};
  auto ok = packageRoot(server.Base() + "/p.tar.gz", good);
  ASSERT_TRUE(ok.ok()) << ok.error().Text();
  ok->Release();
  auto hop = packageRoot(server.Base() + "/hop.tar.gz", {});
  ASSERT_TRUE(hop.ok()) << hop.error().Text();
  hop->Release();

  PackageRootOptions bad;
  bad.Checksum = {"sha256", Sha256Raw("something else")};
  struct Case {
    std::string url;
    PackageRootOptions options;
    std::string error;
  } cases[] = {
      {server.Base() + "/p.tar.gz", bad, "package download: checksum mismatch for " + server.Base() + "/p.tar.gz"},
      {server.Base() + "/evil.tar.gz", {}, "unsafe archive path \"../../escape\""},
      {server.Base() + "/error.tar.gz", {}, "package download: 500 Internal Server Error"},
      {server.Base() + "/loop", {}, "Get \"" + server.Base() + "/loop\": stopped after 5 redirects"},
      {server.Base() + "/away", {},
       "plain http URL \"http://example.com/p.tar.gz\" refused: https is required except for loopback hosts"},
      {server.Base() + "/file", {}, "unsupported URL \"file:///etc/passwd\": only http and https are fetched"},
      {"http://example.com/p.tar.gz", {},
       "plain http URL \"http://example.com/p.tar.gz\" refused: https is required except for loopback hosts"},
  };
  for (const Case& c : cases) {
    auto got = packageRoot(c.url, c.options);
    ASSERT_FALSE(got.ok()) << c.url;
    EXPECT_EQ(got.error().Text(), c.error);
    EXPECT_TRUE(DownloadTree().empty()) << c.url;
  }
  std::vector<std::string> loops;
  for (const std::string& p : server.Paths()) {
    if (p == "/loop") loops.push_back(p);
  }
  // The first request plus the 5 redirects that are followed make 6; the redirect in the sixth
  // answer is refused.
  EXPECT_EQ(loops.size(), 6u);
}

TEST_F(PackageSourceTest, FetchBytesAnswersTheBodyOrTheStatusTextAlone) {
  testpkg::FixtureServer server;
  server.Set("/ok", {200, "body bytes"});
  server.Set("/teapot", {418, "x", "I'm a teapot"});
  server.Set("/slow", {200, "late", "", {}, 600});
  auto ok = pkgnet::fetchBytes(server.Base() + "/ok");
  ASSERT_TRUE(ok.ok());
  EXPECT_EQ(*ok, "body bytes");
  auto missing = pkgnet::fetchBytes(server.Base() + "/missing");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().Text(), "404 Not Found");
  auto teapot = pkgnet::fetchBytes(server.Base() + "/teapot");
  ASSERT_FALSE(teapot.ok());
  EXPECT_EQ(teapot.error().Text(), "418 I'm a teapot");
  // A plain fetchBytes sends no User-Agent, unlike the package downloads tested above.
  EXPECT_EQ(server.Requests().front().UserAgent, "");

  pkgnet::HttpGetOptions small;
  // "body bytes" is 10 bytes long, one more than allowed. The answer is an error, not a shortened
  // body.
  small.MaxBytes = 9;
  auto large = pkgnet::HttpGet(server.Base() + "/ok", small);
  ASSERT_FALSE(large.ok());
  EXPECT_EQ(large.error().Text(), "response larger than 9 bytes");

  testpkg::ClosedPort closed;
  auto refused = pkgnet::fetchBytes(closed.Base() + "/x");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().Text(), "Get \"" + closed.Base() + "/x\": Couldn't connect to server");

  pkgnet::SetPackageHttpTimeout(100);
  auto slow = pkgnet::fetchBytes(server.Base() + "/slow");
  // Put back before the assertions, so that a failing one cannot leave the short timeout in force.
  pkgnet::SetPackageHttpTimeout(20000);
  ASSERT_FALSE(slow.ok());
  EXPECT_EQ(slow.error().Text(), "Get \"" + server.Base() + "/slow\": Timeout was reached");
}

TEST(PackageHttp, TheTimeOutIsSetOnceAndLoopbackRulesHold) {
  // Zero counts as not set, so the Ensure call fills in 30000. A value already chosen, such as
  // 1234, survives the same call.
  pkgnet::SetPackageHttpTimeout(0);
  pkgnet::EnsurePackageHttpTimeout();
  EXPECT_EQ(pkgnet::PackageHttpTimeout(), 30000);
  pkgnet::SetPackageHttpTimeout(1234);
  pkgnet::EnsurePackageHttpTimeout();
  EXPECT_EQ(pkgnet::PackageHttpTimeout(), 1234);

  // Plain http is accepted for any 127.x.x.x address, for localhost and for ::1, and https for
  // other hosts too. The scheme is compared without regard to case. An accepted URL gives an Error
  // that tests false.
  for (const char* ok : {"http://127.0.0.1:9/x", "http://127.200.3.4/", "http://localhost:80/a", "http://[::1]:8/",
                         "https://example.com/a.zip", "HTTPS://Example.com/"}) {
    EXPECT_FALSE(pkgnet::CheckFetchURL(ok)) << ok;
  }
  for (const char* refused : {"http://example.com/", "http://128.0.0.1/", "http://10.0.0.1/", "http://[::2]/",
                              "http://localhost.example.com/"}) {
    EXPECT_EQ(pkgnet::CheckFetchURL(refused).Text(),
              std::string("plain http URL \"") + refused + "\" refused: https is required except for loopback hosts");
  }
  for (const char* other : {"ftp://example.com/a", "file:///etc/passwd", "/tmp/a.zip", "no url"}) {
    EXPECT_EQ(pkgnet::CheckFetchURL(other).Text(),
              std::string("unsupported URL \"") + other + "\": only http and https are fetched");
  }
  // A registry may not point at a local path, although packageRoot accepts one when given it
  // directly.
  EXPECT_EQ(pkgnet::CheckRegistryLocation("/srv/pkg.tar.gz").Text(),
            "registry location \"/srv/pkg.tar.gz\" is not an http or https URL");
  EXPECT_EQ(pkgnet::CheckRegistryLocation("file:///x").Text(),
            "registry location \"file:///x\" is not an http or https URL");
  EXPECT_FALSE(pkgnet::CheckRegistryLocation("https://files.example/p.tar.gz"));
}

}  // namespace
}  // namespace qm
