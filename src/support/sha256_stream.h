// A SHA-256 fed in pieces (OpenSSL libcrypto).
#pragma once

#include <string>
#include <string_view>

namespace qm {

// The digest of all pieces in order is the digest of their concatenation,
// so a long text need never be held whole.
class Sha256Stream {
 public:
  Sha256Stream();
  ~Sha256Stream();
  Sha256Stream(const Sha256Stream&) = delete;
  Sha256Stream& operator=(const Sha256Stream&) = delete;
  void Update(std::string_view data);
  // The 32 raw bytes of the digest; the stream is spent afterwards.
  std::string FinishRaw();

 private:
  void* context_;  // SHA256_CTX
};

}  // namespace qm
