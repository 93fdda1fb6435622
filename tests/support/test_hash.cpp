/*
 * Tests the two digests and the two text encodings for bytes. Known SHA-256 values pin the
 * one-shot functions and the streaming class to each other. The content hash has no fixed values
 * here: it is tested by properties, namely that cutting the input differently changes nothing and
 * that near inputs give different results. Hex and Base64 are checked in both directions, and
 * their refusals by the offset they report.
 */
#include "support/content_hash.h"
#include "support/hash.h"
#include "support/sha256_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qm {
namespace {

TEST(Sha256, KnownDigests) {
  struct Case {
    std::string data, hex;
  };
  const std::vector<Case> cases = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"héllo", "3c48591d8d098a4538f5e013dfcf406e948eac4d3277b10bf614e295d6068179"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Sha256Hex(c.data), c.hex);
    // The raw digest is 32 bytes; encoding it ties it to the hex function and to the published
    // value at once.
    std::string raw = Sha256Raw(c.data);
    EXPECT_EQ(raw.size(), 32u);
    EXPECT_EQ(HexEncode(raw), c.hex);
    // Fed in pieces (none, one byte, uneven cuts across the 64-byte block
    // boundaries, empty pieces between), the digest is the whole text's.
    for (std::size_t cut : {std::size_t{1}, std::size_t{63}, std::size_t{64}, std::size_t{65}, std::size_t{4099}}) {
      // A new stream for each piece size, since finishing ends the one before.
      Sha256Stream sha;
      // substr shortens the last piece by itself. Empty data skips the loop, which tests finishing
      // a stream that was fed nothing.
      for (std::size_t at = 0; at < c.data.size(); at += cut) {
        sha.Update(std::string_view(c.data).substr(at, cut));
        sha.Update("");
      }
      EXPECT_EQ(HexEncode(sha.FinishRaw()), c.hex) << "pieces of " << cut;
    }
  }
}

// `cut` must be above zero, or the loop would not advance. Callers that want the text in one piece
// pass its size plus one, which stays positive for an empty text too.
std::string ContentHashOf(std::string_view data, std::size_t cut) {
  ContentHash128 hash;
  for (std::size_t at = 0; at < data.size(); at += cut) {
    hash.Update(data.substr(at, cut));
    hash.Update("");
  }
  return hash.Finish();
}

// A text of `n` bytes that repeats no 8-byte word.
std::string Varied(std::size_t n) {
  std::string text(n, '\0');
  uint32_t x = 12345;
  for (char& c : text) {
    // Unsigned arithmetic wraps at 32 bits by definition, so the sequence is the same on every
    // platform. The top byte is used because the low bits of such a generator repeat after short
    // periods.
    x = x * 1103515245u + 12345u;
    c = static_cast<char>(x >> 24);
  }
  return text;
}

TEST(ContentHash128, PiecesGiveTheWholeTextsHash) {
  for (const std::string& text : {std::string(), std::string("abc"), Varied(31), Varied(32), Varied(1000), Varied(100003)}) {
    // The lengths surround the 32-byte block: one short of it, exactly one, 1000 as 31 blocks and
    // 8 bytes, and 100003 as 3125 blocks and 3 bytes.
    const std::string whole = ContentHashOf(text, text.size() + 1);
    EXPECT_EQ(whole.size(), 16u);
    // Cuts on, before and after the 32-byte block boundaries.
    for (std::size_t cut : {std::size_t{1}, std::size_t{7}, std::size_t{31}, std::size_t{32}, std::size_t{33}, std::size_t{4099}}) {
      EXPECT_EQ(ContentHashOf(text, cut), whole) << text.size() << " bytes in pieces of " << cut;
    }
  }
}

TEST(ContentHash128, NearTextsDiffer) {
  const std::string base = Varied(100);
  auto flipped = [&base](std::size_t at) {
    std::string t = base;
    // Flipping the lowest bit changes the byte whatever its value is.
    t[at] = static_cast<char>(t[at] ^ 1);
    return t;
  };
  auto swapped = [&base](std::size_t a, std::size_t b, std::size_t n) {
    std::string t = base;
    // The two ranges must not overlap and must end within the 100 bytes; the widest use swaps
    // bytes 0 to 31 with 32 to 63.
    std::swap_ranges(t.begin() + a, t.begin() + a + n, t.begin() + b);
    return t;
  };
  struct Case {
    const char* what;
    std::string a, b;
  };
  // The zero rows would collide if the last block were filled with zeros and the length left out
  // of the hash. The base text is three blocks and four bytes, so byte 99 lies in the partial
  // block. The swaps keep the same words and change only their places.
  const std::vector<Case> cases = {
      {"empty and one zero byte", "", std::string(1, '\0')},
      {"zero padding of the last block", "a", std::string("a\0", 2)},
      {"a whole block of zeros and one short", std::string(32, '\0'), std::string(31, '\0')},
      {"two blocks of zeros and one", std::string(64, '\0'), std::string(32, '\0')},
      {"bit of the first byte", base, flipped(0)},
      {"bit at the end of the first block", base, flipped(31)},
      {"bit in the last partial block", base, flipped(99)},
      {"two words of one block swapped", base, swapped(0, 8, 8)},
      {"two blocks swapped", base, swapped(0, 32, 32)},
      {"the same word in two lanes' places", std::string(8, 'x') + std::string(8, 'y'), std::string(8, 'y') + std::string(8, 'x')},
  };
  for (const Case& c : cases) {
    EXPECT_NE(ContentHashOf(c.a, c.a.size() + 1), ContentHashOf(c.b, c.b.size() + 1)) << c.what;
  }
}

TEST(Hex, EncodeAndDecode) {
  EXPECT_EQ(HexEncode(std::string("\x00\x7f\x80\xff", 4)), "007f80ff");
  EXPECT_EQ(HexEncode(""), "");
  auto ok = HexDecode("007F80ff");
  ASSERT_TRUE(ok.ok()) << ok.error().Text();
  EXPECT_EQ(*ok, std::string("\x00\x7f\x80\xff", 4));
  struct Bad {
    std::string in, error;
  };
  // The length is checked before the characters, so "abc" is refused for its length alone. "00 1"
  // has four characters, passes that check and fails at the space. The offset is that of the bad
  // character and not of its pair.
  const std::vector<Bad> bad = {
      {"abc", "odd length hex string"},
      {"zz", "invalid hex byte 'z' at offset 0"},
      {"0g", "invalid hex byte 'g' at offset 1"},
      {"00 1", "invalid hex byte ' ' at offset 2"},
  };
  for (const auto& b : bad) {
    auto r = HexDecode(b.in);
    ASSERT_FALSE(r.ok()) << b.in;
    EXPECT_EQ(r.error().Text(), b.error);
  }
}

TEST(Base64, RoundTrip) {
  struct Case {
    std::string data, text;
  };
  const std::vector<Case> cases = {
      {"", ""},           {"f", "Zg=="},         {"fo", "Zm8="},     {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
      {std::string("\x00\xff\xfe", 3), "AP/+"},   {"é", "w6k="},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Base64Encode(c.data), c.text);
    auto back = Base64Decode(c.text);
    ASSERT_TRUE(back.ok()) << c.text << ": " << back.error().Text();
    EXPECT_EQ(*back, c.data);
  }
  // Every byte value, in a text longer than one encoding chunk would be in a small buffer.
  std::string all;
  // 7 and 256 share no factor, so any 256 consecutive values of k give every byte once. 5000
  // leaves a remainder of 2 when divided by 3, so the text also ends in a padded group.
  for (int k = 0; k < 5000; ++k) all.push_back(static_cast<char>(k * 7 % 256));
  auto back = Base64Decode(Base64Encode(all));
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(*back, all);
}

TEST(Base64, RefusesWhatIsNotStandardPaddedBase64) {
  struct Bad {
    std::string in;
    std::size_t offset;
  };
  // An incomplete group is reported at its start, as in "Zm9vY" at 4, other mistakes at the
  // offending character. In "Zh==" the h stands for 33, binary 100001; one byte needs only its top
  // two bits, and the low four, 0001, must be zero. "Zg==" passes because g is 32.
  const std::vector<Bad> bad = {
      {"Zg", 0},          // missing padding
      {"Zm9vY", 4},       // incomplete group
      {"Zg=", 0},
      {"Zm9v\n", 4},      // white space
      {" Zm9", 0},
      {"Zm 9", 2},
      {"Zm9-", 3},        // URL alphabet
      {"Zm9_", 3},
      {"Z===", 1},        // too much padding
      {"====", 0},
      {"Zg=a", 2},        // padding in the middle
      {"Zg==Zg==", 2},    // padding before the end
      {"Zh==", 1},        // bits hidden by the padding are not zero
      {"Zm9=", 2},
      {"Zm\xc3\xa9", 2},  // non-ASCII
  };
  for (const auto& b : bad) {
    auto r = Base64Decode(b.in);
    ASSERT_FALSE(r.ok()) << b.in;
    EXPECT_EQ(r.error().Text(), "illegal base64 data at input byte " + std::to_string(b.offset)) << b.in;
  }
}

}  // namespace
}  // namespace qm
