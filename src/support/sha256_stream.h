// A SHA-256 fed in pieces.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qm {

// The digest of all pieces in order is the digest of their concatenation,
// so a long text need never be held whole.
class Sha256Stream {
 public:
  Sha256Stream();
  Sha256Stream(const Sha256Stream&) = delete;
  Sha256Stream& operator=(const Sha256Stream&) = delete;
  void Update(std::string_view data);
  // The 32 raw bytes of the digest; the stream is spent afterwards.
  std::string FinishRaw();

 private:
  std::array<uint32_t, 8> state_;
  std::array<unsigned char, 64> block_{};  // the bytes of a block not yet complete
  std::size_t pending_ = 0;                // how many of them
  std::size_t length_ = 0;                 // every byte fed so far
};

}  // namespace qm
