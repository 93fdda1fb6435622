// The structural closure of a universal AST: from the syntax tree and the
// nodes' common fields it derives the lexical scope of every node (written
// into "scope_id") and the parent of every scope, the evaluation order of
// statements and operands, the branch and loop-back edges of control
// statements, and the binding relations (declares, refers, name resolution,
// def-use) that tie each name reference to its definition; named
// assignments get their "name" field. The relation list ends sorted.
//
// Called by the frontend pipeline, by the projection of statement documents,
// after rewrites, by the canonical UAST for emission and by the execution
// graph's check of projected relations.
#pragma once

#include <vector>

#include "backend/uast/document.h"
#include "backend/uast/node_decode.h"
#include "support/error.h"
#include "support/result.h"

namespace qm {

// Works in place on `document`; an absent document is left alone. Errors of
// the children index and of node decoding come back unchanged (by then the
// "scope.parent" relations are already removed). Relations the basis does
// not allow at their source, or whose ends are not nodes, are skipped.
// Applied to its own output it changes nothing.
//
// Scopes: 0 is the root block's scope, any other number the "scope_id" of
// a block that opens one. A reference resolves to the definition of its name
// in the innermost visible scope (the greater node id within one scope); a
// definition placed after the reference can be chosen. Walks up the scope
// chain stop at a scope already passed, so a chain that loops (a nested
// block carrying the number of an enclosing scope) ends; walks of the tree
// stop at a node already passed and use explicit stacks (no depth bound).
Error appendFrontendStructuralClosure(UniversalASTDocument* document);
// As above, for a caller that decoded the document as it is: `common[i]` is
// the summary of node i (every node decoded), `children` the children index
// of its relations or the error building it gave.
Error appendFrontendStructuralClosure(UniversalASTDocument* document, const std::vector<universalNodeSummary>& common,
                                      const Result<UniversalChildrenIndex>& children);

}  // namespace qm
