/*
 * Runs small programs that create directories and change the working directory, then checks both
 * their printed output and the real file system. The working directory belongs to the whole
 * process and outlives a Run call, so the fixture gives each test a fresh root and returns to the
 * starting directory afterwards.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "eval/run.h"

namespace qm::eval {
namespace {

std::string Cwd() {
  char buf[PATH_MAX];
  return ::getcwd(buf, sizeof buf) ? std::string(buf) : std::string();
}

class SetwdTest : public ::testing::Test {
 protected:
  void SetUp() override {
    original_ = Cwd();
    // mkdtemp writes the final name over the X characters, so this must be a writable array.
    char tmpl[] = "/tmp/qm_eval_setwd_XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    // Resolves symbolic links, because getcwd reports the resolved path and the tests compare the
    // two as text.
    root_ = std::filesystem::canonical(tmpl).string();
  }
  void TearDown() override {
    // Leaves the temporary tree before it is deleted, so the next test does not start in a removed
    // directory.
    EXPECT_EQ(::chdir(original_.c_str()), 0);
    std::filesystem::remove_all(root_);
  }
  std::string original_;
  std::string root_;
};

TEST_F(SetwdTest, PersistsForLaterRequests) {
  const std::string dir = root_ + "/a/b/c";
  RunResult first = eval::Run("print(dir.create(\"" + dir + "\")); print(dir.exists(\"" + dir +
                        "\")); setwd(\"" + dir + "\"); print(getwd())");
  EXPECT_EQ(first.error.Text(), "");
  EXPECT_EQ(first.output, "TRUE\nTRUE\n" + dir + "\n");
  // A later request of the same process starts in that directory.
  RunResult second = eval::Run("print(getwd()); dir.create(\"sub\"); print(file.exists(\"sub\"))");
  EXPECT_EQ(second.output, dir + "\nTRUE\n");
  EXPECT_EQ(Cwd(), dir);
  EXPECT_TRUE(std::filesystem::is_directory(dir + "/sub"));
}

// An existing directory counts as success, an existing file does not, and missing parents are
// created along the way.
TEST_F(SetwdTest, DirCreate) {
  const std::string file = root_ + "/file";
  RunResult r = eval::Run("print(dir.create(\"" + root_ + "\")); writeLines(\"x\"); print(dir.create(\"" + root_ +
                    "/x/y/\")); print(dir.create(\"\"))");
  EXPECT_EQ(r.output, "TRUE\nTRUE\nFALSE\n");
  ASSERT_FALSE(std::filesystem::exists(file));
  { std::FILE* f = std::fopen(file.c_str(), "w"); ASSERT_NE(f, nullptr); std::fclose(f); }
  RunResult onFile = eval::Run("print(dir.create(\"" + file + "\")); print(dir.create(\"" + file +
                         "/below\")); print(file.exists(\"" + file + "\")); print(dir.exists(\"" + file + "\"))");
  EXPECT_EQ(onFile.output, "FALSE\nFALSE\nTRUE\nFALSE\n");
  // A NUL byte does not cut the path short.
  RunResult nul = eval::Run("print(dir.create(\"" + root_ + "/nul\\x00after\"))");
  EXPECT_EQ(nul.output, "FALSE\n");
  EXPECT_FALSE(std::filesystem::exists(root_ + "/nul"));
  // The wanted mode is 0755; the mask drops any special bits before comparing.
  EXPECT_EQ(std::filesystem::status(root_ + "/x/y").permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                std::filesystem::perms::others_exec);
}

// Output printed before the failing call is kept.
TEST_F(SetwdTest, FailureKeepsDirectory) {
  const std::string before = Cwd();
  RunResult r = eval::Run("print(1); setwd(\"" + root_ + "/missing\")");
  EXPECT_EQ(r.output, "1\n");
  EXPECT_EQ(r.error.Text(), "chdir " + root_ + "/missing: no such file or directory");
  EXPECT_EQ(Cwd(), before);
}

}  // namespace
}  // namespace qm::eval
