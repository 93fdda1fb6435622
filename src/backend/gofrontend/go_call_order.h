// The order in which helper functions are defined: callees first. The call
// graph has one row and column per function (in declaration order); entry
// (i, j) is set when function i calls function j.
#pragma once

#include <cstddef>
#include <vector>

#include "matrix/matrix.h"

namespace qm {

// Depth-first post-order over the call graph: functions are visited in
// ascending index, callees of a function in ascending index, and each
// function is placed after every callee that is not already on the current
// path (recursion and cycles add no constraint). Runs on an explicit stack.
std::vector<size_t> goCallOrder(const matrix::SparseMatrix& graph);

}  // namespace qm
