#include "backend/exec/audit.h"

#include "backend/exec/canonical.h"
#include "support/format.h"

namespace qm {

Result<std::vector<AuditFactProvenance>> AuditSemanticFactProvenance(SemanticProgram* program) {
  auto document = canonicalUniversalAST(program);
  if (!document.ok()) return Errorf("audit canonical UAST: %w", document.error());
  return Error::New("fact provenance audit is not available");
}

Result<std::vector<AuditBackendFactDemand>> AuditBackendFactDemandTrace(SemanticProgram* program) {
  QM_TRY_ASSIGN(auto rows, AuditSemanticFactProvenance(program));
  (void)rows;
  return Error::New("backend fact demand trace is not available");
}

}  // namespace qm
