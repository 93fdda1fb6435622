// The universal AST document (records in backend/model/uast_document.h) and
// the entry points other areas call: `validateUniversalASTDocument`,
// `reconcileUniversalAST`, `SemanticDocumentFromUniversalAST`,
// `loadUniversalASTBasis`.
#pragma once

#include <memory>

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

// The lossless statement-and-expression view of a compatibility UAST
// (backend/uast/semantic_compat.cpp): checks the document in full (which may
// complete it in place), requires the projection "semantic_document.v1"
// ("universal AST has no lossless SemanticDocument projection") and a root
// ("universal AST projection has no root"), reads node 0 as the root
// statement and takes the settings; the result refers to `document`.
Result<SemanticDocument> SemanticDocumentFromUniversalAST(std::shared_ptr<UniversalASTDocument> document);

// Loads and checks the embedded basis once per process; later calls give the
// cached result.
Error loadUniversalASTBasis();

}  // namespace qm
