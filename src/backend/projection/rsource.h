// The R view of a semantic program.
#pragma once

#include <string>

#include "backend/model/program.h"
#include "support/result.h"

namespace qm {

// The R view of the program's canonical universal AST; on failure no text.
Result<std::string> RSource(SemanticProgram* program, bool enforce);

}  // namespace qm
