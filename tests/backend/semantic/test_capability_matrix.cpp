// The capability matrix of features by targets and the targets that reject a
// program's requirements.
#include "backend/semantic/capability_matrix.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qm {
namespace {

using Names = std::vector<std::string>;
using Counts = std::vector<double>;

// Flattens the one-row result into one count per target, in the order of m.Targets. On failure it
// returns an empty vector and writes the message to error if the caller passed one; without it, a
// failed call shows only as a mismatch with the expected counts.
Counts Row(const CapabilityMatrix& m, const Names& requirements, std::string* error = nullptr) {
  auto row = m.RejectedTargets(requirements);
  if (!row.ok()) {
    if (error != nullptr) *error = row.error().Text();
    return {};
  }
  EXPECT_EQ(row->Rows, 1);
  Counts out;
  for (int64_t t = 0; t < row->Cols; ++t) out.push_back(row->At(0, t));
  return out;
}

TEST(CapabilityMatrix, BuiltInRows) {
  const CapabilityMatrix m = SemanticCapabilityMatrix({});
  ASSERT_EQ(m.Features.size(), 29u);
  EXPECT_EQ(m.Features[0], "core");
  EXPECT_EQ(m.Features[28], "call.resolution.exact.v1");
  EXPECT_EQ(m.Targets, (Names{"r", "go", "python", "rust", "c", "cpp", "zig", "julia", "nim", "csharp", "java",
                              "kotlin", "swift"}));
  EXPECT_EQ(m.Native.NonZeros() + m.Emulated.NonZeros(), 0);
  // Native and Emulated are empty here, so a sum of 1 puts each pair of feature and target in
  // either Lowering or Unsupported.
  for (int64_t f = 0; f < 29; ++f) {
    for (int64_t t = 0; t < 13; ++t) {
      EXPECT_EQ(m.Native.At(f, t) + m.Lowering.At(f, t) + m.Emulated.At(f, t) + m.Unsupported.At(f, t), 1);
    }
  }
  // Lowered everywhere: two rows; on the seven lowering targets: ten rows.
  EXPECT_EQ(m.Lowering.NonZeros(), 2 * 13 + 10 * 7);

  // "core" is built in and given twice, so only the native name adds a row: 29 + 1 = 30.
  const CapabilityMatrix extra = SemanticCapabilityMatrix({"core", "native.init.order.v1", "core"});
  ASSERT_EQ(extra.Features.size(), 30u);
  EXPECT_EQ(extra.Features[29], "native.init.order.v1");
  EXPECT_EQ(Row(extra, {"native.init.order.v1"}), Counts(13, 0));
}

TEST(CapabilityMatrix, RejectedTargets) {
  const CapabilityMatrix m = SemanticCapabilityMatrix({});
  //                   r  go py rs c  cpp zig jl nim cs java kt swift
  EXPECT_EQ(Row(m, {"integer.int32.exact", "integer.operations.v1"}),
            (Counts{2, 0, 0, 0, 0, 0, 2, 2, 2, 0, 0, 2, 2}));
  // A requirement named twice is counted once, hence 1 and not 2 per target.
  EXPECT_EQ(Row(m, {"pointer", "pointer"}), Counts(13, 1));
  EXPECT_EQ(Row(m, {}), Counts(13, 0));
  EXPECT_EQ(Row(m, {"function.signature.exact.v1"}), Counts(13, 1));
  EXPECT_EQ(Row(m, {"call.resolution.exact.v1", "core", "native.go.scalar"}), Counts(13, 1));
  std::string error;
  // One requirement without a row fails the whole call, even though "core" is known.
  EXPECT_TRUE(Row(m, {"core", "native.init.order.v1"}, &error).empty());
  EXPECT_EQ(error, "requirement \"native.init.order.v1\" missing from capability matrix");
}

}  // namespace
}  // namespace qm
