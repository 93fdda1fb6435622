/*
 * The test compares trimmed text with ASCII letters folded by hand, so the result does not depend
 * on the locale.
 */
#include "backend/semantic/behavior.h"

#include <string>
#include <string_view>

namespace qm {

namespace {

// Returns a view into the caller's characters, which must outlive it.
std::string_view trimmed(std::string_view s) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

bool equalFold(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

bool isUnknownSemanticType(const SemanticType& type) {
  std::string_view kind = trimmed(type.Kind);
  if (kind.empty() || equalFold(kind, "unknown")) return true;
  // Reached only with a usable kind: kind "named" with name " Invalid Type " still counts as
  // unknown.
  return equalFold(trimmed(type.Name), "invalid type");
}

}  // namespace qm
