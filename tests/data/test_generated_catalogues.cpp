// The compiled-in catalogues are generated from the source tables in
// data/catalogue by scripts/gen_catalogues.py. Re-running the generator must
// give the committed files byte for byte, and a broken source must make it
// refuse to write anything.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "support/process.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

// Walks PATH from left to right and returns the first entry holding a python3 that this process
// may execute. An unset PATH is read as an empty one, so it ends in the same empty result as a
// search without a hit, which the tests take as their cue to skip.
std::string FindPython() {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    // Two colons in a row, as in "/bin::/usr/bin", give an empty entry. Joined with python3 it
    // would become a path relative to the current directory, so it is passed over.
    if (dir.empty()) continue;
    fs::path candidate = fs::path(dir) / "python3";
    if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
  return "";
}

// Runs one generator command to its end, with at most 120 seconds for it. If the process cannot be
// run, the failure is recorded without stopping the test and a default outcome comes back, so
// callers can read the fields without a check of their own.
ProcessOutcome RunGenerator(const std::string& python, const std::vector<std::string>& args) {
  ProcessSpec spec;
  spec.path = python;
  spec.args = args;
  spec.timeout = std::chrono::seconds(120);
  auto outcome = RunProcess(spec);
  EXPECT_TRUE(outcome.ok());
  return outcome.ok() ? *outcome : ProcessOutcome{};
}

// Check mode runs against the real source tree, so a catalogue edited without regenerating its
// output fails here.
TEST(GeneratedCatalogues, MatchTheirSourcesByteForByte) {
  std::string python = FindPython();
  if (python.empty()) GTEST_SKIP() << "python3 is not on the search path";
  const std::string root = QM_SOURCE_DIR;
  ProcessOutcome out = RunGenerator(python, {root + "/scripts/gen_catalogues.py", "--check", "--source-dir", root});
  EXPECT_TRUE(out.success()) << out.output;
  // The count belongs to the expected message: a change in the number of generated files has to be
  // made here too.
  EXPECT_NE(out.output.find("15 generated files match their sources"), std::string::npos) << out.output;
}

// Works on a private copy of the tables and scripts, so the deliberate damage never reaches the
// source tree. The copied script is the one that runs, with the copy as its source directory.
TEST(GeneratedCatalogues, ABrokenSourceWritesNothing) {
  std::string python = FindPython();
  if (python.empty()) GTEST_SKIP() << "python3 is not on the search path";
  const fs::path root = QM_SOURCE_DIR;
  fs::path work = fs::temp_directory_path() / ("qm-catalogue-" + std::to_string(getpid()));
  // A run that stopped at a fatal assertion leaves its directory behind, and process ids are
  // reused. Old files would make the copies below fail, since they do not ask to overwrite.
  fs::remove_all(work);
  // The recursive copy creates its target directory but not the parents of it, so data has to
  // exist first.
  fs::create_directories(work / "data");
  fs::copy(root / "data" / "catalogue", work / "data" / "catalogue", fs::copy_options::recursive);
  fs::copy(root / "data" / "languages.csv", work / "data" / "languages.csv");
  fs::copy(root / "scripts", work / "scripts", fs::copy_options::recursive);

  // Let IfStmt start control.loop_back: the generator must refuse.
  fs::path kinds = work / "data" / "catalogue" / "uast_kinds.csv";
  std::ifstream in(kinds);
  std::stringstream text;
  text << in.rdbuf();
  // The same file is reopened for writing below, so the reader is closed first.
  in.close();
  std::string s = text.str();
  // The leading newline ties the match to the start of a row, so a kind whose name merely ends in
  // IfStmt is not taken.
  std::size_t at = s.find("\nIfStmt,");
  ASSERT_NE(at, std::string::npos);
  // Searching from the row's start skips any control.false in earlier rows.
  std::size_t rel = s.find("control.false;", at);
  ASSERT_NE(rel, std::string::npos);
  // The new entry goes right behind the 14 characters found, which turns "control.false;" into
  // "control.false;control.loop_back;".
  s.insert(rel + std::string("control.false;").size(), "control.loop_back;");
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before the generator reads it.
  std::ofstream(kinds, std::ios::trunc) << s;

  fs::path out = work / "out";
  ProcessOutcome run = RunGenerator(python, {(work / "scripts" / "gen_catalogues.py").string(), "--source-dir",
                                             work.string(), "--out", out.string()});
  EXPECT_TRUE(run.exited);
  EXPECT_EQ(run.exit_code, 1) << run.output;
  EXPECT_NE(run.output.find("a structural row admits control.loop_back"), std::string::npos) << run.output;
  // The test never creates this directory itself, so its presence would mean the generator had
  // begun to write.
  EXPECT_FALSE(fs::exists(out));
  fs::remove_all(work);
}

// Applies one small edit per case to a fresh copy of the language table and expects the message
// for exactly that rule. The edits keep the rest of the table as it is, so the message can be
// traced to one change.
TEST(GeneratedCatalogues, ABrokenLanguageTableWritesNothing) {
  std::string python = FindPython();
  if (python.empty()) GTEST_SKIP() << "python3 is not on the search path";
  const fs::path root = QM_SOURCE_DIR;
  struct Case {
    const char* from;  // a piece of data/languages.csv
    const char* to;    // what it becomes
    const char* message;
  };
  // The Zig case, for example, turns the pair 6,6 into 6,5: one order value is then used twice and
  // 6 is missing. The Nim case claims position 9 for a row that still stands at 8.
  const Case cases[] = {
      {"\nrust,Rust,rust;rs,", "\nrust,Rust,rust;rs;py,", "alias py also names python"},
      {"\nzig,Zig,zig,.zig,6,6,", "\nzig,Zig,zig,.zig,6,5,", "matrix_order is not a permutation"},
      {"\nnim,Nim,nim,.nim,8,", "\nnim,Nim,nim,.nim,9,", "registry_order 9, but the row is at 8"},
      {"-std=c11;-fsyntax-only;{file}", "-std=c11;-fsyntax-only", "do not name {file}"},
      {",cran,.r\n", ",cran,.R\n", "package extension .R is not a lower-case extension"},
  };
  // The directory name depends on the process id alone, so all cases share it and each has to
  // start by clearing it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    fs::path work = fs::temp_directory_path() / ("qm-languages-" + std::to_string(getpid()));
    fs::remove_all(work);
    fs::create_directories(work / "data");
    fs::copy(root / "data" / "catalogue", work / "data" / "catalogue", fs::copy_options::recursive);
    fs::copy(root / "scripts", work / "scripts", fs::copy_options::recursive);
    // Reads from the source tree and writes to the copy. These are two files, so the reader may
    // stay open during the write.
    std::ifstream in(root / "data" / "languages.csv");
    std::stringstream text;
    text << in.rdbuf();
    std::string s = text.str();
    std::size_t at = s.find(c.from);
    // If the table has changed and the piece is gone, the test stops here instead of running the
    // generator on an undamaged table.
    ASSERT_NE(at, std::string::npos);
    s.replace(at, std::string(c.from).size(), c.to);
    std::ofstream(work / "data" / "languages.csv") << s;
    fs::path out = work / "out";
    ProcessOutcome run = RunGenerator(python, {(work / "scripts" / "gen_catalogues.py").string(), "--source-dir",
                                               work.string(), "--out", out.string()});
    EXPECT_EQ(run.exit_code, 1) << run.output;
    EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
    EXPECT_FALSE(fs::exists(out));
    fs::remove_all(work);
  }
}

// Same scheme for the kernel table, whose headers state totals that have to agree with the ids
// listed below them.
TEST(GeneratedCatalogues, ABrokenKernelTableWritesNothing) {
  std::string python = FindPython();
  if (python.empty()) GTEST_SKIP() << "python3 is not on the search path";
  const fs::path root = QM_SOURCE_DIR;
  struct Case {
    const char* from;  // a piece of data/catalogue/primitive_kernels.txt
    const char* to;    // what it becomes
    const char* message;
  };
  // The first two cases make the same edit and look for different messages, so the generator has
  // to report several problems in one run and not stop at the first. Dropping PERL_CHOMP takes the
  // group from 176 ids to 175 and the PERL prefix from 83 to 82.
  const Case cases[] = {
      // An id dropped: the group header, the table total, the kernel and
      // prefix totals all disagree.
      {", PERL_CHOMP, PERL_CHOP,", ", PERL_CHOP,", "header says 176 ids, the group holds 175"},
      {", PERL_CHOMP, PERL_CHOP,", ", PERL_CHOP,", "prefix group PERL has 82 ids, 83 expected"},
      // A count off in a header.
      {"| SHIFT (4) |", "| SHIFT (5) |", "header says 5 ids, the group holds 4"},
      // An id moved to another kernel class breaks a telling row.
      {"ZERO_EXTEND.", "ZERO_EXTEND_X.", "ZERO_EXTEND must be CONVERSION"},
      // Byte order within an evidence group.
      {"ACCESS_BEGIN, ACCESS_END,", "ACCESS_END, ACCESS_BEGIN,", "ids are not in byte order"},
      // One id in two tables.
      {"TOSA_ABS, TOSA_ADD,", "TOSA_ABS, TOSA_ADD, ADD,", "id ADD is in the generic and the v8 tables"},
      // A v8 group that carries a specification with the wrong scope.
      {"- STABLEHLO_, family control, scope ml_ir_semantic,",
       "- STABLEHLO_, family control, scope compiler_ir_semantic,", "STABLEHLO_CASE has scope compiler_ir_semantic"},
      // An oracle primitive without a generic kernel.
      {"| MEMBER (1) | MEMBER_ACCESS |", "| MEMBER (1) | MEMBER_READ |",
       "oracle primitive MEMBER_ACCESS has no generic"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    fs::path work = fs::temp_directory_path() / ("qm-kernels-" + std::to_string(getpid()));
    fs::remove_all(work);
    fs::create_directories(work / "data");
    fs::copy(root / "data" / "catalogue", work / "data" / "catalogue", fs::copy_options::recursive);
    fs::copy(root / "data" / "languages.csv", work / "data" / "languages.csv");
    fs::copy(root / "scripts", work / "scripts", fs::copy_options::recursive);
    const fs::path table = work / "data" / "catalogue" / "primitive_kernels.txt";
    std::ifstream in(table);
    std::stringstream text;
    text << in.rdbuf();
    in.close();
    std::string s = text.str();
    std::size_t at = s.find(c.from);
    ASSERT_NE(at, std::string::npos);
    // Only the first match is replaced, so a piece has to be long enough to pick out the intended
    // place.
    s.replace(at, std::string(c.from).size(), c.to);
    std::ofstream(table, std::ios::trunc) << s;
    fs::path out = work / "out";
    ProcessOutcome run = RunGenerator(python, {(work / "scripts" / "gen_catalogues.py").string(), "--source-dir",
                                               work.string(), "--out", out.string()});
    EXPECT_EQ(run.exit_code, 1) << run.output;
    EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
    EXPECT_FALSE(fs::exists(out));
    fs::remove_all(work);
  }
}

// Check mode has to notice a change in the output as well as in the sources. The whole data
// directory is copied here, because the generated files are what gets compared.
TEST(GeneratedCatalogues, AHandEditOfAGeneratedFileIsFound) {
  std::string python = FindPython();
  if (python.empty()) GTEST_SKIP() << "python3 is not on the search path";
  const fs::path root = QM_SOURCE_DIR;
  fs::path work = fs::temp_directory_path() / ("qm-catalogue-edit-" + std::to_string(getpid()));
  fs::remove_all(work);
  fs::create_directories(work);
  fs::copy(root / "data", work / "data", fs::copy_options::recursive);
  fs::copy(root / "scripts", work / "scripts", fs::copy_options::recursive);
  // Append mode keeps the content and adds a single newline, the smallest edit that a comparison
  // byte for byte must still catch.
  std::ofstream(work / "data" / "generated" / "compiler_frontend_mrel.csv", std::ios::app) << "\n";
  ProcessOutcome run = RunGenerator(python, {(work / "scripts" / "gen_catalogues.py").string(), "--check",
                                             "--source-dir", work.string()});
  EXPECT_EQ(run.exit_code, 1) << run.output;
  EXPECT_NE(run.output.find("generated file differs from its sources: data/generated/compiler_frontend_mrel.csv"),
            std::string::npos)
      << run.output;
  fs::remove_all(work);
}

}  // namespace
}  // namespace qm
