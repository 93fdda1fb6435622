// The language registry: the thirteen languages the system reads and writes,
// the names that normalise to them, the backend capabilities of a target and
// the languages that may be the middle step of a two-leg translation.
// Everything here is fixed at start and read-only afterwards.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qm {

struct FrontendSpec {
  std::string ID;
  std::vector<std::string> Aliases;
  std::vector<std::string> Extensions;
  std::vector<std::string> Capabilities;
  std::vector<std::string> Dialects;
};

struct BackendSpec {
  std::string ID;
  std::vector<std::string> Aliases;
  std::vector<std::string> Capabilities;
  std::vector<std::string> Dialects;
};

using CapabilityStatus = std::string;  // "native", "lowering", "unsupported"

struct CapabilityResult {
  std::string Feature;
  std::string Backend;
  CapabilityStatus Status;
  std::string Reason;
};

// The thirteen source languages in registry order.
const std::vector<FrontendSpec>& frontendRegistry();
// One target per registry language, same order, capabilities and dialects "core".
const std::vector<BackendSpec>& backendRegistry();

// Trims Unicode white space, lower-cases, and maps an alias to its id; an
// unknown name comes back cleaned.
std::string NormalizeLanguage(std::string_view name);

// True when the normalised name is a registry id.
bool supported(std::string_view name);

CapabilityResult BackendCapability(std::string_view feature, std::string_view backend);

// True when (source, intermediate, target) is one of the compiled-in routes.
bool generatedIntermediateRoute(std::string_view source, std::string_view intermediate,
                                std::string_view target);
// Number of compiled-in routes.
std::size_t generatedIntermediateRouteCount();

// The ids that may be the middle step from `source` to `target`, in registry order.
std::vector<std::string> IntermediateRouteCandidates(std::string_view source, std::string_view target);

}  // namespace qm
