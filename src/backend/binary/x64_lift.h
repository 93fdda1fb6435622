// Straight-line lifting: the value a run of x86-64 instructions leaves in rax
// at its first "ret", as an expression over integer literals. Values flow
// through the sixteen general registers, the rbp-based frame slots and a
// push/pop stack; branches, calls, compares and SSE are refused.
#pragma once

#include <cstddef>
#include <memory>

#include "backend/binary/x64.h"
#include "backend/model/program.h"
#include "backend/model/statement.h"
#include "support/result.h"

namespace qm {

// Bounds on one lifted expression, counted as a tree (a value used twice
// counts twice).
inline constexpr std::size_t kMaxLiftedNodes = 65536;
inline constexpr std::size_t kMaxLiftedDepth = 512;

// The lifted body: a block holding exactly one return of rax's value.
Result<std::unique_ptr<BlockStmt>> liftStraightLineX64Body(const x64Program& program);

// The lifted body as a program (eager evaluation order).
Result<std::shared_ptr<SemanticProgram>> liftStraightLineX64(const x64Program& program);

}  // namespace qm
