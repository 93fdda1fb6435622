// The native fast paths: literals, index steps, the R operators, length,
// sum, a vector combined with a scalar, first assignments, expression
// statements and the dispatch of named calls with their refusals; the C++
// formatting helper compiled and run with g++ where it is installed.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "backend/codegen/assembly/generator_primitives.h"
#include "backend/codegen/native/native_fast_paths.h"
#include "backend/codegen/native/native_ordering.h"
#include "backend/codegen/targets/targets.h"
#include "prelude_run.h"

namespace qm {
namespace {
namespace native_fast_paths_test {

// Compares the target source text that the native generator functions return with literal
// expectations, mostly through tables with one row per target or call. The operands passed in are
// short marker names, so the result shows where each operand lands and how often it is read. Gen
// builds the generator state, and its native flag chooses between the native form and the runtime
// form of dispatch. Calls taking that state write declared names and helper requirements into it,
// so table rows start from a fresh one and a state is reused only where the effect of an earlier
// call is being checked. The last test goes further and compiles and runs one registered helper.
targetGen Gen(const std::string& target, bool native = true) {
  targetGen g;
  g.target = target;
  g.nativeDirect = native;
  return g;
}

// Turns a failure into text with an "ERROR: " prefix, so a table can hold refusals and successes
// in the same want column and check the refusal message word for word.
std::string Text(const Result<std::string>& r) { return r.ok() ? *r : "ERROR: " + r.error().Text(); }
std::string Opt(const std::optional<std::string>& o) { return o ? *o : "<none>"; }

const std::vector<std::string> kTargets = {"r",   "go",     "python", "rust", "c",      "cpp",  "zig",
                                           "julia", "nim", "csharp", "java", "kotlin", "swift"};

TEST(NativeLiteral, EveryKind) {
  struct Row {
    std::string target, kind, text, want;
  };
  // The kind decides the result as much as the text does: for Rust "12" as an integer stays 12,
  // while "2" as a number becomes 2.0. R's L suffix is dropped in both cases, so "12L" gives 12
  // and "2L" gives 2.0. An exponent already makes a floating-point constant, so 1e3 gains no ".0"
  // and 1E3 keeps its capital letter. Python, R and Julia keep a whole number bare.
  const std::vector<Row> rows = {
      // Each target's own null.
      {"go", "null", "", "nil"}, {"nim", "null", "", "nil"}, {"swift", "null", "", "nil"},
      {"c", "null", "", "NULL"}, {"r", "null", "", "NULL"}, {"cpp", "null", "", "nullptr"},
      {"python", "null", "", "None"}, {"rust", "null", "", "None"}, {"julia", "null", "", "nothing"},
      {"java", "null", "", "null"}, {"kotlin", "null", "", "null"}, {"csharp", "null", "", "null"},
      {"zig", "null", "", "null"}, {"other", "null", "", "null"},
      // Booleans: T, TRUE and any case of true are true; anything else false.
      {"go", "boolean", "T", "true"}, {"go", "boolean", "TRUE", "true"}, {"java", "boolean", "tRuE", "true"},
      {"go", "boolean", "yes", "false"}, {"python", "boolean", "T", "True"}, {"python", "boolean", "no", "False"},
      {"r", "boolean", "true", "TRUE"}, {"r", "boolean", "F", "FALSE"},
      // Strings are unquoted, then quoted again.
      {"go", "string", "\"a\\tb\"", "\"a\\tb\""}, {"python", "string", "'it'", "\"it\""},
      {"rust", "string", "\"x\"", "\"x\".to_string()"}, {"c", "string", "plain", "\"plain\""},
      // Numbers: integers as they are; other numbers are floating-point constants.
      {"go", "integer", "12L", "12"}, {"rust", "integer", "12", "12"},
      // Zig's native numbers are f64: a bare integer constant would be a
      // comptime integer (which refuses `/` and a var).
      {"zig", "integer", "12", "12.0"},
      {"rust", "number", "2", "2.0"}, {"kotlin", "number", "2", "2.0"}, {"go", "number", "1", "1.0"},
      {"cpp", "number", "2L", "2.0"}, {"java", "number", "3", "3.0"}, {"csharp", "number", "3", "3.0"},
      {"swift", "number", "3", "3.0"}, {"nim", "number", "3", "3.0"},
      {"python", "number", "2", "2"}, {"r", "number", "2", "2"}, {"c", "number", "2", "2.0"},
      {"julia", "number", "2", "2"}, {"zig", "number", "2", "2.0"},
      {"go", "number", "1e3", "1e3"}, {"rust", "number", "1E3", "1E3"}, {"kotlin", "double", "2.5", "2.5"},
  };
  // All rows share one assertion, so the message has to name the target, kind and text to show
  // which row failed.
  for (const Row& r : rows) {
    EXPECT_EQ(nativeLiteral(r.target, r.kind, r.text), r.want) << r.target << " " << r.kind << " " << r.text;
  }
}

TEST(NativeForms, IndexLengthAndROperators) {
  struct Row {
    std::string target, index, length, mod, pow, div;
  };
  // Indices arrive one-based, so i = 1 has to read element 0 in the targets that subtract 1, while
  // R and Julia use i without the subtraction. The remainder follows the sign of the divisor: for
  // l = -7 and r = 3, floor(l/r) is -3 and l - (-3)*3 gives 2, where a truncating remainder would
  // give -1. Python's own % and // already round down, so they need no floor call.
  const std::vector<Row> rows = {
      {"r", "b[i]", "length(v)", "(l %% r)", "(l ^ r)", "<none>"},
      {"go", "b[int(i) - 1]", "float64(len(v))", "(l - math.Floor(l/r)*r)", "math.Pow(l, r)", "math.Floor(l / r)"},
      {"python", "b[int(i) - 1]", "len(v)", "(l % r)", "(l ** r)", "(l // r)"},
      {"rust", "b[i as usize - 1]", "(v.len() as f64)",
       "((l as f64) - ((l as f64)/(r as f64)).floor()*(r as f64))", "f64::powf(l, r)", "((l as f64) / (r as f64)).floor()"},
      {"c", "b[(size_t)((int)i - 1)]", "(double)(sizeof(v) / sizeof(double))", "(l - floor(l/r)*r)", "pow(l, r)",
       "floor(l / r)"},
      {"cpp", "b[static_cast<size_t>(i - 1)]", "static_cast<double>(v.size())", "(l - std::floor(l/r)*r)",
       "std::pow(l, r)", "std::floor(l / r)"},
      {"zig", "b[int(i) - 1]", "@as(f64, @floatFromInt(v.len))", "(l - @floor(l/r)*r)", "std.math.pow(f64, l, r)",
       "std.math.floor(l / r)"},
      {"julia", "b[Int(i)]", "length(v)", "mod(l, r)", "(l ^ r)", "floor(l / r)"},
      {"nim", "b[int(i) - 1]", "float(len(v))", "floorMod(l, r)", "pow(l, r)", "floor(l / r)"},
      {"csharp", "Zdr.Index(b, (int)i - 1)", "(double)v.Length", "(l - Math.Floor(l/r)*r)", "Math.Pow(l, r)",
       "Math.Floor(l / r)"},
      {"java", "b[(int)(i - 1)]", "(double)v.length", "(l - Math.floor(l/r)*r)", "Math.pow(l, r)", "Math.floor(l / r)"},
      // Kotlin and Swift have no int(...): their own conversions.
      {"kotlin", "b[(i).toInt() - 1]", "v.size.toDouble()", "(l - Math.floor(l/r)*r)", "Math.pow(l, r)",
       "kotlin.math.floor(l / r)"},
      {"swift", "b[Int(i) - 1]", "Double(v.count)", "(l - floor(l/r)*r)", "pow(l, r)", "(l / r).rounded(.down)"},
      {"other", "<none>", "<none>", "<none>", "<none>", "<none>"},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(Opt(nativeIndexExpression(r.target, "b", "i")), r.index) << r.target;
    EXPECT_EQ(Opt(nativeLengthExpression(r.target, "v")), r.length) << r.target;
    EXPECT_EQ(Opt(nativeBinaryExpression(r.target, "%%", "l", "r")), r.mod) << r.target;
    EXPECT_EQ(Opt(nativeBinaryExpression(r.target, "**", "l", "r")), r.pow) << r.target;
    EXPECT_EQ(Opt(nativeBinaryExpression(r.target, "%/%", "l", "r")), r.div) << r.target;
    // Plus has no special form in any row; the caller is expected to fall back to the plain infix
    // text, as the dispatch table shows with (a + b).
    EXPECT_EQ(Opt(nativeBinaryExpression(r.target, "+", "l", "r")), "<none>") << r.target;
  }
  // The null pointer constant stands for an empty vector and must be recognised by its text. The
  // usual sizeof quotient would measure the pointer instead of the elements, giving 8/8 = 1 rather
  // than 0 where pointers and doubles both take 8 bytes.
  EXPECT_EQ(Opt(nativeLengthExpression("c", "(double*)0")), "0");
}

TEST(NativeForms, SumAndVectorArithmetic) {
  struct Row {
    std::string target, sum;
    bool helper;
    std::string vector;
  };
  // The helper flag is separate from the shape of the call: Nim and Python both write sum(v), but
  // only Nim brings a helper with it. In the vector column the element takes the vector's own
  // name, so the operator text v * 2 can be used unchanged in most targets; Rust iterates over
  // references and needs *v. The Go and C++ forms fill a new container, which leaves the source
  // vector as it was.
  const std::vector<Row> rows = {
      {"r", "sum(v)", false, "<none>"},
      {"python", "sum(v)", false, "[v * 2 for v in v]"},
      {"swift", "v.reduce(0, +)", false, "v.map { $0 * 2 }"},
      {"kotlin", "v.sum()", false, "v.map { it * 2 }"},
      {"nim", "sum(v)", true, "<none>"},
      {"c", "uast_sum_f64(v, sizeof(v)/sizeof(double))", true, "<none>"},
      {"go", "uastSumF64(v)", true,
       "func() []float64 { out := make([]float64, len(v)); for i, v := range v { out[i] = v * 2 }; return out }()"},
      {"cpp", "uast_sum_f64(v)", true, "[&](){ std::vector<double> out = v; for (double& v : out) v = v * 2; return out; }()"},
      {"zig", "uastSumF64(v[0..])", true, "<none>"},
      {"java", "UastHelpers.uast_sum_f64(v)", true, "java.util.Arrays.stream(v).map(v -> v * 2).toArray()"},
      {"rust", "uast_sum_f64(&v)", true, "v.iter().map(|v| *v * 2).collect::<Vec<f64>>()"},
      {"csharp", "uast_sum_f64(v)", true, "v.Select(v => v * 2).ToArray()"},
      {"other", "", false, "<none>"},
  };
  for (const Row& r : rows) {
    // A target without a sum reports an empty Expression rather than an absent optional, which is
    // why the unknown target's row holds "" in that column.
    NativeSum sum = nativeSumExpression(r.target, "v");
    EXPECT_EQ(sum.Expression, r.sum) << r.target;
    EXPECT_EQ(!sum.Helper.empty(), r.helper) << r.target;
    // The helper is source text to be placed before other source, so it has to end its own last
    // line; without the newline the text after it would continue that line.
    if (r.helper) EXPECT_TRUE(sum.Helper.ends_with("\n")) << r.target;
    EXPECT_EQ(Opt(directVectorBinary(r.target, "v", "2", "*")), r.vector) << r.target;
  }
}

TEST(NativeForms, AssignmentAndExpressionStatements) {
  struct Row {
    std::string target, first, again;
  };
  const std::vector<Row> rows = {
      {"r", "x = 1", "x = 1;"},           {"go", "x := 1", "x = 1;"},
      {"python", "x = 1", "x = 1"},        {"rust", "let mut x = 1;", "x = 1;"},
      {"c", "double x = 1;", "x = 1;"},    {"cpp", "auto x = 1;", "x = 1;"},
      {"zig", "var x = 1;", "x = 1;"},     {"julia", "x = 1", "x = 1"},
      {"nim", "var x = 1", "x = 1"},       {"csharp", "var x = 1;", "x = 1;"},
      {"java", "var x = 1;", "x = 1;"},    {"kotlin", "var x = 1", "x = 1"},
      {"swift", "var x = 1", "x = 1"},     {"other", "x = 1", "x = 1;"},
  };
  // Both calls use the same state on purpose. The first finds x undeclared, writes the declaring
  // form and records the name; the second finds the record and writes a plain assignment. In Go,
  // for example, a second x := 1 in the same scope would not compile, because := must introduce at
  // least one new name.
  for (const Row& r : rows) {
    targetGen g = Gen(r.target);
    EXPECT_EQ(nativeAssignment(g, "x", "1"), r.first) << r.target;
    EXPECT_EQ(nativeAssignment(g, "x", "1"), r.again) << r.target;
    EXPECT_TRUE(g.declared.back().contains("x"));
  }
  // A name an outer scope declares is re-assigned, not declared again.
  targetGen nested = Gen("go");
  // The declared list is a stack of scopes with the innermost last, so this is an empty block
  // inside a scope that knows x. The lookup has to search outwards: x := 2 here would create a
  // second x that hides the outer one, and the outer value would stay unchanged after the block.
  // The inner scope must not record the name either, since nothing was declared in it.
  nested.declared = {{"x"}, {}};
  EXPECT_EQ(nativeAssignment(nested, "x", "2"), "x = 2;");
  EXPECT_FALSE(nested.declared.back().contains("x"));

  // The value flag is true in the rows with arithmetic and false in the rows with calls. It
  // matters where a target accepts a call as a statement but not a bare value.
  struct Stmt {
    std::string target, e;
    bool value;
    std::string want;
  };
  // A semicolon already present is not doubled, as the C++ row shows. Java and C# do not allow x +
  // 1 as a statement, so the value goes into a throwaway variable. Zig rejects an ignored result,
  // so an ordinary call is assigned to the underscore, while the output call uastWrite stands
  // alone; Go makes the same distinction between f and fmt.Println.
  const std::vector<Stmt> stmts = {
      {"c", "f(x)", false, "f(x);"}, {"cpp", "f(x);", false, "f(x);"}, {"rust", "x + 1", true, "x + 1;"},
      {"go", "fmt.Println(x)", false, "fmt.Println(x);"}, {"go", "f(x)", false, "_ = f(x)"},
      {"zig", "uastWrite(x)", false, "uastWrite(x);"}, {"zig", "f(x)", false, "_ = f(x);"},
      {"java", "f(x)", false, "f(x);"}, {"java", "x + 1", true, "Object __zdo_discard_1 = x + 1;"},
      {"csharp", "x + 1", true, "object __zdo_discard_1 = x + 1;"}, {"csharp", "f(x)", false, "f(x);"},
      {"python", "x + 1", true, "x + 1"}, {"kotlin", "f(x)", false, "f(x)"}, {"other", "f(x)", false, "f(x)"},
      // Nim refuses a value left unused; its program functions are discardable.
      {"nim", "(i + 1.0)", true, "discard (i + 1.0)"}, {"nim", "f(x)", false, "f(x)"},
  };
  for (const Stmt& s : stmts) {
    // A new state for each row keeps the throwaway name at number 1, whatever rows come before it.
    targetGen g = Gen(s.target);
    EXPECT_EQ(nativeExpressionStatement(g, s.e, s.value), s.want) << s.target << " " << s.e;
  }
}

TEST(NativeDispatch, FastPathsAndRefusals) {
  struct Row {
    std::string target, name;
    std::vector<std::string> args;
    std::string want;
  };
  // The arguments are finished target text and are inserted as they stand. Some results are built
  // from other forms: the C mean joins the sum call and the length quotient, and b[i, j] first
  // becomes b[int(i) - 1], which is then the base for the step with j. A base without any index is
  // an arity refusal. The C++ row in capitals shows that the name is matched without regard to
  // case, and the refusal for frobnicate shows that the native_symbol_ prefix is removed before
  // the name is reported.
  const std::vector<Row> rows = {
      // Binary operators: native forms, the general infix form.
      {"go", "__binary_+", {"a", "b"}, "(a + b)"},
      {"go", "__binary_%%", {"a", "b"}, "(a - math.Floor(a/b)*b)"},
      {"r", "__binary_%/%", {"a", "b"}, "(a %/% b)"},
      {"r", "__binary_**", {"a", "b"}, "(a ^ b)"},
      {"other", "__binary_**", {"a", "b"}, "ERROR: DIRECT_NATIVE_UNAVAILABLE: exponentiation requires a target math contract"},
      {"csharp", "__binary_+", {"x", "y"}, "(x + y)"},
      {"csharp", "__binary_==", {"x", "y"}, "(x == y)"},
      {"csharp", "__binary_&&", {"x", "y"}, "(x && y)"},
      {"csharp", "__binary_%/%", {"x", "y"}, "Math.Floor(x / y)"},
      {"csharp", "__binary_%%", {"x", "y"}, "(x - Math.Floor(x/y)*y)"},
      {"csharp", "__binary_**", {"x", "y"}, "Math.Pow(x, y)"},
      {"csharp", "__binary_%", {"x", "y"}, "(x % y)"},
      // Length and sum.
      {"go", "length", {"v"}, "float64(len(v))"},
      {"swift", "sum", {"v"}, "v.reduce(0, +)"},
      // A mean is the sum over the count; R keeps its own.
      {"c", "mean", {"v"}, "(uast_sum_f64(v, sizeof(v)/sizeof(double)) / (double)(sizeof(v) / sizeof(double)))"},
      {"python", "mean", {"v"}, "(sum(v) / len(v))"},
      {"go", "mean", {"v"}, "(uastSumF64(v) / float64(len(v)))"},
      {"rust", "mean", {"v"}, "(uast_sum_f64(&v) / (v.len() as f64))"},
      {"r", "mean", {"v"}, "mean(v)"},
      // Element access: one step per index.
      {"python", "[", {"b", "i", "j"}, "b[int(i) - 1][int(j) - 1]"},
      {"go", "[[", {"b"}, "ERROR: DIRECT_NATIVE_UNAVAILABLE: index arity"},
      {"other", "[", {"b", "i"}, "ERROR: DIRECT_NATIVE_UNAVAILABLE: index representation for target \"other\""},
      // C# and C++ special forms.
      {"csharp", "sort.Slice", {"xs", "less"}, "Zdr.SortSlice(xs, less)"},
      {"csharp", "Slice", {"xs", "less"}, "Zdr.SortSlice(xs, less)"},
      {"csharp", "__member_get", {"o", "\"f\""}, "Zdr.Member(o, \"f\")"},
      {"csharp", "__member_set", {"o", "\"f\"", "v"}, "Zdr.SetMember(o, \"f\", v)"},
      {"cpp", "fmt.Sprintf", {"\"%d\"", "xs"}, "uast_fmt_sprintf(\"%d\", xs)"},
      {"cpp", "FMT.SPRINTF", {"\"%d\"", "xs"}, "uast_fmt_sprintf(\"%d\", xs)"},
      // Without a contract: refused, naming the call as it stands.
      {"go", "native_symbol_frobnicate", {"a", "b"},
       "ERROR: DIRECT_NATIVE_UNAVAILABLE: call \"frobnicate\" has no native contract for target \"go\" (arguments: a, b)"},
      {"other", "c", {"1", "2"},
       "ERROR: DIRECT_NATIVE_UNAVAILABLE: call \"c\" has no native contract for target \"other\" (arguments: 1, 2)"},
  };
  for (const Row& r : rows) {
    // Dispatch may add helper requirements to the state, so sharing one between rows would let one
    // target's helpers build up under another.
    targetGen g = Gen(r.target);
    EXPECT_EQ(Text(nativeDispatch(g, r.name, r.args)), r.want) << r.target << " " << r.name;
  }
}

TEST(NativeDispatch, HelpersAreRegisteredOnce) {
  targetGen cpp = Gen("cpp");
  // The two calls differ in both arguments, so the single entry expected below shows that a helper
  // is registered by its own identifier and not once per distinct call.
  ASSERT_TRUE(nativeDispatch(cpp, "fmt.Sprintf", {"f", "v"}).ok());
  ASSERT_TRUE(nativeDispatch(cpp, "fmt.Sprintf", {"g", "w"}).ok());
  EXPECT_EQ(cpp.helperRequirements, std::vector<std::string>{"helper.native.cpp.fmt_sprintf.v1"});
  // One or three arguments take no fast path.
  targetGen other = Gen("cpp");
  // A refused call must also leave no trace: a helper registered before the refusal would put
  // unused code into the program. The empty list after both calls checks this.
  EXPECT_FALSE(nativeDispatch(other, "fmt.Sprintf", {"f"}).ok());
  EXPECT_FALSE(nativeDispatch(other, "fmt.Sprintf", {"f", "a", "b"}).ok());
  EXPECT_TRUE(other.helperRequirements.empty());

  targetGen c = Gen("c");
  ASSERT_TRUE(nativeDispatch(c, "sum", {"xs"}).ok());
  ASSERT_TRUE(nativeDispatch(c, "sum", {"ys"}).ok());
  EXPECT_EQ(c.helperRequirements, std::vector<std::string>{"helper.native.sum"});
  // Swift's reduce is part of its standard library, so the same sum operation that needs a helper
  // in C registers nothing here.
  targetGen swift = Gen("swift");
  ASSERT_TRUE(nativeDispatch(swift, "sum", {"xs"}).ok());
  EXPECT_TRUE(swift.helperRequirements.empty());
}

TEST(NativeDispatch, RuntimeForm) {
  // The special forms come first in both forms; then the runtime call.
  targetGen cs = Gen("csharp", false);
  EXPECT_EQ(Text(nativeDispatch(cs, "__member_get", {"o", "m"})), "Zdr.Member(o, m)");
  // The name println is mapped to print before the call is written. The kernel name is taken from
  // dispatchKernel, so the expectation follows that mapping instead of repeating its value.
  EXPECT_EQ(Text(nativeDispatch(cs, "println", {"x"})),
            "Zdr.Call(\"" + dispatchKernel("print") + "\", \"print\", new object[]{x})");
  targetGen py = Gen("python", false);
  // The same unknown name that the native form refuses is passed on here: the runtime form writes
  // a call by name and leaves the lookup to the runtime.
  EXPECT_EQ(Text(nativeDispatch(py, "native_symbol_frobnicate", {"x"})), "r_call(\"runtime\", \"frobnicate\", [x])");
  EXPECT_EQ(Text(dispatch(py, "__binary_+", {"a", "b"})), "r_call(\"arithmetic\", \"__binary_+\", [a, b])");
  // The remainder of the runtime forms reads each operand twice; a Rust
  // call moves a runtime value, so every read there is a clone (a second
  // bare read did not compile: use of moved value).
  targetGen rs = Gen("rust", false);
  const std::string remainder = Text(nativeDispatch(rs, "__binary_%", {"lhs", "rhs"}));
  // The operands have three-letter names because the loop counts plain substring matches; a
  // one-letter name could also match inside other words of the generated text and spoil the count.
  for (const std::string name : {"lhs", "rhs"}) {
    std::size_t reads = 0;
    std::size_t clones = 0;
    for (std::size_t at = remainder.find(name); at != std::string::npos; at = remainder.find(name, at + 1)) {
      ++reads;
      // The text after the name must be the nine characters of ").clone()", so the operand is
      // expected in brackets as (lhs).clone(). A name at the very end of the text is still a valid
      // position for compare and simply does not match.
      if (remainder.compare(at + name.size(), 9, ").clone()") == 0) ++clones;
    }
    // The count of two is checked first, because comparing clones with reads alone would also pass
    // if the operand never appeared and both were 0.
    EXPECT_EQ(reads, 2u) << remainder;
    EXPECT_EQ(clones, reads) << remainder;
  }
  // dispatch in the native form is nativeDispatch.
  targetGen go = Gen("go");
  EXPECT_EQ(Text(dispatch(go, "__binary_-", {"a", "b"})), "(a - b)");
}

// The format operation in the runtime forms: the format constant is read
// out of the runtime text holding it, a whole-number conversion reads an
// exact integer's own value (read as a float, a 64-bit integer above 2^53
// loses its last digits), a float conversion the runtime's number and a
// text conversion its text, and the formatted text is a runtime text again.
// A runtime without the operation refuses it by name.
TEST(NativeDispatch, RuntimeFormat) {
  struct Row {
    std::string target, format;
    std::vector<std::string> wanted;  // parts of the text, in order
  };
  // The format column holds the constant as the target's runtime form writes it: Rust wraps it in
  // RValue::Str and Nim in rStr, while the others pass a bare quoted string. Only fragments are
  // expected, so the code around the readers can change without breaking a row.
  const std::vector<Row> rows = {
      {"go", "\"%d|%5.1f|%s\"", {"fmt.Sprintf(\"%d|%5.1f|%s\"", "uastRuntimeWhole(n)", "rNum(x)", "rText(s)"}},
      {"rust", "RValue::Str(\"%d|%5.1f|%s\".to_string())",
       {"RValue::Str(format!(", "uast_runtime_whole(&(n))", "r_num(&(x))", "uast_runtime_text(&(s))"}},
      {"java", "\"%d|%5.1f|%s\"", {"UastRuntimeValue.whole(n)", "Zdr.num(x)", "Zdr.text(s)"}},
      {"kotlin", "\"%d|%5.1f|%s\"", {"uastRuntimeWhole(n)", "rNum(x)", "rText(s)"}},
      {"csharp", "\"%d|%5.1f|%s\"", {"UastRuntimeWhole(n)", "Zdr.Num(x)", "Zdr.Text(s)"}},
      {"nim", "rStr(\"%d|%5.1f|%s\")", {"rStr(", "uastRuntimeWhole(n)", "rNumber(x)", "rFormat(s)"}},
      {"python", "\"%d|%5.1f|%s\"",
       {"\"%d|%5.1f|%s\" % (", "int(uast_runtime_whole(n))", "float(uast_runtime_real(x))",
        "uast_text(uast_runtime_one(s))"}},
  };
  for (const Row& r : rows) {
    targetGen g = Gen(r.target, false);
    const std::string text = Text(nativeDispatch(g, "sprintf", {r.format, "n", "x", "s"}));
    // The search position moves past each part once it is found, so the parts must appear in
    // order: the reader of n before that of x, and that before the reader of s. Searching from the
    // start each time would accept swapped arguments.
    std::size_t at = 0;
    for (const std::string& part : r.wanted) {
      const std::size_t found = text.find(part, at);
      // This has to stop the test, since adding the part's length to npos would wrap round and let
      // the next search start at a meaningless position.
      ASSERT_NE(found, std::string::npos) << r.target << ": " << part << " in " << text;
      at = found + part.size();
    }
    // The list is searched rather than compared whole, so other helpers may be registered beside
    // the readers.
    EXPECT_NE(std::find(g.helperRequirements.begin(), g.helperRequirements.end(), "helper.runtime.format.readers"),
              g.helperRequirements.end())
        << r.target;
  }
  // A format that is no constant and a count of values the format does
  // not take are refused; so is the operation on a runtime without it.
  targetGen go = Gen("go", false);
  // The argument f has no quotes and is therefore a variable, whose conversions cannot be known
  // while the code is generated.
  EXPECT_NE(Text(nativeDispatch(go, "sprintf", {"f", "n"})).find("no constant text"), std::string::npos);
  EXPECT_NE(Text(nativeDispatch(go, "sprintf", {"\"%d %d\"", "n"})).find("takes 2 values, 1 are given"),
            std::string::npos);
  targetGen zig = Gen("zig", false);
  // This refusal has no DIRECT_NATIVE_UNAVAILABLE prefix; in these tests that prefix belongs to
  // the native form.
  EXPECT_EQ(Text(nativeDispatch(zig, "sprintf", {"\"%d\"", "n"})),
            "ERROR: target zig runtime has no format operation (sprintf)");
}

// R's paste over one vector and a single value, separated and collapsed,
// as each target writes it, with the helpers it registers in order; more
// than one vector is refused where a target maps one, and every form is
// refused where it has none.
TEST(NativePasteEach, EachTargetsForm) {
  struct Row {
    std::string target;
    bool collapsed;
    std::string want;
    std::vector<std::string> helpers;
  };
  // For xs holding 1 and 2 the pieces are n-1 and n-2, and collapsing with a comma gives n-1,n-2.
  // Where the separator is written as an ordinary piece between the two values, the paste helper
  // gets an empty separator of its own. Java's names show one counter shared by all temporaries:
  // the element takes 1 and the index 2. Refused rows list helpers too, because C, Zig, Julia and
  // Swift have registered some by the time they refuse, while R has registered none.
  const std::vector<Row> rows = {
      {"python", false, "uast_paste_each(\"-\", \"n\", xs)", {"helper.native.paste", "helper.native.paste_each"}},
      {"python",
       true,
       "(\",\").join(uast_paste_each(\"-\", \"n\", xs))",
       {"helper.native.paste", "helper.native.paste_each"}},
      {"go", false, "uastPasteEach(\"-\", \"n\", xs)", {"helper.native.paste", "helper.native.paste_each"}},
      {"go",
       true,
       "uastCollapse(\",\", uastPasteEach(\"-\", \"n\", xs))",
       {"helper.native.paste", "helper.native.paste_each"}},
      {"rust",
       false,
       "(xs).iter().map(|__zdo_element_1| format!(\"{}{}{}\", \"n\", \"-\", __zdo_element_1)).collect::<Vec<String>>()",
       {}},
      {"rust",
       true,
       "(xs).iter().map(|__zdo_element_1| format!(\"{}{}{}\", \"n\", \"-\", "
       "__zdo_element_1)).collect::<Vec<String>>().join(format!(\"{}\", \",\").as_str())",
       {}},
      {"java",
       false,
       "java.util.stream.IntStream.range(0, (xs).length).mapToObj(__zdo_index_2 -> { var __zdo_element_1 = "
       "(xs)[__zdo_index_2]; return UastText.paste(\"\", \"n\", \"-\", __zdo_element_1); }).toArray(String[]::new)",
       {"helper.native.paste"}},
      {"java",
       true,
       "String.join(\",\", java.util.stream.IntStream.range(0, (xs).length).mapToObj(__zdo_index_2 -> { var "
       "__zdo_element_1 = (xs)[__zdo_index_2]; return UastText.paste(\"\", \"n\", \"-\", __zdo_element_1); "
       "}).toArray(String[]::new))",
       {"helper.native.paste"}},
      {"kotlin",
       false,
       "(xs).map { __zdo_element_1 -> uastPaste(\"\", \"n\", \"-\", __zdo_element_1) }",
       {"helper.native.paste"}},
      {"kotlin",
       true,
       "(xs).map { __zdo_element_1 -> uastPaste(\"\", \"n\", \"-\", __zdo_element_1) }.joinToString(\",\")",
       {"helper.native.paste"}},
      {"csharp",
       false,
       "System.Linq.Enumerable.ToArray(System.Linq.Enumerable.Select(xs, __zdo_element_1 => (object)UastPaste(\"\", "
       "\"n\", \"-\", __zdo_element_1)))",
       {"helper.native.paste"}},
      {"csharp",
       true,
       "string.Join(\",\", System.Linq.Enumerable.ToArray(System.Linq.Enumerable.Select(xs, __zdo_element_1 => "
       "(object)UastPaste(\"\", \"n\", \"-\", __zdo_element_1))))",
       {"helper.native.paste"}},
      {"cpp",
       false,
       "[&] { std::vector<std::string> out; for (const auto& __zdo_element_1 : xs) "
       "out.push_back(uast_paste(std::string(), \"n\", \"-\", __zdo_element_1)); return out; }()",
       {"helper.native.paste"}},
      {"cpp",
       true,
       "uast_collapse(\",\", [&] { std::vector<std::string> out; for (const auto& __zdo_element_1 : xs) "
       "out.push_back(uast_paste(std::string(), \"n\", \"-\", __zdo_element_1)); return out; }())",
       {"helper.native.paste", "helper.native.collapse"}},
      {"nim",
       false,
       "mapIt(xs, (uastText(\"n\") & uastText(\"-\") & uastText(it)))",
       {"helper.native.paste", "helper.native.import_sequtils"}},
      {"nim",
       true,
       "join(mapIt(xs, (uastText(\"n\") & uastText(\"-\") & uastText(it))), \",\")",
       {"helper.native.paste", "helper.native.import_sequtils", "helper.native.import_strutils"}},
      {"c",
       false,
       "ERROR: DIRECT_NATIVE_UNAVAILABLE: target c has no native form of paste over vectors or with sep or collapse",
       {"helper.native.text", "helper.native.paste"}},
      {"zig",
       false,
       "ERROR: DIRECT_NATIVE_UNAVAILABLE: target zig has no native form of paste over vectors or with sep or collapse",
       {"helper.native.paste"}},
      {"r",
       false,
       "ERROR: DIRECT_NATIVE_UNAVAILABLE: target r has no native form of paste over vectors or with sep or collapse",
       {}},
      {"julia",
       false,
       "ERROR: DIRECT_NATIVE_UNAVAILABLE: target julia has no native form of paste over vectors or with sep or "
       "collapse",
       {"helper.native.paste"}},
      {"swift",
       false,
       "ERROR: DIRECT_NATIVE_UNAVAILABLE: target swift has no native form of paste over vectors or with sep or "
       "collapse",
       {"helper.native.paste"}},
  };
  for (const Row& row : rows) {
    // Several targets have two rows and each row has two checks, so the trace names the target and
    // the collapsed variant for both.
    SCOPED_TRACE(row.target + (row.collapsed ? " collapsed" : ""));
    targetGen g = Gen(row.target);
    // The collapse text is target source, so it carries its own quotes. An absent value means the
    // result stays a vector of strings, which differs from collapsing with an empty string.
    const std::optional<std::string> collapse = row.collapsed ? std::optional<std::string>("\",\"") : std::nullopt;
    // The two flags run parallel to the two arguments and mark which of them is a vector: "n" is a
    // single value repeated for every element, and xs is the one that is walked.
    EXPECT_EQ(Text(nativePasteEach(g, "\"-\"", {"\"n\"", "xs"}, {false, true}, collapse)), row.want);
    EXPECT_EQ(g.helperRequirements, row.helpers);
  }
  // These are the targets that write the mapping inline, with one element variable over one
  // vector; a second vector would need to be walked in step with the first.
  for (const std::string target : {"rust", "java", "kotlin", "csharp", "cpp", "nim"}) {
    targetGen g = Gen(target);
    EXPECT_EQ(
        Text(nativePasteEach(g, "\"-\"", {"xs", "ys"}, {true, true}, std::nullopt)),
        "ERROR: DIRECT_NATIVE_UNAVAILABLE: target " + target + " has no native form of paste over more than one vector")
        << target;
  }
}

// The base class supplies dir_, the scratch directory in which the source file and the built
// program are placed.
class FmtSprintfRun : public testutil::ScratchDirTest {};

// The C++ formatting helper over its behaviours: %%, flags and widths
// skipped, %q, a conversion without a value, a trailing %, and the value
// kinds it names.
TEST_F(FmtSprintfRun, Behaviour) {
  const std::string gxx = testutil::FindTool("g++");
  if (gxx.empty()) GTEST_SKIP() << "g++ not installed; fmt.Sprintf helper not compiled";
  // The helper the C++ descriptor registers for a two-argument fmt.Sprintf.
  std::string program;
  // The helper is taken from the same descriptor that describes the named calls, so the text
  // compiled here cannot drift away from a copy kept in the test.
  for (const targets::NamedCallForm& call : targets::targetDescriptor(LanguageId::Cpp).nativeCalls.named) {
    if (call.name == "fmt.Sprintf" && call.arity == 2) program = std::string(call.helper);
  }
  // If no entry matched, program is still empty and the test stops here, with a clearer cause than
  // a compiler error about an undeclared function.
  ASSERT_NE(program.find("uast_fmt_sprintf("), std::string::npos);
  // The appended part includes only iostream, so the helper has to bring the headers for std::any,
  // std::vector and std::string itself. It must also end with a newline, because the include
  // directive needs a line of its own. The raw string keeps each backslash as written, and every
  // output line is a label, a tab and the formatted text.
  program += R"cpp(#include <iostream>
int main() {
    using V = std::vector<std::any>;
    std::cout << "percent\t" << uast_fmt_sprintf("100%% sure", V{}) << "\n";
    std::cout << "int\t" << uast_fmt_sprintf("n=%d!", V{42}) << "\n";
    std::cout << "width\t" << uast_fmt_sprintf("[%-08.3f]", V{1.5}) << "\n";
    std::cout << "quoted\t" << uast_fmt_sprintf("%q", V{std::string("a\"b\\c")}) << "\n";
    std::cout << "missing\t" << uast_fmt_sprintf("%s and %d", V{std::string("one")}) << "\n";
    std::cout << "trailing\t" << uast_fmt_sprintf("50%", V{1}) << "\n";
    std::cout << "noletter\t" << uast_fmt_sprintf("x %5", V{1}) << "\n";
    std::cout << "kinds\t" << uast_fmt_sprintf("%v %v %v %v %v", V{true, (const char*)"cs", 7LL, 2u, 'c'}) << "\n";
}
)cpp";
  // The stream is a temporary that is destroyed at the end of this statement, which flushes and
  // closes the file before g++ reads it.
  std::ofstream(dir_ / "fmt.cpp") << program;
  // C++17 is the first standard with std::any, which carries the values to the helper.
  const ProcessOutcome built = testutil::RunIn(dir_, gxx, {"-std=c++17", "-o", "fmt", "fmt.cpp"});
  ASSERT_TRUE(built.success()) << built.output;
  const ProcessOutcome run = testutil::RunIn(dir_, (dir_ / "fmt").string(), {});
  ASSERT_TRUE(run.success()) << run.output;
  // Flags, width and precision are skipped, so %-08.3f with 1.5 prints six decimals and no
  // padding. Quoting escapes both the quote and the backslash. In "%s and %d" with one value the
  // second conversion becomes %!d, and in "x %5" the text ends before a conversion letter, so it
  // is kept as it stands. The last kind is a char, which the helper does not name and therefore
  // prints as <unsupported>.
  testutil::ExpectLabels(run.output, std::vector<testutil::Expect>{
      {"percent", "100% sure"},
      {"int", "n=42!"},
      {"width", "[1.500000]"},
      {"quoted", "\"a\\\"b\\\\c\""},
      {"missing", "one and %!d"},
      {"trailing", "50%"},
      {"noletter", "x %5"},
      {"kinds", "true cs 7 2 <unsupported>"},
  });
}

}  // namespace native_fast_paths_test
}  // namespace
}  // namespace qm
