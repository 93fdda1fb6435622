// Function values over hand-built graphs: the runtime form (a closure over
// one list of runtime values) and the native form for every target, C
// helpers, lambdas, the entry function written in place, deferred-result
// slots and the refusals. The statement lines of a body come from the
// statement writer; these tests check the lines this writer adds.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>
#include <set>
#include <string>
#include <vector>

#include "backend/codegen/native/function_values.h"
#include "codegen_graph.h"
#include "prelude_run.h"

namespace qm {
namespace {
namespace function_values_test {

using testgen::Graph;

// The flag picks the form under test: false gives the closure over a list of runtime values, true
// the function with the target's own parameters and types.
targetGen Gen(const std::string& target, bool native) {
  targetGen g;
  g.target = target;
  g.nativeDirect = native;
  return g;
}

// getline gives no empty last entry for a text that ends in a newline, so the last element is the
// last line written, which the tail comparisons rely on.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// f(x) { return x } (or an expression statement when `returns` is false).
int64_t Identity(Graph& g, bool returns = true, const std::string& result = "double") {
  const int64_t x = g.Param("x");
  const int64_t body = g.Block({returns ? g.Return(g.Id("x")) : g.ExprStmt(g.Id("x"))});
  // Without a return the result is void, whatever result the caller passed.
  return g.Function({x}, body, returns ? result : "void");
}

// Describes a written function by its edges: first line, second line and last lines. An empty
// binding leaves the second line unchecked, and the body's lines in between are never compared.
struct Shape {
  std::string target, header, binding;
  std::vector<std::string> tail;
};

void ExpectShape(const std::string& text, const Shape& s) {
  const std::vector<std::string> lines = Lines(text);
  // Makes sure that lines[0], lines[1] and the tail exist before they are read. A failed ASSERT
  // leaves only this helper, so the calling test goes on with its next row.
  ASSERT_GE(lines.size(), 2 + s.tail.size()) << s.target << ":\n" << text;
  EXPECT_EQ(lines[0], s.header) << s.target;
  if (!s.binding.empty()) EXPECT_EQ(lines[1], s.binding) << s.target;
  // Takes as many lines from the end as the tail has, so a body of any length may stand before
  // them.
  const std::vector<std::string> tail(lines.end() - static_cast<std::ptrdiff_t>(s.tail.size()), lines.end());
  EXPECT_EQ(tail, s.tail) << s.target << ":\n" << text;
}

TEST(FunctionValue, RuntimeFormWithAReturn) {
  QM_REQUIRE_WRITERS();
  // A call may pass fewer values than there are parameters, so each binding falls back to the
  // target's null. Julia counts the list from 1 where the others start at 0. Java, Swift and
  // Kotlin add no null result after a body that returns; Java, for one, refuses an unreachable
  // statement.
  const std::vector<Shape> shapes = {
      {"go", "f := func(__args ...any) any {", "    x := rBind(__args, 0, nil)", {"    return nil", "}", "_ = f"}},
      {"cpp", "std::function<RValue(std::vector<RValue>)> f = [&](std::vector<RValue> __args)->RValue {",
       "    RValue x = r_bind(__args, 0, RValue::null());", {"    return RValue::null();", "};"}},
      {"java", "java.util.function.Function<Object[], Object> f = (__args) -> {",
       "    Object x = __args.length > 0 ? __args[0] : Zdr.RValue.NULL;", {"};"}},
      {"rust", "let mut f = |__args: Vec<RValue>| -> RValue {", "    let mut x = r_bind(&__args, 0, RValue::Null);",
       {"    RValue::Null", "};"}},
      {"julia", "function f(__args...)", "    x = r_bind(__args, 1, nothing)", {"    return nothing", "end"}},
      {"swift", "let f: ([Any]) -> Any = { __args in", "    let x: Any = __args.count > 0 ? __args[0] : RValue.null",
       {"}"}},
      {"csharp", "System.Func<object[], object> f = (__args) => {",
       "    dynamic x = __args.Length > 0 ? __args[0] : Zdr.Null;", {"    return null;", "};"}},
      {"kotlin", "val f: (Array<Any?>) -> Any? = fun(__args: Array<Any?>): Any? {",
       "    val x = if (__args.size > 0) __args[0] else RValue.Null", {"}"}},
      {"python", "def f(*__args):", "    x = r_bind(__args, 0, None)", {"    return None"}},
      // Nim refuses a statement after the return; the default list lets the
      // entry call pass nothing.
      {"nim", "proc f(zdoargs: seq[RValue] = @[]): RValue {.discardable.} =",
       "    var zdos78 = (if zdoargs.len > 0: zdoargs[0] else: rNull())", {"    return zdos78"}},
  };
  for (const Shape& s : shapes) {
    Graph g;
    const int64_t f = Identity(g);
    targetGen gen = Gen(s.target, false);
    Error err = uastFunctionAssign(gen, g.graph(), "f", f);
    ASSERT_FALSE(err) << s.target << ": " << err.Text();
    ExpectShape(gen.b, s);
    // The level raised for the body has to come down again, or whatever is written next into this
    // generation would be indented too far.
    EXPECT_EQ(gen.indent, 0) << s.target;
    // The parameter's binding scope is gone again.
    EXPECT_TRUE(gen.bindings.empty()) << s.target;
  }
}

// How the body reads a parameter and returns: Rust passes a runtime value by
// moving it, so a parameter is read as a clone (else a loop that reads it
// twice does not compile); Kotlin's function is an anonymous function, in
// which a plain return leaves the function (a lambda refuses one).
TEST(FunctionValue, RuntimeBodyReadsAndReturns) {
  QM_REQUIRE_WRITERS();
  const std::vector<std::pair<std::string, std::string>> rows = {
      {"rust", "    return x.clone();"},
      {"kotlin", "    return x"},
      {"go", "    return x;"},
  };
  for (const auto& [target, line] : rows) {
    Graph g;
    const int64_t f = Identity(g);
    targetGen gen = Gen(target, false);
    ASSERT_FALSE(uastFunctionAssign(gen, g.graph(), "f", f)) << target;
    const std::vector<std::string> lines = Lines(gen.b);
    // The line must match whole, indentation and semicolon included, but may stand anywhere in the
    // text, because bindings and closing lines differ by target.
    EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << target << ":\n" << gen.b;
  }
}

TEST(FunctionValue, RuntimeNullResultOnlyWithoutAReturnForJavaSwiftKotlin) {
  QM_REQUIRE_WRITERS();
  // The body is a lone expression statement, so control reaches its end and each form has to
  // supply the null itself. The tails of Java, Swift, Kotlin and Nim differ from the test with a
  // return, while Go's is the same in both.
  const std::vector<Shape> shapes = {
      {"java", "java.util.function.Function<Object[], Object> f = (__args) -> {", "", {"    return null;", "};"}},
      {"swift", "let f: ([Any]) -> Any = { __args in", "", {"    return NSNull()", "}"}},
      {"kotlin", "val f: (Array<Any?>) -> Any? = fun(__args: Array<Any?>): Any? {", "", {"    return null", "}"}},
      {"go", "f := func(__args ...any) any {", "", {"    return nil", "}", "_ = f"}},
      {"nim", "proc f(zdoargs: seq[RValue] = @[]): RValue {.discardable.} =", "", {"    return rNull()"}},
  };
  for (const Shape& s : shapes) {
    Graph g;
    // Passing false replaces the return by an expression statement and makes the declared result
    // void.
    const int64_t f = Identity(g, false);
    targetGen gen = Gen(s.target, false);
    Error err = uastFunctionAssign(gen, g.graph(), "f", f);
    ASSERT_FALSE(err) << s.target << ": " << err.Text();
    ExpectShape(gen.b, s);
  }
}

TEST(FunctionValue, RuntimeDefaults) {
  QM_REQUIRE_WRITERS();
  Graph g;
  const int64_t x = g.Param("x", g.Lit("integer", "3"));
  // A default the expression writer cannot write gives the null literal.
  const int64_t y = g.Param("y", g.Node("no_such_kind"));
  // The body reads only x, yet y must be bound as well, since a binding is written for each
  // parameter whether or not it is read.
  const int64_t f = g.Function({x, y}, g.Block({g.Return(g.Id("x"))}));
  targetGen py = Gen("python", false);
  ASSERT_FALSE(uastFunctionAssign(py, g.graph(), "f", f));
  const std::vector<std::string> lines = Lines(py.b);
  ASSERT_GE(lines.size(), 3u) << py.b;
  // The default becomes the last argument of r_bind, the value taken when the call passes nothing
  // at that position, so f() would give x the value 3.
  EXPECT_EQ(lines[1], "    x = r_bind(__args, 0, 3)");
  EXPECT_EQ(lines[2], "    y = r_bind(__args, 1, None)");
}

TEST(FunctionValue, RuntimeFormOfTargetsWithoutOne) {
  QM_REQUIRE_WRITERS();
  Graph g;
  const int64_t f = Identity(g);
  targetGen r = Gen("r", false);
  // R reports no error and writes nothing, while Zig below refuses with a message. Empty text
  // alone therefore does not tell a caller that the form was refused.
  EXPECT_FALSE(uastFunctionAssign(r, g.graph(), "f", f));
  EXPECT_EQ(r.b, "");
  targetGen zig = Gen("zig", false);
  EXPECT_EQ(uastFunctionAssign(zig, g.graph(), "f", f).Text(), "target zig has no runtime function-value form");
  EXPECT_EQ(zig.b, "");
  // C writes the function at file level over runtime values, nothing in
  // place.
  targetGen c = Gen("c", false);
  EXPECT_FALSE(uastFunctionAssign(c, g.graph(), "f", f));
  EXPECT_EQ(c.b, "");
  std::string all;
  // The helper texts are joined so that the check does not depend on which of them holds the
  // function.
  for (const std::string& helper : c.helperTexts()) all += helper;
  EXPECT_NE(all.find("static RValue f(RValue* __args, size_t __count) {"), std::string::npos) << all;
}

TEST(FunctionValue, RuntimeFormNeedsAFlow) {
  QM_REQUIRE_WRITERS();
  Graph g;
  // A loop-free body whose flow cannot be built (a break outside a loop).
  const int64_t f = g.Function({}, g.Block({g.Node("break", "", {}, "BreakStmt")}), "void");
  targetGen py = Gen("python", false);
  // The body is never turned into lines first and refused later by Python; the error comes from
  // working out its flow.
  EXPECT_EQ(uastFunctionAssign(py, g.graph(), "f", f).Text(), "break outside a loop");
  // A path without explicit return does not stop the runtime form.
  Graph open;
  const int64_t h = open.Function({}, open.Block({open.ExprStmt(open.Id("a"))}), "double");
  targetGen py2 = Gen("python", false);
  // The declared result is double although control falls off the end of the body. That is
  // acceptable here because the runtime form returns its null in that case.
  EXPECT_FALSE(uastFunctionAssign(py2, open.graph(), "h", h));
}

TEST(FunctionValue, NativeFormHeaders) {
  QM_REQUIRE_WRITERS();
  // The second parameter has no name and is called arg1 after its position counted from 0. R,
  // Julia and C# headers carry no number types, and the others declare both parameters as their
  // 64-bit floating type.
  const std::vector<Shape> shapes = {
      {"r", "f <- function(x, arg1) {", "", {"};"}},
      {"go", "f := func(x float64, arg1 float64) float64 {", "", {"};", "_ = f"}},
      {"cpp", "auto f = [&](double x, double arg1) {", "", {"};"}},
      {"zig", "const f = struct { fn call(x: f64, arg1: f64) f64 {", "", {"} }.call;"}},
      {"java", "java.util.function.BiFunction<Double, Double, Double> f = (x, arg1) -> {", "", {"};"}},
      {"rust", "let mut f = |x: f64, arg1: f64| {", "", {"};"}},
      {"julia", "function f(x, arg1)", "", {"end"}},
      {"swift", "func f(_ x: Double, _ arg1: Double) -> Double {", "", {"}"}},
      {"csharp", "System.Func<dynamic, dynamic, dynamic> f = (x, arg1) => {", "", {"    return null;", "};"}},
      {"kotlin", "fun f(x: Double, arg1: Double): Double {", "", {"}"}},
  };
  for (const Shape& s : shapes) {
    // A new graph and a new generation for each target keep names and text written for one row out
    // of the next.
    Graph g;
    const int64_t f = g.Function({g.Param("x"), g.Param("")}, g.Block({g.Return(g.Id("x"))}));
    targetGen gen = Gen(s.target, true);
    Error err = uastFunctionAssign(gen, g.graph(), "f", f);
    ASSERT_FALSE(err) << s.target << ": " << err.Text();
    ExpectShape(gen.b, s);
    EXPECT_EQ(gen.indent, 0) << s.target;
  }
  // Python and nim end where the indentation falls back.
  for (const auto& [target, header] : std::vector<std::pair<std::string, std::string>>{
           {"python", "def f(x, arg1):"}, {"nim", "proc f(zdos78: float64, arg1: float64): float64 {.discardable.} ="}}) {
    Graph g;
    const int64_t f = g.Function({g.Param("x"), g.Param("")}, g.Block({g.Return(g.Id("x"))}));
    targetGen gen = Gen(target, true);
    ASSERT_FALSE(uastFunctionAssign(gen, g.graph(), "f", f)) << target;
    const std::vector<std::string> lines = Lines(gen.b);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines.front(), header);
    // These two languages close a body by indentation, so the last line must still belong to the
    // body; a closing line at level 0 would be caught here.
    EXPECT_TRUE(lines.back().starts_with("    ")) << target << ":\n" << gen.b;
  }
}

// f(g, op, x) { return g(op(x, x)) }: parameters the body calls are typed
// as functions of as many numbers as the call passes.
int64_t TakesFunctions(Graph& g) {
  // The result of op is the argument of g, so one expression fixes both types: op takes two
  // numbers, g takes one. x is never called and stays a number.
  const int64_t inner = g.CallNamed("op", {g.Id("x"), g.Id("x")});
  const int64_t body = g.Block({g.Return(g.CallNamed("g", {inner}))});
  return g.Function({g.Param("g"), g.Param("op"), g.Param("x")}, body);
}

TEST(FunctionValue, NativeParametersHoldingFunctions) {
  QM_REQUIRE_WRITERS();
  // Each header shows the two arities turned into the target's own function types. Zig marks these
  // parameters comptime because a value of a function body type has to be known at compile time.
  // Julia gives names only, so nothing shows there.
  const std::vector<std::pair<std::string, std::string>> headers = {
      {"go", "f := func(g func(float64) float64, op func(float64, float64) float64, x float64) float64 {"},
      {"cpp",
       "auto f = [&](std::function<double(double)> g, std::function<double(double, double)> op, double x) {"},
      {"rust", "let mut f = |g: fn(f64) -> f64, op: fn(f64, f64) -> f64, x: f64| {"},
      {"zig", "const f = struct { fn call(comptime g: fn (f64) f64, comptime op: fn (f64, f64) f64, x: f64) f64 {"},
      {"kotlin", "fun f(g: (Double) -> Double, op: (Double, Double) -> Double, x: Double): Double {"},
      {"swift", "func f(_ g: (Double) -> Double, _ op: (Double, Double) -> Double, _ x: Double) -> Double {"},
      {"nim",
       "proc f(zdos67: proc (a0: float64): float64, zdos6f70: proc (a0: float64, a1: float64): float64, zdos78: "
       "float64): float64 {.discardable.} ="},
      // C# passes every value as dynamic, function values too.
      {"csharp", "System.Func<dynamic, dynamic, dynamic, dynamic> f = (g, op, x) => {"},
      {"julia", "function f(g, op, x)"},
  };
  for (const auto& [target, header] : headers) {
    Graph g;
    const int64_t f = TakesFunctions(g);
    targetGen gen = Gen(target, true);
    Error err = uastFunctionAssign(gen, g.graph(), "f", f);
    ASSERT_FALSE(err) << target << ": " << err.Text();
    EXPECT_EQ(Lines(gen.b).front(), header) << target << ":\n" << gen.b;
  }
  // Java's function types take one or two arguments, called through apply.
  {
    Graph g;
    const int64_t body = g.Block({g.Return(g.CallNamed("g", {g.Id("x")}))});
    // One function and one number make two parameters, which still fit the standard BiFunction,
    // with the inner Function as its first type argument.
    const int64_t f = g.Function({g.Param("g"), g.Param("x")}, body);
    targetGen gen = Gen("java", true);
    ASSERT_FALSE(uastFunctionAssign(gen, g.graph(), "f", f));
    EXPECT_EQ(Lines(gen.b).front(),
              "java.util.function.BiFunction<java.util.function.Function<Double, Double>, Double, Double> f = (g, x) "
              "-> {")
        << gen.b;
    EXPECT_NE(gen.b.find("return g.apply(x);"), std::string::npos) << gen.b;
  }
  {
    Graph g;
    const int64_t f = TakesFunctions(g);
    targetGen gen = Gen("java", true);
    ASSERT_FALSE(uastFunctionAssign(gen, g.graph(), "f", f));
    const std::vector<std::string> lines = Lines(gen.b);
    ASSERT_GE(lines.size(), 2u) << gen.b;
    // Three parameters have no standard Java interface, so the first line declares a local one.
    // Only its end is compared, which leaves the name of the interface open.
    EXPECT_TRUE(lines[0].ends_with(" { Double apply(java.util.function.Function<Double, Double> g, "
                                   "java.util.function.BiFunction<Double, Double, Double> op, Double x); }"))
        << gen.b;
  }
  // C: pointers to functions of doubles.
  {
    Graph g;
    const int64_t f = TakesFunctions(g);
    targetGen c = Gen("c", true);
    // The names are entered as used beforehand, and the helper still keeps the function's own name
    // f instead of moving to a fresh one.
    c.usedNames = {"f", "g", "op", "x"};
    ASSERT_FALSE(uastFunctionAssign(c, g.graph(), "f", f));
    const std::string& helper = c.helperSources.at("helper.native.function.f");
    EXPECT_TRUE(helper.starts_with("static double f(double (*g)(double), double (*op)(double, double), double x) {\n"))
        << helper;
  }
}

// A parameter passed on where a root function calls its parameter holds a
// function too, also through a chain of such functions; a parameter of the
// root function's name shadows it.
TEST(FunctionValue, NativeParametersPassedOnToFunctions) {
  QM_REQUIRE_WRITERS();
  Graph g;
  // The one function here whose body calls its plain parameter with one number. The types found
  // for twice and outer go back to this call.
  const int64_t apply = g.Function({g.Param("f"), g.Param("v")},
                                   g.Block({g.Return(g.CallNamed("f", {g.Id("v")}))}));
  // h is never called here. It gets its type because it is passed where apply calls its first
  // parameter, while the inner call's result, passed second, is a number like v.
  const int64_t twice = g.Function(
      {g.Param("h"), g.Param("v")},
      g.Block({g.Return(g.CallNamed("apply", {g.Id("h"), g.CallNamed("apply", {g.Id("h"), g.Id("v")})}))}));
  // One step further away: k goes to twice, which passes it on to apply, so the type must be
  // followed through two functions.
  const int64_t outer = g.Function({g.Param("k"), g.Param("v")},
                                   g.Block({g.Return(g.CallNamed("twice", {g.Id("k"), g.Id("v")}))}));
  // The parameter named apply is called with two numbers and gets that type. Were the root
  // function apply consulted instead, v, passed first, would wrongly be typed as a function.
  const int64_t shadowed = g.Function({g.Param("apply"), g.Param("v")},
                                      g.Block({g.Return(g.CallNamed("apply", {g.Id("v"), g.Num("1")}))}));
  g.Root(g.Block({g.Assign("apply", apply), g.Assign("twice", twice), g.Assign("outer", outer),
                  g.Assign("shadowed", shadowed)}));
  const std::vector<std::pair<int64_t, std::string>> rows = {
      {twice, "twice := func(h func(float64) float64, v float64) float64 {"},
      {outer, "outer := func(k func(float64) float64, v float64) float64 {"},
      {shadowed, "shadowed := func(apply func(float64, float64) float64, v float64) float64 {"},
  };
  for (const auto& [id, header] : rows) {
    targetGen gen = Gen("go", true);
    // The root functions are listed by name, since a call in the graph only gives the name of what
    // it calls and the types must be followed from there.
    gen.uastFunctions = {{"apply", apply}, {"twice", twice}, {"outer", outer}, {"shadowed", shadowed}};
    // The name to assign is the first word of the expected header, so "twice := func(..." is
    // written under the name twice.
    Error err = uastFunctionAssign(gen, g.graph(), header.substr(0, header.find(' ')), id);
    ASSERT_FALSE(err) << header << ": " << err.Text();
    EXPECT_EQ(Lines(gen.b).front(), header);
  }
}

// A parameter called with two numbers of arguments, or called and assigned,
// has no single function type; Java has none for three arguments.
TEST(FunctionValue, NativeParametersHoldingNoSingleFunctionType) {
  QM_REQUIRE_WRITERS();
  struct Row {
    std::string name, target, error;
    std::function<int64_t(Graph&)> build;
  };
  const std::vector<Row> rows = {
      {"two arities", "go",
       "DIRECT_NATIVE_UNAVAILABLE: target go: parameter g of function f is called with different numbers of "
       "arguments or assigned",
       [](Graph& g) {
         // g is called with one number and then with two, so neither function type would fit both
         // calls.
         const int64_t body = g.Block({g.ExprStmt(g.CallNamed("g", {g.Id("x")})),
                                       g.Return(g.CallNamed("g", {g.Id("x"), g.Id("x")}))});
         return g.Function({g.Param("g"), g.Param("x")}, body);
       }},
      {"called and assigned", "c",
       "DIRECT_NATIVE_UNAVAILABLE: target c: parameter g of function f is called with different numbers of "
       "arguments or assigned",
       [](Graph& g) {
         // The assignment makes g hold the number x although the next statement calls it, so no
         // one type covers both uses.
         const int64_t body = g.Block({g.Assign("g", g.Id("x")), g.Return(g.CallNamed("g", {g.Id("x")}))});
         return g.Function({g.Param("g"), g.Param("x")}, body);
       }},
      {"three arguments", "java",
       "DIRECT_NATIVE_UNAVAILABLE: target java has no native type for parameter 1 of function f, a function called "
       "with 3 arguments",
       [](Graph& g) {
         // Standard Java function types end at two arguments. The message counts parameters from
         // 1, so "parameter 1" is g, and "3 arguments" is the length of this call.
         const int64_t body = g.Block({g.Return(g.CallNamed("g", {g.Id("x"), g.Id("x"), g.Id("x")}))});
         return g.Function({g.Param("g"), g.Param("x")}, body);
       }},
  };
  for (const Row& r : rows) {
    Graph g;
    const int64_t f = r.build(g);
    targetGen gen = Gen(r.target, true);
    EXPECT_EQ(uastFunctionAssign(gen, g.graph(), "f", f).Text(), r.error) << r.name;
    // A refusal must leave nothing behind. In C the function itself would be a helper, and a
    // half-made one would end up in the program.
    EXPECT_TRUE(gen.helperRequirements.empty()) << r.name;
  }
}

// A function of no declared result whose returns all give texts (a string
// constant in one branch, a paste in the other): the typed targets declare
// its result as their text type; one that also gives a number keeps the
// number.
TEST(FunctionValue, NativeTextResults) {
  QM_REQUIRE_WRITERS();
  // The empty declared result makes the writer go by the returns: one is a string constant, the
  // other a paste, and both are texts.
  auto texts = [](Graph& g) {
    const int64_t body = g.Block({g.If(g.Id("x"), g.Block({g.Return(g.Lit("string", "\"big\""))})),
                                  g.Return(g.CallNamed("paste", {g.Lit("string", "\"item\""), g.Id("x")}))});
    return g.Function({g.Param("x")}, body, "");
  };
  // The first branch is the same as above and only the last return differs, so the change of
  // result type can come from nothing but that number.
  auto mixed = [](Graph& g) {
    const int64_t body = g.Block({g.If(g.Id("x"), g.Block({g.Return(g.Lit("string", "\"big\""))})),
                                  g.Return(g.Num("1"))});
    return g.Function({g.Param("x")}, body, "");
  };
  // The flag chooses the builder, true for the function of texts and false for the mixed one. Go,
  // Java and Kotlin appear with both, so their two headers can be compared directly.
  const std::vector<std::pair<Shape, bool>> shapes = {
      {{"go", "f := func(x float64) string {", "", {"};", "_ = f"}}, true},
      {{"java", "java.util.function.Function<Double, String> f = (x) -> {", "", {"};"}}, true},
      {{"kotlin", "fun f(x: Double): String {", "", {"}"}}, true},
      {{"swift", "func f(_ x: Double) -> String {", "", {"}"}}, true},
      {{"cpp", "auto f = [&](double x) -> std::string {", "", {"};"}}, true},
      {{"go", "f := func(x float64) float64 {", "", {"};", "_ = f"}}, false},
      {{"java", "java.util.function.Function<Double, Double> f = (x) -> {", "", {"};"}}, false},
      {{"kotlin", "fun f(x: Double): Double {", "", {"}"}}, false},
  };
  for (const auto& [s, text] : shapes) {
    Graph g;
    const int64_t f = text ? texts(g) : mixed(g);
    targetGen gen = Gen(s.target, true);
    // The function is entered under its name here. The Nim and C cases below get a text result
    // without this entry.
    gen.uastFunctions["f"] = f;
    Error err = uastFunctionAssign(gen, g.graph(), "f", f);
    ASSERT_FALSE(err) << s.target << ": " << err.Text();
    ExpectShape(gen.b, s);
  }
  {
    Graph g;
    const int64_t f = texts(g);
    targetGen gen = Gen("nim", true);
    ASSERT_FALSE(uastFunctionAssign(gen, g.graph(), "f", f));
    EXPECT_TRUE(gen.b.starts_with("proc f(zdos78: float64): string {.discardable.} =\n")) << gen.b;
  }
  {
    Graph g;
    const int64_t f = texts(g);
    targetGen c = Gen("c", true);
    c.usedNames = {"f", "x"};
    ASSERT_FALSE(uastFunctionAssign(c, g.graph(), "f", f));
    const std::string& helper = c.helperSources.at("helper.native.function.f");
    // The C result is a pointer to constant characters, as a string literal is, while the
    // parameter remains a double.
    EXPECT_TRUE(helper.starts_with("static const char* f(double x) {\n")) << helper;
  }
}

TEST(FunctionValue, CSharpArity) {
  QM_REQUIRE_WRITERS();
  Graph none;
  const int64_t f0 = none.Function({}, none.Block({none.Return(none.Num("1"))}));
  targetGen cs = Gen("csharp", true);
  ASSERT_FALSE(uastFunctionAssign(cs, none.graph(), "f", f0));
  const std::vector<std::string> lines = Lines(cs.b);
  // Without parameters the type still has one argument, the result, and the lambda starts with
  // empty brackets.
  EXPECT_EQ(lines.front(), "System.Func<dynamic> f = () => {");
  ASSERT_GE(lines.size(), 2u);
  // The null result is written even after a body that returns, so it stands just before the
  // closing line.
  EXPECT_EQ(lines[lines.size() - 2], "    return null;");
  EXPECT_EQ(lines.back(), "};");

  Graph many;
  std::vector<int64_t> params;
  // Seventeen is the first arity that Func cannot express, as its longest form takes sixteen
  // parameters and a result.
  for (int i = 0; i < 17; ++i) params.push_back(many.Param("p" + std::to_string(i)));
  const int64_t f17 = many.Function(params, many.Block({many.Return(many.Num("1"))}));
  targetGen cs17 = Gen("csharp", true);
  EXPECT_EQ(uastFunctionAssign(cs17, many.graph(), "f", f17).Text(),
            "C# function-value arity 17 is outside the CLR Func contract");
  // The arity is refused before a line is written, so the caller's text needs no cleaning up after
  // the error.
  EXPECT_EQ(cs17.b, "");
}

TEST(FunctionValue, NativeFormOfAnUnknownTarget) {
  QM_REQUIRE_WRITERS();
  Graph g;
  const int64_t f = Identity(g);
  targetGen gen = Gen("cobol", true);
  EXPECT_EQ(uastFunctionAssign(gen, g.graph(), "f", f).Text(),
            "DIRECT_NATIVE_UNAVAILABLE: target cobol lacks a native function-value form");
  // An unknown target leaves the text empty as well; the error is the only trace of the attempt.
  EXPECT_EQ(gen.b, "");
}

TEST(FunctionValue, BodyIsAScopeOfItsOwn) {
  QM_REQUIRE_WRITERS();
  // f(x) { x = 1; y = 2; return y }: x is re-assigned, y declared inside
  // and not in the enclosing scope afterwards.
  Graph g;
  const int64_t body =
      g.Block({g.Assign("x", g.Lit("integer", "1")), g.Assign("y", g.Lit("integer", "2")), g.Return(g.Id("y"))});
  const int64_t f = g.Function({g.Param("x")}, body);
  targetGen go = Gen("go", true);
  ASSERT_FALSE(uastFunctionAssign(go, g.graph(), "f", f));
  // x is already declared as a parameter of this scope, and Go refuses a := that introduces no new
  // name, so its assignment must be a plain one. y is new in the body and needs the :=.
  EXPECT_EQ(go.b.find("x :="), std::string::npos) << go.b;
  EXPECT_NE(go.b.find("y :="), std::string::npos) << go.b;
  // A y left in the outer scope would make a later first assignment there look like a second one
  // and be written without its declaration.
  EXPECT_FALSE(go.declared.back().contains("y"));
  // The scope opened for the body is closed again, which leaves just the one the generation had.
  EXPECT_EQ(go.declared.size(), 1u);
}

TEST(FunctionValue, DeferredSlotsAreDeclaredInEveryBody) {
  QM_REQUIRE_WRITERS();
  Graph g;
  // These nodes are attached to nothing, and Identity does not mention them, so the slot can only
  // be found by looking through the whole graph.
  g.Node("identifier", "__defer_result_1", {}, "SymbolRef");  // anywhere in the program
  g.Node("identifier", "__defer_result_1", {}, "SymbolRef");
  const int64_t f = Identity(g);
  targetGen py = Gen("python", false);
  ASSERT_FALSE(uastFunctionAssign(py, g.graph(), "f", f));
  std::vector<std::string> lines = Lines(py.b);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[2], "    __defer_result_1 = None");
  // Two nodes carry the same slot name, and the body must still declare it once.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "    __defer_result_1 = None"), 1);
  targetGen go = Gen("go", true);
  ASSERT_FALSE(uastFunctionAssign(go, g.graph(), "f", f));
  lines = Lines(go.b);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[1], "    __defer_result_1 := nil");
}

TEST(FunctionValue, EntryFunctionInPlace) {
  QM_REQUIRE_WRITERS();
  Graph g;
  // No parameters, a void result and the name given as entry binding: this is the shape that is
  // written in place.
  const int64_t main = g.Function({}, g.Block({g.ExprStmt(g.Id("a"))}), "void");
  targetGen gen = Gen("python", true);
  gen.entryWrapper = true;
  gen.entryBinding = "main";
  ASSERT_FALSE(uastFunctionAssign(gen, g.graph(), "main", main));
  EXPECT_EQ(gen.b.find("def "), std::string::npos) << gen.b;
  // Guards the check above, which an empty text would pass as well.
  EXPECT_FALSE(gen.b.empty());
  // With a parameter it is a function value.
  Graph h;
  // The parameter is what differs from the case before. Statements in place would have nothing to
  // give it a value, so the definition stays.
  const int64_t withParam = h.Function({h.Param("x")}, h.Block({h.ExprStmt(h.Id("x"))}), "void");
  targetGen gen2 = Gen("python", true);
  gen2.entryWrapper = true;
  gen2.entryBinding = "main";
  ASSERT_FALSE(uastFunctionAssign(gen2, h.graph(), "main", withParam));
  EXPECT_TRUE(gen2.b.starts_with("def main(x):")) << gen2.b;
}

TEST(FunctionValue, CHelpers) {
  QM_REQUIRE_WRITERS();
  Graph g;
  const int64_t f = Identity(g);
  targetGen c = Gen("c", true);
  c.usedNames = {"f", "x"};
  ASSERT_FALSE(uastFunctionAssign(c, g.graph(), "f", f));
  // Standard C has no functions inside functions, so nothing is written at the point of assignment
  // and the definition waits among the helpers.
  EXPECT_EQ(c.b, "");
  // The requirement and the source share one key, which ends in the function's name; the text is
  // looked up by it below.
  ASSERT_EQ(c.helperRequirements, std::vector<std::string>{"helper.native.function.f"});
  const std::string& helper = c.helperSources.at("helper.native.function.f");
  EXPECT_TRUE(helper.starts_with("static double f(double x) {\n")) << helper;
  EXPECT_TRUE(helper.ends_with("\n}\n")) << helper;

  Graph outer;
  // "outside" is neither a parameter nor assigned in the body. A C function at file level cannot
  // reach the locals of its caller, so this is refused and no helper is recorded.
  const int64_t capture = outer.Function({outer.Param("x")}, outer.Block({outer.Return(outer.Id("outside"))}));
  targetGen c2 = Gen("c", true);
  EXPECT_EQ(uastFunctionAssign(c2, outer.graph(), "g", capture).Text(),
            "DIRECT_NATIVE_UNAVAILABLE: target c closure captures require runtime");
  EXPECT_TRUE(c2.helperRequirements.empty());
}

// Checked signatures in C: a truth value is a bool, a signature without
// results ("()") is void and its bare return leaves at once; an unchecked
// function keeps double.
TEST(FunctionValue, CCheckedSignatures) {
  QM_REQUIRE_WRITERS();
  struct Row {
    std::string name;
    std::string parameterKind;
    std::string result;  // kind of the result type; "()" a tuple without members
    bool earlyReturn;
    std::string head;
    std::string body;  // a line the body holds
  };
  for (const Row& r : std::vector<Row>{
           {"truth parameter and result", "boolean", "boolean", false, "static bool f(bool x) {\n", "return x;"},
           {"no results", "boolean", "()", true, "static void f(bool x) {\n", "return;"},
           {"unchecked", "", "double", false, "static double f(double x) {\n", "return x;"},
       }) {
    Graph g;
    const int64_t x = g.Param("x");
    // The kind is set on the decoded node after it is built. The unchecked row skips this and
    // keeps what Param gave, which is written as double.
    if (!r.parameterKind.empty()) g.decoded(x).Type.Kind = r.parameterKind;
    const int64_t body = g.Block({r.earlyReturn ? g.Return() : g.Return(g.Id("x"))});
    const int64_t f = g.Function({x}, body, r.result == "()" ? "tuple" : r.result);
    // The tuple kind is given when the function is built and the name "()" is added here; together
    // they stand for a signature that gives nothing, written as void.
    if (r.result == "()") g.decoded(f).Type.Result->Name = "()";
    if (r.result == "boolean") g.decoded(f).Type.Result->Name = "bool";
    targetGen c = Gen("c", true);
    c.usedNames = {"f", "x"};
    ASSERT_FALSE(uastFunctionAssign(c, g.graph(), "f", f)) << r.name;
    ASSERT_EQ(c.helperRequirements, std::vector<std::string>{"helper.native.function.f"}) << r.name;
    const std::string& helper = c.helperSources.at("helper.native.function.f");
    EXPECT_TRUE(helper.starts_with(r.head)) << r.name << ":\n" << helper;
    // The body is searched rather than compared whole. "return;" does not occur inside "return
    // x;", so the row without results does check for a bare return.
    EXPECT_NE(helper.find(r.body), std::string::npos) << r.name << ":\n" << helper;
  }
}

TEST(LambdaValue, CppAndCSharp) {
  QM_REQUIRE_WRITERS();
  struct Case {
    std::string target;
    std::vector<std::string> params;
    std::string head;
  };
  // C++ leaves the parameter types open with auto. C# drops the brackets for exactly one parameter
  // and needs them for none or several, and an unnamed parameter is called arg1 after its position
  // from 0.
  const std::vector<Case> cases = {
      {"cpp", {"x"}, "[&](auto x) {\n"},
      {"cpp", {"a", "b"}, "[&](auto a, auto b) {\n"},
      {"cpp", {}, "[&]() {\n"},
      {"csharp", {"x"}, "x => {\n"},
      {"csharp", {"a", ""}, "(a, arg1) => {\n"},
      {"csharp", {}, "() => {\n"},
  };
  for (const Case& c : cases) {
    Graph g;
    std::vector<int64_t> params;
    for (const std::string& p : c.params) params.push_back(g.Param(p));
    const int64_t f = g.Function(params, g.Block({g.Return(g.Lit("integer", "1"))}));
    targetGen gen = Gen(c.target, true);
    // A level and a text other than the defaults show that the lambda comes back as a value and
    // that the generation is handed back as it was found.
    gen.indent = 3;
    gen.b = "kept\n";
    Result<std::string> text = uastLambdaValueExpression(gen, g.graph(), f);
    ASSERT_TRUE(text.ok()) << c.target << ": " << text.error().Text();
    EXPECT_TRUE(text->starts_with(c.head)) << *text;
    EXPECT_TRUE(text->ends_with("}")) << *text;
    // The body's lines are indented from level 1, whatever the caller's level.
    const std::vector<std::string> lines = Lines(*text);
    ASSERT_GE(lines.size(), 3u) << *text;
    // One level of indentation but not two. Had the caller's level 3 been used, the line would
    // begin with far more spaces.
    EXPECT_TRUE(lines[1].starts_with("    ") && !lines[1].starts_with("        ")) << *text;
    EXPECT_EQ(gen.b, "kept\n");
    EXPECT_EQ(gen.indent, 3);
    EXPECT_TRUE(gen.bindings.empty());
  }
  Graph g;
  const int64_t f = g.Function({}, g.Block({g.Return(g.Lit("integer", "1"))}));
  targetGen go = Gen("go", true);
  // Go has no type to give the parameters of a lone lambda here. The literal tests below do get a
  // Go function, because the place it is passed to supplies the types.
  EXPECT_EQ(uastLambdaValueExpression(go, g.graph(), f).error().Text(),
            "DIRECT_NATIVE_UNAVAILABLE: target go has no closure value syntax");
}


// A function written in place where a root function calls its parameter:
// apply(f, v) { return f(v) } called as apply(<literal>, 3). The literal
// takes numbers and gives its expression's value without a return.
struct LiteralProgram {
  // Both ids are -1, no node, until PassedLiteral fills them in.
  int64_t apply = -1;
  int64_t literal = -1;
};

// `body` builds the literal's body; `parameters` its parameter names.
LiteralProgram PassedLiteral(Graph& g, const std::function<int64_t(Graph&)>& body,
                             const std::vector<std::string>& parameters = {"v"}) {
  LiteralProgram p;
  // Calling f with one number is what gives the literal its type: one number in, one number out.
  p.apply = g.Function({g.Param("f"), g.Param("v")}, g.Block({g.Return(g.CallNamed("f", {g.Id("v")}))}));
  std::vector<int64_t> params;
  for (const std::string& n : parameters) params.push_back(g.Param(n));
  // The declared result is empty, so the literal carries no result type of its own and must take
  // it from the place where it is passed.
  p.literal = g.Function(params, body(g), "");
  // The literal has to be an argument of this call within the program. Its position, first, leads
  // to the parameter f of apply and so to its type.
  g.Root(g.Block({g.Assign("apply", p.apply), g.ExprStmt(g.CallNamed("apply", {p.literal, g.Num("3")}))}));
  return p;
}

// Gives a bare expression and no block, so the writer has to add the return itself.
int64_t Doubled(Graph& g) { return g.Bin("*", g.Id("v"), g.Num("2")); }

TEST(FunctionValue, LiteralWherePassedFunctionIsCalled) {
  QM_REQUIRE_WRITERS();
  struct Row {
    std::string target, text;
  };
  // Java names its parameter without a type and leaves that to the interface expected at the call.
  // C# wraps the lambda in its delegate type, since a lambda alone cannot be passed as dynamic.
  // The number 2 is written 2.0 to match the floating type.
  const std::vector<Row> rows = {
      {"go", "func(v float64) float64 {\n    return (v * 2.0);\n}"},
      {"rust", "|v: f64| -> f64 {\n    return (v * 2.0);\n}"},
      {"cpp", "[&](double v) -> double {\n    return (v * 2.0);\n}"},
      {"java", "(v) -> {\n    return (v * 2.0);\n}"},
      {"csharp", "new System.Func<dynamic, dynamic>((v) => {\n    return (v * 2.0);\n})"},
  };
  for (const Row& r : rows) {
    Graph g;
    const LiteralProgram p = PassedLiteral(g, Doubled);
    targetGen gen = Gen(r.target, true);
    // Only apply is registered. The literal has no name and is reached through its node.
    gen.uastFunctions = {{"apply", p.apply}};
    gen.b = "kept\n";
    Result<std::optional<std::string>> text = uastFunctionLiteral(gen, g.graph(), p.literal);
    ASSERT_TRUE(text.ok()) << r.target << ": " << text.error().Text();
    // The two layers differ: an error means the literal is refused, while an empty value without
    // an error means that no literal is written for this place.
    ASSERT_TRUE(text->has_value()) << r.target;
    EXPECT_EQ(**text, r.text) << r.target;
    // The literal comes back as the value only; the statement being written around it must not
    // change.
    EXPECT_EQ(gen.b, "kept\n") << r.target;
  }
  // A block whose last statement is an expression gives that expression.
  {
    Graph g;
    const LiteralProgram p = PassedLiteral(g, [](Graph& g) {
      // Only the last expression gets a return. w = v * 2 stays an ordinary statement before it,
      // so v = 3 would give 7.
      return g.Block({g.Assign("w", Doubled(g)), g.ExprStmt(g.Bin("+", g.Id("w"), g.Num("1")))});
    });
    targetGen gen = Gen("go", true);
    gen.uastFunctions = {{"apply", p.apply}};
    Result<std::optional<std::string>> text = uastFunctionLiteral(gen, g.graph(), p.literal);
    ASSERT_TRUE(text.ok() && text->has_value()) << (text.ok() ? "" : text.error().Text());
    EXPECT_EQ(**text, "func(v float64) float64 {\n    w := (v * 2.0)\n    return (w + 1.0);\n}");
  }
  // C lifts it to a function of its own; Kotlin, Nim and Python write a
  // local function before the statement and pass its name.
  {
    Graph g;
    const LiteralProgram p = PassedLiteral(g, Doubled);
    targetGen gen = Gen("c", true);
    gen.uastFunctions = {{"apply", p.apply}};
    Result<std::optional<std::string>> text = uastFunctionLiteral(gen, g.graph(), p.literal);
    ASSERT_TRUE(text.ok() && text->has_value()) << (text.ok() ? "" : text.error().Text());
    // For C the returned text is the name of the lifted function, which also ends the key of its
    // source. A missing entry makes at() throw and the test fail.
    const std::string& helper = gen.helperSources.at("helper.native.function." + **text);
    EXPECT_EQ(helper, "static double " + **text + "(double v) {\nreturn (v * 2.0);\n}\n");
  }
  // The definition goes into the statement text ahead of the statement that uses it. Python keeps
  // the whole number 2, while Kotlin, whose parameter is a Double, writes 2.0.
  const std::vector<Row> local = {
      {"kotlin", "fun __zdo_closure_1(v: Double): Double {\n    return (v * 2.0)\n}\n"},
      {"python", "def __zdo_closure_1(v):\n    return (v * 2)\n"},
  };
  for (const Row& r : local) {
    Graph g;
    const LiteralProgram p = PassedLiteral(g, Doubled);
    targetGen gen = Gen(r.target, true);
    gen.uastFunctions = {{"apply", p.apply}};
    Result<std::optional<std::string>> text = uastFunctionLiteral(gen, g.graph(), p.literal);
    ASSERT_TRUE(text.ok() && text->has_value()) << r.target << ": " << (text.ok() ? "" : text.error().Text());
    // Kotlin needs the :: in front to pass a named function as a value; in Python the name alone
    // is the value.
    EXPECT_EQ(**text, r.target == "kotlin" ? "::__zdo_closure_1" : "__zdo_closure_1") << r.target;
    EXPECT_EQ(gen.b, r.text) << r.target;
  }
}

// Where no function of numbers is taken the literal has no type to take;
// C and Rust pass a pointer to a function, which holds no captured name.
TEST(FunctionValue, LiteralRefusedOrLeftAlone) {
  QM_REQUIRE_WRITERS();
  {
    // apply(<literal>, 3) where apply never calls its parameter.
    Graph g;
    // f is passed in but never called, so nothing tells how many numbers it takes and the literal
    // has no type to adopt.
    const int64_t keep = g.Function({g.Param("f"), g.Param("v")}, g.Block({g.Return(g.Id("v"))}));
    const int64_t literal = g.Function({g.Param("v")}, Doubled(g), "");
    g.Root(g.Block({g.Assign("keep", keep), g.ExprStmt(g.CallNamed("keep", {literal, g.Num("3")}))}));
    targetGen gen = Gen("go", true);
    gen.uastFunctions = {{"keep", keep}};
    Result<std::optional<std::string>> text = uastFunctionLiteral(gen, g.graph(), literal);
    ASSERT_TRUE(text.ok()) << text.error().Text();
    // This is not an error: the result is good and merely empty, and the caller has to tell the
    // two apart.
    EXPECT_FALSE(text->has_value());
  }
  {
    // Two arguments where apply calls its parameter with one.
    Graph g;
    // The literal takes a and b, but apply calls f with one value. The types do not fit, and the
    // literal is left alone as in the case above.
    const LiteralProgram p = PassedLiteral(g, [](Graph& g) { return g.Id("a"); }, {"a", "b"});
    targetGen gen = Gen("java", true);
    gen.uastFunctions = {{"apply", p.apply}};
    Result<std::optional<std::string>> text = uastFunctionLiteral(gen, g.graph(), p.literal);
    ASSERT_TRUE(text.ok()) << text.error().Text();
    EXPECT_FALSE(text->has_value());
  }
  for (const std::string target : {"c", "rust"}) {
    // v * k, where k is a name of the enclosing code.
    Graph g;
    // v is the literal's parameter, k is not. A plain function pointer is just an address with no
    // room for k, so here the answer is an error and not an empty value.
    const LiteralProgram p = PassedLiteral(g, [](Graph& g) { return g.Bin("*", g.Id("v"), g.Id("k")); });
    targetGen gen = Gen(target, true);
    gen.uastFunctions = {{"apply", p.apply}};
    Result<std::optional<std::string>> text = uastFunctionLiteral(gen, g.graph(), p.literal);
    ASSERT_FALSE(text.ok()) << target;
    // The literal has no name, so the message identifies it by its node id.
    EXPECT_EQ(text.error().Text(), "DIRECT_NATIVE_UNAVAILABLE: target " + target + ": function value node " +
                                       std::to_string(p.literal) +
                                       " reads a name of the enclosing code, which a function pointer cannot hold")
        << target;
  }
}

class FunctionValueRun : public testutil::ScratchDirTest {};

// f(x, y = 10) { return x + y }
int64_t Adder(Graph& g) {
  const int64_t x = g.Param("x");
  // The default shows in the sums: f(1) is 1 + 10 = 11, while f(1, 2) ignores it and gives 3.
  const int64_t y = g.Param("y", g.Lit("integer", "10"));
  return g.Function({x, y}, g.Block({g.Return(g.Bin("+", g.Id("x"), g.Id("y")))}));
}

TEST_F(FunctionValueRun, PythonBothForms) {
  QM_REQUIRE_WRITERS();
  const std::string python = testutil::FindTool("python3");
  if (python.empty()) GTEST_SKIP() << "python3 not installed; function values not run";
  Graph g;
  const int64_t f = Adder(g);
  targetGen runtime = Gen("python", false);
  ASSERT_FALSE(uastFunctionAssign(runtime, g.graph(), "f", f));
  targetGen native = Gen("python", true);
  // The same node is written a second time under another name, so both forms can stand in one
  // program without one replacing the other.
  ASSERT_FALSE(uastFunctionAssign(native, g.graph(), "h", f));
  // h gets both arguments; the default is tried through the runtime form alone.
  const std::string program = runtime.b + native.b +
                              "print('runtime.default\\t' + r_format(f(1)))\n"
                              "print('runtime.both\\t' + r_format(f(1, 2)))\n"
                              "print('native\\t' + str(h(1, 2)))\n";
  testutil::WriteProgram(dir_ / "values.py", "python", program);
  const ProcessOutcome run = testutil::RunIn(dir_, python, {"values.py"});
  ASSERT_TRUE(run.success()) << run.output << "\n" << program;
  testutil::ExpectLabels(run.output, std::vector<testutil::Expect>{
                                         {"runtime.default", "11"}, {"runtime.both", "3"}, {"native", "3"}});
}

TEST_F(FunctionValueRun, CppBothForms) {
  QM_REQUIRE_WRITERS();
  const std::string gxx = testutil::FindTool("g++");
  if (gxx.empty()) GTEST_SKIP() << "g++ not installed; function values not compiled";
  Graph g;
  const int64_t f = Adder(g);
  targetGen runtime = Gen("cpp", false);
  // Both texts are placed inside main, one level in.
  runtime.indent = 1;
  ASSERT_FALSE(uastFunctionAssign(runtime, g.graph(), "f", f));
  targetGen native = Gen("cpp", true);
  native.indent = 1;
  ASSERT_FALSE(uastFunctionAssign(native, g.graph(), "h", f));
  // The lambda is written with the native generation after h. This leaves native.b as it was, so
  // the program below can still use that text.
  Result<std::string> lambda = uastLambdaValueExpression(native, g.graph(), f);
  ASSERT_TRUE(lambda.ok()) << lambda.error().Text();
  // The runtime form takes its values as one list in braces, the native form and the lambda take
  // them as separate arguments.
  const std::string program = "int main() {\n" + runtime.b + native.b + "    auto l = " + *lambda + ";\n" +
                              "    std::cout << \"runtime.default\\t\" << r_num(f({RValue(1.0)})) << \"\\n\";\n"
                              "    std::cout << \"runtime.both\\t\" << r_num(f({RValue(1.0), RValue(2.0)})) << \"\\n\";\n"
                              "    std::cout << \"native\\t\" << h(1, 2) << \"\\n\";\n"
                              "    std::cout << \"lambda\\t\" << l(1.0, 2.0) << \"\\n\";\n"
                              "}\n";
  testutil::WriteProgram(dir_ / "values.cpp", "cpp", program);
  const ProcessOutcome built = testutil::RunIn(dir_, gxx, {"-std=c++17", "-o", "values", "values.cpp"});
  // The compiler's output is cut to its first 4000 characters, where the first error stands, so
  // that the program text after it can still be found.
  ASSERT_TRUE(built.success()) << built.output.substr(0, 4000) << "\n" << program;
  const ProcessOutcome run = testutil::RunIn(dir_, (dir_ / "values").string(), {});
  ASSERT_TRUE(run.success()) << run.output;
  testutil::ExpectLabels(run.output, std::vector<testutil::Expect>{
                                         {"runtime.default", "11"}, {"runtime.both", "3"}, {"native", "3"}, {"lambda", "3"}});
}


// Java's function values are called through `apply` at every arity: the
// standard interface for one and two parameters, a local one otherwise.
TEST_F(FunctionValueRun, JavaNativeArities) {
  QM_REQUIRE_WRITERS();
  struct Case {
    int arity;
    std::vector<std::string> head;  // the first lines written
    std::string call, printed;
  };
  // Arities 1 and 2 use the standard interfaces, 0 and 3 declare a local one first. Each function
  // gives the sum of its arguments, so three values print 1 + 2 + 3 = 6.0 and none prints 0.0.
  const std::vector<Case> cases = {
      {0, {"interface __zdo_closure_1 { Double apply(); }", "__zdo_closure_1 f0 = () -> {"}, "f0.apply()", "0.0"},
      {1, {"java.util.function.Function<Double, Double> f1 = (p0) -> {"}, "f1.apply(1.0)", "1.0"},
      {2, {"java.util.function.BiFunction<Double, Double, Double> f2 = (p0, p1) -> {"}, "f2.apply(1.0, 2.0)", "3.0"},
      {3,
       {"interface __zdo_closure_1 { Double apply(Double p0, Double p1, Double p2); }",
        "__zdo_closure_1 f3 = (p0, p1, p2) -> {"},
       "f3.apply(1.0, 2.0, 3.0)",
       "6.0"},
  };
  std::string program = "public class Main { public static void main(String[] args) {\n";
  std::vector<testutil::Expect> want;
  for (const Case& c : cases) {
    Graph g;
    std::vector<int64_t> params;
    // Starting from 0 gives the function without parameters something to return. With two
    // parameters the body becomes (0 + p0) + p1.
    int64_t sum = g.Lit("number", "0");
    for (int i = 0; i < c.arity; ++i) {
      params.push_back(g.Param("p" + std::to_string(i)));
      sum = g.Bin("+", sum, g.Id("p" + std::to_string(i)));
    }
    const int64_t f = g.Function(params, g.Block({g.Return(sum)}));
    targetGen gen = Gen("java", true);
    gen.indent = 1;
    const std::string n = "f" + std::to_string(c.arity);
    ASSERT_FALSE(uastFunctionAssign(gen, g.graph(), n, f)) << c.arity;
    const std::vector<std::string> lines = Lines(gen.b);
    ASSERT_GE(lines.size(), c.head.size()) << gen.b;
    // The four spaces come from the level set above, as each text is placed inside main.
    for (std::size_t i = 0; i < c.head.size(); ++i) EXPECT_EQ(lines[i], "    " + c.head[i]) << c.arity;
    // Each value gets its own block, so that the local interfaces' names
    // may repeat.
    program += "    {\n" + gen.b + "    System.out.println(\"" + n + "\\t\" + " + c.call + ");\n    }\n";
    want.push_back({n, c.printed});
  }
  program += "} }\n";
  const std::string javac = testutil::FindTool("javac");
  // This check comes after the loop on purpose: the written lines are compared even on a machine
  // without Java, and only compiling and running are skipped.
  if (javac.empty()) GTEST_SKIP() << "javac not installed; java function values not compiled";
  std::ofstream(dir_ / "Main.java") << program;
  const ProcessOutcome built = testutil::RunIn(dir_, javac, {"Main.java"});
  ASSERT_TRUE(built.success()) << built.output << "\n" << program;
  const ProcessOutcome run = testutil::RunIn(dir_, testutil::FindTool("java"), {"-cp", ".", "Main"}, 60);
  ASSERT_TRUE(run.success()) << run.output;
  testutil::ExpectLabels(run.output, want);
}

// A local that a closure reads and that is assigned again lives in a cell
// where a closure cannot see a later value of a plain local (Rust borrows
// it, Java wants it effectively final). A local assigned once, one the
// closure assigns itself, and one its parameter shadows stay plain.
TEST(FunctionValue, ClosureCells) {
  // x = 1; f = function() { return x * 10 }; x = 2
  // y = 3; g = function() { return y }
  // z = 1; z = 2; h = function() { z = 0; return z }
  // w = 1; w = 2; k = function(w) { return w }
  // m = function(p) { q = function() { return p }; p = 5; return q() }
  Graph g;
  auto closure = [&](std::vector<int64_t> params, std::vector<int64_t> statements) {
    return g.Function(params, g.Block(statements));
  };
  // x and p get cells: a closure reads each of them, and each is assigned after that closure is
  // made. For p the value passed in counts as the first one and p = 5 as the second. z is assigned
  // inside h before it is read, so h has a z of its own.
  const std::vector<int64_t> statements = {
      g.Assign("x", g.Num("1")),
      g.Assign("f", closure({}, {g.Return(g.Bin("*", g.Id("x"), g.Num("10")))})),
      g.Assign("x", g.Num("2")),
      g.Assign("y", g.Num("3")),
      g.Assign("g", closure({}, {g.Return(g.Id("y"))})),
      g.Assign("z", g.Num("1")),
      g.Assign("z", g.Num("2")),
      g.Assign("h", closure({}, {g.Assign("z", g.Num("0")), g.Return(g.Id("z"))})),
      g.Assign("w", g.Num("1")),
      g.Assign("w", g.Num("2")),
      g.Assign("k", closure({g.Param("w")}, {g.Return(g.Id("w"))})),
      g.Assign("m", closure({g.Param("p")}, {g.Assign("q", closure({}, {g.Return(g.Id("p"))})),
                                             g.Assign("p", g.Num("5")), g.Return(g.CallNamed("q", {}))})),
  };
  g.Root(g.Block(statements));
  struct Form {
    std::string target;
    bool native;
    std::set<std::string> cells;
    std::string declared, assigned, read;
  };
  // Rust computes the new value into a name of its own first. A borrow of x taken while computing
  // it then ends before borrow_mut, which would panic while another borrow is alive. Go and C++
  // closures refer to the variable itself and see later values, so they need no cells.
  const std::vector<Form> forms = {
      {"rust", true, {"x", "p"}, "let x = std::cell::RefCell::new(1.0);",
       "let __zdo_cell_1 = 2.0; *x.borrow_mut() = __zdo_cell_1;", "x.borrow().clone()"},
      {"rust", false, {"x", "p"}, "let x = std::cell::RefCell::new(1.0);",
       "let __zdo_cell_1 = 2.0; *x.borrow_mut() = __zdo_cell_1;", "x.borrow().clone()"},
      {"java", true, {"x", "p"}, "var x = new java.util.concurrent.atomic.AtomicReference<>(1.0);", "x.set(2.0);",
       "x.get()"},
      // The runtime form's cell holds any runtime value: a later value may
      // be of another runtime type than the first.
      {"java", false, {"x", "p"}, "var x = new java.util.concurrent.atomic.AtomicReference<Object>(1.0);",
       "x.set(2.0);", "x.get()"},
      {"go", true, {}, "", "", ""},
      {"cpp", false, {}, "", "", ""},
  };
  for (const Form& f : forms) {
    targetGen gen = Gen(f.target, f.native);
    // The set must be in place before the two calls below, which look up the name in it.
    gen.cells = uastClosureCells(gen, g.graph());
    EXPECT_EQ(gen.cells, f.cells) << f.target;
    if (f.cells.empty()) {
      // No value means that the name is an ordinary local and the caller writes its usual
      // assignment or read.
      EXPECT_FALSE(uastCellAssignment(gen, "x", "1.0").has_value()) << f.target;
      EXPECT_FALSE(uastCellRead(gen, "x").has_value()) << f.target;
      continue;
    }
    // The order of these two calls matters: the first assignment in a generation declares the cell
    // and the next one stores into it, although both are asked for in the same way.
    EXPECT_EQ(uastCellAssignment(gen, "x", "1.0").value_or(""), f.declared) << f.target;
    EXPECT_EQ(uastCellAssignment(gen, "x", "2.0").value_or(""), f.assigned) << f.target;
    EXPECT_EQ(uastCellRead(gen, "x").value_or(""), f.read) << f.target;
  }
}

// A parameter that a function written in the body reads and that the body
// assigns again: the body makes its cell from the parameter under a fresh
// name. Java and C# name the values of a runtime function written inside
// another one apart from the enclosing lambda's.
TEST(FunctionValue, ParameterCellsAndNestedRuntimeFunctions) {
  QM_REQUIRE_WRITERS();
  struct Row {
    std::string target;
    bool native;
    std::vector<std::string> want;  // lines the text holds, trimmed
  };
  // The parameter takes the fresh name and the cell takes p, so each read of p in the body goes
  // through the cell. In the nested runtime functions the inner list is __args1, as Java refuses a
  // lambda parameter named like a local around it. The C# row has no cell lines.
  const std::vector<Row> rows = {
      {"java", true,
       {"java.util.function.Function<Double, Double> m = (__zdo_local_1) -> {",
        "var p = new java.util.concurrent.atomic.AtomicReference<>(__zdo_local_1);", "return (p.get() * 2.0);",
        "p.set(5.0);"}},
      {"rust", true,
       {"let mut m = |__zdo_local_1: f64| {", "let p = std::cell::RefCell::new(__zdo_local_1);",
        "return (p.borrow().clone() * 2.0);"}},
      {"java", false,
       {"java.util.function.Function<Object[], Object> m = (__args) -> {",
        "var p = new java.util.concurrent.atomic.AtomicReference<Object>(__zdo_local_1);",
        "java.util.function.Function<Object[], Object> q = (__args1) -> {"}},
      {"csharp", false,
       {"System.Func<object[], object> m = (__args) => {",
        "System.Func<object[], object> q = (__args1) => {"}},
  };
  for (const Row& r : rows) {
    // m = function(p) { q = function(v) { return p * 2 }; p = 5; return p }
    Graph g;
    // q reads p, and m assigns p after q is made; these two facts together call for a cell.
    const int64_t q = g.Function({g.Param("v")}, g.Block({g.Return(g.Bin("*", g.Id("p"), g.Num("2")))}));
    const int64_t m = g.Function({g.Param("p")}, g.Block({g.Assign("q", q), g.Assign("p", g.Num("5")),
                                                          g.Return(g.Id("p"))}));
    g.Root(g.Block({g.Assign("m", m)}));
    targetGen gen = Gen(r.target, r.native);
    // The cells are worked out over the whole program before the function is written, because the
    // header already depends on them: with a cell, the parameter gets the fresh name.
    gen.cells = uastClosureCells(gen, g.graph());
    Error err = uastFunctionAssign(gen, g.graph(), "m", m);
    ASSERT_FALSE(err) << r.target << ": " << err.Text();
    std::set<std::string> lines;
    // Lines are kept without their indentation and in a set, so the check says that a line is
    // present but nothing about its order or depth.
    for (const std::string& line : Lines(gen.b)) lines.insert(line.substr(line.find_first_not_of(' ')));
    for (const std::string& want : r.want) EXPECT_TRUE(lines.contains(want)) << r.target << " " << want << ":\n" << gen.b;
  }
}

}  // namespace function_values_test
}  // namespace
}  // namespace qm
