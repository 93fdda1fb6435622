// Stand-in bodies until operation emission is written.
#include "backend/codegen/operation_emission.h"

#include "support/format.h"

namespace qm {

std::string canonicalOperationOperator(std::string_view op, std::string_view) { return std::string(op); }

// A success that holds an empty optional: a caller has to tell it apart from an error and from a
// written expression.
Result<std::optional<std::string>> uastCanonicalOperationExpression(targetGen&, const uastExecutionGraph&, int64_t) {
  return std::optional<std::string>();
}

// Signals nothing but an empty text, so a caller must test for that before using it.
std::string directNativeCall(std::string_view, std::string_view, const std::vector<std::string>&) { return ""; }

Result<std::string> uastTypedOperation(targetGen&, const uastExecutionGraph&, int64_t id) {
  return Errorf("typed operation node %d is not available", id);
}

}  // namespace qm
