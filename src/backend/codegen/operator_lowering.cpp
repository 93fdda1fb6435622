// Stand-in bodies until the operator lowerings are written.
#include "backend/codegen/operator_lowering.h"

#include "support/format.h"

namespace qm {

matrixir::Matrix expressionRuleMatrix() { return {}; }

// Fails for every operator; the message names the operator and the target, not the operand.
Result<std::string> lowerUnary(const targetGen& g, std::string_view op, std::string_view) {
  return Errorf("unary lowering of %q for target %s is not available", op, g.target);
}

// Puts `op` between the operands as given: x, && and y make `(x && y)`.
std::string lowerLogical(const targetGen&, std::string_view op, std::string_view a, std::string_view b) {
  return Sprintf("(%s %s %s)", a, op, b);
}

// The outer parentheses let the conditional stand as one operand: c, a and b make `(c ? a : b)`.
std::string conditionalValue(const targetGen&, std::string_view condition, std::string_view yes,
                             std::string_view no) {
  return Sprintf("(%s ? %s : %s)", condition, yes, no);
}

Result<std::string> snapshotIteration(targetGen& g, std::string_view) {
  return Errorf("target %s has no iteration snapshot projection", g.target);
}

}  // namespace qm
