// The Go prelude, assembled with its exact-integer run time, as one Go file:
// vetted alone, then built with a test program and run. Operators with
// recycling, the long list of known names, kernel fallback, truth, numeric
// projection, iteration, argument binding, a runtime function value, the
// snapshot helper, exact integers against the C++ exact integers, and panics.
#include <gtest/gtest.h>

#include "prelude_run.h"

namespace qm {
namespace {

using testutil::Expect;

// Checks the Go prelude twice: alone under go vet, and built with a test program whose printed
// values are compared with fixed answers. Calls of the go command pass through Go, which settles
// where the build cache lives; the finished program is then run directly. Build hands back the
// program's path, or an empty string once it has recorded a failure, and the tests stop on an
// empty path. Without arguments the program prints labelled values, and "functions" or "exact"
// selects the output for an agreement helper.
class GoPrelude : public testutil::ScratchDirTest {
 protected:
  // Runs the base preparation first, then looks up the tool once for the test. Nothing is skipped
  // here; each test checks go_ before it calls Go or Build.
  void SetUp() override {
    testutil::ScratchDirTest::SetUp();
    go_ = testutil::FindTool("go");
  }

  // Runs the go command; without a home directory the build cache goes to
  // the scratch directory.
  ProcessOutcome Go(const std::vector<std::string>& args) {
    // The go command needs a cache directory, which it takes from GOCACHE or, on Unix systems,
    // usually derives from HOME. With neither set it would stop before compiling anything. Only
    // presence is tested, so a variable set to an empty text also takes this direct path.
    if (std::getenv("GOCACHE") != nullptr || std::getenv("HOME") != nullptr) return testutil::RunIn(dir_, go_, args);
    // The env tool sets the variable for the child process alone, leaving the test process's own
    // environment untouched. The assignment must come before the command, since env takes the
    // first word that is not an assignment as the program to run. For example, {"vet",
    // "vet/main.go"} becomes: env GOCACHE=<scratch>/gocache <go> vet vet/main.go.
    std::vector<std::string> all = {"GOCACHE=" + (dir_ / "gocache").string(), go_};
    all.insert(all.end(), args.begin(), args.end());
    return testutil::RunIn(dir_, testutil::FindTool("env"), all);
  }

  // The caller must have checked that go_ is not empty. Naming program.go itself lets go build it
  // without a module file.
  std::string Build() {
    testutil::WriteProgram(dir_ / "program.go", "go", testutil::ProgramText("go.go"));
    // The linker flags are one argument although they contain a space; the go command splits them
    // itself. They leave out the symbol table and debug information, which makes the program
    // smaller and does not change what it prints.
    const ProcessOutcome built = Go({"build", "-ldflags=-s -w", "-o", "program", "program.go"});
    if (!built.success()) {
      ADD_FAILURE() << "go refused the Go prelude:\n" << built.output.substr(0, 8000);
      return "";
    }
    return (dir_ / "program").string();
  }

  // Path of the go command; empty means not found, and the tests skip.
  std::string go_;
};

// The empty main adds no uses of its own, so an import that the prelude does not use itself is an
// error here, where a test program might have hidden it.
TEST_F(GoPrelude, AssembledPreludeIsOneVetCleanFile) {
  if (go_.empty()) GTEST_SKIP() << "go not installed; Go prelude not compiled";
  std::filesystem::create_directory(dir_ / "vet");
  // The stream is a temporary, destroyed at the end of this statement, so the file is written out
  // and closed before vet reads it. The prelude comes first and must therefore supply the package
  // clause. A main function is added because package main does not type-check without one.
  std::ofstream(dir_ / "vet" / "main.go") << targetPreludeExisting("go") << "\nfunc main() {}\n";
  const ProcessOutcome vet = Go({"vet", "vet/main.go"});
  EXPECT_TRUE(vet.success()) << vet.output;
}

TEST_F(GoPrelude, Behaviour) {
  if (go_.empty()) GTEST_SKIP() << "go not installed; Go prelude not compiled";
  const std::string program = Build();
  ASSERT_FALSE(program.empty());
  const ProcessOutcome run = testutil::RunIn(dir_, program, {});
  // An escaped panic would end the program with a failure status and stop the test here. The
  // "fail." rows are expected from this same run, so the program has to recover from those panics
  // and print their texts.
  ASSERT_TRUE(run.success()) << run.output;
  // Lists use Go's own format, with spaces and no commas, and nil is "<nil>". "op.recycle" is what
  // 1 2 3 4 plus 10 20 gives: 1+10, 2+20, 3+10, 4+20. The value expected for "name.print.none"
  // contains the next label, because print adds not even a line end and the following output
  // continues on the same line. Random functions are checked by count and by repeating after a
  // seed, not by value.
  testutil::ExpectLabels(run.output, std::vector<Expect>{
      {"op.+", "5"}, {"op.-", "-2.5"}, {"op.*", "2"}, {"op./", "3.5"}, {"op.^", "1024"}, {"op.**", "8"},
      {"op.%%.negative-dividend", "2"}, {"op.%%.negative-divisor", "-2"}, {"op.%/%", "-4"},
      {"op.:.up", "[1 2 3]"}, {"op.:.down", "[5 4 3 2 1]"}, {"op.:.fraction", "[1 2]"},
      // "==" compares the text forms.
      {"op.==.text-forms", "true"}, {"op.!=", "true"}, {"op.<", "true"}, {"op.<=", "false"}, {"op.>", "true"},
      {"op.>=", "true"}, {"op.&", "false"}, {"op.&&", "true"}, {"op.|", "false"}, {"op.||", "true"},
      // Element by element, the shorter operand recycled.
      {"op.recycle", "[11 22 13 24]"}, {"op.recycle.scalar", "[2 4 6]"}, {"op.recycle.empty", "[]"},
      {"op.recycle.compare", "[true false false]"}, {"unary.-", "[-1 -2 -3]"}, {"unary.!", "true"},
      {"unary.other", "same"}, {"op.int-input", "3"},
      {"name.c", "[1 2 3]"},
      // c() joins the elements of vectors (a null adds none); a text among
      // the values makes every element a text, else a truth value a number.
      {"name.c.joins", "[1 2 3 4 1 2 3]"}, {"name.c.numbers", "[1 2.5]"}, {"name.c.texts", "[2.5 a FALSE]"},
      {"name.c.texts.length", "4"}, {"name.list", "[a true]"}, {"name.expression", "[e]"}, {"name.show", "shown"},
      // "print" without arguments writes nothing.
      {"name.print.none", "name.print.none.result\t<nil>"}, {"exact.shift.count", "128"}, {"exact.shift.count.signed", "-1"}, {"exact.shift.count.negative", "0"}, {"name.print.several", "x 2.5 true -3"},
      {"name.length", "3"}, {"name.length.scalar", "1"}, {"name.sum", "6"}, {"name.prod", "6"},
      {"name.mean", "2"}, {"name.min", "1"}, {"name.max", "3"}, {"name.empty", "[0 1 NaN NaN NaN]"},
      {"name.sqrt", "[1 1.4142135623730951 1.7320508075688772]"}, {"name.abs", "2"}, {"name.exp.log", "2"},
      {"name.sin.cos.tan", "[0 1 0]"}, {"name.floor.ceiling.round", "[-2 2 2]"},
      {"name.sort", "[1 2 3 true]"}, {"name.identity", "same"}, {"name.invisible", "same"},
      {"name.force", "same"}, {"name.range", "[1 3]"}, {"name.is.null", "true"}, {"name.is.na", "[true false]"},
      {"name.is.nan", "true"}, {"name.is.finite", "[false true]"}, {"name.as.double", "2.5"},
      {"name.as.numeric", "1"}, {"name.as.real", "0"}, {"name.as.integer", "-2"},
      {"name.as.logical", "[false true]"}, {"name.as.character", "2.5"}, {"name.rev", "[3 2 1]"},
      {"name.unique", "[1 2]"}, {"name.which", "[2 3]"}, {"name.seq_len", "[1 2 3]"},
      {"name.seq_along", "[1 2]"}, {"name.rep", "[1 2 1 2]"}, {"name.rep.once", "[x]"},
      {"name.paste", "a b 1"}, {"name.paste0", "ab"}, {"name.nchar", "5"}, {"name.toupper", "ABC"},
      {"name.tolower", "abc"}, {"name.any", "true"}, {"name.all", "false"},
      {"name.set.seed.repeats", "[true true]"}, {"name.runif.count", "2"}, {"name.rnorm.count", "3"},
      {"name.dir.create", "true"}, {"name.file.exists", "[true false]"}, {"name.basename", "c.txt"},
      {"name.dirname", "/a/b"}, {"name.setwd.getwd", "true"}, {"name.Sys.getenv.unset", ""},
      {"name.Sys.time", "true"}, {"name.Sys.Date", "true"}, {"name.warning", "<nil>"},
      {"kernel.combine", "[1 2 3]"}, {"kernel.arithmetic", "2"}, {"kernel.arithmetic.one", "5"},
{"kernel.reduction", "6"}, {"kernel.reduction.none", "0"},
      {"kernel.logical-reduction", "true"}, {"kernel.predicate", "[false false false]"},
      {"kernel.ordering", "[1 2 3]"}, {"kernel.matching", "[2 NaN]"}, {"kernel.matching.one", "[]"},
      {"kernel.subset", "[3 1]"}, {"kernel.subset.single", "2"}, {"kernel.replacement", "[0 2 0]"},
      {"kernel.replacement.short", "7"}, {"kernel.cumulative", "[[1 3 6] [1 2 6] [3 1 1] [1 3 3]]"},
      {"kernel.bitwise", "[8 14 6 16 4]"}, {"kernel.random", "true"},
      {"kernel.datetime", "true"}, {"kernel.logical-short-circuit", "true"},
      {"truth.true", "true"}, {"truth.zero", "false"}, {"truth.nan", "false"}, {"truth.int", "true"},
      {"truth.string", "true"}, {"truth.empty-string", "false"}, {"truth.list", "true"},
      {"truth.empty-list", "false"}, {"truth.nil", "false"}, {"truth.other", "true"},
      {"num.values", "3 4 2.5 0 0 NaN"}, {"iter.values", "[1 2 3] [a] 1"}, {"bind.values", "b d <nil>"},
      {"print.null", "<nil>"}, {"print.list", "[1 a 2.5 true]"},
      {"function.both", "3"}, {"function.default", "11"}, {"snapshot.sum", "9"}, {"snapshot.nil", "[]"},
      {"snapshot.scalar", "[one]"}, {"or", "true"}, {"conditional", "no"},
      {"exact.format", "18446744073709551615"},
      {"fail.op", "op %in%"}, {"fail.stop", "halted here"},
      {"fail.numeric-unary", "unsupported runtime operation: besselJ"},
      {"fail.bitwise.one", "unsupported runtime operation: bitwNot"},
      {"fail.character", "unsupported runtime operation: sprintf"},
      {"fail.other", "unsupported runtime operation: sink"}, {"fail.none", "unsupported runtime operation: sink"}, {"fail.exact.divide", "integer.divide by zero"},
      {"fail.exact.literal", "invalid integer(8,true) literal \"300\""},
      {"fail.exact.operand", "integer.add operand 0 is not an exact integer (runtime type string)"},
  });
  testutil::ExpectLabels(run.output, testutil::RDigitsExpectations());
  // The "name.warning" row covers only the returned nil; this line checks that the message was
  // written too. It searches for a part, line end included, so other text around the message does
  // no harm.
  EXPECT_NE(testutil::Labelled(run.output)[""].find("Warning: careful\n"), std::string::npos) << run.output;
}

TEST_F(GoPrelude, NumericAndTextFunctionsAgreeWithR) {
  if (go_.empty()) GTEST_SKIP() << "go not installed; Go prelude not compiled";
  const std::string program = Build();
  ASSERT_FALSE(program.empty());
  // The built program is the command itself, so the mode word is its only argument.
  testutil::ExpectFunctionAgreement(dir_, program, {"functions"});
}

TEST_F(GoPrelude, ExactIntegersAgreeWithCpp) {
  if (go_.empty()) GTEST_SKIP() << "go not installed; Go prelude not compiled";
  const std::string program = Build();
  ASSERT_FALSE(program.empty());
  // Same build, but "exact" selects the results to be compared with the C++ exact integers.
  testutil::ExpectExactAgreement(dir_, program, {"exact"});
}

}  // namespace
}  // namespace qm
