#include "backend/modules/sp_forms.h"

#include "backend/uast/semantic_json.h"

namespace qm {

Result<std::string> MarshalSemanticSP(SemanticProgram* program) {
  QM_TRY_ASSIGN(std::string semantic, MarshalSemanticJSON(program));
  (void)semantic;
  return Error::New("semantic SP writer is not available");
}

Result<std::shared_ptr<SemanticProgram>> ParseSemanticSP(std::string_view) {
  return Error::New("semantic SP reader is not available");
}

Result<std::shared_ptr<SemanticProgram>> ParseSemanticSPZ(std::string_view) {
  return Error::New("semantic SPZ2 reader is not available");
}

}  // namespace qm
