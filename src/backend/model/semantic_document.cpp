#include "backend/model/semantic_document.h"

namespace qm {

bool IsStandardSemanticDocument(const SemanticDocumentWire& document) {
  return document.SchemaVersion == kSemanticDocumentSchemaVersion && document.Schema == kSemanticDocumentSchema;
}

}  // namespace qm

QM_JSON_INSTANTIATE(qm::UniversalASTReference);
QM_JSON_INSTANTIATE(qm::UniversalASTNode);
QM_JSON_INSTANTIATE(qm::UniversalASTRelation);
QM_JSON_INSTANTIATE(qm::UniversalASTSurface);
QM_JSON_INSTANTIATE(qm::UniversalASTDocument);

QM_JSON_INSTANTIATE(qm::SemanticDocumentWire);
