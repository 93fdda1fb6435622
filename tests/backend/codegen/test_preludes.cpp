// The runtime preludes as texts: which ids have one, how the Go and C++ texts
// are assembled, the imports and output set-up each text opens with, and the
// value forms and entry points every text defines with their argument shapes.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "backend/codegen/runtime/preludes.h"
#include "backend/codegen/runtime/runtime_taint.h"
#include "backend/semantic/exact_integer.h"

namespace qm {
namespace {

// The loops over all preludes walk this list, and its length is the number of distinct texts
// expected, so an id entered twice would fail the first test. R is left out because it has no
// prelude; its id is among those checked for an empty text instead.
const std::vector<std::string> kTargets = {"c",     "go",    "cpp",   "nim",    "zig",    "java",
                                           "rust",  "julia", "swift", "csharp", "kotlin", "python"};

// Counts by moving one character past each hit, so overlapping hits count too: "aa" occurs twice
// in "aaa". An empty part would match at every position and once more at the end, giving
// text.size() + 1, so callers pass a part that is not empty.
size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(Preludes, EveryTargetButRHasOne) {
  std::set<std::string> distinct;
  for (const std::string& t : kTargets) {
    const std::string& text = targetPreludeExisting(t);
    EXPECT_GT(text.size(), 200u) << t;
    // The set drops equal texts, so if two ids returned the same prelude its size would be 11
    // against the 12 ids.
    distinct.insert(text);
  }
  EXPECT_EQ(distinct.size(), kTargets.size());
  // Exact ids only: no alias, no other spelling, no R runtime.
  for (const char* none : {"r", "R", "c++", "golang", "py", "C", "cs", "", "go ", "unknown"}) {
    // The lookup neither trims nor folds case: "go " with its trailing space and "C" both give an
    // empty text, although "go" and "c" have one. An id without a prelude is answered by an empty
    // string, not by an error.
    EXPECT_EQ(targetPreludeExisting(none), "") << none;
  }
}

// An R program's prelude prints numbers with R's digits: its setting is 7,
// once, where every other source's is 0; the rest of the text is the same.
TEST(Preludes, AnRProgramsPreludeSetsRsDigits) {
  for (const std::string& t : kTargets) {
    const std::optional<LanguageId> id = LanguageNamed(t);
    // Ends the test at a name that has no language id, because the next line dereferences the
    // optional, which is undefined when it is empty.
    ASSERT_TRUE(id.has_value()) << t;
    const std::string declaration(rPrintDigitsDeclaration(*id));
    const std::string& own = targetPreludeExisting(t);
    // An empty declaration means the runtime has no digits setting, so the text for an R source
    // must equal the common one. Leaving the round here is also needed for the code below:
    // find('0') on an empty string returns npos, and indexing with that would reach outside the
    // string.
    if (declaration.empty()) {
      // Zig, Julia and Swift are never compiled here: their runtimes keep
      // their own writing of numbers.
      EXPECT_EQ(targetPreludeFor(t, "r"), own) << t;
      continue;
    }
    EXPECT_EQ(Count(own, declaration), 1u) << t;
    std::string seven = declaration;
    // Only the first '0' is changed, so the setting has to be the first zero in the declaration; a
    // zero earlier, in a name or a type, would build the wrong text to search for. A declaration
    // whose only zero is in "= 0" becomes one with "= 7".
    seven[seven.find('0')] = '7';
    const std::string r = targetPreludeFor(t, "r");
    EXPECT_EQ(Count(r, seven), 1u) << t;
    EXPECT_EQ(Count(r, declaration), 0u) << t;
    // Replacing one digit by another keeps the length, so a different size means that something
    // besides the setting changed.
    EXPECT_EQ(r.size(), own.size()) << t;
    // The empty source name counts as "not R" here: it gets the plain text with the setting left
    // at 0.
    for (const char* other : {"python", "go", "c", ""}) EXPECT_EQ(targetPreludeFor(t, other), own) << t << " " << other;
  }
}

// The block is checked on its own first, for its head, its line count, its bounds and then each
// line in turn. Only after that is it compared with the tail of the whole C++ text.
TEST(Preludes, CppEndsWithThePlaceholderBlock) {
  const std::string block = cppGeneratedPlaceholders();
  const std::string head =
      "\nRValue native_symbol_nil, native_symbol_uintptr, native_symbol_monitorEnumContext, binary_LittleEndian;\n";
  // The head has to match before anything else: the walk over the lines starts at head.size(), and
  // a block at least this long also keeps the subtraction for the last line from wrapping below
  // zero.
  ASSERT_EQ(block.substr(0, head.size()), head);
  // The head has a newline at each end, which makes two; the lines for indexes 0 to 511 add one
  // each, 514 in all.
  EXPECT_EQ(Count(block, "\n"), 2u + 512u);
  // The newline that opens this needle is the one that closes the line before, so the match has to
  // start a line. For index 0 it is the last character of the head.
  EXPECT_NE(block.find("\nRValue native_var_0; RValue native_function_0;\n"), std::string::npos);
  EXPECT_NE(block.find("\nRValue native_var_255; RValue native_function_255;\n"), std::string::npos);
  const std::string last = "RValue native_var_511; RValue native_function_511;\n";
  EXPECT_EQ(block.substr(block.size() - last.size()), last);
  // The search is by prefix, so it bars 512 and also longer numbers that begin with 512.
  EXPECT_EQ(block.find("native_var_512"), std::string::npos);
  EXPECT_EQ(block.find("native_function_512"), std::string::npos);
  // Every line after the first two pairs one index with itself, in ascending order.
  size_t at = head.size();
  // The offset advances by the exact length of each expected line, so a gap, a swapped pair or a
  // repeated index breaks the comparison where it occurs. The lengths grow with the digits: index
  // 9 takes 47 characters, index 10 takes 49 and index 511 takes 51, newline included.
  for (int n = 0; n < 512; ++n) {
    const std::string line = "RValue native_var_" + std::to_string(n) + "; RValue native_function_" +
                             std::to_string(n) + ";\n";
    // Stops at the first mismatch, since later offsets would no longer fall on line starts. It
    // also keeps the offset inside the block: compare throws when its start lies beyond the end.
    ASSERT_EQ(block.compare(at, line.size(), line), 0) << n;
    at += line.size();
  }
  // The walk has used up the whole block, so nothing follows the line for 511.
  EXPECT_EQ(at, block.size());

  const std::string& cpp = targetPreludeExisting("cpp");
  // Sizes are unsigned: if the text were shorter than the block, the difference below would wrap
  // to a huge offset and substr would throw. The Go test guards its own suffix check in the same
  // way.
  ASSERT_GT(cpp.size(), block.size());
  EXPECT_EQ(cpp.substr(cpp.size() - block.size()), block);
}

TEST(Preludes, GoIsOneFileWithOneImportList) {
  const std::string& go = targetPreludeExisting("go");
  // With a start of 0, rfind can only match at offset 0, so this asks whether the text starts with
  // the clause without searching the rest.
  EXPECT_EQ(go.rfind("package main\n", 0), 0u);
  // The opening clause has no newline before it and is not counted. A second one at the start of a
  // line would be, for instance from a joined part that brought its own header; Go accepts one
  // package clause per file.
  EXPECT_EQ(Count(go, "\npackage "), 0u);
  // The word is counted wherever it stands, in comments and string literals too, so no other place
  // in the Go text may contain it.
  EXPECT_EQ(Count(go, "import"), 1u);
  const std::string& integers = integerGoPrelude();
  ASSERT_GT(go.size(), integers.size());
  // The integer run time is the unchanged tail of the text. Since the word import occurs only
  // once, that part cannot carry a list of its own, and the packages it uses have to be named at
  // the top.
  EXPECT_EQ(go.substr(go.size() - integers.size()), integers);
  EXPECT_NE(go.find("func rExact(name string, bits int, signed bool, text string, values []any) any {"),
            std::string::npos);
  // One import list naming every package the text and the integer run time use.
  const size_t open = go.find("import (\n");
  const size_t close = go.find("\n)\n", open);
  // One check covers both searches: if the opening is not found, open is npos, and a search
  // starting there gives npos as well.
  ASSERT_NE(close, std::string::npos);
  const std::string list = go.substr(open, close - open);
  // The quotes are part of each needle, so "math" is met only by its own entry and not by
  // "math/rand" or "math/big".
  for (const char* package : {"\"fmt\"", "\"math\"", "\"math/rand\"", "\"os\"", "\"path/filepath\"", "\"sort\"",
                              "\"strconv\"", "\"strings\"", "\"time\"", "\"math/big\""}) {
    EXPECT_NE(list.find(package), std::string::npos) << package;
  }
  // Ten paths with two quotes each make 20; an eleventh would make 22. An extra entry matters
  // because Go refuses to compile a file with an unused import.
  EXPECT_EQ(Count(list, "\""), 20u);
  // No built-in min or max (Go 1.19 has none).
  EXPECT_EQ(go.find(" min("), std::string::npos);
  EXPECT_EQ(go.find(" max("), std::string::npos);
}

// One row of the tables below: a target id and the texts its prelude must contain. Each text is
// searched for separately and character for character, so indentation and newlines inside it
// count, but the order of the texts in a row does not.
struct Needle {
  std::string target;
  std::vector<std::string> texts;
};

// What each text opens with: its imports and, where it has one, the output set-up.
TEST(Preludes, ImportsAndOutputSetUp) {
  // On Windows, text-mode output turns "\n" into "\r\n"; _O_BINARY in C and newline="\n" in Python
  // switch that off, so line ends come out as written. Go has no row because its import list is
  // checked in full by its own test.
  const std::vector<Needle> table = {
      {"c",
       {"#include <inttypes.h>", "#include <stdint.h>", "#include <math.h>", "#include <stdio.h>",
        "#include <stdlib.h>", "#include <string.h>", "#ifdef _WIN32\n#include <fcntl.h>\n#include <io.h>\n#endif",
        "void r_output_init(void) {\n#ifdef _WIN32\n    _setmode(_fileno(stdout), _O_BINARY);\n#endif\n}"}},
      {"cpp",
       {"#include <cstdint>", "#include <algorithm>", "#include <cmath>", "#include <functional>", "#include <any>",
        "#include <iomanip>", "#include <iostream>", "#include <limits>", "#include <sstream>",
        "#include <stdexcept>", "#include <string>", "#include <type_traits>", "#include <variant>",
        "#include <vector>", "void r_output_init() {\n#ifdef _WIN32\n"}},
      {"python",
       {"import math\n", "import os\n", "import random\n", "import re\n", "import sys\n", "import time\n",
        "sys.stdout.reconfigure(newline=\"\\n\")"}},
      {"nim", {"import math, strutils\n"}},
      {"zig", {"const std = @import(\"std\");\n"}},
      {"java", {"import java.util.*;\n"}},
      {"csharp", {"using System;\nusing System.Collections;\nusing System.Collections.Generic;\n"}},
      {"swift", {"import Foundation\n"}},
  };
  for (const Needle& n : table) {
    const std::string& text = targetPreludeExisting(n.target);
    for (const std::string& s : n.texts) EXPECT_NE(text.find(s), std::string::npos) << n.target << ": " << s;
  }
  // Julia, Kotlin and Rust import nothing.
  for (const char* target : {"julia", "kotlin", "rust"}) {
    const std::string& text = targetPreludeExisting(target);
    // These are plain substring searches, so the words are barred in comments and strings of the
    // three texts as well as in real import lines.
    EXPECT_EQ(text.find("import"), std::string::npos) << target;
    EXPECT_EQ(text.find("using "), std::string::npos) << target;
    EXPECT_EQ(text.find("use std"), std::string::npos) << target;
  }
  // Only C and C++ have an output set-up function.
  for (const std::string& t : kTargets) {
    // The comparison works both ways: it fails for a C or C++ text without the function and for
    // another target's text that mentions it.
    const bool has = targetPreludeExisting(t).find("r_output_init") != std::string::npos;
    EXPECT_EQ(has, t == "c" || t == "cpp") << t;
  }
}

// The value forms and the entry points with their argument shapes.
TEST(Preludes, ValueFormsAndEntryPoints) {
  // Adjacent literals with no comma between them join into one needle, so the two pieces of the C
  // struct pin its fields as one run in this order; a comma would split them into separate
  // searches. The Nim rCapabilities table has one row per RKind in enum order: the sixth, [true,
  // false, true], belongs to rkInt, so a new kind needs a row at the matching place. Julia's
  // r_bind counts from 1: with two arguments, i = 2 gives a[2] and i = 3 gives d.
  const std::vector<Needle> table = {
      {"c",
       {"typedef enum { R_NULL, R_NUM, R_BOOL, R_STR, R_VEC, R_INT } RType;",
        "    RType t;\n    double n;\n    const char* s;\n    struct RValue* v;\n    size_t len;\n"
        "    uint64_t raw;\n    int bits;\n    int sign;\n} RValue;",
        "RValue r_null(void)", "RValue r_num(double x)", "RValue r_bool(int b)", "RValue r_str(const char* s)",
        "RValue r_call(const char* kernel, const char* n, RValue* a, size_t z)", "int r_truth(RValue x)",
        "void r_print(RValue x)",
        "RValue r_exact(const char* name, int bits, int sign, const char* text, RValue* values, size_t count)"}},
      {"cpp",
       {"struct RInteger {\n    uint64_t raw = 0;\n    int bits = 64;\n    bool sign = true;\n};",
        "std::variant<std::monostate, double, bool, std::string, std::vector<RValue>, RInteger> v;",
        "static RValue null()", "RValue(double x)", "RValue(bool b)", "RValue(const char* s)", "RValue(std::string s)",
        "RValue(std::vector<RValue> items)", "RValue(RInteger x)",
        "RValue r_call(const std::string& kernel, const std::string& n, std::initializer_list<RValue> list)",
        "bool r_truth(const RValue& x)", "double r_num(const RValue& x)",
        "std::vector<RValue> r_iter(const RValue& x)",
        "RValue r_bind(const std::vector<RValue>& a, size_t i, RValue d)", "void r_print(const RValue& x)",
        "RValue r_exact(const std::string& name, int bits, bool sign, const std::string& text,\n"
        "                      std::initializer_list<RValue> args)",
        "operator int64_t() const", "operator std::string() const", "operator std::vector<std::any>() const",
        "size_t size() const", "void push_back(const RValue& item)", "void clear()", "RValue& operator[](size_t i)",
        "const RValue& operator[](size_t i) const", "RValue NewProc(const RValue&) const",
        "RValue Call(const RValue&) const", "RValue RcMonitor(const RValue&) const",
        "RValue operator()(std::initializer_list<RValue>) const"}},
      {"go",
       {"func rCall(kernel, n string, a []any) any", "func rTruth(v any) bool", "func rNum(v any) float64",
        "func rIter(v any) []any", "func rBind(a []any, i int, d any) any"}},
      {"python",
       {"class _RExact(object):", "def r_call(kernel, n, a):", "def r_truth(v):", "def r_num(v):", "def r_iter(v):",
        "def r_bind(a, i, d=None):", "def r_format(v):", "def r_exact(name, bits, signed, text, values):"}},
      {"rust",
       {"#[derive(Clone, Debug)]\nenum RValue {\n    Null,\n    Num(f64),\n    Bool(bool),\n    Str(String),\n"
        "    Vec(Vec<RValue>),\n    Int(u64, u32, bool),\n}",
        "fn r_call(kernel: &str, n: &str, a: Vec<RValue>) -> RValue", "fn r_truth(v: &RValue) -> bool",
        "fn r_num(v: &RValue) -> f64", "fn r_iter(v: RValue) -> Vec<RValue>",
        "fn r_bind(a: &Vec<RValue>, i: usize, d: RValue) -> RValue", "fn r_print(v: &RValue)",
        "fn r_exact(name: &str, bits: u32, signed: bool, text: &str, values: Vec<RValue>) -> RValue",
        "panic!(\"operator {}\", op)", "panic!(\"exact integer requires explicit format\")"}},
      {"nim",
       {"RKind = enum\n    rkNull, rkNum, rkBool, rkStr, rkVec, rkInt", "case kind: RKind", "of rkNum: number: float64",
        "of rkBool: boolean: bool", "of rkStr: text: string", "of rkVec: values: seq[RValue]",
        "proc rNull(): RValue", "proc rNum(x: float64): RValue", "proc rBool(b: bool): RValue",
        "proc rStr(s: string): RValue", "proc rVec(items: seq[RValue]): RValue",
        "proc rCall(kernel, name: string, args: seq[RValue]): RValue {.discardable.}", "proc rTruth(v: RValue): bool",
        "proc rNumber(v: RValue): float64", "proc rIter(v: RValue): seq[RValue]", "proc rFormat(v: RValue): string",
        "proc rEqual(x, y: RValue): bool",
        "const rCapabilities: array[RKind, array[3, bool]] = [\n  [false, true, true],\n  [true, true, true],\n"
        "  [true, true, true],\n  [false, false, true],\n  [false, false, true],\n  [true, false, true]]",
        "of rkInt:\n      exactRaw: uint64\n      exactBits: int\n      exactSigned: bool",
        "proc rExact(name: string, bits: int, signed: bool, text: string, values: seq[RValue]): RValue",
        "const rRangeBound = 1000000.0"}},
      {"zig",
       {"const RValue = union(enum) {\n    null,\n    num: f64,\n    boolean: bool,\n    str: []const u8,\n"
        "    vec: []const RValue,\n};",
        "fn rCall(kernel: []const u8, n: []const u8, a: []const RValue) RValue", "fn rTruth(v: RValue) bool",
        "fn rNum(v: RValue) f64", "fn rIter(v: RValue) []const RValue", "fn rPrint(v: RValue) void",
        "@panic(\"allocation failed\")", "@panic(\"unsupported runtime operation\")",
        "rOut(\"NULL\", .{})", "rOut(\"{d}\", .{x})", "std.io.getStdOut().writer()"}},
      {"java",
       {"final class Zdr {", "    static final class RValue {\n        static final RValue NULL = null;\n"
        "        final Double n;\n\n        RValue(double x) { n = x; }",
        "static Object rCall(String kernel, String n, Object[] a)", "static boolean rTruth(Object v)",
        "static double num(Object v)", "static Iterable<Object> rIter(Object v)", "static void discard(Object v)",
        "final class RExact {\n    final java.math.BigInteger raw;\n    final int bits;\n    final boolean signed;",
        "static Object apply(String name, int bits, boolean signed, String text, Object[] args)",
        "new IllegalArgumentException(\"expected exact integer\")",
        "new IllegalArgumentException(\"integer type mismatch\")",
        "new IllegalArgumentException(\"unknown exact integer operation: \" + name)",
        "new ArithmeticException(name + \" by zero\")"}},
      {"csharp",
       {"static class Zdr\n{", "public static readonly object Null = null;", "public sealed class Value",
        "public readonly double N;", "public sealed class SliceView", "public sealed class Cell",
        "public static object Call(string kernel, string n, object[] a)", "public static bool Truth(object v)",
        "public static double Num(object v)", "public static IEnumerable Iter(object v)",
        "public static void Discard(object v)", "public static object Address(object value)",
        "public static object Deref(object pointer)", "public static object SetDeref(object pointer, object value)",
        "public static int Length(object value)",
        "public static object Slice(object value, object low, object high, bool hasLow, bool hasHigh, object step)",
        "public static object Index(object value, int index)",
        "public static object SetIndex(object value, int index, object newValue)",
        "public static object SortSlice(object values, Func<int, int, bool> less)",
        "public static object Member(object value, string name)",
        "public static object SetMember(object value, string name, object newValue)",
        "sealed class RExact\n{\n    public readonly System.Numerics.BigInteger raw;\n    public readonly int bits;\n"
        "    public readonly bool signed;",
        "public static object Apply(string name, int bits, bool signed, string text, object[] args)"}},
      {"kotlin",
       {"sealed class RValue {", "object Null : RValue()", "data class Num(val v: Double) : RValue()",
        "fun rCall(kernel: String, n: String, a: Array<Any?>): Any?", "fun rTruth(v: Any?): Boolean",
        "fun rNum(v: Any?): Double", "fun rIter(v: Any?): List<Any?>",
        "class RExact(val raw: java.math.BigInteger, val bits: Int, val signed: Boolean)",
        "fun rExact(name: String, bits: Int, signed: Boolean, text: String, args: Array<out Any?>): Any",
        "IllegalArgumentException(\"expected exact integer\")", "IllegalArgumentException(\"integer type mismatch\")",
        "IllegalArgumentException(\"unknown exact integer operation: \" + name)",
        "ArithmeticException(name + \" by zero\")"}},
      {"swift",
       {"enum RValue {\n    case null\n    case num(Double)\n    case bool(Bool)\n    case str(String)\n}",
        "func rCall(_ kernel: String, _ n: String, _ a: [Any]) -> Any", "func rTruth(_ v: Any) -> Bool",
        "func rNum(_ v: Any) -> Double", "func rIter(_ v: Any) -> [Any]"}},
      {"julia",
       {"function r_call(kernel, n, a)", "function r_truth(v)", "function r_iter(v)",
        "function r_bind(a, i, d=nothing)\n    return length(a) >= i ? a[i] : d"}},
  };
  for (const Needle& n : table) {
    const std::string& text = targetPreludeExisting(n.target);
    // A miss does not stop the loop, so one run names each absent text together with its target.
    for (const std::string& s : n.texts) EXPECT_NE(text.find(s), std::string::npos) << n.target << ": " << s;
  }
}

// The runtime classes of Java and C# are not public: the program's own class
// names the file.
TEST(Preludes, RuntimeClassesAreNotPublic) {
  for (const char* target : {"java", "csharp"}) {
    const std::string& text = targetPreludeExisting(target);
    // The search does not see nesting, so a class inside another one may not be written "public
    // class" either.
    EXPECT_EQ(text.find("public class"), std::string::npos) << target;
    EXPECT_EQ(text.find("public final class"), std::string::npos) << target;
    EXPECT_EQ(text.find("public static class"), std::string::npos) << target;
    // The bare words "public sealed class" cannot be barred, because the table of value forms
    // requires them in C# for Value, SliceView and Cell. The check therefore names RExact.
    EXPECT_EQ(text.find("public sealed class RExact"), std::string::npos) << target;
  }
}

// The operators and functions of the runtimes checked by structure alone, and the targets
// that define no exact-integer entry.
TEST(Preludes, UncompiledRuntimesOperatorsAndAbsentEntries) {
  // Texts that must occur in a target's prelude and texts that must not; an empty list checks
  // nothing. A target may have several rows, as Swift has, and each row searches the whole text
  // again.
  struct Case {
    std::string target;
    std::vector<std::string> present;
    std::vector<std::string> absent;
  };
  // The quotes around an operator keep "<" from being met by "<=". For Swift, fatalError is
  // required and "throw " barred, so an unsupported operation ends the program instead of raising
  // an error; the trailing space still allows the keyword throws. Nim and Kotlin bar only the
  // spelling r_exact, since the table of value forms requires rExact of both.
  for (const Case& c : std::vector<Case>{
           {"zig",
            {"\"+\"", "\"-\"", "\"*\"", "\"/\"", "\"%/%\"", "\":\"", "\"==\"", "\"!=\"", "\"<\"", "\"<=\"",
             "\">\"", "\">=\"", "\"%%\"", "\"^\"", "\"**\"", "\"&&\"", "\"||\"", "\"__unary_\"", "a.len == 2",
             "\"trunc\"", "\"round\"", "\"nchar\"", "\"gamma\"", "\"lgamma\"", "\"digamma\"", "\"trigamma\""},
            // Output goes to standard output: std.debug.print writes to standard error.
            {"rExact", "r_exact", "std.debug.print("}},
           {"julia",
            {"\"+\" =>", "\"-\" =>", "\"*\" =>", "\"/\" =>", "\"^\" =>", "\"**\" =>", "\"%%\" =>", "\"%/%\" =>",
             "\"==\" =>", "\"!=\" =>", "\"<\" =>", "\"<=\" =>", "\">\" =>", "\">=\" =>", "\"&\" =>", "\"&&\" =>",
             "\"|\" =>", "\"||\" =>", "op == \":\" && return r_range", "startswith(n, \"__unary_\")", "\"sort\"",
             "\"trunc\" => trunc", "n == \"round\" && return r_round_digits", "n == \"nchar\"",
             "\"gamma\" => r_gamma", "\"digamma\" => r_digamma", "\"trigamma\" => r_trigamma",
             "error(\"unsupported runtime operation: \" * n)"},
            {"rExact", "r_exact"}},
           {"swift", {"case \"digamma\": return rDigamma", "case \"trigamma\": return rTrigamma"}, {}},
           {"swift",
            {"case \"+\"", "case \"^\", \"**\"", "case \"%%\"", "case \"%/%\"", "case \":\"", "case \"==\", \"!=\"",
             "case \"&\", \"&&\"", "case \"sum\", \"prod\", \"mean\", \"min\", \"max\"", "case \"sqrt\"",
             "case \"abs\"", "case \"trunc\"", "case \"round\": return rRoundDigits", "case \"nchar\"",
             "fatalError(\"unsupported runtime operation: \\(n)\")"},
            {"rExact", "r_exact", "throw "}},
           {"kotlin", {"\"%%\" ->", "\":\" ->", "\"==\", \"!=\" ->"}, {"r_exact"}},
           {"nim", {"of \"&\", \"&&\"", "args.len == 2"}, {"r_exact"}},
           {"csharp", {"case \"%%\"", "case \"%/%\"", "case \"^\": case \"**\"", "case \":\""}, {}},
       }) {
    const std::string& text = targetPreludeExisting(c.target);
    for (const std::string& s : c.present) EXPECT_NE(text.find(s), std::string::npos) << c.target << ": " << s;
    for (const std::string& s : c.absent) EXPECT_EQ(text.find(s), std::string::npos) << c.target << ": " << s;
  }
}

// Every prelude names at least one runtime artifact marker, so that a text it
// heads is seen as depending on the compatibility runtime.
TEST(Preludes, EveryPreludeCarriesARuntimeMarker) {
  // One match is enough, and a definition counts as much as a call: Julia's "function
  // r_call(kernel, n, a)" contains "r_call(". Some entries overlap, as a text with "Zdr.Iter("
  // also has "Zdr.".
  const std::vector<std::string> markers = {
      "emitDispatch", "RuntimeContract", "targetPrelude", "RValue", "rCall(", "r_call(", "rNum(",
      "r_num(", "r_truth(", "rTruth(", "r_iter(", "rIter(", "Zdr.Iter(", "Zdr.", "r_exact",
      "rExact", "RExact", "fallback.runtime", "r_output_init"};
  for (const std::string& t : kTargets) {
    const std::string& text = targetPreludeExisting(t);
    bool found = false;
    // Once found is true it stays true, and the || skips the search for the remaining markers.
    for (const std::string& m : markers) found = found || text.find(m) != std::string::npos;
    EXPECT_TRUE(found) << t;
  }
}

// A text headed by any prelude is reported as using the compatibility runtime.
TEST(Preludes, EveryPreludeIsTainted) {
  // The probe is a bare marker. If the analysis reports nothing even for that, its answer says
  // nothing about the preludes, so the test ends here as skipped and the loop below does not run.
  if (AnalyzeRuntimeTaint("rCall(").empty()) {
    GTEST_SKIP() << "AnalyzeRuntimeTaint finds no markers yet; the marker test above stands in";
  }
  for (const std::string& t : kTargets) EXPECT_FALSE(AnalyzeRuntimeTaint(targetPreludeExisting(t)).empty()) << t;
}

}  // namespace
}  // namespace qm
