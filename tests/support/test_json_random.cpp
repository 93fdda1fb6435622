// Seeded randomized checks of the JSON reader and writer: generated values
// round-trip, and mutated texts never crash the reader and, when accepted,
// satisfy the same invariants as the fuzz harness (tests/support/fuzz_json.cpp).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>

#include "support/json.h"

namespace qm::json {
namespace {

class Gen {
 public:
  explicit Gen(uint32_t seed) : rng_(seed) {}

  uint32_t Below(uint32_t n) { return static_cast<uint32_t>(rng_() % n); }

  std::string Text(bool valid_utf8) {
    static const char* const kPieces[] = {
        "a", "Z", " ", "\"", "\\", "/", "<", ">", "&", "\n", "\t", "\b", "\f", "\r",
        "\x01", "\x1f", "\x7f", "\xC3\xA9", "\xE2\x82\xAC", "\xE2\x80\xA8", "\xE2\x80\xA9",
        "\xF0\x9F\x98\x80", "\xEF\xBF\xBD", ""  /* a NUL byte */};
    static const char* const kBad[] = {"\xFF", "\xC3", "\xE2\x82", "\xED\xA0\x80", "\xC0\x80", "\x80"};
    std::string s;
    uint32_t n = Below(8);
    for (uint32_t i = 0; i < n; ++i) {
      if (!valid_utf8 && Below(6) == 0) {
        s += kBad[Below(std::size(kBad))];
      } else {
        uint32_t k = Below(std::size(kPieces));
        if (k == std::size(kPieces) - 1) {
          s.push_back('\0');
        } else {
          s += kPieces[k];
        }
      }
    }
    return s;
  }

  Value Number() {
    static const char* const kTexts[] = {"0", "-0", "1", "-12", "1.50", "0.1", "1e2", "1E-7", "-2.5e+30",
                                         "123456789012345678901234567890", "0.000"};
    switch (Below(3)) {
      case 0: return Value::NumberText(kTexts[Below(std::size(kTexts))]);
      case 1: return Value::Int(static_cast<int64_t>(rng_()) - (1LL << 31));
      default: {
        double d;
        uint64_t bits = (static_cast<uint64_t>(rng_()) << 32) | rng_();
        std::memcpy(&d, &bits, sizeof d);
        if (!std::isfinite(d)) d = 0.5;
        return Value::Number(d);
      }
    }
  }

  Value Any(int depth, bool valid_utf8) {
    uint32_t k = Below(depth <= 0 ? 4 : 6);
    switch (k) {
      case 0: return Value();
      case 1: return Value::Bool(Below(2) == 1);
      case 2: return Number();
      case 3: return Value::String(Text(valid_utf8));
      case 4: {
        Value a = Value::Array();
        uint32_t n = Below(5);
        for (uint32_t i = 0; i < n; ++i) a.Push(Any(depth - 1, valid_utf8));
        return a;
      }
      default: {
        Value o = Value::Object();
        uint32_t n = Below(5);
        for (uint32_t i = 0; i < n; ++i) {
          // Few distinct keys, so duplicates occur.
          std::string key = Below(3) == 0 ? Text(valid_utf8) : std::string(1, static_cast<char>('a' + Below(4)));
          o.members().emplace_back(std::move(key), Any(depth - 1, valid_utf8));
        }
        return o;
      }
    }
  }

  std::string Mutate(std::string s) {
    static const char kBytes[] = "{}[],:\"\\ 0123456789.eE+-tfnul\xFF\xC3\x80 ";
    uint32_t edits = 1 + Below(4);
    for (uint32_t i = 0; i < edits; ++i) {
      char b = Below(4) == 0 ? static_cast<char>(Below(256)) : kBytes[Below(sizeof kBytes - 1)];
      uint32_t at = s.empty() ? 0 : Below(static_cast<uint32_t>(s.size()));
      switch (Below(3)) {
        case 0: s.insert(s.begin() + at, b); break;
        case 1:
          if (!s.empty()) s.erase(s.begin() + at);
          break;
        default:
          if (!s.empty()) s[at] = b;
      }
    }
    return s;
  }

 private:
  std::mt19937 rng_;
};

// The invariants every accepted text must satisfy (shared with the fuzz harness).
void CheckAccepted(std::string_view text, const Value& v) {
  auto compact = Write(v);
  ASSERT_TRUE(compact.ok());
  auto back = Parse(*compact, ParseOptions{.exactly_one = true, .max_depth = 1000});
  ASSERT_TRUE(back.ok()) << *compact << ": " << back.error().Text();
  EXPECT_EQ(*Write(*back), *compact) << "writer is not a fixpoint for " << text;

  auto indented = Write(v, "  ");
  ASSERT_TRUE(indented.ok());
  auto back2 = Parse(*indented);
  ASSERT_TRUE(back2.ok());
  EXPECT_EQ(*back2, *back);

  auto canon = CanonicalJSONBytes(text);
  ASSERT_TRUE(canon.ok()) << text;
  auto canon2 = CanonicalJSONBytes(*canon);
  ASSERT_TRUE(canon2.ok());
  EXPECT_EQ(*canon2, *canon) << "not idempotent for " << text;
  EXPECT_EQ(*CanonicalJSONBytes(*indented), *canon);
}

TEST(JsonRandom, GeneratedValuesRoundTrip) {
  Gen gen(20240611);
  for (int i = 0; i < 2000; ++i) {
    bool valid = i % 2 == 0;
    Value v = gen.Any(5, valid);
    auto text = Write(v);
    ASSERT_TRUE(text.ok());
    auto parsed = Parse(*text);
    ASSERT_TRUE(parsed.ok()) << *text << ": " << parsed.error().Text();
    if (valid) {
      EXPECT_EQ(*parsed, v) << *text;
    }
    CheckAccepted(*text, *parsed);
    if (HasFailure()) return;
  }
}

TEST(JsonRandom, MutatedTextsNeverCrash) {
  Gen gen(7);
  int accepted = 0;
  for (int i = 0; i < 5000; ++i) {
    auto seed_text = Write(gen.Any(4, i % 3 == 0));
    ASSERT_TRUE(seed_text.ok());
    std::string text = gen.Mutate(*seed_text);
    auto parsed = Parse(text);
    auto canon = CanonicalJSONBytes(text);
    EXPECT_EQ(parsed.ok(), canon.ok()) << text;
    if (!parsed.ok()) {
      EXPECT_FALSE(parsed.error().Text().empty());
      continue;
    }
    ++accepted;
    CheckAccepted(text, *parsed);
    if (HasFailure()) return;
  }
  EXPECT_GT(accepted, 100);  // the mutations still leave many valid texts
}

// The canonical writer gives, for the same calls, what reading the plain
// writer's text back and writing it canonically gives: generated values with
// duplicate keys, keys and strings of invalid UTF-8, nested objects.
TEST(JsonRandom, CanonicalWriterEqualsCanonicalBytesOfThePlainText) {
  Gen gen(31337);
  for (int i = 0; i < 3000; ++i) {
    Value v = gen.Any(6, i % 2 == 0);
    auto plain = Write(v);
    ASSERT_TRUE(plain.ok());
    auto expected = CanonicalJSONBytes(*plain);
    ASSERT_TRUE(expected.ok()) << *plain;
    Writer w = Writer::Canonical();
    w.WriteValue(v);
    auto direct = std::move(w).Finish();
    ASSERT_TRUE(direct.ok());
    ASSERT_EQ(*direct, *expected) << "plain text: " << *plain;
  }
}

// The tree writer builds what reading the plain writer's text gives: strings
// and keys with invalid UTF-8 replaced, number texts, member order and
// duplicates as written.
TEST(JsonRandom, TreeWriterEqualsParseOfThePlainText) {
  Gen gen(27182);
  for (int i = 0; i < 3000; ++i) {
    Value v = gen.Any(6, i % 2 == 0);
    auto plain = Write(v);
    ASSERT_TRUE(plain.ok());
    auto expected = Parse(*plain);
    ASSERT_TRUE(expected.ok()) << *plain;
    Writer w = Writer::Tree();
    w.WriteValue(v);
    auto direct = std::move(w).FinishValue();
    ASSERT_TRUE(direct.ok());
    ASSERT_EQ(*direct, *expected) << "plain text: " << *plain;
    ASSERT_EQ(*Write(*direct), *Write(*expected));
  }
}

// Numbers the writer formats itself come out as the plain writer's text, and
// a NaN or infinity fails the tree as it fails the text.
TEST(JsonRandom, TreeWriterNumbersAndFailures) {
  auto both = [](auto write) {
    Writer plain;
    Writer tree = Writer::Tree();
    write(plain);
    write(tree);
    auto text = std::move(plain).Finish();
    auto value = std::move(tree).FinishValue();
    EXPECT_EQ(text.ok(), value.ok());
    if (!text.ok() || !value.ok()) {
      if (!text.ok() && !value.ok()) {
        EXPECT_EQ(value.error().Text(), text.error().Text());
      }
      return;
    }
    EXPECT_EQ(*value, *Parse(*text)) << *text;
  };
  for (double d : {0.0, -0.0, 0.1, 1e21, 1e-7, 123456.789, -2.5e300, 5e-324}) {
    both([&](Writer& w) {
      w.BeginArray();
      w.Double(d);
      w.EndArray();
    });
  }
  for (int64_t i : {int64_t{0}, int64_t{-1}, INT64_MIN, INT64_MAX}) {
    both([&](Writer& w) { w.Int(i); });
  }
  both([](Writer& w) { w.Uint(UINT64_MAX); });
  both([](Writer& w) {
    w.BeginArray();
    w.NumberTextRepeated("7", 3);
    w.EndArray();
  });
  both([](Writer& w) {
    w.BeginObject();
    w.Key("a");
    w.Double(std::nan(""));
    w.Key("b");
    w.Double(INFINITY);
    w.EndObject();
  });
}

// Two fingerprints are equal only where the plain texts are (generated
// values compared pairwise), equal values have equal fingerprints, and
// values that differ only where a careless encoding would run two texts
// together have different ones.
TEST(JsonRandom, FingerprintsAreEqualOnlyWhereTextsAre) {
  auto fingerprint = [](const Value& v) {
    Writer w = Writer::Fingerprint();
    w.WriteValue(v);
    return *std::move(w).Finish();
  };
  Gen gen(4242);
  std::vector<Value> values;
  for (int i = 0; i < 300; ++i) values.push_back(gen.Any(3, i % 2 == 0));
  for (size_t i = 0; i < 20; ++i) values.push_back(values[i * 7]);  // equal pairs
  auto strings = [](std::vector<std::string> items) {
    Value a = Value::Array();
    for (auto& item : items) a.Push(Value::String(item));
    return a;
  };
  values.push_back(strings({"ab", "c"}));
  values.push_back(strings({"a", "bc"}));
  values.push_back(strings({"a\"", "b"}));
  values.push_back(strings({"a", "\"b"}));
  values.push_back(Value::Object({{"a", Value::String("b")}, {"c", Value()}}));
  values.push_back(Value::Object({{"a", Value::String("bc")}}));
  for (size_t i = 0; i < values.size(); ++i) {
    for (size_t j = 0; j < values.size(); ++j) {
      if (fingerprint(values[i]) != fingerprint(values[j])) continue;
      ASSERT_EQ(*Write(values[i]), *Write(values[j]));
    }
  }
  for (size_t i = 0; i < 20; ++i) EXPECT_EQ(fingerprint(values[300 + i]), fingerprint(values[i * 7]));
  EXPECT_NE(fingerprint(values[320]), fingerprint(values[321]));
  EXPECT_NE(fingerprint(values[322]), fingerprint(values[323]));
  EXPECT_NE(fingerprint(values[324]), fingerprint(values[325]));
  Writer w = Writer::Fingerprint();
  w.Double(std::nan(""));
  EXPECT_FALSE(std::move(w).Finish().ok());
}

// A fingerprint drained in pieces is the undrained one cut up: the pieces
// and the rest FinishInto hands on, joined, give the same bytes, for every
// piece size (a long string's record too), and no piece is shorter than the
// size asked for.
TEST(JsonRandom, DrainedFingerprintsJoinToTheWholeOne) {
  Gen gen(977);
  std::vector<Value> values;
  for (int i = 0; i < 60; ++i) values.push_back(gen.Any(3, i % 2 == 0));
  values.push_back(Value::Array({Value::String(std::string(300, 'x')), Value::String("y"),
                                 Value::Object({{std::string(260, 'k'), Value::String(std::string(253, 'z'))}})}));
  for (const Value& v : values) {
    Writer whole = Writer::Fingerprint();
    whole.WriteValue(v);
    const std::string expected = *std::move(whole).Finish();
    for (size_t chunk : {size_t{1}, size_t{7}, size_t{64}, size_t{300}, size_t{1} << 20}) {
      std::string joined;
      bool short_piece = false;
      Writer w = Writer::Fingerprint();
      w.DrainTo(
          [&](std::string_view piece) {
            if (piece.size() < chunk) short_piece = true;
            joined.append(piece);
          },
          chunk);
      w.WriteValue(v);
      std::string rest;
      ASSERT_FALSE(std::move(w).FinishInto(rest));
      EXPECT_FALSE(short_piece) << chunk;
      EXPECT_LT(rest.size(), chunk + 2 + 8 + 300) << chunk;
      EXPECT_EQ(joined + rest, expected) << chunk;
    }
  }
}

}  // namespace
}  // namespace qm::json
