// The program generator's differential run on a small fixed sample: one
// generated R and one Go program (the Go one stores into a slice element and
// divides integers), translated into python and c, built and run on both
// sides. The translators are slow under the sanitizers, so the sample is four
// pairs. A translation that prints something else than its source (another
// value or another number form), a text of ours that does not build or one
// that stops when run fails the test; the generator's report (counts and the
// shrunk failing program) is the message.
#include <gtest/gtest.h>

#include <string>

#include "support/process.h"
#include "../testing/program_run.h"

namespace {

qm::ProcessOutcome RunProgen(const std::vector<std::string>& args) {
  qm::ProcessSpec spec;
  spec.path = "/usr/bin/python3";
  spec.args = {std::string(QM_SOURCE_DIR) + "/scripts/progen.py"};
  spec.args.insert(spec.args.end(), args.begin(), args.end());
  spec.timeout = std::chrono::minutes(10);
  auto ran = qm::RunProcess(spec);
  EXPECT_TRUE(ran.ok()) << ran.error().Text();
  return ran.ok() ? *ran : qm::ProcessOutcome{};
}

TEST(ProgenSample, TranslationsPrintWhatTheirSourcesPrint) {
  if (!qm::testutil::OnPath("python3") || !qm::testutil::OnPath("gcc")) GTEST_SKIP() << "python3 or gcc missing";
  qm::ProcessOutcome out =
      RunProgen({"--crossprobe", QM_CROSSPROBE, "--seed", "5", "--count", "1", "--languages", "r,go", "--targets",
                 "python,c", "--jobs", "2", "--shrink", "1", "--shrink-seconds", "60", "--fail-on",
                 "WRONG OUTPUT,number text,compile error,run-time error"});
  EXPECT_TRUE(out.success()) << out.output;
  // every source language with a toolchain ran; none of its programs failed in its own toolchain
  EXPECT_EQ(out.output.find("did not run in their own toolchain"), std::string::npos) << out.output;
  EXPECT_NE(out.output.find("r -> c"), std::string::npos) << out.output;
}

TEST(ProgenSample, SameSeedSamePrograms) {
  if (!qm::testutil::OnPath("python3")) GTEST_SKIP() << "python3 missing";
  qm::ProcessOutcome a = RunProgen({"--show", "--seed", "11", "--count", "2"});
  qm::ProcessOutcome b = RunProgen({"--show", "--seed", "11", "--count", "2"});
  qm::ProcessOutcome c = RunProgen({"--show", "--seed", "12", "--count", "2"});
  ASSERT_TRUE(a.success()) << a.output;
  EXPECT_EQ(a.output, b.output);
  EXPECT_NE(a.output, c.output);
}

}  // namespace
