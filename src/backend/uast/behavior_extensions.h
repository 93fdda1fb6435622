// The behaviour check of a universal AST document: the semantics of every
// node's operation record, then the evidence scopes and bindings.
#pragma once

#include "backend/uast/document.h"
#include "support/error.h"

namespace qm {

// Null passes. In node order: a node whose "operation" field is present and
// not empty is decoded ("node %d operation behavior: %w") and its semantics
// checked ("node %d semantic behavior: %w"); then each evidence scope ("scope
// %d semantic behavior: %w") and binding ("binding %d semantic behavior: %w").
Error validateSemanticBehaviorExtensions(const UniversalASTDocument* document);

}  // namespace qm
