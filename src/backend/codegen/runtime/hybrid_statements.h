// The statement entry of every writer and the hybrid retry: in the hybrid
// form a statement is tried natively and, when that is refused with an
// eligible error, restored from a checkpoint and written again in runtime
// form.
#pragma once

#include <cstdint>
#include <functional>

#include "backend/codegen/assembly/generation_state.h"
#include "backend/exec/execution_graph.h"
#include "support/error.h"

namespace qm {

// `uastHybridStatement` when both `hybridFallback` and `nativeDirect` are
// set, else `uastStatementCore`.
Error uastStatement(targetGen& g, const uastExecutionGraph& graph, int64_t id);

// True when the error text contains "DIRECT_NATIVE_UNAVAILABLE", "unsupported
// UAST", "has no direct" or "no native".
bool hybridFallbackEligible(const Error& err);

// The retry protocol around one statement, over `uastStatementCore`.
Error uastHybridStatement(targetGen& g, const uastExecutionGraph& graph, int64_t id);

// Writes one statement of a generation.
using statementWriter = std::function<Error(targetGen&, const uastExecutionGraph&, int64_t)>;

// The retry protocol over the statement writer `core`: a checkpoint; the
// native attempt with `hybridFallback` clear (nested statements then reach
// `core` directly, so the whole statement is one attempt); on an error the
// checkpoint is restored, and an eligible refusal is written again in the
// runtime form (`nativeDirect` clear, `runtimeUsed` set). A failed runtime
// attempt restores the checkpoint once more and its error is returned; an
// ineligible error is returned after the restore. The names a statement
// written in runtime form binds hold runtime values from then on
// (`runtimeHeld`): a later statement that reads or binds one of them is
// written in runtime form without a native attempt.
Error hybridRetry(targetGen& g, const uastExecutionGraph& graph, int64_t id, const statementWriter& core);

}  // namespace qm
