/*
 * Checks calls that convert numbers to fixed-width integers, and the simplified results that
 * builtins get from a fallback chosen by their class. Most cases are small source programs run
 * through ExpectRun, which compares output and error. Operators and replacement functions cannot
 * be called by name from source, so they go straight to kernelFallback on a runState built from an
 * empty program. Many expected values differ from what R itself returns; they pin this evaluator's
 * behaviour.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "eval/builtins.h"
#include "eval/interp.h"
#include "eval/parser.h"
#include "eval/run.h"
#include "eval/text.h"
#include "eval_test_util.h"

namespace qm::eval {
namespace {

using testing::Case;
using testing::ExpectRun;

TEST(TypedConversions, Cases) {
  // Out-of-range values wrap to the width: 300 - 256 = 44 unsigned, 200 - 256 = -56 signed, and -1
  // as unsigned 64-bit is the maximum. Between typed values the number is converted, not its bits
  // alone, so an 8-bit -1 becomes 65535 in 16 unsigned bits. The source must be an exact integer;
  // strings, logicals, NA and fractions are errors.
  const Case cases[] = {
      {"print(native_symbol_int8(5))", "5\n"},
      {"print(native_symbol_uint8(300))", "44\n"},
      {"print(native_symbol_int8(200)); print(native_symbol_uint64(-1))", "-56\n18446744073709551615\n"},
      {"print(native_symbol_INT32(7)); print(native_symbol_Byte(256)); print(native_symbol_uintptr(3))",
       "7\n0\n3\n"},
      {"print(native_symbol_int16(native_symbol_int8(-1)))", "-1\n"},
      {"print(native_symbol_uint16(native_symbol_int8(-1)))", "65535\n"},
      {"print(typeof(native_symbol_int(1))); print(native_symbol_int(1) + 1)", "unknown\nNA\n"},
      {"print(c(native_symbol_int64(-9), 1))", "[-9, 1]\n"},
      {"native_symbol_int8(2.5)", "", "integer.convert operand 0 is not an exact integer (runtime type double)"},
      {"native_symbol_int8(\"5\")", "", "integer.convert operand 0 is not an exact integer (runtime type character)"},
      {"native_symbol_int8(NA)", "", "integer.convert operand 0 is not an exact integer (runtime type double)"},
      {"native_symbol_int8(TRUE)", "", "integer.convert operand 0 is not an exact integer (runtime type logical)"},
      {"native_symbol_int8(1, 2)", "", "native_symbol_int8 requires exactly one argument"},
      {"native_symbol_int8()", "", "native_symbol_int8 requires exactly one argument"},
      {"native_symbol_float(1)", "", "could not find function \"native_symbol_float\""},
      {"native_symbol_(1)", "", "could not find function \"native_symbol_\""},
      // A closure bound to the name is called instead.
      {"native_symbol_int8 <- function(x) { x * 2 }; print(native_symbol_int8(2.5))", "5\n"},
  };
  for (const Case& c : cases) ExpectRun(c);
}

TEST(TypedConversions, TypeNames) {
  // The names without a width, and uintptr, mean 64 bits. The padded " UInt8 " shows that
  // surrounding spaces and letter case are ignored.
  struct Case {
    const char* name;
    int bits;
    bool isSigned;
  } known[] = {{"int", 64, true},       {"int8", 8, true},     {"int16", 16, true},    {"int32", 32, true},
               {"int64", 64, true},     {"uint", 64, false},   {"uint8", 8, false},    {"uint16", 16, false},
               {"uint32", 32, false},   {"uint64", 64, false}, {"uintptr", 64, false}, {"byte", 8, false},
               {" UInt8 ", 8, false}};
  for (const Case& c : known) {
    std::optional<SemanticType> t = nativeIntegerConversionType(c.name);
    ASSERT_TRUE(t.has_value()) << c.name;
    EXPECT_EQ(t->Kind, "integer");
    EXPECT_EQ(t->Bits, c.bits) << c.name;
    EXPECT_EQ(t->Signed, c.isSigned) << c.name;
    EXPECT_EQ(t->TypeOrigin, "explicit");
    EXPECT_TRUE(t->Name.empty());
  }
  // The whole name must match, so a known name with a trailing letter gives no type.
  for (const char* name : {"float", "int128", "", "uint8x", "rune"}) {
    EXPECT_FALSE(nativeIntegerConversionType(name).has_value()) << name;
  }
}

TEST(KernelFallback, ThroughPrograms) {
  ::setenv("A", "untouched", 1);
  // Many classes just return their first argument: sprintf yields its format, and bitwiseAnd(12,
  // 10) yields 12, not 8. Sys.setenv("A") does the same, and the variable set above still reads
  // "untouched" afterwards. With two arguments duplicated looks up positions: "b" is second in the
  // other list and "z" is absent, hence [2, NA]. A running maximum carries 3 past a later NA, but
  // a leading NA stays to the end. unlist opens one level only.
  const Case cases[] = {
      {"print(nzchar(\"a\")); print(nzchar(c(1, 2)))", "a\n[1, 2]\n"},
      {"f <- function() {}; print(is.function(f)); print(is.function(c(1, 2)))", "FALSE\n[FALSE, FALSE]\n"},
      {"x <- 1; print(exists(\"x\")); print(format(3.5)); print(sprintf(\"%d\", 1))", "x\n3.5\n%d\n"},
      {"print(duplicated(c(\"b\", \"z\"), c(\"a\", \"b\"))); print(duplicated(c(1, 1)))", "[2, NA]\n[]\n"},
      {"print(pmatch(\"a\", c(\"b\", \"a\")))", "2\n"},
      {"print(atan2(1, 2)); print(choose(5, 2)); print(atan2(7))", "NULL\nNULL\n7\n"},
      {"print(cumsum(c(1, 2, 3))); print(cumprod(c(2, 3))); print(cumvar(c(4, 5)))", "[1, 3, 6]\n[2, 6]\n[0, 0]\n"},
      {"print(cummax(c(1, 3, 2, NA, 5))); print(cummin(c(3, 1, 2))); print(cummax(c(NA, 5)))",
       "[1, 3, 3, 3, 5]\n[3, 1, 1]\n[NA, NA]\n"},
      {"print(cumsum(5)); print(cumsum(c())); print(cumsum(list(1, \"2\")))", "[5]\n[]\n[1, 3]\n"},
      {"print(Sys.setenv(\"A\")); print(Sys.getenv(\"A\"))", "A\nuntouched\n"},
      {"print(unlist(list(1, list(2, 3)), 4))", "[1, [2, 3], 4]\n"},
      {"print(matrix(c(1, 2), 3)); print(t.default()); print(diag(list()))", "[1, 2, 3]\n[]\n[]\n"},
      {"x <- rexp(1); print(x >= 0 && x < 1)", "TRUE\n"},
      {"print(.subset(c(5, 6), 2)); print(.subset2(c(5, 6))); print(.subset(c(5, 6), 2, 1))", "[6]\n[5, 6]\n[6]\n"},
      {"print(as.POSIXct(\"2020-01-01\") > 1600000000); x <- as.POSIXlt(); print(x == floor(x))", "TRUE\nTRUE\n"},
      {"print(Recall(3)); print(lapply(c(1, 2), print))", "3\n", "object \"print\" not found"},
      {"print(Recall(3)); print(environment()); print(bitwAnd(1, 3))", "3\nNULL\n", "could not find function \"bitwAnd\""},
      {"print(bitwiseAnd(12, 10)); print(round(2.5)); print(Re(5))", "12\n3\n5\n"},
  };
  for (const Case& c : cases) ExpectRun(c);
}

// The classes whose names cannot be called from parsed source (operators and
// replacement functions), exercised directly.
TEST(KernelFallback, Direct) {
  auto parsed = parseWithFactSink("", nullptr);
  ASSERT_TRUE(parsed.ok());
  auto program = Lower(**parsed);
  ASSERT_TRUE(program.ok());
  runState st(*program);
  // Passes a pointer and a count, so an empty vector stands for a call without arguments.
  auto call = [&](const char* kernel, const char* name, std::vector<Value> args) {
    return runText(st.kernelFallback(kernel, name, args.data(), args.size()));
  };
  EXPECT_EQ(call("arithmetic", "+", {Value::Number(1), Value::Number(2)}), "3");
  // The remainder takes the sign of the divisor: -5 %% 3 is 1, where the C++ operator would give
  // -2.
  EXPECT_EQ(call("arithmetic", "%%", {Value::Number(-5), Value::Number(3)}), "1");
  EXPECT_EQ(call("arithmetic", "+", {Value::Number(4)}), "4");
  EXPECT_EQ(call("relational", "<", {Value::Number(1), Value::Number(2)}), "TRUE");
  EXPECT_EQ(call("logical", "&", {Value::Logical(true), Value::Logical(false)}), "FALSE");
  EXPECT_EQ(call("numeric-binary", "atan2", {Value::Number(1), Value::Number(2)}), "NULL");
  // A replacement yields its last argument, the new value, and NULL when there are none.
  EXPECT_EQ(call("replacement", "names<-", {Value::Number(1), Value::String("b")}), "b");
  EXPECT_EQ(call("replacement", "names<-", {}), "NULL");
  EXPECT_EQ(call("logical-short-circuit", "&&", {Value::Number(2)}), "TRUE");
  EXPECT_EQ(call("logical-reduction", "all", {Value::String("")}), "FALSE");
  EXPECT_EQ(call("logical-reduction", "any", {MakeList({Value::Number(1), Value::Number(2)})}), "FALSE");
  // Indexes count from one, and the result is still a list.
  EXPECT_EQ(call("subset", "[", {MakeList({Value::Number(5), Value::Number(6)}), Value::Number(1)}), "[5]");
  EXPECT_EQ(call("combine", "unlist", {}), "[]");
  // An unknown class falls back to the first argument.
  EXPECT_EQ(call("no-such-class", "x", {Value::String("first")}), "first");
  EXPECT_EQ(call("io", "readLines", {}), "NULL");
  // A failing operation leaves no error behind.
  EXPECT_EQ(call("arithmetic", "$", {Value::Number(1), Value::Number(2)}), "NULL");
  // All calls above share this state, so the check comes last to cover every one of them.
  EXPECT_FALSE(st.error());
}

}  // namespace
}  // namespace qm::eval
