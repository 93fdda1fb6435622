// The entry of the table-driven frontends: source text to semantic program.
#pragma once

#include <memory>
#include <string_view>

#include "backend/model/program.h"
#include "support/result.h"

namespace qm {

// Normalises the language name, runs the registered frontend of that
// language and gives a program carrying a validated canonical universal AST,
// or the frontend's error; a name with no registered frontend gives
// "unsupported source language %q".
Result<std::shared_ptr<SemanticProgram>> LowerSource(std::string_view language, std::string_view file_name,
                                                     std::string_view source);

}  // namespace qm
