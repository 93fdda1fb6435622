// The SPZ2 container: the SP text of a program packed by a byte-oriented
// LZ77 scheme behind the magic "SPZ2". Tokens follow the magic back to back:
// a byte L of 1..127 and L literal bytes, or a byte T of 0x80..0xFF and a
// two-byte distance D (high byte first) copying (T - 0x80) + 4 bytes from D
// bytes back (overlap allowed). No length field, checksum or end marker.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "backend/model/program.h"
#include "support/result.h"

namespace qm {

// The decoder refuses to produce more than this many bytes.
inline constexpr size_t kSPZMaxDecodedBytes = 268435456;

// Packs any bytes (greedy: one candidate per three-byte key, matches of 4 to
// 127 bytes within 65535 bytes back, literal runs of at most 127 bytes).
// The output depends only on the input. Positions are kept in a hashed
// table of at most `hashed_max_slots` slots (a power of two, at least 16),
// then in one slot per three-byte key; the bytes do not depend on the limit.
inline constexpr size_t kSPZHashedMaxSlots = size_t{1} << 23;
std::string encodeSPZ(std::string_view data, size_t hashed_max_slots = kSPZHashedMaxSlots);
// Unpacks a container: "spz: invalid header", "spz: truncated literal",
// "spz: truncated match", "spz: invalid offset", and "spz: decoded size above
// 268435456 bytes" before an append would pass the bound (`max_bytes`).
Result<std::string> decodeSPZ(std::string_view data, size_t max_bytes = kSPZMaxDecodedBytes);

// The container of the program's SP text.
Result<std::string> MarshalSemanticSPZ(SemanticProgram* program);
// Unpacks a container and reads the SP text (errors of both unchanged).
Result<std::shared_ptr<SemanticProgram>> ParseSemanticSPZ(std::string_view data);

}  // namespace qm
