#include "backend/projection/rsource.h"

#include "backend/codegen/rsource.h"
#include "backend/exec/canonical.h"

namespace qm {

Result<std::string> RSource(SemanticProgram* program, bool enforce) {
  QM_TRY_ASSIGN(UniversalASTDocument * document, canonicalUniversalAST(program));
  return universalRSource(*document, enforce);
}

}  // namespace qm
