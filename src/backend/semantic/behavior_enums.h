// The closed value sets of the semantic behaviour axes (how an operation,
// a scope or a binding behaves) and the check of one value against its axis.
// Built once at start-up, read-only afterwards.
#pragma once

#include <string_view>
#include <vector>

#include "support/error.h"

namespace qm {

// One axis with its allowed values; every axis also allows "source_defined"
// and "unknown", listed last.
struct SemanticBehaviorAxis {
  std::string_view Name;
  std::vector<std::string_view> Values;
};

// The 21 axes: 1-13 describe an operation or node, 14-18 a scope, 19-21 a
// binding, in that order.
const std::vector<SemanticBehaviorAxis>& semanticBehaviorEnums();

// The axis of that name, or null.
const SemanticBehaviorAxis* semanticBehaviorAxis(std::string_view axis);

// An empty value passes without looking at the axis; an unknown axis fails
// with "unknown semantic behavior axis %q", a value outside the axis's set
// (exact, case-sensitive comparison) with "invalid %s semantic value %q".
Error validateSemanticBehaviorEnum(std::string_view axis, std::string_view value);

}  // namespace qm
