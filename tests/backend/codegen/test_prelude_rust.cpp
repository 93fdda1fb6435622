// The Rust prelude compiled with rustc in the default edition (2015), the one
// the syntax checker uses, and checked in edition 2021, with a test program
// run: operators and their panics, known names, kernel fallback, truth,
// numeric projection, iteration, argument binding, printing (an exact integer
// refused), a runtime function value, the snapshot helper, exact integers
// against the C++ exact integers, and the texts of refusals.
#include <gtest/gtest.h>

#include "prelude_run.h"
#include "prelude_text_cases.h"

namespace qm {
namespace {

using testutil::Expect;

class RustPrelude : public testutil::ScratchDirTest {
 protected:
  void SetUp() override {
    testutil::ScratchDirTest::SetUp();
    rustc_ = testutil::FindTool("rustc");
    testutil::WriteProgram(dir_ / "program.rs", "rust", testutil::ProgramText("rust.rs"));
  }
  std::string Build() {
    const ProcessOutcome built = testutil::RunIn(dir_, rustc_, {"-o", "program", "program.rs"});
    if (!built.success()) {
      ADD_FAILURE() << "rustc refused the Rust prelude:\n" << built.output.substr(0, 8000);
      return "";
    }
    return (dir_ / "program").string();
  }
  std::string rustc_;
};

TEST_F(RustPrelude, Behaviour) {
  if (rustc_.empty()) GTEST_SKIP() << "rustc not installed; Rust prelude not compiled";
  const std::string program = Build();
  ASSERT_FALSE(program.empty());
  const ProcessOutcome run = testutil::RunIn(dir_, program, {});
  ASSERT_TRUE(run.success()) << run.output;
  testutil::ExpectLabels(run.output, std::vector<Expect>{
      {"op.+", "5"}, {"op.-", "-2.5"}, {"op.*", "2"}, {"op./", "3.5"}, {"op.^", "1024"}, {"op.**", "8"},
      {"op.%%.negative-dividend", "2"}, {"op.%%.negative-divisor", "-2"}, {"op.%/%", "-4"},
      {"op.:.up", "[1, 2, 3]"}, {"op.:.down", "[5, 4, 3, 2, 1]"}, {"op.:.fraction", "[1, 2]"},
      {"op.==.strings", "TRUE"}, {"op.==.string-number", "FALSE"}, {"op.!=", "TRUE"}, {"op.<", "TRUE"},
      {"op.<=", "FALSE"}, {"op.>", "TRUE"}, {"op.>=", "TRUE"}, {"name.c", "[1, 2, 3]"},
      // c() joins the elements of vectors (a null adds none); a text among
      // the values makes every element a text, else a truth value a number.
      {"name.c.joins", "[1, 2, 3, 4, 1, 2, 3]"}, {"name.c.numbers", "[1, 2.5]"}, {"name.c.texts", "[2.5, a, FALSE]"},
      {"name.c.texts.length", "4"},
      {"name.list", "[a, TRUE]"}, {"name.length", "3"}, {"name.length.scalar", "1"}, {"name.[", "2"},
      {"name.[[.out-of-range", "NULL"}, {"name.[.not-vector", "NULL"}, {"name.print", "hi"},
      {"name.print.result", "hi"}, {"exact.shift.count", "128"}, {"exact.shift.count.signed", "-1"}, {"exact.shift.count.negative", "0"}, {"exact.convert.fraction", "-7"}, {"name.print.several", "x 2.5 TRUE"}, {"name.reductions", "[6, 6, 2, 1, 3]"},
      {"name.reductions.empty", "[0, 1, NaN]"}, {"kernel.predicate", "FALSE"},
      {"kernel.numeric-predicate", "FALSE"}, {"kernel.missingness", "FALSE"}, {"kernel.random", "0.5"},
      {"truth.true", "true"}, {"truth.zero", "false"},
      {"truth.nan", "false"}, {"truth.null", "false"}, {"truth.string", "true"}, {"truth.vector", "true"},
      {"truth.exact", "true"}, {"num.values", "2.5 1 NaN NaN"}, {"iter.values", "3 1"},
      {"bind.values", "1 d"}, {"print.fraction", "2.5"}, {"print.large", "100000000000000000000"},
      {"print.bool", "FALSE"}, {"print.null", "NULL"}, {"print.nested", "[1, [1, 2, 3], s]"},
      {"function.both", "3"}, {"function.default", "11"}, {"snapshot.sum", "9"}, {"snapshot.null", "[]"},
      {"not", "TRUE"}, {"and", "FALSE"}, {"conditional", "no"}, {"exact.format", "18446744073709551615"},
      {"op.&&", "FALSE"}, {"op.||", "TRUE"}, {"fail.operator", "operator %in%"},
      {"fail.function", "unsupported runtime operation: besselJ"},
      {"fail.other", "unsupported runtime operation: sink"}, {"fail.none", "unsupported runtime operation: sink"}, {"fail.print.exact", "exact integer requires explicit format"},
      {"fail.exact.operand", "expected exact integer"},
      {"fail.exact.mismatch", "integer operand type mismatch"},
      {"fail.exact.divide", "integer.divide by zero"}, {"fail.exact.remainder", "integer.remainder by zero"},
      {"fail.exact.unknown", "unsupported integer operation"},
  });
  testutil::ExpectLabels(run.output, testutil::RDigitsExpectations());
}

// The checker passes no edition; both the default edition and 2021 must
// build, with the rustc on the search path and with Debian's where both exist.
TEST_F(RustPrelude, CompilesInEditions2015And2021) {
  if (rustc_.empty()) GTEST_SKIP() << "rustc not installed; Rust prelude not compiled";
  std::vector<std::string> compilers = {rustc_};
  std::error_code ec;
  if (std::filesystem::exists("/usr/bin/rustc", ec) && !std::filesystem::equivalent("/usr/bin/rustc", rustc_, ec)) {
    compilers.push_back("/usr/bin/rustc");
  }
  for (const std::string& compiler : compilers) {
    for (const char* edition : {"2015", "2021"}) {
      const ProcessOutcome checked =
          testutil::RunIn(dir_, compiler, {"--edition", edition, "--emit=metadata", "program.rs"});
      EXPECT_TRUE(checked.success()) << compiler << " edition " << edition << ":\n" << checked.output.substr(0, 8000);
      EXPECT_EQ(checked.output, "") << compiler << " edition " << edition;
    }
  }
}

TEST_F(RustPrelude, NumericAndTextFunctionsAgreeWithR) {
  if (rustc_.empty()) GTEST_SKIP() << "rustc not installed; Rust prelude not compiled";
  const std::string program = Build();
  ASSERT_FALSE(program.empty());
  testutil::ExpectFunctionAgreement(dir_, program, {"functions"});
}

TEST_F(RustPrelude, SortingConversionAndTextFunctionsAgreeWithR) {
  if (rustc_.empty()) GTEST_SKIP() << "rustc not installed; Rust prelude not compiled";
  const std::string program = Build();
  ASSERT_FALSE(program.empty());
  testutil::ExpectTextAgreement(dir_, program, {"texts"});
}

TEST_F(RustPrelude, ExactIntegersAgreeWithCpp) {
  if (rustc_.empty()) GTEST_SKIP() << "rustc not installed; Rust prelude not compiled";
  const std::string program = Build();
  ASSERT_FALSE(program.empty());
  testutil::ExpectExactAgreement(dir_, program, {"exact"});
}

}  // namespace
}  // namespace qm
