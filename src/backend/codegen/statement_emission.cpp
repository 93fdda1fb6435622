// Stand-in bodies until statement emission is written.
#include "backend/codegen/statement_emission.h"

#include "support/format.h"

namespace qm {

// Leaves the generator untouched and reports the node id, so the caller must pass the error on.
Error uastStatementCore(targetGen&, const uastExecutionGraph&, int64_t id) {
  return Errorf("statement emission of node %d is not available", id);
}

Error uastStatementBody(targetGen&, const uastExecutionGraph&, int64_t id) {
  return Errorf("statement emission of node %d is not available", id);
}

// Has its own wording, which tells a failed switch from another statement.
Error uastSwitchStatement(targetGen&, const uastExecutionGraph&, int64_t id) {
  return Errorf("switch emission of node %d is not available", id);
}

}  // namespace qm
