// The Kotlin prelude compiled with kotlinc with a test program and run (one
// compilation: kotlinc takes many seconds): the operators it shares with the
// Java runtime, known names, kernel fallback, truth, numeric projection,
// iteration, printing, a runtime function value, the snapshot helper, exact
// integers (printed in decimal, refusals, and every case of the shared table
// against the C++ exact integers).
#include <gtest/gtest.h>

#include "prelude_run.h"
#include "prelude_text_cases.h"

namespace qm {
namespace {

using testutil::Expect;

// One compilation serves each test: the program reads its exact-integer
// cases when given "exact", its function cases when given "functions", its
// sorting, conversion and text cases when given "texts".
class KotlinPrelude : public testutil::ScratchDirTest {
 protected:
  // The kotlin launcher, or "" (after a skip or a failure).
  std::string Build() {
    const std::string kotlinc = testutil::FindTool("kotlinc");
    const std::string kotlin = testutil::FindTool("kotlin");
    if (kotlinc.empty() || kotlin.empty()) return "";
    testutil::WriteProgram(dir_ / "program.kt", "kotlin", testutil::ProgramText("kotlin.kt"));
    const ProcessOutcome built = testutil::RunIn(dir_, kotlinc, {"-J-XX:TieredStopAtLevel=1", "-J-XX:+UseSerialGC", "program.kt", "-d", "program.jar"}, 600);
    if (!built.success()) {
      ADD_FAILURE() << "kotlinc refused the Kotlin prelude:\n" << built.output.substr(0, 8000);
      return "";
    }
    return kotlin;
  }
};

TEST_F(KotlinPrelude, Behaviour) {
  if (testutil::FindTool("kotlinc").empty() || testutil::FindTool("kotlin").empty()) {
    GTEST_SKIP() << "kotlinc or kotlin not installed; Kotlin prelude not compiled";
  }
  const std::string kotlin = Build();
  ASSERT_FALSE(kotlin.empty());
  const ProcessOutcome run = testutil::RunIn(dir_, kotlin, {"-cp", "program.jar", "ProgramKt"});
  ASSERT_TRUE(run.success()) << run.output;
  testutil::ExpectLabels(run.output, std::vector<Expect>{
      {"op.+", "5"}, {"op.-.negation", "-2.5"}, {"op.*.boolean", "NaN"}, {"op./", "3.5"},
      {"op.^", "1024"}, {"op.**", "8"}, {"op.%%.negative-dividend", "2"}, {"op.%/%", "-4"},
      {"op.:.down", "[5, 4, 3, 2, 1]"}, {"op.:.fraction", "[1, 2]"}, {"op.==.strings", "true"},
      {"op.==.string-number", "false"}, {"op.!=", "true"}, {"op.<", "true"}, {"op.<=", "false"},
      {"op.>", "true"}, {"op.>=", "true"}, {"op.&&", "false"}, {"op.||", "true"}, {"name.c", "[1, 2, 3]"},
      // c() joins the elements of vectors (a null adds none); a text among
      // the values makes every element a text, else a truth value a number.
      {"name.c.joins", "[1, 2, 3, 4, 1, 2, 3]"}, {"name.c.numbers", "[1, 2.5]"}, {"name.c.texts", "[2.5, a, FALSE]"},
      {"name.c.texts.length", "4"},
      {"name.list", "[a, true, null]"}, {"name.length", "3"}, {"name.length.scalar", "1"},
      {"name.reductions", "[6, 6, 2, 1, 3]"}, {"name.sqrt", "4"}, {"name.abs", "2.5"},
      {"name.[", "2"}, {"name.[[.out-of-range", "null"}, {"name.[.not-vector", "null"}, {"name.print", "hi"}, {"name.print.result", "hi"}, {"exact.shift.count", "128"}, {"exact.shift.count.signed", "-1"}, {"exact.shift.count.negative", "0"}, {"exact.convert.fraction", "-7"}, {"name.print.several", "x 2.5 true -3"},
      {"kernel.predicate", "false"}, {"kernel.numeric-predicate", "false"}, {"kernel.missingness", "false"},
      {"kernel.random", "0.5"},
      {"truth.values", "00010110"}, {"num.values", "2.5 NaN NaN NaN"}, {"iter.values", "3 1"},
      {"print.number", "3"}, {"print.fraction", "0.1"}, {"print.native", "[37, 2.5]"},
      {"print.nested", "[1, [1, 2, 3], s, false]"}, {"function.both", "3"},
      {"function.default", "11"},
      {"function.early-return", "0"}, {"snapshot.sum", "9"}, {"snapshot.null", "[]"}, {"not", "true"},
      {"conditional", "no"},
      // Exact integers print in decimal, alone and inside a vector.
      {"print.exact", "-5"}, {"print.exact.unsigned", "18446744073709551615"},
      {"print.exact.nested", "[-300, 2.5]"}, {"exact.wrap", "-128"}, {"exact.format", "18446744073709551615"},
      {"exact.truth", "true"},
      {"fail.exact.operand", "IllegalArgumentException: expected exact integer"},
      {"fail.exact.mismatch", "IllegalArgumentException: integer type mismatch"},
      {"fail.exact.divide", "ArithmeticException: integer.divide by zero"},
      {"fail.exact.remainder", "ArithmeticException: integer.remainder by zero"},
      {"fail.function", "IllegalArgumentException: unsupported runtime operation: besselJ"},
      {"fail.other", "IllegalArgumentException: unsupported runtime operation: sink"},
      {"fail.none", "IllegalArgumentException: unsupported runtime operation: sink"},
      {"fail.exact.unknown", "IllegalArgumentException: unknown exact integer operation: integer.power"},
      {"fail.exact.literal", "IllegalArgumentException: expected exact integer"},
  });
  testutil::ExpectLabels(run.output, testutil::RDigitsExpectations());
}

TEST_F(KotlinPrelude, ExactIntegersAndFunctionsAgreeWithCppAndR) {
  if (testutil::FindTool("kotlinc").empty() || testutil::FindTool("kotlin").empty()) {
    GTEST_SKIP() << "kotlinc or kotlin not installed; Kotlin prelude not compiled";
  }
  const std::string kotlin = Build();
  ASSERT_FALSE(kotlin.empty());
  testutil::ExpectExactAgreement(dir_, kotlin, {"-cp", "program.jar", "ProgramKt", "exact"});
  testutil::ExpectFunctionAgreement(dir_, kotlin, {"-cp", "program.jar", "ProgramKt", "functions"});
  testutil::ExpectTextAgreement(dir_, kotlin, {"-cp", "program.jar", "ProgramKt", "texts"});
}

}  // namespace
}  // namespace qm
