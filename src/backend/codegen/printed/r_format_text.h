// R's format of one number, format(x, nsmall = n): the number as R prints
// it (seven significant digits, fixed or scientific, as rDigitsText
// writes), and where the fixed form shows fewer than n digits after the
// point, the number written with n digits after it (format(2, nsmall = 2)
// is 2.00, format(1/3, nsmall = 9) 0.333333333); the scientific form, NaN
// and the infinities as printed. Each target's text defines its helper
// once, beside the one writing R's digits.
#pragma once

#include <optional>
#include <string>

#include "backend/codegen/assembly/generation_state.h"

namespace qm {

// The native expression of g.target giving R's format of the number
// `value` with at least `nsmall` (an integer expression) digits after the
// point; the helpers it calls are registered with `g`. No value for a
// target without the helper.
std::optional<std::string> rFormatText(targetGen& g, const std::string& value, const std::string& nsmall);

}  // namespace qm
