// Statement emission: one statement node of the execution graph written as
// lines of target source into the generation's body (declarations,
// conditionals, loops, blocks, jumps, returns, function definitions,
// assignments, expression statements, switches).
#pragma once

#include <cstdint>
#include <vector>

#include "backend/codegen/assembly/generation_state.h"
#include "backend/exec/execution_graph.h"
#include "support/error.h"

namespace qm {

// Writes the statement `id` (nested statements go through `uastStatement`).
// On an error what was written so far stays in the body; the caller drops
// the generation or restores a checkpoint.
Error uastStatementCore(targetGen& g, const uastExecutionGraph& graph, int64_t id);

// A "block" node's "statement" children one after the other through
// `uastStatement` (no braces, no indentation change); any other node as one
// statement. The first error is returned.
Error uastStatementBody(targetGen& g, const uastExecutionGraph& graph, int64_t id);

// Statements of one sequence (a program, a block, a body) one after the
// other through `uastStatement`; a name a nested body assigns and a later
// statement of the sequence names again is declared before that body.
Error uastStatementSequence(targetGen& g, const uastExecutionGraph& graph,
                            const std::vector<universalChild>& statements);

// A switch node as a brace block that evaluates the selector once into a
// temporary and tests the clauses with an if / else-if chain (cpp and csharp;
// every other target refuses).
Error uastSwitchStatement(targetGen& g, const uastExecutionGraph& graph, int64_t id);

}  // namespace qm
