// The document-level steps the execution graph runs before it indexes a
// document: the derived-field check, the projected-relation check and the
// root merge. For documents of the canonicalize-only route and of the native
// Go frontend a difference is repaired in place and noted in the metadata
// ("crosswalk.repaired"); for every other document it is an error. The root
// merge joins the several syntax roots of a canonicalize-only document under
// one ("syntax.roots.merged").
#pragma once

#include "backend/exec/execution_graph.h"
#include "backend/uast/document.h"
#include "support/error.h"

namespace qm {

// Route conditions read from the document's metadata.
bool uastCanonicalizeOnly(const UniversalASTDocument& document);
bool uastRepairAllowed(const UniversalASTDocument& document);
bool uastDisjointMerge(const UniversalASTDocument& document);

// Recomputes the 15 derived fields of every node from the syntax relations
// and compares them with the stored ones (canonical JSON). Error: "universal
// field %q on node %d differs from crosswalk matrix projection".
Error validateDirectCrosswalkFields(UniversalASTDocument& document);

// Re-derives the projected relations from the syntax tree, the evidence and
// the structural and semantic closures and compares them, counted by their
// JSON encoding, with the document's (decided on the relations' fields; the
// encodings are written only when those differ). Error: "universal relation graph
// differs from matrix/evidence projection: relation=%s actual=%d expected=%d".
Error validateDirectProjectedRelations(UniversalASTDocument& document, const ExecutionGraphServices& services);

// Checks that a canonicalize-only document is one tree: a node outside the
// tree of the primary root (node 0 when it is a scope, else the smallest
// root) fails with "canonicalize-only document has %d syntax roots: node %d
// is outside the tree of root %d", naming the smallest such node. Other
// documents are left alone.
Error mergeCanonicalizeOnlySyntaxRoots(UniversalASTDocument& document);

}  // namespace qm
