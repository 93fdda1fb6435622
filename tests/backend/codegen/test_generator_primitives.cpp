// The generator's smallest pieces over the thirteen targets: lines, names,
// first and later assignments, expression statements, null returns, user
// calls and conditions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backend/codegen/assembly/generation_state.h"
#include "backend/codegen/assembly/generator_primitives.h"

namespace qm {
namespace {
namespace generator_primitives_test {

// Checks the exact text that the small writing functions give for a target id, mostly as tables
// with one row per target. Methods such as line, name and assignment work on the state held in a
// targetGen, so the loops build a new one per row, while exprStmt, returnNull and callUser need
// only the id. Rows with other ids pin what aliases and unknown targets get. The last test follows
// the generator's own records: the helpers asked for, and the checkpoint that takes later changes
// back.
const std::vector<std::string> kAll = {"r",     "go",  "python", "rust", "c",      "cpp",  "zig",
                                       "julia", "nim", "csharp", "java", "kotlin", "swift"};

targetGen Gen(const std::string& target, bool native = false) {
  targetGen g;
  g.target = target;
  g.nativeDirect = native;
  return g;
}

TEST(Primitives, LineIndentsByFourSpacesPerLevel) {
  for (const std::string& t : kAll) {
    targetGen g = Gen(t);
    g.line("a");
    g.indent = 2;
    g.line("b");
    g.indent = 0;
    g.line("");
    // Level 2 gives eight blanks before b. The empty line is written at level 0, so it adds just
    // its line break.
    EXPECT_EQ(g.b, "a\n        b\n\n") << t;
  }
}

TEST(Primitives, Names) {
  // The length is given because the text starts with a zero byte, at which a plain C string would
  // end. Such a name comes back unchanged for every target, its dot included.
  const std::string nul("\0q.r", 4);
  for (const std::string& t : kAll) {
    targetGen g = Gen(t);
    EXPECT_EQ(g.name(nul), nul) << t;
    // Nim spells a name as the prefix zdos and the hex codes of its bytes: x is 78, and a.b$c is
    // 61 2e 62 24 63. The other targets keep x and turn the dot and the dollar sign into
    // underscores.
    EXPECT_EQ(g.name("x"), t == "nim" ? "zdos78" : "x") << t;
    EXPECT_EQ(g.name("a.b$c"), t == "nim" ? "zdos612e622463" : "a_b_c") << t;
  }
  EXPECT_EQ(Gen("go").name("range"), "__uast_range");
  EXPECT_EQ(Gen("c").name("int"), "__uast_int");
  EXPECT_EQ(Gen("java").name("int"), "__uast_int");
  // The prefix depends on the target's own reserved words: int is one in Java, func is not and
  // stays as it is.
  EXPECT_EQ(Gen("java").name("func"), "func");
  // An alias finds its profile; a name without a profile is only made safe.
  EXPECT_EQ(Gen("c++").name("class"), "__uast_class");
  EXPECT_EQ(Gen("cobol").name("class.x"), "class_x");
}

TEST(Primitives, AssignmentDeclaresOnceAcrossNestedScopes) {
  struct Row {
    std::string target, first, again;
  };
  const std::vector<Row> rows = {
      {"r", "x = 1", "x = 2;"},
      {"go", "var x any = 1", "x = 2;"},
      {"python", "x = 1", "x = 2"},
      {"rust", "let mut x = 1;", "x = 2;"},
      {"c", "RValue x = 1;", "x = 2;"},
      {"cpp", "auto x = 1;", "x = 2;"},
      {"zig", "var x = 1;", "x = 2;"},
      {"julia", "x = 1", "x = 2"},
      {"nim", "var x = 1", "x = 2"},
      {"csharp", "object x = 1;", "x = 2;"},
      {"java", "Object x = 1;", "x = 2;"},
      {"kotlin", "var x: Any? = 1", "x = 2"},
      {"swift", "var x: Any = 1", "x = 2"},
      // An id outside the thirteen: default form, terminator from the
      // profile the normalised id finds, ";" without one.
      {"c++", "x = 1", "x = 2;"},
      {"py", "x = 1", "x = 2"},
      {"cobol", "x = 1", "x = 2;"},
  };
  for (const Row& r : rows) {
    targetGen g = Gen(r.target);
    EXPECT_EQ(g.assignment("x", "1"), r.first) << r.target;
    // Assignment has to search the outer scopes too. If it looked at the innermost one alone, x
    // would be declared a second time here and hide the outer x.
    g.declared.emplace_back();  // a nested scope
    EXPECT_EQ(g.assignment("x", "2"), r.again) << r.target;
    EXPECT_TRUE(g.declared.back().empty()) << r.target;
    // A name first met in the nested scope is forgotten when it closes.
    EXPECT_EQ(g.assignment("y", "3"), assignSyntax(r.target, "y", "3")) << r.target;
    g.declared.pop_back();
    // y was entered in the scope just closed, so it gets the declaring form again; the assignment
    // after it finds y in the outer scope and gets the plain form.
    EXPECT_EQ(g.assignment("y", "4"), assignSyntax(r.target, "y", "4")) << r.target;
    EXPECT_EQ(g.assignment("y", "5"), reassignSyntax(r.target, "y", "5")) << r.target;
  }
}

TEST(Primitives, ExpressionStatementsAndNullReturns) {
  struct Row {
    std::string target, stmt, ret;
  };
  // The spelling of the id matters: "Kotlin" finds the null value of kotlin, yet its return ends
  // in a semicolon, which the "kotlin" row does not have.
  const std::vector<Row> rows = {
      {"r", "f(1);", "return nil;"},
      {"go", "_ = any(f(1));", "return nil;"},
      {"python", "f(1)", "return None"},
      {"rust", "f(1);", "return RValue::Null;"},
      {"c", "f(1);", "return r_null();"},
      {"cpp", "f(1);", "return RValue::null();"},
      {"zig", "_ = f(1);", "return RValue.null;"},
      {"julia", "f(1)", "return nothing"},
      {"nim", "discard f(1)", "return rNull()"},
      {"csharp", "Zdr.Discard(f(1));", "return Zdr.Null;"},
      {"java", "Zdr.discard(f(1));", "return Zdr.RValue.NULL;"},
      {"kotlin", "f(1)", "return RValue.Null"},
      {"swift", "f(1)", "return RValue.null"},
      {"C++", "f(1);", "return RValue::null();"},
      {"Kotlin", "f(1)", "return RValue.Null;"},
      {"cobol", "f(1);", "return nil;"},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(exprStmt(r.target, "f(1)"), r.stmt) << r.target;
    EXPECT_EQ(returnNull(r.target), r.ret) << r.target;
  }
  // Println stays a plain statement, while Printf goes through the discarding form like an
  // ordinary call.
  EXPECT_EQ(exprStmt("go", "fmt.Println(x)"), "fmt.Println(x);");
  EXPECT_EQ(exprStmt("go", "fmt.Printf(x)"), "_ = any(fmt.Printf(x));");
}

TEST(Primitives, UserCalls) {
  struct Row {
    std::string target, two, none;
  };
  // C passes an array and its length, so two arguments end in 2 and an empty call becomes NULL and
  // 0. The alias "c#" gets the plain form, not the object array of "csharp".
  const std::vector<Row> rows = {
      {"r", "f(a, b)", "f()"},
      {"go", "f(a, b)", "f()"},
      {"python", "f(a, b)", "f()"},
      {"rust", "f(vec![a, b])", "f(vec![])"},
      {"c", "f((RValue[]){a, b}, 2)", "f(NULL, 0)"},
      {"cpp", "f({a, b})", "f({})"},
      {"zig", "f(a, b)", "f()"},
      {"julia", "f(a, b)", "f()"},
      {"nim", "f(@[a, b])", "f(@[])"},
      {"csharp", "f(new object[]{a, b})", "f(new object[]{})"},
      {"java", "f.apply(new Object[]{a, b})", "f.apply(new Object[]{})"},
      {"kotlin", "f(arrayOf(a, b))", "f(arrayOf())"},
      {"swift", "f([a, b])", "f([])"},
      {"c#", "f(a, b)", "f()"},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(callUser(r.target, "f", {"a", "b"}), r.two) << r.target;
    EXPECT_EQ(callUser(r.target, "f", {}), r.none) << r.target;
  }
}

TEST(Primitives, ConditionsInBothForms) {
  struct Row {
    std::string target, runtime, native;
  };
  // The runtime form wraps the condition in the target's truth function, by reference for rust;
  // the native form leaves it alone. The alias "cs" gets the plain r_truth, not Zdr.Truth.
  const std::vector<Row> rows = {
      {"r", "r_truth(e)", "e"},       {"go", "rTruth(e)", "e"},
      {"python", "r_truth(e)", "e"},  {"rust", "r_truth(&e)", "e"},
      {"c", "r_truth(e)", "e"},       {"cpp", "r_truth(e)", "e"},
      {"zig", "rTruth(e)", "e"},      {"julia", "r_truth(e)", "e"},
      {"nim", "rTruth(e)", "e"},      {"csharp", "Zdr.Truth(e)", "e"},
      {"java", "Zdr.rTruth(e)", "e"}, {"kotlin", "rTruth(e)", "e"},
      {"swift", "rTruth(e)", "e"},    {"cs", "r_truth(e)", "e"},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(Gen(r.target, false).condition("e"), r.runtime) << r.target;
    EXPECT_EQ(Gen(r.target, true).condition("e"), r.native) << r.target;
  }
}

TEST(GenerationState, HelpersAndCheckpoints) {
  targetGen g = Gen("c");
  g.requireHelper("helper.a", "int a;");
  g.requireHelper("helper.empty", "");
  g.requireHelper("helper.a", "int other;");  // the first text stays
  g.requireHelper("helper.b", "int b;");
  // Requirements keep the order of first request and hold a key once. A helper with an empty text
  // counts as required but adds nothing to helperTexts.
  EXPECT_EQ(g.helperRequirements, (std::vector<std::string>{"helper.a", "helper.empty", "helper.b"}));
  EXPECT_EQ(g.helperTexts(), (std::vector<std::string>{"int a;", "int b;"}));

  g.line("x");
  // Taken with "x" written and three helpers required; this is the state that must come back after
  // the changes below.
  targetGenCheckpoint saved = g.checkpoint();
  g.indent = 3;
  g.line("y");
  (void)g.assignment("v", "1");
  (void)g.freshName("tmp");
  g.requireHelper("helper.c", "int c;");
  g.runtimeUsed = true;
  g.breakContexts.push_back(breakContext{.clause = true});
  // Each field changed since the checkpoint is checked on its own below, so a field left out of
  // the restore shows by name.
  g.restore(saved);
  EXPECT_EQ(g.b, "x\n");
  EXPECT_EQ(g.indent, 0);
  EXPECT_EQ(g.temp, 0);
  EXPECT_EQ(g.declared.size(), 1u);
  EXPECT_TRUE(g.declared[0].empty());
  EXPECT_TRUE(g.usedNames.empty());
  EXPECT_FALSE(g.runtimeUsed);
  EXPECT_TRUE(g.breakContexts.empty());
  // helper.c came after the checkpoint and is gone; the three from before stay.
  EXPECT_EQ(g.helperRequirements.size(), 3u);
  // The counter went back to 0 as well, so the number drawn by the dropped attempt is given out
  // again.
  EXPECT_EQ(g.freshName("tmp"), "__zdo_tmp_1");
}

}  // namespace generator_primitives_test
}  // namespace
}  // namespace qm
