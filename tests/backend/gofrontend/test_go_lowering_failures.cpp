// Failures of the native Go lowering on hand-made answers: the forms the Go
// checker never lets through (arities, malformed statements, conversions of
// several values) still fail with their exact texts, and a collecting
// diagnostic context keeps every failure in the order it was met.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "backend/gofrontend/go_lowerer.h"
#include "backend/gofrontend/go_lowering.h"
#include "go_lowering_builder.h"

namespace qm {
namespace {

using gofront::GoAst;
using gofront::GoBasicKind;
using gotest::AnswerBuilder;
using gotest::Ids;

// Keeps the builder and the lowerer of one case together. The lowerer holds a pointer into the
// builder's answer, so b is declared first and outlives L.
struct Built {
  AnswerBuilder b;
  goScalarLowerer L;
  // Connects the lowerer to the answer and the native seams. Each case builds its nodes first and
  // calls this before it lowers anything, because neither field is set until then.
  void Start() {
    L.answer = &b.Answer();
    L.seams = nativeGoLoweringSeams();
  }
};

TEST(GoLoweringFailures, FormsTheCheckerRefusesStillFailWithTheirText) {
  struct Case {
    // Printed when the text differs, so a failing row can be told from the others.
    const char* name;
    // Builds the node and lowers it; returns the node that must fail.
    std::function<gofront::NodeId(Built&)> run;
    // The tail of the expected error; the loop below puts the position and the fixed prefix in
    // front of it.
    const char* detail;
  };
  const Case cases[] = {
      {"one target, two values",
       [](Built& t) {
         // One target against two values is refused under the parallel assignment text, although
         // the token is a plain equals sign.
         auto s = t.b.Assign({t.b.Ident("x")}, "=", {t.b.Lit("INT", "1"), t.b.Lit("INT", "2")});
         t.Start();
         stmt(t.L, s);
         return s;
       },
       "parallel or compound assignment"},
      {"two targets, three values",
       [](Built& t) {
         // With several targets, a differing number of values gets a text of its own: two against
         // three here, where one against two above is reported as a parallel assignment.
         auto s = t.b.Assign({t.b.Ident("a"), t.b.Ident("b")}, "=",
                             {t.b.Lit("INT", "1"), t.b.Lit("INT", "2"), t.b.Lit("INT", "3")});
         t.Start();
         stmt(t.L, s);
         return s;
       },
       "multiple RHS expressions"},
      {"three targets of a call with two results",
       [](Built& t) {
         const auto i = t.b.Basic(GoBasicKind::Int);
         // The signature has two unnamed int results while the statement names three targets, so
         // the mismatch lies in the callee's type and not in the number of expressions on the
         // right, which is one.
         const auto f = t.b.Object(gofront::GoObjectKind::Func, "f",
                                   t.b.Signature({}, {{"", i}, {"", i}}), gofront::GoScope::Package);
         auto fun = t.b.Ident("f");
         t.b.Use(fun, f);
         auto s = t.b.Assign({t.b.Ident("a"), t.b.Ident("b"), t.b.Ident("c")}, ":=", {t.b.Call(fun, {})});
         t.Start();
         // No declaration of f is lowered in this case, so its entry in the function table is made
         // by hand. It has to be there before the statement is lowered.
         t.L.functions[f] = "native_function_0";
         stmt(t.L, s);
         return s;
       },
       "multi-result arity"},
      {"increment with another token",
       [](Built& t) {
         // Go has only ++ and -- for this node, so a compound token can come only from a hand-made
         // answer.
         auto s = t.b.IncDec(t.b.Ident("x"), "+=");
         t.Start();
         stmt(t.L, s);
         return s;
       },
       "increment operation"},
      {"malformed statement",
       [](Built& t) {
         auto s = t.b.Node(GoAst::BadStmt);
         t.Start();
         stmt(t.L, s);
         return s;
       },
       "statement *ast.BadStmt"},
      {"import inside a function",
       [](Built& t) {
         // Go's grammar allows const, type and var declarations inside a function but no import,
         // so the group is wrapped in a DeclStmt by hand.
         auto d = t.b.Node(GoAst::GenDecl, {{"Specs", Ids{t.b.Node(GoAst::ImportSpec)}}}, {{"Tok", "import"}});
         auto s = t.b.Node(GoAst::DeclStmt, {{"Decl", d}});
         t.Start();
         stmt(t.L, s);
         return s;
       },
       "declaration group or constant declaration"},
      {"var declaration of a type specification",
       [](Built& t) {
         // The token says var while the only specification is a type, so token and content
         // disagree.
         auto d = t.b.Node(GoAst::GenDecl, {{"Specs", Ids{t.b.Node(GoAst::TypeSpec)}}}, {{"Tok", "var"}});
         auto s = t.b.Node(GoAst::DeclStmt, {{"Decl", d}});
         t.Start();
         stmt(t.L, s);
         return s;
       },
       "multiple declarations"},
      {"conversion of two values",
       [](Built& t) {
         const auto i8 = t.b.Basic(GoBasicKind::Int8);
         auto fun = t.b.Ident("int8");
         // The flag marks int8 as a type, which makes the call below a conversion instead of a
         // function call. Two operands then break the rule that a conversion takes one.
         t.b.TypeOf(fun, i8, gofront::kGoIsType);
         auto call = t.b.Call(fun, {t.b.Var("a", i8), t.b.Var("b", i8)});
         t.b.TypeOf(call, i8);
         t.Start();
         // A failed expression comes back as null in addition to the recorded error, so a caller
         // has to expect both.
         EXPECT_EQ(expr(t.L, call), nullptr);
         return call;
       },
       "integer conversion arity"},
      {"integer expression holding another constant",
       [](Built& t) {
         const auto i8 = t.b.Basic(GoBasicKind::Int8);
         auto sum = t.b.Binary("+", t.b.Var("a", i8), t.b.Var("b", i8));
         // The sum and both operands are int8, but the constant attached to it is the fraction
         // 1/2, which no integer literal can hold.
         t.b.Constant(sum, i8, "float", "1/2");
         t.Start();
         EXPECT_EQ(expr(t.L, sum), nullptr);
         return sum;
       },
       "non-integer constant"},
      {"constant of unknown kind",
       [](Built& t) {
         auto id = t.b.Ident("k");
         t.b.Constant(id, t.b.Basic(GoBasicKind::String), "unknown", "");
         t.Start();
         expr(t.L, id);
         return id;
       },
       "constant kind"},
      {"generic instantiation",
       [](Built& t) {
         auto e = t.b.Node(GoAst::IndexListExpr, {{"X", t.b.Ident("G")}, {"Indices", Ids{t.b.Ident("int")}}});
         t.Start();
         expr(t.L, e);
         return e;
       },
       "expression *ast.IndexListExpr"},
      {"package variable a function increments",
       [](Built& t) {
         const auto i = t.b.Basic(GoBasicKind::Int);
         const auto count = t.b.Object(gofront::GoObjectKind::Var, "count", i, gofront::GoScope::Package);
         auto x = t.b.Ident("count");
         t.b.Use(x, count);
         auto s = t.b.IncDec(x, "++");
         // The returned id is dropped on purpose. The declaration is added so that the increment
         // sits in the body of a function, which is what the expected text speaks of; the
         // statement itself is lowered directly.
         t.b.Node(GoAst::FuncDecl, {{"Name", t.b.Ident("bump")}, {"Body", t.b.Block({s})}});
         t.Start();
         stmt(t.L, s);
         return s;
       },
       "package-level variable count assigned by a function"},
      {"package variable a function assigns",
       [](Built& t) {
         const auto i = t.b.Basic(GoBasicKind::Int);
         const auto count = t.b.Object(gofront::GoObjectKind::Var, "count", i, gofront::GoScope::Package);
         auto x = t.b.Ident("count");
         t.b.Use(x, count);
         // Same setting as the increment above, reached through a plain assignment, so both ways
         // of writing to the variable must give one text.
         auto s = t.b.Assign({x}, "=", {t.b.Lit("INT", "2")});
         t.b.Node(GoAst::FuncDecl, {{"Name", t.b.Ident("reset")}, {"Body", t.b.Block({s})}});
         t.Start();
         stmt(t.L, s);
         return s;
       },
       "package-level variable count assigned by a function"},
      {"function declaration without a type",
       [](Built& t) {
         auto d = t.b.Node(GoAst::FuncDecl, {{"Name", t.b.Ident("f")}, {"Body", t.b.Block({})}});
         t.Start();
         // Without a Type node there is no signature to resolve. The result is still a usable
         // empty block, and the failure is visible in the error alone.
         SemanticStatement s = function(t.L, d);
         EXPECT_EQ(s.Kind, "block");
         EXPECT_TRUE(s.Statements.empty());
         return d;
       },
       "unresolved function signature"},
  };
  // A new Built for each row keeps the error of one case from showing up in the next.
  for (const Case& c : cases) {
    Built t;
    const gofront::NodeId failed = c.run(t);
    EXPECT_EQ(t.L.err.Text(), t.L.position(failed) + ": unsupported native Go semantics: " + c.detail) << c.name;
  }
}

TEST(GoLoweringFailures, ACollectingContextKeepsEveryFailureInOrder) {
  Built t;
  auto first = t.b.Node(GoAst::BadStmt);
  auto second = t.b.Assign({t.b.Ident("x")}, "&^=", {t.b.Lit("INT", "1")});
  auto third = t.b.Branch("continue");
  // The block is not within a loop, so the continue is a failure as well, next to the malformed
  // statement and the compound assignment.
  auto body = t.b.Block({first, second, third});
  t.Start();
  DiagnosticContext diagnostics{"SATURATE", {}, {}};
  // Has to be set before lowering starts. With a context attached, the block is lowered to its
  // end, so one call yields three failures.
  t.L.diagnostics = &diagnostics;
  stmt(t.L, body);
  ASSERT_EQ(diagnostics.Failures.size(), 3u);
  EXPECT_EQ(diagnostics.Failures[0].Diagnostic, "statement *ast.BadStmt");
  EXPECT_EQ(diagnostics.Failures[1].Diagnostic, "compound assignment");
  EXPECT_EQ(diagnostics.Failures[1].SemanticRole, "assignment.contract");
  EXPECT_EQ(diagnostics.Failures[2].Diagnostic, "continue outside loop");
  // The family is a fixed prefix joined by a colon to a role, here control.contract.
  EXPECT_EQ(diagnostics.Failures[2].FailureFamily, "GO_NATIVE_UNSUPPORTED:control.contract");
  EXPECT_EQ(t.L.err.Text(), t.L.position(first) + ": unsupported native Go semantics: statement *ast.BadStmt")
      << "the first failure is the one kept";
}

}  // namespace
}  // namespace qm
