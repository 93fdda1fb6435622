// The comparison of a document's evidence with the evidence recomputed from
// its tree, as the document reader runs it.
#pragma once

#include "backend/model/document.h"
#include "matrix/matrix.h"
#include "support/error.h"

namespace qm {

// Same dimensions, as many stored cells, and every stored cell of `a` with
// exactly the same value in `b` (a NaN never matches).
bool sameSparse(const matrixir::SparseMatrix& a, const matrixir::SparseMatrix& b);

// The document's evidence `given` against the recomputed `rebuilt`, in order:
// axes and contract vector ("semantic evidence axes or contract differ from
// executable tree"), counts ("semantic evidence shape differs from executable
// tree"), nodes, scopes and bindings one by one ("semantic evidence node %d
// differs from executable tree", "... scope %d ...", "... binding %d ..."; a
// semantics record matches only when both sides have none), then the node
// matrices ("semantic evidence relations differ from executable tree").
Error validateSemanticEvidence(const SemanticEvidence& given, const SemanticEvidence& rebuilt);

}  // namespace qm
