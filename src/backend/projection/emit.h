// Program validation and the four emission entry points that turn a semantic
// program into the text of one target language.
#pragma once

#include <string>
#include <string_view>

#include "backend/lowering/trace.h"
#include "backend/model/program.h"
#include "support/error.h"
#include "support/result.h"

namespace qm {

// A null program fails with "missing semantic program". A program with a
// universal AST is checked through its canonical UAST; one without is checked
// by the round trip through its semantic document.
Error ValidateSemanticProgram(SemanticProgram* program);

// Every dialect must be "core" with no operations.
Error validateExecutableDialects(const SemanticProgram& program);

// The legacy chain: full validation, then the target text.
Result<std::string> EmitSemantic(std::string_view target, SemanticProgram* program);
// Native direct projection only.
Result<std::string> EmitSemanticDirect(std::string_view target, SemanticProgram* program);
// Native projection after the primitive closure and lowering; `trace` is
// filled on failure as well as on success.
Result<std::string> EmitSemanticLoweredDirect(std::string_view target, SemanticProgram* program,
                                              LoweringTrace& trace);
// The full projection ladder (native, lowered, hybrid, runtime).
Result<std::string> EmitSemanticCompatibility(std::string_view target, SemanticProgram* program);

}  // namespace qm
