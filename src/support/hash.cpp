#include "support/hash.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include <openssl/evp.h>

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

// SHA-256 computed here rather than through libcrypto: OpenSSL's first
// digest of a process starts its library (the configuration file, the
// default provider, the algorithm store), which cost more than the rest of
// a small request's hashing together. The digests are the same.
constexpr std::array<uint32_t, 64> kRoundConstants = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

constexpr std::array<uint32_t, 8> kInitialState = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                                   0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

constexpr uint32_t rotr(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

// One 64-byte block into the state.
void compressBlock(std::array<uint32_t, 8>& state, const unsigned char* block) {
  uint32_t w[64];
  for (int i = 0; i < 16; ++i) {
    w[i] = (uint32_t{block[4 * i]} << 24) | (uint32_t{block[4 * i + 1]} << 16) | (uint32_t{block[4 * i + 2]} << 8) |
           uint32_t{block[4 * i + 3]};
  }
  for (int i = 16; i < 64; ++i) {
    const uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
    const uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
    w[i] = w[i - 16] + s0 + w[i - 7] + s1;
  }
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
  for (int i = 0; i < 64; ++i) {
    const uint32_t t1 = h + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) + kRoundConstants[i] + w[i];
    const uint32_t t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
    h = g;
    g = f;
    f = e;
    e = d + t1;
    d = c;
    c = b;
    b = a;
    a = t1 + t2;
  }
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
  state[4] += e;
  state[5] += f;
  state[6] += g;
  state[7] += h;
}

}  // namespace

std::string Sha256Raw(std::string_view data) {
  Sha256Stream sha;
  sha.Update(data);
  return sha.FinishRaw();
}

std::string Sha256Hex(std::string_view data) { return HexEncode(Sha256Raw(data)); }

Sha256Stream::Sha256Stream() : state_(kInitialState) {}

void Sha256Stream::Update(std::string_view data) {
  const auto* in = reinterpret_cast<const unsigned char*>(data.data());
  std::size_t left = data.size();
  length_ += left;
  if (pending_ > 0) {
    const std::size_t take = std::min(left, block_.size() - pending_);
    std::copy_n(in, take, block_.data() + pending_);
    pending_ += take;
    in += take;
    left -= take;
    if (pending_ < block_.size()) return;
    compressBlock(state_, block_.data());
    pending_ = 0;
  }
  for (; left >= block_.size(); in += block_.size(), left -= block_.size()) compressBlock(state_, in);
  std::copy_n(in, left, block_.data());
  pending_ = left;
}

std::string Sha256Stream::FinishRaw() {
  // The message is padded with one bit, zeros, and its length in bits (a
  // big-endian 64-bit number ending a block).
  const uint64_t bits = static_cast<uint64_t>(length_) * 8;
  block_[pending_++] = 0x80;
  if (pending_ > block_.size() - 8) {
    std::fill(block_.begin() + static_cast<std::ptrdiff_t>(pending_), block_.end(), 0);
    compressBlock(state_, block_.data());
    pending_ = 0;
  }
  std::fill(block_.begin() + static_cast<std::ptrdiff_t>(pending_), block_.end() - 8, 0);
  for (int i = 0; i < 8; ++i) block_[block_.size() - 1 - static_cast<std::size_t>(i)] = static_cast<unsigned char>(bits >> (8 * i));
  compressBlock(state_, block_.data());
  std::string out(32, '\0');
  for (std::size_t i = 0; i < state_.size(); ++i) {
    for (int k = 0; k < 4; ++k) out[4 * i + static_cast<std::size_t>(k)] = static_cast<char>(state_[i] >> (24 - 8 * k));
  }
  return out;
}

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
