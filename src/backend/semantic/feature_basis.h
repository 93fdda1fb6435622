// The compiled-in feature basis: for twelve profile languages the weight of
// each generic feature and dialect feature, and the UAST node and relation
// kinds each feature needs. The records `SemanticFeatureBasis` and
// `SemanticFeatureModel` are in backend/model/document.h.
//
// `loadSemanticFeatureBasis` reads and checks the embedded text once per
// process and keeps the first failure; `semanticFeatureBasis` and
// `semanticFeatureBasisSHA256` give the cached basis and its digest.
#pragma once

#include <string>
#include <string_view>

#include "backend/model/document.h"
#include "support/error.h"

namespace qm {

inline constexpr std::string_view kSemanticFeatureBasisSchema = "quillmorph.semantic-feature-basis.v1";

// The decoded embedded text: the basis and its digest.
struct SemanticFeatureBasisText {
  SemanticFeatureBasis Basis;
  std::string BasisSHA256;
};

// Loads the embedded basis on the first call of the process; every call
// returns the kept error of that load (none on success).
Error loadSemanticFeatureBasis();

// The cached basis and digest (empty when the load failed). Run the load
// first if it has not run.
const SemanticFeatureBasis& semanticFeatureBasis();
const std::string& semanticFeatureBasisSHA256();

// The check of a basis; the first failure, or none.
Error validateFeatureBasis(const SemanticFeatureBasis& basis);

// The two steps of the load applied to any text: read it with the ordinary
// reader (unknown members ignored), then check the basis.
Error loadSemanticFeatureBasisText(std::string_view text, SemanticFeatureBasisText& out);

// How many times this process read the embedded text (0 or 1).
int semanticFeatureBasisLoadCount();

}  // namespace qm

QM_JSON_RECORD(qm::SemanticFeatureBasisText,
               QM_JSON_FIELD(qm::SemanticFeatureBasisText, Basis, "basis"),
               QM_JSON_FIELD(qm::SemanticFeatureBasisText, BasisSHA256, "basis_sha256"));
