// Expression emission over hand-built execution graphs: the forms chosen by
// semantic kind in both modes, the fixed identifier names, literals, the
// binding substitutions, the effect-free test, the declared name of a
// binding, the nesting bound, and the error texts.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "backend/codegen/native/exact_integer_forms.h"
#include "backend/codegen/native/expression_emission.h"
#include "emission_graph.h"

namespace qm {
namespace {

using testgen::EmissionGraph;

// Compares whole strings of emitted target text against expectations for small graphs built in
// memory. In most tests a builder lambda fills an empty EmissionGraph and returns the node to
// emit, Gen sets up a generator for one target and mode, and Emit folds the outcome into a single
// string. Since a failure becomes text starting with "ERROR: ", refusals and successes can share
// one table. The generator carries state through an emission: tests that need scopes, declared
// names or registered functions put them in beforehand, and some read its helpers, recorded names
// or nesting depth afterwards. A few tests call smaller functions directly, such as uastEffectFree
// and cValueType.
targetGen Gen(const std::string& target, bool native) {
  targetGen g;
  g.target = target;
  g.nativeDirect = native;
  return g;
}

// Takes the generator by reference because emission writes to it: callers later look at
// helperSources, cValues and depth on the same object. The error text is kept whole after the
// prefix, so a wanted string can pin the full message.
std::string Emit(targetGen& g, const EmissionGraph& e, int64_t id) {
  Result<std::string> r = uastExpression(g, e.graph(), id);
  return r.ok() ? *r : "ERROR: " + r.error().Text();
}

// One row of a table: a graph, the target and mode to emit it for, and the exact text expected.
// The builder runs on an empty graph, where node ids count up from 1 in creation order, and that
// is why an expected error can name a node by number.
struct Case {
  std::string name;
  std::string target;
  bool native;
  // Returns the id of the node to emit, which need not be the last one created: builders that make
  // the parent first return 1.
  std::function<int64_t(EmissionGraph&)> build;
  std::string want;
};

// Builds a new graph and a new generator for each case, so node ids restart at 1 and no binding or
// helper carries over from the case before. EXPECT_EQ lets the remaining rows run after a
// mismatch, and the message gives the row's name and target because several rows share a builder.
void RunCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    EmissionGraph e;
    const int64_t id = c.build(e);
    targetGen g = Gen(c.target, c.native);
    EXPECT_EQ(Emit(g, e, id), c.want) << c.name << " on " << c.target;
  }
}

TEST(ExpressionEmission, OperatorForms) {
  // The inner lambda holds its own copy of op because it runs later from a std::function, when the
  // outer call's parameter is gone. C++ leaves open which of the two operand identifiers is
  // created first, but the operator node is the third either way.
  auto ab = [](const std::string& op) { return [op](EmissionGraph& e) { return e.Bin(op, e.Id("a"), e.Id("b")); }; };
  RunCases({
      {"infix plus", "go", true, ab("+"), "(a + b)"},
      {"infix division", "c", true, ab("/"), "(a / b)"},
      {"infix comparison", "cpp", true, ab("<="), "(a <= b)"},
      {"rust clones identifiers", "rust", true, ab("*"), "(a.clone() * b.clone())"},
      {"conjunction", "c", true, ab("&&"), "(a && b)"},
      {"conjunction as a word", "zig", true, ab("&&"), "(a and b)"},
      {"disjunction as a word", "python", true, ab("||"), "(a or b)"},
      {"crossed operand relations", "go", true,
       [](EmissionGraph& e) {
         // Subtraction is used because a swap would show: b - a is another text. The child roles
         // say a is left and b is right, while the relations are added in the opposite order, so
         // the expected (a - b) proves that the roles decide the sides and that the order of the
         // relations does not matter.
         int64_t a = e.Id("a"), b = e.Id("b");
         int64_t id = e.Node("binary", "", [](universalOperationRecord& o) { o.Operator = "-"; });
         e.Child(id, "left", a);
         e.Child(id, "right", b);
         e.Rel(id, "data.operand", b);
         e.Rel(id, "data.operand", a);
         return id;
       },
       "(a - b)"},
      {"unary minus", "go", true, [](EmissionGraph& e) { return e.Unary("-", e.Id("x")); }, "(-x)"},
      {"unary not", "nim", true, [](EmissionGraph& e) { return e.Unary("!", e.Id("x")); }, "(not zdos78)"},
      {"unary not braces", "rust", true, [](EmissionGraph& e) { return e.Unary("!", e.Id("x")); }, "(!x.clone())"},
      {"unary identity", "java", true, [](EmissionGraph& e) { return e.Unary("+", e.Id("x")); }, "x"},
      {"assignment arrow", "python", false, [](EmissionGraph& e) { return e.Unary(" <- ", e.Id("x")); }, "x"},
      {"unary operand role", "c", true,
       [](EmissionGraph& e) {
         // Hangs the operand under the role "operand", which emission accepts. The effect-free
         // test answers false for a unary node of this same shape, so the two do not read child
         // roles alike.
         int64_t id = e.Node("unary", "", [](universalOperationRecord& o) { o.Operator = "-"; });
         e.Child(id, "operand", e.Id("y"));
         return id;
       },
       "(-y)"},
      {"assignment as a value", "kotlin", true, [](EmissionGraph& e) { return e.Assign("x", e.Id("y")); }, "(x = y)"},
      {"empty block value", "go", true, [](EmissionGraph& e) { return e.Block({}); }, "nil"},
      {"block value is its last statement", "python", true,
       [](EmissionGraph& e) {
         // Only the last statement gives the text; the identifier a before it leaves no trace in
         // the result.
         return e.Block({e.Id("a"), e.Id("b")});
       },
       "b"},
      {"bare return value", "cpp", false, [](EmissionGraph& e) { return e.Return(); }, "RValue::null()"},
      {"returned value", "julia", true, [](EmissionGraph& e) { return e.Return(e.Id("r")); }, "r"},
      {"break as a value", "kotlin", false, [](EmissionGraph& e) { return e.Node("BreakStmt"); }, "RValue.Null"},
      {"conversion to integer on c", "c", true,
       [](EmissionGraph& e) {
         // The conversion's result type comes from the Type.Kind set on the call node, not from
         // its operand. Here an integer kind becomes a cast to long long on C, and the operand is
         // found under the role "value".
         int64_t id = e.Node("call", "", {}, "ConvertExpr");
         e.Common(id).Type.Kind = "Integer";
         e.Child(id, "value", e.Id("a"));
         return id;
       },
       "((long long)(a))"},
      {"conversion to number on cpp", "cpp", true,
       [](EmissionGraph& e) {
         // The same conversion with a float kind gives a cast to double. Its operand sits under
         // "operand" instead of "value", so the two cases together cover both accepted roles.
         int64_t id = e.Node("call", "", {}, "ConvertExpr");
         e.Common(id).Type.Kind = "float";
         e.Child(id, "operand", e.Id("a"));
         return id;
       },
       "((double)(a))"},
  });
}

// A division of integers truncates toward zero (-7 / 2 is -3, not the floor
// -4 nor -3.5) and a remainder of one keeps the dividend's sign; the values
// are doubles, on which C's, C++'s and Go's own `%` does not compile and
// Python's means the floored remainder.
TEST(ExpressionEmission, TruncatingDivisionAndRemainder) {
  // Builds an ordinary binary node and then sets its semantic id, leaving the operator text as it
  // was. The id alone changes the form: without it a / b on C is plain (a / b), as in
  // OperatorForms, and with it the division is wrapped in trunc.
  auto withSemantic = [](const std::string& op, const std::string& semantic) {
    return [op, semantic](EmissionGraph& e) {
      int64_t id = e.Bin(op, e.Id("a"), e.Id("b"));
      e.Common(id).Operation.SemanticID = semantic;
      return id;
    };
  };
  // For a = -7 and b = 2 the inner division gives -3.5 and truncation -3. Java's form picks its
  // rounding by sign: -3.5 is below zero, so ceil gives -3, while 3.5 takes the floor branch and
  // gives 3. Using floor for both would turn -3.5 into -4.
  auto quotient = withSemantic("/", "numeric.div.trunc");
  // For a = -7 and b = 2 the wanted remainder is -1, since -7 - 2 * -3 is -1; Python's own % would
  // give 1, hence math.fmod there. Rust and Java keep %, which on their floating-point values
  // already takes the dividend's sign.
  auto remainder = withSemantic("%", "numeric.rem.trunc");
  RunCases({
      {"c quotient", "c", true, quotient, "trunc((a / b))"},
      {"go quotient", "go", true, quotient, "math.Trunc((a / b))"},
      {"rust quotient", "rust", true, quotient, "(((a.clone() / b.clone())) as f64).trunc()"},
      {"python quotient", "python", true, quotient, "math.trunc((a / b))"},
      {"java quotient", "java", true, quotient, "((a / b) < 0 ? Math.ceil((a / b)) : Math.floor((a / b)))"},
      {"kotlin quotient", "kotlin", true, quotient, "kotlin.math.truncate((a / b))"},
      {"nim quotient", "nim", true, quotient, "trunc((zdos61 / zdos62))"},
      {"runtime quotient", "python", false, quotient,
       "r_call(\"numeric-unary\", \"trunc\", [r_call(\"arithmetic\", \"__binary_/\", [a, b])])"},
      {"c remainder", "c", true, remainder, "fmod(a, b)"},
      {"cpp remainder", "cpp", true, remainder, "std::fmod(a, b)"},
      {"go remainder", "go", true, remainder, "math.Mod(a, b)"},
      {"python remainder", "python", true, remainder, "math.fmod(a, b)"},
      {"nim remainder", "nim", true, remainder, "(zdos61 mod zdos62)"},
      {"rust remainder", "rust", true, remainder, "(a.clone() % b.clone())"},
      {"java remainder", "java", true, remainder, "(a % b)"},
  });
}

// What a division by zero and a negated zero give follows the source
// program: R and Go give an infinity or NaN where Python's own `/` stops,
// and Go prints the sign of a negated float64 zero, which 0 - x loses.
TEST(ExpressionEmission, QuotientAndNegationFollowTheSource) {
  // Like Case with the source language added, because the same graph and target can need different
  // text: a / b for Python is a helper call when it comes from R and a plain division when it
  // comes from Python.
  struct SourceCase {
    std::string name, source, target;
    bool native;
    std::function<int64_t(EmissionGraph&)> build;
    std::string want;
  };
  // Fixes the dividend as a and leaves the divisor to the caller, since the divisor decides
  // whether the helper is needed. A name may hold zero at run time and the constant 0 surely does,
  // so both go through uast_quotient; 2.5 and 4L cannot be zero and keep the plain operator.
  auto over = [](std::function<int64_t(EmissionGraph&)> divisor) {
    return [divisor](EmissionGraph& e) { return e.Bin("/", e.Id("a"), divisor(e)); };
  };
  auto name = [](EmissionGraph& e) { return e.Id("b"); };
  // Marks the operand as a 64-bit float so that the sign of zero counts. With x = 0, 0 - x gives
  // +0 while -1 * x gives -0, which is why the runtime form multiplies. The native form can use
  // the unary minus, which flips the sign itself.
  auto float64 = [](EmissionGraph& e) {
    const int64_t x = e.Id("x");
    e.Common(x).Type.Kind = "float";
    e.Common(x).Type.Bits = 64;
    return e.Unary("-", x);
  };
  const std::vector<SourceCase> cases = {
      {"divisor a name", "r", "python", true, over(name), "uast_quotient(a, b)"},
      {"divisor zero", "go", "python", true, over([](EmissionGraph& e) { return e.Num("0"); }),
       "uast_quotient(a, 0)"},
      {"divisor a nonzero constant", "r", "python", true, over([](EmissionGraph& e) { return e.Num("2.5"); }),
       "(a / 2.5)"},
      {"divisor an R integer constant", "r", "python", true, over([](EmissionGraph& e) { return e.Num("4L"); }),
       "(a / 4)"},
      {"python keeps its own division", "python", "python", true, over(name), "(a / b)"},
      {"other targets divide as IEEE does", "r", "go", true, over(name), "(a / b)"},
      {"go float64 negated", "go", "cpp", false, float64,
       "r_call(\"arithmetic\", \"__binary_*\", {RValue((double)-1), x})"},
      {"go float64 negated natively", "go", "cpp", true, float64, "(-x)"},
      {"r number negated", "r", "cpp", false, [](EmissionGraph& e) { return e.Unary("-", e.Id("x")); },
       "r_call(\"arithmetic\", \"__binary_-\", {RValue((double)0), x})"},
  };
  for (const SourceCase& c : cases) {
    EmissionGraph e;
    // The source language reaches emission through the document, not through the generator, so it
    // has to be in place before Emit runs.
    e.doc().Origin.SourceLanguage = c.source;
    const int64_t id = c.build(e);
    targetGen g = Gen(c.target, c.native);
    EXPECT_EQ(Emit(g, e, id), c.want) << c.name;
    // Derives the second expectation from the first: text that calls uast_quotient must have
    // registered the helper's source, or the output would call an undefined function, and text
    // that does not call it must not have pulled the source in.
    const bool helper = c.want.starts_with("uast_quotient(");
    EXPECT_EQ(g.helperSources.contains("helper.native.python.quotient"), helper) << c.name;
  }
}

// Python's and Nim's math calls need the math module: the text that uses
// one asks for its import once.
TEST(ExpressionEmission, MathCallsImportTheirModule) {
  // Nests a floored remainder inside a call of floor, then compares the complete list of helper
  // texts. A second import line, or some unrelated helper, would fail the comparison just as a
  // missing import would.
  for (const char* target : {"python", "nim"}) {
    EmissionGraph e;
    int64_t id = e.Bin("%", e.Id("a"), e.Id("b"));
    e.Common(id).Operation.SemanticID = "numeric.mod.floor";
    int64_t call = e.Call("floor", {id});
    targetGen g = Gen(target, true);
    Result<std::string> text = uastExpression(g, e.graph(), call);
    // Stops the test here on failure because the next line dereferences the result for its
    // message. If Python fails, Nim is therefore not tried.
    ASSERT_TRUE(text.ok()) << target << ": " << text.error().Text();
    EXPECT_EQ(g.helperTexts(), std::vector<std::string>{"import math\n"}) << target << ": " << *text;
  }
}

TEST(ExpressionEmission, LiteralsAndFixedNames) {
  // Separates two routes to a similar value: id makes an identifier node, whose spelling alone
  // shows that T or NULL is a constant, while lit makes a literal whose kind is stated along with
  // its text.
  auto id = [](const std::string& name) { return [name](EmissionGraph& e) { return e.Id(name); }; };
  auto lit = [](const std::string& kind, const std::string& text) {
    return [kind, text](EmissionGraph& e) { return e.Lit(kind, text); };
  };
  // Fixed names are written as the target's constants, and other names are made legal for it:
  // total.sum becomes total_sum, and func, a Go keyword, gets a prefix. Nim spells out each byte
  // of the name in hex after zdos, so ab, bytes 61 and 62, becomes zdos6162; the same rule gives
  // zdos78 for x in other tests. The integer suffix is dropped from numbers, as 5L to 5.0 on Rust
  // shows.
  RunCases({
      {"number", "c", false, lit("number", "2"), "r_num((double)2)"},
      {"integer suffix", "rust", false, lit("integer", "5L"), "RValue::Num(5.0)"},
      {"go integral number", "go", false, lit("number", "3"), "float64(3)"},
      {"string", "cpp", false, lit("string", "\"hi\""), "RValue(\"hi\")"},
      {"upper-case boolean", "python", false, lit("boolean", "TRUE"), "True"},
      {"lower-case boolean", "nim", false, lit("boolean", "true"), "rBool(true)"},
      {"false boolean", "zig", false, lit("boolean", "F"), "RValue{ .boolean = false }"},
      {"missing number", "java", false, lit("na", "NA"), "new Zdr.RValue(Double.NaN)"},
      {"null", "swift", false, lit("null", "NULL"), "RValue.null"},
      {"T in runtime form", "python", false, id("T"), "True"},
      {"FALSE in runtime form", "c", false, id("FALSE"), "r_bool(0)"},
      {"true in native form", "cpp", true, id("true"), "RValue(true)"},
      {"NULL", "julia", true, id("NULL"), "nothing"},
      {"None", "go", false, id("None"), "nil"},
      {"NA_integer_ on swift", "swift", false, id("NA_integer_"), "RValue.num(Double.nan)"},
      {"NaN on python", "python", true, id("NaN"), "float('nan')"},
      {"Inf on go", "go", true, id("Inf"), "math.Inf(1)"},
      {"Inf on zig", "zig", false, id("Inf"), "RValue{ .num = std.math.inf(f64) }"},
      {"pi", "kotlin", false, id("pi"), "RValue.Num(3.14159265358979323846)"},
      {"pi on go", "go", true, id("pi"), "3.14159265358979323846"},
      {"plain name", "go", true, id("total.sum"), "total_sum"},
      {"reserved word", "go", true, id("func"), "__uast_func"},
      {"nim spelling", "nim", true, id("ab"), "zdos6162"},
  });
}

TEST(ExpressionEmission, NaNAndInfinitySpellings) {
  // One target with its text for not-a-number and for positive infinity. The two functions take
  // nothing but the target's name, so their answer cannot depend on the mode or on the generator's
  // state.
  struct Row {
    std::string target, nan, inf;
  };
  for (const Row& r : std::vector<Row>{
           {"c", "r_num(NAN)", "r_num(INFINITY)"},
           {"cpp", "RValue(std::numeric_limits<double>::quiet_NaN())",
            "RValue(std::numeric_limits<double>::infinity())"},
           {"csharp", "new Zdr.Value(double.NaN)", "new Zdr.Value(double.PositiveInfinity)"},
           {"go", "math.NaN()", "math.Inf(1)"},
           {"java", "new Zdr.RValue(Double.NaN)", "new Zdr.RValue(Double.POSITIVE_INFINITY)"},
           {"kotlin", "RValue.Num(Double.NaN)", "RValue.Num(Double.POSITIVE_INFINITY)"},
           {"nim", "rNum(NaN)", "rNum(Inf)"},
           {"python", "float('nan')", "float('inf')"},
           {"rust", "RValue::Num(f64::NAN)", "RValue::Num(f64::INFINITY)"},
           {"swift", "RValue.num(Double.nan)", "RValue.num(Double.infinity)"},
           {"zig", "RValue{ .num = std.math.nan(f64) }", "RValue{ .num = std.math.inf(f64) }"},
           {"julia", "NaN", "Inf"},
           {"r", "NaN", "Inf"},
           {"cobol", "NaN", "Inf"},
       }) {
    EXPECT_EQ(targetNaNLiteral(r.target), r.nan) << r.target;
    EXPECT_EQ(targetInfLiteral(r.target), r.inf) << r.target;
  }
}

// All checks share one graph and one generator, and their order matters: the first group runs with
// no scope on the stack, and the second repeats some of the same nodes once scopes have been
// pushed.
TEST(ExpressionEmission, IdentifiersThroughBindings) {
  EmissionGraph e;
  const int64_t x = e.Id("x");
  // The length is passed explicitly because a string built from the bare literal would end at the
  // leading zero byte and be empty. That byte sets the name apart as an internal state slot, for
  // which emission demands a binding instead of writing it as an identifier.
  const int64_t slot = e.Id(std::string("\0slot", 5));
  const int64_t pi = e.Id("pi");
  // A binding number whose declaration names another spelling.
  const int64_t decl = e.Node("binding", "count", {}, "Binding");
  e.Rel(decl, "binding.declares", 7, "binding");
  const int64_t use = e.Id("count_alias");
  // The binding number outranks the node's own spelling. Emission finds the node that declares 7,
  // takes its name, count, and writes that in place of count_alias.
  e.Common(use).Binding = 7;

  targetGen g = Gen("rust", true);
  EXPECT_EQ(Emit(g, e, x), "x.clone()");
  // Writing a plain name also records it in cValues. A constant such as pi and a name found
  // through its declaration, like count, are not recorded, so the three checks tell these routes
  // apart.
  EXPECT_TRUE(g.cValues.contains("x"));
  EXPECT_EQ(Emit(g, e, pi), "3.14159265358979323846");
  EXPECT_FALSE(g.cValues.contains("pi"));
  EXPECT_EQ(Emit(g, e, use), "count.clone()");
  EXPECT_FALSE(g.cValues.contains("count"));

  // The scopes form a stack with the innermost at the back. x is found in the inner scope and
  // hides "outer"; count is missing there, so the search goes on outward and finds bound_count.
  // The key is the declared name, not count_alias, and the bound text is written as it stands,
  // without Rust's clone call.
  g.bindings.push_back({{"x", "outer"}, {"count", "bound_count"}});
  g.bindings.push_back({{"x", "inner"}});
  EXPECT_EQ(Emit(g, e, x), "inner");
  EXPECT_EQ(Emit(g, e, use), "bound_count");
  EXPECT_EQ(Emit(g, e, slot), "ERROR: unbound internal state slot \"\\x00slot\"");
  // Once bound, the slot is written exactly as the scope gives it, brackets included, with no
  // attempt to turn it into a legal identifier. Before this line the same node fails, and the
  // message shows the zero byte as \x00.
  g.bindings.back()[std::string("\0slot", 5)] = "state[0]";
  EXPECT_EQ(Emit(g, e, slot), "state[0]");
}

TEST(ExpressionEmission, BindingDeclarationName) {
  EmissionGraph e;
  // A null graph gives an empty name, the same answer as a number with no declarer, such as 6
  // below. Callers have one "no name" value to check for.
  EXPECT_EQ(uastBindingDeclarationName(nullptr, 1), "");
  // The relation wins over a carried binding; the first declaring node in
  // node order wins over a later one; an unnamed declarer is passed over.
  const int64_t carried = e.Node("parameter", "carried", {}, "ParameterDecl");
  // Made first on purpose: if node order alone decided, "carried" would win over the three
  // declaring nodes that follow.
  e.Common(carried).Binding = 3;
  const int64_t unnamed = e.Node("binding", "", {}, "Binding");
  e.Rel(unnamed, "binding.declares", 3, "binding");
  const int64_t first = e.Node("binding", "first", {}, "Binding");
  e.Rel(first, "binding.declares", 3, "binding");
  const int64_t second = e.Node("binding", "second", {}, "Binding");
  e.Rel(second, "binding.declares", 3, "binding");
  // A reference in another domain or with a non-decimal id names nothing.
  const int64_t other = e.Node("binding", "other", {}, "Binding");
  // The number 4 matches but the domain is "node", so this relation does not declare binding 4.
  e.Rel(other, "binding.declares", 4, "node");
  const int64_t padded = e.Node("binding", "padded", {}, "Binding");
  // Read as a number, 04 would equal 4. The expected empty name for 4 shows that the id must be in
  // plain decimal form without a leading zero.
  e.RelText(padded, "binding.declares", "binding", "04");
  // A carried binding on a kind outside the declaration kinds is ignored.
  const int64_t call = e.Node("call", "notadecl");
  // Carries the same binding number as declared_var and comes before it in node order, so it would
  // supply the name for 5 if its kind counted as a declaration.
  e.Common(call).Binding = 5;
  const int64_t var = e.Node("assign", "declared_var", {}, "VariableDecl");
  e.Common(var).Binding = 5;

  EXPECT_EQ(uastBindingDeclarationName(&e.graph(), 3), "first");
  EXPECT_EQ(uastBindingDeclarationName(&e.graph(), 4), "");
  EXPECT_EQ(uastBindingDeclarationName(&e.graph(), 5), "declared_var");
  EXPECT_EQ(uastBindingDeclarationName(&e.graph(), 6), "");
}

TEST(ExpressionEmission, EffectFree) {
  // A graph and whether evaluating it is known to have no effect. False also covers shapes that
  // are merely not proved free of effects, such as a unary node whose operand has the role
  // "operand".
  struct Row {
    std::string name;
    std::function<int64_t(EmissionGraph&)> build;
    bool want;
  };
  std::vector<Row> rows = {
      {"literal", [](EmissionGraph& e) { return e.Num("1"); }, true},
      {"identifier", [](EmissionGraph& e) { return e.Id("x"); }, true},
      {"binary of pure operands", [](EmissionGraph& e) { return e.Bin("+", e.Id("a"), e.Num("1")); }, true},
      {"binary over a call", [](EmissionGraph& e) { return e.Bin("+", e.Call("f", {}), e.Num("1")); }, false},
      {"call of length", [](EmissionGraph& e) { return e.Call("length", {e.Id("v")}); }, true},
      {"call of c over a call", [](EmissionGraph& e) { return e.Call("c", {e.Call("g", {})}); }, false},
      {"call of another function", [](EmissionGraph& e) { return e.Call("f", {e.Id("x")}); }, false},
      {"call with a missing argument",
       [](EmissionGraph& e) {
         // The final true marks the argument as missing. Its subtree holds a call of g, which
         // would make the answer false if it were visited, as in the case of c over a call; the
         // expected true shows that missing arguments are skipped.
         int64_t id = e.Node("call");
         int64_t callee = e.Id("list");
         e.Child(id, "callee", callee);
         e.Child(id, "argument", e.Call("g", {}), std::nullopt, "", true);
         return id;
       },
       true},
      {"unary without value child",
       [](EmissionGraph& e) {
         int64_t id = e.Node("unary");
         e.Child(id, "operand", e.Id("x"));
         return id;
       },
       false},
      {"typed integer literal",
       [](EmissionGraph& e) {
         // A typed operation is judged by the name in its Typed record, which has to be allocated
         // here before the name can be set.
         return e.Node("typed_operation", "", [](universalOperationRecord& o) {
           o.Typed = std::make_shared<SemanticOperation>();
           o.Typed->Name = "integer.literal";
         });
       },
       true},
      {"typed addition",
       [](EmissionGraph& e) {
         // Unlike an untyped + over pure operands, a typed integer.add is not counted as effect
         // free, so the two kinds of addition must not be treated as interchangeable here.
         return e.Node("typed_operation", "", [](universalOperationRecord& o) {
           o.Typed = std::make_shared<SemanticOperation>();
           o.Typed->Name = "integer.add";
         });
       },
       false},
      {"aggregate with a call",
       [](EmissionGraph& e) {
         // One element with an unknown call is enough to spoil the whole aggregate, even though
         // the element before it is a plain number.
         int64_t id = e.Node("aggregate", "", {}, "AggregateExpr");
         e.Child(id, "element", e.Num("1"));
         e.Child(id, "element", e.Call("f", {}));
         return id;
       },
       false},
      {"index over pure parts",
       [](EmissionGraph& e) {
         int64_t id = e.Node("index");
         e.Child(id, "value", e.Id("v"));
         e.Child(id, "argument", e.Num("2"));
         return id;
       },
       true},
      {"assignment", [](EmissionGraph& e) { return e.Assign("x", e.Num("1")); }, false},
  };
  for (const Row& r : rows) {
    EmissionGraph e;
    const int64_t id = r.build(e);
    targetGen g = Gen("go", true);
    EXPECT_EQ(uastEffectFree(g, e.graph(), id), r.want) << r.name;
  }
  // A deep chain of pure operators is decided without recursion.
  EmissionGraph e;
  // A hundred thousand levels is far past the 1000 at which emission gives up, so this walk must
  // not share that bound. A version that called itself once per level would risk running out of
  // stack here.
  int64_t node = e.Id("x");
  for (int i = 0; i < 100000; ++i) node = e.Unary("-", node);
  targetGen g = Gen("go", true);
  EXPECT_TRUE(uastEffectFree(g, e.graph(), node));
}

// Most graphs here are malformed on purpose, and the messages name nodes by number, so the order
// of creation is part of each case. A parent made first is node 1; in "assignment without name"
// the value is made first and the assignment is node 2.
TEST(ExpressionEmission, Errors) {
  RunCases({
      {"unknown kind", "go", true, [](EmissionGraph& e) { return e.Node("try"); },
       "ERROR: universal node 1 kind \"try\" has no direct expression lowering"},
      {"binary with one operand relation", "go", true,
       [](EmissionGraph& e) {
         // Assembled by hand because a node from Bin already has the two operand relations that
         // emission requires. Both children are present here, so the only fault is that a single
         // relation was added.
         int64_t id = e.Node("binary", "", [](universalOperationRecord& o) { o.Operator = "+"; });
         int64_t a = e.Id("a");
         e.Child(id, "left", a);
         e.Child(id, "right", e.Id("b"));
         e.Rel(id, "data.operand", a);
         return id;
       },
       "ERROR: binary node 1 lacks two proved data.operand relations"},
      {"binary relations elsewhere", "go", true,
       [](EmissionGraph& e) {
         int64_t id = e.Node("binary", "", [](universalOperationRecord& o) { o.Operator = "+"; });
         int64_t a = e.Id("a");
         e.Child(id, "left", a);
         e.Child(id, "right", e.Id("b"));
         e.Rel(id, "data.operand", a);
         // The count of relations is right, but the second one points to c while the right child
         // is b. Two relations are not enough: their endpoints must be the same nodes as the left
         // and right children.
         e.Rel(id, "data.operand", e.Id("c"));
         return id;
       },
       "ERROR: binary node 1 operand relation endpoints disagree with syntax fields"},
      {"binary without right child", "go", true,
       [](EmissionGraph& e) {
         int64_t id = e.Node("binary", "", [](universalOperationRecord& o) { o.Operator = "+"; });
         int64_t a = e.Id("a");
         e.Child(id, "left", a);
         e.Rel(id, "data.operand", a);
         // Repeats the relation to a so that there are two of them, which leaves the absent right
         // child as the only thing for the message to name.
         e.Rel(id, "data.operand", a);
         return id;
       },
       "ERROR: universal node 1 lacks required \"right\" child"},
      {"conditional without children", "go", true, [](EmissionGraph& e) { return e.Node("if"); },
       "ERROR: conditional node 1 lacks condition"},
      {"conditional branches from the first child", "c", true,
       [](EmissionGraph& e) {
         // With only a condition present, emission still succeeds: the first child also serves as
         // the value when true, and the absent other branch becomes the runtime's null, even in
         // native mode. The case before it, with no children at all, has nothing to start from and
         // fails.
         int64_t id = e.Node("if");
         e.Child(id, "condition", e.Id("c"));
         return id;
       },
       "(c ? c : r_null())"},
      {"assignment without value", "go", true, [](EmissionGraph& e) { return e.Node("assign", "x"); },
       "ERROR: assignment node 1 lacks a structured value"},
      {"assignment without name", "go", true, [](EmissionGraph& e) { return e.Assign("", e.Id("y")); },
       "ERROR: assignment node 2 lacks a binding name"},
      {"unknown iteration", "cpp", true,
       [](EmissionGraph& e) {
         int64_t id = e.Node("iteration", "", [](universalOperationRecord& o) { o.Operator = "reverse"; });
         e.Child(id, "value", e.Id("v"));
         return id;
       },
       "ERROR: unknown iteration intrinsic \"reverse\""},
      {"size on cpp", "cpp", true,
       [](EmissionGraph& e) {
         // Has the same shape and target as the case above it except for the operator, so the
         // refusal there rests on the name "reverse" alone.
         int64_t id = e.Node("iteration", "", [](universalOperationRecord& o) { o.Operator = "size"; });
         e.Child(id, "value", e.Id("v"));
         return id;
       },
       "v.size()"},
      {"anonymous function value", "go", true, [](EmissionGraph& e) { return e.Function("", {"x"}, e.Block({})); },
       "ERROR: anonymous function must be assigned to a name"},
      // A lambda written in place gives its expression's value: the lambda
      // and C's helper would evaluate it and give nothing.
      {"function value of an expression body", "c", true,
       [](EmissionGraph& e) { return e.Function("", {"x"}, e.Bin("+", e.Id("x"), e.Num("1"))); },
       "ERROR: DIRECT_NATIVE_UNAVAILABLE: target c: function value node 4 gives its last expression's value without "
       "a return"},
      {"function value of an expression body", "cpp", true,
       [](EmissionGraph& e) { return e.Function("", {"x"}, e.Bin("+", e.Id("x"), e.Num("1"))); },
       "ERROR: DIRECT_NATIVE_UNAVAILABLE: target cpp: function value node 4 gives its last expression's value "
       "without a return"},
      {"function value ending with an expression statement", "csharp", true,
       [](EmissionGraph& e) { return e.Function("", {"x"}, e.Block({e.Expr(e.Id("x"))})); },
       "ERROR: DIRECT_NATIVE_UNAVAILABLE: target csharp: function value node 4 gives its last expression's value "
       "without a return"},
      {"conversion without operand", "c", true, [](EmissionGraph& e) { return e.Node("call", "", {}, "ConvertExpr"); },
       "ERROR: DIRECT_NATIVE_UNAVAILABLE: conversion node 1 lacks a structured operand"},
      {"call without callee", "go", true, [](EmissionGraph& e) { return e.Node("call"); },
       "ERROR: universal node 1 lacks required relation \"call.calls\""},
  });
}

// R has no runtime calls: a runtime form that needs one is refused instead
// of leaving an empty value; what R writes as itself stays.
TEST(ExpressionEmission, RuntimeFormOnR) {
  // The last row emits the same a + b in native mode and succeeds, so the refusals belong to the
  // runtime mode and not to R as a target. Literals and names need no runtime call and pass in
  // that mode too.
  RunCases({
      {"operator", "r", false, [](EmissionGraph& e) { return e.Bin("+", e.Id("a"), e.Id("b")); },
       "ERROR: target r has no runtime form for universal node 3 kind \"binary\""},
      {"named call", "r", false, [](EmissionGraph& e) { return e.Call("print", {e.Id("a")}); },
       "ERROR: target r has no runtime form for universal node 3 kind \"call\""},
      {"operand of a refused operator", "r", false,
       [](EmissionGraph& e) {
         // Created in a statement of its own to fix its id at 3. Written inside the outer call,
         // the literal 2 might be created first and shift the numbers. The message names node 3
         // and not the outer multiplication, so the operand's refusal is passed up unchanged.
         const int64_t inner = e.Bin("+", e.Id("a"), e.Id("b"));
         return e.Bin("*", inner, e.Num("2"));
       },
       "ERROR: target r has no runtime form for universal node 3 kind \"binary\""},
      {"number", "r", false, [](EmissionGraph& e) { return e.Num("2"); }, "2"},
      {"name", "r", false, [](EmissionGraph& e) { return e.Id("a"); }, "a"},
      {"native operator", "r", true, [](EmissionGraph& e) { return e.Bin("+", e.Id("a"), e.Id("b")); },
       "(a + b)"},
  });
}

// The runtimes' paste joins every element of every value it is given, one
// after another: a call it would answer with another text (a setting, a
// vector, which R pastes element by element) is refused; single values are
// joined as R pastes them.
TEST(ExpressionEmission, RuntimePasteTakesOnlyWhatItJoinsAsR) {
  // Builds a call of paste with one plain value and one further argument that carries the
  // setting's name. That name is what separates sep = "+" from a second value to be joined.
  auto named = [](const std::string& setting) {
    return [setting](EmissionGraph& e) {
      const int64_t call = e.CallOf(e.Id("paste"), {e.Id("a")});
      e.Child(call, "argument", e.Str("+"), std::nullopt, setting);
      return call;
    };
  };
  const std::string refused =
      " runtime: paste joins its values one after another: a vector argument or sep or collapse has no runtime form";
  // For paste("a", c(1, 2)) R gives two strings, "a 1" and "a 2", while a runtime that joins
  // everything in sequence gives a single string holding a, 1 and 2. A vector is refused even when
  // it is the only value, as the Nim case shows.
  RunCases({
      {"collapse", "cpp", false, named("collapse"), "ERROR: target cpp" + refused},
      {"sep", "java", false, named("sep"), "ERROR: target java" + refused},
      {"vector among values", "rust", false,
       [](EmissionGraph& e) { return e.Call("paste", {e.Str("a"), e.CallOf(e.Id("c"), {e.Num("1"), e.Num("2")})}); },
       "ERROR: target rust" + refused},
      {"vector alone", "nim", false,
       [](EmissionGraph& e) { return e.Call("paste", {e.CallOf(e.Id("c"), {e.Num("1"), e.Num("2")})}); },
       "ERROR: target nim" + refused},
  });
  // The counterpart to the refusals: a string and a name are single values and must still be
  // accepted. The text differs between targets, so only the absence of the error prefix is
  // checked; rfind with position 0 can match at the start and nowhere else.
  for (const char* target : {"cpp", "rust"}) {
    targetGen g = Gen(target, false);
    EmissionGraph single;
    const int64_t values = single.Call("paste", {single.Str("n="), single.Id("n")});
    EXPECT_EQ(Emit(g, single, values).rfind("ERROR", 0), std::string::npos) << target;
  }
}

// R's arithmetic over a vector works element by element. The runtimes that
// combine one number with another only (NaN or nothing for a vector) refuse
// it; those that combine element by element write it, and so does every
// runtime for single numbers.
TEST(ExpressionEmission, RuntimeArithmeticOverAVectorOnlyWhereTheRuntimeCombinesElements) {
  // In R, 1:3 * 2 is 2, 4, 6. The vector is the left operand here and the right one in the next
  // builder, where 2 - 1:3 is 1, 0, -1, so a check that looked at one side only would be caught.
  auto sequenceTimesTwo = [](EmissionGraph& e) { return e.Bin("*", e.Bin(":", e.Num("1"), e.Num("3")), e.Num("2")); };
  auto twoLessTheSequence = [](EmissionGraph& e) { return e.Bin("-", e.Num("2"), e.Bin(":", e.Num("1"), e.Num("3"))); };
  auto numbers = [](EmissionGraph& e) { return e.Bin("*", e.Id("a"), e.Num("2")); };
  // A target and whether its runtime combines vectors element by element. Among the targets
  // listed, only Go and Python do.
  struct Row {
    std::string target;
    bool elementwise;
  };
  const std::vector<Row> rows = {
      {"go", true},      {"python", true}, {"c", false},     {"cpp", false},   {"rust", false},
      {"java", false},   {"nim", false},   {"csharp", false}, {"kotlin", false}, {"zig", false},
      {"julia", false},  {"swift", false},
  };
  for (const Row& row : rows) {
    // The operator beside each builder also goes into the expected message, so it must be the
    // outer operator of that builder's graph, not the ":" inside it.
    for (const auto& [op, build] : std::vector<std::pair<std::string, std::function<int64_t(EmissionGraph&)>>>{
             {"*", sequenceTimesTwo}, {"-", twoLessTheSequence}}) {
      EmissionGraph e;
      const int64_t id = build(e);
      targetGen g = Gen(row.target, false);
      const std::string got = Emit(g, e, id);
      if (row.elementwise) {
        EXPECT_EQ(got.rfind("ERROR", 0), std::string::npos) << op << " on " << row.target << ": " << got;
      } else {
        EXPECT_EQ(got, "ERROR: target " + row.target + " runtime: " + op +
                           " of a vector has no element-by-element form here")
            << row.target;
      }
    }
    // Runs for every target, whichever branch was taken above, and keeps the refusal narrow: a
    // name times a number is no vector and must be written even where vectors are refused.
    EmissionGraph e;
    const int64_t id = numbers(e);
    targetGen g = Gen(row.target, false);
    const std::string got = Emit(g, e, id);
    EXPECT_EQ(got.rfind("ERROR", 0), std::string::npos) << "single numbers on " << row.target << ": " << got;
  }
}

// `op(a)` where `op` is a local holding a function value: the value is
// called, never looked up by name as an operation of the target's runtime
// (which printed its argument). The runtime forms take any runtime value
// as the runtime's function type first; C's and Zig's runtimes hold no
// function values.
TEST(ExpressionEmission, CallOfAFunctionValueHeldInALocal) {
  struct Form {
    std::string target;
    bool native;
    std::string want;
  };
  // The native forms call the name directly, or through apply on Java. Several runtime forms cast
  // first and then pack the arguments into an array. Go's any(op) is needed because a type
  // assertion works only on an interface value, and Java's step through Object lets the cast
  // compile whatever the static type of op is.
  const std::vector<Form> forms = {
      {"go", true, "op(a)"},
      {"c", true, "op(a)"},
      {"cpp", true, "op(a)"},
      {"rust", true, "op.clone()(a.clone())"},
      {"java", true, "op.apply(a)"},
      {"kotlin", true, "op(a)"},
      {"python", true, "op(a)"},
      {"go", false, "any(op).(func(...any) any)(a)"},
      {"java", false, "((java.util.function.Function<Object[], Object>) (Object) op).apply(new Object[]{a})"},
      {"csharp", false, "((System.Func<object[], object>) (object) op)(new object[]{a})"},
      {"kotlin", false, "(op as (Array<Any?>) -> Any?)(arrayOf(a))"},
      {"swift", false, "(op as! ([Any]) -> Any)([a])"},
      {"cpp", false, "op({a})"},
      {"rust", false, "op.clone()(vec![a.clone()])"},
      // Nim's names are written mangled.
      {"nim", false, "zdos6f70(@[zdos61])"},
      {"python", false, "op(a)"},
      {"c", false, "ERROR: call node 3 of op: a function value held in a local or parameter has no call form in target c"},
      {"zig", false,
       "ERROR: call node 3 of op: a function value held in a local or parameter has no call form in target zig"},
  };
  for (const Form& f : forms) {
    EmissionGraph e;
    const int64_t call = e.Call("op", {e.Id("a")});
    targetGen g = Gen(f.target, f.native);
    // This scope is what makes op a local instead of a name to look up. It holds names as the
    // target spells them, so they go through g.name first; on Nim the entry for op is zdos6f70.
    g.declared.push_back({g.name("op"), g.name("a")});
    EXPECT_EQ(Emit(g, e, call), f.want) << f.target << (f.native ? " native" : " runtime");
  }
  // A parameter bound under another name is called by that name.
  EmissionGraph e;
  const int64_t call = e.Call("op", {e.Num("2")});
  targetGen g = Gen("go", true);
  // Nothing is added to declared here: the binding alone is enough to make op a callable local,
  // and the call uses the bound text.
  g.bindings.push_back({{"op", "renamed"}});
  EXPECT_EQ(Emit(g, e, call), "renamed(2.0)");
}

// A program function read as a value rather than called: Kotlin's local
// fun through a reference (one declared first is a variable already), C's
// through a pointer type of its own, declared with the function's
// prototype.
TEST(ExpressionEmission, ProgramFunctionReadAsAValue) {
  EmissionGraph e;
  const int64_t square = e.Function("square", {"x"}, e.Block({e.Return(e.Bin("*", e.Id("x"), e.Id("x")))}));
  const int64_t read = e.Id("square");
  targetGen kotlin = Gen("kotlin", true);
  // Maps the function's name to its node, which is how emission learns that reading square means a
  // program function and not a variable.
  kotlin.uastFunctions["square"] = square;
  EXPECT_EQ(Emit(kotlin, e, read), "::square");
  // From here on square counts as a variable that already holds the function, so the same node
  // loses its :: prefix.
  kotlin.uastDeclaredAhead.insert("square");
  EXPECT_EQ(Emit(kotlin, e, read), "square");
  // A new generator, so the entry in uastDeclaredAhead is not carried over. The runtime form
  // writes the bare name even without it.
  targetGen kotlinRuntime = Gen("kotlin", false);
  kotlinRuntime.uastFunctions["square"] = square;
  EXPECT_EQ(Emit(kotlinRuntime, e, read), "square");

  targetGen c = Gen("c", true);
  c.uastFunctions["square"] = square;
  // Returns the pointer type's name and, as a side effect, registers the two helper texts checked
  // next: the typedef and the function's prototype. Their signature, double taking double, follows
  // the function's single parameter.
  EXPECT_EQ(cValueType(c, e.graph(), read), "uast_function_square");
  const std::vector<std::string> helpers = c.helperTexts();
  EXPECT_EQ(helpers, (std::vector<std::string>{"typedef double (*uast_function_square)(double);\n",
                                                "static double square(double x);\n"}));
  // A local of the same name is no program function.
  c.declared.push_back({"square"});
  // square is still registered in uastFunctions, so the empty answer shows that a declared local
  // takes precedence over a program function.
  EXPECT_EQ(cValueType(c, e.graph(), read), "");
}

TEST(ExpressionEmission, NestingBound) {
  // Nested exactly to the bound the text is written; one level more fails.
  for (int levels : {kMaxEmissionNesting - 1, kMaxEmissionNesting}) {
    // The identifier itself counts as a level. With the bound at 1000, 999 minus signs around x
    // make exactly 1000 levels and pass, while 1000 of them make 1001 and fail.
    EmissionGraph e;
    int64_t node = e.Id("x");
    for (int i = 0; i < levels; ++i) node = e.Unary("-", node);
    targetGen g = Gen("go", true);
    const std::string text = Emit(g, e, node);
    if (levels < kMaxEmissionNesting) {
      // Each level adds three characters, "(-" and ")", around the single x, so 999 levels give 1
      // + 3 * 999 = 2998.
      EXPECT_EQ(text.size(), 1 + 3 * static_cast<std::size_t>(levels));
    } else {
      // Node 1 is the x at the bottom, created first: the bound is hit on the way down, at the
      // innermost node.
      EXPECT_EQ(text, "ERROR: target text nesting deeper than 1000 levels at node 1");
    }
    // Checked after the failure as well as the success. A depth left above zero would use up part
    // of the allowance of the next expression emitted with the same generator.
    EXPECT_EQ(g.depth, 0);
  }
}

}  // namespace
}  // namespace qm
