// The unknown-type predicate shared by the projections and frontends.
#pragma once

#include "backend/model/document.h"

namespace qm {

// True when the kind, trimmed and lower-cased, is empty or "unknown", or
// else when the name, trimmed, is "invalid type" in any letter case.
bool isUnknownSemanticType(const SemanticType& type);

}  // namespace qm
