// The C prelude compiled as ISO C11 with a test program and run: operators,
// known names, kernel fallback, truth, printing, the snapshot helper, exact
// integers against the C++ exact integers, and the exit texts of refusals.
#include <gtest/gtest.h>

#include "prelude_run.h"
#include "prelude_text_cases.h"

namespace qm {
namespace {

using testutil::Expect;

class CPrelude : public testutil::ScratchDirTest {
 protected:
  // Compiles prelude and program; the path of the program, or "" after a
  // failure was recorded.
  std::string Build() {
    const std::string gcc = testutil::FindTool("gcc");
    if (gcc.empty()) return "";
    testutil::WriteProgram(dir_ / "program.c", "c", testutil::ProgramText("c.c"));
    const ProcessOutcome built =
        testutil::RunIn(dir_, gcc, {"-std=c11", "-pedantic-errors", "-o", "program", "program.c", "-lm"});
    if (!built.success()) {
      ADD_FAILURE() << "gcc refused the C prelude:\n" << built.output;
      return "";
    }
    return (dir_ / "program").string();
  }
};

TEST_F(CPrelude, Behaviour) {
  if (testutil::FindTool("gcc").empty()) GTEST_SKIP() << "gcc not installed; C prelude not compiled";
  const std::string program = Build();
  ASSERT_FALSE(program.empty());
  const ProcessOutcome run = testutil::RunIn(dir_, program, {});
  ASSERT_TRUE(run.success()) << run.output;
  testutil::ExpectLabels(run.output, std::vector<Expect>{
      // Operators on the numeric projection; "%%" takes the divisor's sign, as R's does.
      {"op.+", "5"}, {"op.-", "-2.5"}, {"op.*", "6"}, {"op./", "3.5"}, {"op.^", "1024"}, {"op.**", "8"},
      {"op.%%", "1"}, {"op.%%.negative-dividend", "2"}, {"op.%%.negative-divisor", "-2"}, {"op.%/%", "-4"},
      {"op.:.up", "[1, 2, 3]"}, {"op.:.down", "[5, 4, 3, 2, 1]"}, {"op.:.fraction", "[1, 2]"},
      {"op.==.strings", "TRUE"}, {"op.==.different-strings", "FALSE"}, {"op.==.bool-number", "TRUE"},
      {"op.==.string-number", "FALSE"}, {"op.!=", "TRUE"}, {"op.<", "TRUE"}, {"op.<=", "TRUE"},
      {"op.>", "FALSE"}, {"op.>=", "TRUE"},
      // The logical operators take the truths of both operands.
      {"op.&&", "TRUE"}, {"op.&.false", "FALSE"}, {"op.||", "TRUE"}, {"op.|.false", "FALSE"},
      // Known names.
      {"name.c", "[1, 2, 3]"},
      // c() joins the elements of vectors (a null adds none); a text among
      // the values makes every element a text, else a truth value a number.
      {"name.c.joins", "[1, 2, 3, 4, 1, 2, 3]"}, {"name.c.numbers", "[1, 2.5]"}, {"name.c.texts", "[2.5, a, FALSE]"},
      {"name.c.texts.length", "4"}, {"name.list", "[a, TRUE]"}, {"name.length.vector", "3"},
      {"name.length.scalar", "1"}, {"name.[", "2"}, {"name.[[.out-of-range", "NULL"},
      {"name.[.not-vector", "NULL"}, {"name.sum", "6"}, {"name.prod", "6"}, {"name.mean", "2"},
      {"name.min", "1"}, {"name.max", "3"}, {"name.sum.scalar", "x"},
      // any and all read every value of every argument; of none, FALSE and TRUE.
      {"name.any", "TRUE"}, {"name.any.false", "FALSE"}, {"name.any.none", "FALSE"}, {"name.all", "TRUE"},
      {"name.all.false", "FALSE"}, {"name.all.none", "TRUE"}, {"name.sqrt", "4"}, {"name.abs", "2"},
      {"name.print", "hi"}, {"name.print.result", "hi"}, {"exact.shift.count", "128"}, {"exact.shift.count.signed", "-1"}, {"exact.shift.count.negative", "0"}, {"exact.convert.fraction", "-7"}, {"name.print.several", "x 2.5 TRUE -3"}, {"name.print.none", "NULL"},
      // Kernel fallback.
      {"kernel.predicate", "FALSE"}, {"kernel.numeric-predicate", "FALSE"}, {"kernel.missingness", "FALSE"},
      {"kernel.random", "0.5"}, {"kernel.datetime", "0"}, {"kernel.replacement", "9"},
      // R's store into an element gives a copy, one longer after the last.
      {"store.element", "[1, 9, 3]"}, {"store.element.after-last", "[1, 2, 3, 7]"},
      {"store.element.text", "[a, b]"}, {"store.element.kept", "[1, 2, 3]"},
      // Truth: the number field decides; texts, vectors and exact integers are false, NaN true.
      {"truth.zero", "0"}, {"truth.one", "1"}, {"truth.nan", "1"}, {"truth.string", "0"},
      {"truth.vector", "0"}, {"truth.null", "0"}, {"truth.true", "1"}, {"truth.false", "0"},
      {"truth.exact", "0"},
      // Printing.
      {"print.fraction", "2.5"}, {"print.large", "1e+20"}, {"print.true", "TRUE"}, {"print.false", "FALSE"},
      {"print.null", "NULL"}, {"print.exact.negative", "-1"}, {"print.exact.unsigned", "18446744073709551615"},
      {"print.nested", "[1, [1, 2, 3], s]"},
      // Generated forms: snapshot helper, negation, conditional value.
      {"snapshot.sum", "9"}, {"snapshot.null", "0"}, {"snapshot.scalar", "[one]"}, {"not", "TRUE"},
      {"conditional", "yes"}, {"exact.8.divide", "-128"}, {"exact.format", "18446744073709551615"},
  });
  testutil::ExpectLabels(run.output, testutil::RDigitsExpectations());
}

TEST_F(CPrelude, RefusalsExitWithStatusOne) {
  if (testutil::FindTool("gcc").empty()) GTEST_SKIP() << "gcc not installed; C prelude not compiled";
  const std::string program = Build();
  ASSERT_FALSE(program.empty());
  struct Case {
    std::string scenario;
    std::string text;
  };
  for (const Case& c : std::vector<Case>{
           {"operand", "invalid exact integer operand\n"},
           {"mismatch", "invalid exact integer operand\n"},
           {"divide", "invalid exact integer operand\n"},
           {"remainder", "invalid exact integer operand\n"},
           {"unknown", "invalid exact integer operand\n"},
           {"literal", "invalid exact integer operand\n"},
           {"range", "allocation failed\n"},
           // A function the runtime does not know is refused, never answered with its argument.
           {"function", "unsupported runtime operation: besselJ\n"},
           {"other", "unsupported runtime operation: sink\n"},
           {"none", "unsupported runtime operation: sink\n"},
           // A store R would make by padding, converting or dropping is refused.
           {"store-past-end", "unsupported runtime operation: [<-\n"},
           {"store-kind", "unsupported runtime operation: [<-\n"},
           {"store-position", "unsupported runtime operation: [<-\n"},
           {"store-truth", "unsupported runtime operation: [<-\n"},
       }) {
    const ProcessOutcome run = testutil::RunIn(dir_, program, {"fail", c.scenario});
    EXPECT_TRUE(run.exited) << c.scenario;
    EXPECT_EQ(run.exit_code, 1) << c.scenario;
    EXPECT_EQ(run.output, c.text) << c.scenario;
  }
}

TEST_F(CPrelude, NumericAndTextFunctionsAgreeWithR) {
  if (testutil::FindTool("gcc").empty()) GTEST_SKIP() << "gcc not installed; C prelude not compiled";
  const std::string program = Build();
  ASSERT_FALSE(program.empty());
  testutil::ExpectFunctionAgreement(dir_, program, {"functions"});
}

TEST_F(CPrelude, SortingConversionAndTextFunctionsAgreeWithR) {
  if (testutil::FindTool("gcc").empty()) GTEST_SKIP() << "gcc not installed; C prelude not compiled";
  const std::string program = Build();
  ASSERT_FALSE(program.empty());
  testutil::ExpectTextAgreement(dir_, program, {"texts"});
}

TEST_F(CPrelude, ExactIntegersAgreeWithCpp) {
  if (testutil::FindTool("gcc").empty()) GTEST_SKIP() << "gcc not installed; C prelude not compiled";
  const std::string program = Build();
  ASSERT_FALSE(program.empty());
  testutil::ExpectExactAgreement(dir_, program, {"exact"});
}

}  // namespace
}  // namespace qm
