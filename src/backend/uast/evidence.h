// The evidence record of a program rebuilt from its universal AST alone:
// numbered nodes with type and effect columns, the syntax, control, data,
// binding, call-mode and scope matrices, flat scopes and the bindings of
// assignments and parameters.
#pragma once

#include <cstdint>

#include "backend/uast/derived_relations.h"
#include "backend/uast/document.h"
#include "support/result.h"

namespace qm {

// Scope numbers read from a document size the scope list: one above
// max(node count, this) is refused.
inline constexpr int64_t kMinUniversalScopeBound = 65536;

// The evidence numbering of a document's nodes: position -> node id, nodes
// in ascending semantic id (the "id" field, 0 when absent), then ascending
// node id. Rows and columns of the rebuilt evidence are these positions.
// Errors: a node whose common fields do not decode.
Result<UniversalEvidencePositions> universalEvidenceOrder(const UniversalASTDocument& document);

// Checks the document (which may complete it in place) and rebuilds its
// evidence. A name resolves to the binding of the innermost scope on its
// chain that binds it (the smallest binding id within that scope). Errors:
// the document check, a node whose common fields do not decode, a scope
// number that is negative or past the bound.
Result<SemanticEvidence> AnalyzeUniversalEvidence(UniversalASTDocument* document);

}  // namespace qm
