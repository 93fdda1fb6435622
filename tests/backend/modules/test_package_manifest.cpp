// Package manifests: the writer's member order and escapes, the reader, the
// package hash and the safe names of package directories.
#include <gtest/gtest.h>

#include "backend/modules/package_manifest.h"
#include "support/hash.h"

namespace qm {
namespace {
namespace package_manifest_test {

// A character the name cannot keep becomes a dash and runs are not shortened, so "a@@b" gives
// "a--b". Dashes, dots, underscores and blanks at the ends are cut, which turns "../../etc/passwd"
// into "etc-passwd". When nothing is left, as for "...", the result is "module", so different
// inputs can share one directory name.
TEST(SafeModuleName, Table) {
  struct Case {
    std::string in, want;
  };
  const Case cases[] = {
      {"requests", "requests"},
      {"  my.pkg  ", "my-pkg"},
      {"..pkg..", "pkg"},
      {"lib@1.2.3", "lib-1-2-3"},
      {"a@@b", "a--b"},
      {"a/b\\c", "a-b-c"},
      {"...", "module"},
      {"-_-._", "module"},
      {"", "module"},
      {"   ", "module"},
      {"__init__", "init"},
      {"Caf\xC3\xA9", "Caf"},           // one dash per code point, trimmed
      {"x\xC3\xA9y", "x-y"},
      {"x\xE2\x82\xACy", "x-y"},
      {"x\xF0\x9F\x98\x80y", "x-y"},
      {"x\xFF\xFEy", "x--y"},           // one dash per invalid byte
      {"x\xC3y", "x-y"},
      {"../../etc/passwd", "etc-passwd"},
      {" .a. ", "a"},
  };
  for (const Case& c : cases) EXPECT_EQ(SafeModuleName(c.in), c.want) << c.in;
}

// Keeps only the hex digest of the content, not the content itself. Fields not set here stay at
// their defaults, which the writer test relies on for its second file.
SemanticPackageFile File(std::string path, std::string content, std::string status = "SEMANTIC_READY") {
  SemanticPackageFile f;
  f.Path = std::move(path);
  f.SourceHash = Sha256Hex(content);
  f.Status = std::move(status);
  return f;
}

// The hashed bytes are each path followed by its raw digest, with no separator: 4 + 32 + 6 + 32 =
// 74 bytes for these two files. SourceHash holds hex, so packageHash has to decode it first.
TEST(PackageHash, OverPathsAndContentOnly) {
  std::vector<SemanticPackageFile> files = {File("a.py", "A"), File("b/c.py", "C")};
  const std::string expected = Sha256Hex("a.py" + Sha256Raw("A") + "b/c.py" + Sha256Raw("C"));
  EXPECT_EQ(packageHash(files), expected);
  // Status, symbols and semantic paths are results of analysis, so analysing the same sources
  // again must not change the package's identity.
  std::vector<SemanticPackageFile> analysed = files;
  analysed[0].Status = "UNSUPPORTED";
  analysed[0].Symbols = {"f"};
  analysed[1].SemanticPath = "semantic/b/c.py.spz";
  EXPECT_EQ(packageHash(analysed), expected);
  std::vector<SemanticPackageFile> renamed = files;
  renamed[1].Path = "b/d.py";
  EXPECT_NE(packageHash(renamed), expected);
  std::vector<SemanticPackageFile> changed = files;
  changed[1].SourceHash = Sha256Hex("C2");
  EXPECT_NE(packageHash(changed), expected);
  EXPECT_NE(packageHash({files[0]}), expected);
  EXPECT_EQ(packageHash({}), Sha256Hex(""));
}

TEST(PackageManifest, WriterMemberOrderAndEscapes) {
  SemanticPackageManifest m;
  m.Name = "a<b>&c";
  m.ModulePath = "example.com/m";
  // Given in reverse order on purpose: the text must list "a.org/x" first, because the writer
  // orders requirements by key.
  m.GoRequirements = {{"z.org/y", "v1.0.0"}, {"a.org/x", "v0.1.0"}};
  m.Source = "/src";
  m.Root = "/store/a-b-c";
  SemanticPackageFile f = File("x.py", "X");
  f.Kind = "SOURCE_MODULE";
  f.Language = "python";
  f.SemanticPath = "semantic/x.py.spz";
  f.ReadableSemanticPath = "semantic/x.py.se";
  // The repeated entry must come out twice, as the writer does not merge duplicates.
  f.Dependencies = {"os", "os"};
  f.Symbols = {"f"};
  m.Files = {f, File("LICENSE", "L", "UNSUPPORTED")};
  // The caller has to set the hash. The writer only copies the field, as the empty package_hash of
  // the bare manifest below shows.
  m.PackageHash = packageHash(m.Files);
  m.Licenses = {"LICENSE"};
  m.Dependencies = {"os"};
  auto text = marshalPackageManifest(m);
  ASSERT_TRUE(text.ok());
  const std::string want = std::string("{\n") + "  \"schema_version\": 1,\n" +
                           "  \"name\": \"a\\u003cb\\u003e\\u0026c\",\n" +
                           "  \"module_path\": \"example.com/m\",\n" + "  \"go_requirements\": {\n" +
                           "    \"a.org/x\": \"v0.1.0\",\n" + "    \"z.org/y\": \"v1.0.0\"\n" + "  },\n" +
                           "  \"source\": \"/src\",\n" + "  \"root\": \"/store/a-b-c\",\n" +
                           "  \"package_hash\": \"" + m.PackageHash + "\",\n" + "  \"files\": [\n" + "    {\n" +
                           "      \"path\": \"x.py\",\n" + "      \"kind\": \"SOURCE_MODULE\",\n" +
                           "      \"language\": \"python\",\n" +
                           "      \"semantic_path\": \"semantic/x.py.spz\",\n" +
                           "      \"readable_semantic_path\": \"semantic/x.py.se\",\n" +
                           "      \"source_hash\": \"" + Sha256Hex("X") + "\",\n" + "      \"dependencies\": [\n" +
                           "        \"os\",\n" + "        \"os\"\n" + "      ],\n" + "      \"symbols\": [\n" +
                           "        \"f\"\n" + "      ],\n" + "      \"status\": \"SEMANTIC_READY\"\n" + "    },\n" +
                           "    {\n" + "      \"path\": \"LICENSE\",\n" + "      \"source_hash\": \"" +
                           Sha256Hex("L") + "\",\n" + "      \"status\": \"UNSUPPORTED\"\n" + "    }\n" + "  ],\n" +
                           "  \"licenses\": [\n" + "    \"LICENSE\"\n" + "  ],\n" + "  \"dependencies\": [\n" +
                           "    \"os\"\n" + "  ]\n" + "}";
  EXPECT_EQ(*text, want);

  // Shows which members survive when empty: source, root and package_hash stay as empty strings
  // and files becomes null, while module_path, go_requirements, licenses and dependencies
  // disappear.
  SemanticPackageManifest bare;
  bare.Name = "p";
  auto bareText = marshalPackageManifest(bare);
  EXPECT_EQ(*bareText, "{\n  \"schema_version\": 1,\n  \"name\": \"p\",\n  \"source\": \"\",\n  \"root\": \"\",\n"
                       "  \"package_hash\": \"\",\n  \"files\": null\n}");

  auto back = parsePackageManifest(*text);
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(back->Name, "a<b>&c");
  ASSERT_EQ(back->Files.size(), 2u);
  EXPECT_EQ(back->Files[0].SemanticPath, "semantic/x.py.spz");
  EXPECT_EQ(back->GoRequirements.at("z.org/y"), "v1.0.0");
}

// Covers empty and cut-off text, a top level that is not an object, and known members of the wrong
// type.
TEST(PackageManifest, ReaderRefusesBrokenText) {
  for (const char* text : {"", "{", "[]", "{\"files\": 3}", "{\"name\": 1}"}) {
    EXPECT_FALSE(parsePackageManifest(text).ok()) << text;
  }
  // Unknown members are skipped at the top level and inside a file entry, and absent ones such as
  // schema_version are no error.
  auto extra = parsePackageManifest(R"({"name":"n","unknown":{"x":1},"files":[{"path":"a","status":"S","more":1}]})");
  ASSERT_TRUE(extra.ok()) << extra.error().Text();
  EXPECT_EQ(extra->Files[0].Status, "S");
}

}  // namespace package_manifest_test
}  // namespace
}  // namespace qm
