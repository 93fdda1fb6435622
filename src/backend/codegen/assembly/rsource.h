// The R compatibility view of a universal AST: R source text written from
// the program's execution graph. R text calls R's own functions, so no
// runtime prelude is needed; what R cannot express faithfully (typed
// fixed-width operations, exact function signatures, iteration expressions)
// is refused with an error. With enforcement on, a program (or a call) that
// declares "eager_left_to_right" gets its calls through generated helpers
// that force the callee and every argument in order before calling.
#pragma once

#include <set>
#include <string>

#include "backend/exec/execution_graph.h"
#include "backend/uast/document.h"
#include "support/result.h"

namespace qm {

// How deeply statements and expressions may nest in one R rendering; a
// deeper tree fails with "R text nesting deeper than %d levels at node %d".
inline constexpr int kMaxRSourceNesting = 1000;

// The R text of the document: the eager helpers (each ending in a newline)
// joined with "\n", then the root statement's text. The graph build's error
// is returned as it is; the build may complete the document in place.
Result<std::string> universalRSource(UniversalASTDocument& document, bool enforce);

// The same over an already built graph: `eager` writes every call with
// arguments in eager form; `enforce` also a call whose own operator names
// "eager_left_to_right".
Result<std::string> universalRSourceOfGraph(const uastExecutionGraph& graph, bool eager, bool enforce);

// Every non-empty decoded node name, with "." and "$" made "_".
std::set<std::string> reserveUASTSymbols(const uastExecutionGraph& graph);

// The source names the program binds: of assignments, functions, parameters,
// bindings and loop variables.
std::set<std::string, std::less<>> uastBoundNames(const uastExecutionGraph& graph);

}  // namespace qm
