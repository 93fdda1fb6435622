/*
 * Checks number formatting, number parsing and the conversions of runtime values to number, truth
 * and text. FormatNumber and ReadNumber are tested against fixed tables and then against each
 * other, since formatted text has to read back to the same bits. The conversion test covers the
 * values where the three differ most: null, NA, lists, complex numbers and exact integers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "eval/text.h"

namespace qm::eval {
namespace {

// Uses the fewest digits that read back exactly, so 0.1 + 0.2 needs 17. Decimal exponents from -4
// to 5 print in plain form and others in scientific form: 999999 stays as it is, 1000000 becomes
// 1e+06. NaN prints as NA.
TEST(FormatNumber, Table) {
  struct Case {
    double v;
    const char* want;
  } cases[] = {
      {100000, "100000"},        {1000000, "1e+06"},       {1234567, "1.234567e+06"}, {123456, "123456"},
      {0.0001, "0.0001"},        {0.00001, "1e-05"},       {0.1 + 0.2, "0.30000000000000004"},
      {-0.0, "-0"},              {0, "0"},                 {1.5, "1.5"},              {-2.25, "-2.25"},
      {0.00012345, "0.00012345"}, {1.2345e-5, "1.2345e-05"}, {999999, "999999"},       {1e15, "1e+15"},
      {123456.7, "123456.7"},    {1e-300, "1e-300"},       {5e-324, "5e-324"},        {1.7976931348623157e308, "1.7976931348623157e+308"},
      {HUGE_VAL, "Inf"},         {-HUGE_VAL, "-Inf"},      {NA(), "NA"},              {std::nan(""), "NA"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatNumber(c.v), c.want) << c.want;
}

TEST(FormatNumber, RoundTrips) {
  // The fixed seed gives the same 20000 bit patterns on every run.
  std::mt19937_64 gen(7);
  for (int i = 0; i < 20000; ++i) {
    uint64_t bits = gen();
    double v;
    std::memcpy(&v, &bits, sizeof v);
    // NaN has many bit patterns but one text, so it cannot come back bit for bit.
    if (std::isnan(v) || std::isinf(v)) continue;
    std::string text = FormatNumber(v);
    std::optional<double> back = ReadNumber(text);
    ASSERT_TRUE(back.has_value()) << text;
    // Comparing bytes tells -0 from 0, which == would treat as equal.
    EXPECT_EQ(std::memcmp(&v, &*back, sizeof v), 0) << text;
  }
}

// The whole text must be a number, without blanks. Hexadecimal needs a binary exponent, so 0x1p-2
// gives 0.25 but 0x10 is refused. Too large a value still succeeds as infinity and sets the flag;
// too small a value becomes 0 without it, and a written inf is no overflow.
TEST(ReadNumber, Table) {
  struct Case {
    const char* text;
    bool ok;
    double want;
    bool overflow;
  } cases[] = {
      {"1e3", true, 1000, false},     {"+5", true, 5, false},       {"-2.5", true, -2.5, false},
      {".5", true, 0.5, false},       {"5.", true, 5, false},       {"0x1p-2", true, 0.25, false},
      {"0X.8P1", true, 1, false},     {"-inf", true, -HUGE_VAL, false}, {"INFINITY", true, HUGE_VAL, false},
      {"+Inf", true, HUGE_VAL, false}, {"1e400", true, HUGE_VAL, true}, {"-1e400", true, -HUGE_VAL, true},
      {"1e-400", true, 0, false},     {"", false, 0, false},        {" 1", false, 0, false},
      {"1 ", false, 0, false},        {"0x10", false, 0, false},    {"1_000", false, 0, false},
      {"e5", false, 0, false},        {"1e", false, 0, false},      {"--1", false, 0, false},
      {"abc", false, 0, false},       {"1.5.3", false, 0, false},   {"infinit", false, 0, false},
  };
  for (const Case& c : cases) {
    bool overflow = false;
    std::optional<double> v = ReadNumber(c.text, &overflow);
    EXPECT_EQ(v.has_value(), c.ok) << c.text;
    if (v && c.ok) {
      EXPECT_EQ(*v, c.want) << c.text;
      EXPECT_EQ(overflow, c.overflow) << c.text;
    }
  }
  // Kept out of the table because NaN never equals itself.
  std::optional<double> nan = ReadNumber("NaN");
  ASSERT_TRUE(nan.has_value());
  EXPECT_TRUE(std::isnan(*nan));
}

TEST(Conversions, NumberTruthText) {
  EXPECT_EQ(runNumber(Value::Logical(true)), 1);
  EXPECT_EQ(runNumber(Value::String("12")), 12);
  // Text that is no number gives 0, whereas null and the other values without a number give NaN.
  EXPECT_EQ(runNumber(Value::String("x")), 0);
  EXPECT_TRUE(std::isnan(runNumber(Value::Null())));
  EXPECT_TRUE(std::isnan(runNumber(EmptyList())));
  EXPECT_TRUE(std::isnan(runNumber(Value::Complex(1, 2))));
  exactInteger five{5, 8, true};
  EXPECT_TRUE(std::isnan(runNumber(Value::Exact(five))));

  EXPECT_EQ(runTruth(Value::Null()).value(), false);
  EXPECT_EQ(runTruth(Value::Number(NA())).value(), false);
  // A string is not read as a logical word, so even "FALSE" is true.
  EXPECT_EQ(runTruth(Value::String("FALSE")).value(), true);
  EXPECT_EQ(runTruth(Value::Complex(0, 0)).value(), true);
  // Lists of one element are unwrapped at every level, down to the 0 inside.
  EXPECT_EQ(runTruth(MakeList({MakeList({Value::Number(0)})})).value(), false);
  EXPECT_EQ(runTruth(MakeList({Value::Number(1), Value::Number(2)})).error().Text(), "condition has length 2");
  // The same truth, with a list of another length counting as false.
  EXPECT_FALSE(TruthOrFalse(Value::Null()));
  EXPECT_FALSE(TruthOrFalse(Value::Number(NA())));
  EXPECT_TRUE(TruthOrFalse(Value::String("FALSE")));
  EXPECT_TRUE(TruthOrFalse(Value::Complex(0, 0)));
  EXPECT_TRUE(TruthOrFalse(MakeList({MakeList({Value::Number(3)})})));
  EXPECT_FALSE(TruthOrFalse(MakeList({Value::Number(1), Value::Number(2)})));
  EXPECT_FALSE(TruthOrFalse(EmptyList()));

  EXPECT_EQ(runText(MakeList({Value::Number(1), MakeList({Value::Number(2), Value::Number(3)})})), "[1, [2, 3]]");
  EXPECT_EQ(runText(Value::Complex(1.5, -0.5)), "(1.5-0.5i)");
  EXPECT_EQ(runText(Value::Complex(0, NA())), "(0+NAi)");
  // The same eight bits read as -1 when signed and as 255 when unsigned.
  exactInteger minus{0xFF, 8, true};
  EXPECT_EQ(runText(Value::Exact(minus)), "-1");
  exactInteger unsignedMax{0xFF, 8, false};
  EXPECT_EQ(runText(Value::Exact(unsignedMax)), "255");
  EXPECT_EQ(runText(Value::Null()), "NULL");
  EXPECT_EQ(runText(Value::Logical(false)), "FALSE");

  std::string limited;
  // The 100 characters exceed the limit of 50, which is reported by the false result.
  EXPECT_FALSE(AppendText(MakeList({Value::String(std::string(100, 'a'))}), limited, 50));
}

}  // namespace
}  // namespace qm::eval
