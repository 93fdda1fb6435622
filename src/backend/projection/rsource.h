// The R view of a semantic program.
#pragma once

#include <string>

#include "backend/model/program.h"
#include "backend/uast/document.h"
#include "support/result.h"

namespace qm {

// The R view of the program's canonical universal AST; on failure no text.
Result<std::string> RSource(SemanticProgram* program, bool enforce);

// `universalRSource` over the document's shared execution graph (the one
// its emissions use), built here only when the document has none yet.
Result<std::string> sharedUniversalRSource(UniversalASTDocument& document, bool enforce);

}  // namespace qm
