// Canonical line classification.
#include <gtest/gtest.h>

#include <string>

#include "matrixir/analyze.h"
#include "matrixir/classify.h"
#include "matrixir/token_structure.h"

namespace qm::matrixir {
namespace {

// Pins down how single source lines are sorted into module boilerplate, block openers, function
// headers, loops, prints and assignments, and which pieces are cut out of them. Toks runs the
// tokenizer for one language and keeps the significant lexemes; several classifiers take these
// together with the raw text, so both arguments have to come from the same line. The larger tests
// are tables whose loop feeds each row to a classifier and streams the row's text into the failure
// message. Each test builds its own inputs, so their order does not matter.
std::vector<Lexeme> Toks(const std::string& source, const std::string& text) {
  return significant(Tokenize(source, text));
}

// Both predicates run on every row, so a line must be accepted by the right one and refused by the
// other. Two Java rows mark the edge of the wrapper rule: "class Main" lacks the brace, and "class
// Shape {" has the brace but a different name. The importlib row shows that "import" inside longer
// identifiers is not enough.
TEST(Classify, ModuleScaffoldAndObjectWrapper) {
  struct Case {
    std::string source;
    std::string text;
    bool scaffold;
    bool wrapper;
  };
  const Case cases[] = {
      {"c", "#include <stdio.h>", true, false},
      {"cpp", "  Using Namespace std;", true, false},
      {"rust", "extern crate foo;", true, false},
      {"python", "from os import path", true, false},
      {"go", "package main", true, false},
      {"python", "x = importlib.import_module('m')", false, false},
      {"java", "public class Main {", false, true},
      {"csharp", "class Program {", false, true},
      {"java", "class Main", false, false},
      {"java", "class Shape {", false, false},
      {"python", "y = 1", false, false},
      {"python", "", false, false},
  };
  // The checks are non-fatal, so one failing row does not hide the rows after it.
  for (const auto& c : cases) {
    auto tokens = Toks(c.source, c.text);
    EXPECT_EQ(isModuleScaffold(tokens, c.text), c.scaffold) << c.text;
    EXPECT_EQ(isObjectWrapper(tokens, c.text), c.wrapper) << c.text;
  }
  // A module keyword anywhere with "import" in the line.
  EXPECT_TRUE(isModuleScaffold(Toks("kotlin", "x use import"), "x use import"));
}

// The answer depends on the profile as much as on the text: "if x:" opens a block for Python but
// not for Go. Blanks after the colon are ignored.
TEST(Classify, OpensBlock) {
  const Vector python = GrammarProfile("python").value();
  const Vector julia = GrammarProfile("julia").value();
  const Vector go = GrammarProfile("go").value();
  EXPECT_TRUE(opensBlock("if x {", go));
  EXPECT_FALSE(opensBlock("if x:", go));
  EXPECT_TRUE(opensBlock("if x:  ", python));
  EXPECT_FALSE(opensBlock("x = 1", python));
  // With the Julia profile a line without any brace or colon is accepted too, so a true result
  // does not prove that the text holds an opening character.
  EXPECT_TRUE(opensBlock("anything", julia));
}

// "int add(int a, int b) {" has no function keyword and is recognised by its shape, which "if (x)
// {" and "println(x) {" nearly share; those rows keep control statements and calls out. An "="
// does not rule a header out by itself, since "f <- function(x) {" and the Kotlin "val f = fun g"
// row are headers.
TEST(Classify, FunctionHeaders) {
  struct Case {
    std::string source;
    std::string text;
    bool header;
  };
  const Case cases[] = {
      {"go", "func main() {", true},
      {"python", "def f(a, b=2):", true},
      {"r", "f <- function(x) {", true},
      {"kotlin", "val f = fun g(x: Int) {", true},
      {"rust", "let x = 1", false},
      {"java", "public static void main(String[] args) {", true},
      {"c", "int add(int a, int b) {", true},
      {"c", "if (x) {", false},
      {"c", "while (x) {", false},
      {"go", "fingerprint(x)", false},
      {"go", "println(x) {", false},
      {"go", "x[i] = v", false},
      {"c", "s = sprintf(\"%d\", x)", false},
      {"go", "s := fmt.Sprintf(\"%d\", x) {", false},
      // A function keyword opens a header only in its own language: a
      // Python parameter named fn (or func, fun, proc, function) is called.
      {"python", "def fn(x):", true},
      {"python", "return fn(v)", false},
      {"python", "y = fn(v)", false},
      {"python", "print(func(v), proc(v))", false},
      {"python", "return function(fun(v))", false},
      {"rust", "fn apply(f: fn(i64) -> i64, v: i64) -> i64 {", true},
      {"rust", "pub fn main() {", true},
      {"kotlin", "fun apply(fn: (Int) -> Int, v: Int): Int {", true},
      {"nim", "proc apply(fn: proc(x: int): int, v: int): int =", true},
      {"swift", "func apply(_ fn: (Int) -> Int, _ v: Int) -> Int {", true},
      {"julia", "function apply(fn, v)", true},
      {"julia", "return fn(v)", false},
      {"r", "apply <- function(fn, v) {", true},
      {"r", "return(fn(v))", false},
      {"r", "y <- def(v)", false},
      {"go", "return fn(v)", false},
      {"zig", "return fun(v);", false},
      {"c", "return fn(v);", false},
  };
  for (const auto& c : cases) {
    // The language is printed as well because the same text, such as "return fn(v)", occurs under
    // several languages.
    EXPECT_EQ(isFunctionHeader(c.source, Toks(c.source, c.text), c.text), c.header) << c.source << ": " << c.text;
  }
}

// Parameters come back as bare names with their types removed, and defaults are respelled: "b=2"
// becomes "b = 2" and "True" becomes "TRUE". A "_" parameter gets the generated name "__unused_0"
// so that it still holds its place, while a parameter that is only a type, as in "void f(int,
// double)", is dropped. Without parentheses the name is still found and the list is empty.
TEST(Classify, FunctionSignatures) {
  struct Case {
    std::string source;
    std::string text;
    std::string name;
    std::vector<std::string> params;
  };
  const Case cases[] = {
      {"java", "public static void main(String[] args) {", "main", {"args"}},
      {"rust", "fn f(_: i32, x: i32) {", "f", {"__unused_0", "x"}},
      {"python", "def g():", "g", {}},
      {"python", "def h(a, b=2):", "h", {"a", "b = 2"}},
      {"python", "def k(flag=True):", "k", {"flag = TRUE"}},
      {"go", "func (r *T) Name(x int) {", "", {"r"}},
      {"r", "f <- function(x) {", "f", {"x"}},
      {"kotlin", "fun area(w: Int, h: Int): Int {", "area", {"w", "h"}},
      {"python", "def f x", "f", {}},
      {"nim", "proc noParens", "noParens", {}},
      {"c", "int (*p)", "", {"p"}},
      {"cpp", "void f(int, double)", "f", {}},
      // A function stored into a subscript is named by the subscripted target.
      {"r", "handlers[[\"a\"]] <- function(x) {", "handlers[[\"a\"]]", {"x"}},
      {"r", "fs$g[1] <- function(y)", "fs$g[1]", {"y"}},
  };
  for (const auto& c : cases) {
    const Vector profile = GrammarProfile(c.source).value();
    // The second argument stays empty in every row, so these results rest on the language, the
    // text and the profile alone.
    FunctionSignature sig = functionSignature(c.source, {}, c.text, profile);
    EXPECT_EQ(sig.name, c.name) << c.text;
    // Comparing whole vectors checks the order and the number of parameters, not just their
    // presence.
    EXPECT_EQ(sig.parameters, c.params) << c.text;
  }
}

TEST(Classify, TypeWordsAndHeaders) {
  // With an empty language the check is lenient: it ignores case and surrounding blanks, so " U128
  // " and "String" both pass.
  for (const char* w : {"i8", " U128 ", "size_t", "String", "float64", "dynamic", "unit"}) {
    EXPECT_TRUE(isTypeWord("", w)) << w;
  }
  // A blank inside the word is not ignored, and neither an unlisted width such as "i256" nor the
  // empty string counts.
  for (const char* w : {"integer", "i256", "str ing", ""}) EXPECT_FALSE(isTypeWord("", w)) << w;

  // Each language has its own type words, as it spells them; R and Python
  // none (double, int, string are names there).
  struct Word {
    const char* source;
    const char* word;
    bool type;
  };
  const Word words[] = {
      {"c", "int", true},         {"c", "double", true},      {"c", "string", false},    {"c", "i64", false},
      {"cpp", "string", true},    {"cpp", "auto", true},      {"java", "String", true},  {"java", "string", false},
      {"java", "boolean", true},  {"csharp", "string", true}, {"csharp", "decimal", true}, {"kotlin", "Int", true},
      {"kotlin", "int", false},   {"kotlin", "Double", true}, {"swift", "Double", true}, {"swift", "double", false},
      {"rust", "i64", true},      {"rust", "String", true},   {"rust", "int", false},    {"zig", "u8", true},
      {"zig", "int", false},      {"go", "float64", true},    {"go", "int64", true},     {"go", "double", false},
      {"nim", "float", true},     {"nim", "int64", true},     {"julia", "Float64", true}, {"julia", "Int64", true},
      {"julia", "double", false}, {"python", "int", false},   {"python", "str", false},  {"python", "double", false},
      {"r", "double", false},     {"r", "string", false},     {"r", "int", false},
      {"java", "long", true},     {"java", "short", true},    {"java", "byte", true},    {"java", "Long", false},
  };
  // With a language given, case matters: "Int" is a Kotlin type and "int" is not, and Java has
  // "long" but not "Long" here.
  for (const Word& w : words) EXPECT_EQ(isTypeWord(w.source, w.word), w.type) << w.source << ": " << w.word;

  // The keyword, the block opener or final semicolon, and one pair of parentheses around the whole
  // condition are removed.
  EXPECT_EQ(headerExpression("if (x > 1) {", "if"), "x > 1");
  EXPECT_EQ(headerExpression("  if x > 1:", "if"), "x > 1");
  // The first parenthesis closes before the end of the condition, so stripping the outer
  // characters would leave "a) && (b"; the text is kept whole.
  EXPECT_EQ(headerExpression("while (a) && (b) {", "while"), "(a) && (b)");
  EXPECT_EQ(headerExpression("if (a);", "if"), "a");
  EXPECT_EQ(headerExpression("for (i = 0; i < n; i++) {", "for"), "i = 0; i < n; i++");
  // The keyword is matched with its case, so "If" stays in the result and only the brace is
  // removed.
  EXPECT_EQ(headerExpression("If (x) {", "if"), "If (x)");

  // The result is the index of the parenthesis that closes the one at index 0, or -1 when the text
  // does not start with one or it is never closed. It does not say that the pair wraps the whole
  // text: "(a) + (b)" also gives 2, although its last index is 8.
  EXPECT_EQ(wrappingParenEnd(U"(a)"), 2);
  EXPECT_EQ(wrappingParenEnd(U"(a) + (b)"), 2);
  // The parenthesis at index 2 is inside quotes and is skipped, so the match is at 4.
  EXPECT_EQ(wrappingParenEnd(U"(\")\")"), 4);
  // The backslash at index 2 escapes the quote at 3, so the literal runs on to the quote at 5 and
  // the parenthesis at 4 does not count.
  EXPECT_EQ(wrappingParenEnd(U"('\\')')"), 6);
  EXPECT_EQ(wrappingParenEnd(U"(a"), -1);
  EXPECT_EQ(wrappingParenEnd(U"a)"), -1);
  EXPECT_EQ(wrappingParenEnd(U"("), -1);
}

// Tokens are left empty, so the text alone decides. A range can show as "in", "..", a colon or two
// semicolons, and "RANGE" passes in capitals.
TEST(Classify, LoopHeaders) {
  EXPECT_TRUE(forHasRange({}, "for x in xs:"));
  EXPECT_TRUE(forHasRange({}, "for i in RANGE(10)"));
  EXPECT_TRUE(forHasRange({}, "for i in 1..10 {"));
  EXPECT_TRUE(forHasRange({}, "for (x : xs) {"));
  EXPECT_TRUE(forHasRange({}, "for (i = 0; i < n; i++) {"));
  EXPECT_TRUE(forHasRange({}, "for (;x;) {"));
  // One semicolon is not enough; the row above has two and passes.
  EXPECT_FALSE(forHasRange({}, "for (;x) {"));
  EXPECT_FALSE(forHasRange({}, "for x < 10 {"));

  // With two loop variables the last one before "range" is taken, so "i" is lost, and the opening
  // brace is not part of the sequence.
  RangeHeader h = goRangeFallbackHeader(Toks("go", "for i, v := range xs {"));
  EXPECT_EQ(h.name, "v");
  EXPECT_EQ(h.sequence, "xs");
  // A counting loop has no "range", and both fields stay empty to signal that.
  RangeHeader none = goRangeFallbackHeader(Toks("go", "for i := 0; i < 3; i++ {"));
  EXPECT_EQ(none.name, "");
  EXPECT_EQ(none.sequence, "");
  // Nothing follows "range" here, so the lookup must stop at the end of the tokens and leave the
  // sequence empty.
  RangeHeader tail = goRangeFallbackHeader(Toks("go", "for _, v := range"));
  EXPECT_EQ(tail.sequence, "");
  // "var" is skipped, and a plain "=" works like ":=".
  RangeHeader var = goRangeFallbackHeader(Toks("go", "for var k = range m {"));
  EXPECT_EQ(var.name, "k");
  EXPECT_EQ(var.sequence, "m");
}

// A format string is dropped when values follow it, so printf("%d\n", n) yields "n", and is kept
// when it is all there is to print. Without a format string the arguments stay together, as in "a,
// b". In the "print)(" row both parentheses exist but in the wrong order.
TEST(Classify, PrintExpressions) {
  struct Case {
    std::string text;
    bool ok;
    std::string argument;
  };
  const Case cases[] = {
      {"print(x)", true, "x"},
      {"fmt.Println(a, b);", true, "a, b"},
      {"printf(\"%d\\n\", n)", true, "n"},
      {"println!(\"{}\", v)", true, "v"},
      {"println!(\"hi\")", true, "\"hi\""},
      {"Console.WriteLine(s)", true, "s"},
      {"System.out.println(1 + 2)", true, "1 + 2"},
      {"std::cout << x << std::endl;", true, "x"},
      {"echo  y", true, "y"},
      {"std.debug.print(\"{}\\n\", .{v})", true, "v"},
      // Nothing to fill in: the format text is printed.
      {"std.debug.print(\"big\\n\", .{});", true, "\"big\\n\""},
      {"std.debug.print(\"big\\n\", .{ })", true, "\"big\\n\""},
      {"fingerprint(doc)", true, "doc"},
      {"foo(x)", false, ""},
      {"print", false, ""},
      {"print)(", false, ""},
      // An assignment of a call to a print-named function stays an assignment.
      {"s = sprintf(\"%d\", x)", false, ""},
      {"s := fmt.Sprintf(\"%d\", x)", false, ""},
      {"msg <- sprintf(\"%s\", name)", false, ""},
      {"let s = format!(\"{}\", x); println!(s)", false, ""},
      {"s += sprintf(\"%d\", x);", false, ""},
      {"buf <<= printf(x)", false, ""},
      {"x <- print(y)", false, ""},
      {"ok == print(y)", true, "y"},
  };
  for (const auto& c : cases) {
    PrintCall p = printExpression(c.text);
    EXPECT_EQ(p.ok, c.ok) << c.text;
    // A refused line must also leave the argument empty. "ok == print(y)" is accepted because "=="
    // compares and does not assign.
    EXPECT_EQ(p.argument, c.argument) << c.text;
  }
}

// The value is the rest of the line as written, so a trailing semicolon stays, as in "5;". An "="
// inside parentheses does not count: "x := f(a = 1)" assigns x, while "f(a = 1)" alone assigns
// nothing. The backslash in "?\?=" keeps a compiler that honours trigraphs from reading a "#"
// there.
TEST(Classify, Assignments) {
  struct Case {
    std::string source;
    std::string text;
    bool ok;
    std::string target;
    std::string value;
    bool subscript;
  };
  const Case cases[] = {
      {"python", "x = 1", true, "x", "1", false},
      {"go", "x := f(a = 1)", true, "x", "f(a = 1)", false},
      {"r", "y <- x + 1", true, "y", "x + 1", false},
      {"r", "y <<- 2", true, "y", "2", false},
      {"c", "int n = 5;", true, "n", "5;", false},
      {"python", "global count = 0", true, "count", "0", false},
      {"java", "this.name = name", true, "this.name", "name", false},
      {"go", "x += 1", false, "", "", false},
      // An "=" glued to an operator the tokenizer keeps apart is an update.
      {"kotlin", "x %= 3", false, "", "", false},
      {"python", "a[i] %= 3", false, "", "", false},
      {"python", "self.n **= 2", false, "", "", false},
      {"python", "x //= 2", false, "", "", false},
      {"python", "m @= w", false, "", "", false},
      {"csharp", "name ?\?= \"x\";", false, "", "", false},
      {"c", "x <<= 1;", false, "", "", false},
      {"c", "x %= y = 3", false, "", "", false},
      // A lone "?" glued to "=" ends a nullable type; "%" apart from "=" is no update.
      {"kotlin", "val x: Int?= null", true, "x", "null", false},
      {"python", "r = a % b", true, "r", "a % b", false},
      {"go", "f(a = 1)", false, "", "", false},
      {"go", "1 = 2", false, "", "", false},
      // Subscript assignments keep their subscripted target.
      {"python", "x[i] = v", true, "x[i]", "v", true},
      {"go", "x[0] = v", true, "x[0]", "v", true},
      {"python", "grid[r][c + 1] = 0", true, "grid[r][c + 1]", "0", true},
      {"python", "self.items[f(i)] = v", true, "self.items[f(i)]", "v", true},
      {"python", "d[\"k\"] = 1", true, "d[\"k\"]", "1", true},
      // A declaration of an array is an assignment to the array.
      {"c", "int a[3] = {1, 2, 3};", true, "a", "{1, 2, 3};", false},
      {"go", "var a [3]int = xs", true, "a", "xs", false},
      // Assigning the result of a print-named call.
      {"c", "s = sprintf(\"%d\", x)", true, "s", "sprintf(\"%d\", x)", false},
      // Subscripts on calls, groups and fields are subscript targets too.
      {"r", "names(x)[2] <- \"b\"", true, "names(x)[2]", "\"b\"", true},
      {"python", "f(x)[0] = 1", true, "f(x)[0]", "1", true},
      {"c", "(*p)[i] = v;", true, "(*p)[i]", "v;", true},
      {"c", "a[1].b[2] = v", true, "a[1].b[2]", "v", true},
      {"r", "m[i](j)[k] = v", true, "m[i](j)[k]", "v", true},
      {"rust", "*v[0] = 3", true, "v[0]", "3", true},
      {"c", "p->items[i] = v", true, "p->items[i]", "v", true},
      {"cpp", "ns::xs[0] = 1", true, "ns::xs[0]", "1", true},
      {"r", "obj$m[[k]] <- v", true, "obj$m[[k]]", "v", true},
      // Declarations: the declared name, never the type.
      {"c", "int *a[3] = {1, 2, 3};", true, "a", "{1, 2, 3};", false},
      {"python", "xs: list[int] = []", true, "xs", "[]", false},
      {"nim", "var a: array[3, int] = [1, 2, 3]", true, "a", "[1, 2, 3]", false},
      {"rust", "let a: [i32; 3] = [0; 3];", true, "a", "[0; 3];", false},
      {"go", "s := fmt.Sprintf(\"%d\", x)", true, "s", "fmt.Sprintf(\"%d\", x)", false},
  };
  for (const auto& c : cases) {
    Assignment a = assignmentExpression(c.source, Toks(c.source, c.text), c.text);
    EXPECT_EQ(a.ok, c.ok) << c.text;
    EXPECT_EQ(a.target, c.target) << c.text;
    EXPECT_EQ(a.value, c.value) << c.text;
    // The subscript flag separates "x[i] = v", which changes an element, from "int a[3] = ...",
    // where the brackets belong to the declaration and the target is plain "a".
    EXPECT_EQ(a.subscript, c.subscript) << c.text;
  }
}

// Braces must balance and hold nothing but blanks or further empty braces; a lone "{" fails.
TEST(Classify, PunctuationAndEmptyCompounds) {
  EXPECT_TRUE(isEmptyCompoundStatement("{ }"));
  EXPECT_TRUE(isEmptyCompoundStatement(" {{}} "));
  EXPECT_FALSE(isEmptyCompoundStatement("{ x }"));
  EXPECT_FALSE(isEmptyCompoundStatement("{"));
  // Empty and blank texts count as punctuation only, so a true result does not mean that a
  // character was found.
  EXPECT_TRUE(structuralPunctuationOnly(""));
  EXPECT_TRUE(structuralPunctuationOnly("  "));
  EXPECT_TRUE(structuralPunctuationOnly("});"));
  // A blank between two marks is refused, although "});" without one passes.
  EXPECT_FALSE(structuralPunctuationOnly("} )"));
  EXPECT_FALSE(structuralPunctuationOnly("x;"));
}

}  // namespace
}  // namespace qm::matrixir
