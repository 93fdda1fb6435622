// Inline calls over hand-built graphs: argument binding (positional, named,
// variadic, missing, defaults) with its errors, eager and lazy evaluation
// and its order, strict returns, recursion, the closure routes, the
// lowering of a function flow into one expression and its budget; the
// expansions run in Python and C++ where those are installed.
#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "backend/codegen/assembly/generator_primitives.h"
#include "backend/codegen/native/inline_calls.h"
#include "codegen_graph.h"
#include "support/format.h"
#include "prelude_run.h"

namespace qm {
namespace {

using testgen::Graph;

// Expands calls of small functions into single expressions and compares the text, then runs some
// of the expansions in real programs. Inline adds a function and a call of it to a graph and keeps
// the written arguments; Expand hands these to uastInlineCall with a generator made here, and Out
// turns the result or its error into one string. Node ids follow the order in which nodes are
// built and stand in the expected errors, so building a graph in another order changes those
// texts. The generator is passed by reference, because an expansion leaves names, helpers and
// records in it.
targetGen Gen(const std::string& target, bool native = false, const std::string& evaluation = "") {
  targetGen g;
  g.target = target;
  g.nativeDirect = native;
  g.evaluation = evaluation;
  return g;
}

// The prefix lets one table hold both expected expansions and expected errors as plain strings.
std::string Out(const Result<std::string>& r) { return r.ok() ? *r : "ERROR: " + r.error().Text(); }

// A function "f" with the given parameters (name, has a default, variadic)
// whose body returns the identifier `result`, and a call of it.
struct Call {
  int64_t function = 0;
  int64_t call = 0;
  // One text per argument, in call order. A missing argument keeps its place here as "None", so
  // that the positions match those of the call node.
  std::vector<std::string> texts;
};

struct Param {
  std::string name;
  std::string fallback;  // a default literal, "" for none
  // A variadic parameter gets the modifier "Variadic " and the type kind slice in Inline.
  bool variadic = false;
};

struct Arg {
  std::string text;      // also the identifier the argument node reads
  std::string name;      // a named argument
  // An empty slot still takes up a position in the call, unlike an argument that is simply not
  // passed.
  bool missing = false;
  bool effectful = false;  // a call, which is not effect-free
};

// Builds the default literals and parameters, then the function, the callee and the arguments, and
// the call last. The body was built by the caller before this runs, so its nodes have the lowest
// ids. The function is always named "f"; one graph may still hold several, since Expand passes the
// function's id.
Call Inline(Graph& g, const std::vector<Param>& params, int64_t body, const std::vector<Arg>& args) {
  std::vector<int64_t> ids;
  for (const Param& p : params) {
    // The id -1 stands for no default. A default is written as an integer literal, whatever its
    // text.
    const int64_t fallback = p.fallback.empty() ? -1 : g.Lit("integer", p.fallback);
    ids.push_back(g.Param(p.name, fallback, p.variadic ? "Variadic " : ""));
    if (p.variadic) g.decoded(ids.back()).Type.Kind = "slice";
  }
  Call c;
  c.function = g.Function(ids, body, "double", "f");
  const int64_t callee = g.Id("f");
  std::vector<int64_t> argIds;
  std::vector<std::string> names;
  std::vector<bool> missing;
  for (const Arg& a : args) {
    // The effectful argument is a call node around the identifier, and its text below is spelled
    // the same way, so node and text agree.
    argIds.push_back(a.effectful ? g.CallNamed("effect", {g.Id(a.text)}) : g.Id(a.text));
    names.push_back(a.name);
    missing.push_back(a.missing);
    c.texts.push_back(a.missing ? "None" : a.effectful ? "effect(" + a.text + ")" : a.text);
  }
  c.call = g.Call(callee, argIds, names, missing);
  return c;
}

// Reusing a generator for a second expansion carries its name counter on, so two expansions in one
// program do not share let names.
Result<std::string> Expand(targetGen& gen, Graph& g, const Call& c) {
  return uastInlineCall(gen, g.graph(), c.function, c.call, c.texts);
}

TEST(InlineCall, BindingErrors) {
  QM_REQUIRE_WRITERS();
  struct Case {
    std::string name;
    std::vector<Param> params;
    std::vector<Arg> args;
    std::string want;
  };
  // The ids can be counted: the literal, return and block of the body are 1 to 3, parameter a is
  // 4, the function 5, its callee 6, x and y are 7 and 8 and the call is 9. With two parameters
  // the function becomes 6. Argument positions in the errors count from 0, so "argument 1 of 2" is
  // the second.
  const std::vector<Case> cases = {
      {"too many positional", {{"a"}}, {{"x"}, {"y"}},
       "ERROR: arity or unknown named argument \"\" at UAST call 9 to function 5 \"f\" (argument 1 of 2; "
       "parameters=1 [4:a:]; actual=[7:argument:identifier: 8:argument:identifier:])"},
      {"unknown name", {{"a"}}, {{"x", "zz"}},
       "ERROR: arity or unknown named argument \"zz\" at UAST call 8 to function 5 \"f\" (argument 0 of 1; "
       "parameters=1 [4:a:]; actual=[7:argument:identifier:zz])"},
      {"named after positional", {{"a"}, {"b"}}, {{"x"}, {"y", "a"}}, "ERROR: duplicate argument \"a\""},
      {"empty slot without default", {{"a"}}, {{"x", "", true}}, "ERROR: missing argument a"},
      {"unbound without default", {{"a"}, {"b"}}, {{"x"}}, "ERROR: arity: missing argument b"},
      {"two variadic", {{"a", "", true}, {"b", "", true}}, {}, "ERROR: invalid variadic parameter contract on closure 6"},
      {"variadic not last", {{"a", "", true}, {"b"}}, {}, "ERROR: invalid variadic parameter contract on closure 6"},
  };
  for (const Case& c : cases) {
    Graph g;
    Call call = Inline(g, c.params, g.Block({g.Return(g.Lit("integer", "0"))}), c.args);
    targetGen gen = Gen("python");
    EXPECT_EQ(Out(Expand(gen, g, call)), c.want) << c.name;
    // An error must also take the function out of the active set; left there, the next expansion
    // of it would be refused as recursive.
    EXPECT_TRUE(gen.uastActiveInline.empty()) << c.name;
  }
}

TEST(InlineCall, EagerBindingForms) {
  QM_REQUIRE_WRITERS();
  struct Case {
    std::string name;
    std::vector<Param> params;
    std::string result;  // the parameter the body returns
    std::vector<Arg> args;
    std::string want;
  };
  // Lets are numbered in call order, not parameter order. In the second case x is bound to b and y
  // to a, so returning a gives __zdo_arg_2. The outermost lambda takes the first argument, which
  // Python evaluates before it enters the body and reaches the next one. Defaults come after the
  // passed arguments and go on with the same numbers. A variadic pack lists the lets that fell to
  // it: __zdo_arg_1 and __zdo_arg_3 where y went to a.
  const std::vector<Case> cases = {
      {"positional", {{"a"}, {"b"}}, "b", {{"x"}, {"y"}},
       "(lambda __zdo_arg_1: (lambda __zdo_arg_2: __zdo_arg_2)(y))(x)"},
      {"named by source name", {{"a"}, {"b"}}, "a", {{"x", "b"}, {"y", "a"}},
       "(lambda __zdo_arg_1: (lambda __zdo_arg_2: __zdo_arg_2)(y))(x)"},
      {"positional after named skips taken", {{"a"}, {"b"}}, "b", {{"x", "a"}, {"y"}},
       "(lambda __zdo_arg_1: (lambda __zdo_arg_2: __zdo_arg_2)(y))(x)"},
      {"surplus goes to the variadic pack", {{"a"}, {"rest", "", true}}, "rest", {{"x"}, {"y"}, {"z"}},
       "(lambda __zdo_arg_1: (lambda __zdo_arg_2: (lambda __zdo_arg_3: [__zdo_arg_2, __zdo_arg_3])(z))(y))(x)"},
      {"named variadic, several times", {{"a"}, {"rest", "", true}}, "rest", {{"x", "rest"}, {"y"}, {"z", "rest"}},
       "(lambda __zdo_arg_1: (lambda __zdo_arg_2: (lambda __zdo_arg_3: [__zdo_arg_1, __zdo_arg_3])(z))(y))(x)"},
      {"empty variadic pack", {{"a"}, {"rest", "", true}}, "rest", {{"x"}}, "(lambda __zdo_arg_1: [])(x)"},
      {"empty slot takes the default", {{"a", "7"}}, "a", {{"x", "", true}}, "(lambda __zdo_default_1: __zdo_default_1)(7)"},
      {"default after argument lets", {{"a"}, {"b", "7"}}, "b", {{"x"}},
       "(lambda __zdo_arg_1: (lambda __zdo_default_2: __zdo_default_2)(7))(x)"},
      {"unread arguments are still evaluated", {{"a"}, {"b"}}, "a", {{"x"}, {"y"}},
       "(lambda __zdo_arg_1: (lambda __zdo_arg_2: __zdo_arg_1)(y))(x)"},
  };
  for (const Case& c : cases) {
    Graph g;
    Call call = Inline(g, c.params, g.Block({g.Return(g.Id(c.result))}), c.args);
    targetGen gen = Gen("python");
    EXPECT_EQ(Out(Expand(gen, g, call)), c.want) << c.name;
  }
  Graph g;
  Call go = Inline(g, {{"a"}, {"rest", "", true}}, g.Block({g.Return(g.Id("rest"))}), {{"x"}});
  targetGen gen = Gen("go");
  // Go uses statements in a function literal instead of nested lambdas. The blank assignment is
  // needed because Go rejects a local variable that is not used, and this body does not read a.
  EXPECT_EQ(Out(Expand(gen, g, go)), "func() any { var __zdo_arg_1 any = x; _ = __zdo_arg_1; return []any{} }()");
}

TEST(InlineCall, VariadicParameterWithoutAPackForm) {
  QM_REQUIRE_WRITERS();
  for (const char* t : {"r", "c", "nim", "rust", "zig"}) {
    Graph g;
    // The body returns a and the call passes nothing for rest, yet the expansion is refused: the
    // parameter alone decides, not its use.
    Call call = Inline(g, {{"a"}, {"rest", "", true}}, g.Block({g.Return(g.Id("a"))}), {{"x"}});
    targetGen gen = Gen(t);
    EXPECT_EQ(Out(Expand(gen, g, call)), std::string("ERROR: closure 6 variadic parameter \"rest\": target \"") + t +
                                             "\" has no native variadic aggregate representation");
  }
}

TEST(InlineCall, RustClonesParameterReferences) {
  QM_REQUIRE_WRITERS();
  Graph g;
  Call call = Inline(g, {{"a"}}, g.Block({g.Return(g.Id("a"))}), {{"x"}});
  targetGen gen = Gen("rust");
  // A plain read would move a value that is not Copy out of the let, and a second read of the
  // parameter would then not compile. The clone leaves the let whole.
  EXPECT_EQ(Out(Expand(gen, g, call)), "{ let __zdo_arg_1 = x; __zdo_arg_1.clone() }");
}

// C's helper for an expansion takes each value it reads from outside with
// that value's type: a vector as a pointer to its elements, a value declared
// otherwise with its declared type; a vector counted by sizeof, which a
// pointer no longer gives, is refused.
TEST(InlineCall, CHelperParametersKeepTheirTypes) {
  QM_REQUIRE_WRITERS();
  struct Case {
    const char* name;
    std::vector<std::string> texts;  // the arguments as written
    std::string want;                // the expansion, or its error
    std::string helper;              // the helper's head
  };
  // The helper is number 3 because the two argument lets took 1 and 2. Only the outer names are
  // passed, so xs[1] is read inside the helper from the pointer xs. A vector without an entry in
  // cArrayElements has double elements; for ws the element is const char*, which makes the
  // parameter const char**.
  const Case cases[] = {
      {"vector and typed value", {"xs[1]", "k"}, "__zdo_bind_3(k, xs)",
       "static double __zdo_bind_3(long long k, double* xs) {"},
      {"text vector", {"ws[0][0]", "1.0"}, "__zdo_bind_3(ws)", "static double __zdo_bind_3(const char** ws) {"},
      {"vector counted", {"sizeof(xs) / sizeof(double)", "1.0"},
       "ERROR: DIRECT_NATIVE_UNAVAILABLE: target c counts the vector xs where an inlined call's helper takes it as "
       "a pointer",
       ""},
  };
  for (const Case& c : cases) {
    Graph g;
    Call call = Inline(g, {{"a"}, {"b"}}, g.Block({g.Return(g.Bin("+", g.Id("a"), g.Id("b")))}), {{"u"}, {"v"}});
    // The argument nodes read u and v, while xs, ws and k stand only in these texts. The helper's
    // parameters are therefore found from the written arguments, not from the graph.
    call.texts = c.texts;
    targetGen gen = Gen("c", true);
    // The three names are given to the generator as variables of the caller, with their vector and
    // type records, as if their declarations had already been written.
    gen.declared.push_back(nameSet{"xs", "ws", "k"});
    gen.vectorNames.insert("xs");
    gen.vectorNames.insert("ws");
    gen.cArrayElements["ws"] = "const char*";
    gen.cTypes["k"] = "long long";
    EXPECT_EQ(Out(Expand(gen, g, call)), c.want) << c.name;
    // The refused case has no helper head to look for.
    if (c.helper.empty()) continue;
    const std::string helpers = Join(gen.helperTexts(), "\n");
    EXPECT_NE(helpers.find(c.helper), std::string::npos) << c.name << "\n" << helpers;
  }
}

TEST(InlineCall, LazyDemand) {
  QM_REQUIRE_WRITERS();
  struct Case {
    std::string name;
    std::function<int64_t(Graph&)> body;
    std::vector<Arg> args;
    std::string want;
  };
  // An argument with an effect may stand where a single return is sure to evaluate it, as in -a.
  // With a short circuit or an assignment before the return it is refused, since its effect might
  // then come at another time or not at all. An effectful argument that the body does not read is
  // no obstacle: it is left out.
  const std::vector<Case> cases = {
      {"unread argument is not evaluated", [](Graph& g) { return g.Block({g.Return(g.Id("a"))}); },
       {{"x"}, {"y"}}, "(lambda __zdo_arg_1: __zdo_arg_1)(x)"},
      {"evaluated in the order of first read",
       [](Graph& g) { return g.Block({g.Return(g.Bin("*", g.Id("b"), g.Id("a")))}); }, {{"x"}, {"y"}},
       "(lambda __zdo_arg_1: (lambda __zdo_arg_2: "},
      {"an unread parameter stands for the null literal",
       [](Graph& g) { return g.Block({g.Assign("u", g.Id("b")), g.Return(g.Id("u"))}); }, {{"x"}, {"y"}},
       "(lambda __zdo_arg_1: (lambda __zdo_local_2: __zdo_local_2)(__zdo_arg_1))(y)"},
      {"effectful argument to a strict return", [](Graph& g) { return g.Block({g.Return(g.Unary("-", g.Id("a")))}); },
       {{"x", "", false, true}, {"y"}}, "(lambda __zdo_arg_1: "},
      {"effectful argument, short circuit", [](Graph& g) { return g.Block({g.Return(g.Bin("&&", g.Id("a"), g.Id("b")))}); },
       {{"x", "", false, true}, {"y"}}, "ERROR: lazy effectful argument requires a promise in this function body"},
      {"effectful argument, two statements",
       [](Graph& g) { return g.Block({g.Assign("u", g.Id("a")), g.Return(g.Id("u"))}); }, {{"x", "", false, true}, {"y"}},
       "ERROR: lazy effectful argument requires a promise in this function body"},
      {"effectful argument never read",
       [](Graph& g) { return g.Block({g.Assign("u", g.Id("a")), g.Return(g.Id("u"))}); }, {{"x"}, {"y", "", false, true}},
       "(lambda __zdo_arg_1: (lambda __zdo_local_2: __zdo_local_2)(__zdo_arg_1))(x)"},
  };
  for (const Case& c : cases) {
    Graph g;
    Call call = Inline(g, {{"a"}, {"b"}}, c.body(g), c.args);
    targetGen gen = Gen("python", false, "lazy_demand");
    const std::string got = Out(Expand(gen, g, call));
    // Only the start is compared, so the cases with an operator in the body can give just the lets
    // around it, without the operator's own text.
    EXPECT_TRUE(got.starts_with(c.want)) << c.name << ": " << got;
  }
  // The order of first need: b is read first, so y is evaluated first.
  Graph g;
  Call call = Inline(g, {{"a"}, {"b"}}, g.Block({g.Return(g.Bin("*", g.Id("b"), g.Id("a")))}), {{"x"}, {"y"}});
  targetGen gen = Gen("python", false, "lazy_demand");
  const std::string got = Out(Expand(gen, g, call));
  // The argument of the outermost lambda stands last in the text but is evaluated first, so an
  // ending of (x))(y) means y before x.
  EXPECT_TRUE(got.ends_with("(x))(y)")) << got;
}

TEST(InlineCall, Recursion) {
  QM_REQUIRE_WRITERS();
  Graph g;
  Call call = Inline(g, {{"a"}}, g.Block({g.Return(g.Id("a"))}), {{"x"}});
  targetGen gen = Gen("python");
  // Stands in for an expansion of f that is still going on, as a body calling f again would meet
  // it.
  gen.uastActiveInline.insert(call.function);
  EXPECT_EQ(Out(Expand(gen, g, call)), "ERROR: recursive inline call requires a recursive function representation");
  gen.uastActiveInline.clear();
  // Twice one after the other is fine.
  EXPECT_TRUE(Expand(gen, g, call).ok());
  // The second call succeeds only if the first took f out of the active set when it finished.
  EXPECT_TRUE(Expand(gen, g, call).ok());
  EXPECT_TRUE(gen.uastActiveInline.empty());
}

TEST(InlineCall, FlowLowering) {
  QM_REQUIRE_WRITERS();
  // f(a, c) { y = a; if (c) { y = 2 }; return y }: the false branch runs on
  // to the statements after the if.
  Graph g;
  const int64_t then = g.Block({g.Assign("y", g.Lit("integer", "2"))});
  const int64_t body =
      g.Block({g.Assign("y", g.Id("a")), g.If(g.Id("c"), then), g.Return(g.Id("y"))});
  Call call = Inline(g, {{"a"}, {"c"}}, body, {{"x"}, {"k"}});
  targetGen gen = Gen("python");
  // An assignment opens a new let instead of changing the old one, so y is __zdo_local_3 and,
  // inside the true branch, __zdo_local_4. The return is written once per branch and reads the let
  // valid there. With x = 5, a true k gives 2 and a false k gives 5.
  EXPECT_EQ(Out(Expand(gen, g, call)),
            "(lambda __zdo_arg_1: (lambda __zdo_arg_2: (lambda __zdo_local_3: ((lambda __zdo_local_4: "
            "__zdo_local_4)(2) if r_truth(__zdo_arg_2) else __zdo_local_3))(__zdo_arg_1))(k))(x)");
  // The bindings of parameters and locals must be gone after the expansion, or a later one could
  // read a name by them. The let names themselves stay in cValues.
  EXPECT_TRUE(gen.bindings.empty());
  EXPECT_TRUE(gen.cValues.contains("__zdo_local_3"));
}

TEST(InlineCall, FallingOffTheEnd) {
  QM_REQUIRE_WRITERS();
  // Python functions may fall off the end: the null literal.
  Graph py("python");
  Call call = Inline(py, {{"a"}}, py.Block({py.ExprStmt(py.Id("a"))}), {{"x"}});
  targetGen gen = Gen("python");
  // The expression statement becomes a let that nobody reads, so its value is still evaluated
  // before the null literal is given.
  EXPECT_EQ(Out(Expand(gen, py, call)), "(lambda __zdo_arg_1: (lambda __zdo_effect_2: None)(__zdo_arg_1))(x)");
  // A function that must return a value cannot: the flow error, wrapped.
  Graph go("go");
  Call bad = Inline(go, {{"a"}}, go.Block({go.ExprStmt(go.Id("a"))}), {{"x"}});
  targetGen gen2 = Gen("go");
  // The flow error is checked by its wrapper and one phrase, which leaves the rest of the wording
  // free.
  const std::string got = Out(Expand(gen2, go, bad));
  EXPECT_TRUE(got.starts_with("ERROR: inline function 5 \"f\" (function  -> double:) at unknown: ")) << got;
  EXPECT_NE(got.find("path without explicit return"), std::string::npos) << got;
}

TEST(InlineCall, ClosureRoutesForLoops) {
  QM_REQUIRE_WRITERS();
  // While a holds, set it to 0, then return a. The number of rounds is not known when the text is
  // written, so nested lets cannot express it and a closure with statements is needed.
  auto loopBody = [](Graph& g) {
    const int64_t loop = g.Node("while", "", {}, "WhileStmt");
    g.Child(loop, "condition", g.Id("a"));
    g.Child(loop, "body", g.Block({g.Assign("a", g.Lit("integer", "0"))}));
    return g.Block({loop, g.Return(g.Id("a"))});
  };
  {
    Graph g;
    Call call = Inline(g, {{"a"}}, loopBody(g), {{"x"}});
    targetGen java = Gen("java", true);
    EXPECT_EQ(Out(Expand(java, g, call)),
              "ERROR: DIRECT_NATIVE_UNAVAILABLE: target java has no native statement-closure template");
  }
  {
    Graph g;
    Call call = Inline(g, {{"a"}}, loopBody(g), {{"x"}});
    targetGen cpp = Gen("cpp", true);
    cpp.indent = 2;
    // Text and level are set beforehand to show that the closure's statements end up in the
    // returned expression only: the buffer and the indent must read the same afterwards.
    cpp.b = "before\n";
    const std::string got = Out(Expand(cpp, g, call));
    EXPECT_TRUE(got.starts_with("[&]() -> double { double __zdo_arg_1 = x; return ([&]() -> auto {\n")) << got;
    EXPECT_TRUE(got.ends_with("}()); }()")) << got;
    EXPECT_EQ(cpp.b, "before\n");
    EXPECT_EQ(cpp.indent, 2);
  }
  {
    // Runtime form: a closure defined ahead of the statement, called with
    // the let names in their positions.
    Graph g;
    Call call = Inline(g, {{"a"}, {"b"}}, loopBody(g), {{"x"}, {"y"}});
    targetGen py = Gen("python", false, "lazy_demand");
    const std::string got = Out(Expand(py, g, call));
    EXPECT_TRUE(py.b.starts_with("def __zdo_closure_2(*__args):\n")) << py.b;
    // The body does not read b, so under lazy demand y is not evaluated, but its position must be
    // filled and None is passed. The closure is number 2 because the let of a took 1.
    EXPECT_EQ(got, "(lambda __zdo_arg_1: __zdo_closure_2(__zdo_arg_1, None))(x)");
  }
  {
    // Targets without a runtime closure route refuse: the runtime's
    // function kernel answers null, without running the body.
    Graph g;
    Call call = Inline(g, {{"a"}}, loopBody(g), {{"x"}});
    targetGen kt = Gen("kotlin");
    EXPECT_EQ(Out(Expand(kt, g, call)),
              "ERROR: DIRECT_NATIVE_UNAVAILABLE: function " + std::to_string(call.function) +
                  " holds a loop or switch, which kotlin cannot expand in place");
    // A refusal must not leave half a closure in the buffer.
    EXPECT_EQ(kt.b, "");
  }
}

// An if-chain of `ifs` conditionals over parameter c, each assigning a,
// then a return of a: 2 + 2 * (the rest) flow nodes per conditional.
int64_t IfChain(Graph& g, int ifs) {
  // Both outcomes of a conditional run on into the statements after it, so the rest is visited
  // twice and the count doubles each time. The return alone is 1 visit, one conditional gives 2 +
  // 2 * 1 = 4, two give 10, and ten give 3070.
  std::vector<int64_t> statements;
  for (int i = 0; i < ifs; ++i) statements.push_back(g.If(g.Id("c"), g.Block({g.Assign("a", g.Lit("integer", "1"))})));
  statements.push_back(g.Return(g.Id("a")));
  return g.Block(statements);
}

TEST(InlineCall, FlowBudget) {
  QM_REQUIRE_WRITERS();
  {
    Graph g;  // 10 conditionals: 3070 flow-node visits, within the budget
    Call call = Inline(g, {{"a"}, {"c"}}, IfChain(g, 10), {{"x"}, {"k"}});
    targetGen gen = Gen("python");
    EXPECT_TRUE(Expand(gen, g, call).ok());
    // The count reads -1 again once the outermost expansion is done; a remainder left here would
    // be charged to the next one.
    EXPECT_EQ(gen.flowBudget, -1);
  }
  {
    Graph g;  // 11 conditionals: 6142 visits
    Call call = Inline(g, {{"a"}, {"c"}}, IfChain(g, 11), {{"x"}, {"k"}});
    targetGen gen = Gen("python");
    // 2 + 2 * 3070 = 6142 is over the limit of 4096, so a single conditional more turns success
    // into an error.
    EXPECT_EQ(Out(Expand(gen, g, call)), "ERROR: function flow expansion exceeds 4096 nodes");
    EXPECT_TRUE(gen.bindings.empty());
  }
  {
    // One budget for the whole expansion: an outer function that inlines
    // the 10-conditional function on both of its paths needs twice 3070.
    Graph g;
    const int64_t inner = g.Function({g.Param("a"), g.Param("c")}, IfChain(g, 10), "double", "inner");
    // Builds a new call node on each use, so that the two paths do not share one.
    auto innerCall = [&]() { return g.Call(g.Id("inner"), {g.Id("a"), g.Id("c")}); };
    const int64_t outerBody =
        g.Block({g.If(g.Id("c"), g.Block({g.Return(innerCall())})), g.Return(innerCall())});
    Call call = Inline(g, {{"a"}, {"c"}}, outerBody, {{"x"}, {"k"}});
    targetGen gen = Gen("python");
    // Both records are filled so that the call by name inside the outer body is expanded in place
    // too, and its visits count. One inner expansion fits with 3070 visits, two need 6140.
    gen.uastFunctions["inner"] = inner;
    gen.uastInline.insert("inner");
    EXPECT_EQ(Out(Expand(gen, g, call)), "ERROR: function flow expansion exceeds 4096 nodes");
  }
}

TEST(FunctionFlowLowering, StateMachinesAndUnknownKinds) {
  uastFunctionFlow flow;
  // The flow is otherwise empty, so the flag alone causes the refusal.
  flow.stateMachine = true;
  targetGen gen = Gen("python");
  EXPECT_EQ(Out(uastLowerFunctionFlow(gen, flow, {})), "ERROR: state-machine function requires a target closure lowering");
}

// Programs are written to dir_ and the tools run in it, with file names relative to that
// directory.
class InlineRun : public testutil::ScratchDirTest {};

// The lowered expansions run: eager lets in call order, a conditional over
// both branches, defaults reading earlier parameters.
TEST_F(InlineRun, PythonExpansionsRun) {
  QM_REQUIRE_WRITERS();
  const std::string python = testutil::FindTool("python3");
  if (python.empty()) GTEST_SKIP() << "python3 not installed; inline expansions not run";
  Graph g;
  const int64_t then = g.Block({g.Assign("y", g.Id("b"))});
  const int64_t body = g.Block({g.Assign("y", g.Id("a")), g.If(g.Id("c"), then), g.Return(g.Id("y"))});
  Call pick = Inline(g, {{"a"}, {"b"}, {"c"}}, body, {{"one"}, {"two"}, {"yes"}});
  Call other = Inline(g, {{"a"}, {"b"}, {"c"}}, body, {{"one"}, {"two"}, {"no"}});
  // One generator serves both expansions. The two calls have their own function nodes but share
  // the body, and differ only in the third argument.
  targetGen gen = Gen("python");
  const std::string e1 = Out(Expand(gen, g, pick));
  const std::string e2 = Out(Expand(gen, g, other));
  ASSERT_FALSE(e1.starts_with("ERROR")) << e1;
  // The runtime form tests conditions with r_truth, so the program defines it. With one = 1 and
  // two = 2, yes takes the branch and gives 2, and no keeps y = a and gives 1.
  const std::string program = "def r_truth(v):\n    return bool(v)\n"
                              "one, two, yes, no = 1, 2, True, False\n"
                              "print('then\\t' + str(" + e1 + "))\n"
                              "print('else\\t' + str(" + e2 + "))\n";
  std::ofstream(dir_ / "inline.py") << program;
  const ProcessOutcome run = testutil::RunIn(dir_, python, {"inline.py"});
  ASSERT_TRUE(run.success()) << run.output << "\n" << program;
  testutil::ExpectLabels(run.output, std::vector<testutil::Expect>{{"then", "2"}, {"else", "1"}});
}

TEST_F(InlineRun, CppLetAndLoopClosureRun) {
  QM_REQUIRE_WRITERS();
  const std::string gxx = testutil::FindTool("g++");
  if (gxx.empty()) GTEST_SKIP() << "g++ not installed; inline expansions not compiled";
  // Native C++: a loop body inlined as an immediately invoked lambda.
  Graph g;
  const int64_t loop = g.Node("while", "", {}, "WhileStmt");
  g.Child(loop, "condition", g.Bin(">", g.Id("a"), g.Lit("integer", "3")));
  g.Child(loop, "body", g.Block({g.Assign("a", g.Bin("-", g.Id("a"), g.Lit("integer", "3")))}));
  // The loop takes 3 away while a > 3: 10, 7, 4, 1. It stops at 1, which is the value expected
  // under "mod".
  Call call = Inline(g, {{"a"}}, g.Block({loop, g.Return(g.Id("a"))}), {{"ten"}});
  targetGen gen = Gen("cpp", true);
  const std::string e = Out(Expand(gen, g, call));
  ASSERT_FALSE(e.starts_with("ERROR")) << e;
  // The program brings a small RValue of its own that converts from and to double, so no runtime
  // is needed to compile the expansion.
  const std::string program = "#include <iostream>\nstruct RValue { double v; RValue(double x) : v(x) {} "
                              "operator double() const { return v; } };\n"
                              "int main() {\n    double ten = 10;\n    std::cout << \"mod\\t\" << double(" + e +
                              ") << \"\\n\";\n}\n";
  std::ofstream(dir_ / "inline.cpp") << program;
  const ProcessOutcome built = testutil::RunIn(dir_, gxx, {"-std=c++17", "-o", "inline", "inline.cpp"});
  ASSERT_TRUE(built.success()) << built.output << "\n" << program;
  const ProcessOutcome run = testutil::RunIn(dir_, (dir_ / "inline").string(), {}, 60);
  ASSERT_TRUE(run.success()) << run.output;
  testutil::ExpectLabels(run.output, std::vector<testutil::Expect>{{"mod", "1"}});
}


// Native expansions are typed like their function values, so arithmetic on
// the parameters and a conditional over both branches compile (bound as
// any, Object or RValue they do not); a c helper takes the caller's
// variables it reads as parameters.
TEST_F(InlineRun, NativeExpansionsCompile) {
  QM_REQUIRE_WRITERS();
  struct Chain {
    std::string target, tool, file;
    std::string head, tail;
  };
  // The heads declare the same four variables as floating-point values. All of them are read by
  // the two expansions together, yes by the first and no by the second, which Go needs, as it
  // refuses unused locals. Nim's statements stand at the top level, so it has no tail.
  const std::vector<Chain> chains = {
      {"go", "go", "main.go",
       "package main\n\nimport \"fmt\"\n\nfunc main() {\n    one, two, yes, no := 1.0, 2.0, 1.0, 0.0\n", "}\n"},
      {"java", "javac", "Main.java",
       "public class Main { public static void main(String[] args) {\n    double one = 1, two = 2, yes = 1, no = 0;\n",
       "} }\n"},
      {"cpp", "g++", "main.cpp", "#include <iostream>\nint main() {\n    double one = 1, two = 2, yes = 1, no = 0;\n",
       "}\n"},
      {"c", "gcc", "main.c", "int main(void) {\n    double one = 1, two = 2, yes = 1, no = 0;\n", "}\n"},
      {"nim", "nim", "main.nim", "var one = 1.0\nvar two = 2.0\nvar yes = 1.0\nvar no = 0.0\n", ""},
  };
  int ran = 0;
  for (const Chain& chain : chains) {
    const std::string tool = testutil::FindTool(chain.tool);
    if (tool.empty()) {
      std::cout << "[ SKIPPED  ] " << chain.tool << " not installed; " << chain.target << " expansion not compiled\n";
      continue;
    }
    SCOPED_TRACE(chain.target);
    // f(a, b, c) { y = a + b; if (c > 0) y = y * 10; return y }
    Graph g;
    const int64_t then = g.Block({g.Assign("y", g.Bin("*", g.Id("y"), g.Lit("integer", "10")))});
    // y is first 1 + 2 = 3. With yes = 1 the condition c > 0 holds and y becomes 30; with no = 0
    // it stays 3.
    const int64_t body = g.Block({g.Assign("y", g.Bin("+", g.Id("a"), g.Id("b"))),
                                  g.If(g.Bin(">", g.Id("c"), g.Lit("integer", "0")), then), g.Return(g.Id("y"))});
    Call pick = Inline(g, {{"a"}, {"b"}, {"c"}}, body, {{"one"}, {"two"}, {"yes"}});
    Call other = Inline(g, {{"a"}, {"b"}, {"c"}}, body, {{"one"}, {"two"}, {"no"}});
    targetGen gen = Gen(chain.target, true);
    // The caller's variables are declared where the expansion stands.
    gen.declared.push_back(nameSet{"one", "two", "yes", "no"});
    const std::string e1 = Out(Expand(gen, g, pick));
    const std::string e2 = Out(Expand(gen, g, other));
    // Both texts are checked before any program is built, so a refusal shows as its own message
    // and not as a compile error.
    ASSERT_FALSE(e1.starts_with("ERROR")) << e1;
    ASSERT_FALSE(e2.starts_with("ERROR")) << e2;
    std::string program;
    // C has no function literals, so its expansions call helpers, and these must stand at file
    // level ahead of main.
    if (chain.target == "c") program = "#include <stdio.h>\n\n" + Join(gen.helperTexts(), "\n") + "\n";
    program += chain.head;
    if (chain.target == "go") {
      program += "    fmt.Printf(\"then\\t%v\\n\", " + e1 + ")\n    fmt.Printf(\"else\\t%v\\n\", " + e2 + ")\n";
    } else if (chain.target == "java") {
      program += "    System.out.println(\"then\\t\" + " + e1 + ");\n    System.out.println(\"else\\t\" + " + e2 + ");\n";
    } else if (chain.target == "cpp") {
      program += "    std::cout << \"then\\t\" << " + e1 + " << \"\\n\";\n    std::cout << \"else\\t\" << " + e2 +
                 " << \"\\n\";\n";
    } else if (chain.target == "c") {
      // %g takes a double and drops trailing zeros, so the output is 30 and not 30.000000.
      program += "    printf(\"then\\t%g\\n\", " + e1 + ");\n    printf(\"else\\t%g\\n\", " + e2 + ");\n";
    } else {
      program += "echo \"then\\t\", " + e1 + "\necho \"else\\t\", " + e2 + "\n";
    }
    program += chain.tail;
    std::ofstream(dir_ / chain.file) << program;
    if (chain.target == "cpp" || chain.target == "c" || chain.target == "nim") {
      std::vector<std::string> args = {"-o", "main", chain.file};
      // Nim has its own command form; its cache is kept inside the scratch directory.
      if (chain.target == "nim") args = {"c", "--hints:off", "--nimcache:cache", "-o:main", chain.file};
      const ProcessOutcome built = testutil::RunIn(dir_, tool, args);
      ASSERT_TRUE(built.success()) << built.output << "\n" << program;
      const ProcessOutcome out = testutil::RunIn(dir_, (dir_ / "main").string(), {}, 60);
      ASSERT_TRUE(out.success()) << out.output;
      // Nim writes a whole float with its fraction, 30.0, while the C and C++ programs print 30.
      const bool fraction = chain.target == "nim";
      testutil::ExpectLabels(out.output, std::vector<testutil::Expect>{{"then", fraction ? "30.0" : "30"},
                                                                       {"else", fraction ? "3.0" : "3"}});
    } else if (chain.target == "go") {
      const ProcessOutcome built = testutil::RunIn(dir_, tool, {"build", "-o", "main", chain.file});
      ASSERT_TRUE(built.success()) << built.output << "\n" << program;
      const ProcessOutcome out = testutil::RunIn(dir_, (dir_ / "main").string(), {}, 60);
      ASSERT_TRUE(out.success()) << out.output;
      testutil::ExpectLabels(out.output, std::vector<testutil::Expect>{{"then", "30"}, {"else", "3"}});
    } else {
      // javac leaves Main.class in the directory, and the java tool then runs it by class name
      // with that directory as class path. Java also prints a whole double as 30.0.
      const ProcessOutcome built = testutil::RunIn(dir_, tool, {chain.file});
      ASSERT_TRUE(built.success()) << built.output << "\n" << program;
      const ProcessOutcome out = testutil::RunIn(dir_, testutil::FindTool("java"), {"-cp", ".", "Main"}, 60);
      ASSERT_TRUE(out.success()) << out.output;
      testutil::ExpectLabels(out.output, std::vector<testutil::Expect>{{"then", "30.0"}, {"else", "3.0"}});
    }
    ++ran;
  }
  // A missing toolchain is only noted in the output above; the test counts as skipped when not a
  // single chain has run.
  if (ran == 0) GTEST_SKIP() << "none of the toolchains is installed";
}

}  // namespace
}  // namespace qm
