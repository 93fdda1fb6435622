/*
 * Picks the frontend for a language by its normalised name, hands it the file name and source, and
 * passes its result back unchanged.
 */
#include "backend/frontend/lower_source.h"

#include <string>

#include "backend/frontend/modern_frontend.h"
#include "lang/language.h"
#include "lang/registry.h"
#include "support/format.h"

namespace qm {

Result<std::shared_ptr<SemanticProgram>> LowerSource(std::string_view language, std::string_view file_name,
                                                     std::string_view source) {
  const std::string name = NormalizeLanguage(language);
  const std::optional<LanguageId> id = LanguageNamed(name);
  if (!id) return Errorf("unsupported source language %q", name);
  const modernFrontend& frontend = modernFrontends()[static_cast<std::size_t>(*id)];
  // A known language whose table slot is empty gives the same error as an unknown name.
  if (!frontend) return Errorf("unsupported source language %q", name);
  return frontend(file_name, source);
}

}  // namespace qm
