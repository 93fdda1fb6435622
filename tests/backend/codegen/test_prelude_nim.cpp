// The Nim prelude compiled with nim with a test program and run: operators
// (exactly two arguments), known names, rEqual, the capability table behind
// truth, numeric projection and iteration, rFormat, the snapshot helper,
// discardable calls, the value errors of refusals, among them the range
// bound of 1,000,000, and exact integers (printed in decimal, refusals, and
// every case of the shared table against the C++ exact integers).
#include <gtest/gtest.h>

#include "prelude_run.h"
#include "prelude_text_cases.h"

namespace qm {
namespace {

using testutil::Expect;

class NimPrelude : public testutil::ScratchDirTest {
 protected:
  // The built program (given "exact" it answers the exact-integer cases), or
  // "" after a failure.
  std::string Build() {
    testutil::WriteProgram(dir_ / "program.nim", "nim", testutil::ProgramText("nim.nim"));
    const ProcessOutcome built = testutil::RunIn(
        dir_, testutil::FindTool("nim"),
        {"c", "--hints:off", "--verbosity:0", "--nimcache:" + (dir_ / "cache").string(), "-o:program", "program.nim"});
    if (!built.success()) {
      ADD_FAILURE() << "nim refused the Nim prelude:\n" << built.output.substr(0, 8000);
      return "";
    }
    return (dir_ / "program").string();
  }
};

TEST_F(NimPrelude, Behaviour) {
  if (testutil::FindTool("nim").empty()) GTEST_SKIP() << "nim not installed; Nim prelude not compiled";
  const std::string program = Build();
  ASSERT_FALSE(program.empty());
  const ProcessOutcome run = testutil::RunIn(dir_, program, {});
  ASSERT_TRUE(run.success()) << run.output;
  testutil::ExpectLabels(run.output, std::vector<Expect>{
      {"op.+", "5"}, {"op.-", "-2.5"}, {"op.*", "2"}, {"op./", "3.5"}, {"op.^", "1024"},
      {"op.**", "1.414213562373095"}, {"op.%%.negative-dividend", "2"}, {"op.%%.negative-divisor", "-2"},
      {"op.%/%", "-4"}, {"op.:.down", "5 4 3 2 1"}, {"op.:.fraction", "1 2"}, {"op.:.at-bound", "1000001"},
      {"op.==.numbers", "true"}, {"op.==.strings", "true"}, {"op.==.string-number", "false"},
      {"op.==.vectors", "true"}, {"op.==.vectors-differ", "false"}, {"op.==.nulls", "true"},
      {"op.!=", "true"}, {"op.<", "true"}, {"op.<=", "false"}, {"op.>", "true"}, {"op.>=", "true"},
      {"op.&", "false"}, {"op.&&", "true"}, {"op.|", "false"}, {"op.||", "true"},
      {"name.c.flattens", "1 2 3"},
      // c() joins the elements of vectors (a null adds none); a text among
      // the values makes every element a text, else a truth value a number.
      {"name.c.joins", "1 2 3 4 1 2 3"}, {"name.c.numbers", "1 2.5"}, {"name.c.texts", "2.5 a FALSE"},
      {"name.c.texts.length", "4"}, {"name.list.keeps", "2"}, {"name.length", "3"}, {"name.length.null", "0"},
      {"name.reductions", "6 6 2 1 3"}, {"name.reductions.empty", "0 1 NaN"},
      {"name.[", "2"}, {"name.[[", "3"}, {"name.print", "hi"}, {"name.print.result", "hi"}, {"exact.shift.count", "128"}, {"exact.shift.count.signed", "-1"}, {"exact.shift.count.negative", "0"}, {"exact.convert.fraction", "-7"}, {"name.print.several", "x 2.5 true -3"},
      {"name.print.none", "NULL"}, {"truth.values", "false true false true"}, {"num.values", "2.5 1.0"},
      {"iter.values", "0 3 1"}, {"print.forms", "NULL true false 3 2.5 NaN Inf -Inf 1e+16 s"},
      {"snapshot.sum", "9"}, {"snapshot.null", "0"}, {"not", "true"}, {"or", "true"}, {"conditional", "no"},
      {"fail.number.null", "ValueError: value has no scalar numeric projection"},
      {"fail.number.string", "ValueError: value has no scalar numeric projection"},
      {"fail.number.vector", "ValueError: value has no scalar numeric projection"},
      {"fail.truth.nan", "ValueError: missing truth value"},
      {"fail.truth.string", "ValueError: value has no scalar truth projection"},
      {"fail.truth.vector", "ValueError: value has no scalar truth projection"},
      {"fail.index.range", "ValueError: unsupported or out-of-bounds index"},
      {"fail.index.not-vector", "ValueError: unsupported or out-of-bounds index"},
      {"fail.range.beyond-bound", "ValueError: range exceeds supported allocation bound"},
      {"fail.range.infinite", "ValueError: range exceeds supported allocation bound"},
      {"fail.range.nan", "ValueError: range exceeds supported allocation bound"},
      {"fail.operator", "ValueError: unsupported runtime operation: __binary_%in%"},
      {"fail.operator.three-args", "ValueError: unsupported runtime operation: __binary_+"},
      {"fail.name", "ValueError: unsupported runtime operation: order"},
      // sum, prod, min and max take every argument's values; mean its first argument only.
      {"name.reductions.several", "12 10 0.5"},
      {"fail.reduction.mean-two-args", "ValueError: unsupported runtime operation: mean"},
      {"fail.length.two-args", "ValueError: unsupported runtime operation: length"},
      // Exact integers: decimal text alone and in a vector, wrapping, equality through the operator.
      {"print.exact", "-5"}, {"print.exact.unsigned", "18446744073709551615"},
      {"print.exact.vector", "-300 2.5"}, {"exact.wrap", "-128"}, {"exact.format", "18446744073709551615"},
      {"exact.equal", "true"},
      {"fail.exact.operand", "ValueError: expected exact integer"},
      {"fail.exact.mismatch", "ValueError: integer type mismatch"},
      {"fail.exact.divide", "ValueError: integer.divide by zero"},
      {"fail.exact.remainder", "ValueError: integer.remainder by zero"},
      {"fail.function", "ValueError: unsupported runtime operation: besselJ"},
      {"fail.exact.unknown", "ValueError: unknown integer operation: integer.power"},
      {"fail.exact.literal", "ValueError: expected exact integer"},
      {"fail.exact.truth", "ValueError: value has no scalar truth projection"},
      {"exact.number", "65525"},
      {"exact.intake", "-3"},
      {"fail.exact.intake.fraction", "ValueError: expected exact integer"},
  });
  testutil::ExpectLabels(run.output, testutil::RDigitsExpectations());
  EXPECT_NE(testutil::Labelled(run.output)[""].find("discarded\n"), std::string::npos) << run.output;
}

TEST_F(NimPrelude, NumericAndTextFunctionsAgreeWithR) {
  if (testutil::FindTool("nim").empty()) GTEST_SKIP() << "nim not installed; Nim prelude not compiled";
  const std::string program = Build();
  ASSERT_FALSE(program.empty());
  testutil::ExpectFunctionAgreement(dir_, program, {"functions"});
}

TEST_F(NimPrelude, SortingConversionAndTextFunctionsAgreeWithR) {
  if (testutil::FindTool("nim").empty()) GTEST_SKIP() << "nim not installed; Nim prelude not compiled";
  const std::string program = Build();
  ASSERT_FALSE(program.empty());
  testutil::ExpectTextAgreement(dir_, program, {"texts"});
}

TEST_F(NimPrelude, ExactIntegersAgreeWithCpp) {
  if (testutil::FindTool("nim").empty()) GTEST_SKIP() << "nim not installed; Nim prelude not compiled";
  const std::string program = Build();
  ASSERT_FALSE(program.empty());
  testutil::ExpectExactAgreement(dir_, program, {"exact"});
}

}  // namespace
}  // namespace qm
