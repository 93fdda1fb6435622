// Nominal and structural relations of a canonical type table (rows in id
// order).
//
// Nominal: every distinct non-empty identity (sorted by bytes), which rows
// define it and which refer to it, the resolution of references to the
// defining rows, and the references that resolve to nothing.
//
// Structural: each row resolves through pure references and plain aliases to
// a target type; a well-formed target gets a signature (the type without
// its names, origin and components, plus the roles of its components).
// Rows that cannot be judged, and every row built from one, are unknown.
// The rest start related within equal signatures and lose every pair whose
// children are not related position by position, pass after pass, until a
// pass removes nothing: the largest such relation, so recursive types are
// equivalent when their structures unfold alike.
#pragma once

#include <cstdint>
#include <vector>

#include "backend/model/document.h"
#include "support/result.h"

namespace qm {

// The largest number of related pairs (i, j), i = j included, that the
// equivalence of one table may hold; the relation grows with the square of
// the largest class of equal signatures.
inline constexpr int64_t kMaxTypeEquivalencePairs = 4'000'000;

// Fails only on a failure of the matrix core.
Result<SemanticNominalRelations> deriveNominalRelations(const std::vector<SemanticTypeDefinition>& table);

// Errors: "noncanonical type table" (a row whose id is not its position),
// "type equivalence of %d related pairs exceeds the bound of %d" (the
// initial relation past kMaxTypeEquivalencePairs), writer errors. No record
// on failure.
Result<SemanticTypeEquivalence> deriveTypeEquivalence(const std::vector<SemanticTypeDefinition>& table);

}  // namespace qm
