// The runtime-form golden texts, headed by their target's prelude, are
// compiled and run with the other forms of their target (see GoldensRun in
// test_emission_goldens.cpp): each must print what <target>.runtime.out
// holds. The runtime prints values alike on every target, so the expected
// files of one golden agree across targets.
#include <gtest/gtest.h>

#include <string>

#include "golden_run.h"

namespace qm {
namespace {

// What the runtime form printed is the same on every target that ran it:
// each <target>.runtime.out of a golden equals the first one in toolchain
// order (python's where python ran it).
TEST(RuntimeGoldens, OutputsAgreeAcrossTargets) {
  int compared = 0;
  for (const testgolden::fs::path& dir : testgolden::GoldenFolders()) {
    std::string reference, want;
    for (const testgolden::Toolchain& chain : testgolden::Toolchains()) {
      // R is the runtime's own language: it has no runtime form to run.
      if (chain.target == "r") continue;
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
