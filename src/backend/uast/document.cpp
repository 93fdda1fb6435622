#include "backend/uast/document.h"

#include "backend/uast/semantic_document.h"
#include "support/format.h"

namespace qm {

namespace {

// Projecting between semantic documents and universal ASTs is not built yet.
Error basisUnavailable() { return Error::New("unsupported or modified universal AST basis"); }

}  // namespace

Error reconcileUniversalAST(SemanticDocument& document) {
  if (document.UniversalAST) return validateUniversalASTDocument(document.UniversalAST.get());
  // Projecting the document needs a new document of the basis.
  return basisUnavailable();
}

Result<SemanticDocument> SemanticDocumentFromUniversalAST(const UniversalASTDocument* document) {
  if (document == nullptr) return Error::New("universal AST has no lossless SemanticDocument projection");
  UniversalASTDocument copy = *document;
  QM_TRY(validateUniversalASTDocument(&copy));
  if (copy.Projection != "semantic_document.v1") {
    return Error::New("universal AST has no lossless SemanticDocument projection");
  }
  return basisUnavailable();
}

}  // namespace qm
