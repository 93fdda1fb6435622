// The Java prelude compiled with javac at the head of the program's own class
// file and run: operators, known names, kernel fallback, truth, numeric
// projection, iteration, printing, a runtime function value, the snapshot
// helper, exact integers against the C++ exact integers, and the exception
// kinds and texts of refusals.
#include <gtest/gtest.h>

#include "prelude_run.h"
#include "prelude_text_cases.h"

namespace qm {
namespace {

using testutil::Expect;

class JavaPrelude : public testutil::ScratchDirTest {
 protected:
  void SetUp() override {
    testutil::ScratchDirTest::SetUp();
    javac_ = testutil::FindTool("javac");
    java_ = testutil::FindTool("java");
  }
  bool Build() {
    testutil::WriteProgram(dir_ / "Main.java", "java", testutil::ProgramText("java.java"));
    const ProcessOutcome built = testutil::RunIn(dir_, javac_, {"-d", ".", "Main.java"});
    if (!built.success()) ADD_FAILURE() << "javac refused the Java prelude:\n" << built.output.substr(0, 8000);
    return built.success();
  }
  std::string javac_, java_;
};

TEST_F(JavaPrelude, Behaviour) {
  if (javac_.empty() || java_.empty()) GTEST_SKIP() << "javac or java not installed; Java prelude not compiled";
  ASSERT_TRUE(Build());
  const ProcessOutcome run = testutil::RunIn(dir_, java_, {"-cp", ".", "Main"});
  ASSERT_TRUE(run.success()) << run.output;
  testutil::ExpectLabels(run.output, std::vector<Expect>{
      {"op.+", "5"}, {"op.-", "-2.5"}, {"op.*.boolean", "NaN"}, {"op./", "3.5"}, {"op.^", "1024"},
      {"op.**", "1.4142135623730951"}, {"op.%%.negative-dividend", "2"}, {"op.%%.negative-divisor", "-2"},
      {"op.%/%", "-4"}, {"op.:.up", "[1, 2, 3]"}, {"op.:.down", "[5, 4, 3, 2, 1]"},
      {"op.:.fraction", "[1, 2]"}, {"op.==.strings", "true"}, {"op.==.string-number", "false"},
      {"op.!=", "true"}, {"op.<", "true"}, {"op.<=", "false"}, {"op.>", "true"}, {"op.>=", "true"},
      {"op.&&", "false"}, {"op.||", "true"}, {"name.c", "[1, 2, 3]"},
      // c() joins the elements of vectors (a null adds none); a text among
      // the values makes every element a text, else a truth value a number.
      {"name.c.joins", "[1, 2, 3, 4, 1, 2, 3]"}, {"name.c.numbers", "[1, 2.5]"}, {"name.c.texts", "[2.5, a, FALSE]"},
      {"name.c.texts.length", "4"}, {"name.list", "[a, true, null]"},
      {"name.length", "3"}, {"name.length.scalar", "1"}, {"name.[", "2"}, {"name.[[.out-of-range", "null"},
      {"name.[.not-vector", "null"}, {"name.reductions", "[6, 6, 2, 1, 3]"},
      // any and all read every value of every argument; of none, false and true.
      {"name.any", "true"}, {"name.any.false", "false"}, {"name.any.none", "false"}, {"name.all", "true"},
      {"name.all.false", "false"}, {"name.all.none", "true"}, {"name.sqrt", "4"},
      {"name.abs", "2.5"}, {"name.print", "hi"}, {"name.print.result", "hi"}, {"exact.shift.count", "128"}, {"exact.shift.count.signed", "-1"}, {"exact.shift.count.negative", "0"}, {"exact.convert.fraction", "-7"}, {"name.print.several", "x 2.5 true -3"}, {"kernel.predicate", "false"},
      {"kernel.numeric-predicate", "false"}, {"kernel.missingness", "false"}, {"kernel.random", "0.5"},
      {"kernel.replacement", "last"},
      // R's store into an element gives a copy, one longer after the last.
      {"store.element", "[1, 9, 3]"}, {"store.element.after-last", "[1, 2, 3, 7]"},
      {"store.element.text", "[a, b]"}, {"store.element.kept", "[1, 2, 3]"},
      {"truth.values", "0011111"}, {"num.values", "2.5 NaN NaN NaN"}, {"iter.count", "13"},
      {"print.integral", "30000000000"}, {"print.fraction", "2.5"}, {"print.large", "1.0E16"},
      {"print.nan", "NaN"}, {"print.null", "null"}, {"print.exact", "-5"},
      {"print.nested", "[1, [1, 2, 3], s, false]"}, {"function.both", "3"}, {"function.default", "11"},
      {"snapshot.sum", "9"}, {"snapshot.null", "[]"}, {"not", "true"}, {"conditional", "no"},
      {"exact.format", "18446744073709551615"},
      {"fail.exact.operand", "IllegalArgumentException: expected exact integer"},
      {"fail.exact.mismatch", "IllegalArgumentException: integer type mismatch"},
      {"fail.exact.divide", "ArithmeticException: integer.divide by zero"},
      {"fail.exact.remainder", "ArithmeticException: integer.remainder by zero"},
      {"fail.function", "IllegalArgumentException: unsupported runtime operation: besselJ"},
      {"fail.datetime", "IllegalArgumentException: unsupported runtime operation: Sys.time"},
      {"fail.none", "IllegalArgumentException: unsupported runtime operation: sink"},
      {"fail.store.past-end", "IllegalArgumentException: unsupported runtime operation: [<-"},
      {"fail.store.kind", "IllegalArgumentException: unsupported runtime operation: [<-"},
      {"fail.store.position", "IllegalArgumentException: unsupported runtime operation: [<-"},
      {"fail.exact.unknown", "IllegalArgumentException: unknown exact integer operation: integer.power"},
  });
  testutil::ExpectLabels(run.output, testutil::RDigitsExpectations());
}

TEST_F(JavaPrelude, NumericAndTextFunctionsAgreeWithR) {
  if (javac_.empty() || java_.empty()) GTEST_SKIP() << "javac or java not installed; Java prelude not compiled";
  ASSERT_TRUE(Build());
  testutil::ExpectFunctionAgreement(dir_, java_, {"-cp", ".", "Main", "functions"});
}

TEST_F(JavaPrelude, SortingConversionAndTextFunctionsAgreeWithR) {
  if (javac_.empty() || java_.empty()) GTEST_SKIP() << "javac or java not installed; Java prelude not compiled";
  ASSERT_TRUE(Build());
  testutil::ExpectTextAgreement(dir_, java_, {"-cp", ".", "Main", "texts"});
}

TEST_F(JavaPrelude, ExactIntegersAgreeWithCpp) {
  if (javac_.empty() || java_.empty()) GTEST_SKIP() << "javac or java not installed; Java prelude not compiled";
  ASSERT_TRUE(Build());
  testutil::ExpectExactAgreement(dir_, java_, {"-cp", ".", "Main", "exact"});
}

}  // namespace
}  // namespace qm
