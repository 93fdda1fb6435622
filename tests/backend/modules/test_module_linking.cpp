// Dependency linking: plans and marks, package references, modules found in
// the store, on disk and in package manifests, automatic package imports
// through a stand-in importer, and the refusals of unsafe names.
#include <gtest/gtest.h>
#include <unistd.h>

#include <limits>

#include "backend/modules/module_fs.h"
#include "backend/modules/resolver.h"
#include "backend/modules/sp_forms.h"
#include "backend/modules/spz.h"
#include "module_fixtures.h"
#include "package_fixtures.h"
#include "support/format.h"

namespace qm {
namespace {

namespace fs = std::filesystem;
using testmod::GraphProgram;
using testmod::WriteText;

// A reference is automatic only if it has the prefix, a language and a name that isn't blank;
// otherwise the trimmed input comes back as a plain name. For "  PKG:py: numpy  " the prefix
// matches in any case, "py" becomes "python" and the name is trimmed to "numpy". Only the colon
// after the language splits, so "example.com/x:y" stays whole.
TEST(SemanticPackageReference, Forms) {
  struct Case {
    std::string in, language, name;
    bool automatic;
  };
  const Case cases[] = {
      {"pkg:Python:requests", "python", "requests", true},
      {"  PKG:py: numpy  ", "python", "numpy", true},
      {"pkg:go:example.com/x:y", "go", "example.com/x:y", true},
      {"pkg:javascript:left-pad", "javascript", "left-pad", true},
      {"pkg:python: ", "", "pkg:python:", false},
      {"pkg::x", "", "pkg::x", false},
      {"pkg:x", "", "pkg:x", false},
      {" lib/util.smod ", "", "lib/util.smod", false},
      {"os", "", "os", false},
  };
  for (const Case& c : cases) {
    SemanticPackageRef ref = semanticPackageReference(c.in);
    EXPECT_EQ(ref.Language, c.language) << c.in;
    EXPECT_EQ(ref.Name, c.name) << c.in;
    EXPECT_EQ(ref.Automatic, c.automatic) << c.in;
  }
}

// Builds a program with the single function main that depends on the given modules. An empty plan
// string leaves its metadata key unset, so the tests can't tell an absent plan from an empty one
// through this helper.
std::shared_ptr<SemanticProgram> Linking(std::vector<std::string> modules, std::string roots = "",
                                         std::string units = "") {
  auto program = GraphProgram({{"FunctionDecl", "main"}});
  program->Origin.Modules = std::move(modules);
  if (!roots.empty()) program->Metadata["semantic_module_link_roots"] = roots;
  if (!units.empty()) program->Metadata["semantic_module_unit_roots"] = units;
  return program;
}

TEST(LinkPlans, ReadAndChecked) {
  struct Case {
    std::string roots, units, error, rootKey;
  };
  // Root plans are split at semicolons and blank entries are dropped, so "a; ;b" gives a and b. A
  // blank plan means all modules, but ";" is a plan with nothing in it and fails. Unit plans are
  // stricter: each entry must be module|path, and a trailing semicolon already counts as a bad
  // entry. A unit path must be relative, must not climb with "..", and must end in lower-case
  // ".spz".
  const Case cases[] = {
      {"a; ;b", "", "", "a;b"},
      {"", "", "", "all"},
      {"   ", "", "", "all"},
      {"a;d", "", R"(semantic module link root "d" is not declared in origin modules)", ""},
      {";", "", "semantic module link plan has no roots", ""},
      {"", "a|semantic\\x.spz", "", "all"},
      {"", "a|../x.spz", R"(invalid semantic module unit path "../x.spz")", ""},
      {"", "a|/x.spz", R"(invalid semantic module unit path "/x.spz")", ""},
      {"", "a|x.se", R"(invalid semantic module unit path "x.se")", ""},
      {"", "a|x.SPZ", R"(invalid semantic module unit path "x.SPZ")", ""},
      {"", "a|sub/..", R"(invalid semantic module unit path "sub/..")", ""},
      {"", "a", R"(invalid semantic module unit root "a")", ""},
      {"", "a|x.spz;", R"(invalid semantic module unit root "")", ""},
      {"", "a|x.spz; z | x.spz", R"(invalid semantic module unit root " z | x.spz")", ""},
      {"", "a| ;b|x.spz", R"(invalid semantic module unit root "a| ")", ""},
      {"a", "b|x.spz;a|y.spz;c|z.spz", R"(semantic module unit root "b" lacks a matching link root)", ""},
  };
  for (const Case& c : cases) {
    auto program = Linking({"a", "b", "c"}, c.roots, c.units);
    auto roots = semanticModuleLinkRoots(program.get());
    // Units are read only once the roots are good, since each unit root must also be a selected
    // link root. A root error is carried over, so the first failure is the one compared.
    auto units = roots.ok() ? semanticModuleUnitRoots(program.get()) : Result<SemanticUnitPlan>(roots.error());
    std::string error = !roots.ok() ? roots.error().Text() : !units.ok() ? units.error().Text() : "";
    EXPECT_EQ(error, c.error) << c.roots << " / " << c.units;
    UniversalModuleResolver resolver;
    Error linked = resolver.LinkSemanticDependenciesWithOptions(program.get(), {"", false, "all"});
    EXPECT_EQ(linked.Text(), c.error) << "plans are read in every mode";
    if (!c.error.empty()) continue;
    // Marks with the parsed plans directly, because the link above ran in mode "all", which
    // ignores the root plan.
    markSemanticModulesLinked(program.get(), *roots, *units, false);
    // 15 is the length of "selected-roots:". For the key "a;b" the first 18 characters are
    // compared, which leaves the units part of the mark unchecked here.
    EXPECT_EQ(program->Metadata.at("semantic_modules_linked").substr(0, 15 + c.rootKey.size()),
              "selected-roots:" + c.rootKey);
  }
  // Backslashes become slashes and the units are sorted, so b.spz comes before semantic/x.spz
  // although it was given second. Plans that differ only in order or separators therefore leave
  // the same mark.
  auto program = Linking({"a"}, "", "a|semantic\\x.spz;a|b.spz");
  auto units = semanticModuleUnitRoots(program.get());
  ASSERT_TRUE(units.ok());
  markSemanticModulesLinked(program.get(), std::nullopt, *units, false);
  EXPECT_EQ(program->Metadata.at("semantic_modules_linked"), "selected-roots:all|units:a|b.spz;a|semantic/x.spz");
  EXPECT_EQ(program->UniversalAST->Metadata.at("semantic_modules_linked"),
            "selected-roots:all|units:a|b.spz;a|semantic/x.spz");
}

// A program counts as linked only if its mark equals the one the requested plan would leave. The
// exception is the embed-all mark, which is accepted for a narrower request too, and with blanks
// around it.
TEST(LinkMarks, AlreadyLinked) {
  auto program = Linking({"a"});
  EXPECT_FALSE(semanticModulesAlreadyLinked(program.get(), std::nullopt, std::nullopt, false));
  markSemanticModulesLinked(program.get(), std::nullopt, std::nullopt, false);
  EXPECT_TRUE(semanticModulesAlreadyLinked(program.get(), std::nullopt, std::nullopt, false));
  EXPECT_FALSE(semanticModulesAlreadyLinked(program.get(), std::set<std::string>{"a"}, std::nullopt, false));
  EXPECT_FALSE(semanticModulesAlreadyLinked(program.get(), std::nullopt, std::nullopt, true));
  program->Metadata["semantic_modules_linked"] = " embed-all ";
  EXPECT_TRUE(semanticModulesAlreadyLinked(program.get(), std::set<std::string>{"a"}, std::nullopt, true));
  EXPECT_FALSE(semanticModulesAlreadyLinked(nullptr, std::nullopt, std::nullopt, false));
}

// Fixture that gives the resolver a store inside the scratch directory, so links and imports work
// on files the test made itself.
class LinkingTest : public testutil::ScratchDirTest {
 protected:
  void SetUp() override {
    // The base must run first, since the store path is built from its scratch directory.
    testutil::ScratchDirTest::SetUp();
    resolver_.Store.Root = (dir_ / "store").string();
    // An Error is true when it holds a failure, so ASSERT_FALSE on it means success, here and for
    // the links below.
    ASSERT_FALSE(resolver_.Store.Ensure());
  }

  // An SPZ2 file of a program with one function.
  void WriteUnit(const fs::path& path, const std::string& function) {
    auto spz = MarshalSemanticSPZ(GraphProgram({{"FunctionDecl", function}}).get());
    ASSERT_TRUE(spz.ok()) << spz.error().Text();
    WriteText(path, *spz);
  }

  // A package directory with a manifest listing `units` (ready) and one
  // unsupported file; returns the manifest path.
  fs::path WritePackage(const fs::path& dir, const std::string& name, const std::vector<std::string>& units,
                        bool writeUnits = true) {
    SemanticPackageManifest m;
    m.Name = name;
    m.Root = dir.string();
    for (const std::string& unit : units) {
      SemanticPackageFile f;
      f.Path = unit;
      f.Status = "SEMANTIC_READY";
      f.SemanticPath = "semantic/" + unit + ".spz";
      m.Files.push_back(f);
      // The unit sub/y.py is written to semantic/sub/y.py.spz and holds the function fn_y, so a
      // test can tell from the function names which units were linked. With writeUnits false the
      // manifest still calls them ready although the files don't exist.
      if (writeUnits) WriteUnit(dir / f.SemanticPath, "fn_" + fs::path(unit).stem().string());
    }
    SemanticPackageFile skipped;
    skipped.Path = "README";
    skipped.Status = "UNSUPPORTED";
    skipped.SemanticPath = "semantic/README.spz";
    m.Files.push_back(skipped);
    // The file takes the safe form of the package name, the same form under which a link looks for
    // an imported package's manifest.
    fs::path manifest = dir / (SafeModuleName(name) + ".smod");
    WriteText(manifest, *marshalPackageManifest(m));
    return manifest;
  }

  // Fills in the scratch directory as base, so names such as "pkgdir/mypkg.smod" resolve there. A
  // test that needs an empty base has to call the resolver directly.
  Error Link(SemanticProgram* program, SemanticModuleLinkOptions options = {}) const {
    if (options.BaseDir.empty()) options.BaseDir = dir_.string();
    return resolver_.LinkSemanticDependenciesWithOptions(program, options);
  }

  // Lists function names in node order with duplicates kept, so the result shows both the order of
  // merging and a module merged twice.
  static std::vector<std::string> Functions(const SemanticProgram& program) {
    std::vector<std::string> names;
    for (const auto& n : program.UniversalAST->Nodes) {
      auto it = n.Fields.find("name");
      if (n.StructuralKind == "FunctionDecl" && it != n.Fields.end()) names.push_back(it->second.text());
    }
    return names;
  }

  UniversalModuleResolver resolver_;
};

// Names that nothing provides, and blank names, are not errors: the link succeeds, adds nothing
// and still marks both the program and its document.
TEST_F(LinkingTest, NothingProvidesAName) {
  auto program = Linking({"os", "  "});
  ASSERT_FALSE(Link(program.get()));
  EXPECT_EQ(Functions(*program), (std::vector<std::string>{"main"}));
  EXPECT_EQ(program->Metadata.at("semantic_modules_linked"), "selected-roots:all|units:all");
  EXPECT_EQ(program->UniversalAST->Metadata.at("semantic_modules_linked"), "selected-roots:all|units:all");
  EXPECT_EQ(resolver_.LinkSemanticDependenciesWithOptions(nullptr, {}).Text(), "nil semantic program");
  // Modes are matched by exact case, and an unknown one is refused even though this program is
  // already marked as linked.
  EXPECT_EQ(Link(program.get(), {"", false, "ALL"}).Text(),
            R"(unknown semantic module embedding mode "ALL" (expected needed, references, or all))");
  // Without a store nothing is looked up.
  UniversalModuleResolver bare;
  auto other = Linking({"os"});
  EXPECT_FALSE(bare.LinkSemanticDependenciesWithOptions(other.get(), {}));
}

TEST_F(LinkingTest, StoredModuleMergedOnceThenRelinkedWithEmbedAll) {
  auto libProgram = GraphProgram({{"FunctionDecl", "helper"}});
  libProgram->Origin.Modules = {"b"};
  libProgram->UniversalAST->Origin.Modules = {"b"};
  auto module = NewSemanticModule("lib", "python", "src", libProgram);
  ASSERT_TRUE(module.ok()) << module.error().Text();
  ASSERT_FALSE(resolver_.Store.Put(&*module));

  auto program = Linking({"lib"});
  ASSERT_FALSE(Link(program.get()));
  EXPECT_EQ(Functions(*program), (std::vector<std::string>{"main", "helper"}));
  // The stored module's own module is added, not linked.
  EXPECT_EQ(program->Origin.Modules, (std::vector<std::string>{"lib", "b"}));
  // The mark from the first link matches this request, so nothing is merged again. Embed-all isn't
  // covered by that mark, so it merges helper once more and the count goes from 2 to 3. The last
  // link then finds its own embed-all mark and stops.
  ASSERT_FALSE(Link(program.get()));
  EXPECT_EQ(Functions(*program).size(), 2u);
  ASSERT_FALSE(Link(program.get(), {"", true, ""}));
  EXPECT_EQ(Functions(*program).size(), 3u);
  EXPECT_EQ(program->Metadata.at("semantic_modules_linked"), "embed-all");
  ASSERT_FALSE(Link(program.get(), {"", true, ""}));
  EXPECT_EQ(Functions(*program).size(), 3u);
}

TEST_F(LinkingTest, LinkPlanRestrictsModules) {
  auto a = NewSemanticModule("a", "python", "a", GraphProgram({{"FunctionDecl", "fa"}}));
  auto b = NewSemanticModule("b", "python", "b", GraphProgram({{"FunctionDecl", "fb"}}));
  ASSERT_FALSE(resolver_.Store.Put(&*a));
  ASSERT_FALSE(resolver_.Store.Put(&*b));
  // Both modules are declared and stored, but the plan names only b, so fa stays out.
  auto program = Linking({"a", "b"}, "b");
  ASSERT_FALSE(Link(program.get()));
  EXPECT_EQ(Functions(*program), (std::vector<std::string>{"main", "fb"}));
  EXPECT_EQ(program->Metadata.at("semantic_modules_linked"), "selected-roots:b|units:all");
  // Mode "all" drops the plan.
  auto all = Linking({"a", "b"}, "b");
  ASSERT_FALSE(Link(all.get(), {"", false, "all"}));
  EXPECT_EQ(Functions(*all), (std::vector<std::string>{"main", "fa", "fb"}));
}

TEST_F(LinkingTest, ManifestOnDiskAndUnitPlan) {
  fs::path manifest = WritePackage(dir_ / "pkgdir", "mypkg", {"x.py", "sub/y.py"});
  auto program = Linking({"pkgdir/mypkg.smod"});
  ASSERT_FALSE(Link(program.get()));
  EXPECT_EQ(Functions(*program), (std::vector<std::string>{"main", "fn_x", "fn_y"}));
  // The package link leaves no lazy evidence behind.
  EXPECT_EQ(program->UniversalAST->Metadata.count("derived.evidence"), 0u);
  EXPECT_FALSE(program->Evidence.Nodes.empty());

  // The part before the bar must repeat the module name exactly as declared, and the part after it
  // is a semantic path from the manifest. The backslash is read as a slash, so this selects
  // sub/y.py alone.
  auto selected = Linking({"pkgdir/mypkg.smod"}, "", "pkgdir/mypkg.smod|semantic\\sub/y.py.spz");
  ASSERT_FALSE(Link(selected.get()));
  EXPECT_EQ(Functions(*selected), (std::vector<std::string>{"main", "fn_y"}));

  // Units the manifest doesn't list fail the link, and the message names them sorted, with a.spz
  // before z.spz.
  auto missing = Linking({"pkgdir/mypkg.smod"}, "", "pkgdir/mypkg.smod|semantic/z.spz;pkgdir/mypkg.smod|semantic/a.spz");
  EXPECT_EQ(Link(missing.get()).Text(),
            R"(link semantic module "pkgdir/mypkg.smod": module unit roots not found in manifest: )"
            "semantic/a.spz, semantic/z.spz");
}

TEST_F(LinkingTest, ManifestWithoutLinkableUnits) {
  WritePackage(dir_ / "empty", "e", {"x.py", "y.py"}, /*writeUnits=*/false);
  auto program = Linking({"empty/e.smod"});
  EXPECT_EQ(Link(program.get()).Text(), R"(link semantic module "empty/e.smod": module contains no linkable semantic units)");
  // A failed link leaves no mark, so a later attempt isn't mistaken for one already done.
  EXPECT_EQ(program->Metadata.count("semantic_modules_linked"), 0u);

  // Unsafe unit paths are never read; they are named in the message.
  SemanticPackageManifest m;
  m.Name = "u";
  // Climbing out, an absolute path and a climb hidden behind a harmless first part are all
  // refused. The message names the first three units only, so f3 is absent from the expected text.
  for (std::string path : {"../../outside.spz", "/etc/x.spz", "a/../../b.spz", "ok/../../c.spz"}) {
    SemanticPackageFile f;
    f.Path = "f" + std::to_string(m.Files.size());
    f.Status = "SEMANTIC_READY";
    f.SemanticPath = path;
    m.Files.push_back(f);
  }
  WriteUnit(dir_ / "outside.spz", "outside");
  WriteText(dir_ / "unsafe" / "u.smod", *marshalPackageManifest(m));
  auto unsafe = Linking({"unsafe/u.smod"});
  EXPECT_EQ(Link(unsafe.get()).Text(),
            R"(link semantic module "unsafe/u.smod": module contains no linkable semantic units: )"
            R"(f0: unsafe semantic path "../../outside.spz"; f1: unsafe semantic path "/etc/x.spz"; )"
            R"(f2: unsafe semantic path "a/../../b.spz")");

  WriteText(dir_ / "broken.smod", "{");
  auto broken = Linking({"broken.smod"});
  // Only the prefix is compared, which leaves the wording of the JSON error open.
  EXPECT_EQ(Link(broken.get()).Text().rfind(R"(link semantic module "broken.smod": )", 0), 0u);
}

TEST_F(LinkingTest, DamagedUnitsArePassedOver) {
  // Units from outside: truncated, not a container, a cyclic tree, a node
  // number at the 64-bit limit; none links and nothing crashes.
  auto raw = [](UniversalASTDocument doc) {
    auto text = json::Marshal(doc);
    auto sp = spFromSemanticJSON(*text);
    EXPECT_TRUE(sp.ok()) << sp.error().Text();
    return encodeSPZ(*sp);
  };
  auto base = *GraphProgram({{"FunctionDecl", "f"}})->UniversalAST;
  UniversalASTDocument cyclic = base;
  // The base already has node 1 as a child of node 0; this relation makes 0 a child of 1 and
  // closes the loop.
  cyclic.Relations.push_back(testuast::Child(1, 0, "body", 0));
  UniversalASTDocument huge = base;
  huge.Nodes[1].ID = std::numeric_limits<int64_t>::max();
  // Relations refer to nodes by decimal string, so the target has to change along with the node
  // number or it would point at nothing.
  huge.Relations[0].To.ID = std::to_string(huge.Nodes[1].ID);
  std::string good = *MarshalSemanticSPZ(GraphProgram({{"FunctionDecl", "f"}}).get());
  const std::vector<std::pair<std::string, std::string>> units = {
      {"truncated", good.substr(0, good.size() / 2)},
      {"garbage", std::string("SPZ2\x7f") + std::string(10, '\0')},
      {"empty", ""},
      {"cyclic", raw(cyclic)},
      {"huge", raw(huge)},
  };
  // Writes the units next to the manifest as <dir>/<name>.spz and marks them all ready, so that
  // only their content can keep them from linking.
  auto manifest = [&](const std::string& dir, std::vector<std::pair<std::string, std::string>> list) {
    SemanticPackageManifest m;
    m.Name = dir;
    for (const auto& [name, bytes] : list) {
      SemanticPackageFile f;
      f.Path = name;
      f.Status = "SEMANTIC_READY";
      f.SemanticPath = name + ".spz";
      m.Files.push_back(f);
      WriteText(dir_ / dir / f.SemanticPath, bytes);
    }
    WriteText(dir_ / dir / "d.smod", *marshalPackageManifest(m));
  };
  manifest("damaged", {units[0], units[1], units[2]});
  auto program = Linking({"damaged/d.smod"});
  EXPECT_EQ(Link(program.get()).Text(),
            R"(link semantic module "damaged/d.smod": module contains no linkable semantic units)");
  // A link that fails must leave the program's own nodes as they were.
  EXPECT_EQ(Functions(*program), (std::vector<std::string>{"main"}));

  // The reader refuses the cyclic tree, so it is passed over like the others.
  auto cyclic_unit = ParseSemanticSPZ(units[3].second);
  ASSERT_FALSE(cyclic_unit.ok());
  EXPECT_EQ(cyclic_unit.error().Text(), "universal syntax cycle at node 0");
  manifest("cyclic", {units[3]});
  auto refused = Linking({"cyclic/d.smod"});
  EXPECT_EQ(Link(refused.get()).Text(),
            R"(link semantic module "cyclic/d.smod": module contains no linkable semantic units)");

  // A number at the limit is joined with fresh numbers; the joined graph
  // keeps every node number once.
  manifest("odd", {units[3], units[4]});
  // One good unit is enough: the cyclic one is passed over and the other still links. Its number
  // is the largest 64-bit value, so shifting it by an offset would overflow.
  auto odd = Linking({"odd/d.smod"});
  ASSERT_FALSE(Link(odd.get()));
  std::set<int64_t> ids;
  // The insert reports false for a number already seen, so this catches duplicates. Three remain:
  // the program's root, main and the unit's f.
  for (const auto& n : odd->UniversalAST->Nodes) EXPECT_TRUE(ids.insert(n.ID).second) << n.ID;
  EXPECT_EQ(ids.size(), 3u);  // the unit's statement joins the program's root
}

TEST_F(LinkingTest, StoredPackageFoundByNameIgnoringCase) {
  // The request "req.lib" differs from the package name in case only, while the directory name has
  // a hyphen, so the match can't come from the directory.
  WritePackage(fs::path(resolver_.Store.Root) / "Req-Lib", "Req.Lib", {"r.py"});
  auto program = Linking({"req.lib"});
  ASSERT_FALSE(Link(program.get()));
  EXPECT_EQ(Functions(*program), (std::vector<std::string>{"main", "fn_r"}));

  // Found by file name, but nothing in it links.
  WritePackage(fs::path(resolver_.Store.Root) / "dead", "dead", {"d.py"}, false);
  // Unlike a name that nothing provides, a package that is found but has no usable unit is an
  // error.
  auto dead = Linking({"dead"});
  EXPECT_EQ(Link(dead.get()).Text(), R"(link semantic package "dead": module contains no linkable semantic units)");

  // A name with a separator matches no file name.
  auto slashed = Linking({"x/dead"});
  EXPECT_FALSE(Link(slashed.get()));
  EXPECT_EQ(Functions(*slashed), (std::vector<std::string>{"main"}));
}

TEST_F(LinkingTest, UnsafeModuleNames) {
  // ".." counts as unsafe when it is a whole path component, with either separator, and so do
  // absolute paths and drive letters. The name inside a package reference is checked as well, and
  // the message quotes the full reference.
  for (std::string name : {"../outside", "/etc", "a/../../b", "a\\..\\b", "pkg:python:../x", "C:\\x"}) {
    // The harmless "os" comes first to show that one unsafe name refuses the whole link wherever
    // it stands in the list.
    auto program = Linking({"os", name});
    EXPECT_EQ(Link(program.get()).Text(), Sprintf("unsafe module name %q", name)) << name;
  }
  // Two dots inside a longer component don't climb, so these are ordinary names that nothing
  // provides.
  auto fine = Linking({"a..b", "..x"});
  EXPECT_FALSE(Link(fine.get()));
}

TEST_F(LinkingTest, DirectoryNextToTheProgramIsImportedAndStored) {
  auto unit = GraphProgram({{"FunctionDecl", "from_dir"}});
  // The .se file holds the decoded content of a container, not the container itself, so the unit
  // is encoded and then decoded again.
  WriteText(dir_ / "lib" / "main.se", *[&] {
    auto spz = MarshalSemanticSPZ(unit.get());
    return decodeSPZ(*spz);
  }());
  auto program = Linking({"lib"});
  // Relative to the working directory when no base is given.
  char cwd[4096];
  ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(::chdir(dir_.c_str()), 0);
  // Calls the resolver directly because the Link helper would fill in the base directory.
  Error err = resolver_.LinkSemanticDependenciesWithOptions(program.get(), {});
  // The working directory belongs to the whole process, so it is restored before the link's result
  // is asserted; otherwise a failure would leave later tests in the scratch directory.
  ASSERT_EQ(::chdir(cwd), 0);
  ASSERT_FALSE(err) << err.Text();
  EXPECT_EQ(Functions(*program), (std::vector<std::string>{"main", "from_dir"}));
  // The store started empty, so the one module in it comes from this import.
  EXPECT_EQ(resolver_.Store.ListModules()->size(), 1u);
}

TEST_F(LinkingTest, AutomaticReferencesThroughThePackageImporter) {
  {
    // The system's importer asks the registry (here a closed loopback port).
    testpkg::ClosedPort closed;
    // Points the Python package index at the closed port, so the lookup fails the same way on each
    // run and needs no outside network.
    WriteText(dir_ / "endpoints.json", "{\"pythonIndexBase\":\"" + closed.Base() + "\"}");
    testmod::ScopedEnv endpoints("QUILLMORPH_ENDPOINTS", (dir_ / "endpoints.json").string());
    EXPECT_EQ(Link(Linking({"pkg:python:requests"}).get()).Text(),
              R"(MODULE_NOT_INSTALLED "pkg:python:requests": automatic python package import failed: )"
              "pypi lookup: Get \"" + closed.Base() + "/pypi/requests/json\": Couldn't connect to server");
  }
  std::vector<std::string> calls;
  // Makes an importer that notes its arguments and returns a fixed result. The manifest and error
  // are copied into it because it outlives this call, while calls is held by reference and must
  // outlive each link that uses the importer.
  auto fake = [&](std::shared_ptr<SemanticPackageManifest> manifest, Error err = Error()) {
    return [&calls, manifest, err](std::string_view root, std::string_view name,
                                   std::string_view language) -> Result<std::shared_ptr<SemanticPackageManifest>> {
      calls.push_back(std::string(root) + " " + std::string(name) + " " + std::string(language));
      if (err) return err;
      return manifest;
    };
  };
  resolver_.ImportPackageFn = fake(nullptr);
  EXPECT_EQ(Link(Linking({"pkg:rs:serde"}).get()).Text(),
            R"(MODULE_NOT_INSTALLED "pkg:rs:serde": automatic rust package import produced no manifest)");
  // The importer gets the store root, the bare package name and the full language name:
  // "pkg:rs:serde" arrives as serde and rust. The error text keeps the reference as written.
  EXPECT_EQ(calls.back(), resolver_.Store.Root + " serde rust");

  // A manifest without a root gives no place to link from, so it is treated like no manifest at
  // all.
  auto noRoot = std::make_shared<SemanticPackageManifest>();
  noRoot->Name = "serde";
  resolver_.ImportPackageFn = fake(noRoot);
  EXPECT_EQ(Link(Linking({"pkg:rs:serde"}).get()).Text(),
            R"(MODULE_NOT_INSTALLED "pkg:rs:serde": automatic rust package import produced no manifest)");

  auto unlinkable = std::make_shared<SemanticPackageManifest>();
  unlinkable->Name = "serde";
  unlinkable->Root = (dir_ / "nowhere").string();
  resolver_.ImportPackageFn = fake(unlinkable);
  Error cannot = Link(Linking({"pkg:rs:serde"}).get());
  EXPECT_EQ(cannot.Text().rfind(R"(MODULE_NOT_INSTALLED "pkg:rs:serde": imported package cannot link: open )", 0), 0u)
      << cannot.Text();
  // The added text must not hide the cause: a caller can still tell from the wrapped error that
  // the file was missing.
  EXPECT_TRUE(modfs::IsNotExist(cannot));

  // An import that stores the package: linked from <root>/<safe name>.smod.
  WritePackage(dir_ / "imported", "my.pkg", {"m.py"});
  auto stored = std::make_shared<SemanticPackageManifest>();
  stored->Name = "my.pkg";
  stored->Root = (dir_ / "imported").string();
  resolver_.ImportPackageFn = fake(stored);
  // The reference asks for absent, but the importer returns my.pkg. The name and root in the
  // returned manifest, not the requested name, decide which file is linked.
  auto program = Linking({"pkg:python:absent"});
  ASSERT_FALSE(Link(program.get()));
  EXPECT_EQ(Functions(*program), (std::vector<std::string>{"main", "fn_m"}));
  EXPECT_EQ(calls.back(), resolver_.Store.Root + " absent python");

  // Mode "references" still runs the importer, and a failed import stops the link with its own
  // wording.
  resolver_.ImportPackageFn = fake(nullptr, Error::New("registry down"));
  EXPECT_EQ(Link(Linking({"pkg:go:x"}).get(), {"", false, "references"}).Text(),
            R"(acquire Semantic module "pkg:go:x": registry down)");
  // No manifest is accepted in this mode, since nothing is going to be merged.
  resolver_.ImportPackageFn = fake(nullptr);
  auto refs = Linking({"pkg:go:x", "os"});
  // An earlier embed-all mark must not end the link early here; it is replaced by the
  // references-only mark in both places.
  refs->Metadata["semantic_modules_linked"] = "embed-all";
  ASSERT_FALSE(Link(refs.get(), {"", false, "references"}));
  EXPECT_EQ(refs->Metadata.at("semantic_modules_linked"), "references-only");
  EXPECT_EQ(refs->UniversalAST->Metadata.at("semantic_modules_linked"), "references-only");
  EXPECT_EQ(Functions(*refs), (std::vector<std::string>{"main"}));
}

TEST(SymbolIdentities, DistinctInOrder) {
  auto program = GraphProgram({{"FunctionDecl", "f"}, {"FunctionDecl", "g"}, {"FunctionDecl", "h"}});
  auto& nodes = program->UniversalAST->Nodes;
  // By node number the identities are a, b, blank and b. The blank one is dropped and the repeated
  // b is listed once.
  nodes[1].Attributes["identity"] = testuast::Text("b");
  nodes[2].Attributes["identity"] = testuast::Text("");
  nodes[3].Attributes["identity"] = testuast::Text("b");
  nodes[0].Attributes["identity"] = testuast::Text("a");
  EXPECT_EQ(semanticProgramSymbolIdentities(program.get()), (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(semanticProgramSymbolIdentities(nullptr).empty());
  // The identities depend on the semantic JSON, so when that can't be had the result is an empty
  // list, just as for a null program.
  program->UniversalAST->BasisSHA256 = "modified";  // no semantic JSON
  EXPECT_TRUE(semanticProgramSymbolIdentities(program.get()).empty());
}

}  // namespace
}  // namespace qm
