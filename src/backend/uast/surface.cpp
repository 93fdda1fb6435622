/*
 * Packs source text into a surface and reads it back under checks. Reading picks the gzip or the
 * Base64 member, decodes it, inflates it if packed, then compares first the length and last the
 * digest, so bytes leave here only when both agree. The inflater may hand back one byte more than
 * its limit, and it is the caller's length comparison that turns this excess into an error.
 */
#include "backend/uast/surface.h"

#include <zlib.h>

#include <algorithm>
#include <climits>

#include "support/format.h"
#include "support/hash.h"

namespace qm {

// Length and digest are taken over the raw source, not over its Base64 text. The gzip member stays
// empty, which sends a later read down the Base64 path.
UniversalASTSurface NewUniversalASTSurface(std::string_view language, std::string_view source) {
  UniversalASTSurface surface;
  surface.Language = std::string(language);
  surface.Encoding = "utf-8";
  surface.SHA256 = Sha256Hex(source);
  surface.ByteLength = static_cast<int64_t>(source.size());
  surface.BytesBase64 = Base64Encode(source);
  return surface;
}

Result<uint64_t> gunzipBounded(std::string_view data, int64_t limit, std::string* out) {
  // Without this clamp a limit of -2 would become a cap near the top of the unsigned range.
  if (limit < 0) limit = 0;
  // The spare byte does two jobs. With limit 10 the cap is 11: a 10-byte stream leaves the loop
  // running until its trailer is checked and the input is used up, while a 12-byte stream stops at
  // 11, which no longer equals 10.
  const uint64_t cap = static_cast<uint64_t>(limit) + 1;
  if (out != nullptr) out->clear();
  if (data.empty()) return Error::New("gzip: empty stream");
  z_stream zs{};
  // 16 + MAX_WBITS: a gzip header and trailer around the deflate data.
  if (inflateInit2(&zs, 16 + MAX_WBITS) != Z_OK) return Error::New("gzip: cannot start the inflater");
  struct Guard {
    z_stream* zs;
    ~Guard() { inflateEnd(zs); }
  } guard{&zs};

  constexpr std::size_t kChunk = 64 * 1024;
  std::string scratch;  // output room when the bytes are only counted
  if (out == nullptr) scratch.resize(kChunk);
  uint64_t produced = 0;
  const auto* next = reinterpret_cast<const Bytef*>(data.data());
  std::size_t left = data.size();
  bool member_done = false;
  while (produced < cap) {
    if (member_done) {
      if (left == 0) break;  // every member read
      if (inflateReset(&zs) != Z_OK) return Error::New("gzip: cannot restart the inflater");
      member_done = false;
    }
    // Never zero inside the loop. For a cap of 70001 the rooms can be 65536 and then 4465.
    const std::size_t room = static_cast<std::size_t>(std::min<uint64_t>(kChunk, cap - produced));
    char* dest = scratch.data();
    if (out != nullptr) {
      // The pointer is taken after the resize, which may move the buffer. The unwritten tail is
      // cut off again after the inflate call, so the string's size stays equal to `produced`.
      out->resize(out->size() + room);
      dest = out->data() + out->size() - room;
    }
    // zlib counts input in a uInt, so longer data goes in by slices and `left` keeps the
    // remainder.
    const std::size_t in_step = std::min<std::size_t>(left, UINT_MAX);
    zs.next_in = const_cast<Bytef*>(next);
    zs.avail_in = static_cast<uInt>(in_step);
    zs.next_out = reinterpret_cast<Bytef*>(dest);
    zs.avail_out = static_cast<uInt>(room);
    const int rc = inflate(&zs, Z_NO_FLUSH);
    const std::size_t consumed = in_step - zs.avail_in;
    const std::size_t written = room - zs.avail_out;
    next += consumed;
    left -= consumed;
    produced += written;
    if (out != nullptr) out->resize(out->size() - zs.avail_out);
    if (rc == Z_STREAM_END) {
      member_done = true;
    } else if (rc == Z_BUF_ERROR || (rc == Z_OK && consumed == 0 && written == 0)) {
      // There was output room, so a step without progress means the input ran out before the
      // member ended.
      return Error::New("gzip: unexpected end of stream");
    } else if (rc != Z_OK) {
      return Errorf("gzip: %s", zs.msg != nullptr ? std::string(zs.msg) : std::string("corrupt stream"));
    }
  }
  return produced;
}

Result<std::string> UniversalASTSurfaceBytes(const UniversalASTSurface* surface) {
  if (surface == nullptr) return Error::New("missing source surface");
  const int64_t declared = surface->ByteLength;
  std::string bytes;
  if (!surface->BytesGzipBase64.empty()) {
    auto packed = Base64Decode(surface->BytesGzipBase64);
    if (!packed.ok()) return Errorf("source surface bytes: %w", packed.error());
    // A declared length past the bound can never be met: the stream is then
    // only counted (up to the bound), so its errors still come first.
    const bool keep = declared >= 0 && declared <= kMaxUniversalSurfaceBytes;
    const int64_t limit = keep ? declared : kMaxUniversalSurfaceBytes;
    auto inflated = gunzipBounded(*packed, limit, keep ? &bytes : nullptr);
    if (!inflated.ok()) return Errorf("source surface bytes: %w", inflated.error());
    // Nothing was kept in `bytes`, so there is no content to compare.
    if (!keep) return Error::New("source surface byte length mismatch");
  } else {
    auto decoded = Base64Decode(surface->BytesBase64);
    if (!decoded.ok()) return Errorf("source surface bytes: %w", decoded.error());
    bytes = std::move(*decoded);
  }
  if (declared < 0 || static_cast<int64_t>(bytes.size()) != declared) {
    return Error::New("source surface byte length mismatch");
  }
  if (Sha256Hex(bytes) != surface->SHA256) return Error::New("source surface digest mismatch");
  return bytes;
}

}  // namespace qm
