// Operation emission: the canonical operator table, canonical operation
// nodes, the direct native calls of every target, and exact typed integer
// operations in both forms with their refusals.
#include <gtest/gtest.h>

#include <algorithm>

#include <memory>
#include <string>
#include <vector>

#include "backend/codegen/native/expression_emission.h"
#include "backend/codegen/native/operation_emission.h"
#include "support/format.h"
#include "emission_graph.h"

namespace qm {
namespace {

using testgen::EmissionGraph;

targetGen Gen(const std::string& target, bool native) {
  targetGen g;
  g.target = target;
  g.nativeDirect = native;
  return g;
}

TEST(OperationEmission, CanonicalOperator) {
  EXPECT_EQ(canonicalOperationOperator(" + ", "subtract"), " + ");
  EXPECT_EQ(canonicalOperationOperator("", " Logical_And "), "&&");
  EXPECT_EQ(canonicalOperationOperator("", "remainder"), "%%");
  EXPECT_EQ(canonicalOperationOperator("", "floor_divide"), "%/%");
  EXPECT_EQ(canonicalOperationOperator("", "numeric.power"), "**");
  EXPECT_EQ(canonicalOperationOperator("", "shift_right"), ">>");
  EXPECT_EQ(canonicalOperationOperator("", "concatenate"), "");
  EXPECT_EQ(canonicalOperationOperator("", ""), "");
}

// A canonical operation node named only by its semantic operation.
int64_t Canonical(EmissionGraph& e, const std::string& semantic, const std::vector<int64_t>& operands) {
  int64_t id = e.Node("expression", "", [&](universalOperationRecord& o) { o.Semantics.Operation = semantic; });
  for (int64_t x : operands) e.Rel(id, "data.operand", x);
  return id;
}

TEST(OperationEmission, CanonicalOperations) {
  struct Row {
    std::string name, target;
    bool native;
    std::string semantic;
    int operands;
    std::string want;  // "-" for not handled
  };
  for (const Row& r : std::vector<Row>{
           {"identity", "go", true, "identity", 1, "a"},
           {"negation", "go", true, "negate", 1, "(-a)"},
           {"not on python", "python", true, "logical_not", 1, "(not a)"},
           {"not on c", "c", false, "logical_not", 1, "(!a)"},
           {"exclusive or of one operand", "go", true, "bit_xor", 1, "-"},
           {"conjunction spelled as a word", "python", true, " Logical_And ", 2, "(a and b)"},
           {"disjunction", "cpp", true, "logical_or", 2, "(a || b)"},
           {"three operands", "go", true, "add", 3, "-"},
           {"no operator", "go", true, "frobnicate", 2, "-"},
       }) {
    EmissionGraph e;
    std::vector<int64_t> ops;
    for (int i = 0; i < r.operands; ++i) ops.push_back(e.Id(std::string(1, static_cast<char>('a' + i))));
    const int64_t id = Canonical(e, r.semantic, ops);
    targetGen g = Gen(r.target, r.native);
    Result<std::optional<std::string>> got = uastCanonicalOperationExpression(g, e.graph(), id);
    ASSERT_TRUE(got.ok()) << r.name << ": " << got.error().Text();
    EXPECT_EQ(got->value_or("-"), r.want) << r.name;
  }
  // A failing operand lookup is returned.
  EmissionGraph e;
  const int64_t id = e.Node("expression", "", [](universalOperationRecord& o) { o.Operator = "+"; });
  e.RelText(id, "data.operand", "type", "3");
  targetGen g = Gen("go", true);
  Result<std::optional<std::string>> got = uastCanonicalOperationExpression(g, e.graph(), id);
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error().Text(), "relation \"data.operand\" from node 1 does not target a node");
}

// A bitwise operator over untyped numbers: a double has no bits, and the
// runtimes read `&` and `|` as R's logical operators, so every form but
// Python's native one refuses (an R program's `&` and `|` are logical).
TEST(OperationEmission, BitwiseOperatorsOverUntypedNumbers) {
  struct Row {
    std::string name, target, source;
    bool native;
    std::string semantic;
    std::string want;  // the text, or the start of the refusal
  };
  for (const Row& r : std::vector<Row>{
           {"python keeps integers", "python", "python", true, "bit_and", "(a & b)"},
           {"python shift", "python", "c", true, "shift_left", "(a << b)"},
           {"go native and", "go", "c", true, "bit_and", "DIRECT_NATIVE_UNAVAILABLE: target go holds native numbers"},
           {"java native or", "java", "python", true, "bit_or", "DIRECT_NATIVE_UNAVAILABLE: target java holds"},
           {"nim native xor", "nim", "python", true, "bit_xor", "DIRECT_NATIVE_UNAVAILABLE: target nim holds"},
           {"c native shift", "c", "c", true, "shift_right", "DIRECT_NATIVE_UNAVAILABLE: target c holds"},
           {"go runtime and", "go", "c", false, "bit_and", "target go runtime has no bitwise operator &"},
           {"kotlin runtime shift", "kotlin", "python", false, "shift_left", "target kotlin runtime has no bitwise"},
           {"r program's and is logical", "go", "r", false, "bit_and", "rCall(\"logical\", \"__binary_&\""},
           {"r program's xor is refused", "go", "r", false, "bit_xor", "target go runtime has no bitwise operator ^"},
       }) {
    EmissionGraph e;
    e.doc().Origin.SourceLanguage = r.source;
    const int64_t id = Canonical(e, r.semantic, {e.Id("a"), e.Id("b")});
    targetGen g = Gen(r.target, r.native);
    Result<std::optional<std::string>> got = uastCanonicalOperationExpression(g, e.graph(), id);
    const std::string text = got.ok() ? got->value_or("-") : got.error().Text();
    EXPECT_TRUE(text.starts_with(r.want)) << r.name << ": " << text;
  }
}

TEST(OperationEmission, DirectNativeCallsByTarget) {
  struct Row {
    std::string target, name;
    std::vector<std::string> args;
    std::string want;
  };
  for (const Row& r : std::vector<Row>{
           // Names: the qualifier and the native symbol prefix go, case does not matter.
           {"go", "base.Println", {"x"}, "fmt.Println(x)"},
           {"nim", "base.Println", {"x"}, "echo x"},
           {"python", "native_symbol_PRINT", {"x", "y"}, "print(x, y)"},
           {"c", "print", {"a", "b"}, "printf(\"%g %g\\n\", (double)(a), (double)(b))"},
           // R's cat: the same values, one blank between two, and no line end.
           {"c", "cat", {"\"total\"", "t"}, "printf(\"%s %g\", \"total\", (double)(t))"},
           {"c", "cat", {}, "printf(\"%s\", \"\")"},
           {"r", "cat", {"a", "b"}, "cat(a, b)"},
           {"go", "cat", {"a"}, "fmt.Print(a)"},
           {"go", "cat", {"a", "b", "c"}, "fmt.Print(a, \" \", b, \" \", c)"},
           {"python", "cat", {"a", "b"}, "print(a, b, end=\"\")"},
           {"swift", "cat", {"a", "b"}, "print(a, b, terminator: \"\")"},
           {"cpp", "cat", {"a", "b"}, "uast_cat(a, b)"},
           {"rust", "cat", {"a"}, "print!(\"{}\", a);"},
           {"rust", "cat", {"a", "b"}, "print!(\"{} {}\", a, b);"},
           {"java", "cat", {"a"}, "System.out.print(a)"},
           {"java", "cat", {"a", "b"}, "System.out.print((a) + \" \" + (b))"},
           {"kotlin", "cat", {"a"}, "print(a)"},
           {"kotlin", "cat", {"a", "b"}, "print(listOf(a, b).joinToString(\" \"))"},
           {"csharp", "cat", {"a"}, "Console.Write(a)"},
           {"csharp", "cat", {"a", "b"}, "Console.Write(string.Join(\" \", new object[]{a, b}))"},
           {"nim", "cat", {"a"}, "stdout.write a"},
           {"nim", "cat", {"a", "b"}, "stdout.write a, \" \", b"},
           {"julia", "cat", {"a", "b"}, "print(a, \" \", b)"},
           {"zig", "cat", {"a"}, "uastWrite(uastPaste(.{a}))"},
           {"c", "print", {}, "printf(\"\\n\")"},
           {"cpp", "print", {"a"}, "uast_print(a)"},
           {"zig", "show", {"a"}, "uastWrite(uastPaste(.{a, \"\\n\"}))"},
           {"java", "print", {"a"}, "System.out.println(a)"},
           {"rust", "print", {"a"}, "println!(\"{:?}\", a);"},
           // A text prints as its characters, not quoted.
           {"rust", "print", {"\"a b\".to_string()", "x"}, "println!(\"{} {:?}\", \"a b\".to_string(), x);"},
           {"rust", "print", {"format!(\"{}{}\", a, b)"}, "println!(\"{}\", format!(\"{}{}\", a, b));"},
           {"julia", "print", {"a"}, "println(a)"},
           {"swift", "print", {"a"}, "print(a)"},
           {"csharp", "print", {"a"}, "Console.WriteLine(a)"},
           {"kotlin", "print", {"a"}, "println(a)"},
           {"r", "print", {"a"}, "print(a)"},
           // The combine function.
           {"c", "c", {}, "((double*)0)"},
           {"c", "c", {"1", "\"x\""}, ""},
           {"c", "c", {"1", "2"}, "(double[]){1, 2}"},
           {"go", "c", {"1", " nil "}, "[]any{1,  nil }"},
           {"go", "c", {"1", "true"}, "[]any{1, true}"},
           {"go", "c", {"1", "2"}, "[]float64{1, 2}"},
           {"cpp", "c", {"1"}, "std::vector<double>{1}"},
           {"cpp", "c", {"\"a\"", "\"b\""}, "std::vector<std::string>{\"a\", \"b\"}"},
           {"cpp", "c", {"\"a\"", "1"}, "std::vector<RValue>{\"a\", 1}"},
           {"nim", "c", {"1"}, "@[1]"},
           {"zig", "c", {"1"}, "[_]f64{1}"},
           {"java", "c", {"1"}, "new double[]{1}"},
           {"rust", "c", {"1"}, "vec![1]"},
           {"python", "c", {"1"}, "[1]"},
           {"csharp", "c", {"1"}, "new object[]{1}"},
           {"kotlin", "c", {"1"}, "listOf(1)"},
           {"r", "c", {"1"}, "c(1)"},
           // Math.
           {"go", "ceiling", {"x"}, "math.Ceil(x)"},
           {"csharp", "ceiling", {"x"}, "Math.Ceiling(x)"},
           {"java", "ceiling", {"x"}, "Math.ceil(x)"},
           {"zig", "ceiling", {"x"}, "@ceil(@as(f64, x))"},
           {"rust", "ceiling", {"x"}, "((x) as f64).ceil()"},
           {"c", "abs", {"x"}, "fabs(x)"},
           {"cpp", "ceiling", {"x"}, "ceil(x)"},
           {"zig", "abs", {"x"}, "@fabs(@as(f64, x))"},
           // std.math.sqrt(2) would be the integer square root, 1.
           {"zig", "sqrt", {"2"}, "@sqrt(@as(f64, 2))"},
           {"go", "log10", {"x"}, "math.Log10(x)"},
           {"swift", "ceiling", {"x"}, "ceil(x)"},
           {"kotlin", "exp", {"x"}, "Math.exp(x)"},
           {"python", "sqrt", {"r_call(x)"}, "math.sqrt(r_call(x))"},
           {"go", "sqrt", {"x", "y"}, ""},
           // R's round takes a half to the even neighbour; Zig and Nim round it
           // away from zero, so their calls go through the runtime.
           {"go", "round", {"x"}, "math.RoundToEven(x)"},
           {"zig", "round", {"x"}, ""},
           {"nim", "round", {"x"}, ""},
           // The natural logarithm (Zig's std.math.log and Nim's log take a base).
           {"zig", "log", {"x"}, "@log(@as(f64, x))"},
           {"nim", "log", {"x"}, "ln(x)"},
           // Runtime values in the arguments end the direct forms.
           {"python", "print", {"r_call(x)"}, ""},
           {"go", "c", {"RValue(1)"}, ""},
           // Other names.
           {"python", "sum", {"x"}, ""},
           {"r", "sum", {"x"}, "sum(x)"},
           {"cobol", "print", {"x"}, ""},
           // Element stores and vectors of zeros.
           {"go", "__index_set", {"v", "i", "3"}, "(v[int(i) - 1] = 3)"},
           {"rust", "__index_set", {"v", "i", "3"}, "(v[(i as usize) - 1] = 3)"},
           {"julia", "__index_set", {"v", "i", "3"}, "(v[Int(i)] = 3)"},
           {"swift", "__index_set", {"v", "i", "3"}, "(v[Int(i) - 1] = 3)"},
           {"kotlin", "__index_set", {"v", "i", "3"}, "(v[(i).toInt() - 1] = 3)"},
           {"c", "__index_set", {"v", "i", "3"}, "(v[(int)(i) - 1] = 3)"},
           {"java", "__index_set", {"v", "i", "3"}, "(v[(int)(i) - 1] = 3)"},
           {"zig", "__index_set", {"v", "i", "3"}, "(v[@as(usize, @intFromFloat(i)) - 1] = 3)"},
           {"r", "__index_set", {"v", "i", "3"}, "__index_set(v, i, 3)"},
           // An assignment is a statement in Python: no parentheses.
           {"python", "__index_set", {"v", "i", "3"}, "v[int(i) - 1] = 3"},
           {"go", "__make_float64", {"n"}, "make([]float64, int(n))"},
           {"kotlin", "__make_float64", {"n"}, "MutableList(n) { 0.0 }"},
           {"python", "__make_float64", {"n"}, "[0.0] * int(n)"},
           {"c", "__make_float64", {"n"}, ""},
       }) {
    EXPECT_EQ(directNativeCall(r.target, r.name, r.args), r.want) << r.name << " on " << r.target;
  }
}

// c() of vectors holds the elements of each argument in order, never a
// vector inside a vector; a target without a native join answers nothing.
TEST(OperationEmission, CombineJoinsVectorsByTarget) {
  struct Row {
    std::string target;
    std::vector<std::string> args;
    std::vector<bool> vectors;
    std::string want;
  };
  for (const Row& r : std::vector<Row>{
           {"python", {"xs", "4", "ys"}, {true, false, true}, "[*xs, 4, *ys]"},
           {"go", {"xs", "4", "5", "ys"}, {true, false, false, true}, "append(append(append([]float64{}, xs...), 4, 5), ys...)"},
           {"go", {"0", "xs"}, {false, true}, "append(append([]float64{}, 0), xs...)"},
           {"rust", {"xs.clone()", "4.0"}, {true, false}, "[xs.clone(), vec![4.0]].concat()"},
           {"nim", {"1.0", "xs", "ys"}, {false, true, true}, "(@[1.0] & xs & ys)"},
           {"kotlin", {"xs", "4.0"}, {true, false}, "(xs + listOf(4.0))"},
           {"swift", {"xs", "4.0"}, {true, false}, "(xs + [4.0])"},
           {"julia", {"xs", "4.0"}, {true, false}, "vcat(xs, 4.0)"},
           {"java", {"xs", "4", "ys"}, {true, false, true},
            "java.util.stream.DoubleStream.concat(java.util.stream.DoubleStream.concat(java.util.Arrays.stream(xs), "
            "java.util.stream.DoubleStream.of(4)), java.util.Arrays.stream(ys)).toArray()"},
           {"csharp", {"xs", "4"}, {true, false},
            "System.Linq.Enumerable.ToArray(System.Linq.Enumerable.Concat(xs, new object[]{4}))"},
           {"r", {"xs", "4"}, {true, false}, "c(xs, 4)"},
           // Without a vector, the plain combine.
           {"go", {"1", "2"}, {false, false}, "[]float64{1, 2}"},
           {"python", {"1", "2"}, {false, false}, "[1, 2]"},
           // No native join: fixed-length arrays, runtime values, texts.
           {"c", {"xs", "4"}, {true, false}, ""},
           {"zig", {"xs", "4"}, {true, false}, ""},
           {"cpp", {"xs", "4"}, {true, false}, ""},
           {"go", {"xs", "\"a\""}, {true, false}, ""},
           {"go", {"xs"}, {true, false}, ""},
       }) {
    EXPECT_EQ(combineVectors(r.target, r.args, r.vectors), r.want) << r.target << ": " << Join(r.args, ", ");
  }
}

// An empty vector takes the element type of numbers where the target cannot
// infer one from an empty literal.
TEST(OperationEmission, EmptyCombineIsTyped) {
  for (const auto& [target, want] : std::vector<std::pair<std::string, std::string>>{
           {"nim", "newSeq[float]()"}, {"kotlin", "listOf<Double>()"}, {"swift", "[Double]()"},
           {"julia", "Float64[]"}, {"rust", "Vec::<f64>::new()"}, {"go", "[]float64{}"}, {"python", "[]"},
           {"java", "new double[]{}"}}) {
    EXPECT_EQ(directNativeCall(target, "c", {}), want) << target;
  }
}

std::shared_ptr<SemanticOperation> Typed(const std::string& name, int64_t bits, std::optional<bool> isSigned,
                                         const std::string& text = "") {
  auto op = std::make_shared<SemanticOperation>();
  op->Name = name;
  op->Type.Kind = "integer";
  op->Type.Bits = bits;
  op->Type.Signed = isSigned;
  op->Type.TypeOrigin = "explicit";
  op->Text = text;
  return op;
}

int64_t TypedNode(EmissionGraph& e, std::shared_ptr<SemanticOperation> op, const std::vector<int64_t>& operands) {
  int64_t id = e.Node("typed_operation", "", [&](universalOperationRecord& o) { o.Typed = op; });
  for (int64_t x : operands) e.Child(id, "argument", x);
  return id;
}

TEST(OperationEmission, TypedOperations) {
  struct Row {
    std::string name, target;
    bool native;
    std::string operation;
    int operands;
    std::string want;
  };
  for (const Row& r : std::vector<Row>{
           {"native addition on r", "r", true, "integer.add", 2, "(a + b)"},
           // C wraps through unsigned 64-bit arithmetic and the width's type.
           {"native addition on c", "c", true, "integer.add", 2, "((int32_t)((uint64_t)(a) + (uint64_t)(b)))"},
           {"native comparison on cpp", "cpp", true, "integer.less_equal", 2, "(a <= b)"},
           {"native negation on c", "c", true, "integer.negate", 1, "((int32_t)(0 - (uint64_t)(a)))"},
           {"native conversion on r", "r", true, "integer.convert", 1, "a"},
           {"bitwise and on r", "r", true, "integer.and", 2,
            "ERROR: DIRECT_NATIVE_UNAVAILABLE: R typed operation \"integer.and\" arity"},
           // C++ takes C's exact form: never a double.
           {"bitwise and on cpp", "cpp", true, "integer.and", 2, "((int32_t)((uint64_t)(a) & (uint64_t)(b)))"},
           {"division on cpp", "cpp", true, "integer.divide", 2, "((int32_t)(go_div_int64(a, b)))"},
           {"format on cpp", "cpp", true, "integer.format", 1, "std::to_string(a)"},
           {"bitwise and on nim", "nim", true, "integer.and", 2,
            "ERROR: DIRECT_NATIVE_UNAVAILABLE: target.nim: 1 operations lack an implementation"},
           {"runtime negation on c", "c", false, "integer.negate", 1,
            "r_exact(\"integer.negate\", 32, 1, \"\", (RValue[]){a}, 1)"},
           {"runtime negation on python", "python", false, "integer.negate", 1,
            "r_exact(\"integer.negate\", 32, True, \"\", [a])"},
           {"runtime addition on go", "go", false, "integer.add", 2,
            "rExact(\"integer.add\", 32, true, \"\", []any{a, b})"},
           {"wrong arity", "go", false, "integer.add", 1, "ERROR: integer.add expects 2 operands, got 1"},
           {"unknown operation", "go", false, "integer.frob", 1, "ERROR: unsupported typed operation \"integer.frob\""},
       }) {
    EmissionGraph e;
    std::vector<int64_t> ops;
    for (int i = 0; i < r.operands; ++i) ops.push_back(e.Id(std::string(1, static_cast<char>('a' + i))));
    const int64_t id = TypedNode(e, Typed(r.operation, 32, true), ops);
    targetGen g = Gen(r.target, r.native);
    Result<std::string> got = uastTypedOperation(g, e.graph(), id);
    EXPECT_EQ(got.ok() ? *got : "ERROR: " + got.error().Text(), r.want) << r.name;
  }
}

// Python and C write each operation so that it wraps at its width as a
// two's-complement integer does; what they cannot write exactly is refused.
TEST(OperationEmission, ExactNativeIntegerForms) {
  struct Row {
    std::string name, target, operation;
    int64_t bits;
    bool isSigned;
    std::string text;
    int operands;
    std::string want;
  };
  for (const Row& r : std::vector<Row>{
           {"python masks an unsigned sum", "python", "integer.add", 32, false, "", 2, "((a + b) & 0xFFFFFFFF)"},
           {"python wraps a signed product", "python", "integer.multiply", 8, true, "", 2,
            "((((a * b) + 0x80) & 0xFF) - 0x80)"},
           {"python divides truncating", "python", "integer.divide", 64, true, "", 2,
            "((((_go_int_divide(a, b)) + 0x8000000000000000) & 0xFFFFFFFFFFFFFFFF) - 0x8000000000000000)"},
           {"python bounds a shift count", "python", "integer.shift_left", 16, false, "", 2,
            "((a << _go_shift_count(b, 16)) & 0xFFFF)"},
           {"python writes a literal as it is", "python", "integer.literal", 8, true, "-128", 0, "(-128)"},
           {"c literal of the most negative int64", "c", "integer.literal", 64, true, "-9223372036854775808", 0,
            "(-INT64_C(9223372036854775807) - 1)"},
           {"c unsigned 64-bit literal", "c", "integer.literal", 64, false, "18446744073709551615", 0,
            "UINT64_C(18446744073709551615)"},
           {"c remainder through its helper", "c", "integer.remainder", 16, false, "", 2,
            "((uint16_t)(go_rem_uint64(a, b)))"},
           {"c signed shift count is checked", "c", "integer.shift_right", 8, true, "", 2,
            "((int8_t)(go_shr_int64(a, go_shift_count(b))))"},
           {"c complement", "c", "integer.complement", 32, false, "", 1, "((uint32_t)(~(uint64_t)(a)))"},
           {"literal beyond its type", "python", "integer.literal", 8, true, "128", 0,
            "ERROR: invalid integer(8,true) literal \"128\""},
           {"negative unsigned literal", "c", "integer.literal", 32, false, "-1", 0,
            "ERROR: invalid integer(32,false) literal \"-1\""},
           {"c number as text", "c", "integer.format", 32, true, "", 1,
            "ERROR: DIRECT_NATIVE_UNAVAILABLE: target c cannot write typed operation integer.format exactly: "
            "no native form"},
       }) {
    EmissionGraph e;
    std::vector<int64_t> ops;
    for (int i = 0; i < r.operands; ++i) ops.push_back(e.Id(std::string(1, static_cast<char>('a' + i))));
    const int64_t id = TypedNode(e, Typed(r.operation, r.bits, r.isSigned, r.text), ops);
    targetGen g = Gen(r.target, true);
    Result<std::string> got = uastTypedOperation(g, e.graph(), id);
    EXPECT_EQ(got.ok() ? *got : "ERROR: " + got.error().Text(), r.want) << r.name;
  }
}

// Rust's runtime print refuses an exact integer: a printed argument that
// yields one is formatted first; other arguments, other targets and the
// native form print as they are.
TEST(OperationEmission, PrintedExactIntegers) {
  struct Row {
    std::string name, target;
    bool native;
    std::string operation;  // empty: a plain identifier argument
    std::string want;
  };
  for (const Row& r : std::vector<Row>{
           {"rust formats an exact value", "rust", false, "integer.value",
            "r_call(\"runtime\", \"print\", vec![r_exact(\"integer.format\", 16, false, \"\", "
            "vec![r_exact(\"integer.value\", 16, false, \"\", vec![a.clone()])])])"},
           {"rust keeps a comparison", "rust", false, "integer.less",
            "r_call(\"runtime\", \"print\", vec![r_exact(\"integer.less\", 16, false, \"\", vec![a.clone(), a.clone()])])"},
           {"rust keeps a plain value", "rust", false, "", "r_call(\"runtime\", \"print\", vec![a.clone()])"},
           {"cpp prints the exact value itself", "cpp", false, "integer.value",
            "r_call(\"runtime\", \"print\", {r_exact(\"integer.value\", 16, false, \"\", {a})})"},
       }) {
    EmissionGraph e;
    const int64_t a = e.Id("a");
    int64_t argument = a;
    if (!r.operation.empty()) {
      std::vector<int64_t> operands{a};
      if (r.operation == "integer.less") operands.push_back(e.Id("a"));
      argument = TypedNode(e, Typed(r.operation, 16, false), operands);
    }
    const int64_t call = e.Call("print", {argument});
    targetGen g = Gen(r.target, r.native);
    Result<std::string> got = uastExpression(g, e.graph(), call);
    EXPECT_EQ(got.ok() ? *got : "ERROR: " + got.error().Text(), r.want) << r.name;
  }
}

// A runtime-form print of several values passes them all; R's print takes
// only its first argument as the value to print and its second as the
// number of digits, which no runtime print has: an R program's print of two
// values is refused. A Go program's printed values pass through a helper that
// writes a truth value as Go does, where the runtime would write TRUE or
// True.
TEST(OperationEmission, RuntimePrintOfSeveralValues) {
  struct Row {
    std::string source, target;
    std::string want;
    std::string helper;  // a text the required helpers hold, or empty
  };
  for (const Row& r : std::vector<Row>{
           {"python", "cpp", "r_call(\"runtime\", \"print\", {a, b})", ""},
           {"r", "cpp", "ERROR: target cpp runtime: print with digits = b has no form here", ""},
           {"r", "java", "ERROR: target java runtime: print with digits = b has no form here", ""},
           {"go", "cpp", "r_call(\"runtime\", \"print\", {go_printed(a), go_printed(b)})", "go_printed"},
           {"go", "rust", "r_call(\"runtime\", \"print\", vec![go_printed(a.clone()), go_printed(b.clone())])",
            "fn go_printed"},
           {"go", "csharp", "Zdr.Call(\"runtime\", \"print\", new object[]{GoPrinted(a), GoPrinted(b)})",
            "GoPrinted"},
           {"go", "java", "Zdr.rCall(\"runtime\", \"print\", new Object[]{a, b})", ""},
       }) {
    EmissionGraph e;
    e.doc().Origin.SourceLanguage = r.source;
    const int64_t call = e.Call("print", {e.Id("a"), e.Id("b")});
    targetGen g = Gen(r.target, false);
    Result<std::string> got = uastExpression(g, e.graph(), call);
    EXPECT_EQ(got.ok() ? *got : "ERROR: " + got.error().Text(), r.want) << r.source << " -> " << r.target;
    const std::string helpers = Join(g.helperTexts(), "\n");
    if (r.helper.empty()) {
      EXPECT_EQ(helpers, "") << r.source << " -> " << r.target;
    } else {
      EXPECT_NE(helpers.find(r.helper), std::string::npos) << r.source << " -> " << r.target << ":\n" << helpers;
    }
  }
}

// The native print of several values writes them on one line, one blank
// between two, in every target's own form.
TEST(OperationEmission, NativePrintOfSeveralValues) {
  struct Row {
    std::string target, want;
  };
  for (const Row& r : std::vector<Row>{
           {"java", "System.out.println((a) + \" \" + (b) + \" \" + (c))"},
           {"kotlin", "println(listOf(a, b, c).joinToString(\" \"))"},
           {"csharp", "Console.WriteLine(string.Join(\" \", new object[]{a, b, c}))"},
           {"nim", "echo a, \" \", b, \" \", c"},
           {"julia", "println(a, \" \", b, \" \", c)"},
           {"rust", "println!(\"{:?} {:?} {:?}\", a, b, c);"},
           {"zig", "uastWrite(uastPaste(.{a, \" \", b, \" \", c, \"\\n\"}))"},
           {"go", "fmt.Println(a, b, c)"},
           {"python", "print(a, b, c)"},
           {"cpp", "uast_print(a, b, c)"},
           {"java", "System.out.println(a)"},
       }) {
    const std::vector<std::string> args =
        r.want == "System.out.println(a)" ? std::vector<std::string>{"a"} : std::vector<std::string>{"a", "b", "c"};
    EXPECT_EQ(directNativeCall(r.target, "println", args), r.want) << r.target;
  }
}

TEST(OperationEmission, TypedOperationRefusals) {
  // No typed operation.
  {
    EmissionGraph e;
    const int64_t id = e.Node("typed_operation");
    targetGen g = Gen("c", true);
    EXPECT_EQ(uastTypedOperation(g, e.graph(), id).error().Text(), "typed operation node 1 lacks operation");
  }
  // A named or missing operand fails before it is written: the operand
  // before it is written, the one after is not.
  for (bool named : {true, false}) {
    EmissionGraph e;
    const int64_t a = e.Id("a");
    const int64_t b = e.Id("b");
    const int64_t id =
        e.Node("typed_operation", "", [](universalOperationRecord& o) { o.Typed = Typed("integer.add", 64, true); });
    e.Child(id, "argument", a);
    e.Child(id, "argument", b, std::nullopt, named ? "y" : "", !named);
    targetGen g = Gen("python", false);
    EXPECT_EQ(uastTypedOperation(g, e.graph(), id).error().Text(),
              "typed operation node 3 has non-positional or missing operand");
    EXPECT_TRUE(g.cValues.contains("a"));
    EXPECT_FALSE(g.cValues.contains("b"));
  }
  // A target without a typed-operation profile.
  {
    EmissionGraph e;
    const int64_t id = TypedNode(e, Typed("integer.negate", 8, false), {e.Id("a")});
    targetGen g = Gen("cobol", false);
    EXPECT_EQ(uastTypedOperation(g, e.graph(), id).error().Text(),
              "no typed operation specification for target \"cobol\"");
  }
  // Unsigned and text operands in the two runtime formats; no operands in
  // the c format gives NULL.
  {
    EmissionGraph e;
    const int64_t id = TypedNode(e, Typed("integer.literal", 16, false, "42"), {});
    targetGen c = Gen("c", false);
    EXPECT_EQ(*uastTypedOperation(c, e.graph(), id), "r_exact(\"integer.literal\", 16, 0, \"42\", NULL, 0)");
    targetGen java = Gen("java", false);
    EXPECT_EQ(*uastTypedOperation(java, e.graph(), id),
              "RExact.apply(\"integer.literal\", 16, false, \"42\", new Object[]{})");
    targetGen cpp = Gen("cpp", true);
    EXPECT_EQ(*uastTypedOperation(cpp, e.graph(), id), "((uint16_t)42)");
  }
}

TEST(OperationEmission, TypedOperandsAreWrittenOnce) {
  // A chain of operations: every operand is written once, so the text (and
  // in the runtime-call form the temporaries) grow linearly with the depth.
  EmissionGraph e;
  int64_t node = e.Id("x");
  for (int i = 0; i < 30; ++i) node = TypedNode(e, Typed("integer.and", 32, true), {node, e.Id("y")});
  auto count = [](const std::string& text, char name) {
    return std::count(text.begin(), text.end(), name);
  };
  // The exact native form of C.
  targetGen c = Gen("c", true);
  Result<std::string> exact = uastTypedOperation(c, e.graph(), node);
  ASSERT_TRUE(exact.ok()) << exact.error().Text();
  EXPECT_EQ(count(*exact, 'x'), 1);
  EXPECT_EQ(count(*exact, 'y'), 30);
  // C++ takes the same form.
  targetGen cpp = Gen("cpp", true);
  Result<std::string> cppExact = uastTypedOperation(cpp, e.graph(), node);
  ASSERT_TRUE(cppExact.ok()) << cppExact.error().Text();
  EXPECT_EQ(count(*cppExact, 'x'), 1);
  EXPECT_EQ(count(*cppExact, 'y'), 30);
  // The runtime call of go, whose native form lacks the operation.
  targetGen go = Gen("go", true);
  Result<std::string> runtime = uastTypedOperation(go, e.graph(), node);
  ASSERT_TRUE(runtime.ok()) << runtime.error().Text();
  EXPECT_EQ(go.temp, 30 * 2);  // two operand temporaries per level
}

}  // namespace
}  // namespace qm
