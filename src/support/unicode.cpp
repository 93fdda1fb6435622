/*
 * Turns UTF-8 bytes into code points and back, and answers category, case and trimming questions
 * about them. DecodeRune is the base: the functions that count, validate, repair, convert or trim
 * text step through it by the size it returns. A malformed byte comes back as the replacement with
 * size 1, so such a loop moves on and damage costs one byte at a time. ICU supplies the categories
 * and the non-ASCII case mappings, while plain ASCII often takes a shorter path without it. No
 * state is kept between calls.
 */
#include "support/unicode.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace qm::unicode {

namespace {

constexpr char32_t kMaxRune = 0x10FFFF;

bool IsSurrogate(char32_t r) { return r >= 0xD800 && r <= 0xDFFF; }
bool IsValidRune(char32_t r) { return r <= kMaxRune && !IsSurrogate(r); }

// The general-category mask of a code point; 0 for values that are not code points.
uint32_t CategoryMask(char32_t r) {
  if (r > kMaxRune) return 0;
  // The mask has a single bit set, so callers test for a group of categories with one AND.
  // Surrogates get their own category, which none of the predicates below include.
  return U_GET_GC_MASK(static_cast<UChar32>(r));
}

bool AllASCII(std::string_view text) {
  // The bytes are read as unsigned because a signed char would never compare as 0x80 or more.
  for (unsigned char c : text) {
    if (c >= 0x80) return false;
  }
  return true;
}

bool IsASCIISpace(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

Decoded DecodeRune(std::string_view text, std::size_t pos) {
  // Size 0 occurs only here, so a loop must check its position before decoding or it would never
  // advance.
  if (pos >= text.size()) return {kReplacement, 0};
  const auto* p = reinterpret_cast<const unsigned char*>(text.data()) + pos;
  const std::size_t n = text.size() - pos;
  const unsigned char b0 = p[0];
  if (b0 < 0x80) return {b0, 1};
  const Decoded invalid{kReplacement, 1};
  // The accepted range of the second byte depends on the first (this rejects
  // overlong forms, surrogates and values above U+10FFFF).
  int need;
  unsigned char lo = 0x80, hi = 0xBF;
  char32_t r;
  // 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII; stray
  // continuation bytes also end up in the invalid branch.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
    r = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    r = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;
    // ED A0 would begin U+D800, the first surrogate, so the second byte must stop at 0x9F.
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    r = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return invalid;
  }
  // A sequence cut off by the end of the text is reported as one bad byte; its remaining bytes are
  // then decoded on their own.
  if (n < static_cast<std::size_t>(need) + 1) return invalid;
  if (p[1] < lo || p[1] > hi) return invalid;
  // Each continuation byte adds six bits: E2 82 AC gives 0x2, then 0x82, then 0x20AC.
  r = (r << 6) | (p[1] & 0x3F);
  for (int i = 2; i <= need; ++i) {
    if (p[i] < 0x80 || p[i] > 0xBF) return invalid;
    r = (r << 6) | (p[i] & 0x3F);
  }
  return {r, need + 1};
}

void AppendRune(std::string& out, char32_t rune) {
  // Surrogates and values above U+10FFFF are replaced first, so the branches below only encode
  // valid code points.
  if (!IsValidRune(rune)) rune = kReplacement;
  if (rune < 0x80) {
    out.push_back(static_cast<char>(rune));
  } else if (rune < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (rune >> 6)));
    out.push_back(static_cast<char>(0x80 | (rune & 0x3F)));
  } else if (rune < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (rune >> 12)));
    out.push_back(static_cast<char>(0x80 | ((rune >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (rune & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (rune >> 18)));
    out.push_back(static_cast<char>(0x80 | ((rune >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((rune >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (rune & 0x3F)));
  }
}

std::string EncodeRune(char32_t rune) {
  std::string out;
  AppendRune(out, rune);
  return out;
}

std::u32string ToRunes(std::string_view text) {
  std::u32string out;
  // Each code point takes at least one byte, so the byte count is an upper bound.
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    Decoded d = DecodeRune(text, i);
    out.push_back(d.rune);
    i += static_cast<std::size_t>(d.size);
  }
  return out;
}

std::string FromRunes(std::u32string_view runes) {
  std::string out;
  out.reserve(runes.size());
  for (char32_t r : runes) AppendRune(out, r);
  return out;
}

// A malformed byte counts as one, so the result equals the length of ToRunes for the same text.
std::size_t RuneCount(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++count) {
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
    } else {
      i += static_cast<std::size_t>(DecodeRune(text, i).size);
    }
  }
  return count;
}

bool ValidUTF8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    Decoded d = DecodeRune(text, i);
    // The size tells a failure from a correctly encoded U+FFFD, which takes three bytes and is
    // valid.
    if (d.rune == kReplacement && d.size == 1) return false;
    i += static_cast<std::size_t>(d.size);
  }
  return true;
}

std::string SanitizeUTF8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      out.push_back(text[i]);
      ++i;
      continue;
    }
    Decoded d = DecodeRune(text, i);
    if (d.rune == kReplacement && d.size == 1) {
      // One bad byte grows to three here, so the output can exceed the reserved size.
      AppendRune(out, kReplacement);
    } else {
      out.append(text.substr(i, static_cast<std::size_t>(d.size)));
    }
    i += static_cast<std::size_t>(d.size);
  }
  return out;
}

bool IsLetter(char32_t r) { return (CategoryMask(r) & U_GC_L_MASK) != 0; }
bool IsDigit(char32_t r) { return (CategoryMask(r) & U_GC_ND_MASK) != 0; }
// Wider than IsDigit: U+00BD, the fraction one half, is a number but not a decimal digit.
bool IsNumber(char32_t r) { return (CategoryMask(r) & U_GC_N_MASK) != 0; }

bool IsSpace(char32_t r) {
  if (r < 0x80) return IsASCIISpace(static_cast<unsigned char>(r));
  if (r > kMaxRune) return false;
  return u_isUWhiteSpace(static_cast<UChar32>(r)) != 0;
}

// Titlecase letters such as U+01C5 are neither upper nor lower.
bool IsUpper(char32_t r) { return (CategoryMask(r) & U_GC_LU_MASK) != 0; }
bool IsLower(char32_t r) { return (CategoryMask(r) & U_GC_LL_MASK) != 0; }
bool IsPunct(char32_t r) { return (CategoryMask(r) & U_GC_P_MASK) != 0; }
bool IsSymbol(char32_t r) { return (CategoryMask(r) & U_GC_S_MASK) != 0; }
bool IsMark(char32_t r) { return (CategoryMask(r) & U_GC_M_MASK) != 0; }
bool IsControl(char32_t r) { return (CategoryMask(r) & U_GC_CC_MASK) != 0; }

bool IsPrint(char32_t r) {
  if (r < 0x80) return r >= 0x20 && r < 0x7F;
  // Space separators are missing from this mask, so U+00A0 is graphic but not printable, although
  // the ASCII space is both.
  return (CategoryMask(r) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK | U_GC_P_MASK | U_GC_S_MASK)) != 0;
}

bool IsGraphic(char32_t r) {
  if (r < 0x80) return r >= 0x20 && r < 0x7F;
  return (CategoryMask(r) &
          (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK | U_GC_P_MASK | U_GC_S_MASK | U_GC_ZS_MASK)) != 0;
}

// Maps one code point to one, so U+00DF stays as it is; the string overload turns it into "SS".
char32_t ToUpper(char32_t r) {
  if (r < 0x80) return (r >= 'a' && r <= 'z') ? r - 32 : r;
  if (!IsValidRune(r)) return r;
  return static_cast<char32_t>(u_toupper(static_cast<UChar32>(r)));
}

char32_t ToLower(char32_t r) {
  if (r < 0x80) return (r >= 'A' && r <= 'Z') ? r + 32 : r;
  if (!IsValidRune(r)) return r;
  return static_cast<char32_t>(u_tolower(static_cast<UChar32>(r)));
}

namespace {

template <class AsciiMap, class IcuMap>
std::string MapCase(std::string_view text, AsciiMap ascii, IcuMap icu_map) {
  if (AllASCII(text)) {
    std::string out(text);
    for (char& c : out) c = ascii(c);
    return out;
  }
  // Invalid bytes become U+FFFD one by one before ICU sees the text (ICU
  // would merge a truncated sequence into a single replacement).
  std::string clean = SanitizeUTF8(text);
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(clean.data(), static_cast<int32_t>(clean.size())));
  icu_map(u);
  std::string out;
  u.toUTF8String(out);
  return out;
}

}  // namespace

std::string ToUpper(std::string_view text) {
  return MapCase(
      text, [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; },
      [](icu::UnicodeString& u) { u.toUpper(icu::Locale::getRoot()); });
}

std::string ToLower(std::string_view text) {
  return MapCase(
      text, [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; },
      [](icu::UnicodeString& u) { u.toLower(icu::Locale::getRoot()); });
}

// The result is a view into the caller's text and must not outlive it. Text of only spaces gives
// an empty view.
std::string_view TrimSpace(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size()) {
    Decoded d = DecodeRune(text, start);
    if (!IsSpace(d.rune)) break;
    start += static_cast<std::size_t>(d.size);
  }
  // Walk forward, remembering where the last non-space code point ends.
  std::size_t end = start;
  for (std::size_t i = start; i < text.size();) {
    Decoded d = DecodeRune(text, i);
    i += static_cast<std::size_t>(d.size);
    // For "  a b " start is 2 and end moves to 3, then 5, leaving "a b". A malformed byte is not a
    // space, so it is kept.
    if (!IsSpace(d.rune)) end = i;
  }
  return text.substr(start, end - start);
}

}  // namespace qm::unicode
