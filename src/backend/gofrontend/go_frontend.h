// The native Go frontend: one Go source file to a semantic program that
// carries a validated canonical universal AST, through the Go helper's
// parse and type check and the lowering of a fixed subset of Go. Any error
// hands the file to the matrix frontend when the frontend runs as the first
// "go" candidate of the registry.
#pragma once

#include <memory>
#include <string_view>

#include "backend/model/program.h"
#include "backend/semantic/failure.h"
#include "support/error.h"
#include "support/result.h"

namespace qm {

// The entry. `filename` may be empty (positions then print as line:column
// and the package context is looked for from the working directory);
// `diagnostics` (may be null) receives every boundary and lowering failure.
// Errors: the helper's ("go helper: ..."), the parser's, the checker's first
// error when it is not a boundary error, and the assembly's.
Result<std::shared_ptr<SemanticProgram>> GoTypedSyntaxToSemantic(std::string_view filename, std::string_view source,
                                                                 DiagnosticContext* diagnostics);

// Registers the native Go frontend as the first "go" candidate of the
// frontend registry, ahead of the matrix frontend. Called once by the
// program before the start-up pass; fails like RegisterNativeFrontend.
Error RegisterNativeGoFrontend();

}  // namespace qm
