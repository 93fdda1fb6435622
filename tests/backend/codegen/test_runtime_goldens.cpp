// The runtime-form golden texts, headed by their target's prelude, compiled
// and run where the toolchain is installed: each must print what
// <target>.runtime.out holds (written by the update run, QM_UPDATE_GOLDEN=1,
// then read like the texts). The runtime prints values alike on every
// target, so the expected files of one golden agree across targets.
#include <gtest/gtest.h>

#include <string>

#include "backend/codegen/runtime/preludes.h"
#include "golden_run.h"

namespace qm {
namespace {

using testgolden::Toolchain;

class RuntimeGoldensRun : public ::testing::TestWithParam<Toolchain> {};

TEST_P(RuntimeGoldensRun, CompileAndPrint) {
  const Toolchain& chain = GetParam();
  const std::string tool = testutil::FindTool(chain.tool);
  if (tool.empty()) GTEST_SKIP() << chain.tool << " is not installed";
  testgolden::CompileAndRun(chain, tool,
                            testgolden::GoldenPrograms(chain, "runtime", targetPreludeExisting(chain.target)),
                            "runtime");
}

// R is the runtime's own language: it has no runtime form to run.
std::vector<Toolchain> RuntimeToolchains() {
  std::vector<Toolchain> out;
  for (const Toolchain& chain : testgolden::Toolchains()) {
    if (chain.target != "r") out.push_back(chain);
  }
  return out;
}

INSTANTIATE_TEST_SUITE_P(Targets, RuntimeGoldensRun, ::testing::ValuesIn(RuntimeToolchains()),
                         [](const ::testing::TestParamInfo<Toolchain>& info) { return info.param.target; });

// What the runtime form printed is the same on every target that ran it:
// each <target>.runtime.out of a golden equals the first one in toolchain
// order (python's where python ran it).
TEST(RuntimeGoldens, OutputsAgreeAcrossTargets) {
  int compared = 0;
  for (const testgolden::fs::path& dir : testgolden::GoldenFolders()) {
    std::string reference, want;
    for (const Toolchain& chain : RuntimeToolchains()) {
      const testgolden::fs::path out = dir / (chain.target + ".runtime.out");
      if (!testgolden::fs::exists(out)) continue;
      if (reference.empty()) {
        reference = chain.target;
        want = testgolden::ReadText(out);
        continue;
      }
      EXPECT_EQ(testgolden::ReadText(out), want) << out << " differs from " << reference;
      ++compared;
    }
  }
  EXPECT_GE(compared, 40);
}

}  // namespace
}  // namespace qm
