// Removal of duplicated function fragments: some frontends list a function's
// statements inside the function and again at the top level of the program.
// Such a top-level copy is recognised by its source span or, without one, by
// a structural fingerprint, and is taken out with everything below it.
#pragma once

#include <cstdint>
#include <string>

#include "backend/uast/document.h"
#include "support/result.h"

namespace qm {

// Removes, in place, the top-level statements (syntax children of node 0)
// that repeat a node below a function ("kind" "function" or structural kind
// ClosureExpr): same source span, or, without a span, the same fingerprint.
// A statement holding a function (a declaration) stays, unless its span is
// that of a node below a function it does not hold (a nested function
// definition repeated at top level). Removed subtrees
// take their relations and contract references with them; ids are not
// renumbered. Documents of a UAST graph merge are left alone. Never fails;
// an absent document is left alone. Every walk keeps its own stack.
void removeDuplicateFunctionRootFragments(UniversalASTDocument* document);

// The fingerprint of node `id`: a SHA-256 over its structural kind, its
// fields but "id", "scope_id", "binding_refs", "source", "source_span",
// "provenance" and "evidence" (by name, with their JSON texts), and each
// tree child in ordinal order with its role's JSON text and the child's own
// fingerprint ("cycle" for a node already on the descent). Two nodes get
// equal fingerprints exactly when these texts, expanded all the way down,
// are equal. Errors: "syntax child node %d missing", a child id that is not
// decimal.
Result<std::string> uastNodeFingerprint(const UniversalASTDocument& document, int64_t id);

}  // namespace qm
