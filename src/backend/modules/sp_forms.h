// The SP text form and the SPZ2 container of a semantic program.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "backend/model/program.h"
#include "support/result.h"

namespace qm {

// The SP text form of the program.
Result<std::string> MarshalSemanticSP(SemanticProgram* program);
// Reads an SP text.
Result<std::shared_ptr<SemanticProgram>> ParseSemanticSP(std::string_view data);
// Reads an SPZ2 container (which begins with "SPZ2").
Result<std::shared_ptr<SemanticProgram>> ParseSemanticSPZ(std::string_view data);

}  // namespace qm
