/*
 * Checks UTF-8 decoding and encoding, character classes, case mapping and trimming with tables of
 * fixed cases, a second decoder and random bytes. ReferenceDecode gets its answers from
 * EncodeRune, so its agreement with DecodeRune rests on the encoder, which has its own table of
 * fixed bytes. The functions on whole texts are then tied together by identities that hold for
 * valid and broken input alike. The tests share no state and may run in any order.
 */
#include "support/unicode.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace qm::unicode {
namespace {

// Failure messages use hex because the texts may not be valid UTF-8. The loop variable is unsigned
// so that a byte such as 0xE4 gives the indexes 14 and 4, where a negative char would index
// outside the digits.
std::string HexOf(const std::string& s) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : s) {
    out.push_back(digits[c >> 4]);
    out.push_back(digits[c & 0xF]);
  }
  return out;
}

TEST(Decode, ValidAndInvalidSequences) {
  struct Case {
    std::string text;
    char32_t rune;
    // Bytes consumed from the text. It tells a real U+FFFD in the input (size 3) from a
    // replacement for a bad byte (size 1).
    int size;
  };
  const std::vector<Case> cases = {
      {"a", U'a', 1},
      {"\x7f", 0x7f, 1},
      {"\xc2\x80", 0x80, 2},
      {"é", 0xE9, 2},
      {"中", 0x4E2D, 3},
      {"\xef\xbf\xbd", 0xFFFD, 3},
      {"😀", 0x1F600, 4},
      {"\xf4\x8f\xbf\xbf", 0x10FFFF, 4},
      // Each offending byte is one U+FFFD of size 1.
      {"\x80", kReplacement, 1},          // lone continuation byte
      {"\xc0\x80", kReplacement, 1},      // overlong NUL
      {"\xc1\xbf", kReplacement, 1},      // overlong
      {"\xe0\x9f\xbf", kReplacement, 1},  // overlong three-byte form
      {"\xf0\x8f\xbf\xbf", kReplacement, 1},  // overlong four-byte form
      {"\xed\xa0\x80", kReplacement, 1},  // surrogate U+D800
      {"\xed\xbf\xbf", kReplacement, 1},  // surrogate U+DFFF
      {"\xf4\x90\x80\x80", kReplacement, 1},  // above U+10FFFF
      {"\xf5\x80\x80\x80", kReplacement, 1},
      {"\xff", kReplacement, 1},
      {"\xe4\xb8", kReplacement, 1},      // truncated at the end
      {"\xe4\xb8x", kReplacement, 1},     // truncated before ASCII
      {"\xf0\x9f\x98", kReplacement, 1},
  };
  for (const auto& c : cases) {
    Decoded d = DecodeRune(c.text, 0);
    EXPECT_EQ(static_cast<uint32_t>(d.rune), static_cast<uint32_t>(c.rune)) << c.text;
    EXPECT_EQ(d.size, c.size) << c.text;
  }
  EXPECT_EQ(DecodeRune("ab", 1).rune, U'b');
  // The second argument is a byte offset. At the end of the text the size is 0, so a loop that
  // advances by size has to test for the end itself.
  EXPECT_EQ(DecodeRune("ab", 2).size, 0);
}

// The reference: a prefix of 2..4 bytes is a code point exactly when the
// shortest encoding of the value its bits spell is that prefix.
Decoded ReferenceDecode(const std::string& s) {
  const auto b0 = static_cast<unsigned char>(s[0]);
  if (b0 < 0x80) return {b0, 1};
  for (std::size_t n = 2; n <= 4 && n <= s.size(); ++n) {
    // Keeps the value bits of a lead byte for length n: the mask is 0x1F for 2, 0x0F for 3 and
    // 0x07 for 4. The marker bits are dropped unchecked, since the comparison below exposes wrong
    // ones.
    char32_t r = b0 & (0x7F >> n);
    for (std::size_t k = 1; k < n; ++k) r = (r << 6) | (static_cast<unsigned char>(s[k]) & 0x3F);
    // Encoding again rejects every malformed form in one step. "\xc3x" spells 0xF8, whose encoding
    // is c3 b8 and not c3 78; c0 80 spells 0, which encodes as one byte; ed a0 80 spells a
    // surrogate, which encodes as U+FFFD.
    if (EncodeRune(r) == s.substr(0, n)) return {r, static_cast<int>(n)};
  }
  return {kReplacement, 1};
}

TEST(Decode, AgreesWithTheShortestEncodingEverywhere) {
  // Every one- and two-byte text, every three-byte text led by E0..EF or
  // F0..F4, and random four-byte texts.
  std::string s(4, '\0');
  // An ASSERT inside the lambda returns from the lambda only, so the loops go on after a mismatch
  // and report later ones too.
  auto check = [&](std::size_t len) {
    std::string t = s.substr(0, len);
    Decoded got = DecodeRune(t, 0);
    Decoded want = ReferenceDecode(t);
    ASSERT_EQ(static_cast<uint32_t>(got.rune), static_cast<uint32_t>(want.rune)) << HexOf(t);
    ASSERT_EQ(got.size, want.size) << HexOf(t);
  };
  for (int a = 0; a < 256; ++a) {
    s[0] = static_cast<char>(a);
    check(1);
    for (int b = 0; b < 256; ++b) {
      s[1] = static_cast<char>(b);
      check(2);
      if (a < 0xE0 || a > 0xF4) continue;
      // The third byte runs from 0x70 to 0xCF: the continuation bytes 0x80 to 0xBF and 16 values
      // on either side.
      for (int c = 0x70; c < 0xD0; ++c) {
        s[2] = static_cast<char>(c);
        check(3);
      }
    }
  }
  // A fixed seed makes a failure repeatable.
  std::mt19937 rng(7);
  for (int i = 0; i < 200000; ++i) {
    // Leads F0 to F5, one past F4, the highest lead byte that valid UTF-8 uses.
    s[0] = static_cast<char>(0xF0 + rng() % 6);
    for (int k = 1; k < 4; ++k) s[k] = static_cast<char>(0x70 + rng() % 0x60);
    check(4);
  }
}

TEST(Decode, RandomBytesKeepTheInvariants) {
  std::mt19937 rng(11);
  // Mostly fragments of longer sequences, so random joins give whole characters (c3 a9, e4 b8 ad)
  // as well as truncated ones, stray continuation bytes and the start of a surrogate (ed a0). Each
  // row ends in a zero byte, which lets += append it as a C string.
  const char pieces[][5] = {"a", "\xff", "\x80", "\xc3", "\xa9", "\xe4", "\xb8", "\xad", "\xf0", "\x9f", "\xed", "\xa0", " "};
  for (int i = 0; i < 3000; ++i) {
    std::string t;
    // 0 to 11 pieces, so the empty text is drawn too.
    int n = static_cast<int>(rng() % 12);
    for (int k = 0; k < n; ++k) t += pieces[rng() % (sizeof pieces / sizeof pieces[0])];
    std::u32string runes = ToRunes(t);
    ASSERT_EQ(runes.size(), RuneCount(t)) << HexOf(t);
    std::string clean = SanitizeUTF8(t);
    ASSERT_TRUE(ValidUTF8(clean)) << HexOf(t);
    // Sanitizing changes a text exactly when it is invalid; valid input must come back byte for
    // byte.
    ASSERT_EQ(ValidUTF8(t), clean == t) << HexOf(t);
    ASSERT_EQ(FromRunes(runes), clean) << HexOf(t);
    // One bad byte becomes one U+FFFD, so the count of runes survives although the byte length
    // grows.
    ASSERT_EQ(RuneCount(clean), runes.size()) << HexOf(t);
  }
}

TEST(Decode, WholeTexts) {
  struct Case {
    std::string text;
    std::u32string runes;
    bool valid;
  };
  const std::vector<Case> cases = {
      {"", U"", true},
      {"héllo", U"héllo", true},
      {"a\xe4\xb8z", U"a\uFFFD\uFFFDz", false},
      {"\xed\xa0\x80", U"\uFFFD\uFFFD\uFFFD", false},
      {"x\xf0\x9f\x98\x80y", U"x😀y", true},
      {"\xff\xfe", U"\uFFFD\uFFFD", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ToRunes(c.text), c.runes) << c.text;
    EXPECT_EQ(RuneCount(c.text), c.runes.size()) << c.text;
    EXPECT_EQ(ValidUTF8(c.text), c.valid) << c.text;
    EXPECT_EQ(SanitizeUTF8(c.text), FromRunes(c.runes)) << c.text;
    // Only valid texts survive the round trip: "\xff\xfe" comes back as two U+FFFD, six bytes in
    // place of two.
    if (c.valid) {
      EXPECT_EQ(FromRunes(c.runes), c.text);
    }
  }
}

TEST(Encode, InvalidCodePointsBecomeReplacement) {
  struct Case {
    char32_t rune;
    std::string want;
  };
  // The values sit on the edges where the encoded length changes: 0x7FF takes two bytes and 0x800
  // three, 0xFFFF three and 0x10000 four. NUL needs the counted constructor, as a literal would
  // end before it.
  const std::vector<Case> cases = {
      {0, std::string(1, '\0')}, {U'A', "A"},           {0x7FF, "\xdf\xbf"},
      {0x800, "\xe0\xa0\x80"},   {0xFFFF, "\xef\xbf\xbf"}, {0x10000, "\xf0\x90\x80\x80"},
      {0x10FFFF, "\xf4\x8f\xbf\xbf"}, {0xD800, "\xef\xbf\xbd"}, {0xDFFF, "\xef\xbf\xbd"},
      {0x110000, "\xef\xbf\xbd"},
  };
  for (const auto& c : cases) EXPECT_EQ(EncodeRune(c.rune), c.want) << static_cast<uint32_t>(c.rune);
}

TEST(Classes, Table) {
  struct Case {
    char32_t r;
    // The table rows fill these fields by position, so a change of order here must be made in
    // every row. Print and graphic differ only for spaces other than U+0020: U+00A0 is graphic but
    // not printable, while U+2028 is neither.
    bool letter, digit, number, space, upper, lower, punct, symbol, mark, control, print, graphic;
  };
  // clang-format off
  const std::vector<Case> cases = {
      //  r        L  Nd N  sp up lo P  S  M  Cc pr gr
      {U'a',      1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1},
      {U'Z',      1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 1},
      {U'7',      0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 1, 1},
      {U' ',      0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 1},
      {U'\t',     0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0},
      {U'\n',     0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0},
      {U'\v',     0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0},
      {U'\f',     0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0},
      {U'\r',     0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0},
      {0x85,      0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0},
      {0xA0,      0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1},
      {0x2003,    0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1},  // em space
      {0x3000,    0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1},  // ideographic space
      {0x2028,    0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0},  // line separator
      {0x200B,    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},  // zero width space is not white space
      {0x1F,      0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0},
      {0x7F,      0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0},
      {U'!',      0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 1},
      {U'+',      0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 1},
      {U'$',      0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 1},
      {0xE9,      1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1},  // é
      {0xC9,      1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 1},  // É
      {0x4E2D,    1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1},  // 中
      {0x0663,    0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 1, 1},  // Arabic-Indic three
      {0x2164,    0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 1},  // Roman numeral five (Nl)
      {0x00BD,    0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 1},  // one half (No)
      {0x0301,    0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 1},  // combining acute
      {0x00AB,    0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 1},  // «
      {0x1F600,   0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 1},  // emoji
      {0x01C5,    1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1},  // title case Dž
      {0x00AD,    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},  // soft hyphen (Cf)
      {0xD800,    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},  // surrogate
      {0xE000,    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},  // private use
      {0x110000,  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},  // not a code point
  };
  // clang-format on
  for (const auto& c : cases) {
    // Names the row by its code point, in decimal, in any failure below; the checks themselves
    // would show only true and false.
    SCOPED_TRACE(static_cast<uint32_t>(c.r));
    EXPECT_EQ(IsLetter(c.r), c.letter);
    EXPECT_EQ(IsDigit(c.r), c.digit);
    EXPECT_EQ(IsNumber(c.r), c.number);
    EXPECT_EQ(IsSpace(c.r), c.space);
    EXPECT_EQ(IsUpper(c.r), c.upper);
    EXPECT_EQ(IsLower(c.r), c.lower);
    EXPECT_EQ(IsPunct(c.r), c.punct);
    EXPECT_EQ(IsSymbol(c.r), c.symbol);
    EXPECT_EQ(IsMark(c.r), c.mark);
    EXPECT_EQ(IsControl(c.r), c.control);
    EXPECT_EQ(IsPrint(c.r), c.print);
    EXPECT_EQ(IsGraphic(c.r), c.graphic);
  }
}

TEST(Case, SimpleMapping) {
  struct Case {
    // One code point maps to one code point here, so a character without such a partner maps to
    // itself, and so does a value beyond U+10FFFF.
    char32_t r, upper, lower;
  };
  const std::vector<Case> cases = {
      {U'a', U'A', U'a'},   {U'Z', U'Z', U'z'},   {U'1', U'1', U'1'},   {0xE9, 0xC9, 0xE9},
      {0x3A3, 0x3A3, 0x3C3},  // Σ σ
      {0xDF, 0xDF, 0xDF},     // ß has no single upper-case code point
      {0x110000, 0x110000, 0x110000},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(static_cast<uint32_t>(ToUpper(c.r)), static_cast<uint32_t>(c.upper)) << static_cast<uint32_t>(c.r);
    EXPECT_EQ(static_cast<uint32_t>(ToLower(c.r)), static_cast<uint32_t>(c.lower)) << static_cast<uint32_t>(c.r);
  }
}

TEST(Case, FullMappingOfTexts) {
  struct Case {
    // The overloads for texts may change the length, unlike those for one code point: ß stays ß
    // above but becomes "SS" here, and İ in lower case becomes i followed by U+0307.
    std::string in, upper, lower;
  };
  const std::vector<Case> cases = {
      {"", "", ""},
      {"Hello, World 42", "HELLO, WORLD 42", "hello, world 42"},
      {"straße", "STRASSE", "straße"},
      {"ÉCOLE école", "ÉCOLE ÉCOLE", "école école"},
      {"İ", "İ", "i\u0307"},  // root locale, not Turkish
      {"ǅ", "Ǆ", "ǆ"},
      {"中文", "中文", "中文"},
      // Invalid bytes become U+FFFD one by one.
      {"a\xe4\xb8z", "A\uFFFD\uFFFDZ", "a\uFFFD\uFFFDz"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ToUpper(c.in), c.upper) << c.in;
    EXPECT_EQ(ToLower(c.in), c.lower) << c.in;
  }
}

TEST(TrimSpace, UnicodeWhiteSpace) {
  struct Case {
    // Only the ends are trimmed; the space inside "x y" stays. An invalid byte is kept as it is,
    // where the case mappings would turn it into U+FFFD.
    std::string in, want;
  };
  const std::vector<Case> cases = {
      {"", ""},
      {"   ", ""},
      {" \t\n\v\f\rx y\r\n", "x y"},
      {"\u00a0\u3000中 文\u2003\u0085", "中 文"},
      {"\u200bx\u200b", "\u200bx\u200b"},  // zero width space is not white space
      {" \xff ", "\xff"},                  // an invalid byte is not white space
      {"x", "x"},
  };
  for (const auto& c : cases) EXPECT_EQ(TrimSpace(c.in), c.want) << c.in;
}

}  // namespace
}  // namespace qm::unicode
