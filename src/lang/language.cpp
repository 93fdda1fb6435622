/*
 * Looks languages up by scanning the constant table, by canonical name or by alias; the first
 * matching row wins.
 */
#include "lang/language.h"

#include "support/unicode.h"

namespace qm {

std::optional<LanguageId> LanguageNamed(std::string_view name) {
  for (const LanguageInfo& info : AllLanguages()) {
    if (info.name == name) return info.id;
  }
  return std::nullopt;
}

bool LanguageHas(std::string_view name, LanguageTrait trait) {
  const std::optional<LanguageId> id = LanguageNamed(name);
  return id && Info(*id).HasTrait(trait);
}

std::optional<LanguageId> LanguageOfAlias(std::string_view alias) {
  for (const LanguageInfo& info : AllLanguages()) {
    for (std::string_view a : info.aliases) {
      if (a == alias) return info.id;
    }
  }
  return std::nullopt;
}

// Only the input is folded, so " PY " is looked up as "py" and an alias stored with capitals would
// not match.
std::optional<LanguageId> ParseLanguage(std::string_view name) {
  return LanguageOfAlias(unicode::ToLower(unicode::TrimSpace(name)));
}

}  // namespace qm
