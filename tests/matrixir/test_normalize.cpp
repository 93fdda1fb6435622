// Canonical expression normalisation and its text helpers.
#include <gtest/gtest.h>

#include <string>

#include "matrixir/analyze.h"
#include "matrixir/normalize.h"

namespace qm::matrixir {
namespace {

std::string Norm(const std::string& source, const std::string& expr) {
  return normalizeExpression(source, expr, GrammarProfile(source).value());
}

TEST(NormalizeExpression, EachLanguage) {
  struct Case {
    std::string source;
    std::string expr;
    std::string want;
  };
  // "/" turns into R's integer division between two integer literals, where the result is certain:
  // 7 / 2 is 3 in Go, while R's "/" gives 3.5. "x / y" stays because the text does not show the
  // types, and so do 7.0 and 1e3. Python's "/" is a true division and stays. Zero-based indexes
  // move up by one, folded for a literal ("v[0]" to "v[1]") and spelt out for a name ("xs[(i) +
  // 1]"); R and Julia already count from one.
  const Case cases[] = {
      // r: "^" becomes "**"; one-based indexes stay.
      {"r", "x^2 + a[i];", "x**2 + a[i]"},
      {"r", "((TRUE))", "TRUE"},
      {"r", "x %/% 2", "x %/% 2"},
      // R's own operators are left alone.
      {"r", "x %% 2 + a %in% b + m %*% n + y %o% z", "x %% 2 + a %in% b + m %*% n + y %o% z"},
      // go: integer division of literals, nil, slice literal, zero-based index.
      {"go", "7 / 2", "7 %/% 2"},
      {"go", "x / y + 7 / 2", "x / y + 7 %/% 2"},
      {"go", "\xC3\xA9\xC3\xA9 + 7 / 2", "\xC3\xA9\xC3\xA9 + 7 %/% 2"},
      {"go", "7.0 / 2", "7.0 / 2"},
      {"go", "1e3 / 2", "1e3 / 2"},
      {"go", "p == nil", "p == NULL"},
      {"go", "[]int{1, 2}", "c(1, 2)"},
      {"go", "xs[i]", "xs[(i) + 1]"},
      // rust
      {"rust", "vec![1, 2]", "c(1, 2)"},
      {"rust", "v[0] / 4", "v[1] / 4"},
      {"rust", "9 / 4", "9 %/% 4"},
      // cpp and c: casts removed.
      {"cpp", "(double)a / b", "a / b"},
      {"cpp", "true && false", "TRUE && FALSE"},
      {"c", "(int)x + (float)y", "x + y"},
      {"c", "a[0] = NULL", "a[1] = NULL"},
      // python
      {"python", "True and not x", "TRUE && ! x"},
      {"python", "x is None", "x is NULL"},
      {"python", "NoneType", "NoneType"},
      {"python", "NONE", "NULL"},
      {"python", "a // b % c", "a %/% b %% c"},
      {"python", "[1, 2]", "c(1, 2)"},
      {"python", "a[0]", "a[1]"},
      {"python", "lambda x, y: x + y", "function(x, y) { return(x + y) }"},
      {"python", "lambda: 0", "function() { return(0) }"},
      {"python", "lambda x,: x", "lambda x,: x"},
      {"python", "\"a and true or b\" + 'x // y'", "\"a and true or b\" + 'x // y'"},
      {"python", "7 / 2", "7 / 2"},
      // zig: casts and truncating division builtin.
      {"zig", "@divTrunc(7, 2)", "7 %/% 2"},
      {"zig", "@divTrunc(a, 2)", "@divTrunc(a, 2)"},
      {"zig", "@as(i32, x) + 1", "x + 1"},
      {"zig", "@intCast(@as(u8, y))", "y"},
      {"zig", "7 / 2", "7 / 2"},
      // julia: one-based, "div" infix.
      {"julia", "a div b", "a %/% b"},
      {"julia", "a[i] == nothing", "a[i] == nothing"},
      // nim
      {"nim", "a and b or c", "a && b || c"},
      {"nim", "x == nil", "x == NULL"},
      // csharp
      {"csharp", "(int)x / 2", "x / 2"},
      {"csharp", "8 / 2 == 4", "8 %/% 2 == 4"},
      {"csharp", "flag == false;", "flag == FALSE"},
      // java
      {"java", "arr[0] + 1", "arr[1] + 1"},
      {"java", "s == null", "s == NULL"},
      // kotlin
      {"kotlin", "listOf(1, 2)", "c(1, 2)"},
      {"kotlin", "intArrayOf(3)", "c(3)"},
      {"kotlin", "9 / 3", "9 %/% 3"},
      // swift
      {"swift", "arrayOf(x)", "c(x)"},
      {"swift", "x == nil", "x == NULL"},
      {"swift", "6 / 4", "6 %/% 4"},
      // A single "%" is the remainder, R's "%%"; the "%/%" of "div" and of an
      // integer division is not doubled.
      {"c", "a % b", "a %% b"},
      {"c", "a%b", "a%%b"},
      {"c", "(i + 1) % n == 0", "(i + 1) %% n == 0"},
      {"java", "x % 2 == 0 && y % 3 != 0", "x %% 2 == 0 && y %% 3 != 0"},
      {"go", "7 / 2 % 3", "7 %/% 2 %% 3"},
      {"julia", "a div b % c", "a %/% b %% c"},
      {"rust", "v[0] % 4", "v[1] %% 4"},
      {"zig", "@as(i32, n) % 2 == 0", "n %% 2 == 0"},
      {"kotlin", "n % 10", "n %% 10"},
      {"python", "a % b", "a %% b"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Norm(c.source, c.expr), c.want) << c.source << ": " << c.expr;
  }
}

// Quoted text has to survive unchanged while the same characters outside are rewritten: in the
// printf case the "%%" inside the format stays as it is, and the "%" of "p % 100" is doubled. What
// starts a comment depends on the language, since "//" is integer division in Python.
TEST(NormalizeExpression, StringsAreShielded) {
  EXPECT_EQ(Norm("go", "\"true / 2 nil\" + 'x'"), "\"true / 2 nil\" + 'x'");
  EXPECT_EQ(Norm("r", "paste(\"a^b\", x^2)"), "paste(\"a^b\", x**2)");
  EXPECT_EQ(Norm("python", "f(\"%d\" % x)"), "f(\"%d\" %% x)");
  EXPECT_EQ(Norm("c", "printf(\"%d%%\\n\", p % 100)"), "printf(\"%d%%\\n\", p %% 100)");
  EXPECT_EQ(Norm("go", "fmt.Sprintf(\"%d\", n % 2)"), "fmt.Sprintf(\"%d\", n %% 2)");
  // A comment is dropped.
  EXPECT_EQ(Norm("go", "a + b // sum"), "a + b");
}

// The match ignores case but needs a whole word, so "True" is replaced while "TRUE_x" is kept.
TEST(TextHelpers, ReplaceWord) {
  EXPECT_EQ(replaceWord("true || TRUE_x || True", "true", "TRUE"), "TRUE || TRUE_x || TRUE");
  EXPECT_EQ(replaceWord("'true' true \"it's true\"", "true", "T"), "'true' T \"it's true\"");
  // A digit belongs to a word that began with a letter, so "x2true" is one word; a leading digit
  // starts a number, and the word after it stands alone.
  EXPECT_EQ(replaceWord("x2true 2true", "true", "T"), "x2true 2T");
  // The two bytes are one UTF-8 encoded letter, which joins the word next to it on either side.
  EXPECT_EQ(replaceWord("\xC3\xA9true true\xC3\xA9 true", "true", "T"), "\xC3\xA9true true\xC3\xA9 T");
  EXPECT_EQ(replaceWord("'a\\'true' true", "true", "T"), "'a\\'true' T");
}

// Pieces keep their blanks, so callers that need bare names have to trim. Quotes with escapes and
// all three kinds of brackets hide separators; the backtick does not count as a quote. Empty text
// gives one empty piece and not an empty list.
TEST(TextHelpers, SplitTopLevel) {
  using V = std::vector<std::string>;
  EXPECT_EQ(splitTopLevel("", U','), V{""});
  EXPECT_EQ(splitTopLevel("a, f(b, c), [d, e], {f, g}", U','), (V{"a", " f(b, c)", " [d, e]", " {f, g}"}));
  EXPECT_EQ(splitTopLevel("'a,b', \"c,\\\"d\", e", U','), (V{"'a,b'", " \"c,\\\"d\"", " e"}));
  EXPECT_EQ(splitTopLevel("`a,b`", U','), (V{"`a", "b`"}));
  // Depth may go below 0: a separator there does not split.
  EXPECT_EQ(splitTopLevel("a), b", U','), V{"a), b"});
  EXPECT_EQ(splitTopLevel("x:y:z", U':'), (V{"x", "y", "z"}));
}

TEST(TextHelpers, TrimOuterCallAndCollections) {
  // One pair is taken off per call, and it has to enclose the whole text. In "(a) + (b)" the first
  // bracket closes before the end, so nothing is removed. A bracket inside a string is not
  // counted.
  EXPECT_EQ(trimOuterCall("  ((a + b))  "), "(a + b)");
  EXPECT_EQ(trimOuterCall("(a) + (b)"), "(a) + (b)");
  EXPECT_EQ(trimOuterCall("(\")\")"), "\")\"");
  // What stands before the constructor is dropped, here the whole "xs := ".
  EXPECT_EQ(normalizeCollection("xs := []int{1, 2}"), "c(1, 2)");
  EXPECT_EQ(normalizeCollection("vec![1, 2]"), "c(1, 2)");
  EXPECT_EQ(normalizeCollection("f(listOf(1, 2))"), "c(1, 2))");
  EXPECT_EQ(normalizeCollection("{}"), "c()");
  EXPECT_EQ(normalizeCollection("a + b"), "a + b");
}

// A text that does not fit the expected form comes back unchanged instead of failing: an unclosed
// @as, or a lambda with no body, a second colon or parameters without a comma. Nested casts are
// peeled too, and the value of @as is what follows the first top-level comma, so f(x, y) stays
// whole.
TEST(TextHelpers, StripZigCastsAndLambda) {
  EXPECT_EQ(stripZigCasts("@as(f64, @intCast(i)) * 2"), "i * 2");
  EXPECT_EQ(stripZigCasts("@intCast(n)"), "n");
  EXPECT_EQ(stripZigCasts("@as(u8, f(x, y))"), "f(x, y)");
  EXPECT_EQ(stripZigCasts("@as(u8, x"), "@as(u8, x");
  EXPECT_EQ(normalizePythonLambda("lambda x: x * 2"), "function(x) { return(x * 2) }");
  EXPECT_EQ(normalizePythonLambda("lambdax: 1"), "lambdax: 1");
  EXPECT_EQ(normalizePythonLambda("lambda x:"), "lambda x:");
  EXPECT_EQ(normalizePythonLambda("lambda x: y: z"), "lambda x: y: z");
  EXPECT_EQ(normalizePythonLambda("lambda x y: 1"), "lambda x y: 1");
  EXPECT_EQ(normalizePythonLambda("lambda"), "lambda");
  EXPECT_EQ(normalizePythonLambda("f(x)"), "f(x)");
}

}  // namespace
}  // namespace qm::matrixir
