// The contract-table steps at the end of every document check: normalising
// the table and the node references in place, then checking the finished
// table. `validateUniversalASTDocument` runs them last, in this order, and
// returns their errors unchanged.
#pragma once

#include "backend/uast/document.h"
#include "support/error.h"

namespace qm {

// Rebuilds the contract schema, table and references of a document in place:
// stored entries interned by hash (canonical payloads), stored references
// kept (the last per node and role; those under a known role their node does
// not support dropped), the derived contracts of every node added, the table
// sorted by hash and numbered, the references sorted by node id and role.
// A document with no contract at all ends with no schema, table or
// references. Errors: "contract %d hash mismatch", the entry check's,
// "contract reference %d points to missing contract %d", "invalid contract
// reference", the derivation's; on the fast path of a canonicalise-only
// document "canonical contract cache IDs must be contiguous" and "canonical
// contract cache hash mismatch at contract %d". A failed full normalisation
// leaves the document's contract members as they were.
Error normalizeUniversalContracts(UniversalASTDocument& document);

// Checks the finished contract table of a document: the schema ("unsupported
// semantic contract schema %q"), the ids ("semantic contract IDs must be
// contiguous and unique"), every entry, every reference ("invalid semantic
// contract reference node=%d contract=%d"), a contract of each phase-one
// family for every node that qualifies ("function node %d lacks interned
// FUNCTION contract" and its five siblings), then the extended consumer check.
Error validateUniversalContractTable(const UniversalASTDocument& document);

// Both steps, in this order, with the errors of each: the table check of a
// table just normalised does not make the entries' digests again.
Error normalizeAndValidateUniversalContracts(UniversalASTDocument& document);

}  // namespace qm
