// Literal writers, runtime dispatch calls and runtime taint detection.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backend/codegen/assembly/generator_primitives.h"
#include "backend/codegen/runtime/preludes.h"
#include "backend/codegen/runtime/runtime_taint.h"

namespace qm {
namespace {

// Pins the exact target-language text for numbers, strings, booleans and runtime calls, then
// checks the scanner that finds runtime names in generated text. The writers are driven by tables
// with one row per target, so a changed spelling fails with its target's name. The last test ties
// the two halves together: it feeds preludes and emitted calls back to the scanner, which must
// flag them. A new call form therefore needs a marker the scanner knows.
TEST(Literals, Numbers) {
  struct Row {
    std::string target, three, half, big;
  };
  // The rows differ in how an integer text becomes floating point: rust and kotlin append ".0", go
  // wraps it in float64(...) but leaves "2.5" and "1e6" bare, and c casts every form. "Rust " with
  // its capital and trailing space gives the same text as "rust", and an unknown target such as
  // "cobol" gets the plain number.
  const std::vector<Row> rows = {
      {"r", "3", "2.5", "1e6"},
      {"go", "float64(3)", "2.5", "1e6"},
      {"python", "3", "2.5", "1e6"},
      {"rust", "RValue::Num(3.0)", "RValue::Num(2.5)", "RValue::Num(1e6)"},
      {"c", "r_num((double)3)", "r_num((double)2.5)", "r_num((double)1e6)"},
      {"cpp", "RValue((double)3)", "RValue((double)2.5)", "RValue((double)1e6)"},
      {"zig", "RValue{ .num = 3 }", "RValue{ .num = 2.5 }", "RValue{ .num = 1e6 }"},
      {"julia", "3", "2.5", "1e6"},
      {"nim", "rNum(float64(3))", "rNum(float64(2.5))", "rNum(float64(1e6))"},
      {"csharp", "new Zdr.Value((double)3)", "new Zdr.Value((double)2.5)", "new Zdr.Value((double)1e6)"},
      {"java", "new Zdr.RValue((double)3)", "new Zdr.RValue((double)2.5)", "new Zdr.RValue((double)1E6)"},
      {"kotlin", "RValue.Num(3.0)", "RValue.Num(2.5)", "RValue.Num(1e6)"},
      {"swift", "RValue.num(3)", "RValue.num(2.5)", "RValue.num(1e6)"},
      {"Rust ", "RValue::Num(3.0)", "RValue::Num(2.5)", "RValue::Num(1e6)"},
      {"cobol", "3", "2.5", "1e6"},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(targetNumber(r.target, "3"), r.three) << r.target;
    EXPECT_EQ(targetNumber(r.target, "2.5"), r.half) << r.target;
    // The java row is fed an upper-case exponent, and its expected text shows that the letter is
    // carried through as given.
    EXPECT_EQ(targetNumber(r.target, r.target == "java" ? "1E6" : "1e6"), r.big) << r.target;
  }
}

// Integer constants in base 16, 8 and 2 become decimal, so that a double's
// constant never reads "0x8000000000000000.0"; other texts stay.
TEST(Literals, IntegerConstantsInOtherBases) {
  struct Row {
    std::string text, want;
  };
  // In 0x1E the E is a hex digit, not an exponent: 1 * 16 + 14 = 30. Underscores are skipped, so
  // sixteen F digits give 2^64 - 1, the largest value converted; one more is left as written. A
  // text with a digit outside its base (0b102), with no digits (0x) or with a bare leading zero
  // (017) also stays unchanged.
  for (const Row& r : std::vector<Row>{
           {"0x1E", "30"},
           {"0X8000000000000000", "9223372036854775808"},
           {"0xFFFF_FFFF_FFFF_FFFF", "18446744073709551615"},
           {"0o17", "15"},
           {"0b101", "5"},
           {"0x10000000000000000", "0x10000000000000000"},  // past 64 bits
           {"0b102", "0b102"},
           {"0x", "0x"},
           {"017", "017"},
           {"1e6", "1e6"},
           {"42", "42"},
       }) {
    EXPECT_EQ(decimalIntegerText(r.text), r.want) << r.text;
  }
  // The base is converted before the target's form is applied: 0x1E becomes 30, and only then
  // gains kotlin's ".0".
  EXPECT_EQ(targetNumber("kotlin", "0x1E"), "RValue.Num(30.0)");
  EXPECT_EQ(targetNumber("go", "0x8000000000000000"), "float64(9223372036854775808)");
}

TEST(Literals, StringsAndBooleans) {
  const std::string text = "a\"b\nc";
  // The expected literal as it stands in generated code: the quote and the newline have become
  // two-character escapes.
  const std::string q = "\"a\\\"b\\nc\"";
  struct Row {
    std::string target, str, yes, no;
  };
  // Only the wrapper around the quoted text varies. "py" is accepted as python and so capitalises
  // True and False, while c passes booleans as 1 and 0.
  const std::vector<Row> rows = {
      {"r", q, "true", "false"},
      {"python", q, "True", "False"},
      {"rust", "RValue::Str(" + q + ".to_string())", "RValue::Bool(true)", "RValue::Bool(false)"},
      {"c", "r_str(" + q + ")", "r_bool(1)", "r_bool(0)"},
      {"cpp", "RValue(" + q + ")", "RValue(true)", "RValue(false)"},
      {"nim", "rStr(" + q + ")", "rBool(true)", "rBool(false)"},
      {"zig", "RValue{ .str = " + q + " }", "RValue{ .boolean = true }", "RValue{ .boolean = false }"},
      {"go", q, "true", "false"},
      {"py", q, "True", "False"},
      {"cobol", q, "true", "false"},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(targetString(r.target, text), r.str) << r.target;
    EXPECT_EQ(targetBool(r.target, true), r.yes) << r.target;
    EXPECT_EQ(targetBool(r.target, false), r.no) << r.target;
  }
  // Control and invalid bytes take their escapes; printable non-ASCII stays.
  EXPECT_EQ(targetString("go", "\t\x01\xff\xc3\xa9"), "\"\\t\\x01\\xff\xc3\xa9\"");
}

TEST(Dispatch, CallFormsPerTarget) {
  struct Row {
    std::string target, two, none;
  };
  // The c form must pass the argument count beside the array, and with no arguments it passes NULL
  // and 0, because standard C has no zero-length array. Names must match exactly here: "Go" and
  // "c++" yield no call text, unlike the number writer, which accepts "Rust ".
  const std::vector<Row> rows = {
      {"c", "r_call(\"runtime\", \"print\", (RValue[]){a, b}, 2)", "r_call(\"runtime\", \"print\", NULL, 0)"},
      {"go", "rCall(\"runtime\", \"print\", []any{a, b})", "rCall(\"runtime\", \"print\", []any{})"},
      {"cpp", "r_call(\"runtime\", \"print\", {a, b})", "r_call(\"runtime\", \"print\", {})"},
      {"nim", "rCall(\"runtime\", \"print\", @[a, b])", "rCall(\"runtime\", \"print\", @[])"},
      {"zig", "rCall(\"runtime\", \"print\", &[_]RValue{a, b})", "rCall(\"runtime\", \"print\", &[_]RValue{})"},
      {"java", "Zdr.rCall(\"runtime\", \"print\", new Object[]{a, b})",
       "Zdr.rCall(\"runtime\", \"print\", new Object[]{})"},
      {"rust", "r_call(\"runtime\", \"print\", vec![a, b])", "r_call(\"runtime\", \"print\", vec![])"},
      {"julia", "r_call(\"runtime\", \"print\", Any[a, b])", "r_call(\"runtime\", \"print\", Any[])"},
      {"swift", "rCall(\"runtime\", \"print\", [a, b])", "rCall(\"runtime\", \"print\", [])"},
      {"csharp", "Zdr.Call(\"runtime\", \"print\", new object[]{a, b})",
       "Zdr.Call(\"runtime\", \"print\", new object[]{})"},
      {"kotlin", "rCall(\"runtime\", \"print\", arrayOf(a, b))", "rCall(\"runtime\", \"print\", arrayOf())"},
      {"python", "r_call(\"runtime\", \"print\", [a, b])", "r_call(\"runtime\", \"print\", [])"},
      {"r", "", ""},
      {"c++", "", ""},
      {"Go", "", ""},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(emitDispatch(r.target, "print", {"a", "b"}), r.two) << r.target;
    EXPECT_EQ(emitDispatch(r.target, "print", {}), r.none) << r.target;
  }
}

TEST(Dispatch, KernelClasses) {
  struct Row {
    std::string name, kernel;
  };
  // For a name with the "__binary_" prefix the operator picks the kernel, and an operator outside
  // the known groups, or none at all, falls to "language". Unary operators count as arithmetic,
  // even "!". A misspelt prefix ("__binar_+") is treated like any unknown function and goes to
  // "runtime".
  const std::vector<Row> rows = {
      {"__binary_+", "arithmetic"},  {"__binary_%/%", "arithmetic"}, {"__binary_%%", "arithmetic"},
      {"__binary_**", "arithmetic"}, {"__binary_^", "arithmetic"},   {"__binary_<=", "relational"},
      {"__binary_!=", "relational"}, {"__binary_&&", "logical"},     {"__binary_|", "logical"},
      {"__binary_:", "language"},    {"__binary_", "language"},      {"__binary_%in%", "language"},
      {"__unary_!", "arithmetic"},   {"__unary_-", "arithmetic"},    {"sum", "reduction"},
      {"length", "matrix"},          {"print", "runtime"},           {"no_such_function", "runtime"},
      {"__binar_+", "runtime"},
  };
  for (const Row& r : rows) EXPECT_EQ(dispatchKernel(r.name), r.kernel) << r.name;
  // The kernel chosen from the name becomes the call's first argument, while the name itself is
  // passed on unchanged.
  EXPECT_EQ(emitDispatch("go", "__binary_%/%", {"x", "y"}), "rCall(\"arithmetic\", \"__binary_%/%\", []any{x, y})");
  EXPECT_EQ(emitDispatch("c", "sum", {"v"}), "r_call(\"reduction\", \"sum\", (RValue[]){v}, 1)");
}

TEST(RuntimeTaint, Markers) {
  struct Case {
    std::string source;
    std::vector<std::string> more;
    std::vector<std::string> artifacts;
  };
  // Some markers count only as calls: a bare rCall, in code or in a comment, is ignored, while
  // r_exact and emitDispatch count without a parenthesis. Matching is case-sensitive. The extra
  // strings are scanned too and merged into one sorted list without duplicates, so r_num(1) and
  // r_num(3) yield a single r_num. In byte order "E" comes before "_", which puts rExact ahead of
  // r_exact.
  const std::vector<Case> cases = {
      {"", {}, {}},
      {"x := rCall + 1 // rCall", {}, {}},
      {"rCall(\"runtime\", \"print\", []any{})", {}, {"rCall"}},
      {"int main() { return 0; }", {"fallback.runtime"}, {"fallback.runtime"}},
      {"r_call(\"runtime\", \"print\", (RValue[]){a}, 1)", {}, {"RValue", "r_call"}},
      {"Zdr.Iter(xs)", {}, {"Zdr", "Zdr.Iter"}},
      {"r_exact r_exact rExact RExact", {"r_exact"}, {"RExact", "rExact", "r_exact"}},
      {"a", {"r_num(1)", "", "rNum(2)", "r_num(3)"}, {"rNum", "r_num"}},
      {"r_truth(x) rTruth(y) r_iter(z) rIter(w) emitDispatch RuntimeContract targetPrelude r_output_init",
       {},
       {"RuntimeContract", "emitDispatch", "rIter", "rTruth", "r_iter", "r_output_init", "r_truth", "targetPrelude"}},
      {"rvalue RVALUE zdr.x R_CALL(", {}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(AnalyzeRuntimeTaint(c.source, c.more), c.artifacts) << c.source;
}

TEST(RuntimeTaint, EveryPreludeAndDispatchIsTainted) {
  // The target r is left out because it has no dispatch form, and an empty text carries no marker.
  for (const char* t :
       {"c", "go", "cpp", "nim", "zig", "java", "rust", "julia", "swift", "csharp", "kotlin", "python"}) {
    EXPECT_FALSE(AnalyzeRuntimeTaint(targetPreludeExisting(t)).empty()) << t;
    // A call without arguments is the hardest case to flag, since the marker must then come from
    // the call's own name and not from an RValue in its argument list.
    EXPECT_FALSE(AnalyzeRuntimeTaint(emitDispatch(t, "print", {})).empty()) << t;
  }
}

}  // namespace
}  // namespace qm
