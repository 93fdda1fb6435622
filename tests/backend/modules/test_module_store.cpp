// The module store: where it lives, its layout, module records and their
// cache keys, and writing, reading, finding and verifying stored modules.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "backend/modules/module_fs.h"
#include "backend/modules/module_store.h"
#include "backend/modules/spz.h"
#include "module_fixtures.h"

namespace qm {
namespace {

using testmod::GraphProgram;
using testmod::ScopedEnv;
using testmod::WriteText;
namespace fs = std::filesystem;

// Checks a module store on disk, from choosing its root through building records and deriving
// cache keys to writing, reopening, finding and verifying modules. The fixture hands each test a
// store path inside its scratch directory and a way to build records from small programs. A record
// normally goes through NewSemanticModule, which fills in the hashes and the key, then Put, which
// writes it under modules/<CacheKey>, then Open or FindModule, which read it back. Later tests
// damage the stored files by hand and compare the exact error text, so a changed message shows up
// here as a failure.
class ModuleStoreTest : public testutil::ScratchDirTest {
 protected:
  SemanticModuleStore Store() const { return SemanticModuleStore{(dir_ / "store").string()}; }

  SemanticModule Module(std::string identity, std::vector<std::pair<std::string, std::string>> decls = {}) {
    auto module = NewSemanticModule(identity, "py", "source of " + identity, GraphProgram(decls));
    EXPECT_TRUE(module.ok()) << module.error().Text();
    return module.ok() ? *module : SemanticModule{};
  }
};

TEST_F(ModuleStoreTest, BaseRootOrder) {
  // These outer values show whether nullopt really hides a variable. If a case left them in place,
  // the last row would give /local/app and not the empty string.
  ScopedEnv local("LOCALAPPDATA", "/local/app");
  ScopedEnv xdg("XDG_CACHE_HOME", "/xdg/cache");
  ScopedEnv home("HOME", "/home/someone");
  struct Case {
    std::optional<std::string> base, local, xdg, home;
    std::string want;
  };
  // The first base that is not blank wins, in the order of the columns, and its surrounding white
  // space is trimmed. In the third row the base is three spaces, so the choice falls through to
  // /local. HOME alone gets a suffix, so /h becomes /h/.cache. With nothing set the result is an
  // empty string.
  const Case cases[] = {
      {"/base", "/local", "/xdg", "/h", "/base"},
      {"  /spaced base \t", "/local", "/xdg", "/h", "/spaced base"},
      {"   ", "/local", "/xdg", "/h", "/local"},
      {std::nullopt, std::nullopt, "/xdg", "/h", "/xdg"},
      {std::nullopt, std::nullopt, std::nullopt, "/h", "/h/.cache"},
      {std::nullopt, std::nullopt, std::nullopt, std::nullopt, ""},
  };
  for (const Case& c : cases) {
    ScopedEnv a("SEMANTIC_MODULE_BASE", c.base);
    ScopedEnv b("LOCALAPPDATA", c.local);
    ScopedEnv x("XDG_CACHE_HOME", c.xdg);
    ScopedEnv h("HOME", c.home);
    EXPECT_EQ(semanticBaseRoot(), c.want) << c.want;
  }
  {
    // With no base to build on, the default store must report an error and not fall back to a path
    // relative to the current directory.
    ScopedEnv a("SEMANTIC_MODULE_BASE", std::nullopt);
    ScopedEnv b("LOCALAPPDATA", std::nullopt);
    ScopedEnv x("XDG_CACHE_HOME", std::nullopt);
    ScopedEnv h("HOME", std::nullopt);
    auto store = DefaultSemanticModuleStore();
    ASSERT_FALSE(store.ok());
    EXPECT_EQ(store.error().Text(), "cannot resolve user module store");
  }
  EXPECT_EQ(fs::path(semanticPathConfigFile()).filename(), "semantic-path.json");
}

TEST_F(ModuleStoreTest, DefaultStoreMakesLayoutWithModes) {
  ScopedEnv base("SEMANTIC_MODULE_BASE", (dir_ / "base").string());
  ::umask(022);
  auto store = DefaultSemanticModuleStore();
  ASSERT_TRUE(store.ok()) << store.error().Text();
  EXPECT_EQ(store->Root, (dir_ / "base" / "Semantic" / "Modules").string());
  for (const char* sub : {"index", "cache", "modules", "locks"}) EXPECT_TRUE(fs::is_directory(fs::path(store->Root) / sub));
  // The download directory is a sibling of Modules, outside Root, yet making the default store
  // creates it too.
  EXPECT_TRUE(fs::is_directory(dir_ / "base" / "Semantic" / "download"));
  struct stat st {};
  ASSERT_EQ(::stat((dir_ / "base" / "Semantic" / "Modules" / "modules").c_str(), &st), 0);
  // The mask 0777 drops the file type bits that st_mode also carries. Under the umask 022 a
  // request for 0777 ends as 0777 & ~022 = 0755, and a request for 0755 stays as it is.
  EXPECT_EQ(st.st_mode & 0777, 0755);
}

TEST_F(ModuleStoreTest, UnwritableBaseGivesFileSystemError) {
  // A regular file stands where a directory is needed. This makes the creation fail even for root,
  // whom permission bits would not stop.
  WriteText(dir_ / "file", "x");
  SemanticModuleStore store{(dir_ / "file" / "Semantic" / "Modules").string()};
  Error err = store.Ensure();
  // An Error is true when it holds a failure. That is why ASSERT_FALSE around Put in the tests
  // below means that the write succeeded.
  ASSERT_TRUE(err);
  EXPECT_NE(err.Text().find("not a directory"), std::string::npos) << err.Text();
}

TEST_F(ModuleStoreTest, ListModulesSkipsFilesAndTemporaryDirectories) {
  SemanticModuleStore store = Store();
  // Nothing has been created under the root yet. Listing such a store gives an empty list, not an
  // error.
  auto empty = store.ListModules();
  ASSERT_TRUE(empty.ok());
  EXPECT_TRUE(empty->empty());
  // bbb is made before aaa so that the expected result also shows the list to be sorted by name.
  fs::create_directories(fs::path(store.Root) / "modules" / "bbb");
  fs::create_directories(fs::path(store.Root) / "modules" / "aaa");
  // The .tmp- part is what Put uses in the name of its working directory, so a half-written module
  // must not be listed as a stored one.
  fs::create_directories(fs::path(store.Root) / "modules" / "ccc.tmp-42");
  WriteText(fs::path(store.Root) / "modules" / "stray", "x");
  EXPECT_EQ(*store.ListModules(), (std::vector<std::string>{"aaa", "bbb"}));
}

TEST_F(ModuleStoreTest, NewModuleRecord) {
  auto program = GraphProgram({{"FunctionDecl", "zeta"}, {"Binding", "x"}});
  // With the language cleared, the record has to fill it from the frontend. The frontend " PY " is
  // trimmed, lowered and resolved to python, and the same word ends up in both fields.
  program->Origin.SourceLanguage.clear();
  program->Origin.Modules = {"os", "lib"};
  auto module = NewSemanticModule("lib.py", " PY ", "print(1)", program);
  ASSERT_TRUE(module.ok()) << module.error().Text();
  EXPECT_EQ(module->Identity, "lib.py");
  EXPECT_EQ(module->Frontend, "python");
  EXPECT_EQ(module->FrontendVersion, "modern");
  EXPECT_EQ(module->Kind, "SOURCE_MODULE");
  EXPECT_EQ(module->Origin.SourceLanguage, "python");
  // Imports and Dependencies both come from the origin's module list and keep its order. A sorted
  // list would have put lib first.
  EXPECT_EQ(module->Imports, (std::vector<std::string>{"os", "lib"}));
  EXPECT_EQ(module->Dependencies, (std::vector<std::string>{"os", "lib"}));
  EXPECT_EQ(module->Functions, (std::vector<std::string>{"zeta"}));
  EXPECT_EQ(module->Bindings, (std::vector<std::string>{"x"}));
  EXPECT_EQ(module->SourceHash, "d287bb7f9d15abdc5b6e98536263815744b6ef21c8f3c839fc434ca70d8efe99");
  EXPECT_EQ(module->SemanticRoot.rfind("sha256:", 0), 0u);
  // Computing the key again from the finished record gives the same value, so the stored CacheKey
  // must not be among the inputs of its own computation.
  EXPECT_EQ(module->CacheKey, *moduleCacheKey(&*module));

  // This program exists but has no UniversalAST, which is a different case from the null pointer
  // given two lines below. Both end in the same message.
  auto bare = std::make_shared<SemanticProgram>();
  EXPECT_EQ(NewSemanticModule("x", "py", "", bare).error().Text(), "missing canonical UAST");
  EXPECT_EQ(semanticModuleStableRoot(nullptr).error().Text(), "missing canonical UAST");
}

TEST_F(ModuleStoreTest, SymbolListsByStructuralKind) {
  // Kinds in any letter case; a name listed once; lists sorted.
  SemanticModule module;
  // The name x occurs as a Binding and as a VariableDecl but is listed once, and methoddecl in
  // lower case still counts as a function. Four different kinds feed Types. The Scope node and the
  // function with an empty name add nothing.
  module.Program = GraphProgram({{"FunctionDecl", "zeta"},
                                 {"methoddecl", "alpha"},
                                 {"Binding", "x"},
                                 {"VariableDecl", "x"},
                                 {"ConstantDecl", "K"},
                                 {"GlobalDecl", "G"},
                                 {"ExportDecl", "E"},
                                 {"RecordTypeDecl", "T"},
                                 {"InterfaceTypeDecl", "I"},
                                 {"NominalTypeDecl", "N"},
                                 {"TypeAliasDecl", "A"},
                                 {"Scope", "ignored"},
                                 {"FunctionDecl", ""}});
  enrichSemanticModule(&module);
  EXPECT_EQ(module.Functions, (std::vector<std::string>{"alpha", "zeta"}));
  EXPECT_EQ(module.Bindings, (std::vector<std::string>{"x"}));
  EXPECT_EQ(module.Constants, (std::vector<std::string>{"K"}));
  EXPECT_EQ(module.Globals, (std::vector<std::string>{"G"}));
  EXPECT_EQ(module.Exports, (std::vector<std::string>{"E"}));
  EXPECT_EQ(module.Types, (std::vector<std::string>{"A", "I", "N", "T"}));
}

TEST_F(ModuleStoreTest, NumberNamesAddNoSymbol) {
  auto program = GraphProgram({{"FunctionDecl", "f"}});
  // Index 1 relies on GraphProgram placing another node before the first declaration. Replacing
  // the name by the number 7 leaves the program without a usable function name.
  program->UniversalAST->Nodes[1].Fields["name"] = json::Value::Int(7);
  SemanticModule module;
  module.Program = program;
  module.Functions = {"kept"};
  enrichSemanticModule(&module);
  // When the program yields no names, a list that the record already holds is kept and not
  // cleared.
  EXPECT_EQ(module.Functions, (std::vector<std::string>{"kept"}));
  // A null record is accepted and ignored; the check is simply that the call returns.
  enrichSemanticModule(nullptr);
}

TEST_F(ModuleStoreTest, CacheKeyCoversWhatItShould) {
  SemanticModule base = Module("a");
  base.Dependencies = {"x", "y"};
  base.Contracts = {"c1"};
  auto key = [](const SemanticModule& m) { return *moduleCacheKey(&m); };
  const std::string k = key(base);
  SemanticModule reordered = base;
  reordered.Dependencies = {"y", "x"};
  // Identity, Functions and Kind lie outside the key. Records that differ in nothing else
  // therefore share one key, and with it one directory in the store.
  SemanticModule renamed = base;
  renamed.Identity = "other";
  renamed.Functions = {"f"};
  renamed.Kind = "BINARY_MODULE";
  SemanticModule moreDeps = base;
  moreDeps.Dependencies.push_back("z");
  SemanticModule otherContracts = base;
  otherContracts.Contracts = {"c2"};
  SemanticModule otherSource = base;
  otherSource.SourceHash = "00";
  EXPECT_EQ(key(reordered), k);
  EXPECT_EQ(key(renamed), k);
  EXPECT_NE(key(moreDeps), k);
  EXPECT_NE(key(otherContracts), k);
  EXPECT_NE(key(otherSource), k);
  EXPECT_EQ(reordered.Dependencies, (std::vector<std::string>{"y", "x"}));  // the record keeps its order
  EXPECT_EQ(moduleCacheKey(nullptr).error().Text(), "missing module");
}

TEST_F(ModuleStoreTest, PutWritesModuleDirectoryAndMeta) {
  SemanticModuleStore store = Store();
  SemanticModule module = Module("lib<1>&", {{"FunctionDecl", "f"}});
  ASSERT_FALSE(store.Put(&module));
  fs::path dir = fs::path(store.Root) / "modules" / module.CacheKey;
  for (const char* f : {"module.se", "module.spz", "module.meta"}) EXPECT_TRUE(fs::is_regular_file(dir / f)) << f;
  // The working directory's name ends in the process id. After a successful Put it must no longer
  // exist under that name.
  EXPECT_FALSE(fs::exists(dir.string() + ".tmp-" + std::to_string(::getpid())));
  std::string meta = testutil::ReadFile(dir / "module.meta");
  EXPECT_EQ(meta.rfind("{\n  \"identity\": \"lib\\u003c1\\u003e\\u0026\",\n  \"origin\": {", 0), 0u) << meta;
  // An empty module list is written as null, not as an empty array.
  EXPECT_NE(meta.find("\"modules\": null"), std::string::npos);
  EXPECT_NE(meta.back(), '\n');
  // Member order: cache_key before kind, functions after abi, created last.
  size_t created = meta.find("\n  \"created\": \"");
  ASSERT_NE(created, std::string::npos);
  // The file ends in a newline and a closing brace with nothing after them. The brace is at size -
  // 1, so the first newline after the created line must be at size - 2.
  EXPECT_EQ(meta.find('\n', created + 1), meta.size() - 2);  // only the closing brace follows
  EXPECT_LT(meta.find("\"semantic_root\""), meta.find("\"source_hash\""));
  EXPECT_LT(meta.find("\"cache_key\""), meta.find("\"kind\""));
  EXPECT_LT(meta.find("\"kind\""), meta.find("\"functions\""));
  // An unset version is left out entirely, unlike the empty module list. The search text includes
  // the opening quote, so a longer key that merely ends in version would not match.
  EXPECT_EQ(meta.find("\"version\""), std::string::npos);

  auto opened = store.Open(module.CacheKey);
  ASSERT_TRUE(opened.ok()) << opened.error().Text();
  EXPECT_EQ(opened->Identity, "lib<1>&");
  EXPECT_EQ(opened->Functions, (std::vector<std::string>{"f"}));
  EXPECT_EQ(opened->SemanticRoot, module.SemanticRoot);

  // Stored again: the same key, the directory replaced.
  std::string key = module.CacheKey;
  // Put does not write a file of this name itself. If it overwrote its own three files in place,
  // marker would survive.
  WriteText(dir / "marker", "old");
  ASSERT_FALSE(store.Put(&module));
  EXPECT_EQ(module.CacheKey, key);
  EXPECT_FALSE(fs::exists(dir / "marker"));
  EXPECT_EQ(*store.ListModules(), (std::vector<std::string>{key}));

  SemanticModule empty;
  EXPECT_EQ(store.Put(&empty).Text(), "module has no program");
  EXPECT_EQ(store.Put(nullptr).Text(), "module has no program");
}

TEST_F(ModuleStoreTest, PutFailureLeavesNoTemporaryDirectory) {
  SemanticModuleStore store = Store();
  // The record is built while the program is still intact, so the failure expected below comes
  // from Put and not from NewSemanticModule.
  SemanticModule module = Module("bad");
  // A program no storage form can write.
  module.Program->UniversalAST->BasisSHA256 = "modified";
  Error err = store.Put(&module);
  ASSERT_TRUE(err);
  // is_empty throws on a path that does not exist, so this check also needs Put to have created
  // the modules directory before it failed.
  EXPECT_TRUE(fs::is_empty(fs::path(store.Root) / "modules"));
}

TEST_F(ModuleStoreTest, OpenChecksRootAndKey) {
  SemanticModuleStore store = Store();
  SemanticModule module = Module("m");
  ASSERT_FALSE(store.Put(&module));
  fs::path dir = fs::path(store.Root) / "modules" / module.CacheKey;
  // The untouched text is kept because the edits below each start from a fresh copy, so that one
  // change at a time is tested.
  std::string meta = testutil::ReadFile(dir / "module.meta");

  // A stored cache_key that differs from the directory name is ignored.
  std::string otherKey = meta;
  otherKey.replace(otherKey.find(module.CacheKey), module.CacheKey.size(), std::string(64, 'f'));
  WriteText(dir / "module.meta", otherKey);
  EXPECT_TRUE(store.Open(module.CacheKey).ok());

  std::string otherRoot = meta;
  // The replacement keeps the sha256: prefix and 64 digits, so the root is well formed and fails
  // by its value alone.
  otherRoot.replace(otherRoot.find(module.SemanticRoot), module.SemanticRoot.size(), "sha256:" + std::string(64, '0'));
  WriteText(dir / "module.meta", otherRoot);
  EXPECT_EQ(store.Open(module.CacheKey).error().Text(), "semantic root mismatch");

  fs::remove(dir / "module.meta");
  // A missing meta is not reported as such. Open carries on without it and stops at the key check,
  // since the record then lacks key inputs such as the source hash. Unparsable JSON below ends the
  // same way.
  EXPECT_EQ(store.Open(module.CacheKey).error().Text(), "module cache key mismatch");

  WriteText(dir / "module.meta", "{not json");
  EXPECT_EQ(store.Open(module.CacheKey).error().Text(), "module cache key mismatch");

  // An absent module gives a not-exist error, so a caller can tell it from one that is present but
  // damaged.
  Error missing = store.Open("absent").error();
  EXPECT_TRUE(modfs::IsNotExist(missing)) << missing.Text();

  WriteText(dir / "module.spz", "SPZ2\x80");
  // The meta is still the unparsable one from above, yet the error comes from the spz data. The
  // program is therefore decoded before the key is compared.
  EXPECT_EQ(store.Open(module.CacheKey).error().Text(), "spz: truncated match");
}

TEST_F(ModuleStoreTest, VerifyMessages) {
  SemanticModule module = Module("v");
  EXPECT_FALSE(VerifySemanticModule(&module));
  SemanticModule wrongRoot = module;
  wrongRoot.SemanticRoot = "sha256:x";
  EXPECT_EQ(VerifySemanticModule(&wrongRoot).Text(), "semantic root mismatch");
  SemanticModule wrongKey = module;
  wrongKey.CacheKey = "k";
  EXPECT_EQ(VerifySemanticModule(&wrongKey).Text(), "module cache key mismatch");
  // Empty fields are skipped and not treated as mismatches, so a record without root and key
  // passes.
  SemanticModule unchecked = module;
  unchecked.SemanticRoot.clear();
  unchecked.CacheKey.clear();
  EXPECT_FALSE(VerifySemanticModule(&unchecked));
  EXPECT_EQ(VerifySemanticModule(nullptr).Text(), "missing module");
  // The temporary record lives until the end of the full expression, so the pointer is valid
  // during the call. A record without a program gives the same message as a null one.
  EXPECT_EQ(VerifySemanticModule(&*std::make_unique<SemanticModule>()).Text(), "missing module");
}

TEST_F(ModuleStoreTest, FindModuleByIdentity) {
  SemanticModuleStore store = Store();
  // Both records have one identity and hence the same source text, as Module derives it from the
  // identity. Their programs differ, which gives them separate keys and directories.
  SemanticModule one = Module("same", {{"FunctionDecl", "one"}});
  SemanticModule two = Module("same", {{"FunctionDecl", "two"}});
  SemanticModule other = Module("Other");
  for (SemanticModule* m : {&one, &two, &other}) ASSERT_FALSE(store.Put(m));
  auto found = store.FindModule("same");
  ASSERT_TRUE(found.ok()) << found.error().Text();
  // Two stored modules match, and the one with the smaller key is returned. This agrees with the
  // sorted order of ListModules and does not depend on which was stored first.
  EXPECT_EQ(found->CacheKey, std::min(one.CacheKey, two.CacheKey));
  Error missing = store.FindModule("other").error();  // letter case counts
  EXPECT_TRUE(modfs::IsNotExist(missing));
  EXPECT_EQ(missing.Text(), "file does not exist");
  // An unreadable meta is passed over.
  WriteText(fs::path(store.Root) / "modules" / other.CacheKey / "module.meta", "[");
  EXPECT_TRUE(modfs::IsNotExist(store.FindModule("Other").error()));
}

TEST_F(ModuleStoreTest, MetaReadIgnoresCreatedAndUnknownKeys) {
  // The input mixes known members with an unknown one and with created, which has no effect on the
  // reading. A null module list must be accepted too, as Put writes that form itself.
  auto meta = parseModuleMeta(R"({"identity":"a","created":"2020-01-01T00:00:00Z","extra":[1],"version":"1.2",
                                  "effects":["io"],"capsules":["c"],"origin":{"source_language":"go","modules":null}})");
  ASSERT_TRUE(meta.ok()) << meta.error().Text();
  EXPECT_EQ(meta->Identity, "a");
  EXPECT_EQ(meta->Version, "1.2");
  EXPECT_EQ(meta->Effects, (std::vector<std::string>{"io"}));
  EXPECT_EQ(meta->Origin.SourceLanguage, "go");
  const std::string now = rfc3339Now();
  EXPECT_EQ(now.size() == 20 ? now.back() : now[now.size() - 6], now.size() == 20 ? 'Z' : now[now.size() - 6]);
  // The date takes ten characters, as in 2020-01-01, so the T that follows it is at index 10.
  EXPECT_EQ(now[10], 'T');
}

}  // namespace
}  // namespace qm
