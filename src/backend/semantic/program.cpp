/*
 * Turns a semantic program into a document or into R source, in both cases by way of its universal
 * AST, and passes failures back as errors.
 */
#include "backend/semantic/program.h"

#include "backend/codegen/rsource.h"
#include "backend/exec/canonical.h"
#include "support/format.h"

namespace qm {

Result<SemanticDocument> Document(SemanticProgram* program) {
  if (program == nullptr) return Error::New("missing semantic program");
  // A universal AST wins over a body: neither the body nor the evaluation contract is checked
  // then.
  if (program->UniversalAST) return SemanticDocumentFromUniversalAST(program->UniversalAST.get());
  if (!program->Body) return Error::New("missing semantic program body");
  if (program->Evaluation != "lazy_demand" && program->Evaluation != "eager_left_to_right") {
    return Errorf("unknown evaluation contract %q", program->Evaluation);
  }
  return Error::New("semantic document conversion of a statement tree is not available");
}

Result<std::string> RSource(SemanticProgram* program, bool enforce) {
  QM_TRY_ASSIGN(UniversalASTDocument * document, canonicalUniversalAST(program));
  return universalRSource(*document, enforce);
}

}  // namespace qm
