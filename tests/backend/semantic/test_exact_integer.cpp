// Exact fixed-width integers: one table of typed operations at 8, 16, 32 and
// 64 bits, checked against the C++ run time and against the Go run time text
// (compiled and run with the Go toolchain when it is installed).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "backend/semantic/exact_integer.h"
#include "support/format.h"

namespace qm::embedded {
// Declared by hand so that GoPreludeShape can compare the raw resource with the text
// integerGoPrelude() returns. The name and namespace must match the definition or the test does
// not link.
std::string_view integer_go_prelude();
}  // namespace qm::embedded

namespace qm {
namespace {

// An operand, written as "<kind>:<text>":
//   e:<dec>            an exact integer of the operation's own type
//   e<bits><s|u>:<dec> an exact integer of another type, e.g. e8s:-1
//   int8:-5, int:7, uint64:..., float64:2.5, float64:NaN, float64:+Inf,
//   float32:1.5        plain numbers of that run-time kind
//   string:abc, bool:true, nil   other run-time values
struct Case {
  // Passed to the operation unchanged, so a row can also hold a misspelt or unknown name and
  // expect the error for it.
  std::string name;
  // Normally 8, 16, 32 or 64. Two rows use 12 to reach the invalid-width error.
  int bits;
  bool isSigned;
  // The literal's source text. It is read by integer.literal; rows for the other operations leave
  // it empty.
  std::string text;
  // Kept as text rather than as values so that one row can be turned into both a C++ operand and a
  // Go expression by MakeOperand().
  std::vector<std::string> operands;
  std::string want;  // "i8:-128", "u16:65535", "true", "text:-1" or "error:<message>"
};

// Builds the expected text of a signed result in the notation Show() prints. The value is not
// range-checked, so a number outside the width simply never matches.
std::string I(int bits, const std::string& v) { return "i" + std::to_string(bits) + ":" + v; }
std::string U(int bits, const std::string& v) { return "u" + std::to_string(bits) + ":" + v; }
// The message is compared whole, so a row fixes the exact wording of an error and not just the
// fact that there is one.
std::string E(const std::string& message) { return "error:" + message; }

// Expected when the number is in range but is written in another form: "+5", "05", "-0" and "00".
// For an unsigned type a sign is rejected earlier, so "+1" and "-1" get the invalid-literal
// message instead.
const char* kCanonical = "integer literal must use canonical decimal text";

// ---- A sweep of every operation at every width and signedness, over the
// boundary values of each type, against an independent model: the exact
// mathematical result in 128-bit arithmetic, reduced modulo two to the width.

using i128 = __int128;
using u128 = unsigned __int128;

// Decimal text of a 128-bit value, for which std::to_string has no overload. Zero needs its own
// return because the digit loop would leave the text empty.
std::string Dec(i128 v) {
  if (v == 0) return "0";
  const bool negative = v < 0;
  // The magnitude is taken by unsigned subtraction, because negating the smallest i128 as a signed
  // value would overflow.
  u128 magnitude = negative ? u128(0) - u128(v) : u128(v);
  std::string digits;
  while (magnitude != 0) {
    // Remainders come out lowest digit first, so each is put at the front: 128 yields 8, then 2,
    // then 1, and reads "128".
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(magnitude % 10)));
    magnitude /= 10;
  }
  return negative ? "-" + digits : digits;
}

// x modulo 2^bits, read as the type's value.
i128 Wrap(i128 x, int bits, bool isSigned) {
  // With bits at most 64, the modulus fits easily in i128, even where 2^64 would not fit in a
  // 64-bit type.
  const i128 modulus = i128(1) << bits;
  // C++ remainder takes the sign of the dividend, so a negative x leaves a negative r that must be
  // lifted into 0..modulus-1. For -129 at 8 bits: -129 % 256 is -129, plus 256 is 127.
  i128 r = x % modulus;
  if (r < 0) r += modulus;
  // The upper half of the residues stands for the negative values of a signed type. At 8 bits 128
  // becomes -128, while 127 stays as it is.
  if (isSigned && r >= modulus / 2) r -= modulus;
  return r;
}

// Takes the exact mathematical result and does the wrapping itself, so callers in the sweep can
// pass a value that is out of range, such as 127 + 1 for a signed byte, and get "i8:-128".
std::string Want(i128 x, int bits, bool isSigned) {
  return (isSigned ? I(bits, Dec(Wrap(x, bits, isSigned))) : U(bits, Dec(Wrap(x, bits, isSigned))));
}

// Values where wrapping, sign and division change behaviour. At 8 bits these are -128, -127, -7,
// -1, 0, 1, 2, 7, 127 when signed and 0, 1, 2, 7, 127, 128, 254, 255 when unsigned. They must all
// be in range, because they are also written as literals and as exact operands that have to parse.
std::vector<i128> BoundaryValues(int bits, bool isSigned) {
  const i128 half = i128(1) << (bits - 1);
  if (isSigned) return {-half, -half + 1, -7, -1, 0, 1, 2, 7, half - 1};
  return {0, 1, 2, 7, half - 1, half, 2 * half - 2, 2 * half - 1};
}

// Builds rows for each width and signedness by pairing the boundary values with one another. The
// expected results come from 128-bit arithmetic here and do not call the code under test, so an
// error there cannot hide in both places.
std::vector<Case> SweepCases() {
  std::vector<Case> cases;
  auto exact = [](i128 v) { return "e:" + Dec(v); };
  for (int bits : {8, 16, 32, 64}) {
    for (bool s : {true, false}) {
      const std::vector<i128> values = BoundaryValues(bits, s);
      // Adds a row whose operands are exact integers of the row's own type. It captures bits and s
      // by reference, so it is valid only inside this pass of the loops.
      auto add = [&](const char* name, std::vector<i128> operands, std::string want) {
        std::vector<std::string> written;
        for (i128 v : operands) written.push_back(exact(v));
        cases.push_back({name, bits, s, "", written, std::move(want)});
      };
      for (i128 a : values) {
        // The boundary value is written in canonical decimal and lies in range, so the literal
        // must come back unchanged.
        cases.push_back({"integer.literal", bits, s, Dec(a), {}, Want(a, bits, s)});
        add("integer.value", {a}, Want(a, bits, s));
        add("integer.format", {a}, "text:" + Dec(a));
        // Negating the signed minimum wraps onto itself: -(-128) is 128, which reads as -128 at 8
        // bits. For an unsigned type, 1 becomes 255.
        add("integer.negate", {a}, Want(-a, bits, s));
        // The complement is taken on the sign-extended 128-bit value and then cut to the width.
        // For an unsigned byte, ~0 is -1 in i128, which wraps to 255.
        add("integer.complement", {a}, Want(~a, bits, s));
        for (i128 b : values) {
          // Unsigned residues of the operands, used for multiplication only. The product of two
          // large unsigned 64-bit values can exceed the signed 128-bit range, but it still fits in
          // u128.
          const u128 ua = u128(Wrap(a, bits, false));
          const u128 ub = u128(Wrap(b, bits, false));
          add("integer.add", {a, b}, Want(a + b, bits, s));
          add("integer.subtract", {a, b}, Want(a - b, bits, s));
          // Multiplying residues gives the same low bits as multiplying the signed values. For
          // -128 times -1 at 8 bits: 128 * 255 is 32640, modulo 256 is 128, which reads as -128.
          // The reduction before the cast keeps the value within i128.
          add("integer.multiply", {a, b}, Want(i128((ua * ub) % (u128(1) << bits)), bits, s));
          // Zero is tested first because dividing by it is undefined in C++. The 128-bit quotient
          // truncates towards zero, and the one quotient that leaves the range, minimum divided by
          // -1, wraps back to the minimum.
          add("integer.divide", {a, b}, b == 0 ? E("integer.divide by zero") : Want(a / b, bits, s));
          // The remainder takes the sign of the dividend, so -7 by 2 gives -1 and 7 by -2 gives 1.
          // It pairs with the truncated quotient: quotient times divisor plus remainder gives back
          // the dividend.
          add("integer.remainder", {a, b},
              b == 0 ? E("integer.remainder by zero") : Want(a % b, bits, s));
          // Bitwise results are computed on sign-extended values. The extra high bits do no harm,
          // because Want() drops everything above the width.
          add("integer.and", {a, b}, Want(a & b, bits, s));
          add("integer.or", {a, b}, Want(a | b, bits, s));
          add("integer.xor", {a, b}, Want(a ^ b, bits, s));
          add("integer.and_not", {a, b}, Want(a & ~b, bits, s));
          // Comparisons use the mathematical values, so signedness decides the answer: the bits
          // 0xFF compare greater than zero as an unsigned byte (255) and less than zero as a
          // signed one (-1).
          auto truth = [](bool v) { return std::string(v ? "true" : "false"); };
          add("integer.equal", {a, b}, truth(a == b));
          add("integer.not_equal", {a, b}, truth(a != b));
          add("integer.less", {a, b}, truth(a < b));
          add("integer.less_equal", {a, b}, truth(a <= b));
          add("integer.greater", {a, b}, truth(a > b));
          add("integer.greater_equal", {a, b}, truth(a >= b));
        }
        // Counts below, at and above the width, and counts that read as
        // large numbers (a negative count of a signed type among them).
        std::vector<i128> counts = {0, 1, 2, bits - 1, bits, bits + 1};
        // A count with all bits set: -1 for a signed type, 255 for an unsigned byte. Both are the
        // same bits and must act as the same huge count.
        counts.push_back(s ? -1 : (i128(1) << bits) - 1);
        // A count with only the top bit set, -128 or 128 at 8 bits, which is read as 128.
        counts.push_back(s ? -(i128(1) << (bits - 1)) : i128(1) << (bits - 1));
        for (i128 b : counts) {
          // Shift counts are read as unsigned whatever the type, so a negative count is not an
          // error but a count at or above the width.
          const i128 count = Wrap(b, bits, false);
          // At or above the width all bits are shifted out and the result is 0. Below it,
          // multiplying by a power of two is used because shifting a negative value left is
          // undefined before C++20. The largest product, (2^64 - 1) * 2^63, still fits in i128.
          add("integer.shift_left", {a, b}, Want(count >= bits ? 0 : a * (i128(1) << count), bits, s));
          // A right shift copies the sign bit, so a count at or above the width leaves -1 for a
          // negative value and 0 otherwise. Unsigned values are not negative here, so they end at
          // 0.
          add("integer.shift_right", {a, b},
              Want(count >= bits ? (a < 0 ? -1 : 0) : a >> static_cast<int>(count), bits, s));
        }
        // Conversions from every exact type to this one.
        for (int from : {8, 16, 32, 64}) {
          for (bool fromSigned : {true, false}) {
            const std::string kind = "e" + std::to_string(from) + (fromSigned ? "s" : "u");
            // The boundary value is first read as the source type and only then converted, since
            // the operand must be valid in its own type. For example -1 taken as an unsigned byte
            // is 255, and converting that to 16 bits gives 255, not -1.
            const i128 source = Wrap(a, from, fromSigned);
            cases.push_back(
                {"integer.convert", bits, s, "", {kind + ":" + Dec(source)}, Want(source, bits, s)});
          }
        }
      }
      // Plain numbers taken by "integer.value" and "integer.convert".
      const double floats[] = {0.0, -0.0, 1, -1, 127, 128, -129, 255, 256, 65535, 65536,
                               -32769, 2147483648.0, -2147483649.0, 4294967296.0,
                               9007199254740992.0, -9007199254740994.0, 0x1p63, -0x1p63,
                               0x1p64, 0x1p64 - 2048, 1e20, -1e20, 0x1p100 + 0x1p48,
                               1.7976931348623157e308, 0.5, -2.5, 4.9e-324, 0x1p52 + 0.5,
                               std::numeric_limits<double>::quiet_NaN(),
                               std::numeric_limits<double>::infinity(),
                               -std::numeric_limits<double>::infinity()};
      // Both operations take plain numbers by the same rule, so they share the inputs and differ
      // only in the name at the start of the error message.
      for (const char* name : {"integer.value", "integer.convert"}) {
        for (double f : floats) {
          char text[64];
          // NaN and infinities get fixed spellings, since printf's own spelling of them can vary.
          // MakeOperand() reads these back with strtod.
          if (std::isnan(f)) {
            std::snprintf(text, sizeof text, "NaN");
          } else if (std::isinf(f)) {
            std::snprintf(text, sizeof text, "%s", f > 0 ? "+Inf" : "-Inf");
          } else {
            // Seventeen significant digits are enough for a double to survive the trip through
            // text unchanged, including values such as 2^64 - 2048 that sit next to a boundary.
            std::snprintf(text, sizeof text, "%.17g", f);
          }
          std::string want;
          // The finiteness test is needed on its own because infinity equals its own floor.
          // Fractions such as 0.5 and the tiny 4.9e-324 fail the floor comparison.
          if (!std::isfinite(f) || f != std::floor(f)) {
            want = E(std::string(name) + " operand 0 is not an exact integer (runtime type float64)");
          } else if (std::fabs(f) >= 0x1p117) {
            want = Want(0, bits, s);  // a multiple of 2^64
          } else {
            // The cast is exact, as the value is a whole number below 2^117. For 2^100 + 2^48 the
            // low 64 bits are 2^48, so the result is 281474976710656 at 64 bits and 0 at the
            // smaller widths.
            want = Want(static_cast<i128>(f), bits, s);
          }
          cases.push_back({name, bits, s, "", {std::string("float64:") + text}, want});
        }
        // Each written operand is paired with its exact value in i128, wide enough for both the
        // lowest int64 and the highest uint64. Several are out of range for the narrow targets and
        // must wrap: int:300 becomes 44 at 8 bits.
        const std::pair<std::string, i128> plain[] = {
            {"int64:-9223372036854775808", -(i128(1) << 63)},
            {"int8:-1", -1},
            {"int32:-40000", -40000},
            {"int:300", 300},
            {"uint64:18446744073709551615", (i128(1) << 64) - 1},
            {"uint8:200", 200},
            {"uint:4294967296", i128(1) << 32},
            {"float32:16777216", 16777216},
            {"float32:-3", -3},
        };
        for (const auto& [written, value] : plain) {
          cases.push_back({name, bits, s, "", {written}, Want(value, bits, s)});
        }
      }
    }
  }
  return cases;
}

// The full table: hand-written rows, then division by zero, then the sweep. It is rebuilt on each
// call with the same rows in the same order, and GoRuntimeAgreesWithCpp relies on that when it
// matches output lines to rows by index.
std::vector<Case> Cases() {
  // The expected values here are literal numbers and do not depend on Wrap() or Want(), so they
  // also guard against a mistake in the sweep's model. For instance 300 * 300 at 16 bits is 90000,
  // less 65536 is 24464; and 1e20 less five times 2^64 is 7766279631452241920.
  std::vector<Case> cases = {
      // Literals.
      {"integer.literal", 8, true, "-128", {}, I(8, "-128")},
      {"integer.literal", 8, true, "127", {}, I(8, "127")},
      {"integer.literal", 8, true, "128", {}, E("invalid integer(8,true) literal \"128\"")},
      {"integer.literal", 8, true, "-129", {}, E("invalid integer(8,true) literal \"-129\"")},
      {"integer.literal", 8, false, "255", {}, U(8, "255")},
      {"integer.literal", 8, false, "300", {}, E("invalid integer(8,false) literal \"300\"")},
      {"integer.literal", 8, false, "-1", {}, E("invalid integer(8,false) literal \"-1\"")},
      {"integer.literal", 8, false, "+1", {}, E("invalid integer(8,false) literal \"+1\"")},
      {"integer.literal", 8, false, "007", {}, E(kCanonical)},
      {"integer.literal", 8, true, "a\"b\\\n", {},
       E("invalid integer(8,true) literal \"a\\\"b\\\\\\n\"")},
      {"integer.literal", 16, true, "+5", {}, E(kCanonical)},
      {"integer.literal", 16, true, "05", {}, E(kCanonical)},
      {"integer.literal", 16, true, "-32768", {}, I(16, "-32768")},
      {"integer.literal", 16, false, "65535", {}, U(16, "65535")},
      {"integer.literal", 16, false, "65536", {}, E("invalid integer(16,false) literal \"65536\"")},
      {"integer.literal", 32, true, "-0", {}, E(kCanonical)},
      {"integer.literal", 32, false, "00", {}, E(kCanonical)},
      {"integer.literal", 32, true, "0", {}, I(32, "0")},
      {"integer.literal", 32, true, "2147483648", {},
       E("invalid integer(32,true) literal \"2147483648\"")},
      {"integer.literal", 32, false, "4294967295", {}, U(32, "4294967295")},
      {"integer.literal", 64, true, "-9223372036854775808", {}, I(64, "-9223372036854775808")},
      {"integer.literal", 64, true, "9223372036854775808", {},
       E("invalid integer(64,true) literal \"9223372036854775808\"")},
      {"integer.literal", 64, false, "18446744073709551615", {}, U(64, "18446744073709551615")},
      {"integer.literal", 64, false, "18446744073709551616", {},
       E("invalid integer(64,false) literal \"18446744073709551616\"")},
      {"integer.literal", 64, true, "", {}, E("invalid integer(64,true) literal \"\"")},
      {"integer.literal", 64, true, " 1", {}, E("invalid integer(64,true) literal \" 1\"")},
      {"integer.literal", 64, true, "1_000", {}, E("invalid integer(64,true) literal \"1_000\"")},
      {"integer.literal", 64, true, "0x10", {}, E("invalid integer(64,true) literal \"0x10\"")},
      {"integer.literal", 64, true, "-", {}, E("invalid integer(64,true) literal \"-\"")},
      {"integer.literal", 12, true, "1", {}, E("invalid fixed-width integer type")},
      // The text in the message is quoted with Go's escapes: control and other
      // non-printable code points escaped, invalid UTF-8 bytes as \xNN,
      // printable letters of any script kept.
      {"integer.literal", 8, true, "\x01\x7f\t\r\a\b\f\v", {},
       E(R"(invalid integer(8,true) literal "\x01\x7f\t\r\a\b\f\v")")},
      {"integer.literal", 8, true, std::string("1\0", 2), {},
       E(R"(invalid integer(8,true) literal "1\x00")")},
      {"integer.literal", 8, false, "\xff" "a\xc3", {},
       E(R"(invalid integer(8,false) literal "\xffa\xc3")")},
      {"integer.literal", 8, false, "\xed\xa0\x80", {},
       E(R"(invalid integer(8,false) literal "\xed\xa0\x80")")},
      {"integer.literal", 16, true, "é日本😀١٢", {},
       E(R"(invalid integer(16,true) literal "é日本😀١٢")")},
      {"integer.literal", 16, false, "\u00a0\u200b\u2028\u00ad\ufeff\u3000", {},
       E(R"(invalid integer(16,false) literal "\u00a0\u200b\u2028\u00ad\ufeff\u3000")")},
      {"integer.literal", 32, true, "\u0378\U000E0001\U0010FFFF", {},
       E(R"(invalid integer(32,true) literal "\u0378\U000e0001\U0010ffff")")},

      // Wrap-around arithmetic.
      {"integer.add", 8, true, "", {"e:127", "e:1"}, I(8, "-128")},
      {"integer.subtract", 8, true, "", {"e:-128", "e:1"}, I(8, "127")},
      {"integer.subtract", 8, false, "", {"e:0", "e:1"}, U(8, "255")},
      {"integer.multiply", 8, false, "", {"e:16", "e:16"}, U(8, "0")},
      {"integer.add", 8, false, "", {"e:255", "e:1"}, U(8, "0")},
      {"integer.multiply", 8, true, "", {"e:-128", "e:-1"}, I(8, "-128")},
      {"integer.add", 16, true, "", {"e:32767", "e:1"}, I(16, "-32768")},
      {"integer.add", 16, false, "", {"e:65535", "e:1"}, U(16, "0")},
      {"integer.multiply", 16, true, "", {"e:300", "e:300"}, I(16, "24464")},
      {"integer.subtract", 16, true, "", {"e:-32768", "e:1"}, I(16, "32767")},
      {"integer.add", 32, true, "", {"e:2147483647", "e:1"}, I(32, "-2147483648")},
      {"integer.subtract", 32, false, "", {"e:0", "e:1"}, U(32, "4294967295")},
      {"integer.multiply", 32, true, "", {"e:65536", "e:65536"}, I(32, "0")},
      {"integer.multiply", 32, false, "", {"e:65535", "e:65537"}, U(32, "4294967295")},
      {"integer.add", 64, true, "", {"e:9223372036854775807", "e:1"},
       I(64, "-9223372036854775808")},
      {"integer.subtract", 64, true, "", {"e:-9223372036854775808", "e:1"},
       I(64, "9223372036854775807")},
      {"integer.add", 64, false, "", {"e:18446744073709551615", "e:1"}, U(64, "0")},
      {"integer.multiply", 64, true, "", {"e:4294967296", "e:4294967296"}, I(64, "0")},
      {"integer.multiply", 64, false, "", {"e:3037000500", "e:3037000500"},
       U(64, "9223372037000250000")},
      {"integer.multiply", 64, true, "", {"e:-3", "e:7"}, I(64, "-21")},

      // Negation and complement.
      {"integer.negate", 8, true, "", {"e:-128"}, I(8, "-128")},
      {"integer.negate", 8, false, "", {"e:1"}, U(8, "255")},
      {"integer.negate", 16, true, "", {"e:5"}, I(16, "-5")},
      {"integer.negate", 32, false, "", {"e:0"}, U(32, "0")},
      {"integer.negate", 64, true, "", {"e:-9223372036854775808"}, I(64, "-9223372036854775808")},
      {"integer.complement", 8, true, "", {"e:0"}, I(8, "-1")},
      {"integer.complement", 8, false, "", {"e:0"}, U(8, "255")},
      {"integer.complement", 16, false, "", {"e:3855"}, U(16, "61680")},
      {"integer.complement", 32, true, "", {"e:-1"}, I(32, "0")},
      {"integer.complement", 64, true, "", {"e:0"}, I(64, "-1")},
      {"integer.complement", 64, false, "", {"e:0"}, U(64, "18446744073709551615")},

      // Division towards zero.
      {"integer.divide", 8, true, "", {"e:-128", "e:-1"}, I(8, "-128")},
      {"integer.remainder", 8, true, "", {"e:-128", "e:-1"}, I(8, "0")},
      {"integer.divide", 8, true, "", {"e:-7", "e:2"}, I(8, "-3")},
      {"integer.remainder", 8, true, "", {"e:-7", "e:2"}, I(8, "-1")},
      {"integer.remainder", 8, true, "", {"e:7", "e:-2"}, I(8, "1")},
      {"integer.divide", 8, false, "", {"e:255", "e:2"}, U(8, "127")},
      {"integer.divide", 16, true, "", {"e:-32768", "e:-1"}, I(16, "-32768")},
      {"integer.remainder", 16, false, "", {"e:7", "e:3"}, U(16, "1")},
      {"integer.divide", 32, true, "", {"e:-2147483648", "e:-1"}, I(32, "-2147483648")},
      {"integer.divide", 32, true, "", {"e:7", "e:-2"}, I(32, "-3")},
      {"integer.remainder", 32, true, "", {"e:-2147483648", "e:3"}, I(32, "-2")},
      {"integer.divide", 64, true, "", {"e:-9223372036854775808", "e:-1"},
       I(64, "-9223372036854775808")},
      {"integer.remainder", 64, true, "", {"e:-9223372036854775808", "e:-1"}, I(64, "0")},
      {"integer.divide", 64, true, "", {"e:-7", "e:7"}, I(64, "-1")},
      {"integer.divide", 64, false, "", {"e:18446744073709551615", "e:10"},
       U(64, "1844674407370955161")},
      {"integer.remainder", 64, false, "", {"e:18446744073709551615", "e:10"}, U(64, "5")},

      // Bitwise operations.
      {"integer.and", 8, false, "", {"e:240", "e:60"}, U(8, "48")},
      {"integer.or", 8, false, "", {"e:240", "e:60"}, U(8, "252")},
      {"integer.xor", 8, false, "", {"e:240", "e:60"}, U(8, "204")},
      {"integer.and_not", 8, false, "", {"e:240", "e:60"}, U(8, "192")},
      {"integer.and", 8, true, "", {"e:-1", "e:5"}, I(8, "5")},
      {"integer.xor", 16, true, "", {"e:-1", "e:0"}, I(16, "-1")},
      {"integer.or", 16, false, "", {"e:32768", "e:1"}, U(16, "32769")},
      {"integer.and_not", 32, true, "", {"e:-16", "e:-1"}, I(32, "0")},
      {"integer.and_not", 32, true, "", {"e:-1", "e:1"}, I(32, "-2")},
      {"integer.xor", 64, false, "", {"e:18446744073709551615", "e:1"},
       U(64, "18446744073709551614")},
      {"integer.and", 64, true, "", {"e:-9223372036854775808", "e:-1"},
       I(64, "-9223372036854775808")},

      // Shifts.
      {"integer.shift_left", 8, true, "", {"e:1", "e:7"}, I(8, "-128")},
      {"integer.shift_left", 8, false, "", {"e:1", "e:7"}, U(8, "128")},
      {"integer.shift_left", 8, true, "", {"e:1", "e:8"}, I(8, "0")},
      {"integer.shift_left", 8, false, "", {"e:1", "e:8"}, U(8, "0")},
      {"integer.shift_left", 8, true, "", {"e:1", "e:-1"}, I(8, "0")},
      {"integer.shift_right", 8, true, "", {"e:-128", "e:8"}, I(8, "-1")},
      {"integer.shift_right", 8, true, "", {"e:-128", "e:100"}, I(8, "-1")},
      {"integer.shift_right", 8, true, "", {"e:-128", "e:-1"}, I(8, "-1")},
      {"integer.shift_right", 8, true, "", {"e:64", "e:-1"}, I(8, "0")},
      {"integer.shift_right", 8, true, "", {"e:-1", "e:1"}, I(8, "-1")},
      {"integer.shift_right", 8, true, "", {"e:-128", "e:1"}, I(8, "-64")},
      {"integer.shift_right", 8, false, "", {"e:255", "e:1"}, U(8, "127")},
      {"integer.shift_left", 16, true, "", {"e:1", "e:15"}, I(16, "-32768")},
      {"integer.shift_right", 16, false, "", {"e:65535", "e:15"}, U(16, "1")},
      {"integer.shift_right", 16, false, "", {"e:65535", "e:16"}, U(16, "0")},
      {"integer.shift_left", 32, false, "", {"e:1", "e:31"}, U(32, "2147483648")},
      {"integer.shift_left", 32, true, "", {"e:3", "e:31"}, I(32, "-2147483648")},
      {"integer.shift_right", 32, true, "", {"e:-2147483648", "e:31"}, I(32, "-1")},
      {"integer.shift_left", 64, true, "", {"e:1", "e:63"}, I(64, "-9223372036854775808")},
      {"integer.shift_left", 64, false, "", {"e:3", "e:63"}, U(64, "9223372036854775808")},
      {"integer.shift_left", 64, true, "", {"e:1", "e:64"}, I(64, "0")},
      {"integer.shift_right", 64, true, "", {"e:-9223372036854775808", "e:63"}, I(64, "-1")},
      {"integer.shift_right", 64, true, "", {"e:-9223372036854775808", "e:64"}, I(64, "-1")},
      {"integer.shift_right", 64, true, "", {"e:5", "e:64"}, I(64, "0")},
      {"integer.shift_right", 64, false, "", {"e:18446744073709551615", "e:63"}, U(64, "1")},
      {"integer.shift_right", 64, true, "", {"e:-9223372036854775808", "e:-1"}, I(64, "-1")},

      // Comparisons.
      {"integer.less", 8, true, "", {"e:-1", "e:0"}, "true"},
      {"integer.greater", 8, false, "", {"e:255", "e:0"}, "true"},
      {"integer.less", 8, false, "", {"e:255", "e:0"}, "false"},
      {"integer.greater_equal", 8, true, "", {"e:5", "e:5"}, "true"},
      {"integer.greater", 8, true, "", {"e:5", "e:5"}, "false"},
      {"integer.less_equal", 16, true, "", {"e:3", "e:3"}, "true"},
      {"integer.less_equal", 16, true, "", {"e:4", "e:3"}, "false"},
      {"integer.greater", 16, true, "", {"e:-1", "e:1"}, "false"},
      {"integer.less", 16, false, "", {"e:65535", "e:1"}, "false"},
      {"integer.equal", 32, true, "", {"e:-5", "e:-5"}, "true"},
      {"integer.not_equal", 32, true, "", {"e:-5", "e:-5"}, "false"},
      {"integer.not_equal", 32, false, "", {"e:1", "e:2"}, "true"},
      {"integer.greater_equal", 32, false, "", {"e:1", "e:2"}, "false"},
      {"integer.greater", 64, false, "", {"e:18446744073709551615", "e:0"}, "true"},
      {"integer.less", 64, true, "", {"e:-9223372036854775808", "e:9223372036854775807"}, "true"},
      {"integer.equal", 64, false, "", {"e:0", "e:1"}, "false"},

      // Conversions.
      {"integer.convert", 16, false, "", {"e8s:-1"}, U(16, "65535")},
      {"integer.convert", 8, true, "", {"e8u:255"}, I(8, "-1")},
      {"integer.convert", 8, false, "", {"e64s:300"}, U(8, "44")},
      {"integer.convert", 32, true, "", {"e16u:65535"}, I(32, "65535")},
      {"integer.convert", 8, false, "", {"e32s:-2"}, U(8, "254")},
      {"integer.convert", 64, true, "", {"e64u:18446744073709551615"}, I(64, "-1")},
      {"integer.convert", 8, false, "", {"float64:300"}, U(8, "44")},
      {"integer.convert", 64, false, "", {"float64:-1"}, U(64, "18446744073709551615")},
      {"integer.convert", 32, false, "", {"int8:-5"}, U(32, "4294967291")},
      {"integer.convert", 64, true, "", {"uint64:18446744073709551615"}, I(64, "-1")},
      {"integer.convert", 16, true, "", {"int:7"}, I(16, "7")},
      {"integer.convert", 16, true, "", {"uint16:65535"}, I(16, "-1")},
      {"integer.convert", 64, false, "", {"float64:1e20"}, U(64, "7766279631452241920")},
      {"integer.convert", 64, true, "", {"float64:-1e20"}, I(64, "-7766279631452241920")},
      {"integer.convert", 32, true, "", {"float64:1e300"}, I(32, "0")},
      {"integer.convert", 8, true, "", {"float64:-0"}, I(8, "0")},
      {"integer.convert", 32, true, "", {"float32:16777216"}, I(32, "16777216")},
      {"integer.convert", 32, true, "", {"float32:1.5"},
       E("integer.convert operand 0 is not an exact integer (runtime type float32)")},
      {"integer.convert", 64, true, "", {"float64:2.5"},
       E("integer.convert operand 0 is not an exact integer (runtime type float64)")},
      {"integer.convert", 64, true, "", {"float64:4.9e-324"},
       E("integer.convert operand 0 is not an exact integer (runtime type float64)")},
      {"integer.convert", 64, true, "", {"float64:+Inf"},
       E("integer.convert operand 0 is not an exact integer (runtime type float64)")},
      {"integer.convert", 64, true, "", {"float64:NaN"},
       E("integer.convert operand 0 is not an exact integer (runtime type float64)")},
      {"integer.convert", 64, true, "", {"string:12"},
       E("integer.convert operand 0 is not an exact integer (runtime type string)")},
      {"integer.convert", 8, true, "", {"bool:true"},
       E("integer.convert operand 0 is not an exact integer (runtime type bool)")},
      {"integer.convert", 8, true, "", {"nil"},
       E("integer.convert operand 0 is not an exact integer (runtime type <nil>)")},

      // Intake of plain values and type checks.
      {"integer.value", 8, true, "", {"float64:-1"}, I(8, "-1")},
      {"integer.value", 8, true, "", {"uint8:200"}, I(8, "-56")},
      {"integer.value", 8, true, "", {"e:5"}, I(8, "5")},
      {"integer.value", 8, true, "", {"e8u:5"}, E("integer.value operand type mismatch")},
      {"integer.value", 8, true, "", {"float64:2.5"},
       E("integer.value operand 0 is not an exact integer (runtime type float64)")},
      {"integer.value", 8, true, "", {"string:abc"},
       E("integer.value operand 0 is not an exact integer (runtime type string)")},
      {"integer.value", 8, true, "", {"float64:NaN"},
       E("integer.value operand 0 is not an exact integer (runtime type float64)")},
      {"integer.add", 8, true, "", {"e:1", "float64:1"},
       E("integer.add operand 1 is not an exact integer (runtime type float64)")},
      {"integer.add", 8, true, "", {"float64:1", "e:1"},
       E("integer.add operand 0 is not an exact integer (runtime type float64)")},
      {"integer.add", 8, true, "", {"e:1", "e16s:1"}, E("integer.add operand type mismatch")},
      {"integer.less", 32, false, "", {"e32s:1", "e:1"}, E("integer.less operand type mismatch")},
      {"integer.format", 8, true, "", {"float64:1"},
       E("integer.format operand 0 is not an exact integer (runtime type float64)")},
      {"integer.negate", 8, true, "", {"int:1"},
       E("integer.negate operand 0 is not an exact integer (runtime type int)")},
      // Each value is taken and checked in turn, before anything else.
      {"integer.add", 8, true, "", {"e16s:1", "string:x"}, E("integer.add operand type mismatch")},
      {"integer.add", 8, true, "", {"string:x", "e16s:1"},
       E("integer.add operand 0 is not an exact integer (runtime type string)")},
      {"integer.divide", 8, true, "", {"e:1", "e16s:0"}, E("integer.divide operand type mismatch")},
      {"integer.power", 8, true, "", {"e16s:1"}, E("integer.power operand type mismatch")},
      {"integer.power", 8, true, "", {"float64:1"},
       E("integer.power operand 0 is not an exact integer (runtime type float64)")},
      {"integer.convert", 8, true, "", {"e16s:1", "string:x"},
       E("integer.convert operand 1 is not an exact integer (runtime type string)")},
      // A literal does not look at its values.
      {"integer.literal", 8, true, "5", {"string:x", "e16s:1"}, I(8, "5")},

      // Formatting.
      {"integer.format", 8, true, "", {"e:-1"}, "text:-1"},
      {"integer.format", 8, false, "", {"e:255"}, "text:255"},
      {"integer.format", 16, false, "", {"e:0"}, "text:0"},
      {"integer.format", 32, true, "", {"e:-2147483648"}, "text:-2147483648"},
      {"integer.format", 64, false, "", {"e:18446744073709551615"}, "text:18446744073709551615"},
      {"integer.format", 64, true, "", {"e:-9223372036854775808"}, "text:-9223372036854775808"},

      // Names are compared whole; bad widths and short operand lists.
      {"integer.power", 8, true, "", {"e:1", "e:2"}, E("unimplemented operation integer.power")},
      {"INTEGER.ADD", 8, true, "", {"e:1", "e:2"}, E("unimplemented operation INTEGER.ADD")},
      {"integer.add ", 8, true, "", {"e:1", "e:2"}, E("unimplemented operation integer.add ")},
      {"integer.add", 12, true, "", {"e8s:1", "e8s:2"}, E("invalid fixed-width integer type")},
      {"integer.add", 8, true, "", {"e:1"}, E("integer.add expects 2 operands, got 1")},
      {"integer.negate", 8, true, "", {}, E("integer.negate expects 1 operands, got 0")},
  };
  // Division and remainder by zero, at every width and signedness.
  for (int bits : {8, 16, 32, 64}) {
    for (bool isSigned : {true, false}) {
      // The dividend is nonzero and the divisor is a valid exact integer of the same type, so the
      // zero divisor is the one thing left to report.
      cases.push_back({"integer.divide", bits, isSigned, "", {"e:7", "e:0"},
                       E("integer.divide by zero")});
      cases.push_back({"integer.remainder", bits, isSigned, "", {"e:7", "e:0"},
                       E("integer.remainder by zero")});
    }
  }
  // The loop keeps the temporary vector alive until it ends, so its rows can be moved out rather
  // than copied.
  for (Case& c : SweepCases()) cases.push_back(std::move(c));
  return cases;
}

// Reads an exact operand through the parser under test, so it accepts only canonical text that
// fits the type. Since the function returns a value it cannot use ASSERT; it records a failure and
// returns zero of the requested type so that the run can go on.
exactInteger MustParse(int bits, bool isSigned, const std::string& text) {
  auto parsed = parseExactIntegerValue(bits, isSigned, text);
  if (!parsed.ok()) ADD_FAILURE() << "bad exact operand " << text << ": " << parsed.error().Text();
  return parsed.value_or(exactInteger{0, bits, isSigned});
}

// An operand of the table for the C++ run time, together with its Go
// expression.
struct Operand {
  ExactOperand value;
  std::string go;
};

// Go source for a double. NaN and infinity have no literal in Go, and a constant -0 there is plain
// zero, so these three go through the math package.
std::string GoFloat(double v) {
  if (std::isnan(v)) return "math.NaN()";
  if (std::isinf(v)) return v > 0 ? "math.Inf(1)" : "math.Inf(-1)";
  // Negative zero compares equal to zero, so only signbit tells it apart.
  if (v == 0 && std::signbit(v)) return "math.Copysign(0, -1)";
  char buf[64];
  // Seventeen digits let the Go compiler recover the same double. An exponent form such as 1e+20
  // is valid in Go as well.
  std::snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
}

// Translates the operand notation for both languages. The row's bits and isSigned matter only for
// a plain "e:" operand; the other kinds carry their own type.
Operand MakeOperand(const std::string& written, int bits, bool isSigned) {
  // Only the first colon separates, so later ones stay in the text. With no colon, as in "nil",
  // the whole string is the kind and the text is empty.
  const size_t colon = written.find(':');
  const std::string kind = written.substr(0, colon);
  const std::string text = colon == std::string::npos ? "" : written.substr(colon + 1);
  if (kind[0] == 'e') {
    int b = bits;
    bool s = isSigned;
    // Splits a kind such as "e64u" into the digits between the first and last characters, 64, and
    // the final letter. Rows of width 12 use this form, "e8s:1", so that their operands are built
    // at a valid width and only the operation's width is wrong.
    if (kind.size() > 1) {
      b = std::stoi(kind.substr(1, kind.size() - 2));
      s = kind.back() == 's';
    }
    const exactInteger x = MustParse(b, s, text);
    // The Go value is built from its raw bits, not from the decimal text, so it does not depend on
    // the Go parser. For e8s:-1 the raw field is 255. The cast gives the formatter an unsigned
    // type that holds all 64 bits.
    return {ExactOperand::Exact(x), Sprintf("exactInteger{raw: %d, bits: %d, signed: %t}",
                                            static_cast<unsigned long long>(x.raw), b, s)};
  }
  if (kind == "float64" || kind == "float32") {
    const double v = std::strtod(text.c_str(), nullptr);
    if (kind == "float32") {
      // Narrowing happens before the Go text is written, so both sides start from the same rounded
      // float. Widening it again for GoFloat() is exact.
      const float f = static_cast<float>(v);
      return {ExactOperand::Float32(f), "float32(" + GoFloat(f) + ")"};
    }
    return {ExactOperand::Float64(v), "float64(" + GoFloat(v) + ")"};
  }
  // The search is limited to position 0, which makes it a prefix test. It covers uint and the
  // sized forms, and the kind is passed on because the run-time type name can appear in error
  // messages.
  if (kind.rfind("uint", 0) == 0) {
    // Parsed as unsigned because 18446744073709551615 does not fit in a signed 64-bit integer.
    return {ExactOperand::Uint(std::stoull(text), kind), kind + "(" + text + ")"};
  }
  if (kind.rfind("int", 0) == 0) {
    return {ExactOperand::Int(std::stoll(text), kind), kind + "(" + text + ")"};
  }
  // The C++ side needs only the type name, as such values are rejected and just the type is
  // reported. The Go side needs a real value of that type, so the text is quoted there.
  if (kind == "string") return {ExactOperand::Other("string"), Quote(text)};
  if (kind == "bool") return {ExactOperand::Other("bool"), text};
  // Go prints the type of a nil interface as <nil>, and the C++ side has to report the same text.
  if (kind == "nil") return {ExactOperand::Other("<nil>"), "nil"};
  // Reached only by a typing mistake in the table. The failure names the operand, and the
  // placeholder lets the remaining rows run.
  ADD_FAILURE() << "bad operand " << written;
  return {ExactOperand::Other("?"), "nil"};
}

// Turns a result into the notation of Case::want. The show function in the Go driver prints the
// same forms, so a change to one has to be made in the other and in the table.
std::string Show(const Result<ExactValue>& result) {
  if (!result.ok()) return "error:" + result.error().Text();
  const ExactValue& value = result.value();
  if (auto* x = std::get_if<exactInteger>(&value)) {
    // Width and signedness are part of the text, so a result with the right number but the wrong
    // type does not match.
    return std::string(x->isSigned ? "i" : "u") + std::to_string(x->bits) + ":" + x->String();
  }
  if (auto* b = std::get_if<bool>(&value)) return *b ? "true" : "false";
  // std::get throws if the value holds some other alternative, so a new kind of result would show
  // up as a test failure rather than as wrong text.
  return "text:" + std::get<std::string>(value);
}

// Runs one row through the C++ run time and drops the Go half of its operands. Errors come back as
// text too, so callers compare a single string for success and failure alike.
std::string RunCase(const Case& c) {
  std::vector<ExactOperand> values;
  for (const auto& written : c.operands) values.push_back(MakeOperand(written, c.bits, c.isSigned).value);
  return Show(exactIntegerOperation(c.name, c.bits, c.isSigned, c.text, values));
}

// Identifies a row in failure messages. The table has thousands of generated rows without names of
// their own, so the operation, type, text and operands are all printed.
std::string Describe(const Case& c) {
  std::string out = c.name + " " + std::to_string(c.bits) + (c.isSigned ? "s" : "u");
  if (!c.text.empty()) out += " text=" + Quote(c.text);
  for (const auto& o : c.operands) out += " " + o;
  return out;
}

TEST(ExactInteger, TableOfTypedOperations) {
  for (const Case& c : Cases()) {
    // EXPECT rather than ASSERT, so one wrong row does not hide the others.
    EXPECT_EQ(RunCase(c), c.want) << Describe(c);
  }
}

TEST(ExactInteger, TableCoversEveryOperationAtEveryWidth) {
  // Every operation succeeds somewhere at each width, signed and unsigned.
  std::map<std::string, std::set<std::string>> types;
  for (const Case& c : Cases()) {
    // Rows that expect an error do not count as coverage, otherwise an operation that fails
    // everywhere could still look covered.
    if (c.want.rfind("error:", 0) != 0) {
      types[c.name].insert(std::to_string(c.bits) + (c.isSigned ? "s" : "u"));
    }
  }
  const std::set<std::string> all = {"8s", "8u", "16s", "16u", "32s", "32u", "64s", "64u"};
  // Walks the rule table rather than a list kept here, so a rule added later without successful
  // rows at all eight types fails. For a name missing from the map, the index operator yields an
  // empty set, which differs from the full one.
  for (const auto& [name, rule] : integerRules()) {
    (void)rule;
    EXPECT_EQ(types[name], all) << name;
  }
}

TEST(ExactInteger, RuleTable) {
  const auto& rules = integerRules();
  // The 23 rules are literal, value, format, negate, complement and convert, five arithmetic
  // operations, four bitwise ones with two operands, two shifts and six comparisons. Adding a rule
  // means changing this count.
  ASSERT_EQ(rules.size(), 23u);
  int boolean = 0;
  for (const auto& [name, rule] : rules) {
    ASSERT_EQ(name.rfind("integer.", 0), 0u) << name;
    if (rule.result == "boolean") {
      ++boolean;
      EXPECT_EQ(rule.arity, 2) << name;
    }
  }
  // These are equal, not_equal, less, less_equal, greater and greater_equal.
  EXPECT_EQ(boolean, 6);
  // A literal gets its value from the text and so needs no operands. The table also shows that
  // operands passed to it are ignored.
  EXPECT_EQ(rules.at("integer.literal").arity, 0);
  EXPECT_EQ(rules.at("integer.format").result, "string");
  EXPECT_EQ(rules.at("integer.convert").arity, 1);
  EXPECT_EQ(rules.at("integer.and_not").arity, 2);
  // Iteration goes by name, and "integer.add" sorts first, just before "integer.and".
  EXPECT_EQ(rules.begin()->first, "integer.add");
  // An unknown name gives a null pointer, and a different letter case is enough to make it
  // unknown.
  EXPECT_EQ(findIntegerRule("integer.Add"), nullptr);
}

TEST(ExactInteger, DerivedForms) {
  // The raw field holds bits and not a signed number; the sign comes from the width and the flag.
  // Here bit 7 is set, so the value is 128 - 256 = -128, while the same raw bits in an unsigned
  // type below read as 128.
  const exactInteger v{0x80, 8, true};
  EXPECT_EQ(v.signedValue(), -128);
  EXPECT_EQ(v.String(), "-128");
  EXPECT_EQ((exactInteger{0x80, 8, false}.String()), "128");
  // Normalizing clears bits above the width: 0x1FF is nine ones, and eight of them remain.
  EXPECT_EQ((exactInteger{0x1FF, 8, false}.normalized().raw), 0xFFu);
  // Width 64 is the edge case for such masking, because shifting a 64-bit one by 64 places is
  // undefined in C++. All bits must survive.
  EXPECT_EQ((exactInteger{~uint64_t{0}, 64, true}.normalized().raw), ~uint64_t{0});
  EXPECT_EQ((exactInteger{~uint64_t{0}, 64, true}.String()), "-1");
  EXPECT_EQ((exactInteger{0x8000, 16, true}.signedValue()), -32768);
  EXPECT_EQ((exactInteger{0x7FFFFFFF, 32, true}.signedValue()), 2147483647);
  // The literal keeps only the width's bits.
  auto parsed = parseExactIntegerValue(16, true, "-1");
  ASSERT_TRUE(parsed.ok());
  // A negative literal is stored cut to its width. Left sign-extended to 64 bits, its raw field
  // would differ from that of the same value reached by wrapping.
  EXPECT_EQ(parsed->raw, 0xFFFFu);
}

// A number taken in from a double and the same number written as a literal must end up with the
// same type and bits. If their types differed, integer.equal would report a mismatch instead of
// returning true.
TEST(ExactInteger, PlainValueEqualsLiteral) {
  auto literal = exactIntegerOperation("integer.literal", 8, true, "-1", {});
  ASSERT_TRUE(literal.ok()) << literal.error().Text();
  auto value = exactIntegerOperation("integer.value", 8, true, "", {ExactOperand::Float64(-1)});
  ASSERT_TRUE(value.ok()) << value.error().Text();
  auto equal = exactIntegerOperation(
      "integer.equal", 8, true, "",
      {ExactOperand::Exact(std::get<exactInteger>(*value)),
       ExactOperand::Exact(std::get<exactInteger>(*literal))});
  ASSERT_TRUE(equal.ok()) << equal.error().Text();
  EXPECT_EQ(std::get<bool>(*equal), true);
}

TEST(ExactInteger, RuntimeIntegerScalar) {
  // Shows the low 64 bits in two's complement followed by the sign, or "no" when the operand is
  // not a plain whole number. The sign is printed separately because the low bits alone cannot
  // tell -1 from 18446744073709551615.
  auto low = [](const ExactOperand& v) -> std::string {
    auto s = runtimeIntegerScalar(v);
    return s ? std::to_string(s->low64()) + (s->negative ? "-" : "+") : "no";
  };
  EXPECT_EQ(low(ExactOperand::Int(-1, "int8")), "18446744073709551615-");
  EXPECT_EQ(low(ExactOperand::Int(std::numeric_limits<int64_t>::min())), "9223372036854775808-");
  EXPECT_EQ(low(ExactOperand::Uint(42)), "42+");
  EXPECT_EQ(low(ExactOperand::Float64(0x1p63)), "9223372036854775808+");
  // The value 2^64 is accepted although its low 64 bits are all zero. Only the remainder modulo
  // 2^64 is visible through low64().
  EXPECT_EQ(low(ExactOperand::Float64(0x1p64)), "0+");
  // Two's complement again: 2^64 - 3 is 18446744073709551613.
  EXPECT_EQ(low(ExactOperand::Float64(-3)), "18446744073709551613-");
  EXPECT_EQ(low(ExactOperand::Float64(0.5)), "no");
  EXPECT_EQ(low(ExactOperand::Float64(std::numeric_limits<double>::infinity())), "no");
  EXPECT_EQ(low(ExactOperand::Float64(std::nan(""))), "no");
  EXPECT_EQ(low(ExactOperand::Float32(3.0f)), "3+");
  // An exact integer is not a plain scalar, even when its value is a small whole number. It
  // carries its own type and has to be handled apart from untyped numbers.
  EXPECT_EQ(low(ExactOperand::Exact(exactInteger{1, 8, true})), "no");
  EXPECT_EQ(low(ExactOperand::Other("string")), "no");
}

// Checks how the Go text is cut out of the resource: what comes before the marker line is dropped,
// two newlines are put in front and the rExact wrapper closes the text.
TEST(ExactInteger, GoPreludeShape) {
  const std::string& prelude = integerGoPrelude();
  const std::string_view resource = embedded::integer_go_prelude();
  const size_t marker = resource.find("// runtime:start\n");
  // Must stop here if the marker is missing, because the position arithmetic below would start
  // from npos.
  ASSERT_NE(marker, std::string_view::npos);
  const size_t next = marker + std::string_view("// runtime:start\n").size();
  // The first line after the marker, with its newline, found at run time so that the test does not
  // depend on what that line says.
  const std::string nextLine(resource.substr(next, resource.find('\n', next) - next + 1));
  EXPECT_EQ(prelude.substr(0, 2 + nextLine.size()), "\n\n" + nextLine);
  // The wrapper turns the error result of exactIntegerOperation into a Go panic. It is compared
  // character for character, so even a change of spacing in it has to be repeated here.
  const std::string wrapper =
      "func rExact(name string, bits int, signed bool, text string, values []any) any {\n"
      " value, err := exactIntegerOperation(name, bits, signed, text, values)\n"
      " if err != nil { panic(err) }; return value\n"
      "}\n";
  // Guards the subtraction below: the sizes are unsigned, and a prelude shorter than the wrapper
  // would wrap round to a huge position.
  ASSERT_GE(prelude.size(), wrapper.size());
  EXPECT_EQ(prelude.substr(prelude.size() - wrapper.size()), wrapper);
  // The header stays behind: the text imports nothing and has no package clause.
  EXPECT_EQ(prelude.find("package "), std::string::npos);
  // The search covers the whole text, so the word may not appear even in a Go comment. The program
  // that receives the prelude supplies the package clause and the imports, as
  // GoRuntimeAgreesWithCpp does.
  EXPECT_EQ(prelude.find("import"), std::string::npos);
  for (const char* name : {"type exactInteger struct", "func (v exactInteger) normalized()",
                           "func (v exactInteger) signedValue()", "func (v exactInteger) String()",
                           "func parseExactIntegerValue(", "func exactIntegerOperation(",
                           "func runtimeIntegerScalar("}) {
    EXPECT_NE(prelude.find(name), std::string::npos) << name;
  }
}

// ---- The Go run time, compiled and run with the Go toolchain. ----

std::string FindOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return "";
  std::stringstream dirs(path);
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    if (dir.empty()) continue;
    std::filesystem::path candidate = std::filesystem::path(dir) / name;
    std::error_code ec;
    // The error_code form reports an unreadable directory as "not found" instead of throwing. The
    // regular-file test is needed because directories can also pass the X_OK check.
    if (std::filesystem::is_regular_file(candidate, ec) &&
        access(candidate.c_str(), X_OK) == 0) {
      return candidate.string();
    }
  }
  return "";
}

// Writes the Go main program. It prints one line per row in table order, then two lines for the
// wrapper. The otherwise idle use of math.NaN keeps the math import legal even if no operand needs
// it, since Go rejects unused imports; viaWrapper recovers a panic so that it becomes an ordinary
// output line.
std::string GoDriver(const std::vector<Case>& cases) {
  std::string out =
      "package main\n\n"
      "import (\n\t\"fmt\"\n\t\"math\"\n)\n\n"
      "var _ = math.NaN\n\n"
      "func show(v any, err error) string {\n"
      "\tif err != nil {\n\t\treturn \"error:\" + err.Error()\n\t}\n"
      "\tswitch x := v.(type) {\n"
      "\tcase exactInteger:\n"
      "\t\tp := \"u\"\n\t\tif x.signed {\n\t\t\tp = \"i\"\n\t\t}\n"
      "\t\treturn fmt.Sprintf(\"%s%d:%s\", p, x.bits, x.String())\n"
      "\tcase bool:\n\t\treturn fmt.Sprintf(\"%t\", x)\n"
      "\tcase string:\n\t\treturn \"text:\" + x\n"
      "\t}\n"
      "\treturn fmt.Sprintf(\"unexpected %T\", v)\n"
      "}\n\n"
      "func viaWrapper(name string, bits int, signed bool, values []any) (s string) {\n"
      "\tdefer func() {\n\t\tif r := recover(); r != nil {\n"
      "\t\t\ts = fmt.Sprintf(\"panic:%v\", r)\n\t\t}\n\t}()\n"
      "\treturn show(rExact(name, bits, signed, \"\", values), nil)\n"
      "}\n\n"
      "type goCase struct {\n\tname   string\n\tbits   int\n\tsigned bool\n"
      "\ttext   string\n\tvalues []any\n}\n\n"
      "var cases = []goCase{\n";
  for (const Case& c : cases) {
    std::string values = "[]any{";
    for (size_t i = 0; i < c.operands.size(); ++i) {
      if (i) values += ", ";
      // Uses the Go half of the operand, so the values match those RunCase() gives to the C++
      // side.
      values += MakeOperand(c.operands[i], c.bits, c.isSigned).go;
    }
    values += "}";
    // Quoting the name and text with escapes matters because some literals hold control characters
    // or invalid UTF-8, which may not stand as they are in Go source.
    out += Sprintf("\t{%q, %d, %t, %q, %s},\n", c.name, c.bits, c.isSigned, c.text, values);
  }
  // The last two calls go through rExact: 127 + 1 must wrap to -128, and 1 divided by 0 must
  // panic.
  out +=
      "}\n\n"
      "func main() {\n"
      "\tfor _, c := range cases {\n"
      "\t\tfmt.Println(show(exactIntegerOperation(c.name, c.bits, c.signed, c.text, c.values)))\n"
      "\t}\n"
      "\tfmt.Println(viaWrapper(\"integer.add\", 8, true, "
      "[]any{exactInteger{raw: 127, bits: 8, signed: true}, exactInteger{raw: 1, bits: 8, signed: true}}))\n"
      "\tfmt.Println(viaWrapper(\"integer.divide\", 8, true, "
      "[]any{exactInteger{raw: 1, bits: 8, signed: true}, exactInteger{raw: 0, bits: 8, signed: true}}))\n"
      "}\n";
  return out;
}

// A private directory that lives as long as the object, so the generated files are removed even
// when an ASSERT leaves the test early.
struct TempDir {
  std::filesystem::path path;
  TempDir() {
    // mkdtemp requires the six trailing X characters and overwrites them in place, which is why a
    // writable string is passed and then used as the path.
    std::string pattern = (std::filesystem::temp_directory_path() / "qm-exactint-XXXXXX").string();
    // On failure the path stays empty. The constructor does not report this itself; the test
    // checks for it.
    if (mkdtemp(pattern.data()) != nullptr) path = pattern;
  }
  ~TempDir() {
    // Errors during removal are ignored through the error_code form, because an exception leaving
    // a destructor would end the program.
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
  }
};

TEST(ExactInteger, GoRuntimeAgreesWithCpp) {
  const std::string go = FindOnPath("go");
  // Without a Go toolchain the test is skipped, not failed. The C++ results are still checked by
  // the table test.
  if (go.empty()) GTEST_SKIP() << "go toolchain not installed; Go run time not checked";
  TempDir dir;
  ASSERT_FALSE(dir.path.empty());
  {
    // Both streams live in this inner block, so they are flushed and closed before the go command
    // reads the files.
    std::ofstream prelude(dir.path / "prelude.go");
    // Supplies the package clause and the imports that the prelude text lacks. If the Go run time
    // starts or stops using a package, this list must follow, since Go refuses both missing and
    // unused imports.
    prelude << "package main\n\nimport (\n\t\"fmt\"\n\t\"math/big\"\n\t\"strconv\"\n)\n"
            << integerGoPrelude();
    std::ofstream driver(dir.path / "main.go");
    driver << GoDriver(Cases());
  }
  std::string env;
  // The go command derives its build cache from the home directory by default. In a bare
  // environment with neither variable set, a cache inside the temporary directory is used, and it
  // is removed along with it.
  if (std::getenv("GOCACHE") == nullptr && std::getenv("HOME") == nullptr) {
    env = "GOCACHE='" + (dir.path / "gocache").string() + "' ";
  }
  // Both files are named because go run compiles only those it is given. Standard error is merged
  // into the output so that compiler messages appear in the failure text.
  const std::string command = "cd '" + dir.path.string() + "' && " + env + "'" + go +
                              "' run main.go prelude.go 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) output.append(buf, n);
  // pclose waits for the command to end and returns its status. It comes after the reading loop
  // has reached the end of the output, so the child is not left blocked on a full pipe.
  const int status = pclose(pipe);
  ASSERT_EQ(status, 0) << output;

  std::vector<std::string> lines;
  std::stringstream stream(output);
  // One line per row holds even for literals that contain a newline, since error messages quote
  // the text with escapes.
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  const std::vector<Case> cases = Cases();
  // The two extra lines come from the wrapper calls. The count must match before lines are paired
  // with rows by index, as one stray line would shift all later comparisons.
  ASSERT_EQ(lines.size(), cases.size() + 2) << output;
  for (size_t i = 0; i < cases.size(); ++i) {
    // Compared with the actual C++ result rather than with the expected one, so a failure here
    // means the two run times differ. Whether the C++ result is right is settled by
    // TableOfTypedOperations.
    EXPECT_EQ(lines[i], RunCase(cases[i])) << "Go disagrees with C++ on " << Describe(cases[i]);
  }
  EXPECT_EQ(lines[cases.size()], "i8:-128");
  // The "panic:" prefix shows that the error arrived through the wrapper's panic and not as a
  // returned error, which would print as "error:".
  EXPECT_EQ(lines[cases.size() + 1], "panic:integer.divide by zero");
}

}  // namespace
}  // namespace qm
