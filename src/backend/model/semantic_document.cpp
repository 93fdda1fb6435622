#include "backend/model/semantic_document.h"

namespace qm {

bool IsStandardSemanticDocument(const SemanticDocumentWire& document) {
  return document.SchemaVersion == kSemanticDocumentSchemaVersion && document.Schema == kSemanticDocumentSchema;
}

}  // namespace qm
