// The semantic closure matrices: languages, canonical forms, features and
// relations of the universal AST basis with the compiler evidence, as
// sparse matrices. Built once per process on first use; the first result,
// matrices or failure, is kept for the life of the process.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "matrix/matrix.h"
#include "support/error.h"

namespace qm {

struct SemanticClosureMatrix {
  std::vector<std::string> Languages;
  std::vector<std::string> CanonicalForms;
  std::vector<std::string> Features;
  std::vector<std::string> Relations;
  std::vector<std::string> DependencyKinds;
  std::vector<std::string> PhaseKinds;
  matrixir::SparseMatrix MLang;
  matrixir::SparseMatrix MUAST;
  matrixir::SparseMatrix MFrontend;
  matrixir::SparseMatrix MRel;
  matrixir::SparseMatrix MObserved;
  matrixir::SparseMatrix MCompose;
  matrixir::SparseMatrix MDep;
  matrixir::SparseMatrix MPhase;
};

// Builds the matrices from the basis and the compiler evidence; on failure
// an empty record and the error.
Error buildSemanticClosureMatrices(SemanticClosureMatrix& out);

// The cached matrices (shared, read-only; empty after a failed build) and
// the kept build error.
std::pair<const SemanticClosureMatrix*, Error> SemanticClosureMatrices();

// How many times this process ran the build (0 or 1).
int semanticClosureMatricesBuildCount();

}  // namespace qm
