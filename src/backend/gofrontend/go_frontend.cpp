/*
 * Joins the helper's parse and type check to the lowering, and registers that path for Go; a
 * failed check returns before any lowering starts.
 */
#include "backend/gofrontend/go_frontend.h"

#include "backend/frontend/modern_frontend.h"
#include "backend/gofrontend/go_assembly.h"
#include "backend/gofrontend/go_helper_bridge.h"
#include "backend/gofrontend/go_lowerer.h"

namespace qm {

Result<std::shared_ptr<SemanticProgram>> GoTypedSyntaxToSemantic(std::string_view filename, std::string_view source,
                                                                 DiagnosticContext* diagnostics) {
  QM_TRY_ASSIGN(gofront::GoAnswer answer, gofront::CheckGoSource(filename, source));
  return nativeGoProgramFromAnswer(filename, source, diagnostics, answer, nativeGoLoweringSeams());
}

Error RegisterNativeGoFrontend() {
  // The registry's callback has no diagnostics parameter, so failures on this path are not
  // collected and only the returned error tells of them.
  return RegisterNativeFrontend(LanguageId::Go, [](std::string_view filename, std::string_view source) {
    return GoTypedSyntaxToSemantic(filename, source, nullptr);
  });
}

}  // namespace qm
