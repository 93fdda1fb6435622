// The program generator's runner builds the texts of one language as a set,
// in one compiler run, and runs each program from it by its name: its
// unittest (tools/progen/test_sets.py) builds a few fixed programs as a set
// (two declaring the same names, one that does not build) and checks that
// each prints, ends and fails to build as it would alone.
#include <gtest/gtest.h>

#include <string>

#include "support/process.h"
#include "../testing/program_run.h"

namespace {

TEST(ProgenSets, EachProgramOfASetRunsAsAlone) {
  if (!qm::testutil::OnPath("python3")) GTEST_SKIP() << "python3 missing";
  qm::ProcessSpec spec;
  spec.path = "/usr/bin/python3";
  spec.args = {"-m", "unittest", "-q", "test_sets"};
  spec.dir = std::string(QM_SOURCE_DIR) + "/tools/progen";
  spec.timeout = std::chrono::minutes(15);
  auto ran = qm::RunProcess(spec);
  ASSERT_TRUE(ran.ok()) << ran.error().Text();
  EXPECT_TRUE(ran->success()) << ran->output;
}

}  // namespace
