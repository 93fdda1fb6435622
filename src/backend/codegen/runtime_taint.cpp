#include "backend/codegen/runtime_taint.h"

namespace qm {

// No runtime prelude is registered yet, so no marker can occur.
std::vector<std::string> AnalyzeRuntimeTaint(std::string_view, const std::vector<std::string>&) { return {}; }

}  // namespace qm
