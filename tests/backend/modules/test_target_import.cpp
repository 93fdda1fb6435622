// Target import: storage files, assembly and binaries, directories with
// their primary file, units, dependencies, source hash and cache, and the
// messages of targets that cannot be imported.
#include <gtest/gtest.h>

#include "backend/modules/module_fs.h"
#include "backend/modules/resolver.h"
#include "backend/modules/se_text.h"
#include "backend/modules/sp_forms.h"
#include "backend/modules/spz.h"
#include "module_fixtures.h"
#include "support/hash.h"

namespace qm {
namespace {

namespace fs = std::filesystem;
using testmod::GraphProgram;
using testmod::WriteText;

// Returns the text storage form of a one-function program, ready to write as a .se file. The check
// is EXPECT because a gtest ASSERT can't be used in a function that returns a value; on failure
// the test is marked failed and an empty string comes back.
std::string SPText(const std::string& function) {
  auto sp = MarshalSemanticSP(GraphProgram({{"FunctionDecl", function}}).get());
  EXPECT_TRUE(sp.ok()) << sp.error().Text();
  return sp.ok() ? *sp : "";
}

// Counterpart of SPText for the compressed form, with the same empty result on failure. The bytes
// go to disk unchanged, so a test can hash the file to predict the import's source hash.
std::string SPZBytes(const std::string& function) {
  auto spz = MarshalSemanticSPZ(GraphProgram({{"FunctionDecl", function}}).get());
  EXPECT_TRUE(spz.ok()) << spz.error().Text();
  return spz.ok() ? *spz : "";
}

// Collects function names in node order, which lets a test check the order in which units were
// joined as well as their presence. Declarations without a name field are skipped. The program
// must have a universal AST, since the pointer is followed unchecked.
std::vector<std::string> Functions(const SemanticProgram& program) {
  std::vector<std::string> names;
  for (const auto& n : program.UniversalAST->Nodes) {
    auto it = n.Fields.find("name");
    if (n.StructuralKind == "FunctionDecl" && it != n.Fields.end()) names.push_back(it->second.text());
  }
  return names;
}

// gtest builds a new fixture object for each test, so resolver settings do not carry over from one
// test to the next. The store sits beside the sources in the scratch directory, under "store".
class TargetImportTest : public testutil::ScratchDirTest {
 protected:
  // The base SetUp runs first, before dir_ is used to form the store root.
  void SetUp() override {
    testutil::ScratchDirTest::SetUp();
    resolver_.Store.Root = (dir_ / "store").string();
  }
  std::string P(const std::string& rel) const { return (dir_ / rel).string(); }
  // A listing that fails counts as zero modules, so a zero here can mean an empty store or one
  // that could not be listed.
  size_t StoredCount() const {
    auto list = resolver_.Store.ListModules();
    return list.ok() ? list->size() : 0;
  }
  UniversalModuleResolver resolver_;
};

// Each target is refused with an exact message. The directory cases separate three stages: no
// language can be settled, the listing for the chosen language is empty, or files are listed but
// none is source in that language.
TEST_F(TargetImportTest, Refusals) {
  fs::create_directories(dir_ / "mixed");
  WriteText(dir_ / "mixed" / "a.py", "x = 1\n");
  WriteText(dir_ / "mixed" / "b.rs", "fn main() {}\n");
  fs::create_directories(dir_ / "empty");
  fs::create_directories(dir_ / "docs");
  // The README matters: a file without an extension counts as an artifact in a python import, so
  // this directory gets past the "no importable artifacts" message that the empty one gets.
  WriteText(dir_ / "docs" / "README", "text");
  WriteText(dir_ / "docs" / "notes.txt", "text");
  WriteText(dir_ / "notes.txt", "text");
  WriteText(dir_ / "sources" / "a.py", "x = 1\n");
  struct Case {
    std::string target, language, want;
  };
  // The same empty directory appears twice. Without a language it fails at detection; with
  // "python" detection is not needed and the empty listing is reported. "sources" holds a .py
  // file, which semantic mode leaves out, so it too counts as empty.
  const Case cases[] = {
      {"", "", "empty module target"},
      {P("mixed"), "", "ambiguous artifact language; use --language"},
      {P("notes.txt"), "", "unknown artifact; use --language"},
      {P("empty"), "", "unknown artifact; use --language"},
      {P("empty"), "python", "directory contains no importable artifacts"},
      {P("sources"), "semantic", "directory contains no importable artifacts"},
      {P("docs"), "python", "directory has no source for selected language"},
  };
  for (const Case& c : cases) {
    ModuleImportOptions options;
    options.Language = c.language;
    auto module = resolver_.ImportTarget(c.target, options);
    ASSERT_FALSE(module.ok()) << c.target;
    EXPECT_EQ(module.error().Text(), c.want) << c.target;
  }
  // A missing file is recognised by the kind of error, through IsNotExist, and not by a fixed text
  // as in the table above.
  Error missing = resolver_.ImportTarget(P("absent.py"), {}).error();
  EXPECT_TRUE(modfs::IsNotExist(missing)) << missing.Text();
  // None of the refused imports may leave a module behind in the store.
  EXPECT_EQ(StoredCount(), 0u);
}

// A storage file is imported as it stands: its identity is the file name with extension, and its
// source hash covers the bytes on disk, which for .spz means the compressed bytes and not the
// decoded text.
TEST_F(TargetImportTest, StorageFiles) {
  WriteText(dir_ / "lib.se", SPText("se_fn"));
  WriteText(dir_ / "pack.spz", SPZBytes("spz_fn"));
  // The pair type is written out on the first element because the list's type is deduced from it;
  // the second braced element then converts to that type.
  for (const auto& [file, function] : {std::pair<std::string, std::string>{"lib.se", "se_fn"}, {"pack.spz", "spz_fn"}}) {
    ModuleImportOptions options;
    options.SkipPersist = true;  // not honoured for storage files
    auto module = resolver_.ImportTarget(P(file), options);
    ASSERT_TRUE(module.ok()) << module.error().Text();
    EXPECT_EQ(module->Identity, file);
    EXPECT_EQ(module->Frontend, "semantic");
    EXPECT_EQ(module->Kind, "SEMANTIC_MODULE");
    EXPECT_EQ(module->Functions, (std::vector<std::string>{function}));
    EXPECT_EQ(module->SourceHash, Sha256Hex(testutil::ReadFile(dir_ / file)));
    auto opened = resolver_.Store.Open(module->CacheKey);
    ASSERT_TRUE(opened.ok()) << opened.error().Text();
    EXPECT_EQ(opened->Identity, file);
  }
  EXPECT_EQ(StoredCount(), 2u);
  // Importing the unchanged file again stores an equal module under the same key.
  ASSERT_TRUE(resolver_.ImportTarget(P("lib.se"), {}).ok());
  EXPECT_EQ(StoredCount(), 2u);
  // After the SPZ2 header, the control byte 1 announces one literal byte, but the file ends there,
  // so decoding stops with an error.
  WriteText(dir_ / "broken.spz", "SPZ2\x01");
  EXPECT_EQ(resolver_.ImportTarget(P("broken.spz"), {}).error().Text(), "spz: truncated literal");
}

TEST_F(TargetImportTest, AssemblyAndBinaries) {
  WriteText(dir_ / "five.asm", "mov rax, 5\nret\n");
  auto assembly = resolver_.ImportTarget(P("five.asm"), {});
  ASSERT_TRUE(assembly.ok()) << assembly.error().Text();
  EXPECT_EQ(assembly->Kind, "ASSEMBLY_MODULE");
  EXPECT_EQ(assembly->Frontend, "assembly");
  EXPECT_EQ(assembly->ABI, "win64");
  ASSERT_TRUE(assembly->Program->UniversalAST);
  EXPECT_TRUE(resolver_.Store.Open(assembly->CacheKey).ok());
  // The value the code returns is what a function named after the module
  // returns: linked into a program, it adds a function and no entry point.
  std::vector<std::string> assigned;
  // Records assignment targets and returns in node order. For "mov rax, 5; ret" in five.asm this
  // gives "five" then "return": the value is assigned to the name taken from the file, and then
  // the code returns.
  for (const UniversalASTNode& node : assembly->Program->UniversalAST->Nodes) {
    auto kind = node.Fields.find("kind");
    auto name = node.Fields.find("name");
    if (kind != node.Fields.end() && kind->second.text() == "return") assigned.push_back("return");
    if (kind != node.Fields.end() && kind->second.text() == "assign" && name != node.Fields.end()) {
      assigned.push_back(name->second.text());
    }
  }
  EXPECT_EQ(assigned, (std::vector<std::string>{"five", "return"}));

  // Assembly that cannot be parsed fails the import, unlike the binary below, which is accepted
  // even though its analysis fails.
  WriteText(dir_ / "bad.asm", "this is not assembly\n");
  EXPECT_FALSE(resolver_.ImportTarget(P("bad.asm"), {}).ok());

  // The content begins with MZ but is no valid image, so analysis fails and the import yields an
  // external placeholder that carries the error.
  WriteText(dir_ / "tool.exe", "MZ not really an image");
  // The import is run with an empty store root and with the fixture's root. The result must be the
  // same for both; reading back from the store is checked just for the second.
  for (const std::string& root : {std::string(), resolver_.Store.Root}) {
    UniversalModuleResolver resolver;
    resolver.Store.Root = root;
    auto binary = resolver.ImportTarget(P("tool.exe"), {});
    ASSERT_TRUE(binary.ok()) << binary.error().Text();
    EXPECT_EQ(binary->Kind, "NATIVE_EXTERNAL");
    EXPECT_EQ(binary->Frontend, "binary");
    EXPECT_EQ(binary->ABI, "unknown");
    EXPECT_EQ(binary->Capabilities, (std::vector<std::string>{"symbols", "abi", "runtime_external"}));
    EXPECT_EQ(binary->RuntimeRequirements, (std::vector<std::string>{"external_native"}));
    const auto& metadata = binary->Program->Metadata;
    EXPECT_EQ(metadata.at("artifact_kind"), "NATIVE_EXTERNAL");
    EXPECT_EQ(metadata.at("analysis_status"), "UNKNOWN");
    EXPECT_EQ(metadata.at("binary_sha256"), Sha256Hex("MZ not really an image"));
    EXPECT_FALSE(metadata.at("analysis_error").empty());
    // The analysis error is kept under two keys of the program metadata and again in the metadata
    // of the universal AST, and all three must agree.
    EXPECT_EQ(metadata.at("binary_analysis"), metadata.at("analysis_error"));
    EXPECT_EQ(binary->Program->Origin.SourceLanguage, "binary");
    EXPECT_EQ(binary->Program->Origin.EntryPoint, "tool.exe");
    ASSERT_TRUE(binary->Program->UniversalAST);
    EXPECT_EQ(binary->Program->UniversalAST->Metadata.at("binary_analysis"), metadata.at("analysis_error"));
    if (!root.empty()) {
      // The placeholder is storable and reads back with its metadata.
      auto opened = resolver.Store.Open(binary->CacheKey);
      ASSERT_TRUE(opened.ok()) << opened.error().Text();
      EXPECT_EQ(opened->Kind, "NATIVE_EXTERNAL");
      EXPECT_EQ(opened->Program->Origin.SourceLanguage, "binary");
      EXPECT_EQ(opened->Program->Metadata.at("artifact_kind"), "NATIVE_EXTERNAL");
    }
  }
}

// Follows a directory through a first import, a repeat served from the cache, and an import after
// one file has changed. The progress events show which path was taken.
TEST_F(TargetImportTest, SemanticDirectoryJoinsUnitsAndIsCached) {
  fs::path lib = dir_ / "lib";
  WriteText(lib / "a.se", SPText("fa"));
  // The upper-case name shows that the primary file and its extension are recognised without
  // regard to case.
  WriteText(lib / "MAIN.SE", SPText("fmain"));
  WriteText(lib / "sub" / "b.spz", SPZBytes("fb"));
  WriteText(lib / "README", "no extension");
  WriteText(lib / "notes.txt", "not semantic");
  // This is a valid storage file, so its absence from the functions and dependencies comes from
  // its directory being skipped.
  WriteText(lib / ".semantic-cache" / "c.se", SPText("fc"));
  std::vector<ModuleImportProgress> progress;
  ModuleImportOptions options;
  options.Language = "SP";
  // The callback appends to the local vector by reference. The same options serve the later
  // imports, so the vector is cleared before the repeat.
  options.Progress = [&](const ModuleImportProgress& p) { progress.push_back(p); };
  auto module = resolver_.ImportTarget(lib.string(), options);
  ASSERT_TRUE(module.ok()) << module.error().Text();
  EXPECT_EQ(module->Identity, "lib");
  EXPECT_EQ(module->Frontend, "semantic");
  EXPECT_EQ(Functions(*module->Program), (std::vector<std::string>{"fmain", "fa", "fb"}));
  const std::vector<std::string> deps = {(lib / "a.se").string(), (lib / "sub/b.spz").string()};
  EXPECT_EQ(module->Dependencies, deps);
  // The hashed input is the full content of the primary file followed by the raw digest of each
  // dependency, in dependency order. Changing any of them, or their order, changes the result.
  const std::string hash = Sha256Hex(testutil::ReadFile(lib / "MAIN.SE") +
                                     Sha256Raw(testutil::ReadFile(lib / "a.se")) +
                                     Sha256Raw(testutil::ReadFile(lib / "sub/b.spz")));
  EXPECT_EQ(module->SourceHash, hash);
  const auto& metadata = module->Program->Metadata;
  EXPECT_EQ(metadata.at("component_hash:" + deps[0]), Sha256Hex(testutil::ReadFile(lib / "a.se")));
  EXPECT_EQ(metadata.at("canonical_merge_mode"), "batch_raw_then_single_closure");
  EXPECT_EQ(metadata.at("graph_merge"), "uast-disjoint-namespace-v1");
  EXPECT_EQ(metadata.at("graph_merge_inputs"), "3");
  // Three files give four events: one for discovery, one for the primary, which counts as the
  // first file, and one for each remaining unit, with indexes 2 and 3.
  ASSERT_EQ(progress.size(), 4u);
  EXPECT_EQ(progress[0].Stage, "discovered");
  EXPECT_EQ(progress[0].Total, 3);
  EXPECT_EQ(progress[1].Stage, "primary");
  EXPECT_EQ(progress[1].Path, (lib / "MAIN.SE").string());
  EXPECT_EQ(progress[2].Stage, "unit");
  EXPECT_EQ(progress[2].Index, 2);
  EXPECT_EQ(progress[3].Index, 3);
  // The key must be a single path component, because it names the module's directory below
  // "modules".
  EXPECT_EQ(module->CacheKey, fs::path(module->CacheKey).filename().string());
  std::string meta = testutil::ReadFile(fs::path(resolver_.Store.Root) / "modules" / module->CacheKey / "module.meta");
  EXPECT_NE(meta.find("\"identity\": \"lib\""), std::string::npos);

  // Again: a cache hit, nothing rewritten.
  progress.clear();
  auto before = fs::last_write_time(fs::path(resolver_.Store.Root) / "modules" / module->CacheKey / "module.meta");
  auto again = resolver_.ImportTarget(lib.string(), options);
  ASSERT_TRUE(again.ok()) << again.error().Text();
  EXPECT_EQ(again->CacheKey, module->CacheKey);
  // Two events instead of four: the directory is still scanned, but no primary or unit event
  // follows. The cache hit reports index 3, the full number of files.
  ASSERT_EQ(progress.size(), 2u);
  EXPECT_EQ(progress[1].Stage, "cache-hit");
  EXPECT_EQ(progress[1].Index, 3);
  EXPECT_EQ(again->Program->UniversalAST->Metadata.at("graph_merge_inputs"), "3");
  EXPECT_EQ(fs::last_write_time(fs::path(resolver_.Store.Root) / "modules" / module->CacheKey / "module.meta"), before);
  EXPECT_EQ(StoredCount(), 1u);

  // A changed file misses the cache and gives a new key.
  WriteText(lib / "a.se", SPText("fa2"));
  auto changed = resolver_.ImportTarget(lib.string(), options);
  ASSERT_TRUE(changed.ok());
  EXPECT_NE(changed->CacheKey, module->CacheKey);
  EXPECT_EQ(Functions(*changed->Program), (std::vector<std::string>{"fmain", "fa2", "fb"}));
  // The module stored before the change stays beside the new one.
  EXPECT_EQ(StoredCount(), 2u);
}

// With "python" selected, main.se still serves as the primary, and README becomes a dependency
// that enters the source hash. It is not a program to join, so no graph_merge entry appears.
TEST_F(TargetImportTest, FilesWithoutExtensionCountInDependencies) {
  fs::path lib = dir_ / "plain";
  WriteText(lib / "main.se", SPText("f"));
  WriteText(lib / "README", "read me");
  ModuleImportOptions python;
  python.Language = "python";  // not the semantic mode, which keeps storage files only
  auto module = resolver_.ImportTarget(lib.string(), python);
  ASSERT_TRUE(module.ok()) << module.error().Text();
  EXPECT_EQ(module->Dependencies, (std::vector<std::string>{(lib / "README").string()}));
  EXPECT_EQ(module->Program->Metadata.at("component_hash:" + (lib / "README").string()), Sha256Hex("read me"));
  EXPECT_EQ(module->SourceHash, Sha256Hex(testutil::ReadFile(lib / "main.se") + Sha256Raw("read me")));
  EXPECT_EQ(module->Program->Metadata.count("graph_merge"), 0u);
  ModuleImportOptions skip = python;
  skip.SkipPersist = true;
  // A separate resolver with an unused root makes the check plain: if the directory does not exist
  // afterwards, SkipPersist was honoured for this import.
  UniversalModuleResolver unstored;
  unstored.Store.Root = (dir_ / "other-store").string();
  ASSERT_TRUE(unstored.ImportTarget(lib.string(), skip).ok());
  EXPECT_FALSE(fs::exists(dir_ / "other-store"));
}

// Replaces a stored module.spz with equivalent containers of 16777216 and 16777217 bytes. The
// first is served from the cache; the second is passed over and the module is built again from its
// units.
TEST_F(TargetImportTest, CacheRefusesSPZAbove16MiB) {
  fs::path lib = dir_ / "big";
  WriteText(lib / "main.se", SPText("f"));
  WriteText(lib / "x.se", SPText("g"));
  auto module = resolver_.ImportTarget(lib.string(), {});
  ASSERT_TRUE(module.ok()) << module.error().Text();
  fs::path spz = fs::path(resolver_.Store.Root) / "modules" / module->CacheKey / "module.spz";
  std::string text = *decodeSPZ(testutil::ReadFile(spz));
  // A container of literal runs only, padded with a comment line to an
  // exact size.
  auto container = [&](size_t size) {
    // The added "#" opens a comment line, so the padding appended to it changes the size without
    // changing the program.
    std::string decoded = text + "\n#";
    auto encoded = [](const std::string& d) {
      std::string out = "SPZ2";
      for (size_t i = 0; i < d.size(); i += 127) {
        // A run holds at most 127 bytes, and its length is written as the control byte before it.
        // The last run may be shorter.
        size_t n = std::min<size_t>(127, d.size() - i);
        out.push_back(static_cast<char>(n));
        out.append(d, i, n);
      }
      return out;
    };
    // Each 127 bytes of text take 128 bytes.
    size_t runs = (size - 4) / 128;
    size_t rest = (size - 4) % 128;
    // A partial run spends one byte on its control byte. For 16777216, less the 4-byte header,
    // there are 131071 full runs and 124 bytes over, so the text is 131071 * 127 + 123 = 16646140
    // bytes. A remainder of 1 cannot be met exactly, and the size check below would report it.
    size_t length = runs * 127 + (rest > 0 ? rest - 1 : 0);
    // The subtraction is unsigned, so the requested size must be large enough to hold the original
    // text.
    decoded.append(length - decoded.size(), 'p');
    std::string out = encoded(decoded);
    EXPECT_EQ(out.size(), size);
    return out;
  };
  std::vector<ModuleImportProgress> progress;
  ModuleImportOptions options;
  options.Progress = [&](const ModuleImportProgress& p) { progress.push_back(p); };
  WriteText(spz, container(16777216));
  ASSERT_TRUE(resolver_.ImportTarget(lib.string(), options).ok());
  EXPECT_EQ(progress.back().Stage, "cache-hit");
  progress.clear();
  WriteText(spz, container(16777217));
  ASSERT_TRUE(resolver_.ImportTarget(lib.string(), options).ok());
  // Ending on "unit" shows that the oversized entry caused a rebuild and not a failed import.
  EXPECT_EQ(progress.back().Stage, "unit");
}

// A program of print calls with literal arguments, built without the
// document check (its types and crosswalk fields are completed later).
std::shared_ptr<SemanticProgram> CallProgram(int calls) {
  using namespace testuast;
  // The scope has id 0, and call i takes id 1 + 2i with its literal at 2 + 2i, so i = 2 uses 5 and
  // 6. A program of n calls therefore has 1 + 2n nodes.
  UniversalASTDocument doc = NewDoc("python");
  doc.Projection = "frontend_facts.v1";
  doc.Evaluation = "eager_left_to_right";
  doc.Nodes = {Node(0, "Scope", {{"kind", Text("block")}})};
  for (int i = 0; i < calls; ++i) {
    int64_t call = 1 + 2 * i;
    doc.Nodes.push_back(Node(call, "CallExpr", {{"kind", Text("call")}, {"name", Text("print")}}));
    doc.Nodes.push_back(Node(call + 1, "LiteralExpr", {{"kind", Text("literal")}, {"value", J(R"({"text":"1.5"})")}}));
    // The last argument is the position among siblings: statements are numbered by i, while each
    // call has a single argument at position 0.
    doc.Relations.push_back(Child(0, call, "statement", i));
    doc.Relations.push_back(Child(call, call + 1, "argument", 0));
  }
  auto program = std::make_shared<SemanticProgram>();
  program->UniversalAST = std::make_shared<UniversalASTDocument>(doc);
  return program;
}

// The units arrive without the fields that are completed later, so the semantic root given by the
// import must already match the one read back from the store.
TEST_F(TargetImportTest, JoinedTypedUnitsStoreWithTheRootTheStoreComputes) {
  fs::path lib = dir_ / "typed";
  WriteText(lib / "a.se", *MarshalSemanticSP(CallProgram(2).get()));
  WriteText(lib / "b.se", *MarshalSemanticSP(CallProgram(3).get()));
  auto module = resolver_.ImportTarget(lib.string(), {});
  ASSERT_TRUE(module.ok()) << module.error().Text();
  auto opened = resolver_.Store.Open(module->CacheKey);
  ASSERT_TRUE(opened.ok()) << opened.error().Text();
  EXPECT_EQ(opened->SemanticRoot, module->SemanticRoot);
  // The two programs' roots are one: their statements share it.
  EXPECT_EQ(opened->Program->UniversalAST->Nodes.size(), 11u);
}

TEST_F(TargetImportTest, AssemblyDirectoryIsLoweredAsALanguage) {
  // A directory of assembly is in the language "assembly", which no source
  // frontend reads; a single assembly file goes through the binary frontend.
  WriteText(dir_ / "asm" / "a.asm", "mov rax, 5\nret\n");
  // Both .asm and .s count as assembly, so the directory has one language and is not refused as
  // ambiguous.
  WriteText(dir_ / "asm" / "b.s", "mov rax, 6\nret\n");
  auto module = resolver_.ImportTarget(P("asm"), {});
  ASSERT_FALSE(module.ok());
  EXPECT_EQ(module.error().Text(), R"(unsupported source language "assembly")");
  EXPECT_TRUE(resolver_.ImportTarget(P("asm/a.asm"), {}).ok());
}

// Builds the placeholder directly, with and without an analysis error. A default Error means there
// was none, and the analysis_error key is then left out instead of being stored empty.
TEST_F(TargetImportTest, PlaceholderProgram) {
  auto program = opaqueNativeExternalProgram("lib.dll", "bytes", Error::New("PE: bad"));
  EXPECT_EQ(program->Metadata.at("analysis_error"), "PE: bad");
  EXPECT_EQ(program->Evaluation, "eager_left_to_right");
  auto quiet = opaqueNativeExternalProgram("lib.dll", "bytes", Error());
  EXPECT_EQ(quiet->Metadata.count("analysis_error"), 0u);
  EXPECT_TRUE(quiet->Origin.Modules.empty());
  EXPECT_EQ(quiet->Origin.SourceVersion, "");
}

}  // namespace
}  // namespace qm
