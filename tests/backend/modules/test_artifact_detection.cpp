// Artifact detection: files by extension, directories by every file below.
#include <gtest/gtest.h>

#include "backend/modules/artifact_detection.h"
#include "module_fixtures.h"

namespace qm {
namespace {

namespace fs = std::filesystem;
using testmod::WriteText;
using Scores = std::map<std::string, int64_t>;

// The verdict rests on the text of the path: "/no/such/dir/a.c" is DETECTED as C without being
// created. What counts is the ending after the last dot, whatever its case, so "LIB.PY" is Python
// while "lib.py.bak" is UNKNOWN. A dot in a directory name does not help: "dir.d/file" stays
// UNKNOWN.
TEST(DetectArtifact, FilesByExtension) {
  struct Case {
    // An empty language goes with DETECTED binaries as well as with UNKNOWN files, and an unknown
    // file still gets the kind SOURCE_MODULE, so confidence is what tells these cases apart.
    std::string path, kind, language, confidence;
    Scores scores;
  };
  const Case cases[] = {
      {"LIB.PY", "SOURCE_MODULE", "python", "DETECTED", {{"python", 5}}},
      {"/no/such/dir/a.c", "SOURCE_MODULE", "c", "DETECTED", {{"c", 5}}},
      {"x.h", "SOURCE_MODULE", "c", "DETECTED", {{"c", 5}}},
      {"x.cc", "SOURCE_MODULE", "cpp", "DETECTED", {{"cpp", 5}}},
      {"x.HPP", "SOURCE_MODULE", "cpp", "DETECTED", {{"cpp", 5}}},
      {"x.rs", "SOURCE_MODULE", "rust", "DETECTED", {{"rust", 5}}},
      {"x.go", "SOURCE_MODULE", "go", "DETECTED", {{"go", 5}}},
      {"X.java", "SOURCE_MODULE", "java", "DETECTED", {{"java", 5}}},
      {"x.s", "SOURCE_MODULE", "assembly", "DETECTED", {{"assembly", 5}}},
      {"x.asm", "SOURCE_MODULE", "assembly", "DETECTED", {{"assembly", 5}}},
      {"x.se", "SEMANTIC_MODULE", "se", "DETECTED", {}},
      {"x.SPZ", "SEMANTIC_MODULE", "spz", "DETECTED", {}},
      {"x.dll", "BINARY_MODULE", "", "DETECTED", {}},
      {"x.exe", "BINARY_MODULE", "", "DETECTED", {}},
      {"x.obj", "BINARY_MODULE", "", "DETECTED", {}},
      {"lib.py.bak", "SOURCE_MODULE", "", "UNKNOWN", {}},
      {"archive.tar.gz", "SOURCE_MODULE", "", "UNKNOWN", {}},
      {"dir.d/file", "SOURCE_MODULE", "", "UNKNOWN", {}},
      {"dir.py\\file", "SOURCE_MODULE", "", "UNKNOWN", {}},
      {"x.kt", "SOURCE_MODULE", "", "UNKNOWN", {}},
      {"", "SOURCE_MODULE", "", "UNKNOWN", {}},
  };
  for (const Case& c : cases) {
    DetectionResult r = DetectArtifact(c.path);
    EXPECT_EQ(r.Kind, c.kind) << c.path;
    EXPECT_EQ(r.Language, c.language) << c.path;
    EXPECT_EQ(r.Confidence, c.confidence) << c.path;
    EXPECT_EQ(r.Scores, c.scores) << c.path;
    // A lone file leaves this list empty even when it scored 5 for a language.
    EXPECT_TRUE(r.Languages.empty()) << c.path;
    EXPECT_FALSE(r.Mixed) << c.path;
  }
}

class DetectDirectoryTest : public testutil::ScratchDirTest {};

// Scores add up by file: three .py files give 15 in "py-rs", and setup.py gives 13, that is 5 as a
// source file and 8 more for its name. Two scoring languages make the result AMBIGUOUS with no
// Language, however far apart they are. C and C++ files give 3 apiece here, so "c-cpp" ends at 6
// and 3.
TEST_F(DetectDirectoryTest, Directories) {
  struct Case {
    std::string name;
    std::vector<std::string> files;
    // Source outranks semantic and semantic outranks binary: "py-se" is a SOURCE_MODULE, "se-dll"
    // a SEMANTIC_MODULE.
    std::string kind, language, confidence;
    Scores scores;
    // Ordered by name, not by score: "setup-go" lists go (5) before python (13).
    std::vector<std::string> languages;
    // True for two languages and also for one language beside a semantic module ("py-se"), but not
    // for "se-dll", which has no source file.
    bool mixed;
  };
  const Case cases[] = {
      {"empty", {}, "SOURCE_MODULE", "", "UNKNOWN", {}, {}, false},
      {"py-rs", {"a.py", "b.rs", "c.py", "d.py"}, "SOURCE_MODULE", "", "AMBIGUOUS",
       {{"python", 15}, {"rust", 5}}, {"python", "rust"}, true},
      {"setup-go", {"setup.py", "x.go"}, "SOURCE_MODULE", "", "AMBIGUOUS", {{"python", 13}, {"go", 5}},
       {"go", "python"}, true},
      {"setup", {"setup.py"}, "SOURCE_MODULE", "python", "DETECTED", {{"python", 13}}, {"python"}, false},
      {"py-se", {"a.py", "m.se"}, "SOURCE_MODULE", "python", "DETECTED", {{"python", 5}}, {"python"}, true},
      {"se-dll", {"m.se", "n.dll"}, "SEMANTIC_MODULE", "semantic", "DETECTED", {}, {}, false},
      {"dll", {"n.dll", "o.OBJ"}, "BINARY_MODULE", "", "DETECTED", {}, {}, false},
      {"asm", {"a.asm", "b.s"}, "SOURCE_MODULE", "assembly", "DETECTED", {{"assembly", 10}}, {"assembly"}, false},
      {"cargo", {"Cargo.toml", "src/lib.rs", ".semantic-cache/x.rs"}, "SOURCE_MODULE", "rust", "DETECTED",
       {{"rust", 18}}, {"rust"}, false},
      {"js", {"package.json"}, "SOURCE_MODULE", "javascript", "DETECTED", {{"javascript", 8}}, {"javascript"},
       false},
      {"c-cpp", {"a.c", "b.h", "c.cpp"}, "SOURCE_MODULE", "", "AMBIGUOUS", {{"c", 6}, {"cpp", 3}}, {"c", "cpp"},
       true},
      {"other", {"README", "notes.txt"}, "SOURCE_MODULE", "", "UNKNOWN", {}, {}, false},
  };
  for (const Case& c : cases) {
    fs::path dir = dir_ / c.name;
    // Needed for the row "empty", which writes no file and would otherwise have no directory to
    // examine.
    fs::create_directories(dir);
    for (const std::string& f : c.files) WriteText(dir / f, "x");
    DetectionResult r = DetectArtifact(dir.string());
    EXPECT_EQ(r.Kind, c.kind) << c.name;
    EXPECT_EQ(r.Language, c.language) << c.name;
    EXPECT_EQ(r.Confidence, c.confidence) << c.name;
    EXPECT_EQ(r.Scores, c.scores) << c.name;
    EXPECT_EQ(r.Languages, c.languages) << c.name;
    EXPECT_EQ(r.Mixed, c.mixed) << c.name;
  }
}

}  // namespace
}  // namespace qm

namespace qm {
namespace {

// Following "self" would lead back into the same tree, and following "away" would add a Rust score
// and make the result AMBIGUOUS with an empty Language.
TEST_F(DetectDirectoryTest, LinkedDirectoriesAreNotWalked) {
  fs::path dir = dir_ / "loop";
  testmod::WriteText(dir / "a.py", "x");
  fs::create_directory_symlink(dir, dir / "self");
  // The target does not exist yet; writing b.rs below creates it, so the link resolves by the time
  // of detection.
  fs::create_directory_symlink(dir_ / "elsewhere", dir / "away");
  testmod::WriteText(dir_ / "elsewhere" / "b.rs", "x");
  DetectionResult r = DetectArtifact(dir.string());
  EXPECT_EQ(r.Language, "python");
  EXPECT_EQ(r.Scores, (Scores{{"python", 5}}));
}

}  // namespace
}  // namespace qm
