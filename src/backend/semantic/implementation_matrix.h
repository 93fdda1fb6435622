// The implementation matrix of the typed integer operations: for each of the
// 23 operations, at which stages of the system an implementation exists (the
// semantic JSON form, the embedded run time, each language frontend, each
// target emitter). A declaration of what the emitters and the run time
// implement, not derived from them. Emission refuses a target stage that
// lacks an operation the program needs.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "matrix/matrix.h"
#include "support/error.h"
#include "support/result.h"

namespace qm {

struct ImplementationMatrix {
  std::vector<std::string> Operations;  // the names of integerRules, ascending
  // "semantic_json", "runtime", "frontend.<id>" per frontend in registry
  // order, "target.<id>" per target in registry order (28 stages).
  std::vector<std::string> Stages;
  matrixir::SparseMatrix Implemented;  // operations x stages
  matrixir::SparseMatrix Unsupported;  // operations x stages; every cell is 1 in exactly one plane
  matrixir::Vector Arity;              // per operation
  std::vector<std::string> Results;    // per operation: "integer", "boolean" or "string"
  std::string Evidence;
  std::vector<std::string> Languages;  // the frontend registry ids, in order
  // languages x languages: 1 at (s, t) when the frontend of s and the target
  // emitter of t implement every operation.
  matrixir::SparseMatrix Routes;

  // One row, one column per stage: the number of distinct required operations
  // the stage does not implement. A name the matrix lacks fails with
  // "operation %q missing from implementation matrix".
  Result<matrixir::SparseMatrix> Reject(const std::vector<std::string>& required) const;

  // None when `stage` implements every required operation. Errors, in this
  // order: Reject's, "unregistered implementation stage %q", "%s: %.0f
  // operations lack an implementation" (stage, count).
  Error Check(const std::vector<std::string>& required, std::string_view stage) const;
};

// A new matrix; cannot fail.
ImplementationMatrix TypedImplementationMatrix();

// One matrix built on first use and shared, read-only, for the rest of the
// process (its content never changes during a run); for callers that check
// many operations, such as code generation.
const ImplementationMatrix& SharedTypedImplementationMatrix();

}  // namespace qm
