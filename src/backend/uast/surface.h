// The source text a document carries: building a surface from source bytes,
// and reading the bytes back with their length and digest checked.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "backend/uast/document.h"
#include "support/result.h"

namespace qm {

// The most bytes a gzip surface member may inflate to. A surface is read from
// outside input, so a member is never inflated past its declared length plus
// one byte, and never kept past this bound, whatever it would expand to.
inline constexpr int64_t kMaxUniversalSurfaceBytes = int64_t{64} << 20;  // 64 MiB

// A surface for `source`: the language as given, "utf-8", the lower-case
// hexadecimal SHA-256, the byte count and the standard padded Base64.
UniversalASTSurface NewUniversalASTSurface(std::string_view language, std::string_view source);

// The source bytes of a surface: the gzip member when it is set, otherwise
// the Base64 member, checked against the declared length and digest.
// Errors: "missing source surface", "source surface bytes: %w", "source
// surface byte length mismatch", "source surface digest mismatch".
Result<std::string> UniversalASTSurfaceBytes(const UniversalASTSurface* surface);

// Inflates a gzip stream (one member or several in a row) into `out` (or only
// counts the bytes when `out` is null) and returns how many bytes it gave.
// It stops after `limit + 1` bytes, so a caller comparing lengths sees the
// excess without inflating the rest; memory never exceeds that either.
Result<uint64_t> gunzipBounded(std::string_view data, int64_t limit, std::string* out);

}  // namespace qm
