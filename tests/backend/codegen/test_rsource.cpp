// The R compatibility writer over hand-built execution graphs: every
// statement and expression kind it writes, the eager helpers, its refusals
// and error texts, the nesting bound, and (where Rscript is installed) that
// the text it writes parses and runs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backend/codegen/assembly/rsource.h"
#include "prelude_run.h"
#include "../../testing/program_run.h"
#include "support/process.h"

namespace qm {
namespace {

// A graph assembled node by node, without the document checks of the graph
// build: the writer only reads the indexed view.
class Graph {
 public:
  // A node of semantic kind `kind`; `structural` defaults to "OperationExpr".
  int64_t Node(const std::string& kind, const std::string& name = "",
               const std::function<void(universalOperationRecord&)>& op = {},
               const std::string& structural = "OperationExpr") {
    const int64_t id = next_++;
    storage_.push_back(UniversalASTNode{});
    storage_.back().ID = id;
    storage_.back().StructuralKind = structural;
    g_.nodes[id] = &storage_.back();
    universalDecodedCommon c;
    c.Kind = kind;
    c.ID = id;
    c.Name = name;
    if (op) op(c.Operation);
    g_.common[id] = c;
    g_.order.push_back(id);
    if (g_.root < 0) g_.root = id;
    return id;
  }
  void Child(int64_t parent, const std::string& role, int64_t child, int64_t ordinal = 0, const std::string& name = "",
             bool missing = false) {
    g_.children[parent][role].push_back(universalChild{child, universalChildRecord{role, ordinal, name, missing}});
  }
  void Root(int64_t id) { g_.root = id; }
  // The language the program was written in.
  void Source(const std::string& language) {
    doc_.Origin.SourceLanguage = language;
    g_.document = &doc_;
  }
  universalDecodedCommon& common(int64_t id) { return g_.common[id]; }

  // Shorthands.
  int64_t Id(const std::string& name) { return Node("identifier", name, {}, "SymbolRef"); }
  int64_t Num(const std::string& text) {
    return Node(
        "literal", "",
        [&](universalOperationRecord& o) {
          o.LiteralKind = "number";
          o.Text = text;
        },
        "LiteralExpr");
  }
  int64_t Str(const std::string& text) {
    return Node(
        "literal", "",
        [&](universalOperationRecord& o) {
          o.LiteralKind = "string";
          o.Text = text;
        },
        "LiteralExpr");
  }
  int64_t Bin(const std::string& op, int64_t l, int64_t r) {
    int64_t id = Node("binary", "", [&](universalOperationRecord& o) { o.Operator = op; });
    Child(id, "left", l);
    Child(id, "right", r);
    return id;
  }
  int64_t Call(int64_t callee, const std::vector<int64_t>& args, const std::vector<std::string>& names = {}) {
    int64_t id = Node("call", "", {}, "CallExpr");
    Child(id, "value", callee);
    for (std::size_t i = 0; i < args.size(); ++i) {
      Child(id, "argument", args[i], static_cast<int64_t>(i), i < names.size() ? names[i] : "");
    }
    return id;
  }
  int64_t Assign(const std::string& name, int64_t value, const std::string& op = "") {
    int64_t id = Node(
        "assign", name, [&](universalOperationRecord& o) { o.AssignOp = op; }, "AssignStmt");
    Child(id, "value", value);
    return id;
  }
  int64_t Block(const std::vector<int64_t>& statements) {
    int64_t id = Node("block", "", {}, "Scope");
    for (std::size_t i = 0; i < statements.size(); ++i) Child(id, "statement", statements[i], static_cast<int64_t>(i));
    Root(id);
    return id;
  }

  Result<std::string> Write(bool eager = false, bool enforce = false) {
    return universalRSourceOfGraph(g_, eager, enforce);
  }

 private:
  UniversalASTDocument doc_;
  std::deque<UniversalASTNode> storage_;
  uastExecutionGraph g_;
  int64_t next_ = 1;
};

std::string Text(Result<std::string> r) {
  if (!r.ok()) return "ERROR: " + r.error().Text();
  return *r;
}

TEST(RSource, Statements) {
  struct Case {
    std::string name;
    std::function<void(Graph&)> build;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"assignment", [](Graph& g) { g.Block({g.Assign("x", g.Num("1"))}); }, "x <- 1\n"},
      {"assignment with =", [](Graph& g) { g.Block({g.Assign("x", g.Num("1"), "=")}); }, "x <- 1\n"},
      {"super assignment", [](Graph& g) { g.Block({g.Assign("x", g.Num("1"), "<<-")}); }, "x <<- 1\n"},
      {"assignment from an expression role",
       [](Graph& g) {
         int64_t a = g.Node("assign", "y", {}, "AssignStmt");
         g.Child(a, "expression", g.Bin("+", g.Id("x"), g.Num("2")));
         g.Block({a});
       },
       "y <- (x + 2)\n"},
      {"indexed target without a name",
       [](Graph& g) {
         int64_t index = g.Node("index", "", {}, "IndexExpr");
         g.Child(index, "value", g.Id("x"));
         g.Child(index, "argument", g.Num("2"));
         int64_t a = g.Node("assign", "", {}, "AssignStmt");
         g.Child(a, "target", index);
         g.Child(a, "value", g.Num("5"));
         g.Block({a});
       },
       "x[2] <- 5\n"},
      {"if else",
       [](Graph& g) {
         int64_t s = g.Node("if", "", {}, "IfStmt");
         g.Child(s, "condition", g.Bin(">", g.Id("x"), g.Num("1")));
         g.Child(s, "then", g.Block({g.Assign("y", g.Num("1"))}));
         g.Child(s, "else", g.Block({g.Assign("y", g.Num("2"))}));
         g.Block({s});
       },
       "if ((x > 1)) {\ny <- 1\n} else {\ny <- 2\n}\n"},
      {"if without else",
       [](Graph& g) {
         int64_t s = g.Node("ifstmt", "", {}, "IfStmt");
         g.Child(s, "condition", g.Id("ok"));
         g.Child(s, "then", g.Block({g.Node("break", "", {}, "BreakStmt")}));
         g.Block({s});
       },
       "if (ok) {\nbreak\n}\n"},
      {"for",
       [](Graph& g) {
         int64_t s = g.Node("for", "i", {}, "ForEachStmt");
         g.Child(s, "sequence", g.Id("xs"));
         g.Child(s, "body", g.Block({g.Node("continue", "", {}, "ContinueStmt")}));
         g.Block({s});
       },
       "for (i in xs) {\nnext\n}\n"},
      {"while",
       [](Graph& g) {
         int64_t s = g.Node("whilestmt", "", {}, "LoopStmt");
         g.Child(s, "condition", g.Bin("<", g.Id("i"), g.Num("3")));
         g.Child(s, "body", g.Block({g.Assign("i", g.Bin("+", g.Id("i"), g.Num("1")))}));
         g.Block({s});
       },
       "while ((i < 3)) {\ni <- (i + 1)\n}\n"},
      {"repeat",
       [](Graph& g) {
         int64_t s = g.Node("repeat", "", {}, "LoopStmt");
         g.Child(s, "body", g.Block({g.Node("break", "", {}, "BreakStmt")}));
         g.Block({s});
       },
       "repeat {\nbreak\n}\n"},
      {"returns",
       [](Graph& g) {
         int64_t r1 = g.Node("return", "", {}, "ReturnStmt");
         g.Child(r1, "expression", g.Id("x"));
         g.Block({r1, g.Node("return", "", {}, "ReturnStmt")});
       },
       "return(x)\nreturn(NULL)\n"},
      {"expression statements",
       [](Graph& g) {
         int64_t e = g.Node("expression");
         g.Child(e, "value", g.Call(g.Id("print"), {g.Id("x")}));
         int64_t bare = g.Node("expression", "", [](universalOperationRecord& o) { o.Text = "TRUE"; });
         g.Block({e, bare, g.Call(g.Id("f"), {})});
       },
       "print(x)\nTRUE\nf()\n"},
      {"kinds written as nothing",
       [](Graph& g) {
         g.Block({g.Node("module"), g.Node("binding"), g.Num("1"), g.Node("parameter", "p"), g.Id("x")});
       },
       ""},
      {"a call that is also a condition is written once",
       [](Graph& g) {
         int64_t call = g.Call(g.Id("check"), {});
         int64_t s = g.Node("if", "", {}, "IfStmt");
         g.Child(s, "condition", call);
         g.Child(s, "then", g.Block({}));
         g.Block({call, s});
       },
       "if (check()) {\ninvisible(NULL)\n}\n"},
      {"function definition",
       [](Graph& g) {
         int64_t fn = g.Node("function", "", {}, "ClosureExpr");
         int64_t a = g.Node("parameter", "a", {}, "ParameterDecl");
         int64_t b = g.Node("parameter", "b", {}, "ParameterDecl");
         g.Child(b, "default", g.Num("2"));
         g.Child(fn, "parameter", a, 0);
         g.Child(fn, "parameter", b, 1);
         int64_t ret = g.Node("return", "", {}, "ReturnStmt");
         g.Child(ret, "expression", g.Bin("*", g.Id("a"), g.Id("b")));
         g.Child(fn, "body", g.Block({ret}));
         g.Block({g.Assign("f", fn), fn});
       },
       "f <- function(a, b = 2) {\nreturn((a * b))\n}\nfunction(a, b = 2) {\nreturn((a * b))\n}\n"},
      {"names that start with an underscore or a digit are back-quoted",
       [](Graph& g) {
         g.Block({g.Assign("__matrix_tuple_3_0", g.Id("y")), g.Assign("x", g.Id("__matrix_tuple_3_0")),
                  g.Assign("_n.1", g.Id("2nd")), g.Call(g.Id("std::max"), {g.Id("x"), g.Id("TRUE")})});
       },
       "`__matrix_tuple_3_0` <- y\nx <- `__matrix_tuple_3_0`\n`_n.1` <- `2nd`\nstd::max(x, TRUE)\n"},
      {"a named function statement binds its name",
       [](Graph& g) {
         int64_t fn = g.Node("function", "twice", {}, "ClosureExpr");
         g.Child(fn, "parameter", g.Node("parameter", "n", {}, "ParameterDecl"), 0);
         int64_t ret = g.Node("return", "", {}, "ReturnStmt");
         g.Child(ret, "expression", g.Bin("*", g.Id("n"), g.Num("2")));
         g.Child(fn, "body", g.Block({ret}));
         g.Block({fn, g.Call(g.Id("print"), {g.Call(g.Id("twice"), {g.Num("4")})})});
       },
       "twice <- function(n) {\nreturn((n * 2))\n}\nprint(twice(4))\n"},
      {"variable declarations and groups",
       [](Graph& g) {
         int64_t d1 = g.Node("declaration", "a", {}, "VariableDecl");
         g.Child(d1, "initializer", g.Num("1"));
         int64_t d2 = g.Node("declaration", "b", {}, "VariableDecl");
         int64_t d3 = g.Node("declaration", "c", {}, "VariableDecl");
         g.Child(d3, "other", g.Id("a"));
         int64_t group = g.Node("declaration_group", "", {}, "VariableDeclGroup");
         g.Child(group, "member", d3, 1);
         g.Child(group, "member", d2, 0);
         g.Block({d1, group});
       },
       "a <- 1\nb <- NULL\nc <- a\n"},
  };
  for (const Case& c : cases) {
    Graph g;
    c.build(g);
    EXPECT_EQ(Text(g.Write()), c.text) << c.name;
  }
}

TEST(RSource, Expressions) {
  struct Case {
    std::string name;
    std::function<int64_t(Graph&)> build;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"string in single quotes with a double quote", [](Graph& g) { return g.Str("'say \"hi\"\\n'"); },
       "\"say \\\"hi\\\"\\n\""},
      {"plain string", [](Graph& g) { return g.Str("\"a\\tb\""); }, "\"a\\tb\""},
      {"number", [](Graph& g) { return g.Num("2.5"); }, "2.5"},
      {"truncating division",
       [](Graph& g) {
         int64_t b = g.Bin("/", g.Num("-7"), g.Id("n"));
         g.common(b).Operation.SemanticID = "numeric.div.trunc";
         return b;
       },
       "trunc((-7 / n))"},
      {"remainder with the dividend's sign",
       [](Graph& g) {
         int64_t b = g.Bin("%", g.Id("a"), g.Num("3"));
         g.common(b).Operation.SemanticID = "numeric.rem.trunc";
         return b;
       },
       "(a - trunc(a / 3) * 3)"},
      {"remainder of operations over names",
       [](Graph& g) {
         int64_t neg = g.Node("unary", "", [](universalOperationRecord& o) { o.Operator = "-"; });
         g.Child(neg, "value", g.Num("7"));
         int64_t b = g.Bin("%", neg, g.Bin("+", g.Id("n"), g.Num("1")));
         g.common(b).Operation.SemanticID = "numeric.rem.trunc";
         return b;
       },
       "((-7) - trunc((-7) / (n + 1)) * (n + 1))"},
      {"text concatenation",
       [](Graph& g) {
         int64_t b = g.Bin("+", g.Str("\"total=\""), g.Id("total"));
         g.common(b).Operation.SemanticID = "text.concat";
         return b;
       },
       "paste0(\"total=\", total)"},
      {"floor division keeps its operator",
       [](Graph& g) {
         int64_t b = g.Bin("%/%", g.Id("a"), g.Id("b"));
         g.common(b).Operation.SemanticID = "numeric.div.floor";
         return b;
       },
       "(a %/% b)"},
      {"unary",
       [](Graph& g) {
         int64_t u = g.Node("unary", "", [](universalOperationRecord& o) { o.Operator = "-"; });
         g.Child(u, "value", g.Id("x"));
         return u;
       },
       "(-x)"},
      {"index",
       [](Graph& g) {
         int64_t i = g.Node("index", "", {}, "IndexExpr");
         g.Child(i, "value", g.Id("m"));
         g.Child(i, "argument", g.Num("1"), 0);
         g.Child(i, "argument", g.Node("missing_argument"), 1, "", true);
         return i;
       },
       "m[1, ]"},
      {"double index",
       [](Graph& g) {
         int64_t i = g.Node(
             "index", "", [](universalOperationRecord& o) { o.DoubleIndex = true; }, "IndexExpr");
         g.Child(i, "value", g.Id("x"));
         g.Child(i, "argument", g.Id("i"));
         return i;
       },
       "x[[i]]"},
      {"named arguments",
       [](Graph& g) {
         return g.Call(g.Id("f"), {g.Num("1"), g.Num("2")}, {"", "n"});
       },
       "f(1, n = 2)"},
      {"tuple with a missing element",
       [](Graph& g) {
         int64_t t = g.Node("tuple", "", {}, "TupleExpr");
         g.Child(t, "element", g.Id("a"), 0);
         g.Child(t, "element", g.Node("missing_argument"), 1, "", true);
         return t;
       },
       "list(a, NULL)"},
      {"aggregate",
       [](Graph& g) {
         int64_t t = g.Node("aggregate", "", {}, "AggregateExpr");
         g.Child(t, "element", g.Num("1"), 0);
         g.Child(t, "element", g.Num("2"), 1);
         return t;
       },
       "c(1, 2)"},
      // Elements the document leaves untyped, of different kinds: a list.
      {"aggregate of a number and a text",
       [](Graph& g) {
         int64_t t = g.Node("aggregate", "", {}, "AggregateExpr");
         g.Child(t, "element", g.Num("1"), 0);
         g.Child(t, "element", g.Str("\"a\""), 1);
         return t;
       },
       "list(1, \"a\")"},
      // A map's keys or a comprehension's parts are no list elements: a dict
      // {"a": 1} was written as list(1, "a").
      {"aggregate with keys (a dict)",
       [](Graph& g) {
         int64_t t = g.Node("aggregate", "", {}, "AggregateExpr");
         g.Child(t, "key", g.Str("a"), 0);
         g.Child(t, "argument", g.Num("1"), 0);
         return t;
       },
       "ERROR: universal node 1 of kind \"aggregate\" has a member in role \"key\": no list form"},
      // A list comprehension is an aggregate over an iteration: refused by
      // that name.
      {"aggregate over an iteration (a list comprehension)",
       [](Graph& g) {
         int64_t t = g.Node("aggregate", "", {}, "AggregateExpr");
         g.Child(t, "element", g.Id("x"), 0);
         g.Child(t, "iteration", g.Id("xs"), 0);
         return t;
       },
       "ERROR: a list comprehension or generator expression (universal node 1) has no list form"},
      {"comprehension",
       [](Graph& g) {
         int64_t t = g.Node("comprehension", "", {}, "ComprehensionExpr");
         g.Child(t, "element", g.Id("x"), 0);
         return t;
       },
       "ERROR: universal node 1 of kind \"comprehension\" has no list form"},
      {"operation expression in any case",
       [](Graph& g) {
         int64_t e = g.Node("OperationExpr");
         g.Child(e, "operand", g.Id("z"));
         return e;
       },
       "z"},
      {"expression without children: text, then name", [](Graph& g) { return g.Node("expression", "nm"); }, "nm"},
  };
  for (const Case& c : cases) {
    Graph g;
    int64_t e = c.build(g);
    int64_t s = g.Node("expression");
    g.Child(s, "value", e);
    g.Block({s});
    const bool refused = c.text.rfind("ERROR: ", 0) == 0;
    EXPECT_EQ(Text(g.Write()), refused ? c.text : c.text + "\n") << c.name;
  }
}

// An expression statement without any content (a header line kept as a
// node of its own) writes nothing; the statements around it are written.
// A program from another language prints a line of text as its characters
// and a line end: the R text writes it with cat, not with print, which
// quotes it after "[1]". Other values, and the canonical view (enforce
// false), keep print.
TEST(RSource, TextLinesOfOtherLanguagesPrintWithCat) {
  struct Case {
    std::string name;
    std::function<int64_t(Graph&)> build;
    bool enforce;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"string constant", [](Graph& g) { return g.Call(g.Id("print"), {g.Str("\"done\"")}); }, true,
       "cat(\"done\", \"\\n\", sep = \"\")\n"},
      {"joined text",
       [](Graph& g) { return g.Call(g.Id("print"), {g.Call(g.Id("paste0"), {g.Str("\"n=\""), g.Id("n")})}); }, true,
       "cat(paste0(\"n=\", n), \"\\n\", sep = \"\")\n"},
      {"number", [](Graph& g) { return g.Call(g.Id("print"), {g.Id("n")}); }, true, "print(n)\n"},
      {"canonical view", [](Graph& g) { return g.Call(g.Id("print"), {g.Str("\"done\"")}); }, false,
       "print(\"done\")\n"},
      // Several values: one line, blanks between them (R's print would
      // print the first alone, or take the second as its digits).
      {"several values", [](Graph& g) { return g.Call(g.Id("print"), {g.Id("f"), g.Id("n"), g.Str("\"x\"")}); },
       true, "cat(paste(f, n, \"x\"), \"\\n\", sep = \"\")\n"},
      {"several values, canonical view", [](Graph& g) { return g.Call(g.Id("print"), {g.Id("f"), g.Id("n")}); },
       false, "print(paste(f, n))\n"},
  };
  for (const Case& c : cases) {
    Graph g;
    g.Block({c.build(g)});
    EXPECT_EQ(Text(g.Write(false, c.enforce)), c.text) << c.name;
  }
  // A name the program gives one text prints as a text line too; a name
  // given a number keeps print.
  struct Named {
    std::string name;
    std::function<int64_t(Graph&)> value;
    std::string print;
  };
  const std::vector<Named> named = {
      {"text", [](Graph& g) { return g.Str("\"bob\""); }, "cat(s, \"\\n\", sep = \"\")\n"},
      {"number", [](Graph& g) { return g.Num("3"); }, "print(s)\n"},
  };
  for (const Named& c : named) {
    Graph g;
    g.Block({g.Assign("s", c.value(g)), g.Call(g.Id("print"), {g.Id("s")})});
    const std::string text = Text(g.Write(false, true));
    EXPECT_TRUE(text.ends_with("\n" + c.print)) << c.name << ":\n" << text;
  }
  // Under eager evaluation too (a Go program's calls): paste takes its
  // arguments in order, so no eager helper wraps the print.
  Graph g;
  g.Block({g.Call(g.Id("print"), {g.Id("f"), g.Id("n")})});
  EXPECT_EQ(Text(g.Write(true, true)), "cat(paste(f, n), \"\\n\", sep = \"\")\n");
}

TEST(RSource, ContentlessStatementWritesNothing) {
  Graph g;
  g.Block({g.Node("expression"), g.Assign("x", g.Num("1")), g.Node("expression")});
  EXPECT_EQ(Text(g.Write()), "x <- 1\n");
}

TEST(RSource, Refusals) {
  struct Case {
    std::string name;
    std::function<void(Graph&)> build;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"declaration without name", [](Graph& g) { g.Block({g.Node("declaration", "", {}, "VariableDecl")}); },
       "variable declaration node 1 lacks a binding name"},
      {"group with a missing child",
       [](Graph& g) {
         int64_t group = g.Node("declaration_group", "", {}, "VariableDeclGroup");
         g.Child(group, "member", g.Node("declaration", "a", {}, "VariableDecl"), 0, "", true);
         g.Block({group});
       },
       "declaration group node 1 has a missing child"},
      {"assignment without value", [](Graph& g) { g.Block({g.Node("assign", "x", {}, "AssignStmt")}); },
       "assignment node 1 lacks an expression/value child"},
      {"unknown statement kind", [](Graph& g) { g.Block({g.Node("goto", "", {}, "GotoStmt")}); },
       "no R serialization for universal statement kind \"goto\""},
      {"switch without a selector", [](Graph& g) { g.Block({g.Node("switch", "", {}, "SwitchMatchStmt")}); },
       "switch node 1 lacks a structured selector"},
      {"unknown expression kind",
       [](Graph& g) { g.Block({g.Assign("x", g.Node("member", "", {}, "MemberAccessExpr"))}); },
       "no R serialization for universal expression kind \"member\""},
      {"slice statement", [](Graph& g) { g.Block({g.Node("slice", "", {}, "SliceExpr")}); },
       "no R serialization for universal expression kind \"slice\""},
      {"exact signature",
       [](Graph& g) {
         g.Block({g.Assign(
             "f", g.Node(
                      "function", "", [](universalOperationRecord& o) { o.FunctionBinding = "b1"; }, "ClosureExpr"))});
       },
       "R text cannot preserve function.signature.exact.v1"},
      {"iteration", [](Graph& g) { g.Block({g.Assign("x", g.Node("iteration"))}); },
       "R text cannot serialize iteration expression"},
      {"typed operation",
       [](Graph& g) {
         g.Block({g.Assign("x", g.Node("typed_operation", "", [](universalOperationRecord& o) {
           o.Typed = std::make_shared<SemanticOperation>();
           o.Typed->Name = "integer.add";
         }))});
       },
       "R text cannot preserve typed operation \"integer.add\""},
      {"if without condition",
       [](Graph& g) {
         int64_t s = g.Node("if", "", {}, "IfStmt");
         g.Child(s, "then", g.Block({}));
         g.Block({s});
       },
       "universal node 1 lacks required \"condition\" child"},
      // Writing NULL, or the part of it that is left, would change the
      // program without a word.
      {"value without any content", [](Graph& g) { g.Block({g.Assign("x", g.Node("expression"))}); },
       "universal expression node 1 has no content"},
      {"empty expression",
       [](Graph& g) {
         int64_t s = g.Node("expression");
         g.Child(s, "value", g.Node("expression"));
         g.Block({s});
       },
       "universal expression node 2 has no content"},
      {"untranslated assignment holding its value",
       [](Graph& g) {
         int64_t u =
             g.Node("expression", "x", [](universalOperationRecord& o) { o.Operator = "unsupported.assign.target"; });
         g.Child(u, "value", g.Num("3"));
         g.Block({u});
       },
       "no R serialization for the untranslated node 1 (unsupported.assign.target)"},
      {"untranslated condition",
       [](Graph& g) {
         g.Block(
             {g.Node("expression", "", [](universalOperationRecord& o) { o.Operator = "unsupported.if.condition"; })});
       },
       "no R serialization for the untranslated node 1 (unsupported.if.condition)"},
      {"two then branches",
       [](Graph& g) {
         int64_t s = g.Node("if", "", {}, "IfStmt");
         g.Child(s, "condition", g.Id("c"));
         g.Child(s, "then", g.Block({}), 0);
         g.Child(s, "then", g.Block({}), 1);
         g.Block({s});
       },
       "universal node 1 role \"then\" must be singular"},
  };
  for (const Case& c : cases) {
    Graph g;
    c.build(g);
    EXPECT_EQ(Text(g.Write()), "ERROR: " + c.error) << c.name;
  }
}

// The remainder of a call: written in place it would run the call twice, so
// a helper takes each operand once, in order.
TEST(RSource, RemainderOfACallRunsItOnce) {
  Graph g;
  int64_t b = g.Bin("%", g.Call(g.Id("next_value"), {}), g.Num("3"));
  g.common(b).Operation.SemanticID = "numeric.rem.trunc";
  g.Block({g.Assign("x", b)});
  EXPECT_EQ(Text(g.Write()),
            "zdo_rem_1 <- function(a, b) {\na <- a\nb <- b\na - trunc(a / b) * b\n}\nx <- zdo_rem_1(next_value(), 3)\n");
}

TEST(RSource, EagerCalls) {
  // f(a, b) with eager evaluation: one helper that forces in order.
  {
    Graph g;
    g.Block({g.Call(g.Id("f"), {g.Id("a"), g.Id("b")})});
    EXPECT_EQ(Text(g.Write(true, true)),
              "zdo_eager_1 <- function(zdo_fun, zdo_value_0, zdo_value_1) {\nforce(zdo_fun)\nforce(zdo_value_0)\n"
              "force(zdo_value_1)\nreturn(zdo_fun(zdo_value_0, zdo_value_1))\n}\nzdo_eager_1(f, a, b)\n");
    EXPECT_EQ(Text(g.Write(false, false)), "f(a, b)\n");
  }
  // A named argument is passed bare and forwarded under its name; helper
  // numbers skip names the program uses; a second helper is separated from
  // the first by a blank line.
  {
    Graph g;
    g.Block(
        {g.Call(g.Id("f"), {g.Num("2")}, {"n"}), g.Assign("zdo_eager_1", g.Num("0")), g.Call(g.Id("g"), {g.Id("x")})});
    EXPECT_EQ(Text(g.Write(true, true)),
              "zdo_eager_2 <- function(zdo_fun, zdo_value_0) {\nforce(zdo_fun)\nforce(zdo_value_0)\n"
              "return(zdo_fun(n = zdo_value_0))\n}\n\n"
              "zdo_eager_3 <- function(zdo_fun, zdo_value_0) {\nforce(zdo_fun)\nforce(zdo_value_0)\n"
              "return(zdo_fun(zdo_value_0))\n}\n"
              "zdo_eager_2(f, 2)\nzdo_eager_1 <- 0\nzdo_eager_3(g, x)\n");
  }
  // Without arguments, or calling force itself: written plainly.
  {
    Graph g;
    g.Block({g.Call(g.Id("f"), {}), g.Call(g.Id("force"), {g.Id("x")})});
    EXPECT_EQ(Text(g.Write(true, true)), "f()\nforce(x)\n");
  }
  // Only the call whose operator asks for it, and only with enforcement.
  {
    Graph g;
    int64_t marked = g.Call(g.Id("h"), {g.Id("y")});
    int64_t plain = g.Call(g.Id("k"), {g.Id("y")});
    g.Block({marked, plain});
    EXPECT_EQ(Text(g.Write(false, false)), "h(y)\nk(y)\n");
  }
  {
    Graph g;
    int64_t marked = g.Node("call", "", [](universalOperationRecord& o) { o.Operator = "eager_left_to_right"; });
    g.Child(marked, "value", g.Id("h"));
    g.Child(marked, "argument", g.Id("y"));
    g.Block({marked, g.Call(g.Id("k"), {g.Id("y")})});
    EXPECT_EQ(Text(g.Write(false, true)),
              "zdo_eager_1 <- function(zdo_fun, zdo_value_0) {\nforce(zdo_fun)\nforce(zdo_value_0)\n"
              "return(zdo_fun(zdo_value_0))\n}\nzdo_eager_1(h, y)\nk(y)\n");
    EXPECT_EQ(Text(g.Write(false, false)), "h(y)\nk(y)\n");
  }
  // A program that names force: eager calls of other callees fail; force
  // itself is still written.
  {
    Graph g;
    g.Block({g.Assign("force", g.Num("1")), g.Call(g.Id("force"), {g.Id("x")})});
    EXPECT_EQ(Text(g.Write(true, true)), "force <- 1\nforce(x)\n");
    Graph h;
    h.Block({h.Assign("force", h.Num("1")), h.Call(h.Id("f"), {h.Id("x")})});
    EXPECT_EQ(Text(h.Write(true, true)), "ERROR: eager R boundary requires unshadowed force");
  }
  // A missing argument cannot be forced.
  {
    Graph g;
    int64_t call = g.Node("call", "", {}, "CallExpr");
    g.Child(call, "value", g.Id("f"));
    g.Child(call, "argument", g.Id("a"), 0);
    g.Child(call, "argument", g.Node("missing_argument"), 1, "", true);
    g.Block({call});
    EXPECT_EQ(Text(g.Write(true, true)), "ERROR: eager R lowering requires explicit supplied arguments");
  }
}

TEST(RSource, ReservedSymbolsAreSafeNamesAndSteerHelperNumbers) {
  // A program name that becomes zdo_eager_1 once made safe is avoided too.
  Graph g;
  g.Block({g.Assign("zdo.eager.1", g.Num("1")), g.Call(g.Id("f"), {g.Id("x$y")})});
  const std::string text = Text(g.Write(true, true));
  EXPECT_EQ(text.substr(0, 24), "zdo_eager_2 <- function(") << text;
}

// Statements nested through if/then blocks: `levels` ifs deep.
Graph NestedIfs(int levels) {
  Graph g;
  int64_t inner = g.Block({g.Assign("x", g.Num("1"))});
  for (int i = 0; i < levels; ++i) {
    int64_t s = g.Node("if", "", {}, "IfStmt");
    g.Child(s, "condition", g.Id("c"));
    g.Child(s, "then", inner);
    inner = g.Block({s});
  }
  g.Root(inner);
  return g;
}

TEST(RSource, NestingIsBounded) {
  // Each if level is two statement levels (block, if) and the innermost
  // assignment adds three (block, assign, value): the bound allows exactly
  // kMaxRSourceNesting levels.
  const int fits = (kMaxRSourceNesting - 3) / 2;
  Graph ok = NestedIfs(fits);
  auto text = ok.Write();
  ASSERT_TRUE(text.ok()) << text.error().Text();
  EXPECT_EQ(text->substr(0, 11), "if (c) {\nif");

  Graph deep = NestedIfs(fits + 1);
  auto refused = deep.Write();
  ASSERT_FALSE(refused.ok());
  EXPECT_NE(refused.error().Text().find("R text nesting deeper than 1000 levels at node"), std::string::npos)
      << refused.error().Text();

  // Far deeper input fails the same way, without exhausting the stack.
  Graph far = NestedIfs(3000);
  EXPECT_FALSE(far.Write().ok());
}

// Runs R text with Rscript; none when Rscript is not installed.
std::optional<std::string> RunR(const std::string& text) {
  const std::string rscript = testutil::FindTool("Rscript");
  if (rscript.empty()) return std::nullopt;
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("qm_rsource_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "program.R", std::ios::binary) << text;
  ProcessOutcome run = testutil::RunIn(dir, rscript, {"--vanilla", testutil::kRPackages, "program.R"}, 60);
  std::filesystem::remove_all(dir);
  return run.output;
}

TEST(RSource, EagerCallRunsUnderRscript) {
  // f <- function(a, b) a * 10 + b; a <- 4; b <- 2; print(f(a, b)) with
  // eager evaluation.
  Graph g;
  int64_t fn = g.Node("function", "", {}, "ClosureExpr");
  g.Child(fn, "parameter", g.Node("parameter", "a", {}, "ParameterDecl"), 0);
  g.Child(fn, "parameter", g.Node("parameter", "b", {}, "ParameterDecl"), 1);
  int64_t ret = g.Node("return", "", {}, "ReturnStmt");
  g.Child(ret, "expression", g.Bin("+", g.Bin("*", g.Id("a"), g.Num("10")), g.Id("b")));
  g.Child(fn, "body", g.Block({ret}));
  g.Block({g.Assign("f", fn), g.Assign("a", g.Num("4")), g.Assign("b", g.Num("2")),
           g.Call(g.Id("print"), {g.Call(g.Id("f"), {g.Id("a"), g.Id("b")})})});
  auto text = g.Write(true, true);
  ASSERT_TRUE(text.ok()) << text.error().Text();
  EXPECT_NE(text->find("zdo_eager_2(print, zdo_eager_1(f, a, b))"), std::string::npos) << *text;
  auto out = RunR(*text);
  if (!out) GTEST_SKIP() << "Rscript is not installed";
  EXPECT_EQ(*out, "[1] 42\n") << *text;
}

// for k, v in c(10, 20, 30) { k <- k * 100; print(k + v) } and
// for k in the same (its value unused) { print(k) }: the index counts from 0,
// is bound afresh in every iteration whatever the body does to it, and the
// sequence is read once.
TEST(RSource, IndexedLoopsRunUnderRscript) {
  Graph g;
  auto indexed = [&](const std::string& value, std::vector<int64_t> body) {
    int64_t loop = g.Node("for", value, {}, "ForEachStmt");
    g.common(loop).Attributes["iteration.index_binding"] = json::Value::String("k");
    g.Child(loop, "sequence", g.Id("xs"));
    g.Child(loop, "body", g.Block(std::move(body)));
    return loop;
  };
  int64_t first = indexed("v", {g.Assign("k", g.Bin("*", g.Id("k"), g.Num("100"))),
                                g.Call(g.Id("print"), {g.Bin("+", g.Id("k"), g.Id("v"))})});
  int64_t second = indexed("_", {g.Call(g.Id("print"), {g.Id("k")})});
  g.Block({g.Assign("xs", g.Call(g.Id("c"), {g.Num("10"), g.Num("20"), g.Num("30")})), first, second});
  auto text = g.Write();
  ASSERT_TRUE(text.ok()) << text.error().Text();
  EXPECT_NE(text->find("for (zdo_index_2 in seq_along(zdo_sequence_1)) {\nk <- zdo_index_2 - 1\n"
                       "v <- zdo_sequence_1[[zdo_index_2]]\n"),
            std::string::npos)
      << *text;
  EXPECT_EQ(text->find("_ <-"), std::string::npos) << "an unused value is not bound\n" << *text;
  auto out = RunR(*text);
  if (!out) GTEST_SKIP() << "Rscript is not installed";
  EXPECT_EQ(*out, "[1] 10\n[1] 120\n[1] 230\n[1] 0\n[1] 1\n[1] 2\n") << *text;
}

// A Go package's function left as the program wrote it names nothing in R
// and is refused by name; R's own dotted functions, a function of the
// program and a program from another language are written.
TEST(RSource, GoPackageFunctionsAreRefusedByName) {
  struct Case {
    std::string source;
    std::string callee;
    std::string text;  // the written line, or the refusal
  };
  const std::vector<Case> cases = {
      {"go", "strconv.Atoi", "ERROR: target r has no function strconv.Atoi"},
      {"go", "math.Hypot", "ERROR: target r has no function math.Hypot"},
      {"go", "math.Max", "ERROR: target r has no function math.Max of 1 values"},
      {"go", "as.integer", "x <- as.integer(s)\n"},
      {"go", "atoi", "x <- atoi(s)\n"},
      {"python", "os.getcwd", "x <- os.getcwd(s)\n"},
  };
  for (const Case& c : cases) {
    Graph g;
    g.Source(c.source);
    g.Block({g.Assign("x", g.Call(g.Id(c.callee), {g.Id("s")}))});
    EXPECT_EQ(Text(g.Write()), c.text) << c.source << " " << c.callee;
  }
}

// C's strcmp compares the bytes of two texts taken as unsigned, where R's
// comparison of texts follows the locale's collation: "B" before "a", a
// text before its longer forms, a byte past 127 after any ASCII one.
TEST(RSource, CTextComparisonRunsUnderRscript) {
  const std::vector<std::pair<std::string, std::string>> pairs = {
      {"a", "b"}, {"b", "a"}, {"same", "same"}, {"B", "a"}, {"ab", "a"}, {"", "a"}, {"\u00e9", "z"}};
  Graph g;
  g.Source("c");
  std::vector<int64_t> statements;
  for (const auto& [a, b] : pairs) {
    const int64_t compared = g.Call(g.Id("strcmp"), {g.Str("\"" + a + "\""), g.Str("\"" + b + "\"")});
    statements.push_back(g.Call(g.Id("print"), {g.Call(g.Id("sign"), {compared})}));
  }
  g.Block(statements);
  auto text = g.Write(true, true);
  ASSERT_TRUE(text.ok()) << text.error().Text();
  auto out = RunR(*text);
  if (!out) GTEST_SKIP() << "Rscript is not installed";
  EXPECT_EQ(*out, "[1] -1\n[1] 1\n[1] 0\n[1] -1\n[1] 1\n[1] -1\n[1] 1\n") << *text;
}

// A Go program's prints: each value as fmt writes it (a float64 as the
// shortest decimal that reads back as it, also where that decimal is not
// the one nearest the value at its length; an integer with all its digits;
// true and false; a slice between brackets, its whole float64 elements as
// float64s), blanks between Println's values, nothing between Print's.
TEST(RSource, GoPrintsRunUnderRscript) {
  Graph g;
  g.Source("go");
  auto float64 = [&](int64_t id) {
    g.common(id).Type.Kind = "float";
    g.common(id).Type.Bits = 64;
    return id;
  };
  auto floats = [&](int64_t id) {
    g.common(id).Type.Kind = "slice";
    g.common(id).Type.Element = std::make_shared<SemanticType>();
    g.common(id).Type.Element->Kind = "float";
    g.common(id).Type.Element->Bits = 64;
    return id;
  };
  auto print = [&](std::vector<int64_t> values) { return g.Call(g.Id("print"), values); };
  auto cat = [&](int64_t value) { return g.Call(g.Id("cat"), {value}); };
  int64_t negated = float64(g.Node("unary", "", [](universalOperationRecord& o) { o.Operator = "-"; }));
  g.Child(negated, "value", float64(g.Id("zero")));
  g.Block({g.Assign("n", g.Num("1000000")), g.Assign("f", g.Num("1e6")), g.Assign("zero", g.Num("0")),
           g.Assign("tiny", g.Num("5.9604644775390625e-08")), g.Assign("t", g.Id("TRUE")),
           g.Assign("v", g.Call(g.Id("c"), {g.Num("1"), g.Num("2.5")})),
           print({g.Id("n"), float64(g.Id("f"))}), print({g.Id("t")}),
           print({negated, float64(g.Id("tiny")), float64(g.Bin("/", g.Num("1"), g.Num("3")))}),
           print({g.Str("\"n:\""), g.Id("n")}), cat(g.Id("n")), cat(g.Str("\"\\n\"")), print({g.Id("v")}),
           g.Assign("w", g.Call(g.Id("c"), {g.Num("1e6"), g.Num("2.5"), g.Num("3")})),
           print({floats(g.Id("w")), g.Id("n")}), print({})});
  auto text = g.Write(true, true);
  ASSERT_TRUE(text.ok()) << text.error().Text();
  EXPECT_EQ(text->find("print("), std::string::npos) << *text;
  auto out = RunR(*text);
  if (!out) GTEST_SKIP() << "Rscript is not installed";
  EXPECT_EQ(*out, "1000000 1e+06\ntrue\n-0 5.960464477539063e-08 0.3333333333333333\nn: 1000000\n1000000\n[1 2.5]\n"
            "[1e+06 2.5 3] 1000000\n\n")
      << *text;
}

}  // namespace
}  // namespace qm
