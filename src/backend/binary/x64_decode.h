// Decoder for a fixed subset of x86-64 machine code: frame setup and
// teardown, moves, integer arithmetic and logic, shifts by CL, division,
// compares and tests, direct and indirect calls, direct jumps, a few scalar
// double SSE2 instructions, NOP, INT3 and UD2.
#pragma once

#include <cstdint>
#include <string_view>

#include "backend/binary/x64.h"
#include "support/result.h"

namespace qm {

// Sweeps `code` from its first byte to its last. Every branch target gets the
// label "L_<hex of base + offset>"; a target that starts a decoded
// instruction also gets a "label" pseudo-instruction in front of it. The
// result is classified, reachability included. Any byte sequence outside the
// subset, or more than kMaxX64Instructions instructions, fails the whole
// input; nothing outside `code` is read.
Result<x64Program> decodeX64(std::string_view code, uint64_t base);

}  // namespace qm
