/*
 * Reads a signed decimal node id from text, checking sign and digits by hand and testing the range
 * on the unsigned magnitude before anything becomes signed.
 */
#include "backend/uast/node_reference.h"

#include <charconv>

namespace qm {

std::optional<int64_t> parseNodeReferenceID(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  uint64_t magnitude = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (negative) {
    // The negative range reaches one further: "-9223372036854775808" is accepted and returned as
    // INT64_MIN directly, because its magnitude does not fit int64_t and could not be negated
    // there.
    if (magnitude > uint64_t{1} << 63) return std::nullopt;
    return magnitude == uint64_t{1} << 63 ? INT64_MIN : -static_cast<int64_t>(magnitude);
  }
  if (magnitude > static_cast<uint64_t>(INT64_MAX)) return std::nullopt;
  return static_cast<int64_t>(magnitude);
}

}  // namespace qm
