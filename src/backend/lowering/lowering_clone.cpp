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
  auto text = json::Marshal(*document);
  return Sha256Hex(text.ok() ? *text : std::string());
}

Result<std::string> nativeUASTDigest(const UniversalASTDocument& document) {
  QM_TRY_ASSIGN(std::string text, json::Marshal(document));
  return Sha256Hex(text);
}

}  // namespace qm
