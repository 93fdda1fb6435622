/*
 * Tests the JSON layer from single strings and numbers up to whole C++ records. Text goes through
 * Parse into a Value that keeps the source spelling of numbers, and Write turns it back; Marshal
 * and Unmarshal join the same text to registered records. The record types at the top must be
 * declared before their registrations, which in turn come before the tests that use them.
 * Canonical output is checked against the plain route, so both have to agree byte for byte. Bad
 * input is expected as an error value, misuse of the writer as a thrown fault.
 */
#include "support/json.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "support/fault.h"

namespace qm::test_json {

struct Inner {
  int depth = 0;
  std::string label;
};

// Has one member for each shape the record codec has to handle: scalars, a nested record, lists, a
// map, an optional, two kinds of pointer and a free-form value.
struct Outer {
  std::string id;
  int max_tokens = 0;
  double ratio = 0;
  bool flag = false;
  Inner inner;
  std::vector<std::string> targets;
  // This list and the next are both written when empty, but differently: this one as [] and
  // null_list as null.
  std::vector<int> never_list;
  std::vector<int> null_list;
  std::map<std::string, int> counts;
  // Has three states: unset is left out of the output, while a set false is written.
  std::optional<bool> tri;
  std::shared_ptr<Inner> ref;
  std::unique_ptr<Inner> owned;
  json::Value payload;
  std::vector<Inner> children;
  // uint8_t is a character type in C++, so this catches a codec that would write a character
  // instead of a number.
  uint8_t small = 0;
};

// The two keys differ only in case, which shows when an exact match has to win over a
// case-insensitive one.
struct Pair {
  std::string Name;  // declared with an upper-case key
  std::string name;
};

struct Empty {};

}  // namespace qm::test_json

// The registrations stand outside the namespace and therefore spell every type in full.
QM_JSON_RECORD(qm::test_json::Inner,
               QM_JSON_FIELD(qm::test_json::Inner, depth, "depth"),
               QM_JSON_FIELD_OMIT(qm::test_json::Inner, label, "label"));

// The order here is the order of the plain output. The OMIT form drops a member with an empty
// value, the plain form writes it regardless, and the NULL form writes an empty list as null.
QM_JSON_RECORD(qm::test_json::Outer,
               QM_JSON_FIELD(qm::test_json::Outer, id, "id"),
               QM_JSON_FIELD_OMIT(qm::test_json::Outer, max_tokens, "max_tokens"),
               QM_JSON_FIELD_OMIT(qm::test_json::Outer, ratio, "ratio"),
               QM_JSON_FIELD_OMIT(qm::test_json::Outer, flag, "flag"),
               QM_JSON_FIELD_OMIT(qm::test_json::Outer, inner, "inner"),
               QM_JSON_FIELD_OMIT(qm::test_json::Outer, targets, "targets"),
               QM_JSON_FIELD(qm::test_json::Outer, never_list, "never_list"),
               QM_JSON_FIELD_NULL(qm::test_json::Outer, null_list, "null_list"),
               QM_JSON_FIELD_OMIT(qm::test_json::Outer, counts, "counts"),
               QM_JSON_FIELD_OMIT(qm::test_json::Outer, tri, "tri"),
               QM_JSON_FIELD_OMIT(qm::test_json::Outer, ref, "ref"),
               QM_JSON_FIELD_OMIT(qm::test_json::Outer, owned, "owned"),
               QM_JSON_FIELD_OMIT(qm::test_json::Outer, payload, "payload"),
               QM_JSON_FIELD_OMIT(qm::test_json::Outer, children, "children"),
               QM_JSON_FIELD_OMIT(qm::test_json::Outer, small, "small"));

QM_JSON_RECORD(qm::test_json::Pair,
               QM_JSON_FIELD(qm::test_json::Pair, Name, "Name"),
               QM_JSON_FIELD(qm::test_json::Pair, name, "name"));

QM_JSON_RECORD(qm::test_json::Empty);

namespace qm::test_json {
namespace {

using json::DecodeMode;
using json::Value;
using ::testing::HasSubstr;

// The check is an EXPECT because ASSERT macros return without a value and cannot stand in a
// function that returns one. After a failure the caller gets an empty string and carries on.
std::string MustWrite(const Value& v, std::string_view indent = "") {
  auto r = json::Write(v, indent);
  EXPECT_TRUE(r.ok()) << r.error().Text();
  return r.ok() ? *r : std::string();
}

// On a parse failure the test is marked as failed and a default Value comes back, so later lines
// in the caller may report failures that follow from this one.
Value MustParse(std::string_view text) {
  auto r = json::Parse(text);
  EXPECT_TRUE(r.ok()) << text << ": " << r.error().Text();
  return r.ok() ? *r : Value();
}

// ---------------------------------------------------------------- writing strings

TEST(JsonWrite, StringEscapes) {
  struct Case {
    std::string in;
    std::string out;
  };
  const std::vector<Case> cases = {
      {"plain", R"("plain")"},
      {"", R"("")"},
      {"a\"b\\c/", R"("a\"b\\c/")"},
      {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
      {std::string("\x00\x01\x1f\x7f", 4), "\"\\u0000\\u0001\\u001f\x7f\""},
      {"\x0b\x1b", R"("\u000b\u001b")"},
      {"<a> & b", R"("\u003ca\u003e \u0026 b")"},
      {"x\xE2\x80\xA8y\xE2\x80\xA9z", R"("x\u2028y\u2029z")"},
      {"h\xC3\xA9llo \xE2\x82\xAC \xF0\x9F\x98\x80", "\"h\xC3\xA9llo \xE2\x82\xAC \xF0\x9F\x98\x80\""},
      {"\xEF\xBF\xBD", "\"\xEF\xBF\xBD\""},  // a real U+FFFD stays raw
      // Invalid UTF-8: one \ufffd per offending byte.
      {"a\xFFz", R"("a\ufffdz")"},
      {"\xC3", R"("\ufffd")"},
      {"\xE2\x82z", R"("\ufffd\ufffdz")"},
      {"\xC0\x80", R"("\ufffd\ufffd")"},              // overlong
      {"\xED\xA0\x80", R"("\ufffd\ufffd\ufffd")"},    // encoded surrogate
      {"\xF4\x90\x80\x80", R"("\ufffd\ufffd\ufffd\ufffd")"},  // above U+10FFFF
      {"\x80", R"("\ufffd")"},
  };
  for (const auto& c : cases) {
    // The input is printed in escaped form, because several rows hold bytes that a terminal could
    // not show.
    EXPECT_EQ(json::Quoted(c.in), c.out) << "input " << ::testing::PrintToString(c.in);
  }
}

TEST(JsonWrite, EscapesAtEveryOffsetOfLongTexts) {
  // Each piece placed at many offsets of plain text, so that it falls on
  // every position of a 16-byte group and across the writer's internal
  // blocks, alone and as a run of itself.
  struct Case {
    std::string in;
    std::string out;
  };
  const std::vector<Case> pieces = {
      {"\n", R"(\n)"},
      {"<", R"(\u003c)"},
      {std::string("\x00", 1), R"(\u0000)"},
      {"\x7f", "\x7f"},
      {"\xC3\xA9", "\xC3\xA9"},
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      {"\xE2\x80\xA9", R"(\u2029)"},
      {"\xFF", R"(\ufffd)"},
      // Several kinds in one group, a sequence cut by the next byte included.
      {"<\n\xC3\xA9\"x\xE2\x82y\xF0\x9F\x98\x80&\t",
       "\\u003c\\n\xC3\xA9\\\"x\\ufffd\\ufffdy\xF0\x9F\x98\x80\\u0026\\t"},
  };
  // The values cluster around multiples of 16 and around 8192, where a block-wise scan is most
  // likely to lose or double a byte.
  const std::vector<size_t> offsets = {0, 1, 7, 14, 15, 16, 17, 31, 33, 8160, 8180, 8191, 8192, 20000};
  for (const Case& piece : pieces) {
    for (size_t offset : offsets) {
      for (size_t repeat : {1, 3, 4000}) {
        // The expected text starts with its opening quote here and gets the closing one only after
        // the tail.
        std::string in(offset, 'a'), out = "\"" + std::string(offset, 'a');
        for (size_t i = 0; i < repeat; ++i) {
          in += piece.in;
          out += piece.out;
        }
        in += std::string(offset % 23, 'b');
        // The tail varies with the offset: 17 letters after offset 17, 4 after 8192, and none
        // after 0, where the piece is the last thing in the string.
        out += std::string(offset % 23, 'b') + "\"";
        ASSERT_EQ(json::Quoted(in), out) << ::testing::PrintToString(piece.in) << " at " << offset << " x"
                                         << repeat;
      }
    }
  }
  // A truncated sequence at the very end of a long text.
  std::string in = std::string(40, 'a') + "\xE2\x82";
  // 40 is two groups of 16 and 8 bytes more, so the cut sequence ends in a partial group. Both of
  // its bytes are replaced separately, without waiting for a third.
  EXPECT_EQ(json::Quoted(in), "\"" + std::string(40, 'a') + R"(\ufffd\ufffd")");
}

// ---------------------------------------------------------------- writing numbers

TEST(JsonWrite, Numbers) {
  struct Case {
    double in;
    std::string out;
  };
  // Plain notation is used from 1e-6 up to but not including 1e21, exponents outside that range.
  // Large plain numbers are filled with zeros after their significant digits, so
  // 123456789012345678901 becomes 123456789012345680000. Unlike the %v text of the formatter, the
  // exponent is not padded: 1e-7, not 1e-07.
  const std::vector<Case> cases = {
      {0, "0"},
      {-0.0, "-0"},
      {1, "1"},
      {3.0, "3"},
      {-42, "-42"},
      {0.1, "0.1"},
      {0.5, "0.5"},
      {1.0 / 3, "0.3333333333333333"},
      {12345.678, "12345.678"},
      {1e-6, "0.000001"},
      {0.000001234, "0.000001234"},
      {1e-7, "1e-7"},
      {1.5e-7, "1.5e-7"},
      {-2.5e-9, "-2.5e-9"},
      {1e-10, "1e-10"},
      {5e-324, "5e-324"},
      {1e20, "100000000000000000000"},
      {123456789012345678901.0, "123456789012345680000"},
      {999999999999999900000.0, "999999999999999900000"},
      {1e21, "1e+21"},
      {1.5e21, "1.5e+21"},
      {1e100, "1e+100"},
      {-1e21, "-1e+21"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(json::FormatNumber(c.in), c.out) << c.out;
    // Marshalling a bare double has to give the same text as the direct call.
    EXPECT_EQ(*json::Marshal(c.in), c.out);
  }
}

TEST(JsonWrite, IntegersOfAllWidths) {
  // The minimum is written as a subtraction because 9223372036854775808 does not fit a signed
  // 64-bit literal, and the minus would apply only afterwards.
  EXPECT_EQ(*json::Marshal(int64_t{-9223372036854775807 - 1}), "-9223372036854775808");
  // This value would round to 18446744073709551616 if it passed through a double, so integers need
  // a path of their own.
  EXPECT_EQ(*json::Marshal(uint64_t{18446744073709551615ULL}), "18446744073709551615");
  EXPECT_EQ(*json::Marshal(uint8_t{255}), "255");
  EXPECT_EQ(*json::Marshal(int16_t{-7}), "-7");
}

TEST(JsonWrite, NonFiniteNumbersFailTheWrite) {
  struct Case {
    double in;
    std::string text;
  };
  const std::vector<Case> cases = {
      {std::nan(""), "json: unsupported value: NaN"},
      {std::numeric_limits<double>::infinity(), "json: unsupported value: +Inf"},
      {-std::numeric_limits<double>::infinity(), "json: unsupported value: -Inf"},
  };
  for (const auto& c : cases) {
    // The bad number stands between two good ones, so the failure has to survive the writing that
    // follows it.
    std::vector<double> v = {1, c.in, 2};
    auto r = json::Marshal(v);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().Text(), c.text);
    // Asking for the text of a single non-finite number throws, whereas writing one through
    // Marshal returns an error. Code that formats numbers directly must check them first.
    EXPECT_THROW(json::FormatNumber(c.in), FaultException);
    EXPECT_THROW(Value::Number(c.in), FaultException);
  }
  // The first failure is kept.
  json::Writer w;
  // The writer accepts further calls after a failure, so callers can test once at the end. The
  // infinity comes second and must not replace the message about NaN.
  w.BeginArray();
  w.Double(std::nan(""));
  w.Double(std::numeric_limits<double>::infinity());
  w.EndArray();
  EXPECT_TRUE(w.failed());
  // Finish is called on an rvalue, so the writer is given up at this point and cannot be used
  // again.
  EXPECT_EQ(std::move(w).Finish().error().Text(), "json: unsupported value: NaN");
}

// Writing into a reused buffer gives the same bytes whatever the buffer held
// before, and a failure is reported as it is by Marshal.
TEST(JsonWrite, MarshalIntoReusesAnyBuffer) {
  const std::vector<std::vector<double>> values = {{}, {1.5, -2}, {0.1, 1e300, 3}};
  // The old contents are longer than the new text, so bytes left behind or appended to would show
  // in the comparison.
  std::string buffer(4096, 'x');  // longer than any text written here
  for (const auto& v : values) {
    // The result is an Error that converts to true on failure, so false means the text was
    // written.
    ASSERT_FALSE(json::MarshalInto(buffer, v));
    EXPECT_EQ(buffer, *json::Marshal(v));
  }
  Error err = json::MarshalInto(buffer, std::vector<double>{1, std::nan(""), 2});
  ASSERT_TRUE(err);
  EXPECT_EQ(err.Text(), "json: unsupported value: NaN");
  // Writes into the buffer once more straight after the failed call, which must not spoil it for
  // later use.
  ASSERT_FALSE(json::MarshalInto(buffer, std::string("a\"b")));
  EXPECT_EQ(buffer, "\"a\\\"b\"");
}

// ---------------------------------------------------------------- layout

TEST(JsonWrite, CompactAndIndentedLayout) {
  // The nested {} and [] are there because empty containers stay on one line even in the indented
  // layout.
  Value v = MustParse(R"({"a":1,"b":[1,"x",{}],"c":{"d":[]},"e":null})");
  EXPECT_EQ(MustWrite(v), R"({"a":1,"b":[1,"x",{}],"c":{"d":[]},"e":null})");
  EXPECT_EQ(MustWrite(v, "  "),
            "{\n"
            "  \"a\": 1,\n"
            "  \"b\": [\n"
            "    1,\n"
            "    \"x\",\n"
            "    {}\n"
            "  ],\n"
            "  \"c\": {\n"
            "    \"d\": []\n"
            "  },\n"
            "  \"e\": null\n"
            "}");
  EXPECT_EQ(MustWrite(Value::Array(), "  "), "[]");
  EXPECT_EQ(MustWrite(Value::Object(), "\t"), "{}");
  // Each level adds one copy of the indent text, whatever that is, and a closing bracket goes back
  // to the level of its opening line.
  EXPECT_EQ(MustWrite(MustParse("[[1]]"), "\t"), "[\n\t[\n\t\t1\n\t]\n]");
  EXPECT_EQ(MustWrite(MustParse("\"s\""), "  "), "\"s\"");
}

TEST(JsonWrite, RepeatedNumberTextEqualsSingleWrites) {
  for (const std::string indent : {"", "  "}) {
    for (const std::string text : {"0", "12.5"}) {
      // Zero must write nothing, not even a comma. The large counts make the run far longer than a
      // single number.
      for (size_t count : {0, 1, 2, 3, 1365, 1366, 2049, 5000}) {
        // Decides whether the run opens the array or follows another element, which settles if its
        // first number needs a comma.
        for (bool first : {true, false}) {
          json::Writer repeated{indent}, single{indent};
          for (json::Writer* w : {&repeated, &single}) {
            w->BeginArray();
            if (!first) w->Int(7);
          }
          repeated.NumberTextRepeated(text, count);
          for (size_t i = 0; i < count; ++i) single.NumberText(text);
          for (json::Writer* w : {&repeated, &single}) {
            // A value after the run shows that the repeated call leaves the separator state as
            // single calls do. After zero repeats in an empty array, this null must come without a
            // comma.
            w->Null();
            w->EndArray();
          }
          ASSERT_EQ(std::move(repeated).Finish().value(), std::move(single).Finish().value())
              << "indent '" << indent << "' text " << text << " x" << count << (first ? " first" : "");
        }
      }
    }
  }
}

TEST(JsonWrite, WriterMisuseFaults) {
  json::Writer a;
  a.BeginObject();
  // Inside an object a value is accepted only after its key.
  EXPECT_THROW(a.Int(1), FaultException);  // a value without a key
  json::Writer b;
  // A key makes sense only inside an open object, and here nothing is open.
  EXPECT_THROW(b.Key("k"), FaultException);
  json::Writer c;
  c.BeginArray();
  // Finishing with an array still open would give incomplete text, so it faults. The cast marks
  // the unused result as intended.
  EXPECT_THROW((void)std::move(c).Finish(), FaultException);
}

// ---------------------------------------------------------------- reading

TEST(JsonParse, ValuesRoundTripWithSourceText) {
  // Numbers come back exactly as spelled, because the Value stores their text and not a double:
  // 1.50 keeps its zero, and 1e400 survives although no double can hold it.
  const std::vector<std::string> cases = {
      "null", "true", "false", "0", "-0", "1.50", "1E+2", "-0.0e-00", "123456789012345678901234567890",
      R"("")", R"("a\"b")", "[]", "{}", R"([1,[2,[3]],{"k":[]}])",
      R"({"b":1,"a":2,"b":3})",  // duplicates kept in order by Write
      R"({"x":{"y":{"z":1e400}}})",
  };
  for (const auto& text : cases) {
    EXPECT_EQ(MustWrite(MustParse(text)), text);
  }
}

TEST(JsonParse, WhiteSpaceAndFirstValueOnly) {
  EXPECT_EQ(MustWrite(MustParse(" \t\r\n[ 1 , 2 ]\n")), "[1,2]");
  // By default parsing stops after the first complete value and does not look at the rest. This is
  // why "12x" gives 12 and "truex" gives true.
  EXPECT_EQ(MustWrite(MustParse("[1] trailing garbage")), "[1]");
  EXPECT_EQ(MustWrite(MustParse("12x")), "12");
  EXPECT_EQ(MustWrite(MustParse("{} {}")), "{}");
  EXPECT_EQ(MustWrite(MustParse("truex")), "true");

  json::ParseOptions one;
  // With this option only white space may follow the value. "nulll" then fails at its fifth
  // character, which would otherwise be ignored.
  one.exactly_one = true;
  EXPECT_TRUE(json::Parse(" [1]  \n", one).ok());
  for (std::string text : {"[1] x", "[1][2]", "1 2", "nulll"}) {
    auto r = json::Parse(text, one);
    ASSERT_FALSE(r.ok()) << text;
    EXPECT_THAT(r.error().Text(), HasSubstr("after top-level value")) << text;
    EXPECT_THAT(r.error().Text(), HasSubstr("invalid character")) << text;
  }
}

TEST(JsonParse, Errors) {
  struct Case {
    std::string in;
    std::string text;  // exact error text
  };
  // Offsets count bytes from zero and point at the offending byte; when the text runs out, the
  // offset is the text's length. In "[01]" a leading zero is a complete number, so the 1 is
  // reported as following an array element. A byte order mark is not skipped but refused at its
  // first byte.
  const std::vector<Case> cases = {
      {"", "unexpected end of JSON input at offset 0"},
      {"   ", "unexpected end of JSON input at offset 3"},
      {"[1,", "unexpected end of JSON input at offset 3"},
      {"{\"a\"", "unexpected end of JSON input at offset 4"},
      {"\"abc", "unexpected end of JSON input at offset 4"},
      {"tru", "unexpected end of JSON input at offset 3"},
      {"-", "unexpected end of JSON input at offset 1"},
      {"1.", "unexpected end of JSON input at offset 2"},
      {"1e", "unexpected end of JSON input at offset 2"},
      {"x", "invalid character 'x' looking for beginning of value at offset 0"},
      {"[1,]", "invalid character ']' looking for beginning of value at offset 3"},
      {"[1 2]", "invalid character '2' after array element at offset 3"},
      {"{1:2}", "invalid character '1' looking for beginning of object key string at offset 1"},
      {"{\"a\",1}", "invalid character ',' after object key at offset 4"},
      {"{\"a\":1 \"b\":2}", "invalid character '\"' after object key:value pair at offset 7"},
      {"{\"a\":1,}", "invalid character '}' looking for beginning of object key string at offset 7"},
      {"-x", "invalid character 'x' in numeric literal at offset 1"},
      {"1.x", "invalid character 'x' after decimal point in numeric literal at offset 2"},
      {"1ex", "invalid character 'x' in exponent of numeric literal at offset 2"},
      {"[01]", "invalid character '1' after array element at offset 2"},
      {"+1", "invalid character '+' looking for beginning of value at offset 0"},
      {"trUe", "invalid character 'U' in literal true (expecting 'u') at offset 2"},
      {"nul", "unexpected end of JSON input at offset 3"},
      {"\"a\nb\"", "invalid character '\\n' in string literal at offset 2"},
      {"\"\\x\"", "invalid character 'x' in string escape code at offset 2"},
      {"\"\\u12g4\"", "invalid character 'g' in \\u hexadecimal character escape at offset 5"},
      {"\xEF\xBB\xBF[]", "invalid character '\\xef' looking for beginning of value at offset 0"},
      {"'a'", "invalid character '\\'' looking for beginning of value at offset 0"},
      {"NaN", "invalid character 'N' looking for beginning of value at offset 0"},
  };
  for (const auto& c : cases) {
    auto r = json::Parse(c.in);
    ASSERT_FALSE(r.ok()) << c.in;
    EXPECT_EQ(r.error().Text(), c.text) << c.in;
  }
}

TEST(JsonParse, DepthIsBounded) {
  auto nested = [](int n, char open, char close) {
    return std::string(n, open) + std::string(n, close);
  };
  EXPECT_TRUE(json::Parse(nested(1000, '[', ']')).ok());
  // The limit is 1000 open containers. The 1001st bracket is the one refused, and it stands at
  // offset 1000.
  auto r = json::Parse(nested(1001, '[', ']'));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().Text(), "exceeded max depth at offset 1000");

  // Far deeper input is refused without exhausting the stack.
  std::string deep;
  // Each piece opens an object and an array, so this is 400000 levels.
  for (int i = 0; i < 200000; ++i) deep += "{\"a\":[";
  r = json::Parse(deep);
  ASSERT_FALSE(r.ok());
  EXPECT_THAT(r.error().Text(), HasSubstr("exceeded max depth"));

  json::ParseOptions shallow;
  // Only containers count towards the depth, so a bare string passes under any limit.
  shallow.max_depth = 2;
  EXPECT_TRUE(json::Parse("[[1]]", shallow).ok());
  EXPECT_FALSE(json::Parse("[[[1]]]", shallow).ok());
  EXPECT_TRUE(json::Parse("\"scalars need no depth\"", shallow).ok());
}

TEST(JsonParse, StringDecoding) {
  struct Case {
    std::string in;   // JSON literal
    std::string out;  // decoded bytes
  };
  const std::vector<Case> cases = {
      {R"("\"\\\/\b\f\n\r\t")", "\"\\/\b\f\n\r\t"},
      {R"("\u0041\u00e9\u20AC")", "A\xC3\xA9\xE2\x82\xAC"},
      {R"("\u0000")", std::string(1, '\0')},
      {R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"},               // surrogate pair
      {R"("\ud83d")", "\xEF\xBF\xBD"},                         // lone high
      {R"("\ude00x")", "\xEF\xBF\xBDx"},                       // lone low
      {R"("\ud83d\u0041")", "\xEF\xBF\xBD" "A"},               // high then non-surrogate
      {R"("\ud83d\ud83d\ude00")", "\xEF\xBF\xBD\xF0\x9F\x98\x80"},  // high, then a pair
      {"\"a\xFF" "b\"", "a\xEF\xBF\xBD" "b"},                   // invalid byte
      {"\"\xE2\x82\"", "\xEF\xBF\xBD\xEF\xBF\xBD"},             // truncated sequence
      {"\"\xF0\x9F\x98\x80\"", "\xF0\x9F\x98\x80"},             // valid 4-byte
      {"\"\x7f\"", "\x7f"},
  };
  for (const auto& c : cases) {
    Value v = MustParse(c.in);
    // text() is read as a string only after the kind has been confirmed.
    ASSERT_TRUE(v.is_string()) << c.in;
    EXPECT_EQ(v.text(), c.out) << c.in;
  }
  // Keys are decoded the same way.
  Value obj = MustParse(R"({"\u003ck\u003e":1})");
  ASSERT_NE(obj.Find("<k>"), nullptr);
  // The key is stored decoded and escaped again on writing, so Find takes the plain characters.
  EXPECT_EQ(MustWrite(obj), R"({"\u003ck\u003e":1})");
}

// ---------------------------------------------------------------- Value

TEST(JsonValue, Accessors) {
  Value v = MustParse(R"({"a":1,"b":"x","a":2.5,"n":-12,"big":123456789012345678901,"e":1e2})");
  ASSERT_NE(v.Find("a"), nullptr);
  // The parser keeps both members named "a", and a lookup by name finds the later one.
  EXPECT_EQ(v.Find("a")->text(), "2.5");  // last duplicate
  EXPECT_EQ(v.Find("A"), nullptr);
  EXPECT_DOUBLE_EQ(v.Find("a")->number(), 2.5);
  // integer() gives a value only for whole numbers spelled with digits alone and within 64 bits.
  // So 2.5, the 21-digit number and 1e2 give none, even though 1e2 is 100 as a double.
  EXPECT_EQ(v.Find("a")->integer(), std::nullopt);
  EXPECT_EQ(v.Find("n")->integer(), -12);
  EXPECT_EQ(v.Find("big")->integer(), std::nullopt);
  EXPECT_EQ(v.Find("e")->integer(), std::nullopt);
  EXPECT_DOUBLE_EQ(v.Find("e")->number(), 100);
  EXPECT_EQ(v.Find("b")->integer(), std::nullopt);
  // Text outside the range of a double still converts: too large gives infinity and too small
  // gives zero. Callers that need a finite number must check it.
  EXPECT_TRUE(std::isinf(Value::NumberText("1e999").number()));
  EXPECT_EQ(Value::NumberText("1e-999").number(), 0);

  // Setting an existing key changes the member that Find returns, in its place; the earlier
  // duplicate keeps its 1.
  v.Set("a", Value::Int(7));
  EXPECT_EQ(MustWrite(v), R"({"a":1,"b":"x","a":7,"n":-12,"big":123456789012345678901,"e":1e2})");
  // A new key goes to the end, so the order of the members already there is kept.
  v.Set("z", Value::Bool(true));
  EXPECT_EQ(v.members().back().first, "z");

  EXPECT_EQ(Value::Number(0.1).text(), "0.1");
  EXPECT_EQ(Value::Number(1e21).text(), "1e+21");
  EXPECT_EQ(json::KindName(json::Kind::Object), "object");
  EXPECT_EQ(json::KindName(json::Kind::Bool), "bool");
}

TEST(JsonValue, EqualityComparesNumberText) {
  EXPECT_EQ(MustParse("[1,{\"a\":null}]"), MustParse(" [ 1 , { \"a\" : null } ] "));
  // Numbers are equal only if they are spelled alike, so equal values can compare unequal.
  EXPECT_FALSE(MustParse("1.0") == MustParse("1"));
  // Member order counts as well; to compare without it, use the canonical bytes.
  EXPECT_FALSE(MustParse(R"({"a":1,"b":2})") == MustParse(R"({"b":2,"a":1})"));
  EXPECT_FALSE(MustParse("\"1\"") == MustParse("1"));
  EXPECT_FALSE(MustParse("true") == MustParse("false"));
}

// ---------------------------------------------------------------- canonical bytes

TEST(JsonCanonical, Bytes) {
  struct Case {
    std::string in;
    std::string out;
  };
  const std::vector<Case> cases = {
      {R"({"b":1,"a":{"d":[3,{"z":1,"y":2}],"c":"<&>"}})", R"({"a":{"c":"\u003c\u0026\u003e","d":[3,{"y":2,"z":1}]},"b":1})"},
      {R"({"a":1,"a":2,"b":0,"a":3})", R"({"a":3,"b":0})"},
      {"[1.50, 1e2, -0, 1E-7, 100000000000000000000000]", "[1.50,1e2,-0,1E-7,100000000000000000000000]"},
      {"  {\"k\" : true}  trailing {not examined", R"({"k":true})"},
      {"\"\\u00e9\\u2028\"", "\"\xC3\xA9\\u2028\""},
      {R"({"B":1,"a":2,"_":3,"é":4})", "{\"B\":1,\"_\":3,\"a\":2,\"\xC3\xA9\":4}"},
      {"\"a\xFF\"", "\"a\xEF\xBF\xBD\""},
      {"null", "null"},
  };
  for (const auto& c : cases) {
    auto r = json::CanonicalJSONBytes(c.in);
    ASSERT_TRUE(r.ok()) << c.in << ": " << r.error().Text();
    EXPECT_EQ(*r, c.out) << c.in;
    // Canonical text must map to itself, or bytes compared or hashed after a second pass would
    // differ.
    auto again = json::CanonicalJSONBytes(*r);
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(*again, *r) << "not idempotent: " << c.in;
  }
  for (std::string bad : {"", "  ", "{", "[1,]", "{\"a\" 1}", "nope"}) {
    auto r = json::CanonicalJSONBytes(bad);
    EXPECT_FALSE(r.ok()) << bad;
    // Passes on the parser's own message unchanged, offset included.
    EXPECT_EQ(r.error().Text(), json::Parse(bad).error().Text()) << bad;
  }
}

// ---------------------------------------------------------------- records

TEST(JsonRecord, OmitRules) {
  Outer empty;
  // Members that appear here are the ones an empty record still writes. `inner` is among them
  // although it is marked as omittable, because a nested record held by value does not count as
  // empty.
  EXPECT_EQ(*json::Marshal(empty), R"({"id":"","inner":{"depth":0},"never_list":[],"null_list":null})");

  Outer full;
  full.id = "r<1>";
  full.max_tokens = 5;
  full.ratio = 0.25;
  full.flag = true;
  full.inner = {3, "in"};
  full.targets = {"go", "rust"};
  full.never_list = {1};
  full.null_list = {2, 3};
  // Map members come out in the order of std::map, by byte value, so "B" stands before "a"
  // whatever the order given here.
  full.counts = {{"b", 2}, {"a", 1}, {"B", 0}};
  full.tri = false;
  full.ref = std::make_shared<Inner>(Inner{1, ""});
  // A pointer to a default record is written; only a null pointer is left out.
  full.owned = std::make_unique<Inner>();
  full.payload = MustParse(R"({"z":1.50,"a":[]})");
  full.children = {Inner{}, Inner{2, "x"}};
  full.small = 9;
  EXPECT_EQ(*json::Marshal(full),
            R"({"id":"r\u003c1\u003e","max_tokens":5,"ratio":0.25,"flag":true,)"
            R"("inner":{"depth":3,"label":"in"},"targets":["go","rust"],"never_list":[1],)"
            R"("null_list":[2,3],"counts":{"B":0,"a":1,"b":2},"tri":false,"ref":{"depth":1},)"
            R"("owned":{"depth":0},"payload":{"z":1.50,"a":[]},"children":[{"depth":0},)"
            R"({"depth":2,"label":"x"}],"small":9})");

  EXPECT_EQ(*json::Marshal(Empty{}), "{}");
  EXPECT_EQ(*json::Marshal(std::vector<Empty>{}), "[]");
  EXPECT_EQ(*json::Marshal(std::map<std::string, int>{}), "{}");
  // With no member to leave out, an unset optional or null pointer at the top has to be written as
  // null.
  EXPECT_EQ(*json::Marshal(std::optional<int>{}), "null");
  EXPECT_EQ(*json::Marshal(std::shared_ptr<Inner>{}), "null");

  EXPECT_TRUE(json::IsEmpty(std::string()));
  EXPECT_TRUE(json::IsEmpty(Value()));
  // An empty array is a value somebody set, unlike a default Value, so an omittable free-form
  // member holding it is still written.
  EXPECT_FALSE(json::IsEmpty(Value::Array()));
  EXPECT_FALSE(json::IsEmpty(Inner{}));  // records by value are always written
}

// Records written canonically come out as the canonical bytes of their
// plain text: members in key order at every level (records, maps, free-form
// values), omitted members left out, a failing write still failing.
TEST(JsonRecord, CanonicalMarshalEqualsCanonicalBytes) {
  Outer full;
  full.id = "r<1>\xFF";
  full.max_tokens = 5;
  full.ratio = 0.25;
  full.flag = true;
  full.inner = {3, "in"};
  full.targets = {"go", "rust"};
  full.null_list = {2, 3};
  full.counts = {{"b", 2}, {"a", 1}, {"B", 0}};
  // Holds "z" twice, so the direct writer has to drop the earlier one as well as sort.
  full.payload = MustParse(R"({"z":1.50,"a":[{"y":1,"x":2}],"z":false})");
  full.children = {Inner{}, Inner{2, "x"}};
  Outer empty;
  for (const Outer* value : {&empty, &full}) {
    // The expected value comes from the longer route, plain text first and canonical bytes from
    // that, so this test needs no second list of literals.
    auto plain = json::Marshal(*value);
    ASSERT_TRUE(plain.ok());
    auto direct = json::MarshalCanonical(*value);
    ASSERT_TRUE(direct.ok());
    EXPECT_EQ(*direct, *json::CanonicalJSONBytes(*plain));
  }
  EXPECT_EQ(*json::MarshalCanonical(full.payload), R"({"a":[{"x":2,"y":1}],"z":false})");
  EXPECT_EQ(*json::MarshalCanonical(Empty{}), "{}");

  Outer bad;
  bad.ratio = std::nan("");
  EXPECT_FALSE(json::MarshalCanonical(bad).ok());
}

TEST(JsonRecord, IndentedRecord) {
  Inner in{1, "a"};
  EXPECT_EQ(*json::Marshal(in, "  "), "{\n  \"depth\": 1,\n  \"label\": \"a\"\n}");
}

TEST(JsonRecord, LenientDecoding) {
  Outer o;
  // Covers in one text what lenient reading tolerates: keys in another case, unknown members at
  // two levels, a duplicate map key where the later value wins, and text after the closing brace.
  Error err = json::Unmarshal(R"({"ID":"x","Max_Tokens":7,"unknown":{"deep":[1,2]},
      "INNER":{"DEPTH":4,"extra":1},"targets":["a"],"counts":{"k":1,"k":2},"tri":true,
      "ref":{"depth":2},"owned":null,"payload":{"n":1.50},"children":[{"label":"c"}],
      "small":255,"ratio":1e-7} trailing)",
                              o);
  ASSERT_TRUE(err.ok()) << err.Text();
  EXPECT_EQ(o.id, "x");
  EXPECT_EQ(o.max_tokens, 7);
  EXPECT_EQ(o.inner.depth, 4);
  EXPECT_EQ(o.targets, std::vector<std::string>{"a"});
  EXPECT_EQ(o.counts.at("k"), 2);
  EXPECT_EQ(o.tri, true);
  // An ASSERT, because the next line reads through the pointer.
  ASSERT_NE(o.ref, nullptr);
  EXPECT_EQ(o.ref->depth, 2);
  EXPECT_EQ(o.owned, nullptr);
  EXPECT_EQ(*json::Marshal(o.payload), R"({"n":1.50})");
  ASSERT_EQ(o.children.size(), 1u);
  EXPECT_EQ(o.children[0].label, "c");
  EXPECT_EQ(o.small, 255);
  EXPECT_DOUBLE_EQ(o.ratio, 1e-7);

  // Exact key match is preferred over a case-insensitive one.
  for (auto [text, big, small] : std::vector<std::tuple<std::string, std::string, std::string>>{
           {R"({"name":"l","Name":"U"})", "U", "l"},
           {R"({"NAME":"x"})", "x", ""},
           {R"({"name":"only"})", "", "only"},
       }) {
    // A new record for each text, so a name left empty shows that nothing was stored there. "NAME"
    // matches neither key exactly and goes to the one declared first.
    Pair p;
    ASSERT_TRUE(json::Unmarshal(text, p).ok()) << text;
    EXPECT_EQ(p.Name, big) << text;
    EXPECT_EQ(p.name, small) << text;
  }

  // null reads as the empty value.
  Outer n;
  n.id = "keep?";
  n.targets = {"x"};
  // A null resets a member to its empty value, while a member missing from the text keeps what it
  // had. The two therefore differ when reading into a record already in use.
  ASSERT_TRUE(json::Unmarshal(R"({"targets":null,"max_tokens":null,"inner":null,"tri":null})", n).ok());
  EXPECT_EQ(n.id, "keep?");  // absent members are left alone
  EXPECT_TRUE(n.targets.empty());
  EXPECT_FALSE(n.tri.has_value());
  // A null for the whole record resets every member, including the id that has survived until now.
  ASSERT_TRUE(json::Unmarshal("null", n).ok());
  EXPECT_EQ(n.id, "");

  std::vector<Inner> batch;
  ASSERT_TRUE(json::Unmarshal("null", batch).ok());
  EXPECT_TRUE(batch.empty());
}

TEST(JsonRecord, StrictDecodingRefusesUnknownMembersAtEveryLevel) {
  struct Case {
    std::string in;
    std::string error;  // empty: accepted
  };
  // Unknown names are looked for inside nested records, lists of records and pointers. Map keys
  // and free-form members have no fixed names, so nothing in them can be unknown. Strict mode also
  // demands that the text ends after the value, hence the last row.
  const std::vector<Case> cases = {
      {R"({"id":"a","inner":{"depth":1}})", ""},
      {R"({"ID":"a"})", ""},                        // case-insensitive match is still known
      {R"({"payload":{"anything":{"goes":1}}})", ""},  // free-form member
      {R"({"counts":{"any key":1}})", ""},
      {R"({"id":"a","bogus":1})", R"(json: unknown field "bogus")"},
      {R"({"inner":{"depth":1,"bogus":2}})", R"(json: unknown field "bogus")"},
      {R"({"children":[{"depth":1},{"x\"y":2}]})", R"(json: unknown field "x\"y")"},
      {R"({"ref":{"nope":true}})", R"(json: unknown field "nope")"},
      {R"({"id":"a"} {})", "invalid character '{' after top-level value at offset 11"},
  };
  for (const auto& c : cases) {
    Outer o;
    Error e = json::Unmarshal(c.in, o, DecodeMode::Strict);
    // An Error without a failure has an empty text, so one comparison serves both the accepted and
    // the refused rows.
    EXPECT_EQ(e.Text(), c.error) << c.in;
    Outer lenient;
    // The same text must pass in lenient mode, so each refusal comes from the mode and not from
    // broken JSON.
    EXPECT_TRUE(json::Unmarshal(c.in, lenient).ok()) << c.in;
  }
}

TEST(JsonRecord, WrongTypesAreErrors) {
  struct Case {
    std::string in;
    std::string error;
  };
  // An integer member takes only whole numbers spelled as such, so 2.0 and 1e2 are refused, as is
  // 4294967296, one more than 32 bits can hold. The message names the path from the record down to
  // the member. List positions are not part of it: a bad label in the first child is
  // Outer.children.label.
  const std::vector<Case> cases = {
      {R"({"max_tokens":"5"})", "json: cannot unmarshal string into Outer.max_tokens of type int"},
      {R"({"max_tokens":2.5})", "json: cannot unmarshal number 2.5 into Outer.max_tokens of type int"},
      {R"({"max_tokens":2.0})", "json: cannot unmarshal number 2.0 into Outer.max_tokens of type int"},
      {R"({"max_tokens":1e2})", "json: cannot unmarshal number 1e2 into Outer.max_tokens of type int"},
      {R"({"max_tokens":4294967296})",
       "json: cannot unmarshal number 4294967296 into Outer.max_tokens of type int"},
      {R"({"small":256})", "json: cannot unmarshal number 256 into Outer.small of type uint8"},
      {R"({"small":-1})", "json: cannot unmarshal number -1 into Outer.small of type uint8"},
      {R"({"id":5})", "json: cannot unmarshal number 5 into Outer.id of type string"},
      {R"({"flag":"true"})", "json: cannot unmarshal string into Outer.flag of type bool"},
      {R"({"ratio":true})", "json: cannot unmarshal bool into Outer.ratio of type double"},
      {R"({"ratio":1e400})", "json: cannot unmarshal number 1e400 into Outer.ratio of type double"},
      {R"({"targets":"a"})", "json: cannot unmarshal string into Outer.targets of type list"},
      {R"({"targets":[1]})", "json: cannot unmarshal number 1 into Outer.targets of type string"},
      {R"({"counts":[]})", "json: cannot unmarshal array into Outer.counts of type map"},
      {R"({"inner":[]})", "json: cannot unmarshal array into Outer.inner of type Inner"},
      {R"({"inner":{"depth":"x"}})", "json: cannot unmarshal string into Outer.inner.depth of type int"},
      {R"({"children":[{"label":1}]})",
       "json: cannot unmarshal number 1 into Outer.children.label of type string"},
      {R"([])", "json: cannot unmarshal array into value of type Outer"},
  };
  for (const auto& c : cases) {
    // Strictness concerns unknown names and trailing text; type errors must read the same in both
    // modes.
    for (auto mode : {DecodeMode::Lenient, DecodeMode::Strict}) {
      Outer o;
      EXPECT_EQ(json::Unmarshal(c.in, o, mode).Text(), c.error) << c.in;
    }
  }
  Outer o;
  EXPECT_THAT(json::Unmarshal("{", o).Text(), HasSubstr("unexpected end of JSON input"));
  // A number too small for a double is accepted as zero, in contrast to 1e400 above, which is
  // refused.
  EXPECT_EQ(json::Unmarshal(R"({"ratio":1e-400})", o).Text(), "");
  EXPECT_EQ(o.ratio, 0);
  int64_t i = 0;
  EXPECT_TRUE(json::Unmarshal("-9223372036854775808", i).ok());
  EXPECT_EQ(i, std::numeric_limits<int64_t>::min());
  uint64_t u = 0;
  EXPECT_TRUE(json::Unmarshal("18446744073709551615", u).ok());
  EXPECT_EQ(u, std::numeric_limits<uint64_t>::max());
  // One above the largest 64-bit value must be refused and not wrap round to zero.
  EXPECT_FALSE(json::Unmarshal("18446744073709551616", u).ok());
}

// A member's path is built in a fixed buffer when it fits and on the heap
// otherwise: the error names the whole path on both sides of the limit.
TEST(JsonRecord, ErrorPathsOfEveryLengthAreWhole) {
  const json::Value wrong = *json::Parse(R"({"depth":"x"})");
  // The decoder adds ".depth", six characters, to the base. The lengths 89 to 92 thus give paths
  // of 95 to 98 characters, and 0 and 300 lie far from that range.
  for (std::size_t length : {0u, 1u, 89u, 90u, 91u, 92u, 300u}) {
    const std::string base(length, 'p');
    Inner inner;
    // With no base path the message falls back to the name of the record type.
    const std::string where = length == 0 ? "Inner" : base;
    EXPECT_EQ(json::Decode(wrong, inner, DecodeMode::Lenient, base).Text(),
              "json: cannot unmarshal string into " + where + ".depth of type int")
        << length;
  }
}

TEST(JsonRecord, FreeFormNumbersKeepTheirText) {
  const std::string text = R"({"payload":{"a":1.50,"b":[1e2,-0,0.10],"c":123456789012345678901234}})";
  Outer o;
  ASSERT_TRUE(json::Unmarshal(text, o, DecodeMode::Strict).ok());
  auto out = json::Marshal(o);
  ASSERT_TRUE(out.ok());
  EXPECT_THAT(*out, HasSubstr(R"("payload":{"a":1.50,"b":[1e2,-0,0.10],"c":123456789012345678901234})"));
  Outer again;
  ASSERT_TRUE(json::Unmarshal(*out, again, DecodeMode::Strict).ok());
  // Values compare numbers by their text, so this would fail if the second trip had respelled even
  // one of them.
  EXPECT_EQ(again.payload, o.payload);
}

TEST(JsonRecord, RoundTrip) {
  Outer o;
  // Gathers characters that need an escape in the output, the separator U+2028 among them, so the
  // trip covers both escaping and decoding.
  o.id = "\xE2\x80\xA8<&>\"\\\n";
  o.max_tokens = -3;
  o.ratio = 1.5e-7;
  o.inner = {9, "i"};
  o.counts = {{"z", 1}, {"y", -1}};
  o.children = {Inner{1, "a"}};
  auto text = json::Marshal(o);
  ASSERT_TRUE(text.ok());
  Outer back;
  ASSERT_TRUE(json::Unmarshal(*text, back, DecodeMode::Strict).ok()) << *text;
  EXPECT_EQ(back.id, o.id);
  EXPECT_EQ(back.max_tokens, -3);
  // Exact comparison of doubles is right here, because the shortest text is defined by reading
  // back as the same value.
  EXPECT_EQ(back.ratio, 1.5e-7);
  EXPECT_EQ(back.counts, o.counts);
  // Comparing the texts also covers the members not checked one by one above.
  EXPECT_EQ(*json::Marshal(back), *text);
}

TEST(JsonRecord, NestedContainerCodecs) {
  // Elements of this vector are proxies for bits and not bool objects, so a codec that reads into
  // a reference to the element would not work for it. A null element becomes false and is written
  // as false from then on.
  std::vector<bool> bits;
  ASSERT_TRUE(json::Unmarshal("[true,false,null]", bits).ok());
  EXPECT_EQ(bits, (std::vector<bool>{true, false, false}));
  EXPECT_EQ(*json::Marshal(bits), "[true,false,false]");

  // The elements can be moved but not copied, so the list codec has to fill or move them.
  std::vector<std::unique_ptr<Inner>> owned;
  ASSERT_TRUE(json::Unmarshal(R"([{"depth":1},null])", owned).ok());
  ASSERT_EQ(owned.size(), 2u);
  EXPECT_EQ(owned[0]->depth, 1);
  EXPECT_EQ(owned[1], nullptr);
  EXPECT_EQ(*json::Marshal(owned), R"([{"depth":1},null])");

  // The pointee is const, so it has to be filled in before it is handed to this pointer.
  std::shared_ptr<const Inner> shared;
  ASSERT_TRUE(json::Unmarshal(R"({"label":"s"})", shared).ok());
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(shared->label, "s");

  // An absent list (null) and an empty one stay apart through std::optional.
  std::vector<std::optional<std::vector<int>>> lists;
  ASSERT_TRUE(json::Unmarshal("[null,[],[1]]", lists).ok());
  ASSERT_EQ(lists.size(), 3u);
  EXPECT_FALSE(lists[0].has_value());
  EXPECT_EQ(lists[1], std::vector<int>{});
  EXPECT_EQ(*json::Marshal(lists), "[null,[],[1]]");

  std::map<std::string, std::vector<Inner>> groups;
  ASSERT_TRUE(json::Unmarshal(R"({"b":[{"depth":2}],"a":[],"c":null})", groups).ok());
  // The null list under "c" was read as an empty list and is written as []. Without an optional in
  // between, the difference is lost.
  EXPECT_EQ(*json::Marshal(groups), R"({"a":[],"b":[{"depth":2}],"c":[]})");
}

}  // namespace
}  // namespace qm::test_json
