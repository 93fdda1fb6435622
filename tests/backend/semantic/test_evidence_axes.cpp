// The fixed evidence axes: column order of each list, name look-up, and the
// contract vector of each evaluation contract.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backend/semantic/evidence_axes.h"

namespace qm {
namespace {

using Names = std::vector<std::string>;

// Whole vectors are compared, so a moved, added or missing name fails here. A name's position is
// its column number: "network", for example, is column 9 of the effect list.
TEST(EvidenceAxes, ListsInColumnOrder) {
  EXPECT_EQ(evidenceTypeAxes(), (Names{"binary64", "string", "boolean", "null", "na", "nan", "function", "unknown"}));
  EXPECT_EQ(evidenceEffectAxes(),
            (Names{"local.read", "local.write", "io.read", "io.write", "memory.allocate", "global.read",
                   "global.write", "filesystem.read", "filesystem.write", "network", "exception.throw",
                   "thread.spawn", "synchronization", "ffi", "time", "random", "call.unknown", "control"}));
  EXPECT_EQ(evidenceCallModeAxes(), (Names{"lazy_demand", "eager_left_to_right"}));
  EXPECT_EQ(evidenceContractAxes(), (Names{"lazy_demand", "eager_left_to_right", "binary64", "one_based_index",
                                           "full_source_type_equivalence"}));
}

// Ties enumerators to the lists by position. The sample includes the last column of all four
// lists, so an enumerator inserted or dropped without the same change to its list shifts the last
// index and fails.
TEST(EvidenceAxes, EnumeratorsMatchColumns) {
  const struct {
    int64_t column;
    std::string name;
    const std::vector<std::string> list;
  } cases[] = {
      {Column(EvidenceTypeAxis::Unknown), "unknown", evidenceTypeAxes()},
      {Column(EvidenceTypeAxis::Function), "function", evidenceTypeAxes()},
      {Column(EvidenceEffectAxis::Control), "control", evidenceEffectAxes()},
      {Column(EvidenceEffectAxis::CallUnknown), "call.unknown", evidenceEffectAxes()},
      {Column(EvidenceEffectAxis::FFI), "ffi", evidenceEffectAxes()},
      {Column(EvidenceCallMode::EagerLeftToRight), "eager_left_to_right", evidenceCallModeAxes()},
      {Column(EvidenceContractAxis::FullSourceTypeEquivalence), "full_source_type_equivalence",
       evidenceContractAxes()},
  };
  for (const auto& c : cases) {
    // ASSERT stops the test before the unchecked indexing below could read past the end. The size
    // is cast to signed to match the type of the column.
    ASSERT_LT(c.column, static_cast<int64_t>(c.list.size())) << c.name;
    EXPECT_EQ(c.list[static_cast<std::size_t>(c.column)], c.name);
  }
}

// Look-up is by exact, case-sensitive spelling. A name with no column, the empty one included,
// gives nullopt.
TEST(EvidenceAxes, LooksUpExactNames) {
  EXPECT_EQ(evidenceEffectAxis("io.write"), EvidenceEffectAxis::IOWrite);
  EXPECT_EQ(evidenceEffectAxis("random"), EvidenceEffectAxis::Random);
  EXPECT_EQ(evidenceEffectAxis("IO.write"), std::nullopt);
  EXPECT_EQ(evidenceEffectAxis(""), std::nullopt);
  EXPECT_EQ(evidenceTypeAxis("nan"), EvidenceTypeAxis::NaN);
  EXPECT_EQ(evidenceTypeAxis("integer.int32.exact"), std::nullopt);
}

// The five entries follow evidenceContractAxes(): the first two mark the call mode, binary64 and
// one_based_index are 1, and the last is 0. Only the exact text "lazy_demand" selects lazy mode;
// empty text, a capital letter or a trailing space gives the eager vector.
TEST(EvidenceAxes, ContractVectorByEvaluation) {
  const struct {
    std::string evaluation;
    std::vector<double> want;
  } cases[] = {
      {"lazy_demand", {1, 0, 1, 1, 0}},
      {"eager_left_to_right", {0, 1, 1, 1, 0}},
      {"", {0, 1, 1, 1, 0}},
      {"Lazy_demand", {0, 1, 1, 1, 0}},
      {"lazy_demand ", {0, 1, 1, 1, 0}},
  };
  for (const auto& c : cases) {
    const matrixir::Vector v = evidenceContractVector(c.evaluation);
    // Equal sizes are required first, since the loop indexes both vectors with the same counter.
    ASSERT_EQ(v.size(), c.want.size()) << c.evaluation;
    for (std::size_t i = 0; i < c.want.size(); ++i) EXPECT_EQ(v[i], c.want[i]) << c.evaluation << " " << i;
  }
}

}  // namespace
}  // namespace qm
