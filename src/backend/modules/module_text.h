// Small text helpers of the module and package readers: ASCII white space,
// trimming, lower-casing, suffixes, hexadecimal digits and the test of a
// relative name that climbs out of its root. Byte-wise and locale-free.
#pragma once

#include <string>
#include <string_view>

namespace qm::moduletext {

// Whether `c` is ASCII white space (blank, tab, line ends, vertical tab, form feed).
inline bool AsciiSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Blank, tab and line ends: the white space of the value notations.
inline bool NotationSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The text without leading and trailing ASCII white space.
inline std::string_view TrimSpace(std::string_view s) {
  while (!s.empty() && AsciiSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && AsciiSpace(s.back())) s.remove_suffix(1);
  return s;
}
inline std::string TrimSpaceText(std::string_view s) { return std::string(TrimSpace(s)); }

// The text without leading and trailing slashes.
inline std::string_view TrimSlashes(std::string_view s) {
  while (!s.empty() && s.front() == '/') s.remove_prefix(1);
  while (!s.empty() && s.back() == '/') s.remove_suffix(1);
  return s;
}

// The text with ASCII capitals lower-cased; other bytes unchanged.
inline std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return out;
}

inline bool EndsWith(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// The value of a hexadecimal digit, -1 for any other byte.
inline int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Whether a relative name is absolute or has a ".." element (slashes and
// backslashes both separate elements).
inline bool UnsafeRelativeName(std::string_view name) {
  if (name.empty()) return false;
  if (name.front() == '/' || name.front() == '\\') return true;
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t cut = name.find_first_of("/\\", start);
    if (cut == std::string_view::npos) cut = name.size();
    if (name.substr(start, cut - start) == "..") return true;
    start = cut + 1;
  }
  return false;
}

}  // namespace qm::moduletext
