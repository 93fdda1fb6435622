// Deferred calls of a function body as explicit cleanups. A deferred call at
// the top level of a body (a statement of kind "expression" marked
// "go_defer", possibly at the end of a transparent block that first stores
// its operands in temporaries) becomes a cleanup: a copy runs before every
// return of the body and at its end, the last deferred first. Nesting depth
// is bounded by the syntax tree's own depth bound (checked before lowering).
#pragma once

#include "backend/model/document.h"

namespace qm {

// The rewritten body. A body that is not a block, has no statements or no
// top-level deferred call is returned unchanged. Otherwise every return
// (also inside ifs, loops, blocks and switch cases, never inside function
// expressions) becomes a transparent block: the value stored in
// "__defer_result_<cleanup count>", the cleanups last first, the return of
// the stored value; the cleanups end the body, and the body is marked
// "cleanup_contract": "function_lifo_exit" with its "cleanup_count".
SemanticStatement materializeFunctionCleanup(SemanticStatement body);

}  // namespace qm
