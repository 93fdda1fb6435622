// The Kotlin prelude compiled with kotlinc with a test program and run (one
// compilation: kotlinc takes many seconds): the operators it shares with the
// Java runtime, known names, kernel fallback, truth, numeric projection,
// iteration, printing, a runtime function value and the snapshot helper.
#include <gtest/gtest.h>

#include "prelude_run.h"

namespace qm {
namespace {

using testutil::Expect;

class KotlinPrelude : public testutil::ScratchDirTest {};

TEST_F(KotlinPrelude, Behaviour) {
  const std::string kotlinc = testutil::FindTool("kotlinc");
  const std::string kotlin = testutil::FindTool("kotlin");
  if (kotlinc.empty() || kotlin.empty()) GTEST_SKIP() << "kotlinc or kotlin not installed; Kotlin prelude not compiled";
  testutil::WriteProgram(dir_ / "program.kt", "kotlin", testutil::ProgramText("kotlin.kt"));
  const ProcessOutcome built = testutil::RunIn(dir_, kotlinc, {"program.kt", "-d", "program.jar"}, 600);
  ASSERT_TRUE(built.success()) << "kotlinc refused the Kotlin prelude:\n" << built.output.substr(0, 8000);
  const ProcessOutcome run = testutil::RunIn(dir_, kotlin, {"-cp", "program.jar", "ProgramKt"});
  ASSERT_TRUE(run.success()) << run.output;
  testutil::ExpectLabels(run.output, std::vector<Expect>{
      {"op.+", "5"}, {"op.-.negation", "-2.5"}, {"op.*.boolean", "NaN"}, {"op./", "3.5"},
      {"op.^", "1024"}, {"op.**", "8"}, {"op.%%.negative-dividend", "-1"}, {"op.%/%", "-4"},
      {"op.:.down", "[5, 4, 3, 2, 1]"}, {"op.:.fraction", "[1, 2]"}, {"op.==.strings", "true"},
      {"op.==.string-number", "false"}, {"op.!=", "true"}, {"op.<", "true"}, {"op.<=", "false"},
      {"op.>", "true"}, {"op.>=", "true"}, {"op.&&.unknown", "first"}, {"name.c", "[1, 2, 3]"},
      {"name.list", "[a, true, null]"}, {"name.length", "3"}, {"name.length.scalar", "1"},
      {"name.reductions", "[6, 6, 2, 1, 3]"}, {"name.sqrt", "4"}, {"name.abs", "2.5"},
      {"name.[.unknown", "[1, 2, 3]"}, {"name.print", "hi"}, {"name.print.result", "hi"},
      {"kernel.predicate", "false"}, {"kernel.numeric-predicate", "false"}, {"kernel.missingness", "false"},
      {"kernel.random", "0.5"}, {"kernel.other", "first"}, {"kernel.none", "null"},
      {"truth.values", "00010110"}, {"num.values", "2.5 NaN NaN NaN"}, {"iter.values", "3 1"},
      {"print.number", "3"}, {"print.fraction", "0.1"}, {"print.native", "[37, 2.5]"},
      {"print.nested", "[1, [1, 2, 3], s, false]"}, {"function.both", "3"},
      {"function.default", "11"},
      {"function.early-return", "0"}, {"snapshot.sum", "9"}, {"snapshot.null", "[]"}, {"not", "true"},
      {"conditional", "no"},
  });
}

}  // namespace
}  // namespace qm
