// The parts of a switch node as every writer of a switch reads them: its
// clauses, each clause's patterns and body, and whether a clause leaves the
// switch before its end.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "backend/exec/execution_graph.h"
#include "support/error.h"

namespace qm {

// The clauses of switch node `id` in the order written: the cases, and the
// default clause where there is one.
struct switchClauses {
  std::vector<int64_t> cases;
  std::optional<int64_t> defaultClause;
};
switchClauses switchClausesOf(const uastExecutionGraph& graph, int64_t id);

// The patterns a case clause tests, in order (at least one).
Result<std::vector<int64_t>> switchClausePatterns(const uastExecutionGraph& graph, int64_t clause);

// The body of a clause: its "body" child, else its "statement" child.
Result<std::optional<int64_t>> switchClauseBody(const uastExecutionGraph& graph, int64_t clause);

// Whether a clause body leaves the switch before its end: a break of this
// switch (not one of a loop or switch inside the clause, nor a function's)
// other than one standing last in the body.
bool switchClauseBreaksEarly(const uastExecutionGraph& graph, int64_t body);

}  // namespace qm
