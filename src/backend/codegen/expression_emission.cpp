// Stand-in bodies until expression emission is written.
#include "backend/codegen/expression_emission.h"

#include "support/format.h"

namespace qm {

// Takes one nesting level for the guard's lifetime. The limit is tested before the increment, so
// depth never passes kMaxEmissionNesting through a guard; at the limit the error is stored and
// depth stays as it was.
EmissionDepthGuard::EmissionDepthGuard(targetGen& g, int64_t id) : g_(g) {
  if (g_.depth >= kMaxEmissionNesting) {
    error_ = Errorf("target text nesting deeper than %d levels at node %d", kMaxEmissionNesting, id);
    return;
  }
  ++g_.depth;
}

EmissionDepthGuard::~EmissionDepthGuard() {
  // A guard that stored an error took no level, so it must give none back; otherwise depth would
  // fall below the number of live guards.
  if (!error_) --g_.depth;
}

Result<std::string> uastExpression(targetGen&, const uastExecutionGraph&, int64_t id) {
  return Errorf("expression emission of node %d is not available", id);
}

Result<std::vector<std::string>> uastArguments(targetGen&, const uastExecutionGraph&, int64_t id) {
  return Errorf("argument emission of node %d is not available", id);
}

Result<std::string> uastAggregateExpression(targetGen&, const uastExecutionGraph&, int64_t id) {
  return Errorf("aggregate emission of node %d is not available", id);
}

std::string uastBindingDeclarationName(const uastExecutionGraph*, int64_t) { return ""; }

// False for every node, so no caller can treat an expression as free of effects on this answer.
bool uastEffectFree(const targetGen&, const uastExecutionGraph&, int64_t) { return false; }

std::string targetNaNLiteral(std::string_view) { return "NaN"; }
std::string targetInfLiteral(std::string_view) { return "Inf"; }

}  // namespace qm
