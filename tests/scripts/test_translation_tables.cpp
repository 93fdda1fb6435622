// The translation tables (docs/translation-tables.md) are generated from the
// end-to-end cases by scripts/translation_tables.py: the committed file must
// be what the script writes today, and the script's check must notice a
// file that is not.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "../testing/crossprobe_run.h"

namespace qm {
namespace {

class TranslationTablesTest : public testutil::ScratchDirTest {
 protected:
  // The script's exit status with the given arguments; its standard error
  // goes to `err`.
  int Script(const std::string& args, std::string* err) {
    const std::string errFile = (dir_ / "err.txt").string();
    const std::string cmd = std::string("python3 '") + QM_SOURCE_DIR + "/scripts/translation_tables.py' " + args +
                            " 2> '" + errFile + "'";
    const int rc = std::system(cmd.c_str());
    *err = testutil::ReadFile(errFile);
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  }
};

TEST_F(TranslationTablesTest, CommittedTablesAreCurrent) {
  std::string err;
  EXPECT_EQ(Script("--check", &err), 0) << err << "run: python3 scripts/translation_tables.py";
}

TEST_F(TranslationTablesTest, CheckNoticesAStaleFile) {
  const std::filesystem::path file = dir_ / "tables.md";
  std::filesystem::copy_file(std::filesystem::path(QM_SOURCE_DIR) / "docs/translation-tables.md", file);
  std::ofstream(file, std::ios::app) << "| a row added by hand |\n";
  std::string err;
  EXPECT_EQ(Script("--check --output '" + file.string() + "'", &err), 1);
  EXPECT_NE(err.find("is stale"), std::string::npos) << err;
}

}  // namespace
}  // namespace qm
