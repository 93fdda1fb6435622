// The contract-table steps at the end of every document check: normalising
// the table and the node references in place, then checking the finished
// table. `validateUniversalASTDocument` runs them last, in this order, and
// returns their errors unchanged.
#pragma once

#include "backend/uast/document.h"
#include "support/error.h"

namespace qm {

// Renormalises the contract table and references of a checked document.
Error normalizeUniversalContracts(UniversalASTDocument& document);

// Checks the finished contract table of a document.
Error validateUniversalContractTable(const UniversalASTDocument& document);

}  // namespace qm
