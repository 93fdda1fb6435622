#include "backend/uast/semantic_document.h"

#include "backend/uast/document.h"
#include "support/format.h"

namespace qm {

Result<std::string> MarshalSemanticDocument(const SemanticDocument& document) { return json::Marshal(document); }

Result<SemanticDocument> Document(SemanticProgram* program) {
  if (program == nullptr) return Error::New("missing semantic program");
  if (program->UniversalAST) return SemanticDocumentFromUniversalAST(program->UniversalAST.get());
  if (!program->Body) return Error::New("missing semantic program body");
  if (program->Evaluation != "lazy_demand" && program->Evaluation != "eager_left_to_right") {
    return Errorf("unknown evaluation contract %q", program->Evaluation);
  }
  return Error::New("semantic document conversion of a statement tree is not available");
}

}  // namespace qm

void qm::json::Codec<qm::SemanticDocument, void>::Write(Writer& w, const qm::SemanticDocument& document) {
  if (!qm::IsStandardSemanticDocument(document)) {
    Encode(w, static_cast<const qm::SemanticDocumentWire&>(document));
    return;
  }
  qm::SemanticDocument copy = document;
  if (qm::Error err = qm::reconcileUniversalAST(copy)) {
    w.Fail(err);
    return;
  }
  Encode(w, static_cast<const qm::SemanticDocumentWire&>(copy));
}
