// The C++ prelude, with its placeholder block, compiled as C++17 with a test
// program and run: operators, known names, kernel fallback, truth, numeric
// projection, iteration, printing, a runtime function value, the snapshot
// helper, the members that native Go text calls, exact integers against the
// C++ exact integers, and the texts of refusals.
#include <gtest/gtest.h>

#include "prelude_run.h"
#include "prelude_text_cases.h"

namespace qm {
namespace {

using testutil::Expect;

class CppPrelude : public testutil::ScratchDirTest {
 protected:
  std::string Build() {
    testutil::WriteProgram(dir_ / "program.cpp", "cpp", testutil::ProgramText("cpp.cpp"));
    const ProcessOutcome built = testutil::RunIn(dir_, testutil::FindTool("g++"),
                                                 {"-std=c++17", "-o", "program", "program.cpp"});
    if (!built.success()) {
      ADD_FAILURE() << "g++ refused the C++ prelude:\n" << built.output.substr(0, 8000);
      return "";
    }
    return (dir_ / "program").string();
  }
};

TEST_F(CppPrelude, Behaviour) {
  if (testutil::FindTool("g++").empty()) GTEST_SKIP() << "g++ not installed; C++ prelude not compiled";
  const std::string program = Build();
  ASSERT_FALSE(program.empty());
  const ProcessOutcome run = testutil::RunIn(dir_, program, {});
  ASSERT_TRUE(run.success()) << run.output;
  testutil::ExpectLabels(run.output, std::vector<Expect>{
      {"op.+", "5"}, {"op.-", "-2.5"}, {"op.*", "2"}, {"op./", "3.5"}, {"op.^", "1024"}, {"op.**", "8"},
      {"op.%%.negative-dividend", "2"}, {"op.%%.negative-divisor", "-2"}, {"op.%/%", "-4"},
      {"op.:.up", "[1, 2, 3]"}, {"op.:.down", "[5, 4, 3, 2, 1]"}, {"op.:.fraction", "[1, 2]"},
      {"op.==.strings", "TRUE"}, {"op.==.string-number", "FALSE"}, {"op.!=", "TRUE"}, {"op.<", "TRUE"},
      {"op.>=", "FALSE"}, {"op.||", "TRUE"}, {"op.&&", "FALSE"},
      {"op.%in%", "[TRUE, FALSE, TRUE]"}, {"op.%in%.scalar", "TRUE"}, {"op.%in%.absent", "FALSE"},
      {"op.%in%.texts", "[TRUE, FALSE]"}, {"op.%in%.text-number", "TRUE"}, {"op.%in%.empty-table", "FALSE"},
      {"name.c", "[1, 2, 3]"},
      // c() joins the elements of vectors (a null adds none); a text among
      // the values makes every element a text, else a truth value a number.
      {"name.c.joins", "[1, 2, 3, 4, 1, 2, 3]"}, {"name.c.numbers", "[1, 2.5]"}, {"name.c.texts", "[2.5, a, FALSE]"},
      {"name.c.texts.length", "4"}, {"name.length", "3"}, {"name.length.scalar", "1"}, {"name.sum", "6"},
      {"name.prod", "6"}, {"name.mean", "2"}, {"name.min", "1"}, {"name.max", "3"}, {"name.sum.empty", "NaN"},
      {"name.sqrt", "4"}, {"name.abs", "2"}, {"name.exp", "1"}, {"name.log", "0"}, {"name.sin", "0"},
      {"name.cos", "1"},
      {"name.[", "3"}, {"name.[[.out-of-range", ""}, {"kernel.subset.before-names", "2"},
      {"name.print", "hi"}, {"name.print.result", "hi"}, {"exact.shift.count", "128"}, {"exact.shift.count.signed", "-1"}, {"exact.shift.count.negative", "0"}, {"exact.convert.fraction", "-7"}, {"name.print.several", "x 2.5 TRUE -3"},
      {"kernel.combine", "[1, b]"}, {"kernel.predicate", "FALSE"},
      {"kernel.logical-reduction", "TRUE"}, {"kernel.logical-reduction.none", "FALSE"},
      {"kernel.datetime", "0"}, {"kernel.random", "0.5"}, {"kernel.replacement", "9"},
      // R's store into an element gives a copy, one longer after the last.
      {"store.element", "[1, 9, 3]"}, {"store.element.after-last", "[1, 2, 3, 7]"},
      {"store.element.text", "[a, b]"}, {"store.element.kept", "[1, 2, 3]"},
      // Truth: NaN is false, texts and vectors are true.
      {"truth.zero", "0"}, {"truth.nan", "0"}, {"truth.number", "1"}, {"truth.null", "0"}, {"truth.false", "0"},
      {"truth.string", "1"}, {"truth.vector", "1"},
      {"num.bool", "1.000000"}, {"num.string.nan", "NaN"}, {"iter.scalar", "1"}, {"iter.vector", "3"},
      // Printing: nothing for null; an exact integer in decimal, alone or in a vector.
      {"print.fraction", "2.5"}, {"print.large", "1e+20"}, {"print.bool", "TRUE"}, {"print.null", ""},
      // Numbers as R writes them: fifteen significant digits, whole numbers
      // below 1e15 in full.
      {"print.whole", "3628800"}, {"print.whole.fifteen", "123456789012345"},
      {"print.digits", "0.333333333333333"}, {"print.small", "1.2345e-05"}, {"print.negative.zero", "0"},
      {"print.inf", "-Inf"}, {"print.whole.vector", "[3628800, 0.1]"}, {"text.number", "3628800"},
      {"print.exact", "-1"}, {"print.exact.unsigned", "18446744073709551615"},
      {"print.exact.nested", "[-300, 255]"}, {"print.nested", "[1, [1, 2, 3]]"},
      {"function.both", "3"}, {"function.default", "11"}, {"snapshot.sum", "9"}, {"snapshot.null", "0"},
      {"not", "TRUE"}, {"and", "FALSE"}, {"conditional", "no"},
      {"member.int64.number", "-3"}, {"member.int64.bool", "1"}, {"member.int64.exact", "255"},
      {"member.int64.string", "0"}, {"member.string.number", "2.5"}, {"member.string.bool", "false"},
      {"member.string.null", "[]"}, {"member.erased", "2 1.5"}, {"member.size.string", "4"},
      {"member.size.number", "0"}, {"member.push_back", "2"}, {"member.clear", "0"},
      {"member.index.grow", "[, , c]"}, {"member.index.const-out-of-range", ""}, {"member.calls", "[, , , ]"},
      {"member.callable", ""},
      {"fail.operand", "expected exact integer"}, {"fail.mismatch", "integer type mismatch"},
      {"fail.divide", "integer.divide by zero"}, {"fail.remainder", "integer.remainder by zero"},
      {"fail.unknown", "unknown integer operation"},
      {"fail.function", "unsupported runtime operation: besselJ"},
      {"fail.attribute", "unsupported runtime operation: attr"}, {"fail.none", "unsupported runtime operation: zz"},
      {"fail.store.past-end", "unsupported runtime operation: [<-"},
      {"fail.store.kind", "unsupported runtime operation: [<-"},
      {"fail.store.position", "unsupported runtime operation: [<-"},
      {"fail.store.truth", "unsupported runtime operation: [<-"},
  });
  testutil::ExpectLabels(run.output, testutil::RDigitsExpectations());
}

TEST_F(CppPrelude, NumericAndTextFunctionsAgreeWithR) {
  if (testutil::FindTool("g++").empty()) GTEST_SKIP() << "g++ not installed; C++ prelude not compiled";
  const std::string program = Build();
  ASSERT_FALSE(program.empty());
  testutil::ExpectFunctionAgreement(dir_, program, {"functions"});
}

TEST_F(CppPrelude, SortingConversionAndTextFunctionsAgreeWithR) {
  if (testutil::FindTool("g++").empty()) GTEST_SKIP() << "g++ not installed; C++ prelude not compiled";
  const std::string program = Build();
  ASSERT_FALSE(program.empty());
  testutil::ExpectTextAgreement(dir_, program, {"texts"});
}

TEST_F(CppPrelude, ExactIntegersAgreeWithCpp) {
  if (testutil::FindTool("g++").empty()) GTEST_SKIP() << "g++ not installed; C++ prelude not compiled";
  const std::string program = Build();
  ASSERT_FALSE(program.empty());
  testutil::ExpectExactAgreement(dir_, program, {"exact"});
}

}  // namespace
}  // namespace qm
