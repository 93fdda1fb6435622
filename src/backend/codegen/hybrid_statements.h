// The statement entry of every writer and the hybrid retry: in the hybrid
// form a statement is tried natively and, when that is refused with an
// eligible error, restored from a checkpoint and written again in runtime
// form.
#pragma once

#include <cstdint>

#include "backend/codegen/generation_state.h"
#include "backend/exec/execution_graph.h"
#include "support/error.h"

namespace qm {

// `uastHybridStatement` when both `hybridFallback` and `nativeDirect` are
// set, else `uastStatementCore`.
Error uastStatement(targetGen& g, const uastExecutionGraph& graph, int64_t id);

// True when the error text contains "DIRECT_NATIVE_UNAVAILABLE", "unsupported
// UAST", "has no direct" or "no native".
bool hybridFallbackEligible(const Error& err);

// The retry protocol around one statement.
Error uastHybridStatement(targetGen& g, const uastExecutionGraph& graph, int64_t id);

}  // namespace qm
