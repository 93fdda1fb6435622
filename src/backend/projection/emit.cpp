#include "backend/projection/emit.h"

#include "backend/exec/canonical.h"
#include "backend/uast/semantic_json.h"
#include "support/format.h"

namespace qm {

namespace {

Error unavailableProjection() { return Error::New("universal target projection is not available"); }

// The two checks every entry point begins with, then the canonical UAST.
Result<UniversalASTDocument*> prepare(SemanticProgram* program) {
  QM_TRY(ValidateSemanticProgram(program));
  QM_TRY(validateExecutableDialects(*program));
  return canonicalUniversalAST(program);
}

}  // namespace

Error ValidateSemanticProgram(SemanticProgram* program) {
  if (program == nullptr) return Error::New("missing semantic program");
  if (program->UniversalAST) {
    QM_TRY_ASSIGN(UniversalASTDocument * document, canonicalUniversalAST(program));
    return validateUniversalASTDocument(document);
  }
  QM_TRY_ASSIGN(SemanticDocument document, Document(program));
  auto rebuilt = ParseSemanticDocument(document);
  return rebuilt.ok() ? Error() : rebuilt.error();
}

Error validateExecutableDialects(const SemanticProgram& program) {
  const std::vector<SemanticDialect>& dialects =
      program.UniversalAST ? program.UniversalAST->Dialects : program.Dialects;
  for (const SemanticDialect& dialect : dialects) {
    if (dialect.Name != "core" || !dialect.Operations.empty()) {
      return Errorf("unsupported executable dialect %q: no operation lowerer registered", dialect.Name);
    }
  }
  return Error();
}

Result<std::string> EmitSemantic(std::string_view, SemanticProgram* program) {
  QM_TRY_ASSIGN(UniversalASTDocument * document, prepare(program));
  (void)document;
  return unavailableProjection();
}

Result<std::string> EmitSemanticDirect(std::string_view, SemanticProgram* program) {
  QM_TRY_ASSIGN(UniversalASTDocument * document, prepare(program));
  (void)document;
  return unavailableProjection();
}

Result<std::string> EmitSemanticLoweredDirect(std::string_view target, SemanticProgram* program,
                                              LoweringTrace& trace) {
  trace = LoweringTrace{};
  trace.Target = std::string(target);
  trace.Attempted = true;
  QM_TRY_ASSIGN(UniversalASTDocument * document, prepare(program));
  (void)document;
  trace.ErrorClass = "PRIMITIVE_CLOSURE_FAILED";
  return Error::New("primitive closure is not available");
}

Result<std::string> EmitSemanticCompatibility(std::string_view, SemanticProgram* program) {
  QM_TRY_ASSIGN(UniversalASTDocument * document, prepare(program));
  (void)document;
  return unavailableProjection();
}

}  // namespace qm
