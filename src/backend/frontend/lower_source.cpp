#include "backend/frontend/lower_source.h"

#include "lang/registry.h"
#include "support/format.h"

namespace qm {

// No frontend is registered yet.
Result<std::shared_ptr<SemanticProgram>> LowerSource(std::string_view language, std::string_view,
                                                     std::string_view) {
  return Errorf("unsupported source language %q", NormalizeLanguage(language));
}

}  // namespace qm
