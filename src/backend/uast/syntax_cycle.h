// The syntax relations of a document read from outside must form a forest:
// a "syntax.child" relation leading back to a node above it would make every
// later walk of the tree loop.
#pragma once

#include "backend/model/uast_document.h"
#include "support/error.h"

namespace qm {

// Fails with "universal syntax cycle at node %d" naming the first node met
// again on the current descent. Descents start at the nodes in document
// order and follow the "syntax.child" relations to nodes in relation order;
// a node reached along two paths is no cycle. Relations whose target is not
// a node of the document are passed over (the document check refuses them).
// The walk keeps its own stack, so any depth is read.
Error checkUniversalSyntaxAcyclic(const UniversalASTDocument& document);

}  // namespace qm
