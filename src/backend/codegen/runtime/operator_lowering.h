// Operator lowering over runtime values: unary operators, the logical
// connectives, conditional values and the snapshot of a loop's iterable,
// each written with the target's truth call and boolean wrapper where the
// operands are values of the compatibility runtime.
#pragma once

#include <string>
#include <string_view>

#include "backend/codegen/assembly/generation_state.h"
#include "matrix/matrix.h"
#include "support/result.h"

namespace qm {

// The 6 x 4 rule matrix, built afresh: rows unary "+", unary "-", "!",
// "&&", "||" and bitwise not; columns sign (1 keep, -1 negate), logical not,
// connective (1 conjunction, -1 disjunction), bitwise complement.
matrixir::Matrix expressionRuleMatrix();

// The target's truth test of a runtime value, and a boolean as a runtime
// value ("(" b ")" where runtime booleans are plain booleans).
std::string truthCall(std::string_view target, std::string_view x);
std::string booleanValue(std::string_view target, std::string_view b);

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

// A call of the generation's snapshot helper on the iterable, which copies
// it into a fresh vector before the first round; the helper is recorded once
// per generation under "helper.iteration.snapshot". Fails with "target %s
// has no iteration snapshot projection" for r and unknown targets, recording
// nothing.
Result<std::string> snapshotIteration(targetGen& g, std::string_view value);

}  // namespace qm
