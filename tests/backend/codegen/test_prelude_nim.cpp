// The Nim prelude compiled with nim with a test program and run: operators
// (exactly two arguments), known names, rEqual, the capability table behind
// truth, numeric projection and iteration, rFormat, the snapshot helper,
// discardable calls, and the value errors of refusals, among them the range
// bound of 1,000,000.
#include <gtest/gtest.h>

#include "prelude_run.h"

namespace qm {
namespace {

using testutil::Expect;

class NimPrelude : public testutil::ScratchDirTest {};

TEST_F(NimPrelude, Behaviour) {
  const std::string nim = testutil::FindTool("nim");
  if (nim.empty()) GTEST_SKIP() << "nim not installed; Nim prelude not compiled";
  testutil::WriteProgram(dir_ / "program.nim", "nim", testutil::ProgramText("nim.nim"));
  const ProcessOutcome built = testutil::RunIn(
      dir_, nim,
      {"c", "--hints:off", "--verbosity:0", "--nimcache:" + (dir_ / "cache").string(), "-o:program", "program.nim"});
  ASSERT_TRUE(built.success()) << "nim refused the Nim prelude:\n" << built.output.substr(0, 8000);
  const ProcessOutcome run = testutil::RunIn(dir_, (dir_ / "program").string(), {});
  ASSERT_TRUE(run.success()) << run.output;
  testutil::ExpectLabels(run.output, std::vector<Expect>{
      {"op.+", "5"}, {"op.-", "-2.5"}, {"op.*", "2"}, {"op./", "3.5"}, {"op.^", "1024"},
      {"op.**", "1.414213562373095"}, {"op.%%.negative-dividend", "2"}, {"op.%%.negative-divisor", "-2"},
      {"op.%/%", "-4"}, {"op.:.down", "5 4 3 2 1"}, {"op.:.fraction", "1 2"}, {"op.:.at-bound", "1000001"},
      {"op.==.numbers", "true"}, {"op.==.strings", "true"}, {"op.==.string-number", "false"},
      {"op.==.vectors", "true"}, {"op.==.vectors-differ", "false"}, {"op.==.nulls", "true"},
      {"op.!=", "true"}, {"op.<", "true"}, {"op.<=", "false"}, {"op.>", "true"}, {"op.>=", "true"},
      {"op.&", "false"}, {"op.&&", "true"}, {"op.|", "false"}, {"op.||", "true"},
      {"name.c.flattens", "1 2 3"}, {"name.list.keeps", "2"}, {"name.length", "3"}, {"name.length.null", "0"},
      {"name.reductions", "6 6 2 1 3"}, {"name.reductions.empty", "0 1 NaN"},
      {"name.[", "2"}, {"name.[[", "3"}, {"name.print", "hi"}, {"name.print.result", "hi"},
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
      {"fail.name", "ValueError: unsupported runtime operation: rev"},
      {"fail.reduction.two-args", "ValueError: unsupported runtime operation: sum"},
      {"fail.length.two-args", "ValueError: unsupported runtime operation: length"},
  });
  EXPECT_NE(testutil::Labelled(run.output)[""].find("discarded\n"), std::string::npos) << run.output;
}

}  // namespace
}  // namespace qm
