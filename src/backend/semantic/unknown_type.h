// Whether a structural type stands for no known type.
#pragma once

#include "backend/model/document.h"

namespace qm {

// True when the type's kind, trimmed and lower-cased, is empty or "unknown",
// or its trimmed name is "invalid type" in any letter case.
bool isUnknownSemanticType(const SemanticType& type);

}  // namespace qm
