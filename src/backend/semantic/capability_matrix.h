// The capability matrix: for every semantic feature and every registered
// target, whether the target supports the feature natively, by lowering, by
// emulation or not at all (the status BackendCapability gives the pair).
// Emission builds it with the requirements a program declares and refuses a
// target that rejects any of them.
#pragma once

#include <string>
#include <vector>

#include "matrix/matrix.h"
#include "support/result.h"

namespace qm {

struct CapabilityMatrix {
  // The 29 built-in features, then the caller's extra features not already
  // present, in the caller's order.
  std::vector<std::string> Features;
  std::vector<std::string> Targets;  // the target registry ids, in order
  // features x targets; every cell is 1 in exactly one of the four planes.
  matrixir::SparseMatrix Native;
  matrixir::SparseMatrix Lowering;
  matrixir::SparseMatrix Emulated;
  matrixir::SparseMatrix Unsupported;

  // One row, one column per target: the number of distinct requirements the
  // target does not support (lowering and emulation count as support). A
  // requirement that is not a feature of the matrix fails with "requirement
  // %q missing from capability matrix".
  Result<matrixir::SparseMatrix> RejectedTargets(const std::vector<std::string>& requirements) const;
};

// A new matrix of the built-in features and `extra`; cannot fail.
CapabilityMatrix SemanticCapabilityMatrix(const std::vector<std::string>& extra);

}  // namespace qm
