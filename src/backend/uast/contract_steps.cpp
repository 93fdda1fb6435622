#include "backend/uast/contract_steps.h"

namespace qm {

// The contract table is not interned or checked yet: both steps leave the
// table and the references as they are.

Error normalizeUniversalContracts(UniversalASTDocument&) { return Error(); }

Error validateUniversalContractTable(const UniversalASTDocument&) { return Error(); }

}  // namespace qm
