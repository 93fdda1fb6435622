// What a freshly converted and numbered document tree learns from the
// program's evidence (decorateDocument: types, type origins, effects,
// scopes, bindings, operation semantics), and the canonical type table with
// its type graph (deriveTypeTable).
#pragma once

#include <cstdint>
#include <vector>

#include "backend/model/document.h"
#include "matrix/matrix.h"
#include "support/result.h"

namespace qm {

// Decorates every statement, expression and parameter of the tree in place.
// Node i reads evidence row i; a node without a row (or a cell outside a
// matrix) gets the unknown type, no effects, scope 0 and no binding. Never
// fails; a tree deeper than kSemanticTreeDepthLimit is decorated down to the
// limit only (the conversions refuse such trees before this runs).
void decorateDocument(SemanticStatement& root, int64_t indexBase, const SemanticEvidence& evidence);

struct SemanticTypeTable {
  std::vector<SemanticTypeDefinition> Table;
  matrixir::SparseMatrix Graph;
};

// Every type with a non-empty kind met in the tree (node types, typed
// operation types, parameter types, call candidates' types) and, in turn,
// their components, identified by JSON text, sorted by that text; the graph
// holds 1 from each type to each of its components. Fails only when the
// tree cannot be written as JSON ("invalid type projection input: %w").
Result<SemanticTypeTable> deriveTypeTable(const SemanticStatement& root);

}  // namespace qm
