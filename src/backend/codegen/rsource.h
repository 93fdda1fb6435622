// The R compatibility view of a universal AST.
#pragma once

#include <string>

#include "backend/uast/document.h"
#include "support/result.h"

namespace qm {

// The R text of the document; `enforce` asks for enforced eager boundaries.
Result<std::string> universalRSource(const UniversalASTDocument& document, bool enforce);

}  // namespace qm
