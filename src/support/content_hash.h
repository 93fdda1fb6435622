// A fast 128-bit hash fed in pieces, for telling states of one value apart
// inside the process (a cache key): not cryptographic, never stored or sent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qm {

// The hash of all pieces in order is the hash of their concatenation, so a
// long text need never be held whole. Eight 64-bit lanes take the input 32
// bytes at a time, each lane by a step that is one-to-one in the lane, in
// two families of four with unrelated constants; the two halves of the
// result come from the two families. About one instruction a byte, against
// some thirty for SHA-256 without the processor's SHA instructions.
class ContentHash128 {
 public:
  ContentHash128();
  void Update(std::string_view data);
  // The 16 raw bytes of the hash; the stream is spent afterwards.
  std::string Finish();

 private:
  static constexpr std::size_t kBlock = 32;
  void block(const unsigned char* p);
  uint64_t lanes_[8];
  unsigned char pending_[kBlock];
  std::size_t pending_size_ = 0;
  uint64_t length_ = 0;
};

}  // namespace qm
