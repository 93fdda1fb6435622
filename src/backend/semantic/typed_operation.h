// Typed integer operations in the semantic model: the recognition of the
// exact-integer capability and feature names.
#pragma once

#include <string_view>

namespace qm {

// True for "integer.operations.v1" and for the eight feature names
// "integer.int8.exact" ... "integer.uint64.exact"; compared exactly.
bool exactIntegerCapability(std::string_view feature);

}  // namespace qm
