// The targets' shared helper writing a double as a source language writes it
// (Go's float64, Python's float), compiled as C with both styles and run over
// a table of values: the shortest digits, the switch to exponent form, and the
// words of NaN, the infinities and the zeros.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "backend/codegen/printed/go_float_text.h"
#include "backend/codegen/printed/python_float_text.h"
#include "prelude_run.h"

namespace qm {
namespace {
namespace float_text_styles_test {

struct Row {
  const char* value;  // a C expression
  const char* go;
  const char* python;
};

const std::vector<Row>& Rows() {
  static const std::vector<Row> rows = {
      {"5.0", "5", "5.0"},
      {"100.0", "100", "100.0"},
      {"1.0 / 3.0", "0.3333333333333333", "0.3333333333333333"},
      {"0.1 + 0.2", "0.30000000000000004", "0.30000000000000004"},
      {"123456.5", "123456.5", "123456.5"},
      {"1e6", "1e+06", "1000000.0"},
      {"1234567.0", "1.234567e+06", "1234567.0"},
      {"-2.5e15", "-2.5e+15", "-2500000000000000.0"},
      {"1e16", "1e+16", "1e+16"},
      {"0.0001", "0.0001", "0.0001"},
      {"0.00001", "1e-05", "1e-05"},
      {"5e-324", "5e-324", "5e-324"},
      {"1.7976931348623157e308", "1.7976931348623157e+308", "1.7976931348623157e+308"},
      {"0.0", "0", "0.0"},
      {"-0.0", "-0", "-0.0"},
      {"NAN", "NaN", "nan"},
      {"INFINITY", "+Inf", "inf"},
      {"-INFINITY", "-Inf", "-inf"},
  };
  return rows;
}

class FloatTextStyles : public testutil::ScratchDirTest {};

TEST_F(FloatTextStyles, CHelperWritesEachStyle) {
  const std::string gcc = testutil::FindTool("gcc");
  if (gcc.empty()) GTEST_SKIP() << "gcc not installed; the C helper is not compiled";
  targetGen g;
  g.target = "c";
  const std::optional<std::string> go = goFloatText(g, "x");
  const std::optional<std::string> python = pythonFloatText(g, "x");
  ASSERT_TRUE(go && python);
  std::string program;
  for (const auto& [id, text] : g.helperSources) program += text + "\n";
  program += "int main(void) {\n";
  for (const Row& row : Rows()) {
    program += "    { double x = " + std::string(row.value) + "; printf(\"%s\\t%s\\n\", " + *go + ", " + *python +
               "); }\n";
  }
  program += "    return 0;\n}\n";
  std::ofstream(dir_ / "program.c", std::ios::binary) << program;
  const ProcessOutcome built = testutil::RunIn(dir_, gcc, {"-std=gnu11", "-o", "program", "program.c", "-lm"});
  ASSERT_TRUE(built.success()) << built.output << program;
  const ProcessOutcome run = testutil::RunIn(dir_, (dir_ / "program").string(), {});
  ASSERT_TRUE(run.success()) << run.output;
  std::string want;
  for (const Row& row : Rows()) want += std::string(row.go) + "\t" + row.python + "\n";
  EXPECT_EQ(run.output, want);
}

}  // namespace float_text_styles_test
}  // namespace
}  // namespace qm
