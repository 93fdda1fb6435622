// Function flows: the expansion of bodies into flow nodes and edges,
// reachability, cycles, the explicit-return and definite-assignment checks,
// the bound on one function's flow, deep nesting, the evidence records of a
// program's top-level functions and the successor of a flow node.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backend/exec/function_flow.h"
#include "backend/uast/semantic_closure.h"
#include "backend/uast/structural_closure.h"
#include "exec_builders.h"

namespace qm {
namespace {

using namespace testexec;

// A program `f <- function(params) { ... }` whose body the test fills: node
// 0 is the root block, 1 the assignment, 2 the function, 3 its body block.
// Nodes the test adds get scope 1 unless it says otherwise.
class FunctionDoc {
 public:
  // An empty result_kind leaves type_ref out altogether, which is a different case from "void":
  // the Go flow check then reports the result kind as "<missing>". With "integer" the function
  // node carries {"kind":"function","result":{"kind":"integer"}}.
  explicit FunctionDoc(std::string result_kind = "", std::string language = "go") : b_(language) {
    b_.Add(0, "block", {{"scope_id", Int(0)}});
    b_.Add(1, "assign", {{"name", Text("f")}, {"scope_id", Int(0)}});
    JSONMap function_fields{{"scope_id", Int(0)}};
    if (!result_kind.empty()) {
      function_fields.emplace("type_ref", J(R"({"kind":"function","result":{"kind":")" + result_kind + R"("}})"));
    }
    // The name f sits on the assignment, not on this node, which is why the expected error texts
    // read "function node 2 ()" with empty parentheses.
    b_.Add(2, "function", function_fields);
    b_.Add(3, "block", {{"scope_id", Int(1)}});
    b_.Child(0, 1, "statement");
    b_.Child(1, 2, "expression");
    b_.Child(2, 3, "body");
  }

  // Returns the id under which the node was stored, but does not attach it to a parent; the caller
  // does that with Child.
  int64_t Add(const std::string& kind, JSONMap fields = {}) {
    // emplace leaves an existing key alone, so a scope_id passed by the caller wins over this
    // default. The "globals are not locals" case relies on that when it passes scope 0.
    fields.emplace("scope_id", Int(1));
    b_.Add(next_, kind, std::move(fields));
    return next_++;
  }
  int64_t Id(const std::string& name) {
    return Add("identifier", {{"name", Text(name)}});
  }
  int64_t Literal() { return Add("literal", {{"operation", J(R"({"literal_kind":"number","text":"1"})")}}); }
  // `name = value` under `parent`.
  int64_t Assign(int64_t parent, const std::string& name, int64_t value) {
    // The value node exists before this call, so it has the lower id: in Assign(3, "x",
    // f.Literal()) on a fresh document the literal is 10 and the assignment 11.
    const int64_t a = Add("assign", {{"name", Text(name)}});
    Child(parent, a, "statement");
    Child(a, value, "expression");
    return a;
  }
  // The default of -1 means a bare return without an expression child. Real ids start at 0, so the
  // sign is enough to tell the two apart.
  int64_t Return(int64_t parent, int64_t value = -1) {
    const int64_t r = Add("return");
    Child(parent, r, "statement");
    if (value >= 0) Child(r, value, "expression");
    return r;
  }
  // Parameters hang off the function node 2, not the body block, so a test may declare them after
  // it has filled the body.
  int64_t Param(const std::string& name) {
    const int64_t p = Add("parameter", {{"name", Text(name)}});
    Child(2, p, "parameter");
    return p;
  }
  void Child(int64_t parent, int64_t child, const std::string& role) { b_.Child(parent, child, role); }
  // Gives access to builder calls that take an explicit id. Such an id must not meet the counter,
  // which starts at 10 and grows by one with each Add.
  DocBuilder& builder() { return b_; }

  UniversalASTDocument Finish() { return b_.Finish(); }

 private:
  DocBuilder b_;
  int64_t next_ = 10;
};

// Keeps the document alive as long as the graph built from it. Members are destroyed in reverse
// order, so the graph goes before the document; keep doc declared first.
struct Built {
  UniversalASTDocument doc;
  std::unique_ptr<uastExecutionGraph> graph;
};

// The document is moved into its heap object before Build sees it, so its address stays the same
// when the pointer is returned. A failed build is recorded as a test failure and leaves graph
// null, which is why several tests assert on graph before they go on.
std::unique_ptr<Built> Graph(FunctionDoc& f) {
  auto built = std::make_unique<Built>();
  built->doc = f.Finish();
  auto g = Build(built->doc);
  EXPECT_TRUE(g.ok()) << g.error().Text();
  if (g.ok()) built->graph = std::move(*g);
  return built;
}

// Flattens a matrix row by row: in a matrix with two columns, cell (1, 1) is element 3.
std::vector<double> Cells(const matrixir::Matrix& m) { return m.Data.values(); }

// "i->j" for every 1 of a matrix.
std::vector<std::string> Edges(const matrixir::Matrix& m) {
  std::vector<std::string> out;
  for (int64_t i = 0; i < m.Rows; ++i) {
    for (int64_t j = 0; j < m.Cols; ++j) {
      if (m.At(i, j) != 0) out.push_back(std::to_string(i) + "->" + std::to_string(j));
    }
  }
  return out;
}

using Strings = std::vector<std::string>;

// With no statements the flow consists of row 0 alone, which is both the entry and the point where
// control leaves. Falling off the end is accepted for "void" but is an error when the result kind
// is absent.
TEST(FunctionFlow, EmptyBody) {
  for (const std::string result : {"", "void"}) {
    FunctionDoc f(result);
    auto built = Graph(f);
    auto flow = buildUASTFunctionFlow(built->graph.get(), 2);
    if (result.empty()) {
      EXPECT_EQ(flow.error().Text(), "function node 2 () has a path without explicit return (result kind=\"<missing>\")");
      continue;
    }
    ASSERT_TRUE(flow.ok()) << flow.error().Text();
    EXPECT_EQ(flow->entry, 0);
    EXPECT_EQ(flow->reachable.values(), std::vector<double>{1});
  }
}

TEST(FunctionFlow, StatementsAreNumberedFromTheLast) {
  FunctionDoc f("void");
  for (int i = 0; i < 3; ++i) f.Child(3, f.Literal(), "statement");  // a (10), b (11), c (12)
  auto built = Graph(f);
  auto flow = buildUASTFunctionFlow(built->graph.get(), 2);
  ASSERT_TRUE(flow.ok()) << flow.error().Text();
  // Row 0 is a pseudo node with id -1, and the statements follow from last to first. The first
  // statement therefore has the highest row, 3, which is also the entry, and control runs 3, 2, 1,
  // 0.
  EXPECT_EQ(flow->ids, (std::vector<int64_t>{-1, 12, 11, 10}));
  EXPECT_EQ(flow->entry, 3);
  EXPECT_EQ(Edges(flow->A), (Strings{"1->0", "2->1", "3->2"}));
  EXPECT_TRUE(Edges(flow->T).empty());
  FunctionFlowEvidence e = flow->evidence("f");
  // The label of row 0 says entry, yet the edges above run into it when the function ends. The row
  // where execution starts is flow->entry.
  EXPECT_EQ(e.Nodes, (Strings{"uast:-1:entry", "uast:12:literal", "uast:11:literal", "uast:10:literal"}));
}

TEST(FunctionFlow, BranchesLoopsAndJumps) {
  struct Case {
    const char* name;
    std::function<void(FunctionDoc&)> body;
    std::string result;
    // Expected edges of the matrices A, T and F: unconditional, taken when the condition holds,
    // and taken when it does not. Numbers are flow rows, not document ids.
    Strings always, when_true, when_false;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"if without else joins the next statement",
       [](FunctionDoc& f) {
         // Rows: 1 the return, 2 the if, 3 the literal in the branch. Conditions and blocks get no
         // row of their own. The return has no outgoing edge, not even to row 0, so "3->1" is the
         // sole unconditional one.
         const int64_t i = f.Add("if");
         f.Child(3, i, "statement");
         f.Child(i, f.Id("p"), "condition");
         const int64_t then = f.Add("block");
         f.Child(i, then, "then");
         f.Child(then, f.Literal(), "statement");
         f.Return(3, f.Literal());
         f.Param("p");
       },
       "", {"3->1"}, {"2->3"}, {"2->1"}, ""},
      {"loop with an empty body is its own successor, last statement falls off",
       [](FunctionDoc& f) {
         // The loop is row 1. Its false edge leads to row 0, so the function can end without a
         // return, and that is an error for an integer result.
         const int64_t w = f.Add("while");
         f.Child(3, w, "statement");
         f.Child(w, f.Id("p"), "condition");
         f.Child(w, f.Add("block"), "body");
         f.Param("p");
       },
       "integer", {}, {"1->1"}, {"1->0"}, "function node 2 () has a path without explicit return (result kind=\"integer\")"},
      {"break outside a loop",
       [](FunctionDoc& f) { f.Child(3, f.Add("break"), "statement"); }, "void", {}, {}, {}, "break outside a loop"},
      {"continue outside a loop",
       [](FunctionDoc& f) { f.Child(3, f.Add("continue"), "statement"); }, "void", {}, {}, {}, "next outside a loop"},
      {"repeat is not modelled",
       [](FunctionDoc& f) {
         const int64_t r = f.Add("repeat");
         f.Child(3, r, "statement");
         f.Child(r, f.Add("block"), "body");
       },
       "void", {}, {}, {}, "function flow does not model UAST kind \"repeat\""},
      {"break leaves the loop, continue returns to it",
       [](FunctionDoc& f) {
         // Rows: 1 the return, 2 the loop, 3 the continue, 4 the break. The body starts at the
         // break, hence "2->4", and the break goes on to the statement after the loop. The
         // continue can't be reached, but still has its row and its edge back to the loop. A
         // return without a value is enough to pass the explicit-return check for "integer".
         const int64_t w = f.Add("while");
         f.Child(3, w, "statement");
         f.Child(w, f.Id("p"), "condition");
         const int64_t body = f.Add("block");
         f.Child(w, body, "body");
         f.Child(body, f.Add("break"), "statement");
         f.Child(body, f.Add("continue"), "statement");
         f.Return(3);
         f.Param("p");
       },
       "integer", {"3->2", "4->1"}, {"2->4"}, {"2->1"}, ""},
      {"nonlocal assignment",
       [](FunctionDoc& f) {
         // The operator in the operation field makes this assignment nonlocal; a plain Assign to g
         // would be accepted as a local.
         const int64_t a = f.Add("assign", {{"name", Text("g")}, {"operation", J(R"({"assign_op":"<<-"})")}});
         f.Child(3, a, "statement");
         f.Child(a, f.Literal(), "expression");
       },
       "void", {}, {}, {}, "nonlocal assignment requires an environment"},
  };
  for (const Case& c : cases) {
    FunctionDoc f(c.result);
    c.body(f);
    auto built = Graph(f);
    ASSERT_TRUE(built->graph) << c.name;
    auto flow = buildUASTFunctionFlow(built->graph.get(), 2);
    // A case with an error text is decided by that text alone, and its edge lists are not
    // compared. "ok" stands in for a flow that was built, so an unexpected success shows up as a
    // mismatch.
    if (!c.error.empty()) {
      EXPECT_EQ(flow.ok() ? "ok" : flow.error().Text(), c.error) << c.name;
      continue;
    }
    ASSERT_TRUE(flow.ok()) << c.name << ": " << flow.error().Text();
    EXPECT_EQ(Edges(flow->A), c.always) << c.name;
    EXPECT_EQ(Edges(flow->T), c.when_true) << c.name;
    EXPECT_EQ(Edges(flow->F), c.when_false) << c.name;
  }
}

TEST(FunctionFlow, CyclesAndStateMachine) {
  FunctionDoc f("void");
  const int64_t w = f.Add("while");
  f.Child(3, w, "statement");
  f.Child(w, f.Id("p"), "condition");
  const int64_t body = f.Add("block");
  f.Child(w, body, "body");
  f.Child(body, f.Literal(), "statement");
  f.Child(3, f.Literal(), "statement");
  f.Param("p");
  auto built = Graph(f);
  auto flow = buildUASTFunctionFlow(built->graph.get(), 2);
  ASSERT_TRUE(flow.ok()) << flow.error().Text();
  // 1: the last literal, 2: the loop, 3: the literal in the loop.
  EXPECT_TRUE(flow->stateMachine);
  // Rows 2 and 3 form the cycle 2->3->2. Rows 1 and 0 are passed once on the way out, so they are
  // reachable but not part of a cycle.
  EXPECT_EQ(flow->cycles.values(), (std::vector<double>{0, 0, 1, 1}));
  EXPECT_EQ(flow->reachable.values(), (std::vector<double>{1, 1, 1, 1}));
}

TEST(FunctionFlow, Switches) {
  for (const bool with_default : {false, true}) {
    FunctionDoc f("void");
    // Id 50 is chosen by hand and lies clear of the counter, which hands out 10 to 16 in this
    // test.
    const int64_t s = f.builder().AddAs(50, "SwitchMatchStmt", "switch", {{"scope_id", Int(1)}});
    f.Child(3, s, "statement");
    for (int k = 0; k < 2; ++k) {
      const int64_t c = f.Add(k == 1 && with_default ? "switch_default" : "switch_case");
      f.Child(s, c, "case");
      const int64_t body = f.Add("block");
      f.Child(c, body, "body");
      f.Child(body, f.Add("break"), "statement");
    }
    f.Child(3, f.Literal(), "statement");
    auto built = Graph(f);
    auto flow = buildUASTFunctionFlow(built->graph.get(), 2);
    ASSERT_TRUE(flow.ok()) << flow.error().Text();
    // 1: the literal after the switch, 2: the switch, 3 and 4: the breaks.
    EXPECT_EQ(Edges(flow->T), (Strings{"2->3", "2->4"}));
    // Without a default no case may match, so the switch needs a false edge to the statement after
    // it. With a default some branch is taken in every run and that edge disappears.
    EXPECT_EQ(Edges(flow->F), with_default ? Strings{} : Strings{"2->1"});
    EXPECT_EQ(Edges(flow->A), (Strings{"1->0", "3->1", "4->1"}));
    // Row 2 of T holds two ones, one for each case body, so a single successor can't be named.
    EXPECT_EQ(flowSuccessor(flow->T, 2).error().Text(), "non-deterministic flow row 2");
  }
}

TEST(FunctionFlow, DefiniteAssignment) {
  struct Case {
    const char* name;
    std::function<void(FunctionDoc&)> body;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"parameter read", [](FunctionDoc& f) { f.Param("p"); f.Return(3, f.Id("p")); }, ""},
      {"local read before assignment",
       [](FunctionDoc& f) {
         // y counts as a local because the function assigns it, even though that assignment comes
         // later. The read in the first statement is therefore reported.
         f.Assign(3, "x", f.Id("y"));
         f.Assign(3, "y", f.Literal());
         f.Return(3, f.Id("x"));
       },
       "function flow reads local y before definite assignment"},
      {"assigned on both branches",
       [](FunctionDoc& f) {
         f.Param("p");
         const int64_t i = f.Add("if");
         f.Child(3, i, "statement");
         f.Child(i, f.Id("p"), "condition");
         // Each branch assigns y, so it is defined on both paths that meet at the return.
         for (const char* role : {"then", "else"}) {
           const int64_t branch = f.Add("block");
           f.Child(i, branch, role);
           f.Assign(branch, "y", f.Literal());
         }
         f.Return(3, f.Id("y"));
       },
       ""},
      {"assigned on one branch",
       [](FunctionDoc& f) {
         f.Param("p");
         const int64_t i = f.Add("if");
         f.Child(3, i, "statement");
         f.Child(i, f.Id("p"), "condition");
         // When p is false, control goes from the if straight to the return and y was never
         // assigned. One such path is enough for the error.
         const int64_t branch = f.Add("block");
         f.Child(i, branch, "then");
         f.Assign(branch, "y", f.Literal());
         f.Return(3, f.Id("y"));
       },
       "function flow reads local y before definite assignment"},
      {"globals are not locals", [](FunctionDoc& f) { f.Return(3, f.Add("identifier", {{"name", Text("g")}, {"scope_id", Int(0)}})); }, ""},
      {"a bare call's reads are not examined",
       [](FunctionDoc& f) {
         const int64_t call = f.Add("call");
         f.Child(3, call, "statement");
         f.Child(call, f.Id("print"), "callee");
         f.Child(call, f.Id("y"), "argument");
         // This makes y a local, as in the second case, so the argument read above comes before
         // its assignment. No error is expected, because that read belongs to a call standing as a
         // statement; the return reads y after it was assigned.
         f.Assign(3, "y", f.Literal());
         f.Return(3, f.Id("y"));
       },
       ""},
  };
  for (const Case& c : cases) {
    FunctionDoc f("integer");
    c.body(f);
    auto built = Graph(f);
    ASSERT_TRUE(built->graph) << c.name;
    auto flow = buildUASTFunctionFlow(built->graph.get(), 2);
    EXPECT_EQ(flow.ok() ? "" : flow.error().Text(), c.error) << c.name;
  }
}

TEST(FunctionFlow, SlotsOfAFunctionWithoutLocals) {
  FunctionDoc f("void");
  f.Child(3, f.Literal(), "statement");
  auto built = Graph(f);
  auto flow = buildUASTFunctionFlow(built->graph.get(), 2);
  ASSERT_TRUE(flow.ok()) << flow.error().Text();
  auto text = json::Marshal(flow->evidence("f"));
  ASSERT_TRUE(text.ok());
  // Having no locals gives null for slots but an empty array for the matrix data and for initial.
  // The two rows are row 0 and the literal.
  EXPECT_NE(text->find(R"("slots":null,"reads":{"Rows":2,"Cols":0,"Data":[]})"), std::string::npos) << *text;
  EXPECT_NE(text->find(R"("initial":[]})"), std::string::npos) << *text;
}

TEST(FunctionFlow, SlotsRecordReadsWritesAndDefinitions) {
  FunctionDoc f("integer");
  f.Param("p");
  f.Assign(3, "x", f.Id("p"));
  f.Return(3, f.Id("x"));
  auto built = Graph(f);
  auto flow = buildUASTFunctionFlow(built->graph.get(), 2);
  ASSERT_TRUE(flow.ok()) << flow.error().Text();
  // Flow nodes: 1 the return, 2 the assignment; slots p, x.
  EXPECT_EQ(flow->slots, (Strings{"p", "x"}));
  // A parameter is defined on entry, a local is not: p starts as 1 and x as 0.
  EXPECT_EQ(flow->initial.values(), (std::vector<double>{1, 0}));
  // Three rows of two columns, in the order p, x. Row 1, the return, is {0, 1} since it reads x;
  // row 2, the assignment, is {1, 0} since it reads p.
  EXPECT_EQ(Cells(flow->reads), (std::vector<double>{0, 0, 0, 1, 1, 0}));
  EXPECT_EQ(Cells(flow->writes), (std::vector<double>{0, 0, 0, 0, 0, 1}));
  // A row tells what is defined before its node runs. Row 2 is {1, 0} although that node writes x;
  // the write shows up in row 1, its successor.
  EXPECT_EQ(Cells(flow->defined), (std::vector<double>{1, 1, 1, 1, 1, 0}));
}

TEST(FunctionFlow, PythonFunctionsMayFallOff) {
  // The same missing result kind fails in the Go document of EmptyBody. Here the language lets
  // control reach row 0, and the flow marks this as an implicit void return.
  FunctionDoc f("", "python");
  f.Child(3, f.Literal(), "statement");
  auto built = Graph(f);
  auto flow = buildUASTFunctionFlow(built->graph.get(), 2);
  ASSERT_TRUE(flow.ok()) << flow.error().Text();
  EXPECT_TRUE(flow->implicitVoidReturn);
  EXPECT_EQ(flow->reachable[0], 1);
}

TEST(FunctionFlow, BoundOnFlowNodes) {
  FunctionDoc f("void");
  // As many literals as the bound allows, plus row 0, make one row too many, so the pseudo node
  // counts towards the limit. The expected text spells the number out and has to be kept in step
  // with the constant.
  for (int64_t i = 0; i < kMaxFunctionFlowNodes; ++i) f.Child(3, f.Literal(), "statement");
  auto built = Graph(f);
  auto flow = buildUASTFunctionFlow(built->graph.get(), 2);
  EXPECT_EQ(flow.ok() ? "ok" : flow.error().Text(), "function node 2 flow exceeds 2048 flow nodes");
}

TEST(FunctionFlow, DeepNestingUsesNoCallStack) {
  // Blocks nested 20000 deep around a return of a value nested 20000 deep.
  constexpr int kDepth = 20000;
  FunctionDoc f("integer");
  f.Param("p");
  int64_t parent = 3;
  // Built from the outside in: after the loop, parent is the innermost block, where the return
  // goes. A walk that recursed once per level could exhaust the call stack here.
  for (int i = 0; i < kDepth; ++i) {
    const int64_t block = f.Add("block");
    f.Child(parent, block, "statement");
    parent = block;
  }
  // Built from the inside out: the identifier comes first and each unary wraps the value made so
  // far, so value ends as the outermost operator.
  int64_t value = f.Id("p");
  for (int i = 0; i < kDepth; ++i) {
    const int64_t unary = f.Add("unary", {{"operation", J(R"({"operator":"-"})")}});
    f.Child(unary, value, "operand");
    value = unary;
  }
  f.Return(parent, value);
  auto built = Graph(f);
  ASSERT_TRUE(built->graph);
  auto flow = buildUASTFunctionFlow(built->graph.get(), 2);
  ASSERT_TRUE(flow.ok()) << flow.error().Text();
  // Nested blocks add no rows, so there are just row 0 and the return. The read of p must still be
  // found beneath all the unary operators, as the next check shows.
  EXPECT_EQ(flow->ids.size(), 2u);
  EXPECT_EQ(flow->reads.At(1, 0), 1);
}

TEST(FunctionFlow, Successor) {
  auto m = matrixir::MatrixFromRows({{0, 1, 0}, {0, 0, 0}, {1, 1, 0}});
  ASSERT_TRUE(m.ok());
  EXPECT_EQ(*flowSuccessor(*m, 0), 1);
  EXPECT_EQ(flowSuccessor(*m, 1).error().Text(), "missing flow edge at 1");
  EXPECT_EQ(flowSuccessor(*m, 2).error().Text(), "non-deterministic flow row 2");
  // A successor needs a cell of exactly one. A lone 0.5 is refused, and as non-deterministic
  // rather than as a missing edge.
  auto half = matrixir::MatrixFromRows({{0.5, 0}});
  EXPECT_EQ(flowSuccessor(*half, 0).error().Text(), "non-deterministic flow row 0");
}

TEST(FunctionFlows, TopLevelFunctionsInStatementOrder) {
  // f falls off its end, g returns, h is a named function statement, and a
  // plain assignment is no function.
  DocBuilder b("go");
  b.Add(0, "block");
  // Uses the ids at to at + 3: assignment, function, body and return. In the statement form the
  // name sits on the function node itself and id at stays unused. The assigned form hangs the
  // function under the role "value", where FunctionDoc uses "expression".
  auto function = [&](int64_t at, const std::string& name, bool returns, bool as_statement) {
    if (as_statement) {
      b.Add(at + 1, "function", {{"name", Text(name)}, {"type_ref", J(R"({"kind":"function","result":{"kind":"integer"}})")}});
      b.Child(0, at + 1, "statement");
    } else {
      b.Add(at, "assign", {{"name", Text(name)}});
      b.Add(at + 1, "function", {{"type_ref", J(R"({"kind":"function","result":{"kind":"integer"}})")}});
      b.Child(0, at, "statement");
      b.Child(at, at + 1, "value");
    }
    b.Add(at + 2, "block", {{"scope_id", Int(1)}});
    b.Child(at + 1, at + 2, "body");
    if (returns) {
      b.Add(at + 3, "return", {{"scope_id", Int(1)}});
      b.Child(at + 2, at + 3, "statement");
    }
  };
  function(10, "f", false, false);
  // x stands between f and g in the root block and must leave no record, so three records come
  // from four statements.
  b.Add(5, "assign", {{"name", Text("x")}});
  b.Add(6, "literal");
  b.Child(0, 5, "statement");
  b.Child(5, 6, "expression");
  function(20, "g", true, false);
  function(30, "h", true, true);
  UniversalASTDocument doc = b.Finish();
  auto g = Build(doc);
  ASSERT_TRUE(g.ok()) << g.error().Text();
  auto records = analyzeGraphFunctionFlows(**g);
  // The analysis as a whole succeeds although f is faulty: its error goes into its own record and
  // g and h are still analysed.
  ASSERT_TRUE(records.ok()) << records.error().Text();
  ASSERT_EQ(records->size(), 3u);
  EXPECT_EQ((*records)[0].Name, "f");
  EXPECT_EQ((*records)[1].Name, "g");
  EXPECT_EQ((*records)[2].Name, "h");
  EXPECT_TRUE((*records)[1].Error.empty());
  EXPECT_EQ((*records)[1].Nodes, (Strings{"uast:-1:entry", "uast:23:return"}));
  auto failed = json::Marshal((*records)[0]);
  ASSERT_TRUE(failed.ok());
  const std::string empty = R"({"Rows":0,"Cols":0,"Data":null})";
  // Each escaped group yields a backslash and a quote in the string, which is how the quotes
  // around integer look once the message is inside JSON.
  const std::string error = "function node 11 () has a path without explicit return (result kind=\\\"integer\\\")";
  // Pins the order of the JSON fields as well as their values. A failed function keeps its name
  // and error, while its matrices are 0 by 0 with null data, unlike the empty arrays of a function
  // that merely has no locals.
  EXPECT_EQ(*failed, R"({"name":"f","entry":0,"nodes":null,"always":)" + empty + R"(,"when_true":)" + empty +
                         R"(,"when_false":)" + empty + R"(,"reachable":null,"error":")" + error +
                         R"(","cycles":null,"state_machine":false,"slots":null,"reads":)" + empty + R"(,"writes":)" +
                         empty + R"(,"defined":)" + empty + R"(,"initial":null})");
}

TEST(FunctionFlows, MissingProgram) {
  // A null program is reported as an error result instead of being dereferenced.
  EXPECT_EQ(AnalyzeSemanticFunctionFlows(nullptr).error().Text(), "missing semantic program");
}

}  // namespace
}  // namespace qm

namespace qm {
namespace {

TEST(FunctionFlows, DocumentCompletedByTheClosuresBuildsWithTheSystemServices) {
  FunctionDoc f("integer");
  f.Param("p");
  const int64_t i = f.Add("if");
  f.Child(3, i, "statement");
  f.Child(i, f.Id("p"), "condition");
  const int64_t then = f.Add("block");
  f.Child(i, then, "then");
  // y is assigned and read within the branch. The return after the if yields a literal, so the
  // path that skips the branch never reads y and the flow is accepted.
  f.Assign(then, "y", f.Id("p"));
  f.Return(then, f.Id("y"));
  f.Return(3, f.Literal());
  UniversalASTDocument doc = f.Finish();
  // Both closures signal success with a result that tests false. They complete the document in
  // place, and the graph is then built by a direct call, not through the Build helper of the other
  // tests.
  ASSERT_FALSE(appendFrontendStructuralClosure(&doc));
  ASSERT_FALSE(ApplySemanticClosure(&doc));
  auto g = newUASTExecutionGraph(&doc);
  ASSERT_TRUE(g.ok()) << g.error().Text();
  auto records = analyzeGraphFunctionFlows(**g);
  ASSERT_TRUE(records.ok()) << records.error().Text();
  ASSERT_EQ(records->size(), 1u);
  EXPECT_EQ((*records)[0].Error, "");
  EXPECT_EQ((*records)[0].Slots, (Strings{"p", "y"}));
  // A relation the closures do not derive is refused outside the repair routes.
  UniversalASTRelation extra;
  // Claims that the if node has f's body block, node 3, as a data operand. The document is altered
  // after the first graph has served its purpose.
  extra.Kind = "data.operand";
  extra.From = i;
  extra.To = {"node", "3"};
  doc.Relations.push_back(extra);
  // Compares the first 62 characters, exactly the length of the expected text, so the rest of the
  // message may change without breaking the test.
  EXPECT_EQ(newUASTExecutionGraph(&doc).error().Text().substr(0, 62),
            "universal relation graph differs from matrix/evidence projecti");
}

}  // namespace
}  // namespace qm
