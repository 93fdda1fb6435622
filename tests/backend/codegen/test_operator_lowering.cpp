// Unary and logical operators on runtime values, conditional values and the
// iteration snapshot helper, over the targets; the helpers compile where the
// toolchain is installed.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "backend/codegen/runtime/operator_lowering.h"
#include "prelude_run.h"

namespace qm {
namespace {
namespace operator_lowering_test {

// Only the target is set, so every test starts from a default generator and the tables can vary
// one thing at a time.
targetGen Gen(const std::string& target) {
  targetGen g;
  g.target = target;
  return g;
}

// Folds a success and a failure into one string, so a table row can hold either. The "ERROR: "
// prefix keeps a refusal from passing for lowered code.
std::string Text(const Result<std::string>& r) { return r.ok() ? *r : "ERROR: " + r.error().Text(); }

// Taken four at a time, the 24 values hold one nonzero entry per group: 1 and -1 in the first
// slot, 1 in the second, 1 and -1 in the third, 1 in the fourth. The shape is asserted first, and
// the comparison is exact.
TEST(OperatorLowering, RuleMatrixRows) {
  const matrix::Matrix m = expressionRuleMatrix();
  ASSERT_EQ(m.Rows, 6);
  ASSERT_EQ(m.Cols, 4);
  EXPECT_EQ(m.Data.values(), (std::vector<double>{1, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, 0,  //
                                                  0, 0, 1, 0, 0, 0, -1, 0, 0, 0, 0, 1}));
}

TEST(OperatorLowering, Unary) {
  struct Row {
    std::string target, op, text;
  };
  // Minus becomes a runtime subtraction from a boxed zero. Negation goes through the truth helper,
  // and targets such as c, nim and rust box the boolean again while python and go leave it bare.
  // Both "~" and "^" mean bitwise not, which is bitwNot in r. An operator with no model, the empty
  // one included, must give an error that quotes it.
  const std::vector<Row> rows = {
      {"python", "-", "r_call(\"arithmetic\", \"__binary_-\", [0, x])"},
      {"cpp", "-", "r_call(\"arithmetic\", \"__binary_-\", {RValue((double)0), x})"},
      {"go", "-", "rCall(\"arithmetic\", \"__binary_-\", []any{float64(0), x})"},
      {"kotlin", "-", "rCall(\"arithmetic\", \"__binary_-\", arrayOf(RValue.Num(0.0), x))"},
      {"c", "!", "r_bool(!(r_truth(x)))"},
      {"cpp", "!", "RValue(!(r_truth(x)))"},
      {"python", "!", "(not (r_truth(x)))"},
      {"nim", "!", "rBool(not (rTruth(x)))"},
      {"zig", "!", "RValue{ .boolean = !(rTruth(x)) }"},
      {"csharp", "!", "(!(Zdr.Truth(x)))"},
      {"rust", "!", "RValue::Bool(!(r_truth(&x)))"},
      {"java", "!", "(!(Zdr.rTruth(x)))"},
      {"go", "!", "(!(rTruth(x)))"},
      {"julia", "!", "(!(r_truth(x)))"},
      {"r", "~", "bitwNot(as.integer(x))"},
      {"r", "^", "bitwNot(as.integer(x))"},
      {"go", "~", "(~x)"},
      {"swift", "^", "(~x)"},
      {"unknown", "~", "(~x)"},
      {"go", "--", "ERROR: unmodeled unary operator \"--\""},
      {"go", "?", "ERROR: unmodeled unary operator \"?\""},
      {"c", "", "ERROR: unmodeled unary operator \"\""},
  };
  for (const Row& r : rows) EXPECT_EQ(Text(lowerUnary(Gen(r.target), r.op, "x")), r.text) << r.target << " " << r.op;
  // Unary plus hands the operand back untouched, with no runtime call, even for a target name that
  // is not a known language.
  for (const char* t : {"r", "go", "python", "rust", "c", "cpp", "zig", "julia", "nim", "csharp", "java", "kotlin",
                        "swift", "other"}) {
    EXPECT_EQ(Text(lowerUnary(Gen(t), "+", "x")), "x") << t;
  }
}

TEST(OperatorLowering, Logical) {
  struct Row {
    std::string target, op, text;
  };
  // Each operand gets its own truth call, and the joining word follows the target: zig mixes "or"
  // with a boxed result, python uses "and". The python row also passes the operator in as "and"
  // instead of "&&".
  const std::vector<Row> rows = {
      {"go", "||", "((rTruth(a)) || (rTruth(b)))"},
      {"go", "&&", "((rTruth(a)) && (rTruth(b)))"},
      {"zig", "||", "RValue{ .boolean = (rTruth(a)) or (rTruth(b)) }"},
      {"python", "and", "((r_truth(a)) and (r_truth(b)))"},
      {"nim", "||", "rBool((rTruth(a)) or (rTruth(b)))"},
      {"rust", "&&", "RValue::Bool((r_truth(&a)) && (r_truth(&b)))"},
      {"c", "||", "r_bool((r_truth(a)) || (r_truth(b)))"},
      {"csharp", "&&", "((Zdr.Truth(a)) && (Zdr.Truth(b)))"},
      {"java", "||", "((Zdr.rTruth(a)) || (Zdr.rTruth(b)))"},
      {"other", "|", "((r_truth(a)) && (r_truth(b)))"},
  };
  for (const Row& r : rows) EXPECT_EQ(lowerLogical(Gen(r.target), r.op, "a", "b"), r.text) << r.target << " " << r.op;
}

TEST(OperatorLowering, ConditionalValue) {
  struct Row {
    std::string target, text;
  };
  // Go has no conditional expression, so its row expects a function literal that is called on the
  // spot; only the chosen branch runs, as in the other forms. Rust passes the condition to the
  // truth helper by reference.
  const std::vector<Row> rows = {
      {"python", "(1 if r_truth(cond) else 2)"},
      {"kotlin", "(if (rTruth(cond)) 1 else 2)"},
      {"zig", "(if (rTruth(cond)) 1 else 2)"},
      {"go", "func() any { if rTruth(cond) { return 1 }; return 2 }()"},
      {"nim", "(if rTruth(cond): 1 else: 2)"},
      {"rust", "(if r_truth(&cond) { 1 } else { 2 })"},
      {"c", "(r_truth(cond) ? 1 : 2)"},
      {"cpp", "(r_truth(cond) ? 1 : 2)"},
      {"java", "(Zdr.rTruth(cond) ? 1 : 2)"},
      {"csharp", "(Zdr.Truth(cond) ? 1 : 2)"},
      {"swift", "(rTruth(cond) ? 1 : 2)"},
      {"julia", "(r_truth(cond) ? 1 : 2)"},
  };
  for (const Row& r : rows) EXPECT_EQ(conditionalValue(Gen(r.target), "cond", "1", "2"), r.text) << r.target;
  // A native condition is a plain boolean: no truth call.
  targetGen native = Gen("python");
  // The flag drops the truth call but not the target's own syntax, so the same generator is
  // checked once in python form and once in ternary form.
  native.nativeDirect = true;
  EXPECT_EQ(conditionalValue(native, "c", "1", "2"), "(1 if c else 2)");
  native.target = "cpp";
  EXPECT_EQ(conditionalValue(native, "c", "1", "2"), "(c ? 1 : 2)");
}

TEST(IterationSnapshot, OneHelperPerGeneration) {
  struct Row {
    std::string target, call, first_line;
  };
  // Java and C# have no free functions, so the helper is a class and the call goes through its
  // method. Nim identifiers may not start with an underscore or hold two in a row, hence the name
  // without any.
  const std::vector<Row> rows = {
      {"go", "__zdo_snapshot_1(xs)", "func __zdo_snapshot_1(value any) any {"},
      {"cpp", "__zdo_snapshot_1(xs)", "static RValue __zdo_snapshot_1(const RValue& value) {"},
      {"rust", "__zdo_snapshot_1(xs)", "fn __zdo_snapshot_1(value: RValue) -> RValue {"},
      {"java", "__zdo_snapshot_1.call(xs)", "final class __zdo_snapshot_1 {"},
      {"csharp", "__zdo_snapshot_1.Call(xs)", "static class __zdo_snapshot_1 {"},
      {"kotlin", "__zdo_snapshot_1(xs)", "fun __zdo_snapshot_1(value: Any?): Any {"},
      {"swift", "__zdo_snapshot_1(xs)", "func __zdo_snapshot_1(_ value: Any) -> Any {"},
      {"python", "__zdo_snapshot_1(xs)", "def __zdo_snapshot_1(value):"},
      {"julia", "__zdo_snapshot_1(xs)", "function __zdo_snapshot_1(value)"},
      {"nim", "zdotsnapshot1(xs)", "proc zdotsnapshot1(value: RValue): RValue ="},
      {"zig", "__zdo_snapshot_1(xs)", "fn __zdo_snapshot_1(value: RValue) RValue {"},
      {"c", "__zdo_snapshot_1(xs)", "static RValue __zdo_snapshot_1(RValue value) {"},
  };
  for (const Row& r : rows) {
    // A fresh generator per row restarts the numbering, which is why every expected name ends in
    // 1.
    targetGen g = Gen(r.target);
    EXPECT_EQ(Text(snapshotIteration(g, "xs")), r.call) << r.target;
    // A second loop calls the same helper: no new name, no second text.
    std::string second = r.call;
    // Only the argument contains "xs", so this swap leaves the helper name alone:
    // "__zdo_snapshot_1(xs)" becomes "__zdo_snapshot_1(ys)".
    second.replace(second.find("xs"), 2, "ys");
    EXPECT_EQ(Text(snapshotIteration(g, "ys")), second) << r.target;
    // Two calls must advance the counter once; a value of 2 would mean the second loop had taken a
    // new name.
    EXPECT_EQ(g.temp, 1) << r.target;
    ASSERT_EQ(g.helperRequirements, std::vector<std::string>{"helper.iteration.snapshot"}) << r.target;
    const std::string& helper = g.helperSources.at("helper.iteration.snapshot");
    EXPECT_TRUE(helper.starts_with(r.first_line)) << r.target << ":\n" << helper;
    // The closing newline matters to whoever appends code after the helper, as the Python run
    // below does.
    EXPECT_TRUE(helper.ends_with("\n")) << r.target;
  }
}

TEST(IterationSnapshot, LineCountsAndCHelperMessages) {
  struct Row {
    std::string target;
    size_t lines;
  };
  for (const Row& r : std::vector<Row>{{"go", 1}, {"python", 4}, {"julia", 5}, {"nim", 5}, {"zig", 7}, {"c", 9}}) {
    targetGen g = Gen(r.target);
    ASSERT_TRUE(snapshotIteration(g, "v").ok());
    const std::string& helper = g.helperSources.at("helper.iteration.snapshot");
    // Counting newlines gives the line count because the helper ends with one. The Go helper is
    // expected to fit on a single line.
    EXPECT_EQ(static_cast<size_t>(std::count(helper.begin(), helper.end(), '\n')), r.lines) << r.target;
  }
  targetGen c = Gen("c");
  ASSERT_TRUE(snapshotIteration(c, "v").ok());
  const std::string& helper = c.helperSources.at("helper.iteration.snapshot");
  // The doubled backslash searches for a backslash followed by the letter n, the escape as it
  // stands in the generated C source, not a real line break.
  for (const char* message : {"iteration snapshot size overflow\\n", "invalid iteration vector\\n",
                              "iteration snapshot allocation failed\\n"}) {
    EXPECT_NE(helper.find(message), std::string::npos) << message;
  }
}

TEST(IterationSnapshot, RefusedWithoutAProjection) {
  // "r" has unary lowerings but no snapshot helper, and "py" is not accepted as a short form of
  // "python".
  for (const char* t : {"r", "py", "unknown"}) {
    targetGen g = Gen(t);
    EXPECT_EQ(Text(snapshotIteration(g, "xs")), std::string("ERROR: target ") + t +
                                                    " has no iteration snapshot projection");
    // A refusal must leave the generator as it was: no helper requested and no number used up.
    EXPECT_TRUE(g.helperRequirements.empty());
    EXPECT_EQ(g.temp, 0);
  }
}

TEST(IterationSnapshot, HelperRecordedAgainAfterARestore) {
  targetGen g = Gen("python");
  // Taken before the first snapshot, so restoring it must undo both the stored helper and the
  // counter. The second call then has to write the helper again, under the same name ending in 1,
  // and list the requirement once.
  const targetGenCheckpoint cp = g.checkpoint();
  ASSERT_TRUE(snapshotIteration(g, "xs").ok());
  g.restore(cp);
  EXPECT_TRUE(g.helperSources.empty());
  EXPECT_EQ(Text(snapshotIteration(g, "xs")), "__zdo_snapshot_1(xs)");
  EXPECT_EQ(g.helperRequirements.size(), 1u);
}

// The Python helper and lowerings run: a copy that later changes do not
// reach, an empty list for None, a one-element list for a scalar.
class SnapshotRun : public testutil::ScratchDirTest {};

TEST_F(SnapshotRun, PythonHelperRuns) {
  const std::string python = testutil::FindTool("python3");
  if (python.empty()) GTEST_SKIP() << "python3 not installed; snapshot helper not run";
  targetGen g = Gen("python");
  ASSERT_TRUE(snapshotIteration(g, "xs").ok());
  std::string program = g.helperSources.at("helper.iteration.snapshot");
  // The loop appends to xs while walking the snapshot. Over the live list it would never end; over
  // a copy it stops after two rounds and out is [1, 2]. Each print puts a label, a tab and the
  // value on one line for the check below.
  program +=
      "xs = [1, 2]\n"
      "out = []\n"
      "for v in __zdo_snapshot_1(xs):\n"
      "    xs.append(v)\n"
      "    out.append(v)\n"
      "print('copy\\t' + repr(out))\n"
      "print('none\\t' + repr(__zdo_snapshot_1(None)))\n"
      "print('scalar\\t' + repr(__zdo_snapshot_1(3)))\n";
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // Python opens the script.
  std::ofstream(dir_ / "snap.py") << program;
  const ProcessOutcome run = testutil::RunIn(dir_, python, {"snap.py"});
  // Stops here on a failed run and shows its output, so a Python error is not reported as missing
  // labels.
  ASSERT_TRUE(run.success()) << run.output;
  testutil::ExpectLabels(run.output, std::vector<testutil::Expect>{
                                         {"copy", "[1, 2]"}, {"none", "[]"}, {"scalar", "[3]"}});
}

}  // namespace operator_lowering_test
}  // namespace
}  // namespace qm
