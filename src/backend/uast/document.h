// The universal AST document (records in backend/model/uast_document.h) and
// the entry points other areas call: `validateUniversalASTDocument`,
// `reconcileUniversalAST`, `SemanticDocumentFromUniversalAST`,
// `loadUniversalASTBasis`.
#pragma once

#include "backend/model/uast_document.h"
#include "support/error.h"
#include "support/result.h"

namespace qm {

struct SemanticDocument;

// The full check of a document against the embedded basis; may complete the
// document in place. An absent document passes.
Error validateUniversalASTDocument(UniversalASTDocument* document);

// With a universal AST present in `document`: validates it and checks that it
// is the compatibility projection of the document. Without one: projects the
// document and stores the projection as its universal AST.
Error reconcileUniversalAST(SemanticDocument& document);

// The lossless statement-and-expression view of a compatibility UAST.
Result<SemanticDocument> SemanticDocumentFromUniversalAST(const UniversalASTDocument* document);

// Loads and checks the embedded basis once per process; later calls give the
// cached result.
Error loadUniversalASTBasis();

}  // namespace qm
