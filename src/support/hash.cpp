#include "support/hash.h"

#include <algorithm>

#include <openssl/evp.h>
#include <openssl/sha.h>

#include "support/fault.h"
#include "support/format.h"
#include "support/sha256_stream.h"

namespace qm {

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

int Base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

Error CorruptBase64(std::size_t offset) {
  return Errorf("illegal base64 data at input byte %d", static_cast<unsigned long long>(offset));
}

}  // namespace

// The digest is OpenSSL's SHA-256 block function called directly: the
// EVP interface would start the library on the first digest of a process
// (its configuration file, default provider and algorithm store), which
// costs more than all the hashing of a small request. The low-level calls
// are deprecated in favour of EVP, hence the pragmas.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

Sha256Stream::Sha256Stream() : context_(new SHA256_CTX) {
  if (SHA256_Init(static_cast<SHA256_CTX*>(context_)) != 1) Fault("sha256 digest unavailable");
}

Sha256Stream::~Sha256Stream() { delete static_cast<SHA256_CTX*>(context_); }

void Sha256Stream::Update(std::string_view data) {
  if (data.empty()) return;
  if (SHA256_Update(static_cast<SHA256_CTX*>(context_), data.data(), data.size()) != 1) Fault("sha256 digest failed");
}

std::string Sha256Stream::FinishRaw() {
  std::string out(SHA256_DIGEST_LENGTH, '\0');
  if (SHA256_Final(reinterpret_cast<unsigned char*>(out.data()), static_cast<SHA256_CTX*>(context_)) != 1) {
    Fault("sha256 digest failed");
  }
  return out;
}

std::string Sha256Raw(std::string_view data) {
  SHA256_CTX context;
  std::string out(SHA256_DIGEST_LENGTH, '\0');
  if (SHA256_Init(&context) != 1 || SHA256_Update(&context, data.data(), data.size()) != 1 ||
      SHA256_Final(reinterpret_cast<unsigned char*>(out.data()), &context) != 1) {
    Fault("sha256 digest failed");
  }
  return out;
}

#pragma GCC diagnostic pop

std::string Sha256Hex(std::string_view data) { return HexEncode(Sha256Raw(data)); }

std::string HexEncode(std::string_view data) {
  std::string out;
  out.reserve(data.size() * 2);
  for (unsigned char c : data) {
    out.push_back(kHexDigits[c >> 4]);
    out.push_back(kHexDigits[c & 0xF]);
  }
  return out;
}

Result<std::string> HexDecode(std::string_view hex) {
  std::string out;
  out.reserve(hex.size() / 2);
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    int hi = HexValue(hex[i]);
    if (hi < 0) return Errorf("invalid hex byte %q at offset %d", Rune{static_cast<unsigned char>(hex[i])}, static_cast<unsigned long long>(i));
    if (i + 1 >= hex.size()) return Error::New("odd length hex string");
    int lo = HexValue(hex[i + 1]);
    if (lo < 0) {
      return Errorf("invalid hex byte %q at offset %d", Rune{static_cast<unsigned char>(hex[i + 1])},
                    static_cast<unsigned long long>(i + 1));
    }
    out.push_back(static_cast<char>((hi << 4) | lo));
  }
  return out;
}

std::string Base64Encode(std::string_view data) {
  std::string out((data.size() + 2) / 3 * 4, '\0');
  // EVP_EncodeBlock takes an int length: encode in whole groups of 3 bytes.
  constexpr std::size_t kChunk = 3 * 1024 * 1024;
  std::size_t written = 0;
  std::string tail;
  for (std::size_t i = 0; i < data.size(); i += kChunk) {
    std::size_t n = std::min(kChunk, data.size() - i);
    // Room for the terminating zero that EVP_EncodeBlock writes.
    tail.resize((n + 2) / 3 * 4 + 1);
    int m = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(tail.data()),
                            reinterpret_cast<const unsigned char*>(data.data() + i), static_cast<int>(n));
    out.replace(written, static_cast<std::size_t>(m), tail, 0, static_cast<std::size_t>(m));
    written += static_cast<std::size_t>(m);
  }
  return out;
}

Result<std::string> Base64Decode(std::string_view text) {
  if (text.size() % 4 != 0) {
    // Point at the first byte of the incomplete group.
    return CorruptBase64(text.size() / 4 * 4);
  }
  std::string out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    int v[4];
    int pad = 0;
    for (int k = 0; k < 4; ++k) {
      char c = text[i + k];
      if (c == '=' && last && k >= 2) {
        // Padding only closes the final group: "xx==" or "xxx=".
        if (k == 2 && text[i + 3] != '=') return CorruptBase64(i + 2);
        v[k] = 0;
        ++pad;
        continue;
      }
      if (pad > 0) return CorruptBase64(i + k);
      v[k] = Base64Value(c);
      if (v[k] < 0) return CorruptBase64(i + k);
    }
    uint32_t bits = (static_cast<uint32_t>(v[0]) << 18) | (static_cast<uint32_t>(v[1]) << 12) |
                    (static_cast<uint32_t>(v[2]) << 6) | static_cast<uint32_t>(v[3]);
    // The bits the padding hides must be zero (canonical encoding only).
    if (pad == 2 && (bits & 0xFFFF) != 0) return CorruptBase64(i + 1);
    if (pad == 1 && (bits & 0xFF) != 0) return CorruptBase64(i + 2);
    out.push_back(static_cast<char>((bits >> 16) & 0xFF));
    if (pad < 2) out.push_back(static_cast<char>((bits >> 8) & 0xFF));
    if (pad < 1) out.push_back(static_cast<char>(bits & 0xFF));
  }
  return out;
}

}  // namespace qm
