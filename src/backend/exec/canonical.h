// The canonical universal AST handed to emission: the program's own document,
// completed in place for the projections that need it.
#pragma once

#include "backend/model/program.h"
#include "backend/uast/document.h"
#include "support/result.h"

namespace qm {

// Fails with "missing semantic program" for a null program and with
// "semantic program has no canonical UniversalASTDocument" without a UAST.
Result<UniversalASTDocument*> canonicalUniversalAST(SemanticProgram* program);

}  // namespace qm
