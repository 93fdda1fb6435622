// How a target's native form gives an integer of the source held as a
// double without the negative zero its double arithmetic may leave (-5 / 7
// truncated, -3 * 0, -x of 0 are -0.0 as doubles, 0 as the source's
// integers): adding a positive zero, which IEEE arithmetic makes +0 and
// keeps every other value. One member of a target's descriptor.
#pragma once

#include <string_view>

namespace qm::targets {

struct SignedZeroForms {
  // $1 the value. Empty where the native form holds such an integer in an
  // integer type of its own, which has no negative zero (Python's int).
  std::string_view integerZero;
};

}  // namespace qm::targets
