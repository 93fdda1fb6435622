/*
 * Both entries end in the same graph-based rendering, and the first only resolves the program to
 * its document beforehand.
 */
#include "backend/projection/rsource.h"

#include "backend/codegen/assembly/rsource.h"
#include "backend/exec/canonical.h"
#include "backend/projection/document_memo.h"

namespace qm {

Result<std::string> RSource(SemanticProgram* program, bool enforce) {
  QM_TRY_ASSIGN(UniversalASTDocument * document, canonicalUniversalAST(program));
  return sharedUniversalRSource(*document, enforce);
}

Result<std::string> sharedUniversalRSource(UniversalASTDocument& document, bool enforce) {
  QM_TRY_ASSIGN(std::shared_ptr<const uastExecutionGraph> graph, sharedExecutionGraph(&document));
  // Eager needs both conditions: with enforce false, even an "eager_left_to_right" document is
  // passed on with eager false.
  const bool eager = enforce && document.Evaluation == "eager_left_to_right";
  return universalRSourceOfGraph(*graph, eager, enforce);
}

}  // namespace qm
