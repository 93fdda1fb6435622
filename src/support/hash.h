// Digests and encodings (OpenSSL libcrypto).
#pragma once

#include <string>
#include <string_view>

#include "support/result.h"

namespace qm {

// Lower-case hexadecimal SHA-256 of the bytes (64 characters).
std::string Sha256Hex(std::string_view data);
// The 32 raw bytes of the SHA-256 of the bytes.
std::string Sha256Raw(std::string_view data);

// Lower-case hexadecimal of the bytes.
std::string HexEncode(std::string_view data);
Result<std::string> HexDecode(std::string_view hex);

// Standard Base64 with padding.
std::string Base64Encode(std::string_view data);
// Refuses anything that is not standard padded Base64.
Result<std::string> Base64Decode(std::string_view text);

}  // namespace qm
