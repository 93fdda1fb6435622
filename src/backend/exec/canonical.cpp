#include "backend/exec/canonical.h"

namespace qm {

Result<UniversalASTDocument*> canonicalUniversalAST(SemanticProgram* program) {
  if (program == nullptr) return Error::New("missing semantic program");
  if (!program->UniversalAST) return Error::New("semantic program has no canonical UniversalASTDocument");
  UniversalASTDocument* document = program->UniversalAST.get();
  if (document->Projection == "semantic_document.v1" || document->Projection == "frontend_facts.v1") {
    // Completing these projections (structural closure, fragment removal,
    // semantic closure) validates against the basis first.
    QM_TRY(validateUniversalASTDocument(document));
  }
  return document;
}

}  // namespace qm
