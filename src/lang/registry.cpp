/*
 * Copies the shared language table into two lists of rows that own their strings, and maps a name
 * to a language id through the table's aliases. Each list is a function-local static, built once
 * on its first call and handed out by reference after that.
 */
#include "lang/registry.h"

#include "lang/language.h"
#include "support/unicode.h"

namespace qm {
namespace {

std::vector<std::string> strings(NameList names) { return std::vector<std::string>(names.begin(), names.end()); }

std::vector<FrontendSpec> buildFrontends() {
  std::vector<FrontendSpec> out;
  for (const LanguageInfo& info : AllLanguages()) {
    out.push_back({std::string(info.name), strings(info.aliases), strings(info.extensions), strings(info.capabilities),
                   strings(info.dialects)});
  }
  return out;
}

std::vector<BackendSpec> buildBackends() {
  std::vector<BackendSpec> out;
  // Going through frontendRegistry() builds the frontends first when a caller asks for backends
  // before them, and keeps both lists in the same order.
  for (const FrontendSpec& f : frontendRegistry()) out.push_back({f.ID, f.Aliases, {"core"}, {"core"}});
  return out;
}

}  // namespace

// Built on first use, so that other areas may read the registry while their
// own tables are set up.
const std::vector<FrontendSpec>& frontendRegistry() {
  static const std::vector<FrontendSpec> frontends = buildFrontends();
  return frontends;
}

const std::vector<BackendSpec>& backendRegistry() {
  static const std::vector<BackendSpec> backends = buildBackends();
  return backends;
}

std::string NormalizeLanguage(std::string_view name) {
  std::string cleaned = unicode::ToLower(unicode::TrimSpace(name));
  if (std::optional<LanguageId> language = LanguageOfAlias(cleaned)) return std::string(Info(*language).name);
  return cleaned;
}

bool supported(std::string_view name) { return ParseLanguage(name).has_value(); }

}  // namespace qm
