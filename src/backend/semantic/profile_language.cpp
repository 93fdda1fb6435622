/*
 * Matches a trimmed, lower-cased name against the language table, taking the first language whose
 * name or alias equals it.
 */
#include "backend/semantic/profile_language.h"

#include "lang/language.h"
#include "support/unicode.h"

namespace qm {

std::string semanticProfileLanguage(std::string_view name) {
  std::string key = unicode::ToLower(unicode::TrimSpace(name));
  for (const LanguageInfo& info : AllLanguages()) {
    // Without a profile, a language's name falls through to the empty text.
    if (info.profile.empty()) continue;
    if (key == info.name) return std::string(info.profile);
    for (std::string_view alias : info.profile_aliases) {
      if (key == alias) return std::string(info.profile);
    }
  }
  return "";
}

}  // namespace qm
