// The SPZ2 container: the packer's bytes on small inputs, the unpacker's
// faults and bound, round trips, and a program packed and read back.
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <set>
#include <string>
#include <unordered_map>

#include "../uast/uast_builders.h"
#include "backend/modules/sp_forms.h"
#include "backend/modules/spz.h"
#include "backend/uast/semantic_json.h"

namespace qm {
namespace {

std::string Bytes(std::initializer_list<int> bytes) {
  std::string s = "SPZ2";
  for (int b : bytes) s.push_back(static_cast<char>(b));
  return s;
}

TEST(EncodeSPZ, BytesOfSmallInputs) {
  struct Case {
    std::string input;
    std::string container;
  };
  const Case cases[] = {
      {"", "SPZ2"},
      {"a", Bytes({1, 'a'})},
      {"abc", Bytes({3, 'a', 'b', 'c'})},
      {"abca", Bytes({4, 'a', 'b', 'c', 'a'})},
      {"aaaaaaaa", Bytes({1, 'a', 0x83, 0, 1})},
      {std::string(200, 'a'), Bytes({1, 'a', 0xFB, 0, 1, 0xC4, 0, 1})},
      {"abcabcabcabc", Bytes({3, 'a', 'b', 'c', 0x85, 0, 3})},
      // The last three bytes never start a match: "aaaa" is a literal run.
      {"aaaa", Bytes({4, 'a', 'a', 'a', 'a'})},
      {"aaaaa", Bytes({1, 'a', 0x80, 0, 1})},
  };
  for (const Case& c : cases) EXPECT_EQ(encodeSPZ(c.input), c.container) << c.input;
}

TEST(EncodeSPZ, TextWithoutRepeatsPacksIntoLiteralRuns) {
  // 300 bytes whose three-byte groups never repeat: runs of 127, 127, 46.
  std::mt19937 rng(11);
  std::string text;
  for (int i = 0; i < 300; ++i) text.push_back(static_cast<char>(rng() & 0xFF));
  std::set<std::string> groups;
  for (size_t i = 0; i + 3 <= text.size(); ++i) ASSERT_TRUE(groups.insert(text.substr(i, 3)).second);
  std::string packed = encodeSPZ(text);
  EXPECT_EQ(packed.size(), text.size() + 4 + 3);
  EXPECT_EQ(static_cast<unsigned char>(packed[4]), 127);
  EXPECT_EQ(static_cast<unsigned char>(packed[4 + 128]), 127);
  EXPECT_EQ(static_cast<unsigned char>(packed[4 + 256]), 46);
  EXPECT_EQ(*decodeSPZ(packed), text);
}

TEST(DecodeSPZ, FaultsAndBound) {
  struct Case {
    std::string container;
    std::string error;
  };
  const Case cases[] = {
      {"", "spz: invalid header"},
      {"SPZ", "spz: invalid header"},
      {"SPZ1", "spz: invalid header"},
      {Bytes({0}), "spz: truncated literal"},
      {Bytes({5, 'a', 'b', 'c'}), "spz: truncated literal"},
      {Bytes({1, 'a', 0x80, 1}), "spz: truncated match"},
      {Bytes({1, 'a', 0x80}), "spz: truncated match"},
      {Bytes({0x80, 0, 0}), "spz: invalid offset"},
      {Bytes({1, 'a', 0x80, 0, 0}), "spz: invalid offset"},
      {Bytes({1, 'a', 0x80, 0, 2}), "spz: invalid offset"},
  };
  for (const Case& c : cases) {
    auto r = decodeSPZ(c.container);
    ASSERT_FALSE(r.ok()) << c.error;
    EXPECT_EQ(r.error().Text(), c.error);
  }
  // A match byte of 0xFF (length 131) is accepted; distance 1 repeats.
  EXPECT_EQ(*decodeSPZ(Bytes({1, 'x', 0xFF, 0, 1})), std::string(132, 'x'));
  EXPECT_EQ(*decodeSPZ(Bytes({2, 'a', 'b', 0x81, 0, 2})), "abababa");

  // Tokens that would inflate past the bound are refused before the append:
  // each 3-byte match adds 131 bytes. The bound is 256 MiB; a smaller one
  // shows the same check.
  EXPECT_EQ(kSPZMaxDecodedBytes, size_t{268435456});
  std::string bomb = Bytes({1, 'x'});
  const std::string match("\xFF\x00\x01", 3);
  for (int i = 0; i < 8; ++i) bomb += match;
  EXPECT_EQ(decodeSPZ(bomb, 1 + 8 * 131)->size(), size_t{1 + 8 * 131});
  auto r = decodeSPZ(bomb, 8 * 131);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().Text(), "spz: decoded size above 1048 bytes");
  EXPECT_EQ(decodeSPZ(Bytes({3, 'a', 'b', 'c'}), 2).error().Text(), "spz: decoded size above 2 bytes");
}

TEST(EncodeSPZ, RoundTrips) {
  std::mt19937 rng(7);
  std::vector<std::string> inputs = {"", "x", "xyzxyzxyz", std::string(70000, 'q')};
  // Repeats beyond the window, runs longer than a match, random bytes.
  std::string far = "0123456789abcdef";
  far += std::string(70000, '-') + "0123456789abcdef";
  inputs.push_back(far);
  for (int n : {10, 1000, 100000}) {
    std::string random, words;
    for (int i = 0; i < n; ++i) random.push_back(static_cast<char>(rng() & 0xFF));
    const char* vocab[] = {"list [ ", "object { ", " = ", "\"name\"", " ]", " }", "0", "1"};
    while (static_cast<int>(words.size()) < n) words += vocab[rng() % 8];
    inputs.push_back(random);
    inputs.push_back(words);
  }
  for (const std::string& input : inputs) {
    std::string packed = encodeSPZ(input);
    auto back = decodeSPZ(packed);
    ASSERT_TRUE(back.ok()) << back.error().Text();
    EXPECT_EQ(*back, input);
    EXPECT_EQ(encodeSPZ(input), packed);  // the same bytes every time
  }
}

// The packer's scheme written plainly over a map from each three-byte key
// to its last position: the bytes the packer must give whatever table it
// keeps its positions in.
std::string PackedPlainly(const std::string& s) {
  std::unordered_map<uint32_t, size_t> last;
  last.reserve(s.size());
  auto key = [&](size_t i) {
    auto b = [&](size_t k) { return static_cast<uint32_t>(static_cast<unsigned char>(s[k])); };
    return b(i) << 16 | b(i + 1) << 8 | b(i + 2);
  };
  auto earlier = [&](size_t i) -> std::optional<size_t> {
    auto it = last.find(key(i));
    if (it == last.end() || i - it->second > 65535) return std::nullopt;
    return it->second;
  };
  auto remember = [&](size_t i) { last[key(i)] = i; };
  std::string out = "SPZ2";
  size_t j = 0;
  while (j < s.size()) {
    size_t length = 0, from = 0;
    if (j + 3 < s.size()) {
      if (auto p = earlier(j)) {
        size_t count = 0;
        while (count < 127 && j + count < s.size() && s[*p + count] == s[j + count]) ++count;
        if (count >= 4) length = count, from = *p;
      }
      remember(j);
    }
    if (length > 0) {
      out += static_cast<char>(0x80 + length - 4);
      out += static_cast<char>((j - from) >> 8);
      out += static_cast<char>((j - from) & 0xFF);
      for (size_t c = j; c < j + length && c + 2 < s.size(); ++c) remember(c);
      j += length;
      continue;
    }
    size_t i = j + 1;
    for (; i < s.size() && i - j < 127; ++i) {
      if (i + 3 >= s.size()) continue;
      auto p = earlier(i);
      if (p && s.compare(*p, 4, s, i, 4) == 0) break;
      remember(i);
    }
    out += static_cast<char>(i - j);
    out += s.substr(j, i - j);
    j = i;
  }
  return out;
}

TEST(EncodeSPZ, SameBytesAsThePlainSchemeAtEverySize) {
  // Texts with repeats near the window's edge, and random bytes whose keys
  // make the packer's table grow many times. With a small limit on the
  // hashed table the packer moves to one slot per key part way through
  // (random bytes would touch every page of that table: texts only).
  std::mt19937 rng(5);
  const char* vocab[] = {"node ", "relation ", " = ", "\"kind\"", " list [ ", "]\n", "7", "42"};
  struct Case {
    std::string input;
    bool small_limit;
  };
  std::vector<Case> cases;
  for (size_t n : {size_t{4000}, size_t{300000}}) {
    std::string words, random, mixed;
    while (words.size() < n) words += vocab[rng() % 8];
    words.resize(n);
    for (size_t i = 0; i < n; ++i) random.push_back(static_cast<char>(rng() & 0xFF));
    for (size_t i = 0; i < n; i += 70000) mixed += words.substr(i, 60000) + random.substr(i, 5000);
    cases.push_back({words, true});
    cases.push_back({random, false});
    cases.push_back({mixed, true});
  }
  for (const Case& c : cases) {
    std::string plain = PackedPlainly(c.input);
    EXPECT_EQ(*decodeSPZ(plain), c.input);
    ASSERT_EQ(encodeSPZ(c.input), plain) << "size " << c.input.size();
    if (c.small_limit) {
      ASSERT_EQ(encodeSPZ(c.input, 16), plain) << "size " << c.input.size() << ", limit 16";
    }
  }
}

TEST(SemanticSPZ, ProgramPacksAndReadsBack) {
  using namespace testuast;
  UniversalASTDocument doc = NewDoc("r");
  doc.Nodes = {Node(0, "Scope", {{"kind", Text("block")}})};
  auto program = std::make_shared<SemanticProgram>();
  program->UniversalAST = std::make_shared<UniversalASTDocument>(doc);
  auto packed = MarshalSemanticSPZ(program.get());
  ASSERT_TRUE(packed.ok()) << packed.error().Text();
  EXPECT_EQ(packed->substr(0, 4), "SPZ2");
  auto sp = MarshalSemanticSP(program.get());
  EXPECT_LT(packed->size(), sp->size());
  auto back = ParseSemanticSPZ(*packed);
  ASSERT_TRUE(back.ok()) << back.error().Text();
  EXPECT_EQ(*MarshalSemanticJSON(back->get()), *MarshalSemanticJSON(program.get()));

  // An empty container unpacks to nothing, which the SP reader refuses.
  EXPECT_EQ(ParseSemanticSPZ("SPZ2").error().Text(), "semantic:1: expected 'sp <version>' or 'se <version>'");
  EXPECT_EQ(ParseSemanticSPZ(Bytes({0x80, 0, 1})).error().Text(), "spz: invalid offset");
}

}  // namespace
}  // namespace qm
