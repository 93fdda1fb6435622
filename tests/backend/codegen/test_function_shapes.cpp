// The shape tests of a function node (loops, statement closures, explicit
// returns, external captures), the C# delegate type, and the analyses an
// inline call makes of a function (parameter demand, strict returns,
// variadic packs).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backend/codegen/native/function_values.h"
#include "backend/codegen/native/inline_calls.h"
#include "codegen_graph.h"

namespace qm {
namespace {

using testgen::Graph;

// Folds a refusal into the same string as a result, so a table can list an expected "ERROR: ..."
// beside ordinary texts.
std::string Text(const Result<std::string>& r) { return r.ok() ? *r : "ERROR: " + r.error().Text(); }

TEST(FunctionShapes, KindTests) {
  struct Case {
    std::string name;
    std::string inner;   // the kind of one statement of the body
    bool nested = false; // inside a function literal in the body
    bool missing = false;  // reached through a child marked missing
    bool loop, closure, ret;
  };
  // The three loop kinds ask for a statement closure as well, the switch kinds ask for the closure
  // alone, and a return asks for neither. The last two rows differ on purpose: the loop walk
  // follows a child marked missing, the return walk does not.
  const std::vector<Case> cases = {
      {"plain", "expression", false, false, false, false, false},
      {"while", "while", false, false, true, true, false},
      {"for", "for", false, false, true, true, false},
      {"repeat", "repeat", false, false, true, true, false},
      {"switch only", "switch", false, false, false, true, false},
      {"switchstmt", "switchstmt", false, false, false, true, false},
      {"SwitchMatchStmt", "SwitchMatchStmt", false, false, false, true, false},
      {"return", "return", false, false, false, false, true},
      {"loop in a nested function", "while", true, false, true, true, false},
      {"return in a nested function", "return", true, false, false, false, true},
      {"missing loop counts", "while", false, true, true, true, false},
      {"missing return does not", "return", false, true, false, false, false},
  };
  for (const Case& c : cases) {
    Graph g;
    int64_t inner = g.Node(c.inner);
    int64_t holder = inner;
    // The literal becomes a statement of the outer body, and the walks go into it, so its loop or
    // return counts for the outer function too.
    if (c.nested) holder = g.ExprStmt(g.Function({}, g.Block({inner})));
    // The block is put together child by child because the missing mark belongs to the link
    // between parent and child, not to the child node.
    const int64_t body = g.Node("block", "", {}, "Scope");
    g.Child(body, "statement", g.Assign("x", g.Num("1")));
    g.Child(body, "statement", holder, -1, "", c.missing);
    const int64_t f = g.Function({g.Param("a")}, body);
    EXPECT_EQ(uastFunctionContainsLoop(g.graph(), f), c.loop) << c.name;
    EXPECT_EQ(uastFunctionRequiresStatementClosure(g.graph(), f), c.closure) << c.name;
    EXPECT_EQ(uastFunctionHasExplicitReturn(g.graph(), f), c.ret) << c.name;
  }
}

TEST(FunctionShapes, WalksStartAtTheFunctionNode) {
  // A loop in a parameter's default counts too.
  Graph g;
  // The body is empty, so the default value is the one place the loop can come from.
  const int64_t f = g.Function({g.Param("a", g.Node("while"))}, g.Block({}));
  EXPECT_TRUE(uastFunctionContainsLoop(g.graph(), f));
}

TEST(FunctionShapes, ExternalCapture) {
  struct Case {
    std::string name;
    std::function<int64_t(Graph&)> body;  // builds the body block
    bool captures;
  };
  // A name becomes local at its assignment, whose right side already counts as after it: x = x + 1
  // captures nothing, while returning y before y = 1 captures y.
  const std::vector<Case> cases = {
      {"reads a parameter", [](Graph& g) { return g.Block({g.Return(g.Id("a"))}); }, false},
      {"reads an outer name", [](Graph& g) { return g.Block({g.Return(g.Id("outer"))}); }, true},
      {"fixed names",
       [](Graph& g) {
         // These are written as plain identifiers, yet reading them must not count as reading a
         // variable of the enclosing code.
         std::vector<int64_t> s;
         for (const char* n : {"TRUE", "FALSE", "T", "F", "NULL", "NA", "NaN", "Inf", "pi"}) s.push_back(g.ExprStmt(g.Id(n)));
         return g.Block(s);
       },
       false},
      {"assigned before read",
       [](Graph& g) { return g.Block({g.Assign("y", g.Num("1")), g.Return(g.Id("y"))}); }, false},
      {"read before assigned",
       [](Graph& g) { return g.Block({g.Return(g.Id("y")), g.Assign("y", g.Num("1"))}); }, true},
      {"updates an outer name",
       [](Graph& g) { return g.Block({g.Assign("x", g.Bin("+", g.Id("x"), g.Num("1")))}); }, false},
      {"callee names are not reads",
       [](Graph& g) { return g.Block({g.Return(g.CallNamed("helper", {g.Id("a")}))}); }, false},
      {"a call argument is a read",
       [](Graph& g) { return g.Block({g.Return(g.CallNamed("helper", {g.Id("outer")}))}); }, true},
      {"missing children are skipped",
       [](Graph& g) {
         // The same read of "outer" that captures in the second row is ignored here, because it
         // hangs on a link marked missing.
         const int64_t r = g.Node("return", "", {}, "ReturnStmt");
         g.Child(r, "expression", g.Id("outer"), -1, "", true);
         return g.Block({r});
       },
       false},
  };
  for (const Case& c : cases) {
    Graph g;
    const int64_t f = g.Function({g.Param("a")}, c.body(g));
    // The parameter names are handed in as already bound; "a" would otherwise be a name without an
    // assignment in the body.
    EXPECT_EQ(uastFunctionHasExternalCapture(g.graph(), f, {"a"}), c.captures) << c.name;
  }
  Graph none;
  // A body of -1 stands for no body, which leaves nothing to read and so no capture.
  const int64_t f = none.Function({}, -1);
  EXPECT_FALSE(uastFunctionHasExternalCapture(none.graph(), f, {}));
}

TEST(FunctionShapes, CSharpFunctionType) {
  // The type has one argument more than the function, the last being the result: arity 0 gives one
  // dynamic and arity 2 gives three.
  EXPECT_EQ(Text(csharpFunctionType(0)), "System.Func<dynamic>");
  EXPECT_EQ(Text(csharpFunctionType(2)), "System.Func<dynamic, dynamic, dynamic>");
  const std::string sixteen = Text(csharpFunctionType(16));
  // Sixteen parameters and the result make seventeen type arguments, which are separated by
  // sixteen commas.
  EXPECT_EQ(std::count(sixteen.begin(), sixteen.end(), ','), 16);
  EXPECT_EQ(Text(csharpFunctionType(17)), "ERROR: C# function-value arity 17 is outside the CLR Func contract");
}

TEST(FunctionShapes, DeepBodiesNeedNoCallStack) {
  Graph g;
  int64_t e = g.Id("a");
  // A walk that called itself for each level would need some 20000 nested calls here and could run
  // out of stack, so each analysis below must get through the chain without recursion.
  for (int i = 0; i < 20000; ++i) e = g.Unary("-", e);
  const int64_t f = g.Function({g.Param("a")}, g.Block({g.Return(e)}));
  EXPECT_FALSE(uastFunctionContainsLoop(g.graph(), f));
  EXPECT_FALSE(uastFunctionHasExternalCapture(g.graph(), f, {"a"}));
  EXPECT_TRUE(uastStrictReturn(g.graph(), f));
  // The demand has one row for each read, and the whole chain ends in a single read of a.
  EXPECT_EQ(uastParameterDemand(g.graph(), f).Rows, 1);
}

// "r,c" for every stored cell.
std::vector<std::string> Cells(const matrixir::SparseMatrix& m) {
  std::vector<std::string> out;
  m.Each([&](int64_t r, int64_t c, double v) {
    // A cell holding 1 is written as its bare position, and another value is appended after "=",
    // so an unexpected weight makes the comparison fail.
    out.push_back(std::to_string(r) + "," + std::to_string(c) + (v == 1 ? "" : "=" + std::to_string(v)));
  });
  return out;
}

TEST(InlineAnalysis, ParameterDemand) {
  Graph g;
  // f(a, b, a2) { x = b; return a + b }  -- reads in statement order.
  const int64_t body = g.Block({g.Assign("x", g.Id("b")), g.Return(g.Bin("+", g.Id("a"), g.Id("b")))});
  const int64_t f = g.Function({g.Param("a"), g.Param("b"), g.Param("c")}, body);
  const matrixir::SparseMatrix d = uastParameterDemand(g.graph(), f);
  EXPECT_EQ(d.Rows, 3);
  EXPECT_EQ(d.Cols, 3);
  // Rows are reads in order and columns are parameters: x = b gives 0,1, then a + b gives 1,0 and
  // 2,1. The third parameter is never read but keeps its column.
  EXPECT_EQ(Cells(d), (std::vector<std::string>{"0,1", "1,0", "2,1"}));

  Graph same;  // a later parameter of the same name wins
  const int64_t f2 = same.Function({same.Param("p"), same.Param("p")}, same.Block({same.Return(same.Id("p"))}));
  EXPECT_EQ(Cells(uastParameterDemand(same.graph(), f2)), (std::vector<std::string>{"0,1"}));

  Graph unread;
  const int64_t f3 = unread.Function({unread.Param("p")}, unread.Block({unread.Return(unread.Num("1"))}));
  const matrixir::SparseMatrix none = uastParameterDemand(unread.graph(), f3);
  EXPECT_EQ(none.Rows, 0);
  EXPECT_EQ(none.Cols, 0);

  Graph bodiless;
  const int64_t f4 = bodiless.Function({bodiless.Param("p"), bodiless.Param("q")}, -1);
  const matrixir::SparseMatrix empty = uastParameterDemand(bodiless.graph(), f4);
  // A function without a body still has a column for each parameter, unlike the one above, whose
  // body reads no parameter and whose matrix is 0 by 0.
  EXPECT_EQ(empty.Rows, 0);
  EXPECT_EQ(empty.Cols, 2);
}

TEST(InlineAnalysis, StrictReturn) {
  struct Case {
    std::string name;
    std::function<int64_t(Graph&)> body;
    bool strict;
  };
  // The strict rows hold a single return built from literals, names and operators that evaluate
  // both sides. && and || may skip their right side, so they are not strict, and neither is a call
  // or a second statement.
  const std::vector<Case> cases = {
      {"literal", [](Graph& g) { return g.Block({g.Return(g.Num("1"))}); }, true},
      {"arithmetic of names",
       [](Graph& g) { return g.Block({g.Return(g.Unary("-", g.Bin("*", g.Id("a"), g.Id("b"))))}); }, true},
      {"short circuit", [](Graph& g) { return g.Block({g.Return(g.Bin("&&", g.Id("a"), g.Id("b")))}); }, false},
      {"disjunction", [](Graph& g) { return g.Block({g.Return(g.Bin("||", g.Id("a"), g.Id("b")))}); }, false},
      {"call", [](Graph& g) { return g.Block({g.Return(g.CallNamed("f", {g.Id("a")}))}); }, false},
      {"two statements",
       [](Graph& g) { return g.Block({g.Assign("x", g.Num("1")), g.Return(g.Id("x"))}); }, false},
      {"bare return", [](Graph& g) { return g.Block({g.Return()}); }, false},
      {"not a return", [](Graph& g) { return g.Block({g.ExprStmt(g.Id("a"))}); }, false},
      {"unary without value", [](Graph& g) { return g.Block({g.Return(g.Node("unary"))}); }, false},
  };
  for (const Case& c : cases) {
    Graph g;
    const int64_t f = g.Function({g.Param("a"), g.Param("b")}, c.body(g));
    EXPECT_EQ(uastStrictReturn(g.graph(), f), c.strict) << c.name;
  }
}

TEST(InlineAnalysis, VariadicPack) {
  SemanticType slice;
  slice.Kind = "slice";
  SemanticType scalar;
  scalar.Kind = "float64";
  const std::vector<std::string> two = {"a", "b"};
  struct Row {
    std::string target;
    const SemanticType* type;
    std::vector<std::string> values;
    std::string text;
  };
  // Among these rows only C++ looks at the type and refuses float64 as no aggregate; Go, Python
  // and the others build their list for it just the same. An empty pack still gives an empty list
  // and not an empty text.
  const std::vector<Row> rows = {
      {"go", &slice, two, "[]any{a, b}"},
      {"go", &scalar, {}, "[]any{}"},
      {"python", &scalar, {}, "[]"},
      {"python", &scalar, two, "[a, b]"},
      {"cpp", &slice, two, "std::vector<std::any>{std::any{a}, std::any{b}}"},
      {"cpp", &scalar, two, "ERROR: variadic parameter type \"float64\" is not an aggregate"},
      {"java", &scalar, two, "new Object[]{(Object)(a), (Object)(b)}"},
      {"julia", &scalar, two, "Any[a, b]"},
      {"swift", &scalar, two, "[Any](a, b)"},
      {"csharp", &scalar, two, "new object[]{(object)(a), (object)(b)}"},
      {"kotlin", &scalar, two, "arrayOf<Any>(a, b)"},
  };
  for (const Row& r : rows) {
    targetGen g;
    g.target = r.target;
    EXPECT_EQ(Text(uastVariadicPack(g, *r.type, r.values)), r.text) << r.target;
  }
  for (const char* t : {"r", "c", "nim", "rust", "zig", "other"}) {
    targetGen g;
    g.target = t;
    // The slice type is one that C++ accepts above, so these refusals come from the target and not
    // from the type.
    EXPECT_EQ(Text(uastVariadicPack(g, slice, two)),
              std::string("ERROR: target \"") + t + "\" has no native variadic aggregate representation");
  }
}

}  // namespace
}  // namespace qm
