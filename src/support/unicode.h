// Unicode helpers over UTF-8 text (character classes and case through ICU).
//
// Decoding never fails: an invalid byte decodes as U+FFFD and advances by one.
// Positions elsewhere in the system count code points, so the helpers that
// return positions do so in code points.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qm::unicode {

constexpr char32_t kReplacement = 0xFFFD;

struct Decoded {
  char32_t rune;
  int size;  // bytes consumed, at least 1 unless at the end
};

// Decodes the code point at byte offset `pos` (pos < text.size()).
Decoded DecodeRune(std::string_view text, std::size_t pos);

// Appends the UTF-8 encoding of `rune` (invalid code points encode U+FFFD).
void AppendRune(std::string& out, char32_t rune);
std::string EncodeRune(char32_t rune);

// Decodes a whole text into code points.
std::u32string ToRunes(std::string_view text);
// Encodes code points as UTF-8.
std::string FromRunes(std::u32string_view runes);

// Number of code points (each invalid byte counts as one).
std::size_t RuneCount(std::string_view text);

// True when the text is valid UTF-8.
bool ValidUTF8(std::string_view text);
// The text with every invalid byte replaced by U+FFFD.
std::string SanitizeUTF8(std::string_view text);

bool IsLetter(char32_t r);   // general category L*
bool IsDigit(char32_t r);    // Nd
bool IsNumber(char32_t r);   // N*
bool IsSpace(char32_t r);    // white space property
bool IsUpper(char32_t r);
bool IsLower(char32_t r);
bool IsPunct(char32_t r);    // P*
bool IsSymbol(char32_t r);   // S*
bool IsMark(char32_t r);     // M*
bool IsControl(char32_t r);  // Cc
// Printable: letters, marks, numbers, punctuation, symbols and the ASCII space.
bool IsPrint(char32_t r);
// Graphic: as printable, plus the other space separators (Zs).
bool IsGraphic(char32_t r);

char32_t ToUpper(char32_t r);  // simple case mapping
char32_t ToLower(char32_t r);
// Full Unicode case mapping of a whole text (for example "ß" upper-cases to "SS").
std::string ToUpper(std::string_view text);
std::string ToLower(std::string_view text);

// The text without leading and trailing Unicode white space.
std::string_view TrimSpace(std::string_view text);

}  // namespace qm::unicode
