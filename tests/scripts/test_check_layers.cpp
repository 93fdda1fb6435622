// The include-layer check (scripts/check-layers.py) run on small trees: it
// must pass includes along the table's edges and name every line that
// crosses them.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "../testing/crossprobe_run.h"

namespace qm {
namespace {

// Rows run from the bottom up, because a row may only name areas listed above it. Permission
// passes on along the rows: backend/top names just backend/a and backend/b, yet may include low,
// matrix and support through them. matrix and lang share low as a user but do not name each other,
// so an include between them is a fault.
const char* const kTable =
    "# a comment\n"
    "support:\n"
    "matrix:      support\n"
    "lang:        support\n"
    "low:         matrix lang\n"
    "backend/a:   low\n"
    "backend/b:   low\n"
    "backend/top: backend/a backend/b\n"
    "tools:       backend/top\n";

struct LayerCase {
  const char* name;
  std::vector<std::pair<std::string, std::string>> files;  // path -> text
  int status;
  // Compared in full, so a case fixes the order of the faults and the closing count line as well
  // as each message.
  std::string err;  // the whole standard error
};

class CheckLayersTest : public testutil::ScratchDirTest {
 protected:
  // Builds the tree under dir_, runs the script on it and returns its exit status with its
  // standard error. It reads only c.files; the expected values stay with the caller. Files from an
  // earlier call remain unless the caller clears them.
  std::pair<int, std::string> Check(const std::string& table, const LayerCase& c) {
    std::filesystem::create_directories(dir_ / "src");
    // The temporary stream closes at the end of the statement, so the table is on disk before the
    // script starts.
    std::ofstream(dir_ / "src" / "layers.txt") << table;
    for (const auto& [path, text] : c.files) {
      std::filesystem::create_directories((dir_ / path).parent_path());
      std::ofstream(dir_ / path) << text;
    }
    std::string err = (dir_ / "err.txt").string();
    std::string cmd =
        std::string("python3 '") + QM_SOURCE_DIR + "/scripts/check-layers.py' '" + dir_.string() + "' 2> '" + err + "'";
    int rc = std::system(cmd.c_str());
    // WEXITSTATUS has a meaning only after a normal exit. Anything else gives -1, which no
    // expected status equals.
    return {WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, testutil::ReadFile(err)};
  }
};

TEST_F(CheckLayersTest, IncludesAgainstTheTable) {
  const std::vector<LayerCase> cases = {
      {"own area and every reachable area",
       {{"src/backend/top/t.cpp",
         "#include \"backend/top/t.h\"\n#include \"backend/a/x.h\"\n#include \"backend/b/y.h\"\n"
         "#include \"low/l.h\"\n#include \"matrix/m.h\"\n#include \"support/s.h\"\n"},
        {"src/low/l.h", "#include \"lang/g.h\"\n#include <vector>\n#include \"beside.h\"\n"},
        {"tools/main.cpp", "#include \"backend/top/t.h\"\n"}},
       0,
       ""},
      {"an area above",
       {{"src/low/l.cpp", "#include \"support/s.h\"\n\n#include \"backend/a/x.h\"\n"}},
       1,
       "src/low/l.cpp:3: #include \"backend/a/x.h\": area low may not use area backend/a (src/layers.txt)\n"
       "check-layers: 1 fault(s)\n"},
      {"a neighbour not on the row",
       {{"src/backend/a/x.h", "  #  include \"backend/b/y.h\"\n"}, {"src/matrix/m.h", "#include \"lang/g.h\"\n"}},
       1,
       "src/backend/a/x.h:1: #  include \"backend/b/y.h\": area backend/a may not use area backend/b "
       "(src/layers.txt)\n"
       "src/matrix/m.h:1: #include \"lang/g.h\": area matrix may not use area lang (src/layers.txt)\n"
       "check-layers: 2 fault(s)\n"},
      {"an area the table does not hold",
       {{"src/backend/a/x.cpp", "#include \"backend/zz/q.h\"\n"}, {"src/extra/e.h", "\n"}},
       1,
       "src/backend/a/x.cpp:1: #include \"backend/zz/q.h\": no area of src/layers.txt holds it\n"
       "src/extra/e.h: lies in no area of src/layers.txt\n"
       "check-layers: 2 fault(s)\n"},
  };
  for (const LayerCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this, src/low/l.cpp from the second case would add its fault to the third case's
    // output.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    auto [status, err] = Check(kTable, c);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(err, c.err);
  }
}

TEST_F(CheckLayersTest, MalformedTables) {
  const std::vector<std::pair<std::string, std::string>> tables = {
      {"support:\n", "tools/main.cpp: lies in no area of src/layers.txt"},
      {"support:\nlow: matrix\nmatrix: support\n", "builds on matrix, which is not listed above it"},
      {"support:\nno colon here\n", "malformed row"},
  };
  for (const auto& [table, message] : tables) {
    SCOPED_TRACE(table);
    // Each round overwrites the same two files, so the tree needs no clearing. The first table is
    // well formed but has no tools row, so there the fault is reported against the file.
    auto [status, err] = Check(table, LayerCase{"", {{"tools/main.cpp", "\n"}}, 0, ""});
    EXPECT_EQ(status, 1);
    EXPECT_NE(err.find(message), std::string::npos) << err;
  }
}

// Needs no scratch directory: the source tree is both where the script lies and what it checks.
// Standard error is not redirected, so any faults show in the test's own output.
TEST(CheckLayers, TheRepositoryPasses) {
  std::string cmd = std::string("python3 '") + QM_SOURCE_DIR + "/scripts/check-layers.py' '" + QM_SOURCE_DIR + "'";
  int rc = std::system(cmd.c_str());
  EXPECT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 0);
}

}  // namespace
}  // namespace qm
