/*
 * Marshals a semantic document to JSON, reconciling the universal AST of a standard document first
 * and writing any other document as it stands.
 */
#include "backend/semantic/semantic_document.h"

namespace qm {

bool IsStandardSemanticDocument(const SemanticDocumentWire& document) {
  return document.SchemaVersion == kSemanticDocumentSchemaVersion && document.Schema == kSemanticDocumentSchema;
}

Result<std::string> MarshalSemanticDocument(const SemanticDocument& document) {
  return json::Marshal(document);
}

}  // namespace qm

void qm::json::Codec<qm::SemanticDocument, void>::Write(Writer& w, const qm::SemanticDocument& document) {
  if (!qm::IsStandardSemanticDocument(document)) {
    Encode(w, static_cast<const qm::SemanticDocumentWire&>(document));
    return;
  }
  // The document is const, so reconciling works on a copy; if it fails, the writer gets the error
  // and nothing is encoded.
  qm::SemanticDocument copy = document;
  if (qm::Error err = qm::reconcileUniversalAST(copy)) {
    w.Fail(err);
    return;
  }
  Encode(w, static_cast<const qm::SemanticDocumentWire&>(copy));
}
