// Small text helpers of the matrix core: per-code-point lower-casing,
// trimming, and slicing a text by code-point positions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qm::matrixir {

// The text lower-cased code point by code point (simple case mapping; an
// invalid byte becomes U+FFFD).
std::string LowerText(std::string_view text);
// Whether two texts are equal once lower-cased.
bool EqualFold(std::string_view a, std::string_view b);

// The text without leading and trailing Unicode white space.
std::string_view Trim(std::string_view text);

bool Contains(std::string_view text, std::string_view part);
bool HasPrefix(std::string_view text, std::string_view prefix);
bool HasSuffix(std::string_view text, std::string_view suffix);
// Every occurrence of `from` replaced by `to`, left to right.
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to);

// A text decoded for code-point addressing: invalid bytes are replaced by
// U+FFFD (so positions agree with the tokenizer), and `Slice` cuts by
// code-point positions.
class RuneText {
 public:
  explicit RuneText(std::string_view text);

  // Number of code points.
  int64_t size() const { return runes_; }
  // The UTF-8 text of code points [from, to), clamped to the text.
  std::string_view Slice(int64_t from, int64_t to) const;
  // Byte offset of code point `pos` (pos may equal size()).
  std::size_t Offset(int64_t pos) const;
  const std::string& text() const { return text_; }

 private:
  std::string text_;
  int64_t runes_ = 0;
  bool ascii_ = true;
  std::vector<uint32_t> offsets_;  // empty when the text is ASCII
};

}  // namespace qm::matrixir
