// The C# prelude compiled with Mono's mcs (referencing System.Numerics, which
// csc references by default) and run with mono: operators, known names and the
// member and index names, kernel fallback, truth, numeric projection,
// iteration, printing, the support operations (slices and views, indexing,
// sorting, cells, members), a runtime function value, the snapshot helper,
// exact integers against the C++ exact integers, and the exception kinds and
// texts of refusals.
#include <gtest/gtest.h>

#include "prelude_run.h"
#include "prelude_text_cases.h"

namespace qm {
namespace {

using testutil::Expect;

// Compiles the C# prelude and a test program into one executable, runs it and compares what it
// prints with fixed answers. SetUp finds the two tools, a test skips if either path is empty,
// Build leaves program.exe in the scratch directory, and mono then starts it there. The word
// passed after program.exe selects what the program prints: no word gives the labelled values,
// while "functions", "texts" and "exact" feed the matching agreement helpers. googletest makes a
// new fixture for each test, so every test that is not skipped compiles for itself and none
// depends on another having run.
class CsharpPrelude : public testutil::ScratchDirTest {
 protected:
  // An override replaces the base SetUp, so the base version has to be called here or its
  // preparation would not happen. The missing-tool decision is left to the test bodies, which can
  // name the tools in their skip message.
  void SetUp() override {
    testutil::ScratchDirTest::SetUp();
    mcs_ = testutil::FindTool("mcs");
    mono_ = testutil::FindTool("mono");
  }
  // Returns a flag, not a path, because the result is started through mono under the fixed name
  // program.exe. That name must stay the same in the -out option and in the runs below. Callers
  // check that mcs_ is not empty first.
  bool Build() {
    testutil::WriteProgram(dir_ / "program.cs", "csharp", testutil::ProgramText("csharp.cs"));
    const ProcessOutcome built =
        testutil::RunIn(dir_, mcs_, {"-r:System.Numerics", "-out:program.exe", "program.cs"});
    // ADD_FAILURE records the failure and carries on, which a function returning bool needs: the
    // ASSERT macros work only in functions returning void. Only the first 8000 characters of
    // compiler output are kept; shorter output is shown whole.
    if (!built.success()) ADD_FAILURE() << "mcs refused the C# prelude:\n" << built.output.substr(0, 8000);
    return built.success();
  }
  // Paths of the compiler and the runner; empty means not found.
  std::string mcs_, mono_;
};

TEST_F(CsharpPrelude, Behaviour) {
  // GTEST_SKIP returns from the test, so Build is never reached with an empty compiler path.
  if (mcs_.empty() || mono_.empty()) GTEST_SKIP() << "mcs or mono not installed; C# prelude not compiled";
  ASSERT_TRUE(Build());
  const ProcessOutcome run = testutil::RunIn(dir_, mono_, {"program.exe"});
  // Checked before the labels, so that a program that died half way is reported once with its
  // output. The "fail." rows below belong to this same successful run: the program has to catch
  // those exceptions and print their kind and text.
  ASSERT_TRUE(run.success()) << run.output;
  // Spelling is part of what is tested. A printed truth value is "True", yet one turned into text
  // by c() is "FALSE", as "name.c.texts" shows. "exact.format" is 2^64 - 1, which a double cannot
  // hold, so a detour through floating point would change its digits.
  testutil::ExpectLabels(run.output, std::vector<Expect>{
      {"op.+", "5"}, {"op.-", "-2.5"}, {"op.*", "2"}, {"op./", "3.5"}, {"op.^", "1024"},
      {"op.**", "1.4142135623730951"}, {"op.%%.negative-dividend", "2"}, {"op.%/%", "-4"},
      {"op.:.down", "[5, 4, 3, 2, 1]"}, {"op.:.fraction", "[1, 2]"}, {"op.==.strings", "True"},
      {"op.==.string-number", "True"}, {"op.!=", "True"}, {"op.<", "True"}, {"op.<=", "False"},
      {"op.>", "True"}, {"op.>=", "True"}, {"op.&&", "False"}, {"op.||", "True"}, {"name.c", "[1, 2, 3]"},
      // c() joins the elements of vectors (a null adds none); a text among
      // the values makes every element a text, else a truth value a number.
      {"name.c.joins", "[1, 2, 3, 4, 1, 2, 3]"}, {"name.c.numbers", "[1, 2.5]"}, {"name.c.texts", "[2.5, a, FALSE]"},
      {"name.c.texts.length", "4"},
      {"name.list", "[a, True, null]"}, {"name.length", "3"}, {"name.length.values", "[1, 0, 0]"}, {"name.[", "2"},
      {"name.subset-kernel", "3"}, {"name.reductions", "[6, 6, 2, 1, 3]"},
      {"name.reductions.empty", "[0, 1, NaN]"}, {"print.vector", "[1, a, NULL, [True]]"}, {"name.print", "hi"},
      {"name.print.result", "hi"}, {"exact.shift.count", "128"}, {"exact.shift.count.signed", "-1"}, {"exact.shift.count.negative", "0"}, {"exact.convert.fraction", "-7"}, {"name.print.several", "x 2.5 True -3"}, {"name.__member_get", "why"}, {"name.__member_set", "ex"},
      {"name.__member_get.after", "ex"}, {"name.__index_set", "B"}, {"name.__index_set.after", "[a, B, c]"},
      {"kernel.predicate", "False"}, {"kernel.numeric-predicate", "False"}, {"kernel.missingness", "False"},
      {"kernel.random", "0.5"}, {"truth.values", "0011111"},
      {"num.values", "2.5 1 1.5 NaN -3 NaN"}, {"iter.values", "[1, 2, 3] [one]"},
      {"print.integral", "30000000000"}, {"print.fraction", "0.1"}, {"print.large", "1E+16"},
      {"print.null", ""}, {"print.bool", "True"}, {"print.exact", "-300"}, {"slice.count", "2 [2, 5]"},
      {"slice.of-view", "1 5"}, {"slice.writes-through", "five"}, {"slice.empty", "0"},
      {"slice.other-value", "4"}, {"length.values", "10 3 0 1"}, {"index.string", "b"},
      {"sort.array", "[1, 2, 3] True"}, {"sort.view", "[9, 1, 3, 8]"}, {"cell.values", "1 two two plain"},
      {"member.object", "2.5 u True"}, {"function.both", "3"}, {"function.default", "11"},
      {"snapshot.sum", "9"}, {"snapshot.null", "0"}, {"not", "True"}, {"conditional", "no"},
      {"exact.format", "18446744073709551615"},
      {"fail.slice.step", "ArgumentOutOfRangeException: param step"},
      {"fail.slice.bounds", "ArgumentException: slice bounds"},
      {"fail.slice.reversed", "ArgumentException: slice bounds"},
      {"fail.view.read", "IndexOutOfRangeException"},
      {"fail.index", "InvalidOperationException: value is not indexable"},
      {"fail.set-index", "InvalidOperationException: value is not assignable by index"},
      {"fail.sort", "InvalidOperationException: sort.Slice requires a mutable list"},
      {"fail.set-deref", "InvalidOperationException: value is not a reference cell"},
      {"fail.[.out-of-range", "IndexOutOfRangeException"},
      {"fail.[.not-vector", "InvalidOperationException: value is not indexable"},
      {"fail.exact.operand", "ArgumentException: expected exact integer"},
      {"fail.exact.mismatch", "ArgumentException: integer type mismatch"},
      {"fail.exact.divide", "DivideByZeroException: integer.divide by zero"},
      {"fail.exact.remainder", "DivideByZeroException: integer.remainder by zero"},
      {"fail.function", "InvalidOperationException: unsupported runtime operation: besselJ"},
      {"fail.other", "InvalidOperationException: unsupported runtime operation: sink"},
      {"fail.none", "InvalidOperationException: unsupported runtime operation: sink"},
      {"fail.exact.unknown", "ArgumentException: unknown exact integer operation: integer.power"},
  });
  // Reads the output already captured, so the digit cases need no second run.
  testutil::ExpectLabels(run.output, testutil::RDigitsExpectations());
}

TEST_F(CsharpPrelude, NumericAndTextFunctionsAgreeWithR) {
  if (mcs_.empty() || mono_.empty()) GTEST_SKIP() << "mcs or mono not installed; C# prelude not compiled";
  ASSERT_TRUE(Build());
  // mono is the command here, so program.exe must be the first argument and the mode word the
  // second.
  testutil::ExpectFunctionAgreement(dir_, mono_, {"program.exe", "functions"});
}

TEST_F(CsharpPrelude, SortingConversionAndTextFunctionsAgreeWithR) {
  if (mcs_.empty() || mono_.empty()) GTEST_SKIP() << "mcs or mono not installed; C# prelude not compiled";
  ASSERT_TRUE(Build());
  // Needs the same build as the other tests but selects the "texts" output.
  testutil::ExpectTextAgreement(dir_, mono_, {"program.exe", "texts"});
}

TEST_F(CsharpPrelude, ExactIntegersAgreeWithCpp) {
  if (mcs_.empty() || mono_.empty()) GTEST_SKIP() << "mcs or mono not installed; C# prelude not compiled";
  ASSERT_TRUE(Build());
  // The "exact" output is what the helper compares with the C++ exact integers.
  testutil::ExpectExactAgreement(dir_, mono_, {"program.exe", "exact"});
}

}  // namespace
}  // namespace qm
