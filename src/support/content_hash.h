// A fast 128-bit hash fed in pieces, for telling states of one value apart
// inside the process (a cache key): not cryptographic, never stored or sent.
// It is xxHash's XXH3 of 128 bits, streamed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

struct XXH3_state_s;

namespace qm {

// The hash of all pieces in order is the hash of their concatenation, so a
// long text need never be held whole. Many times cheaper a byte than
// SHA-256 without the processor's SHA instructions.
class ContentHash128 {
 public:
  ContentHash128();
  ~ContentHash128();
  ContentHash128(const ContentHash128&) = delete;
  ContentHash128& operator=(const ContentHash128&) = delete;
  void Update(std::string_view data);
  // The 16 raw bytes of the hash (high half first); the stream is spent
  // afterwards.
  std::string Finish();

 private:
  struct Release {
    void operator()(XXH3_state_s* state) const;
  };
  std::unique_ptr<XXH3_state_s, Release> state_;
};

}  // namespace qm
