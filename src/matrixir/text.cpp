/*
 * Lower-cases, compares, searches and replaces in UTF-8 text, and maps code-point positions to
 * byte offsets. EqualFold compares two LowerText results, so both sides pass through the same case
 * mapping. A RuneText fills its own copy of the text and its offsets once, in the constructor;
 * Slice then turns both ends into bytes through Offset.
 */
#include "matrixir/text.h"

#include <algorithm>

#include "support/unicode.h"

namespace qm::matrixir {

namespace {

bool AllASCII(std::string_view text) {
  for (unsigned char c : text) {
    if (c >= 0x80) return false;
  }
  return true;
}

}  // namespace

std::string LowerText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      out.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c));
      ++i;
      continue;
    }
    unicode::Decoded d = unicode::DecodeRune(text, i);
    unicode::AppendRune(out, unicode::ToLower(d.rune));
    i += static_cast<std::size_t>(d.size);
  }
  return out;
}

bool EqualFold(std::string_view a, std::string_view b) { return LowerText(a) == LowerText(b); }

std::string_view Trim(std::string_view text) { return unicode::TrimSpace(text); }

bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }
bool HasPrefix(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }
bool HasSuffix(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
  // An empty pattern matches at every position without moving pos forward, so the loop below would
  // not end.
  if (from.empty()) return std::string(text);
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (true) {
    std::size_t hit = text.find(from, pos);
    if (hit == std::string_view::npos) break;
    out.append(text.substr(pos, hit - pos));
    out.append(to);
    // The search resumes after the match, so inserted text is not scanned again: replacing "aa" by
    // "b" in "aaa" gives "ba".
    pos = hit + from.size();
  }
  out.append(text.substr(pos));
  return out;
}

RuneText::RuneText(std::string_view text) {
  if (AllASCII(text)) {
    text_ = std::string(text);
    runes_ = static_cast<int64_t>(text_.size());
    return;
  }
  ascii_ = false;
  text_ = unicode::ValidUTF8(text) ? std::string(text) : unicode::SanitizeUTF8(text);
  offsets_.reserve(text_.size() + 1);
  for (std::size_t i = 0; i < text_.size(); ++i) {
    // Bytes of the form 10xxxxxx continue a code point and get no entry: "aé" takes three bytes
    // and records 0 and 1, then the closing entry 3.
    if ((static_cast<unsigned char>(text_[i]) & 0xC0) != 0x80) offsets_.push_back(static_cast<uint32_t>(i));
  }
  runes_ = static_cast<int64_t>(offsets_.size());
  offsets_.push_back(static_cast<uint32_t>(text_.size()));
}

std::size_t RuneText::Offset(int64_t pos) const {
  pos = std::clamp<int64_t>(pos, 0, runes_);
  if (ascii_) return static_cast<std::size_t>(pos);
  return offsets_[static_cast<std::size_t>(pos)];
}

// The view points into this object's text, so it must not outlive it. Reversed bounds give an
// empty view.
std::string_view RuneText::Slice(int64_t from, int64_t to) const {
  std::size_t a = Offset(from);
  std::size_t b = Offset(to);
  if (b < a) return {};
  return std::string_view(text_).substr(a, b - a);
}

}  // namespace qm::matrixir
