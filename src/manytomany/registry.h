// The languages that may be the middle step of a two-leg translation, over
// the language registry (lang/registry.h), and, through lang/capability.h,
// the backend capabilities of a target. Everything here is fixed at start
// and read-only afterwards.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "lang/capability.h"
#include "lang/registry.h"

namespace qm {

// True when (source, intermediate, target) is one of the compiled-in routes.
bool generatedIntermediateRoute(std::string_view source, std::string_view intermediate, std::string_view target);
// Number of compiled-in routes.
std::size_t generatedIntermediateRouteCount();

// The ids that may be the middle step from `source` to `target`, in registry order.
std::vector<std::string> IntermediateRouteCandidates(std::string_view source, std::string_view target);

}  // namespace qm
