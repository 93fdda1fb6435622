/*
 * Normalizes copies of a type's kind and name and matches them against the spellings that mean no
 * known type.
 */
#include "backend/semantic/unknown_type.h"

#include <cctype>
#include <string>
#include <string_view>

namespace qm {

namespace {

std::string trimmedLower(std::string_view text) {
  std::size_t begin = 0, end = text.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
  std::string out(text.substr(begin, end - begin));
  // The cast to unsigned char matters: std::tolower is undefined for negative char values, which
  // non-ASCII bytes can be.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

bool isUnknownSemanticType(const SemanticType& type) {
  const std::string kind = trimmedLower(type.Kind);
  return kind.empty() || kind == "unknown" || trimmedLower(type.Name) == "invalid type";
}

}  // namespace qm
