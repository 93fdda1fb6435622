// Stand-in bodies until source assembly is written.
#include "backend/codegen/source_assembly.h"

#include "support/format.h"

namespace qm {

// Fails for every target, quoting its name in the error, so callers must handle the error before
// reading any text.
Result<std::string> generateTargetFromUniversalMode(std::string_view, std::string_view target,
                                                    const uastExecutionGraph&, bool, const std::vector<bool>&) {
  return Errorf("generation for target %q is not available", target);
}

// Does not read the graph, so null is accepted.
bool graphHasRootReturn(const uastExecutionGraph*) { return false; }

// Empty whatever the body and helpers contain.
std::string nativeRuntimeMarker(std::string_view, const std::vector<std::string>&) { return ""; }

std::string nativeTargetPrefixForBody(std::string_view, std::string_view, const std::vector<std::string>&) {
  return "";
}

}  // namespace qm
