// The Python prelude loaded with a test program and run: operators with
// recycling, the long list of known names, kernel fallback, truth (with its
// length rule), numeric projection, iteration, argument binding, r_format, a
// runtime function value, the snapshot helper, exact integers against the C++
// exact integers, and the exception kinds and texts of refusals.
#include <gtest/gtest.h>

#include "prelude_run.h"

namespace qm {
namespace {

using testutil::Expect;

// Runs one generated Python script, the prelude plus a test program, and compares what it prints
// with expected values. SetUp writes the script into the test's scratch directory and looks up the
// interpreter. Python needs no build step, so each test goes straight from SetUp to a run. The
// word after the script name selects what the script answers: none gives the labelled behaviour
// lines, "functions" the function cases and "exact" the exact-integer cases. GoogleTest makes a
// new fixture for each test, so the script is written again each time and no test relies on
// another having run.
class PythonPrelude : public testutil::ScratchDirTest {
 protected:
  // This override replaces the base class's SetUp, so it has to call that one itself, and do so
  // before the script is written into the inherited dir_.
  void SetUp() override {
    testutil::ScratchDirTest::SetUp();
    // An empty result means that no interpreter was found. SetUp does not stop on it; the check is
    // left to the test bodies.
    python_ = testutil::FindTool("python3");
    // Written even when python3 is missing, in which case the test skips and the script is never
    // run.
    testutil::WriteProgram(dir_ / "program.py", "python", testutil::ProgramText("python.py"));
  }
  // Path of the interpreter, or empty when there is none. Each test must check it before passing
  // it to a run.
  std::string python_;
};

TEST_F(PythonPrelude, Behaviour) {
  // GTEST_SKIP returns from the test body, so the run below is not reached with an empty program
  // path.
  if (python_.empty()) GTEST_SKIP() << "python3 not installed; Python prelude not run";
  const ProcessOutcome run = testutil::RunIn(dir_, python_, {"program.py"});
  // The script must exit successfully even though it exercises refusals, so it has to catch each
  // exception itself and print it as kind and message, for example "KeyError: '%in%'". An uncaught
  // one ends the test here, with the output shown, before labels are compared.
  ASSERT_TRUE(run.success()) << run.output;
  // Results are spelled in two ways: values formatted as R print TRUE, NULL and Inf, while the
  // truth, num, iter and bind labels show Python's own True, None and nan. The modulo pair fixes
  // the sign rule, where the result takes the divisor's sign: -1 modulo 3 is 2, and 1 modulo -3 is
  // -2. Truth of None is False, but an empty vector is refused with "condition has length != 1".
  // The exact.format value is 2^64 - 1, too large for a double to hold exactly, so passing through
  // floating point would change its digits.
  testutil::ExpectLabels(run.output, std::vector<Expect>{
      {"op.+", "5"},
      {"op.-", "-2.5"},
      {"op.*", "2"},
      {"op./", "3.5"},
      {"op./.zero", "Inf"},
      {"op.^", "1024"},
      {"op.**", "1.4142135623730951"},
      {"op.%%.negative-dividend", "2"},
      {"op.%%.negative-divisor", "-2"},
      {"op.%/%", "-4"},
      {"op.:.up", "1 2 3"},
      {"op.:.down", "5 4 3 2 1"},
      {"op.:.fraction", "1 2 3"},
      {"op.==.as-is", "FALSE"},
      {"op.==.numbers", "TRUE"},
      {"op.!=", "TRUE"},
      {"op.<", "TRUE"},
      {"op.<=", "FALSE"},
      {"op.>", "TRUE"},
      {"op.>=", "TRUE"},
      {"op.&", "FALSE"},
      {"op.&&", "TRUE"},
      {"op.|", "FALSE"},
      {"op.||", "TRUE"},
      {"op.recycle", "11 22 13 24"},
      {"op.recycle.scalar", "2 4 6"},
      {"op.recycle.empty", ""},
      {"op.recycle.one-element-list", "2"},
      {"unary.-", "-1 -2 -3"},
      {"unary.!", "TRUE"},
      {"unary.other", "same"},
      {"name.c", "1 2 3"},
      // c() joins the elements of vectors (a null adds none); a text among
      // the values makes every element a text, else a truth value a number.
      {"name.c.joins", "1 2 3 4 1 2 3"}, {"name.c.numbers", "1 2.5"}, {"name.c.texts", "2.5 a FALSE"},
      {"name.c.texts.length", "4"},
      {"name.list", "a TRUE"},
      {"name.expression", "e"},
      {"name.show", "shown"},
      {"name.print.none", "NULL"}, {"exact.shift.count", "128"}, {"exact.shift.count.signed", "-1"}, {"exact.shift.count.negative", "0"}, {"exact.convert.fraction", "-7"}, {"name.print.several", "x 2.5 TRUE -3"},
      {"name.length", "3"},
      {"name.length.scalar", "1"},
      {"name.reductions", "6 6 2 1 3"},
      {"name.empty", "0 1 NaN NaN NaN"},
      {"name.math", "1 1 0.8414709848078965 0.5403023058681398 0 2.718281828459045 1.5574077246549023 1 1 1 1.718281828459045 0 0 0.6931471805599453 1.5707963267948966 0 0.7853981633974483 1.1752011936438014 1.5430806348152437 0.7615941559557649 1 1 0"},
      {"name.sqrt.vector", "2 3"},
      {"name.log.negative", "NaN"},
      {"name.sort", "1 2 3 TRUE"},
      {"name.identity", "same"},
      {"name.invisible", "same"},
      {"name.force", "same"},
      {"name.range", "1 3"},
      {"name.is.null", "TRUE"},
      {"name.is.na", "TRUE FALSE"},
      {"name.is.nan", "TRUE"},
      {"name.is.finite", "FALSE TRUE"},
      {"name.as.double", "2.5"},
      {"name.as.numeric", "1"},
      {"name.as.real", "NaN"},
      {"name.as.integer", "-2"},
      {"name.as.logical", "FALSE TRUE"},
      {"name.as.character", "2.5"},
      {"name.rev", "3 2 1"},
      {"name.unique", "1 1 2"},
      {"name.which", "2 3"},
      {"name.seq_len", "1 2 3"},
      {"name.seq_along", "1 2"},
      {"name.rep", "1 2 1 2"},
      {"name.rep.once", "x"},
      {"name.paste", "a b 1"},
      {"name.paste0", "ab"},
      {"name.nchar", "5"},
      {"name.toupper", "ABC"},
      {"name.tolower", "abc"},
      {"name.any", "TRUE"},
      {"name.all", "FALSE"},
      {"name.set.seed.repeats", "TRUE"},
      {"name.runif.count", "2"},
      {"name.rnorm.count", "3"},
      {"name.dir.create", "TRUE"},
      {"name.file.exists", "TRUE FALSE"},
      {"name.basename", "c.txt"},
      {"name.dirname", "/a/b"},
      {"name.setwd.getwd", "TRUE"},
      {"name.Sys.getenv.unset", ""},
      {"name.Sys.time", "TRUE"},
      {"name.Sys.Date", "TRUE"},
      {"name.warning", "NULL"},
      {"kernel.combine", "1 2 3"},
      {"kernel.arithmetic", "2"},
      {"kernel.reduction", "6"},
      {"kernel.reduction.none", "0"},
      {"kernel.logical-reduction", "TRUE"},
      {"kernel.predicate", "FALSE FALSE FALSE"},
      {"kernel.ordering", "1 2 3"},
      {"kernel.ordering.incomparable", "3 NULL 2"},
      {"kernel.matching", "2 NaN"},
      {"kernel.matching.one", ""},
      {"kernel.subset", "3 1"},
      {"kernel.subset.single", "2"},
      {"kernel.replacement", "0 2 0"},
      {"kernel.replacement.short", "7"},
      {"kernel.cumulative", "1 3 6 1 2 6 3 1 1 1 3 3"},
      {"kernel.bitwise", "8 14 6 16 4"},
      {"kernel.random", "TRUE"},
      {"kernel.datetime", "TRUE"},
      {"kernel.logical-short-circuit", "TRUE"},
      {"truth.true", "True"},
      {"truth.zero", "False"},
      {"truth.nan", "False"},
      {"truth.string", "True"},
      {"truth.empty-string", "False"},
      {"truth.one-element", "False"},
      {"truth.one-true", "True"},
      {"truth.none", "False"},
      {"num.values", "[3.0, 2.5, nan, 0.0, nan]"},
      {"iter.values", "[[1, 2, 3], ['a'], [None]]"},
      {"bind.values", "['b', 'd', None]"},
      {"print.forms", "NULL TRUE FALSE 3 2.5 NaN Inf -Inf 1e+16 s"},
      {"print.exact", "-5"},
      {"function.both", "3"},
      {"function.default", "11"},
      {"snapshot.sum", "9"},
      {"snapshot.none", ""},
      {"not", "TRUE"},
      {"or", "TRUE"},
      {"conditional", "no"},
      {"exact.format", "18446744073709551615"},
      {"fail.truth", "ValueError: condition has length != 1"},
      {"fail.truth.empty", "ValueError: condition has length != 1"},
      {"fail.operator", "KeyError: '%in%'"},
      {"fail.stop", "RuntimeError: halted here"},
      {"fail.stop.none", "RuntimeError: R stop"},
      {"fail.arithmetic.unknown", "ValueError: unsupported runtime operation: xor"},
      {"fail.numeric-unary", "ValueError: unsupported runtime operation: besselJ"},
      {"fail.bitwise.one", "ValueError: unsupported runtime operation: bitwNot"},
      {"fail.character", "ValueError: unsupported runtime operation: sprintf"},
      {"fail.other", "ValueError: unsupported runtime operation: sink"},
      {"fail.none", "ValueError: unsupported runtime operation: sink"},
      {"fail.exact.operand", "TypeError: expected exact integer"},
      {"fail.exact.mismatch", "TypeError: integer operand type mismatch"},
      {"fail.exact.divide", "ZeroDivisionError: integer.divide by zero"},
      {"fail.exact.remainder", "ZeroDivisionError: integer.remainder by zero"},
      {"fail.exact.unknown", "ValueError: unsupported integer operation: integer.power"}
  });
  // Checks the digit expectations shared with the other preludes against the same output, so the
  // script needs no second run.
  testutil::ExpectLabels(run.output, testutil::RDigitsExpectations());
  // A warning yields NULL as its value, which name.warning checks above; its message is a separate
  // effect, checked here. The search is for a substring, so other text may surround it, but the
  // newline requires the message to end right after "careful".
  EXPECT_NE(testutil::Labelled(run.output)[""].find("Warning: careful\n"), std::string::npos) << run.output;
}

TEST_F(PythonPrelude, NumericAndTextFunctionsAgreeWithR) {
  if (python_.empty()) GTEST_SKIP() << "python3 not installed; Python prelude not run";
  // The arguments follow the interpreter's command line: script first, then the mode word, which
  // reaches the script as its own argument.
  testutil::ExpectFunctionAgreement(dir_, python_, {"program.py", "functions"});
}

TEST_F(PythonPrelude, ExactIntegersAgreeWithCpp) {
  if (python_.empty()) GTEST_SKIP() << "python3 not installed; Python prelude not run";
  // Python's int has no fixed width and never overflows, so any result that must wrap at a type's
  // width depends on the prelude reducing it, not on the host arithmetic.
  testutil::ExpectExactAgreement(dir_, python_, {"program.py", "exact"});
}

}  // namespace
}  // namespace qm
