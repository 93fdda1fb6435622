// Operator lowering over runtime values: unary operators, the logical
// connectives, conditional values and the snapshot of a loop's iterable,
// each written with the target's truth call and boolean wrapper where the
// operands are values of the compatibility runtime.
#pragma once

#include <string>
#include <string_view>

#include "backend/codegen/generation_state.h"
#include "matrix/matrix.h"
#include "support/result.h"

namespace qm {

// The 6 x 4 rule matrix (operators by lowering rules), built afresh.
matrixir::Matrix expressionRuleMatrix();

// "+", "-", "!", "^" and "~" over a runtime operand; any other operator fails
// with "unmodeled unary operator %q".
Result<std::string> lowerUnary(const targetGen& g, std::string_view op, std::string_view a);

// "||" (a disjunction) or any other text (a conjunction) over two runtime
// operands, in the target's boolean wrapper.
std::string lowerLogical(const targetGen& g, std::string_view op, std::string_view a, std::string_view b);

// One expression that evaluates only the chosen branch. The condition goes
// through the target's truth call in the runtime form; in the native form
// (`g.nativeDirect`) it is tested as it is.
std::string conditionalValue(const targetGen& g, std::string_view condition, std::string_view yes,
                             std::string_view no);

// A call of the generation's snapshot helper (registered once) on the
// iterable; "target %s has no iteration snapshot projection" for a target
// without one.
Result<std::string> snapshotIteration(targetGen& g, std::string_view value);

}  // namespace qm
