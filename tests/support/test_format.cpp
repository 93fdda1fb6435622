/*
 * Checks formatted text, quoting, default float text and error wrapping against literal strings.
 * Most Sprintf tests hand ExpectCases a table whose left column is computed while the table is
 * being built, so every call in it has run before the first comparison. The quoting and float
 * tests keep raw inputs instead and call the function inside their loop. The Errorf tests build
 * small chains of errors and walk them with Cause, Is and As. No state is shared between tests, so
 * they can run in any order.
 */
#include "support/format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace qm {
namespace {

// Holding two finished strings lets calls with quite different argument types sit in one table.
struct Case {
  std::string got;
  std::string want;
};

// Uses EXPECT rather than ASSERT, so one wrong row does not hide the rows after it. The format
// string is gone by now, which is why the zero-based row index is printed.
void ExpectCases(const std::vector<Case>& cases) {
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(cases[i].got, cases[i].want) << "case " << i;
  }
}

TEST(Quote, EscapesLikeTheSystemQuoting) {
  struct QCase {
    std::string in;
    std::string want;
  };
  // The row starting with a zero byte passes its length of 3, since a plain literal would end at
  // that byte and test an empty string. The row with a genuine U+FFFD guards against a decoder
  // that uses the same code point as its error mark: only undecodable bytes may turn into \x
  // escapes.
  const std::vector<QCase> cases = {
      {"", "\"\""},
      {"plain", "\"plain\""},
      {"x\"y", "\"x\\\"y\""},
      {"back\\slash", "\"back\\\\slash\""},
      {"it's", "\"it's\""},
      {"tab\there", "\"tab\\there\""},
      {"\a\b\f\n\r\t\v", "\"\\a\\b\\f\\n\\r\\t\\v\""},
      {std::string("\x00\x1f\x7f", 3), "\"\\x00\\x1f\\x7f\""},
      // Invalid UTF-8: every offending byte on its own.
      {"\xff\xfe", "\"\\xff\\xfe\""},
      {"\xe2\x82", "\"\\xe2\\x82\""},          // truncated sequence
      {"\xed\xa0\x80", "\"\\xed\\xa0\\x80\""},  // encoded surrogate
      {"\xf4\x90\x80\x80", "\"\\xf4\\x90\\x80\\x80\""},  // above U+10FFFF
      {"\xc0\xaf", "\"\\xc0\\xaf\""},            // overlong
      // Printable non-ASCII stays as it is.
      {"é中😀", "\"é中😀\""},
      {"a\u0301", "\"a\u0301\""},
      {"\xef\xbf\xbd", "\"\xef\xbf\xbd\""},  // a real U+FFFD is printable
      // Non-printable code points.
      {"\u0085\u00a0\u00ad\u200b\u2028\ufeff", "\"\\u0085\\u00a0\\u00ad\\u200b\\u2028\\ufeff\""},
      {"\U000e0001\U0010ffff", "\"\\U000e0001\\U0010ffff\""},
  };
  for (const auto& c : cases) EXPECT_EQ(Quote(c.in), c.want) << c.in;
}

TEST(Quote, RunesAreSingleQuoted) {
  struct RCase {
    char32_t r;
    std::string want;
  };
  // The quote rules mirror those for strings: here the single quote is escaped and the double
  // quote is left alone. Values that are no code point, the surrogate 0xD800 and 0x110000 just
  // past the end, are shown as U+FFFD, because a rune has no source bytes that could be shown as
  // \x escapes.
  const std::vector<RCase> cases = {
      {U'x', "'x'"},          {U'\'', "'\\''"},         {U'"', "'\"'"},
      {U'\\', "'\\\\'"},      {U'\n', "'\\n'"},         {0, "'\\x00'"},
      {0x7f, "'\\x7f'"},      {U'é', "'é'"},            {0x200b, "'\\u200b'"},
      {0x1F600, "'😀'"},      {0xE0001, "'\\U000e0001'"}, {0xD800, "'\xef\xbf\xbd'"},
      {0x110000, "'\xef\xbf\xbd'"}, {0x10FFFF, "'\\U0010ffff'"},
  };
  // The cast prints the code point as a number; C++20 deletes the stream operator for char32_t on
  // narrow streams.
  for (const auto& c : cases) EXPECT_EQ(QuoteRune(c.r), c.want) << static_cast<uint32_t>(c.r);
}

// The argument's type picks the quoting under %q: a string gets double quotes, a Rune single ones.
// Typed carries a type name and a text, and %T prints only the first of them.
TEST(Sprintf, MessagesOfTheSystem) {
  ExpectCases({
      {Sprintf("unsupported source language %q", "co\"bol\t\u200b"),
       "unsupported source language \"co\\\"bol\\t\\u200b\""},
      {Sprintf("unsupported source language %q", ""), "unsupported source language \"\""},
      {Sprintf("expected %q near %q", "", ""), "expected \"\" near \"\""},
      {Sprintf("unexpected character %q at %d", Rune{U'`'}, 5), "unexpected character '`' at 5"},
      {Sprintf("unexpected character %q at %d", Rune{U'\\'}, 0), "unexpected character '\\\\' at 0"},
      {Sprintf("%s expects %d operands, got %d", "integer.add", 2, 3), "integer.add expects 2 operands, got 3"},
      {Sprintf("target %q has %.0f unsupported semantic requirements: %v", "go", 3.0,
               std::vector<std::string>{"a", "b"}),
       "target \"go\" has 3 unsupported semantic requirements: [a b]"},
      {Sprintf("panic: %v", Error::New("boom")), "panic: boom"},
      {Sprintf("expression %T", Typed{"*ast.BinaryExpr", "x+y"}), "expression *ast.BinaryExpr"},
      {Sprintf("universal node %d lacks required %q child", 12, "body"),
       "universal node 12 lacks required \"body\" child"},
  });
}

// Width counts the sign, so -42 under %05d becomes -0042. Precision sets a minimum of digits: -7
// under %6.3d is first -007, then padded to six characters, while zero under %.0d leaves nothing.
// Negative values in hexadecimal are a minus and the magnitude, -ff for -255, not two's
// complement. The smallest long long matters because its magnitude does not fit its own type. A
// Rune behaves as an int32 except under the character verbs.
TEST(Sprintf, Integers) {
  ExpectCases({
      {Sprintf("%d|%5d|%-5d|%05d", -42, 42, 42, -42), "-42|   42|42   |-0042"},
      {Sprintf("%x|%X|%#x|%o|%b|%+d", 255, 255, 255, 8, 5, 7), "ff|FF|0xff|10|101|+7"},
      {Sprintf("%c|%U|%q|%v", 0x4e2d, 0x1F600, 65, 7u), "中|U+1F600|'A'|7"},
      {Sprintf("%d|%v|%x", std::numeric_limits<long long>::min(), std::numeric_limits<unsigned long long>::max(), -255),
       "-9223372036854775808|18446744073709551615|-ff"},
      {Sprintf("%.0d|%.3d|%6.3d|%-06d|", 0, 7, -7, 3), "|007|  -007|3     |"},
      {Sprintf("%v|%d|%x|%c|%s", Rune{U'x'}, Rune{U'x'}, Rune{U'x'}, Rune{U'x'}, Rune{U'x'}),
       "120|120|78|x|%!s(int32=120)"},
      {Sprintf("%d", static_cast<long>(1) << 40), "1099511627776"},
  });
}

TEST(Sprintf, Floats) {
  ExpectCases({
      {Sprintf("%.0f|%.0f|%.0f|%.0f", 2.5, 3.5, 0.4, -0.4), "2|4|0|-0"},
      {Sprintf("%.1f|%.3f|%f|%e|%.2e", 0.05, -1.0005, 3.0, 123456.0, 0.000123),
       "0.1|-1.000|3.000000|1.234560e+05|1.23e-04"},
      {Sprintf("%g|%.3g|%G", 0.000012345, 1234.5678, 1e-7), "1.2345e-05|1.23e+03|1E-07"},
      {Sprintf("%8.2f|%-8.1f|%08.2f|%+.1f", 3.14159, 2.0, -3.14159, 2.0), "    3.14|2.0     |-0003.14|+2.0"},
      // A whole number handed to %f is formatted as the number it is.
      {Sprintf("%.0f|%.1f", 12, 3u), "12|3.0"},
      {Sprintf("%f|%v|%.0f", std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
               std::nan("")),
       "+Inf|-Inf|NaN"},
  });
}

TEST(FormatFloatDefault, ShortestForm) {
  struct FCase {
    double v;
    std::string want;
  };
  // Plain notation covers decimal exponents from -4 to 5: 0.0001 and 999999 stay plain, 0.00001
  // and 1e6 switch to an exponent of at least two digits. The digits are the fewest that read back
  // as the same double, which is why 0.1 + 0.2 needs seventeen. Negative zero equals zero in a
  // comparison, so only the text can show its sign.
  const std::vector<FCase> cases = {
      {0, "0"},
      {-0.0, "-0"},
      {1, "1"},
      {-1.5, "-1.5"},
      {12.5, "12.5"},
      {100, "100"},
      {123456, "123456"},
      {999999, "999999"},
      {123456.7, "123456.7"},
      {1e6, "1e+06"},
      {1234567, "1.234567e+06"},
      {1e20, "1e+20"},
      {1e21, "1e+21"},
      {0.0001, "0.0001"},
      {0.000123, "0.000123"},
      {0.00001, "1e-05"},
      {2.5e-10, "2.5e-10"},
      {1.0 / 3, "0.3333333333333333"},
      {0.1 + 0.2, "0.30000000000000004"},
      {1e100, "1e+100"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
      {std::numeric_limits<double>::denorm_min(), "5e-324"},
      {std::numeric_limits<double>::infinity(), "+Inf"},
      {std::nan(""), "NaN"},
  };
  // Each value takes both routes, the direct call and %v, so the two cannot drift apart unnoticed.
  for (const auto& c : cases) {
    EXPECT_EQ(FormatFloatDefault(c.v), c.want) << c.want;
    EXPECT_EQ(Sprintf("%v", c.v), c.want) << c.want;
  }
}

// Width and precision count characters, not bytes: "é" is two bytes but gets four spaces under
// %5s, and %.2s keeps two characters, six bytes, of the Chinese text. A verb given a list is
// applied to each element inside the brackets, so a wrong verb is reported per element. A default
// Error has no node to show and prints as <nil>.
TEST(Sprintf, StringsBoolsListsAndKinds) {
  ExpectCases({
      {Sprintf("%s|%5s|%-5s|%.2s|%q|%x|%X|%v|%5.1s|", "abc", "é", "ab", "中文字", "a\"b", "hi", "hi", "v", "xyz"),
       "abc|    é|ab   |中文|\"a\\\"b\"|6869|6869|v|    x|"},
      {Sprintf("%s %s", std::string("std"), std::string_view("view")), "std view"},
      {Sprintf("%t|%v|%t|%s|%d", true, false, 1, true, "x"),
       "true|false|%!t(int=1)|%!s(bool=true)|%!d(string=x)"},
      {Sprintf("%v|%s|%q|%d", std::vector<std::string>{"a", "b", "c"}, std::vector<std::string>{},
               std::vector<std::string>{"a b", "c\""}, std::vector<std::string>{"x"}),
       "[a b c]|[]|[\"a b\" \"c\\\"\"]|[%!d(string=x)]"},
      {Sprintf("%T|%T|%T|%T|%T|%T|%T|%T|%T", "s", 1, 1u, 1.5, true, std::vector<std::string>{}, Rune{U'x'}, nullptr,
               Error::New("e")),
       "string|int|uint|float64|bool|[]string|int32|<nil>|error"},
      {Sprintf("%T=%v", Typed{"integer", "42"}, Typed{"integer", "42"}), "integer=42"},
      {Sprintf("%v %s %q", Error::New("e1"), Error::New("e2"), Error::New("e\"3")), "e1 e2 \"e\\\"3\""},
      {Sprintf("%v|%T|%s", Error(), Error(), Error()), "<nil>|<nil>|%!s(<nil>)"},
      {Sprintf("%v", nullptr), "<nil>"},
  });
}

// A wrong call still returns text, with the mistake written where the value would stand. Arguments
// left over are listed once at the end as type=value, except a null pointer, which is just <nil>.
// Neither %% nor %5% takes an argument, so the 1 in that row is still there for %z.
TEST(Sprintf, MistakesAreVisible) {
  ExpectCases({
      {Sprintf("%d %d", 1), "1 %!d(MISSING)"},
      {Sprintf("%v"), "%!v(MISSING)"},
      {Sprintf("%d", 1, "x", 2.5, nullptr), "1%!(EXTRA string=x, float64=2.5, <nil>)"},
      {Sprintf("x", "y"), "x%!(EXTRA string=y)"},
      {Sprintf("%v %s %d", nullptr, nullptr, nullptr), "<nil> %!s(<nil>) %!d(<nil>)"},
      {Sprintf("a%"), "a%!(NOVERB)"},
      {Sprintf("%%|%5%|%z", 1), "%|%|%!z(int=1)"},
      {Sprintf("%d|%s|%f|%t", 1.5, 1.5, "s", 2), "%!d(float64=1.5)|%!s(float64=1.5)|%!f(string=s)|%!t(int=2)"},
      {Sprintf("%w", "s"), "%!w(string=s)"},
      {Sprintf("%d", Typed{"point", "(1, 2)"}), "%!d(point=(1, 2))"},
      {Sprintf("%d", std::vector<std::string>{"a"}), "[%!d(string=a)]"},
      {Sprintf("100%% of %s", "é\xff"), "100% of é\xff"},
  });
}

// A classified error kind, as the translation failures use them.
class KindedError : public ErrorNode {
 public:
  // The kind is kept beside the text and not in it, so a caller can reach it only through the
  // node's own type.
  KindedError(std::string kind, std::string text) : ErrorNode(std::move(text), nullptr), kind_(std::move(kind)) {}
  const std::string& kind() const { return kind_; }

 private:
  std::string kind_;
};

// Builds the chain outer, mid, classified. Both Is and As have to follow it for two links to reach
// the innermost node.
TEST(Errorf, WrapKeepsTheCauseSearchable) {
  Error classified(std::make_shared<KindedError>("FRONTEND_PARSE_BUG", "parse failed"));
  Error mid = Errorf("parameter %s: %w", "x", classified);
  Error outer = Errorf("parse node to canonical UAST: %w", mid);
  EXPECT_EQ(mid.Text(), "parameter x: parse failed");
  EXPECT_EQ(outer.Text(), "parse node to canonical UAST: parameter x: parse failed");
  // Must be an ASSERT, since the next line dereferences the same pointer.
  ASSERT_NE(outer.As<KindedError>(), nullptr);
  EXPECT_EQ(outer.As<KindedError>()->kind(), "FRONTEND_PARSE_BUG");
  EXPECT_TRUE(outer.Is(classified));
  EXPECT_TRUE(outer.Is(mid));
  // Compares node addresses, which shows that wrapping links the existing node instead of making a
  // new one with equal text.
  EXPECT_EQ(outer.Cause().node(), mid.node());
  EXPECT_EQ(outer.Cause().Cause().node(), classified.node());
}

// Both errors add their text, but the chain has a single link at each level, and the first %w
// takes it. Searching for b therefore fails although its text is visible.
TEST(Errorf, OnlyTheFirstWrappedErrorIsTheCause) {
  Error a = Error::New("a");
  Error b = Error::New("b");
  Error e = Errorf("%w and %w", a, b);
  EXPECT_EQ(e.Text(), "a and b");
  EXPECT_TRUE(e.Is(a));
  EXPECT_FALSE(e.Is(b));
}

TEST(Errorf, WithoutAWrappedErrorThereIsNoCause) {
  Error plain = Errorf("unknown target %q", "cobol");
  EXPECT_EQ(plain.Text(), "unknown target \"cobol\"");
  EXPECT_FALSE(plain.Cause());
  // %v shows the text but does not wrap; %w of something that is not an error
  // shows the mistake and does not wrap either.
  Error inner = Error::New("inner");
  // Is looks for the node and not for matching words, so the text "inner" alone does not make this
  // true.
  EXPECT_FALSE(Errorf("%v", inner).Is(inner));
  Error bad = Errorf("%w", "text");
  EXPECT_EQ(bad.Text(), "%!w(string=text)");
  EXPECT_FALSE(bad.Cause());
  // An empty error under %w: nothing to wrap.
  Error none = Errorf("ctx: %w", Error());
  EXPECT_EQ(none.Text(), "ctx: %!w(<nil>)");
  EXPECT_FALSE(none.Cause());
  // Sprintf writes the text of a %w error.
  EXPECT_EQ(Sprintf("%w", inner), "inner");
}

}  // namespace
}  // namespace qm
