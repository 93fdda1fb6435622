#include "backend/lowering/lowering_clone.h"

#include "support/hash.h"
#include "support/json.h"

namespace qm {

Result<UniversalASTDocument> cloneUniversalASTForLowering(const UniversalASTDocument* document) {
  if (document == nullptr) return Error::New("missing universal AST");
  // A member-wise copy: the lists, maps and values are copied; the parts
  // held by shared pointers (type trees, type relations, source spans, the
  // surface, the feature model) are never changed in place once built, only
  // replaced, so the copy shares them. (Encoding the document and reading it
  // back made the same copy at several times the cost.)
  return UniversalASTDocument(*document);
}

std::string loweringDigest(const UniversalASTDocument* document) {
  if (document == nullptr) return Sha256Hex("null");
  // The fingerprint, not the JSON text: equal exactly where the texts are,
  // and without the number formatting and string escaping. It is written
  // in one buffer per thread, let go when one large document grew it.
  constexpr std::size_t kKeptBuffer = 4u << 20;
  thread_local std::string buffer;
  json::Writer writer = json::Writer::Fingerprint();
  writer.Reuse(std::move(buffer));
  json::Encode(writer, *document);
  const bool written = !std::move(writer).FinishInto(buffer);
  std::string digest = Sha256Hex(written ? std::string_view(buffer) : std::string_view());
  if (buffer.capacity() > kKeptBuffer) std::string().swap(buffer);
  return digest;
}

Result<std::string> nativeUASTDigest(const UniversalASTDocument& document) {
  QM_TRY_ASSIGN(std::string text, json::Marshal(document));
  return Sha256Hex(text);
}

}  // namespace qm
