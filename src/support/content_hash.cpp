/*
 * Streams text through an xxHash state that the object owns: made and reset on construction, fed
 * by Update, read out by Finish.
 */
#include "support/content_hash.h"

#include <new>

#include <xxhash.h>

namespace qm {

void ContentHash128::Release::operator()(XXH3_state_s* state) const { XXH3_freeState(state); }

ContentHash128::ContentHash128() : state_(XXH3_createState()) {
  if (!state_) throw std::bad_alloc();
  XXH3_128bits_reset(state_.get());
}

ContentHash128::~ContentHash128() = default;

void ContentHash128::Update(std::string_view data) {
  if (!data.empty()) XXH3_128bits_update(state_.get(), data.data(), data.size());
}

std::string ContentHash128::Finish() {
  XXH128_canonical_t canonical;
  // The canonical form is big-endian, so the bytes do not depend on the machine's byte order.
  XXH128_canonicalFromHash(&canonical, XXH3_128bits_digest(state_.get()));
  return std::string(reinterpret_cast<const char*>(canonical.digest), sizeof canonical.digest);
}

}  // namespace qm
