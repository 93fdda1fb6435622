/*
 * Asks BackendCapability about every feature and target pair and records the answer as a 1 in one
 * of four sparse planes. Rejection is then a matrix product: a one-row demand over the features
 * times the Unsupported plane. Both steps rest on the order of Features, since a feature's
 * position is its row in the planes and its column in the demand.
 */
#include "backend/semantic/capability_matrix.h"

#include <algorithm>

#include "lang/capability.h"
#include "lang/registry.h"
#include "support/format.h"

namespace qm {

namespace {

const char* const kBuiltInFeatures[] = {
    "core",
    "integer.int32.exact",
    "integer.uint32.exact",
    "integer.int64.exact",
    "integer.uint64.exact",
    "integer.arbitrary",
    "pointer",
    "ownership.borrow",
    "exceptions",
    "classes",
    "generics",
    "concurrency",
    "ffi",
    "reflection",
    "gpu.compute",
    "index.zero_based",
    "index.negative",
    "native.go.lowering",
    "native.go.scalar",
    "native.go.functions",
    "native.c.lowering",
    "native.rust.lowering",
    "integer.int8.exact",
    "integer.uint8.exact",
    "integer.int16.exact",
    "integer.uint16.exact",
    "integer.operations.v1",
    "function.signature.exact.v1",
    "call.resolution.exact.v1",
};

}  // namespace

CapabilityMatrix SemanticCapabilityMatrix(const std::vector<std::string>& extra) {
  CapabilityMatrix m;
  m.Features.assign(std::begin(kBuiltInFeatures), std::end(kBuiltInFeatures));
  for (const std::string& name : extra) {
    // The search covers names appended by earlier passes too, so a name repeated in extra still
    // gets one row.
    if (std::find(m.Features.begin(), m.Features.end(), name) == m.Features.end()) m.Features.push_back(name);
  }
  for (const BackendSpec& target : backendRegistry()) m.Targets.push_back(target.ID);
  const auto F = static_cast<int64_t>(m.Features.size());
  const auto T = static_cast<int64_t>(m.Targets.size());
  m.Native = matrixir::NewSparseMatrix(F, T);
  m.Lowering = matrixir::NewSparseMatrix(F, T);
  m.Emulated = matrixir::NewSparseMatrix(F, T);
  m.Unsupported = matrixir::NewSparseMatrix(F, T);
  for (int64_t f = 0; f < F; ++f) {
    for (int64_t t = 0; t < T; ++t) {
      const CapabilityResult capability =
          BackendCapability(m.Features[static_cast<std::size_t>(f)], m.Targets[static_cast<std::size_t>(t)]);
      // Starting from Unsupported means that a status other than the three tested below counts as
      // a rejection.
      matrixir::SparseMatrix* plane = &m.Unsupported;
      if (capability.Status == "native") plane = &m.Native;
      if (capability.Status == "lowering") plane = &m.Lowering;
      if (capability.Status == "emulated") plane = &m.Emulated;
      plane->Set(f, t, 1);
    }
  }
  return m;
}

Result<matrixir::SparseMatrix> CapabilityMatrix::RejectedTargets(const std::vector<std::string>& requirements) const {
  matrixir::SparseMatrix demand = matrixir::NewSparseMatrix(1, static_cast<int64_t>(Features.size()));
  for (const std::string& requirement : requirements) {
    auto it = std::find(Features.begin(), Features.end(), requirement);
    if (it == Features.end()) return Errorf("requirement %q missing from capability matrix", requirement);
    // Writing 1 instead of adding makes a requirement listed twice count once.
    demand.Set(0, it - Features.begin(), 1);
  }
  // A demand of (1, 0, 1) against a target's unsupported column (1, 1, 0) gives 1: only the first
  // feature is both required and unsupported.
  return demand.Multiply(Unsupported);
}

}  // namespace qm
