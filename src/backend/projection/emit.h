// Program validation and the four emission entry points that turn a semantic
// program into the text of one target language. Every check passes or hands
// its error back unchanged; nothing is retried here.
#pragma once

#include <string>
#include <string_view>

#include "backend/lowering/trace.h"
#include "backend/model/program.h"
#include "backend/projection/projection_services.h"
#include "support/error.h"
#include "support/result.h"

namespace qm {

// A null program fails with "missing semantic program". A program with a
// universal AST is checked through its canonical UAST (full validation, the
// behaviour extensions, and for a semantic-document projection its execution
// graph); one without is checked by the round trip through its semantic
// document, which leaves the program carrying the document's projection.
Error ValidateSemanticProgram(SemanticProgram* program);

// Every dialect (the universal AST's when there is one) must be "core" with
// no operations.
Error validateExecutableDialects(const SemanticProgram& program);

// The legacy chain: full validation, the direct checks of signatures, call
// resolutions, typed operations, evaluation, value model, dialect
// capabilities and declared requirements, then the R view (r) or the
// projector's full ladder.
Result<std::string> EmitSemantic(std::string_view target, SemanticProgram* program,
                                 const ProjectionServices& services = DefaultProjectionServices());
// Native direct projection only, after the capability, preservation,
// evaluation and value checks.
Result<std::string> EmitSemanticDirect(std::string_view target, SemanticProgram* program,
                                       const ProjectionServices& services = DefaultProjectionServices());
// Native projection after the primitive closure and lowering; `trace` is
// filled on failure as well as on success.
Result<std::string> EmitSemanticLoweredDirect(std::string_view target, SemanticProgram* program,
                                              LoweringTrace& trace,
                                              const ProjectionServices& services = DefaultProjectionServices());
// The full projection ladder (native, lowered, hybrid, runtime), with no
// checks of its own.
Result<std::string> EmitSemanticCompatibility(std::string_view target, SemanticProgram* program,
                                              const ProjectionServices& services = DefaultProjectionServices());

}  // namespace qm
