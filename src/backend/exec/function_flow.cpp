#include "backend/exec/function_flow.h"

#include "backend/exec/canonical.h"

namespace qm {

Result<std::vector<FunctionFlowEvidence>> AnalyzeSemanticFunctionFlows(SemanticProgram* program) {
  if (program == nullptr) return Error::New("missing semantic program");
  QM_TRY_ASSIGN(UniversalASTDocument * document, canonicalUniversalAST(program));
  // The execution graph is built from a document checked against the basis.
  QM_TRY(validateUniversalASTDocument(document));
  return Error::New("universal execution graph is not available");
}

}  // namespace qm
