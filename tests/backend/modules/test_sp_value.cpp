// The value notations of the storage forms: SE rendering from JSON, the
// readable layout, the SE and SP value readers with their messages, the
// bracket balance, SP unquoting and the legacy Base64 decoding.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "backend/modules/sp_value.h"
#include "support/json.h"

namespace qm {
namespace {

// Checks that stored values survive being written and read in the SE and SP notations, and that
// broken text is refused with a fixed message. The helpers fold success and failure into one
// string, so most tests are tables compared by a single equality. Values from both readers go
// through spValueJSONText, which gives the two notations a common JSON form to compare. The tests
// share no state; only nativeSEScanBalance carries any, in flags that its caller owns.
std::string SE(std::string_view json_text) {
  auto r = renderNativeSEValue(json_text);
  return r.ok() ? *r : "<error " + r.error().Text() + ">";
}

// Success becomes "<ok>", so a case that parses when it should not shows up as a plain text
// difference.
std::string ReadSEError(std::string_view text) {
  auto r = parseNativeSEValue(text);
  return r.ok() ? "<ok>" : r.error().Text();
}

std::string ReadSPError(std::string_view text) {
  auto r = parseSPValue(text);
  return r.ok() ? "<ok>" : r.error().Text();
}

// The value read back and written as JSON by the JSON writer.
std::string SEAsJSON(std::string_view text) {
  auto r = parseNativeSEValue(text);
  if (!r.ok()) return "<error " + r.error().Text() + ">";
  // A value can read well and still have no JSON form, such as NaN, so this second step needs its
  // own error branch.
  auto j = spValueJSONText(*r);
  return j.ok() ? *j : "<error " + j.error().Text() + ">";
}

std::string SPAsJSON(std::string_view text) {
  auto r = parseSPValue(text);
  if (!r.ok()) return "<error " + r.error().Text() + ">";
  auto j = spValueJSONText(*r);
  return j.ok() ? *j : "<error " + j.error().Text() + ">";
}

TEST(SEValueRender, CompactNotation) {
  struct Case {
    const char* json;
    const char* se;
  };
  // Empty brackets hold two spaces, one after the opening and one before the closing. Byte order
  // puts digits before "_" and "_" before letters, and "a-b" before "a.b" because "-" is 0x2D and
  // "." is 0x2E; "é" comes last.
  const Case cases[] = {
      {"null", "null"},
      {"true", "true"},
      {"1e-7", "1e-7"},
      {"0.50", "0.50"},  // number text unchanged
      {"[]", "list [  ]"},
      {"{}", "object {  }"},
      {"[1,[true,null],\"x\"]", R"(list [ 1 list [ true null ] "x" ])"},
      // field_mask left out at every depth; members in byte order.
      {R"({"id":3,"field_mask":["a"],"fields":{}})", "object { fields = object {  } id = 3 }"},
      {R"({"n":{"field_mask":[1],"z":1}})", "object { n = object { z = 1 } }"},
      // Bare keys: letters, "_", "-", digits but first; others quoted.
      {R"({"1st":1,"a.b":2,"a-b":3,"_x9":4,"":5,"é":6})",
       R"(object { "" = 5 "1st" = 1 _x9 = 4 a-b = 3 "a.b" = 2 "é" = 6 })"},
      // A repeated key keeps its last value.
      {R"({"a":1,"a":2})", "object { a = 2 }"},
      // Escapes: control characters, DEL, a non-printable and a printable.
      {R"("\u0001\u0007\u000b\t\u007f\u00a0é\"\\")", R"("\x01\a\v\t\x7f\u00a0é\"\\")"},
  };
  for (const Case& c : cases) EXPECT_EQ(SE(c.json), c.se) << c.json;
}

TEST(SEValueRender, FacetRanges) {
  struct Case {
    const char* json;
    const char* se;
  };
  // The first number is the length of the list, and the brackets hold the zero-based, inclusive
  // positions of its non-zero entries. In [0,1,1,0,1] those are 1, 2 and 4, written "1-2 4". 0.5
  // counts as non-zero, 0.0 as zero.
  const Case cases[] = {
      {"[0,1,1,0,1]", "ranges 5 [ 1-2 4 ]"}, {"[1,1,1]", "ranges 3 [ 0-2 ]"},
      {"[0.5,0]", "ranges 2 [ 0 ]"},         {"[]", "ranges 0 [  ]"},
      {"[0,0,0.0]", "ranges 3 [  ]"},
  };
  for (const Case& c : cases) {
    auto v = json::Parse(c.json);
    ASSERT_TRUE(v.ok());
    auto r = renderFacetRanges(*v);
    ASSERT_TRUE(r.ok()) << c.json;
    EXPECT_EQ(*r, c.se);
  }
  // One zero here plus 333 from the loop make 334 entries, of which only the length is left in the
  // output.
  std::string zeros = "[0";
  for (int i = 1; i < 334; ++i) zeros += ",0";
  zeros += "]";
  EXPECT_EQ(*renderFacetRanges(*json::Parse(zeros)), "ranges 334 [  ]");
  EXPECT_FALSE(renderFacetRanges(*json::Parse(R"([1,"a"])")).ok());
  EXPECT_FALSE(renderFacetRanges(*json::Parse("{}")).ok());
  // Only positions survive: non-zero entries read back as 1.
  EXPECT_EQ(SEAsJSON("ranges 2 [ 0 ]"), "[1,0]");
}

TEST(SEValueRead, ValuesReadBack) {
  struct Case {
    const char* se;
    const char* json;
  };
  // The reader accepts looser text than the renderer writes: other spacing, keys in any order,
  // hexadecimal floats. "-0x1p-2" is -1 times 2 to the power -2, so -0.25. A number too small for
  // a double becomes 0, whereas one too large is an error in the table of faults.
  const Case cases[] = {
      {"list [  ]", "[]"},
      {"list [ ]", "[]"},
      {"object {  }", "{}"},
      {"object {a=1}", R"({"a":1})"},
      {"object { b = 2 a = list [ 1 2 ] }", R"({"a":[1,2],"b":2})"},
      {"object { a = 1 a = 2 }", R"({"a":2})"},
      {R"(object { "1st" = "x" "a.b" = null })", R"({"1st":"x","a.b":null})"},
      {"ranges 5 [ 1-2 4 ]", "[0,1,1,0,1]"},
      {"ranges 3 [ 0-2 ]", "[1,1,1]"},
      {"  true  ", "true"},
      {"1e+06", "1000000"},
      {"-0x1p-2", "-0.25"},
      {"1e-400", "0"},
      {R"("\x01\a\v")", R"("\u0001\u0007\u000b")"},
      {R"("\U0001F600\u00e9")", "\"\xF0\x9F\x98\x80\xC3\xA9\""},
      // Keywords need no word boundary.
      {"list[1]", "[1]"},
      // A whole value that is valid JSON is kept as raw JSON text.
      {R"({"a":1})", R"({"a":1})"},
      {R"( [1, 2] )", "[1,2]"},
  };
  for (const Case& c : cases) EXPECT_EQ(SEAsJSON(c.se), c.json) << c.se;

  auto raw = parseNativeSEValue(R"( {"a": 1} )");
  ASSERT_TRUE(raw.ok());
  EXPECT_EQ(raw->kind, spValue::Kind::RawJSON);
  // Outer spaces are trimmed but those inside stay, because the text is kept as it came. The
  // tighter spacing in the table above comes from the JSON writer.
  EXPECT_EQ(raw->text, R"({"a": 1})");

  auto special = parseNativeSEValue("list [ nan Inf -infinity ]");
  ASSERT_TRUE(special.ok());
  // NaN is not equal even to itself, so it needs isnan where the infinities can be compared
  // directly.
  EXPECT_TRUE(std::isnan(special->items[0].number));
  EXPECT_EQ(special->items[1].number, HUGE_VAL);
  EXPECT_EQ(special->items[2].number, -HUGE_VAL);
}

TEST(SEValueRead, EachFaultHasItsMessage) {
  struct Case {
    std::string se;
    std::string error;
  };
  // Where several messages seem possible, the table fixes which one wins. An object cut off after
  // a member reports a missing key, since the reader looks for the next key or the closing brace.
  // Broken JSON such as {"a":1 ends up as an invalid token. With dimension 3 the positions run
  // from 0 to 2, so 3 is already too far.
  const Case cases[] = {
      {"", "missing value"},
      {"   ", "missing value"},
      {"1 2", "trailing value"},
      {"list [ 1", "missing value"},
      {"list 1", "list missing ["},
      {"object [", "object missing {"},
      {"object { a = 1", "object key missing"},
      {"object { = 1 }", "object key missing"},
      {R"(object { "" = 1 })", "object key missing"},
      {"object { a 1 }", "object key missing ="},
      {R"(object { "a = 1 })", "object key: unterminated quoted string"},
      {R"(object { "\q" = 1 })", "object key: invalid character 'q' in string escape code"},
      {"ranges -1 [ ]", "ranges missing dimension"},
      {"ranges x [ ]", "ranges missing dimension"},
      {"ranges 3 ]", "ranges missing ["},
      {"ranges 3 [ 2-1 ]", R"(invalid range "2-1")"},
      {"ranges 3 [ 1- ]", R"(invalid range "1-")"},
      {"ranges 3 [ -1 ]", R"(invalid range "-1")"},
      {"ranges 3 [ 3 ]", "range exceeds dimension"},
      {"ranges 3 [ 1-3 ]", "range exceeds dimension"},
      {"ranges 3 [ 1", "empty range"},
      {"ranges 1048577 [ ]", "ranges dimension above 1048576"},
      {"bogus", R"(invalid token "bogus")"},
      {R"({"a":1)", R"(invalid token "{\"a\":1")"},
      {"1e999", R"(invalid token "1e999")"},
      {"0x1.8", R"(invalid token "0x1.8")"},
      {"+nan", R"(invalid token "+nan")"},
      // An unclosed string: the decoder's error, never a read past the end.
      {"\"ab\\", "unexpected end of JSON input"},
      {"\"ab", "unexpected end of JSON input"},
      {"\"\\x4\"", "invalid character '\"' in \\x hexadecimal character escape"},
      {"\"a\x01\"", "invalid character '\\x01' in string literal"},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadSEError(c.se), c.error) << c.se;
}

TEST(SEValueRead, NestingIsBounded) {
  // Wraps a single 1 in the given number of brackets: depth 2 with "list [ " gives "list [ list [
  // 1 ] ]".
  auto nested = [](int depth, std::string open, std::string close) {
    std::string s;
    for (int i = 0; i < depth; ++i) s += open;
    s += "1";
    for (int i = 0; i < depth; ++i) s += close;
    return s;
  };
  // Only containers count towards the limit: the scalar in the middle adds nothing, so exactly
  // kSPMaxValueDepth lists pass and one more fails.
  EXPECT_EQ(ReadSEError(nested(kSPMaxValueDepth, "list [ ", " ]")), "<ok>");
  EXPECT_EQ(ReadSEError(nested(kSPMaxValueDepth + 1, "list [ ", " ]")), "value nested too deeply");
  EXPECT_EQ(ReadSEError(nested(kSPMaxValueDepth + 1, "object { a = ", " }")), "value nested too deeply");
  // Far deeper text fails the same way instead of exhausting the stack.
  EXPECT_EQ(ReadSEError(nested(200000, "list [ ", " ]")), "value nested too deeply");
  EXPECT_EQ(ReadSPError(nested(kSPMaxValueDepth, "[", "]")), "<ok>");
  EXPECT_EQ(ReadSPError(nested(kSPMaxValueDepth + 1, "[", "]")), "value nested too deeply");
  EXPECT_EQ(ReadSPError(nested(200000, "{\"a\":", "}")), "value nested too deeply");
  // The readable layout of the deepest value the reader accepts.
  auto deep = parseNativeSEValue(nested(kSPMaxValueDepth, "list [ ", " ]"));
  ASSERT_TRUE(deep.ok());
  // Comparing the first seven characters is enough to show that the outer list was broken over
  // lines and that the layout copes with this depth.
  EXPECT_EQ(prettySEValue(*deep, 4).substr(0, 7), "list [\n");
}

TEST(SEValueRead, EveryWrittenStringReadsBack) {
  // Built byte by byte because it starts with a zero byte, which would end a C string. It also
  // holds bytes that are not valid UTF-8, and these must come back unchanged too.
  std::string all;
  for (int c = 0; c < 256; ++c) all.push_back(static_cast<char>(c));
  const std::string texts[] = {"",
                               "plain",
                               "\x01\x07\x0b",
                               "tab\tnew\nline\r",
                               "quote\" back\\",
                               all,
                               "\xC2\xA0\xC3\xA9\xE2\x80\xA8\xF0\x9F\x98\x80",
                               "\xFF\xFE broken"};
  for (const std::string& text : texts) {
    std::string rendered = renderNativeSEAny(json::Value::String(text));
    auto back = parseNativeSEValue(rendered);
    ASSERT_TRUE(back.ok()) << rendered << ": " << back.error().Text();
    EXPECT_EQ(back->kind, spValue::Kind::String);
    EXPECT_EQ(back->text, text) << rendered;
    // An object key takes the same way.
    auto keyed = parseNativeSEValue("object { " + rendered + " = 1 }");
    // The empty text is left out because the reader refuses "" as an object key.
    if (!text.empty()) {
      ASSERT_TRUE(keyed.ok()) << rendered;
      EXPECT_EQ(keyed->members.at(0).first, text);
    }
  }
}

TEST(SEValuePretty, ReadableLayout) {
  struct Case {
    const char* se;
    int indent;
    const char* pretty;
  };
  // A list of up to eight scalars stays on one line; a ninth, or a nested container, breaks it.
  // The indent is the column of the closing bracket, and items stand four further in: with 4 they
  // start at column 8. Numbers take an exponent from 1e+06 upwards and below 0.0001. Keys appear
  // without quotes here, even "a.b".
  const Case cases[] = {
      {"list [  ]", 4, "list [ ]"},
      {"object {  }", 4, "object { }"},
      {"list [ 1 2 3 4 5 6 7 8 ]", 4, "list [ 1 2 3 4 5 6 7 8 ]"},
      {"list [ 1 2 3 4 5 6 7 8 9 ]", 0, "list [\n    1\n    2\n    3\n    4\n    5\n    6\n    7\n    8\n    9\n]"},
      {"list [ 1 list [ ] ]", 4, "list [\n        1\n        list [ ]\n    ]"},
      {R"(object { "a.b" = 1 x = object { y = "s" } })", 4,
       "object {\n        a.b = 1\n        x = object {\n            y = \"s\"\n        }\n    }"},
      {"list [ 1000000 1234567 0.00001 0.0001 123456 -0 ]", 0, "list [ 1e+06 1.234567e+06 1e-05 0.0001 123456 -0 ]"},
      {"list [ true null \"\\x01\" ]", 0, "list [ true null \"\\x01\" ]"},
  };
  for (const Case& c : cases) {
    auto v = parseNativeSEValue(c.se);
    ASSERT_TRUE(v.ok()) << c.se;
    EXPECT_EQ(prettySEValue(*v, c.indent), c.pretty) << c.se;
  }
}

TEST(SEValueBalance, BracketsOutsideStringsCount) {
  struct Case {
    const char* text;
    int balance;
  };
  // The result is openings minus closings and may go below zero. In the fifth case the escaped
  // quote does not end the string, so the "[" after it is not counted and only the final "]" is,
  // giving -1.
  const Case cases[] = {
      {"list [", 1}, {"object { a = list [", 2}, {"list [ ]", 0}, {R"(object { a = "}]" )", 1}, {R"("\"[" ])", -1},
      {"]}", -2},
  };
  for (const Case& c : cases) EXPECT_EQ(nativeSEBraceBalance(c.text), c.balance) << c.text;

  // Flags carry from line to line: a string open at the end of one line.
  bool in_string = false, escaped = false;
  // Only the first "[" counts, as the second lies in the string still open at the end of the line.
  // The next line closes that string before its "]", which therefore counts as -1.
  EXPECT_EQ(nativeSEScanBalance(R"(list [ "a [)", in_string, escaped), 1);
  EXPECT_TRUE(in_string);
  EXPECT_EQ(nativeSEScanBalance(R"(b" ])", in_string, escaped), -1);
  EXPECT_FALSE(in_string);
  // The line ends in a backslash inside a string, so the escape reaches over to the next line.
  // There the first quote is escaped, the "[" is still text, and the last quote closes the string.
  EXPECT_EQ(nativeSEScanBalance(R"("x\)", in_string, escaped), 0);
  EXPECT_TRUE(escaped);
  EXPECT_EQ(nativeSEScanBalance(R"(" [ ")", in_string, escaped), 0);
  EXPECT_FALSE(escaped);
}

TEST(SPValueRead, JSONAsTheWriterWritesIt) {
  struct Case {
    const char* sp;
    const char* json;
  };
  // The reader also takes forms that JSON itself forbids, such as a leading plus and the \x and
  // octal escapes. Members come out sorted by key, and a repeated key keeps its last value.
  const Case cases[] = {
      {R"({"b": 1, "a": [true, false, null]})", R"({"a":[true,false,null],"b":1})"},
      {R"({"b":1,"a":[true,false,null]})", R"({"a":[true,false,null],"b":1})"},
      {"[ ]", "[]"},
      {"{ }", "{}"},
      {"  -1.5e3 ", "-1500"},
      {"+2", "2"},
      {R"("\x41\101\u00e9\U0001F600")", "\"AA\xC3\xA9\xF0\x9F\x98\x80\""},
      // Back-quoted strings are for the payload lines, not for values.
      {"`raw`", "<error invalid number>"},
      {R"({"a":1,"a":2})", R"({"a":2})"},
  };
  for (const Case& c : cases) EXPECT_EQ(SPAsJSON(c.sp), c.json) << c.sp;
}

TEST(SPValueRead, EachFaultHasItsMessage) {
  struct Case {
    const char* sp;
    const char* error;
  };
  // The message depends on how far reading got. "nullx" is a complete null with something after
  // it, while "nope" and "tru" only begin like keywords, and "x" is tried as a number. An unquoted
  // key gives "invalid syntax" when a quote follows later and "unterminated string" when none
  // does. "\400" is octal for 256, which does not fit a byte.
  const Case cases[] = {
      {"", "empty value"},
      {"[1,", "empty value"},
      {"nullx", "trailing value data"},
      {"1 2", "trailing value data"},
      {"nope", "invalid value"},
      {"tru", "invalid value"},
      {"x", "invalid number"},
      {"1-2", R"(parsing "1-2": invalid syntax)"},
      {"1e999", R"(parsing "1e999": value out of range)"},
      {R"("abc)", "unterminated string"},
      {R"("a\q")", "invalid syntax"},
      {R"("\ud800")", "invalid syntax"},
      {R"("\400")", "invalid syntax"},
      {"[1 2]", "expected comma"},
      {"[1", "unterminated array"},
      {R"({"a" 1})", "expected colon"},
      {R"({"a")", "expected colon"},
      {R"({"a":1 "b":2})", "expected comma"},
      {R"({"a":1)", "unterminated object"},
      {R"({a:"x"})", "invalid syntax"},
      {"{a:1}", "unterminated string"},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadSPError(c.sp), c.error) << c.sp;
}

TEST(SPUnquote, QuotedAndBackQuotedStrings) {
  struct Case {
    const char* quoted;
    const char* text;  // null: "invalid syntax"
  };
  // Back quotes take everything literally, so a backslash stays a backslash, but they cannot hold
  // another back quote. Double quotes allow neither a raw line break nor an escaped single quote,
  // and code points end at 10FFFF.
  const Case cases[] = {
      {R"("")", ""},
      {R"("a\"b\\c")", "a\"b\\c"},
      {R"("\a\b\f\n\r\t\v")", "\a\b\f\n\r\t\v"},
      {R"("\101\x42")", "AB"},
      {"`a\\b\"c`", "a\\b\"c"},
      {R"("a"b")", nullptr},
      {"\"a\nb\"", nullptr},
      {R"("\'")", nullptr},
      {R"("\U00110000")", nullptr},
      {R"("abc)", nullptr},
      {"abc", nullptr},
      {"`a`b`", nullptr},
      {"\"", nullptr},
  };
  for (const Case& c : cases) {
    auto r = unquoteSPString(c.quoted);
    if (c.text == nullptr) {
      ASSERT_FALSE(r.ok()) << c.quoted;
      EXPECT_EQ(r.error().Text(), "invalid syntax");
    } else {
      ASSERT_TRUE(r.ok()) << c.quoted;
      EXPECT_EQ(*r, c.text);
    }
  }
}

TEST(SPLegacyBase64, DecodesUpToPadding) {
  struct Case {
    const char* text;
    const char* bytes;  // null: "invalid base64 character"
  };
  // Padding is optional, and reading stops at the first "=", so what follows is not even checked.
  // "QUI" carries 18 bits: two bytes come out and two bits are dropped. A lone "Q" has only 6 bits
  // and yields nothing. Spaces, backslashes and "-" are refused before the padding.
  const Case cases[] = {
      {"QUI=", "AB"}, {"QUI", "AB"},        {"QUJD", "ABC"},    {"", ""},          {"QUJD=ignored!", "ABC"},
      {"Q", ""},      {"QU\\nI=", nullptr}, {"QU I=", nullptr}, {"QU-I", nullptr},
  };
  for (const Case& c : cases) {
    auto r = decodeLegacyBase64(c.text);
    if (c.bytes == nullptr) {
      ASSERT_FALSE(r.ok()) << c.text;
      EXPECT_EQ(r.error().Text(), "invalid base64 character");
    } else {
      ASSERT_TRUE(r.ok()) << c.text;
      EXPECT_EQ(*r, c.bytes);
    }
  }
}

TEST(SPValueJSON, NonFiniteNumbersHaveNoJSON) {
  EXPECT_EQ(spValueJSONText(spValue::Number(std::nan(""))).error().Text(), "json: unsupported value: NaN");
  // The check reaches into containers: one infinite item makes the whole list fail.
  EXPECT_EQ(spValueJSONText(spValue::List({spValue::Number(-HUGE_VAL)})).error().Text(),
            "json: unsupported value: -Inf");
  EXPECT_EQ(*spValueJSONText(spValue::Object({{"b", spValue::Number(0.1)}, {"a", spValue::String("<&>")}})),
            R"({"a":"\u003c\u0026\u003e","b":0.1})");
}

}  // namespace
}  // namespace qm
