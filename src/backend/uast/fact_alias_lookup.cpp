/*
 * Searches a node's names for a fact's aliases by lowercased substring match and reports the first
 * hit as a path.
 */
#include "backend/uast/fact_alias_lookup.h"

#include "backend/semantic/fact_aliases.h"

namespace qm {

namespace {

// Folds ASCII letters only, so the result does not depend on the locale.
std::string lowered(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace

std::optional<std::string> auditFactStatedBy(std::string_view fact, const UniversalASTNode& node) {
  const std::vector<std::string_view>* aliases = auditFactAliasesOf(fact);
  if (aliases == nullptr) return std::nullopt;
  // Alias order outranks placement: an attribute matching the first alias wins over a field
  // matching the second.
  for (std::string_view alias : *aliases) {
    const std::string needle = lowered(alias);
    for (const auto& [name, value] : node.Fields) {
      if (lowered(name).find(needle) != std::string::npos) return "node.fields." + name;
    }
    for (const auto& [name, value] : node.Attributes) {
      if (lowered(name).find(needle) != std::string::npos) return "node.attributes." + name;
    }
  }
  return std::nullopt;
}

}  // namespace qm
