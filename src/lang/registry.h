// The language registry: the thirteen languages the system reads and writes
// in registry order, and the names that normalise to them. Fixed at start and
// read-only afterwards.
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

// The thirteen source languages in registry order.
const std::vector<FrontendSpec>& frontendRegistry();
// One target per registry language, same order, capabilities and dialects "core".
const std::vector<BackendSpec>& backendRegistry();

// Trims Unicode white space, lower-cases, and maps an alias to its id; an
// unknown name comes back cleaned.
std::string NormalizeLanguage(std::string_view name);

// True when the normalised name is a registry id.
bool supported(std::string_view name);

}  // namespace qm
