// Relations derived from a document and its evidence: the applicability test
// of a relation at a node, the relations an evidence record implies, and the
// truth closure ("data.operand" from a parent to each operand child).
// Derived relations are appended without attributes and never added twice
// (same kind, source, target domain and target identifier).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "backend/uast/document.h"
#include "backend/uast/node_decode.h"
#include "support/result.h"

namespace qm {

// Evidence position -> UAST node id; a negative entry (or a position past
// the end) is not mapped.
using UniversalEvidencePositions = std::vector<int64_t>;

// True when a relation of `kind` may start at `node`: a concrete relation of
// the basis that is global, or applicable to the node's structural kind or
// to one of its facets. False for a kind, structural kind or facet the basis
// does not know, and when the basis does not load.
bool universalRelationAllowed(const UniversalASTNode& node, std::string_view kind);

// Appends the relations implied by `evidence` (its positions mapped to node
// ids through `ids`) and by the nodes' fields and children: control.next,
// data.def_use, evaluation.before, binding.refers, name.resolves,
// binding.declares, effect.has, type.has, operation.kind, type.origin,
// data.operand, control.true, control.false, call.calls, scope.parent.
// Entries whose ends do not resolve, or whose relation is not allowed at the
// source, are skipped.
void appendUniversalEvidenceRelations(UniversalASTDocument& document, const UniversalEvidencePositions& ids,
                                      const SemanticEvidence& evidence);
// As above, for a caller that decoded the nodes already: `common[i]` is the
// summary of node i (every node decoded), `children` the children index of
// the document's relations (or the error building it gave).
void appendUniversalEvidenceRelations(UniversalASTDocument& document, const UniversalEvidencePositions& ids,
                                      const SemanticEvidence& evidence,
                                      const std::vector<universalNodeSummary>& common,
                                      const Result<UniversalChildrenIndex>& children);

// Appends "data.operand" from a parent to each child it holds (through a
// "syntax.child" relation present at the start) in an operand role: left,
// right, value, operand, argument, base, receiver, object, condition,
// sequence. Children of node 0 get none. An absent document is left alone.
void ApplyUniversalTruthClosure(UniversalASTDocument* document);

}  // namespace qm
