// Importing source files and directories of source files through the
// frontends: single files with and without storing, the primary file and
// units of a directory, files of another language lowered as the
// directory's language, and files the frontend refuses.
#include <gtest/gtest.h>

#include "backend/frontend/lower_source.h"
#include "backend/modules/resolver.h"
#include "backend/modules/sp_forms.h"
#include "module_fixtures.h"
#include "support/hash.h"

namespace qm {
namespace {

namespace fs = std::filesystem;
using testmod::GraphProgram;
using testmod::WriteText;

class SourceImportTest : public testutil::ScratchDirTest {
 protected:
  void SetUp() override {
    testutil::ScratchDirTest::SetUp();
    resolver_.Store.Root = (dir_ / "store").string();
  }
  size_t Stored() const {
    auto list = resolver_.Store.ListModules();
    return list.ok() ? list->size() : 0;
  }
  static size_t Nodes(const SemanticModule& m) { return m.Program->UniversalAST->Nodes.size(); }
  UniversalModuleResolver resolver_;
};

TEST_F(SourceImportTest, SingleFiles) {
  WriteText(dir_ / "lib.py", "x = 1\nprint(x)\n");
  auto module = resolver_.ImportTarget((dir_ / "lib.py").string(), {});
  ASSERT_TRUE(module.ok()) << module.error().Text();
  EXPECT_EQ(module->Identity, "lib.py");
  EXPECT_EQ(module->Frontend, "python");
  EXPECT_EQ(module->Kind, "SOURCE_MODULE");
  EXPECT_EQ(module->SourceHash, Sha256Hex("x = 1\nprint(x)\n"));
  EXPECT_EQ(Stored(), 1u);

  // Stored nowhere: with SkipPersist, and with an empty store root.
  WriteText(dir_ / "lib.rs", "fn main() { println!(\"{}\", 1); }\n");
  ModuleImportOptions skip;
  skip.SkipPersist = true;
  ASSERT_TRUE(resolver_.ImportTarget((dir_ / "lib.rs").string(), skip).ok());
  EXPECT_EQ(Stored(), 1u);
  UniversalModuleResolver bare;
  ASSERT_TRUE(bare.ImportTarget((dir_ / "lib.rs").string(), {}).ok());
  EXPECT_EQ(Stored(), 1u);

  // A language given for a file no extension names.
  WriteText(dir_ / "script.txt", "print(3)\n");
  ModuleImportOptions python;
  python.Language = "py";
  auto forced = resolver_.ImportTarget((dir_ / "script.txt").string(), python);
  ASSERT_TRUE(forced.ok()) << forced.error().Text();
  EXPECT_EQ(forced->Frontend, "python");
}

TEST_F(SourceImportTest, DirectoryPrimaryAndUnits) {
  fs::path lib = dir_ / "pylib";
  WriteText(lib / "b.py", "y = 2\nprint(y)\n");
  WriteText(lib / "a.py", "x = 1\nprint(x)\n");
  WriteText(lib / "README", "docs");
  auto single = LowerSource("python", "", "x = 1\nprint(x)\n");
  ASSERT_TRUE(single.ok()) << single.error().Text();
  auto module = resolver_.ImportTarget(lib.string(), {});
  ASSERT_TRUE(module.ok()) << module.error().Text();
  EXPECT_EQ(module->Identity, "pylib");
  EXPECT_EQ(module->Frontend, "python");
  // a.py is the primary; b.py joins it; README is no unit but a dependency.
  EXPECT_GT(Nodes(*module), (*single)->UniversalAST->Nodes.size());
  EXPECT_EQ(module->Dependencies, (std::vector<std::string>{(lib / "README").string(), (lib / "b.py").string()}));
  EXPECT_EQ(module->Program->Metadata.at("graph_merge_inputs"), "3");
  EXPECT_EQ(module->Program->Metadata.at("component_hash:" + (lib / "README").string()), Sha256Hex("docs"));
  EXPECT_EQ(module->SourceHash,
            Sha256Hex("x = 1\nprint(x)\n" + Sha256Raw("docs") + Sha256Raw("y = 2\nprint(y)\n")));
  EXPECT_TRUE(resolver_.Store.Open(module->CacheKey).ok());
}

TEST_F(SourceImportTest, MainSEIsThePrimaryAndOtherLanguagesLowerAsTheDirectorys) {
  fs::path lib = dir_ / "mixed";
  WriteText(lib / "main.SE", *MarshalSemanticSP(GraphProgram({{"FunctionDecl", "f"}}).get()));
  WriteText(lib / "a.py", "x = 1\nprint(x)\n");
  WriteText(lib / "x.c", "int main(void) { return 0; }\n");
  std::vector<ModuleImportProgress> progress;
  ModuleImportOptions options;
  options.Language = "python";
  options.Progress = [&](const ModuleImportProgress& p) { progress.push_back(p); };
  auto module = resolver_.ImportTarget(lib.string(), options);
  ASSERT_TRUE(module.ok()) << module.error().Text();
  EXPECT_EQ(module->Frontend, "semantic");  // the primary is a storage file
  ASSERT_GE(progress.size(), 2u);
  EXPECT_EQ(progress[1].Stage, "primary");
  EXPECT_EQ(progress[1].Path, (lib / "main.SE").string());
  // The primary's two nodes, then at least a.py's graph (x.c is read by the
  // Python frontend: joined when it reads, passed over when it refuses).
  EXPECT_GT(Nodes(*module), 4u);
  EXPECT_EQ(module->Dependencies, (std::vector<std::string>{(lib / "a.py").string(), (lib / "x.c").string()}));
  EXPECT_EQ(module->Capabilities, (std::vector<std::string>{"mixed_components"}));
}

}  // namespace
}  // namespace qm
