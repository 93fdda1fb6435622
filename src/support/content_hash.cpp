#include "support/content_hash.h"

#include <cstring>

namespace qm {

namespace {

constexpr uint64_t kP1 = 0x9E3779B185EBCA87ULL;
constexpr uint64_t kP2 = 0xC2B2AE3D27D4EB4FULL;
constexpr uint64_t kP3 = 0x165667B19E3779F9ULL;
constexpr uint64_t kP4 = 0x85EBCA77C2B2AE63ULL;
constexpr uint64_t kQ1 = 0xD6E8FEB86659FD93ULL;
constexpr uint64_t kQ2 = 0xA0761D6478BD642FULL;
constexpr uint64_t kQ3 = 0xE7037ED1A0B428DBULL;

inline uint64_t rotl(uint64_t x, int r) { return (x << r) | (x >> (64 - r)); }

inline uint64_t load64(const unsigned char* p) {
  uint64_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

// Spreads every bit of `h` over the whole word.
inline uint64_t avalanche(uint64_t h) {
  h ^= h >> 33;
  h *= kP2;
  h ^= h >> 29;
  h *= kP3;
  h ^= h >> 32;
  return h;
}

// One half of the result from four lanes and the length.
uint64_t fold(const uint64_t* lanes, uint64_t length, uint64_t seed) {
  uint64_t h = seed ^ (length * kP1);
  for (int i = 0; i < 4; ++i) {
    h ^= avalanche(lanes[i] + static_cast<uint64_t>(i) * kQ3);
    h = rotl(h, 27) * kP1 + kP4;
  }
  return avalanche(h);
}

}  // namespace

ContentHash128::ContentHash128()
    : lanes_{kP1 + kP2, kP2, 0, 0 - kP1, kQ1, kQ2 ^ kP3, kQ3, 0 - kQ1} {}

void ContentHash128::block(const unsigned char* p) {
  for (int i = 0; i < 4; ++i) {
    const uint64_t w = load64(p + 8 * i);
    lanes_[i] = rotl(lanes_[i] + w * kP2, 31) * kP1;
    lanes_[4 + i] = rotl(lanes_[4 + i] ^ (w * kQ2), 27) * kQ1 + kQ3;
  }
}

void ContentHash128::Update(std::string_view data) {
  const auto* p = reinterpret_cast<const unsigned char*>(data.data());
  std::size_t n = data.size();
  length_ += n;
  if (pending_size_ > 0) {
    const std::size_t take = n < kBlock - pending_size_ ? n : kBlock - pending_size_;
    std::memcpy(pending_ + pending_size_, p, take);
    pending_size_ += take;
    p += take;
    n -= take;
    if (pending_size_ < kBlock) return;
    block(pending_);
    pending_size_ = 0;
  }
  for (; n >= kBlock; p += kBlock, n -= kBlock) block(p);
  if (n > 0) std::memcpy(pending_, p, n);
  pending_size_ = n;
}

std::string ContentHash128::Finish() {
  // The last partial block goes in padded with zeros; the length in the
  // fold keeps a text apart from itself with zeros appended.
  if (pending_size_ > 0) {
    std::memset(pending_ + pending_size_, 0, kBlock - pending_size_);
    block(pending_);
    pending_size_ = 0;
  }
  const uint64_t halves[2] = {fold(lanes_, length_, kQ2), fold(lanes_ + 4, length_, kP3)};
  return std::string(reinterpret_cast<const char*>(halves), sizeof halves);
}

}  // namespace qm
