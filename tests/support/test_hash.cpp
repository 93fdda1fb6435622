#include "support/hash.h"
#include "support/sha256_stream.h"

#include <gtest/gtest.h>

#include <string>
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
    std::string raw = Sha256Raw(c.data);
    EXPECT_EQ(raw.size(), 32u);
    EXPECT_EQ(HexEncode(raw), c.hex);
    // Fed in pieces (none, one byte, uneven cuts across the 64-byte block
    // boundaries, empty pieces between), the digest is the whole text's.
    for (std::size_t cut : {std::size_t{1}, std::size_t{63}, std::size_t{64}, std::size_t{65}, std::size_t{4099}}) {
      Sha256Stream sha;
      for (std::size_t at = 0; at < c.data.size(); at += cut) {
        sha.Update(std::string_view(c.data).substr(at, cut));
        sha.Update("");
      }
      EXPECT_EQ(HexEncode(sha.FinishRaw()), c.hex) << "pieces of " << cut;
    }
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
