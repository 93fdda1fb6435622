// How a target writes a slice of a vector and a pointer's address and
// target (see native/member_slice.cpp): patterns for fillForm, one member of
// a target's descriptor.
#pragma once

#include <string_view>

namespace qm::targets {

struct SliceForms {
  // A slice: $1 the sliced value, $2 its start, $3 its end, $4 the step,
  // $5 and $6 "true" or "false" as the start and the end are given. A
  // given bound is `position` ($1 the bound), an absent one `absentStart`
  // or `absentEnd`. Empty `plain` or `stepped`: the target has no such
  // slice.
  std::string_view plain;
  std::string_view stepped;
  std::string_view position = "$1";
  std::string_view absentStart;
  std::string_view absentEnd;
  // The stepped slice is a loop of its own over the value (C++'s).
  bool steppedLoop = false;
  // A slice without both bounds is refused.
  bool boundsNeeded = false;

  // A pointer's address and its target: $1 the operand. Empty: the target
  // has no native pointer.
  std::string_view address;
  std::string_view dereference;
};

}  // namespace qm::targets
