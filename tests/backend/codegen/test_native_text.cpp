// Joined texts: the native forms of paste0 and of the names that hold a
// joined text (C's held texts, Zig's slices), and C's text holds compiled
// and run under AddressSanitizer where gcc is installed: a text rebuilt many
// times keeps one block alive, and no block is lost or freed while held.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "backend/codegen/native/expression_emission.h"
#include "backend/codegen/native/native_fast_paths.h"
#include "backend/codegen/native/native_text.h"
#include "backend/codegen/printed/r_digits.h"
#include "backend/codegen/native/statement_emission.h"
#include "emission_graph.h"
#include "prelude_run.h"

namespace qm {
namespace {
namespace native_text_test {

using testgen::EmissionGraph;

targetGen Gen(const std::string& target) {
  targetGen g;
  g.target = target;
  g.nativeDirect = true;
  return g;
}

std::string Text(const Result<std::string>& r) { return r.ok() ? *r : "ERROR: " + r.error().Text(); }

TEST(NativePaste, ArgumentKindsAndZigForm) {
  struct Row {
    std::string name, target;
    std::vector<std::string> args;
    std::vector<bool> texts, owned;
    std::string want;
  };
  const std::vector<Row> rows = {
      // C passes one letter per value: a constant or a known text 's', a
      // whole inner join or a value marked owned 'o', anything else a number.
      {"c kinds", "c", {"\"n=\"", "n", "name", "uast_paste(\"\", \"s\", \"x\")"}, {false, false, true}, {},
       "uast_paste(\"\", \"sgso\", \"n=\", (double)(n), name, uast_paste(\"\", \"s\", \"x\"))"},
      {"c owned call", "c", {"label(n)", "\"!\""}, {true, false}, {true, false},
       "uast_paste(\"\", \"os\", label(n), \"!\")"},
      // A larger expression that starts with a join is not one whole join.
      {"c join inside an expression", "c", {"uast_paste(\"\", \"s\", a) + 1"}, {}, {},
       "uast_paste(\"\", \"g\", (double)(uast_paste(\"\", \"s\", a) + 1))"},
      {"zig", "zig", {"\"n=\"", "n", "(n / 2.0)"}, {}, {}, "uastPaste(.{\"n=\", n, (n / 2.0)})"},
      {"zig nothing", "zig", {}, {}, {}, "uastPaste(.{})"},
  };
  for (const Row& r : rows) {
    targetGen g = Gen(r.target);
    EXPECT_EQ(Text(nativePaste0(g, r.args, r.texts, r.owned)), r.want) << r.name;
  }
  // C's join stands on the text holds, written first.
  targetGen c = Gen("c");
  ASSERT_TRUE(nativePaste0(c, {"a"}, {true}).ok());
  EXPECT_EQ(c.helperRequirements, (std::vector<std::string>{"helper.native.text", "helper.native.paste"}));
}

// A text joined with +: the concatenation of the source.
int64_t Concat(EmissionGraph& e, int64_t left, int64_t right) {
  const int64_t id = e.Bin("+", left, right);
  e.Common(id).Operation.SemanticID = "text.concat";
  return id;
}

std::string WriteStatements(targetGen& g, EmissionGraph& e, const std::vector<int64_t>& statements) {
  for (int64_t id : statements) {
    if (Error err = uastStatementCore(g, e.graph(), id)) return "ERROR: " + err.Text();
  }
  return g.b;
}

// s = ""; s = s + "ab"; t = s; t = "x" + t; print(t, n)
std::vector<int64_t> Rebuilt(EmissionGraph& e) {
  return {e.Assign("s", e.Str("")), e.Assign("s", Concat(e, e.Id("s"), e.Str("ab"))), e.Assign("t", e.Id("s")),
          e.Assign("t", Concat(e, e.Str("x"), e.Id("t"))), e.Expr(e.Call("print", {e.Id("t"), e.Id("n")}))};
}

// A print tells a value already written as text by its whole call: a larger
// expression that merely starts with the call, or a call whose parenthesis
// is closed early inside a quoted text, is not one.
TEST(WholeCalls, OnlyTheWholeCallCounts) {
  struct Case {
    const char* text;
    const char* function;
    bool whole;
  };
  const Case cases[] = {
      {"uast_paste(a, b)", "uast_paste", true},
      {"uast_paste(a, b) + 1", "uast_paste", false},
      {"uast_paste(a)(b)", "uast_paste", false},
      {"uast_paste(\"(\", \")\")", "uast_paste", true},
      {"uast_paste(\")\") + x", "uast_paste", false},
      {"uast_paste('\\'', x)", "uast_paste", true},
      {"uast_pasteX(a)", "uast_paste", false},
      {"uast_paste(a", "uast_paste", false},
      {"f(a)", "", false},
  };
  for (const Case& c : cases) EXPECT_EQ(wholeCall(c.text, c.function), c.whole) << c.text;

  struct DigitsCase {
    const char* text;
    bool whole;
  };
  const DigitsCase digits[] = {
      {"uast_r_digits(x)", true},       {"  uastRDigits(x * 2)  ", true}, {"UastRDigits.text(f(x))", true},
      {"UastRDigits(x)", true},         {"uast_r_digits(x) + 1", false},  {"UastRDigits.text(x).Length", false},
      {"uast_r_digits(\")\")", true}, {"other(x)", false},
  };
  for (const DigitsCase& c : digits) EXPECT_EQ(rDigitsCall(c.text), c.whole) << c.text;
}

TEST(NativeTextNames, HeldInCSlicesInZig) {
  {
    // A C name holds its text: a joined text is adopted, a name's text held
    // once more, and each assignment releases the text it replaces.
    EmissionGraph e;
    targetGen g = Gen("c");
    EXPECT_EQ(WriteStatements(g, e, Rebuilt(e)),
              "UAST_HELD const char* s = \"\";\n"
              "uast_text_set(&s, uast_paste(\"\", \"ss\", s, \"ab\"));\n"
              "UAST_HELD const char* t = uast_text_hold(s);\n"
              "uast_text_set(&t, uast_paste(\"\", \"ss\", \"x\", t));\n"
              "printf(\"%s %g\\n\", t, (double)(n));\n");
  }
  {
    // Zig declares a text a slice, so that a joined text of another length
    // can replace it, and prints a text as its characters.
    EmissionGraph e;
    targetGen g = Gen("zig");
    EXPECT_EQ(WriteStatements(g, e, Rebuilt(e)),
              "var s: []const u8 = \"\";\n"
              "s = uastPaste(.{s, \"ab\"});\n"
              "var t: []const u8 = s;\n"
              "t = uastPaste(.{\"x\", t});\n"
              "uastWrite(uastPaste(.{t, \" \", n, \"\\n\"}));\n");
  }
}

// Zig refuses a local or a parameter never read, and also the discard of a
// name read elsewhere: only the unread names get one.
TEST(ZigDiscards, OnlyUnreadNamesAreDiscarded) {
  struct Row {
    std::string name, text, want;
  };
  const std::vector<Row> rows = {
      {"function expanded in place everywhere",
       "pub fn main() !void {\n    const area = struct { fn call(w: f64, h: f64) f64 {\n        return (w * h);\n"
       "    } }.call;\n    uastWrite(uastPaste(.{12.0}));\n}\n",
       "pub fn main() !void {\n    const area = struct { fn call(w: f64, h: f64) f64 {\n        return (w * h);\n"
       "    } }.call;\n    _ = area;\n    uastWrite(uastPaste(.{12.0}));\n}\n"},
      {"function called later",
       "pub fn main() !void {\n    const f = struct { fn call(v: f64) f64 {\n        return v;\n    } }.call;\n"
       "    uastWrite(uastPaste(.{f(2.0)}));\n}\n",
       "pub fn main() !void {\n    const f = struct { fn call(v: f64) f64 {\n        return v;\n    } }.call;\n"
       "    uastWrite(uastPaste(.{f(2.0)}));\n}\n"},
      {"parameter never read",
       "fn first(a: f64, b: f64) f64 {\n    return a;\n}\n",
       "fn first(a: f64, b: f64) f64 {\n    _ = b;\n    return a;\n}\n"},
      {"local never read, another read, a name inside another word",
       "pub fn main() !void {\n    const x: f64 = 1.0;\n    const y: f64 = 2.0;\n    const xs: f64 = y;\n"
       "    uastWrite(uastPaste(.{xs}));\n}\n",
       "pub fn main() !void {\n    const x: f64 = 1.0;\n    _ = x;\n    const y: f64 = 2.0;\n    const xs: f64 = y;\n"
       "    uastWrite(uastPaste(.{xs}));\n}\n"},
      {"file-level declarations stay", "var arena = 1;\nconst limit = 2;\n", "var arena = 1;\nconst limit = 2;\n"},
      {"parameter of a function type: its parentheses and commas are the type's, comptime no name",
       "fn each(comptime f: fn (f64, f64) f64, v: f64, w: f64) f64 {\n    return f(w, w);\n}\n",
       "fn each(comptime f: fn (f64, f64) f64, v: f64, w: f64) f64 {\n    _ = v;\n    return f(w, w);\n}\n"},
      {"function-typed parameter never read",
       "fn each(comptime f: fn (f64) f64, v: f64) f64 {\n    return v;\n}\n",
       "fn each(comptime f: fn (f64) f64, v: f64) f64 {\n    _ = f;\n    return v;\n}\n"},
  };
  for (const Row& r : rows) EXPECT_EQ(zigDiscardUnused(r.text), r.want) << r.name;
}

TEST(NativeTextNames, APlusTypedAsTextJoins) {
  // Go's a + b of strings carries the checker's type, not a join's name:
  // typed as a text it joins; typed as a number it stays an addition.
  struct Row {
    std::string target, kind, want;
  };
  const std::vector<Row> rows = {
      {"c", "string", "UAST_HELD const char* s = uast_paste(\"\", \"ss\", a, \"x\");\n"},
      {"zig", "string", "const s: []const u8 = uastPaste(.{a, \"x\"});\n"},
      {"c", "float", "double s = (a + \"x\");\n"},
  };
  for (const Row& r : rows) {
    EmissionGraph e;
    const int64_t a = e.Id("a");
    e.Common(a).Type.Kind = "string";
    const int64_t plus = e.Bin("+", a, e.Str("x"));
    e.Common(plus).Type.Kind = r.kind;
    targetGen g = Gen(r.target);
    EXPECT_EQ(WriteStatements(g, e, {e.Assign("s", plus)}), r.want) << r.target << " " << r.kind;
  }
}

TEST(NativeTextNames, CTextParametersAssignedHoldTheirText) {
  // A parameter that is assigned becomes a held name; one only read does
  // not, and a name of another scope keeps its own kind.
  EmissionGraph e;
  targetGen g = Gen("c");
  g.declared = {{"p", "q"}};
  g.cTypes = {{"p", "const char*"}, {"q", "const char*"}};
  g.cTextParameters = {"p", "q"};
  EXPECT_EQ(WriteStatements(g, e, {e.Assign("p", Concat(e, e.Id("p"), e.Id("q")))}),
            "uast_text_set(&p, uast_paste(\"\", \"ss\", p, q));\n");
  EXPECT_EQ(g.cHeldParameters, std::vector<std::string>{"p"});
  // A second assignment of p needs no second guard.
  g.b.clear();
  EXPECT_EQ(WriteStatements(g, e, {e.Assign("p", e.Str("y"))}), "uast_text_set(&p, \"y\");\n");
  EXPECT_EQ(g.cHeldParameters, std::vector<std::string>{"p"});
  // A text name declared without a hold (a loop's element) is assigned
  // plainly.
  targetGen plain = Gen("c");
  plain.declared = {{"v"}};
  plain.cTypes = {{"v", "const char*"}};
  EXPECT_EQ(WriteStatements(plain, e, {e.Assign("v", e.Str("z"))}), "v = \"z\";\n");
}

TEST(NativeTextNames, CReturnsGiveAHold) {
  EmissionGraph e;
  targetGen g = Gen("c");
  g.cResultType = "const char*";
  g.declared = {{"p"}};
  g.cTypes = {{"p", "const char*"}};
  EXPECT_EQ(WriteStatements(g, e, {e.Return(e.Id("p")), e.Return(e.Str("k")), e.Return(Concat(e, e.Id("p"), e.Str("!")))}),
            "return uast_text_hold(p);\nreturn \"k\";\nreturn uast_paste(\"\", \"ss\", p, \"!\");\n");
}

// Texts compare by their characters, never by the addresses that C (and
// C++ for two string constants) would compare; a text beside a value not
// known to be one has no native comparison, and numbers keep the operator.
// Operands: 'a' and 'b' names of texts, 'n' a name of unknown kind, 'j' the
// join a + "x" (which comes with a hold the comparison releases), 's' and
// 't' string constants.
TEST(NativeTextComparison, TextsCompareByTheirCharacters) {
  struct Row {
    std::string target;
    char left;
    std::string op;
    char right;
    std::string want;
  };
  const std::vector<Row> rows = {
      {"c", 'a', "==", 's', "(strcmp(a, \"x\") == 0)"},
      {"c", 's', "!=", 'a', "(strcmp(\"x\", a) != 0)"},
      {"c", 'a', "<", 'b', "(strcmp(a, b) < 0)"},
      {"c", 'a', ">=", 'b', "(strcmp(a, b) >= 0)"},
      {"c", 'j', "==", 's', "(uast_text_compare(uast_paste(\"\", \"ss\", a, \"x\"), 1, \"x\", 0) == 0)"},
      {"c", 's', "<=", 'j', "(uast_text_compare(\"x\", 0, uast_paste(\"\", \"ss\", a, \"x\"), 1) <= 0)"},
      {"c", 'a', "==", 'n', "ERROR"},
      {"c", 'n', ">", 's', "ERROR"},
      {"c", 'n', "==", 'n', "(n == n)"},
      {"cpp", 's', "<", 't', "(std::string(\"x\") < \"y\")"},
      {"cpp", 'a', "==", 's', "(a == \"x\")"},
  };
  for (const Row& r : rows) {
    EmissionGraph e;
    auto operand = [&](char which) {
      if (which == 's') return e.Str("x");
      if (which == 't') return e.Str("y");
      if (which == 'n') return e.Id("n");
      const int64_t name = e.Id(which == 'b' ? "b" : "a");
      e.Common(name).Type.Kind = "string";
      return which == 'j' ? Concat(e, name, e.Str("x")) : name;
    };
    const int64_t left = operand(r.left);
    const int64_t right = operand(r.right);
    const int64_t compared = e.Bin(r.op, left, right);
    targetGen g = Gen(r.target);
    const std::string got = Text(uastExpression(g, e.graph(), compared));
    const std::string label = r.target + " " + r.left + " " + r.op + " " + r.right;
    if (r.want == "ERROR") {
      EXPECT_NE(got.find("DIRECT_NATIVE_UNAVAILABLE"), std::string::npos) << label << ": " << got;
    } else {
      EXPECT_EQ(got, r.want) << label;
    }
  }
}

// C prints a truth value in the spelling of the program's source, whether
// the checker typed it or the comparison tells it.
TEST(NativeTextComparison, CPrintsTruthValuesAsTheSourceSpellsThem) {
  struct Row {
    std::string source, want;
  };
  const std::vector<Row> rows = {
      {"r", "printf(\"%s\\n\", ((n > 2.0)) ? \"TRUE\" : \"FALSE\");\nprintf(\"%s\\n\", (true) ? \"TRUE\" : \"FALSE\");\n"},
      {"python", "printf(\"%s\\n\", ((n > 2.0)) ? \"True\" : \"False\");\nprintf(\"%s\\n\", (true) ? \"True\" : \"False\");\n"},
      {"go", "printf(\"%s\\n\", ((n > 2.0)) ? \"true\" : \"false\");\nprintf(\"%s\\n\", (true) ? \"true\" : \"false\");\n"},
  };
  for (const Row& r : rows) {
    EmissionGraph e;
    e.doc().Origin.SourceLanguage = r.source;
    const int64_t truth = e.Lit("boolean", "TRUE");
    e.Common(truth).Type.Kind = "boolean";
    targetGen g = Gen("c");
    EXPECT_EQ(WriteStatements(g, e,
                              {e.Expr(e.Call("print", {e.Bin(">", e.Id("n"), e.Num("2"))})),
                               e.Expr(e.Call("print", {truth}))}),
              r.want)
        << r.source;
  }
}

// A Go or Java program prints a truth value as true or false, which
// Python's print, C#'s WriteLine and C++'s stream spell otherwise; a Python
// program's True stays as Python, C#'s and the runtime print write it.
TEST(NativeTextComparison, TruthValuesPrintAsTheSourceSpellsThem) {
  struct Row {
    std::string source, target, want;
  };
  const std::vector<Row> rows = {
      {"go", "python", "print((\"true\" if (n > 2) else \"false\"))\n"},
      {"java", "python", "print((\"true\" if (n > 2) else \"false\"))\n"},
      {"python", "python", "print((n > 2))\n"},
      {"java", "csharp", "Console.WriteLine((((n > 2.0)) ? \"true\" : \"false\"));\n"},
      {"go", "cpp", "uast_print((((n > 2.0)) ? \"true\" : \"false\"));\n"},
  };
  for (const Row& r : rows) {
    EmissionGraph e;
    e.doc().Origin.SourceLanguage = r.source;
    const int64_t compared = e.Bin(">", e.Id("n"), e.Num("2"));
    e.Common(compared).Type.Kind = "boolean";
    targetGen g = Gen(r.target);
    EXPECT_EQ(WriteStatements(g, e, {e.Expr(e.Call("print", {compared}))}), r.want)
        << r.source << " into " << r.target;
  }
}

class CTextRun : public testutil::ScratchDirTest {};

// The holds of the C helper, driven directly: a rebuilt text, many texts
// alive at once (the table grows and closes its gaps as texts go), string
// constants, inner joins, names leaving their scope, and a function that
// assigns its text parameter and returns it, prints that release what they
// were given (one inside a value of another), a text dropped unread (freed
// at exit). Built with AddressSanitizer, which fails the run on a use after
// free and on a block lost at exit.
TEST_F(CTextRun, HoldsAreBalanced) {
  const std::string gcc = testutil::FindTool("gcc");
  if (gcc.empty()) GTEST_SKIP() << "gcc not installed; text holds not compiled";
  targetGen g = Gen("c");
  ASSERT_TRUE(nativePaste0(g, {"a"}, {true}).ok());
  std::string program = "#include <stdio.h>\n";
  for (const std::string& text : g.helperTexts()) program += text;
  program += R"c(
static const char* grow(const char* p, int times) {
    UAST_HELD_AT const char** guard = uast_text_hold_at(&p);
    for (int i = 0; i < times; ++i) uast_text_set(&p, uast_paste("", "ss", p, "+"));
    return uast_text_hold(p);
}
static double deep(void) {
    (printf("deep\t%s\n", uast_text_shown(uast_paste("", "sg", "depth ", 2.0))), uast_text_unshow(1));
    return 1;
}
int main(void) {
    UAST_HELD const char* row = "";
    size_t most = 0;
    for (int i = 1; i <= 100000; ++i) {
        uast_text_set(&row, uast_paste("", "ss", row, "abcdefgh"));
        if (i % 1000 == 0) uast_text_set(&row, uast_paste("", "sg", "row ", (double)(i / 1000)));
        if (uast_text_count > most) most = uast_text_count;
    }
    printf("row\t%s\nmost\t%zu\n", row, most);

    enum { N = 1000 };
    static const char* texts[N];
    for (int i = 0; i < N; ++i) texts[i] = uast_paste("", "sg", "t", (double)i);
    for (int i = 0; i < N; i += 2) uast_text_release(texts[(i * 7) % N]);
    int found = 0, right = 0;
    for (int i = 0; i < N; ++i) {
        int released = 0;
        for (int k = 0; k < N; k += 2) released = released || (k * 7) % N == i;
        if (released) continue;
        char want[16];
        snprintf(want, sizeof want, "t%d", i);
        found += uast_text_find(texts[i]) != NULL;
        right += strcmp(texts[i], want) == 0;
    }
    printf("kept\t%d %d %zu\n", found, right, uast_text_count);
    for (int i = 0; i < N; ++i) {
        int released = 0;
        for (int k = 0; k < N; k += 2) released = released || (k * 7) % N == i;
        if (!released) uast_text_release(texts[i]);
    }
    printf("after\t%zu\n", uast_text_count);

    const char* constant = "fixed";
    uast_text_hold(constant);
    uast_text_release(constant);
    uast_text_release(constant);
    const char* inner = uast_paste("", "os", uast_paste("", "ss", "a", "b"), "c");
    printf("inner\t%s %zu\n", inner, uast_text_count);
    uast_text_release(inner);

    for (int i = 0; i < 1000; ++i) {
        UAST_HELD const char* line = uast_paste("", "sg", "line ", (double)i);
        UAST_HELD const char* copy = uast_text_hold(line);
        (void)copy;
    }
    printf("scopes\t%zu\n", uast_text_count);

    UAST_HELD const char* seed = uast_paste("", "s", "seed");
    UAST_HELD const char* grown = grow(seed, 3);
    printf("grow\t%s %s %zu\n", seed, grown, uast_text_count);
    (printf("numbers\t%s %s\n", uast_text_shown(uast_paste(" ", "gggg", 7.0, 2.5, 0.1 + 0.2, 0.0 / 0.0)),
            uast_text_shown(uast_paste("", "g", deep()))),
     uast_text_unshow(2));
    printf("shown\t%zu %zu\n", uast_text_count, uast_text_shown_count);
    printf("left\t%s\n", uast_paste("", "s", "dropped unread"));
    return 0;
}
)c";
  std::ofstream(dir_ / "holds.c") << program;
  const ProcessOutcome built = testutil::RunIn(
      dir_, gcc, {"-std=c11", "-g", "-fsanitize=address", "-fno-omit-frame-pointer", "-o", "holds", "holds.c", "-lm"});
  ASSERT_TRUE(built.success()) << built.output;
  const ProcessOutcome run = testutil::RunIn(dir_, (dir_ / "holds").string(), {});
  ASSERT_TRUE(run.success()) << run.output;
  testutil::ExpectLabels(run.output, std::vector<testutil::Expect>{
                                         {"row", "row 100"},
                                         {"most", "1"},
                                         {"kept", "500 500 501"},
                                         {"after", "1"},
                                         {"inner", "abc 2"},
                                         {"scopes", "1"},
                                         {"grow", "seed seed+++ 3"},
                                         {"deep", "depth 2"},
                                         {"numbers", "7 2.5 0.3 NaN 1"},
                                         {"shown", "3 0"},
                                         {"left", "dropped unread"},
                                     });
}

}  // namespace native_text_test
}  // namespace
}  // namespace qm
