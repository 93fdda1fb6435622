// The lowered rung through the batch. R's own view of a program refuses a
// program that names a variable `force` (its eager boundary calls force()),
// so the direct rung fails for target r; the lowered rung closes a copy of
// the document (no derived call: nothing rewritten), lowers it and writes R
// through the native generator. The route trace says PRIMITIVE_LOWERING in
// "lowered-native" mode, and the R text, run by Rscript where installed
// (skipped visibly otherwise), prints what the program prints. Translations
// into other targets keep their direct route.
//
// crossprobe runs with the syntax checkers off its search path, so the texts
// are the emitters' own on every machine.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../testing/crossprobe_run.h"
#include "../testing/program_run.h"
#include "support/json.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

struct Row {
  std::string name;
  std::string source;    // language
  std::string file;      // under tests/golden/lowered_rung
  std::string printed;   // the values the program prints, one a line
};

const std::vector<Row>& Rows() {
  static const std::vector<Row> rows = {
      {"r_shadowed_force", "r", "shadowed_force.r", "shadowed_force.txt"},
  };
  return rows;
}

fs::path Golden(const std::string& file) { return fs::path(QM_SOURCE_DIR) / "tests/golden/lowered_rung" / file; }

std::string Member(const json::Value& object, const char* key) {
  const json::Value* v = object.Find(key);
  return v != nullptr && v->is_string() ? v->text() : "";
}

bool Flag(const json::Value& object, const char* key) {
  const json::Value* v = object.Find(key);
  return v != nullptr && v->is_bool() && v->bool_value();
}

// The values R prints ("[1] 4" -> "4"), one a line.
std::string RValues(const std::string& output) {
  std::stringstream in(output);
  std::string out;
  for (std::string line; std::getline(in, line);) {
    out += line.starts_with("[1] ") ? line.substr(4) : "unexpected: " + line;
    out += '\n';
  }
  return out;
}

class CrossprobeLoweredRung : public testutil::ScratchDirTest, public ::testing::WithParamInterface<Row> {
 protected:
  // One translation through the batch: its text (or error) and its route.
  struct Translation {
    std::string code;
    std::string error;
    json::Value route;
  };

  Translation Translate(const std::string& source, const std::string& target, const std::string& program) {
    const fs::path trace = dir_ / "trace.json";
    fs::remove(trace);
    testutil::CrossprobeResult r =
        Run(R"([{"id":"t","source":")" + source + R"(","target":")" + target + R"(","code":)" +
                json::Quoted(program) + "}]",
            "PATH=/nonexistent UAST_SEMANTIC_TRACE_OUT='" + trace.string() + "'");
    Translation out;
    EXPECT_EQ(r.status, 0) << r.err;
    auto items = json::Parse(r.out);
    EXPECT_TRUE(items.ok() && items->is_array() && items->items().size() == 1) << r.out.substr(0, 2000);
    if (!items.ok() || !items->is_array() || items->items().size() != 1) return out;
    out.code = Member(items->items()[0], "code");
    out.error = Member(items->items()[0], "error");
    auto written = json::Parse(testutil::ReadFile(trace));
    EXPECT_TRUE(written.ok() && written->is_object()) << testutil::ReadFile(trace);
    if (written.ok() && written->Find("route") != nullptr) out.route = *written->Find("route");
    return out;
  }
};

TEST_P(CrossprobeLoweredRung, DirectRefusalForRIsWrittenByTheLoweredRung) {
  const Row& row = GetParam();
  const std::string program = testutil::ReadFile(Golden(row.file));
  ASSERT_FALSE(program.empty()) << row.file;

  Translation r = Translate(row.source, "r", program);
  ASSERT_FALSE(r.code.empty()) << r.error;
  ASSERT_TRUE(r.route.is_object());
  EXPECT_EQ(Member(r.route, "route_type"), "PRIMITIVE_LOWERING");
  EXPECT_EQ(Member(r.route, "projection_mode"), "lowered-native");
  EXPECT_TRUE(Flag(r.route, "primitive_lowering_success"));
  EXPECT_FALSE(Flag(r.route, "direct_success"));
  EXPECT_FALSE(Flag(r.route, "runtime_fallback_used"));
  EXPECT_FALSE(Flag(r.route, "intermediate_success"));
  // No value is left out of the text.
  EXPECT_EQ(r.code.find("print()"), std::string::npos) << r.code;
  EXPECT_EQ(r.code.find("= \n"), std::string::npos) << r.code;

  // Python is written directly: its route does not change.
  Translation python = Translate(row.source, "python", program);
  ASSERT_FALSE(python.code.empty()) << python.error;
  EXPECT_EQ(Member(python.route, "route_type"), "DIRECT");

  if (std::system("command -v Rscript >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "Rscript is not installed: the R text was checked, not run";
  }
  std::ofstream(dir_ / "program.R", std::ios::binary) << r.code;
  const std::string command = "cd '" + dir_.string() + "' && " + std::string(testutil::kRscript) + " --vanilla program.R > run.out 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << testutil::ReadFile(dir_ / "run.out") << "\n--- text ---\n" << r.code;
  EXPECT_EQ(RValues(testutil::ReadFile(dir_ / "run.out")), testutil::ReadFile(Golden(row.printed)))
      << "--- text ---\n"
      << r.code;
}

INSTANTIATE_TEST_SUITE_P(Sources, CrossprobeLoweredRung, ::testing::ValuesIn(Rows()),
                         [](const ::testing::TestParamInfo<Row>& info) { return info.param.name; });

}  // namespace
}  // namespace qm
