#include "backend/lowering/lowering_clone.h"

#include "support/hash.h"
#include "support/json.h"

namespace qm {

Result<UniversalASTDocument> cloneUniversalASTForLowering(const UniversalASTDocument* document) {
  if (document == nullptr) return Error::New("missing universal AST");
  QM_TRY_ASSIGN(std::string text, json::Marshal(*document));
  UniversalASTDocument copy;
  QM_TRY(json::Unmarshal(text, copy));
  return copy;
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
