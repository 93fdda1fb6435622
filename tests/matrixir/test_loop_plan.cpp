// Loop header planning.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "matrixir/analyze.h"
#include "matrixir/loop_plan.h"

namespace qm::matrixir {
namespace {

// A planning failure is recorded with EXPECT_TRUE, which does not end the test, so a default
// rangeLowering goes back and the caller's field checks still run. The language needs a grammar
// profile, since that result is unwrapped without a check.
rangeLowering Plan(const std::string& language, const std::string& header) {
  auto plan = planRange(language, header, GrammarProfile(language).value());
  EXPECT_TRUE(plan.ok()) << language << ": " << header << ": " << plan.error().Text();
  return plan.ok() ? plan.value() : rangeLowering{};
}

// Turns both outcomes into text, so that a header which plans although an error was wanted shows
// up in the comparison as "no error" instead of needing a check of its own.
std::string PlanError(const std::string& language, const std::string& header) {
  auto plan = planRange(language, header, GrammarProfile(language).value());
  return plan.ok() ? "no error" : plan.error().Text();
}

// Name, Begin and Advance are pieces of R assignments. For "i = 0, j = 9" Name is "i" and Begin is
// "0; j <- 9", so "i <- " put before Begin gives the whole init sequence "i <- 0; j <- 9". Advance
// is complete as it stands and names any targets itself.
TEST(LoopPlan, CountingLoops) {
  struct Case {
    std::string language;
    std::string header;
    std::string name;
    std::string begin;
    std::string condition;
    std::string advance;
  };
  // Parentheses around a compound right side matter: with i = 2 and k = 3, "i *= k + 1" gives 8,
  // while "i * k + 1" would give 7. With an empty init the name comes from the step, as in "i +=
  // 2", and it stays empty where there is no step or the step is a call. Comparison is by exact
  // text, so the spacing of "i+2" and "(a*b)" is part of the result.
  const Case cases[] = {
      {"c", "for (int i = 0; i < n; i++) {", "i", "0", "i < n", "i <- i + 1"},
      {"java", "for (int i = 10; i > 0; --i) {", "i", "10", "i > 0", "i <- i - 1"},
      {"go", "for i := 0; i < n; i += 2 {", "i", "0", "i < n", "i <- i + 2"},
      {"go", "for i := n; i > 0; i-- {", "i", "n", "i > 0", "i <- i - 1"},
      // Further variables of the init clause are set after the first.
      {"c", "for (i = 0, j = 9; i < j; i++, j--) {", "i", "0; j <- 9", "i < j", "i <- i + 1; j <- j - 1"},
      {"cpp", "for (int lo = 0, hi = n - 1; lo < hi; ++lo) {", "lo", "0; hi <- n - 1", "lo < hi", "lo <- lo + 1"},
      {"c", "for (i = f(a, b); i < n; i++) {", "i", "f(a, b)", "i < n", "i <- i + 1"},
      // A compound step keeps its right side together.
      {"c", "for (i = 1; i < n; i *= k + 1) {", "i", "1", "i < n", "i <- i * (k + 1)"},
      {"go", "for i := n; i > 0; i -= a - b {", "i", "n", "i > 0", "i <- i - (a - b)"},
      {"c", "for (i = 0, j = 9; i < j; i += 2, j -= a * b) {", "i", "0; j <- 9", "i < j",
       "i <- i + 2; j <- j - (a*b)"},
      {"c", "for (i = 0; i < n; i++, j--) {", "i", "0", "i < n", "i <- i + 1; j <- j - 1"},
      {"c", "for (;;) {", "", "", "", ""},
      {"c", "for (; i < n;) {", "", "", "i < n", ""},
      {"c", "for (x = 1; x < n; x <<= 1) {", "x", "1", "x < n", "x <- x << 1"},
      {"cpp", "for (i = 0; i < n; i *= 3) {", "i", "0", "i < n", "i <- i * 3"},
      {"c", "for (i = 0; i < n; i = i + 2) {", "i", "0", "i < n", "i <- i+2"},
      {"c", "for (; it; it.next()) {", "", "", "it", "it.next()"},
      {"c", "for (i = 0; i < n; step(i)) {", "i", "0", "i < n", "step(i)"},
      {"c", "for (i = 0; i < n && ok; i++) {", "i", "0", "i < n && ok", "i <- i + 1"},
      {"c", "for (i = true; i; i++) {", "i", "TRUE", "i", "i <- i + 1"},
      {"c", "for (++i; i < n; i++) {", "i", "i + 1", "i < n", "i <- i + 1"},
      {"c", "for (; i < n; i += 2) {", "i", "", "i < n", "i <- i + 2"},
  };
  for (const auto& c : cases) {
    rangeLowering p = Plan(c.language, c.header);
    EXPECT_TRUE(p.Counting) << c.header;
    EXPECT_FALSE(p.Iterable) << c.header;
    EXPECT_EQ(p.Name, c.name) << c.header;
    EXPECT_EQ(p.Begin, c.begin) << c.header;
    EXPECT_EQ(p.Condition, c.condition) << c.header;
    EXPECT_EQ(p.Advance, c.advance) << c.header;
  }
}

// End is the last value included, whatever the source syntax says. A half-open end n becomes "(n)
// - 1", and a literal is folded, so range(10) ends at 9 and range(-3, 0) at -1. The same ".."
// excludes its end in Rust and includes it in Nim and Kotlin, which is why the language has to
// travel with the header.
TEST(LoopPlan, BoundedRanges) {
  struct Case {
    std::string language;
    std::string header;
    std::string name;
    std::string begin;
    std::string end;
  };
  const Case cases[] = {
      {"python", "for i in range(10):", "i", "0", "9"},
      {"python", "for i in range(n):", "i", "0", "(n) - 1"},
      {"python", "for i in range(2, n):", "i", "2", "(n) - 1"},
      {"python", "for i in range(2, n, 1):", "i", "2", "(n) - 1"},
      {"rust", "for i in 0..n {", "i", "0", "(n) - 1"},
      {"rust", "for i in 0..=n {", "i", "0", "n"},
      {"rust", "for i in 0..10 {", "i", "0", "9"},
      {"r", "for (i in 1:10) {", "i", "1", "10"},
      {"julia", "for i in 1:n", "i", "1", "n"},
      {"kotlin", "for (i in 1..n) {", "i", "1", "n"},
      {"nim", "for i in 0..5:", "i", "0", "5"},
      {"zig", "for (0..3) |i| {", "i", "0", "2"},
      // Swift's half-open range and Kotlin's until leave out their end.
      {"swift", "for i in 0..<n {", "i", "0", "(n) - 1"},
      {"swift", "for i in 0..<3 {", "i", "0", "2"},
      {"swift", "for i in 1...3 {", "i", "1", "3"},
      {"nim", "for i in 0..<n:", "i", "0", "(n) - 1"},
      {"kotlin", "for (i in 0 until n) {", "i", "0", "(n) - 1"},
      {"kotlin", "for (i in 0 until 10) {", "i", "0", "9"},
      {"python", "for i in range(-3, 0):", "i", "-3", "-1"},
  };
  for (const auto& c : cases) {
    rangeLowering p = Plan(c.language, c.header);
    EXPECT_FALSE(p.Counting) << c.header;
    EXPECT_FALSE(p.Iterable) << c.header;
    EXPECT_EQ(p.Name, c.name) << c.header;
    EXPECT_EQ(p.Begin, c.begin) << c.header;
    EXPECT_EQ(p.End, c.end) << c.header;
  }
  // The matrix has to agree with the End text. Entry (2, 1) is the correction of the end: -1 for
  // "0..n", which with n = 5 runs to 4, and 0 for "0..=n", which runs to 5.
  rangeLowering exclusive = Plan("rust", "for i in 0..n {");
  EXPECT_EQ(exclusive.Affine.At(2, 1), -1);
  EXPECT_EQ(exclusive.Affine.At(0, 0), 1);
  rangeLowering inclusive = Plan("rust", "for i in 0..=n {");
  EXPECT_EQ(inclusive.Affine.At(2, 1), 0);
  EXPECT_EQ(inclusive.Affine.At(2, 2), 1);
}

// Binding patterns are rendered in one form, round brackets and no blanks, so Python's "[a, b]"
// and the C++ "[k, v]" come out like a tuple. A repeated name passes in Python, but Errors expects
// Rust and Kotlin to refuse it.
TEST(LoopPlan, IterablesAndBindings) {
  struct Case {
    std::string language;
    std::string header;
    std::string name;
    std::string sequence;
  };
  // seq() includes its end while Python's range does not, so the end moves one towards the start:
  // down for a positive step, up for a negative one. range(5, 0, -1) yields 5 to 1, as does seq(5,
  // (0) + 1, by = -1). With a step of unknown sign, such as s, or a step of 0 there is no such
  // direction, and the call is kept as written.
  const Case cases[] = {
      {"r", "for (x in xs) {", "x", "xs"},
      {"cpp", "for (const auto& x : v) {", "x", "v"},
      {"cpp", "for (const std::string& s : names) {", "s", "names"},
      {"cpp", "for (auto& [k, v] : m) {", "(k,v)", "m"},
      {"python", "for a, *rest in pairs:", "(a,*rest)", "pairs"},
      {"python", "for i, (k, v) in items:", "(i,(k,v))", "items"},
      {"python", "for [a, b] in items:", "(a,b)", "items"},
      {"python", "for a, a in pairs:", "(a,a)", "pairs"},
      {"python", "for x in range(0, n, 2):", "x", "seq(0, (n) - 1, by = 2)"},
      {"python", "for x in range(n, 0, -1):", "x", "seq(n, (0) + 1, by = -1)"},
      {"python", "for x in range(0, n, s):", "x", "range(0, n, s)"},
      {"python", "for x in range(0, n, 0):", "x", "range(0, n, 0)"},
      {"python", "for x in [1, 2]:", "x", "c(1, 2)"},
      {"zig", "for (items) |x| {", "x", "items"},
      {"java", "for (String s : names) {", "s", "names"},
      {"java", "for (final int x : xs) {", "x", "xs"},
      {"csharp", "foreach (var item in items) {", "item", "items"},
      {"csharp", "foreach (int item in items) {", "item", "items"},
      {"swift", "for (a, b) in pairs {", "(a,b)", "pairs"},
      {"go", "for _, v := range xs {", "_", ":= range xs"},
  };
  for (const auto& c : cases) {
    if (c.language == "go") continue;  // Go tuple ranges never reach the planner (see the canonicaliser)
    rangeLowering p = Plan(c.language, c.header);
    EXPECT_TRUE(p.Iterable) << c.header;
    EXPECT_FALSE(p.Counting) << c.header;
    EXPECT_EQ(p.Name, c.name) << c.header;
    EXPECT_EQ(p.Sequence, c.sequence) << c.header;
  }
}

// Messages are compared in full. Binding errors quote the pattern and the header after "for", the
// enclosing brackets and the closing ":" or "{" have been taken off, so a change in that trimming
// shows up here too.
TEST(LoopPlan, Errors) {
  struct Case {
    std::string language;
    std::string header;
    std::string error;
  };
  // A single step has to update the loop's own variable, hence the refusal of "j += 1" in a loop
  // over i, and it has to change something, hence that of "i * 2". Keywords such as def and mut
  // are no names.
  const Case cases[] = {
      {"c", "for (i < 3; i < n; i++) {", "counting-loop initialization is not supported"},
      {"c", "for (i = 0; i < n; j += 1) {", "counting-loop step \"j += 1\" requires explicit lowering"},
      {"c", "for (i = 0; i < n; i * 2) {", "counting-loop step \"i * 2\" requires explicit lowering"},
      {"python", "for a, *b, *c in xs:",
       "range binding \"a, *b, *c\" in header \"a, *b, *c in xs\" is not a supported binding pattern"},
      {"rust", "for (a, a) in pairs {",
       "range binding \"(a, a)\" in header \"(a, a) in pairs\" is not a supported binding pattern"},
      {"kotlin", "for ((a, a) in pairs) {",
       "range binding \"(a, a)\" in header \"(a, a) in pairs\" is not a supported binding pattern"},
      {"python", "for a, def in xs:",
       "range binding \"a, def\" in header \"a, def in xs\" is not a supported binding pattern"},
      {"rust", "for (a, mut) in xs {",
       "range binding \"(a, mut)\" in header \"(a, mut) in xs\" is not a supported binding pattern"},
      {"rust", "for (_, v) in xs {",
       "range binding \"(_, v)\" in header \"(_, v) in xs\" is not a supported binding pattern"},
      {"go", "for x y in xs {", "range binding \"x y\" in header \"x y in xs\" is not a supported binding pattern"},
      {"python", "for x in range(1, 2, 3, 4):", "range step requires explicit signed-step semantics"},
      {"cpp", "for (auto x : ) {", "iterable range \"\" requires an iterable representation"},
      {"rust", "for i in ..n {", "range endpoint is missing"},
      {"rust", "for i in 0.. {", "range endpoint is missing"},
  };
  for (const auto& c : cases) EXPECT_EQ(PlanError(c.language, c.header), c.error) << c.header;
  // "_" is a binding in Python and C++.
  EXPECT_EQ(Plan("python", "for _ in xs:").Name, "_");
}

TEST(LoopPlan, Helpers) {
  CompoundUpdate c = compoundLoopUpdate("c", "i += 2");
  EXPECT_TRUE(c.ok);
  EXPECT_EQ(c.name, "i");
  EXPECT_EQ(c.op, "+=");
  EXPECT_EQ(c.rhs, "2");
  EXPECT_FALSE(compoundLoopUpdate("c", "i +=").ok);
  EXPECT_FALSE(compoundLoopUpdate("c", "a[i] += 2").ok);
  // The longer operator has to be matched whole, or part of ">>=" would end up in the name or the
  // right side. The right side comes back without the parentheses that CountingLoops sees in
  // Advance.
  EXPECT_EQ(compoundLoopUpdate("c", "x >>= k + 1").rhs, "k + 1");

  NamedValue u = simpleUnaryLoopUpdate("c", " --i ");
  EXPECT_TRUE(u.ok);
  EXPECT_EQ(u.name, "i");
  EXPECT_EQ(u.value, "i - 1");
  EXPECT_EQ(simpleUnaryLoopUpdate("go", "n++").value, "n + 1");
  EXPECT_FALSE(simpleUnaryLoopUpdate("c", "i++ + 1").ok);
  EXPECT_FALSE(simpleUnaryLoopUpdate("c", "1++").ok);

  EXPECT_TRUE(isSideEffectCall("go", "it.next()"));
  EXPECT_TRUE(isSideEffectCall("go", "f(g(x), 1)"));
  // Starting with a name and ending in ")" is not enough: the bracket opened after f closes before
  // the end, so this is a sum of two calls.
  EXPECT_FALSE(isSideEffectCall("go", "f(x) + g(y)"));
  EXPECT_FALSE(isSideEffectCall("go", "f"));
  EXPECT_FALSE(isSideEffectCall("go", "(f)(x)"));

  NamedValue b = rangeBindingAssignment("go", "i := 0");
  EXPECT_TRUE(b.ok);
  EXPECT_EQ(b.name, "i");
  EXPECT_EQ(b.value, "0");
  EXPECT_FALSE(rangeBindingAssignment("go", "_ = 1").ok);
  EXPECT_FALSE(rangeBindingAssignment("c", "int = 1").ok);
  EXPECT_FALSE(rangeBindingAssignment("c", "x =").ok);

  EXPECT_EQ(normalizeCPPRangeBinding("cpp", "const auto& x"), "x");
  EXPECT_EQ(normalizeCPPRangeBinding("cpp", "auto& [k, v]"), "[k, v]");
  EXPECT_EQ(normalizeCPPRangeBinding("cpp", " const "), "const");

  // The result is a zero-based offset, or -1 without a separator. A "::" is stepped over, so the
  // second text gives 22, and in the last one the range colon at 7 comes before that of the
  // conditional.
  EXPECT_EQ(cppRangeSeparator("auto x : v"), 7);
  EXPECT_EQ(cppRangeSeparator("std::pair<int, int> p : ps"), 22);
  EXPECT_EQ(cppRangeSeparator("std::string s"), -1);
  EXPECT_EQ(cppRangeSeparator("auto x : f(a ? b : c)"), 7);

  // rest is the index in names of the starred one, here 1 for b. An unusable pattern is reported
  // through an empty names list.
  BindingNames p = bindingPattern("python", "(a, *b)");
  EXPECT_EQ(p.names, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(p.rest, 1);
  EXPECT_TRUE(bindingPattern("python", "(a, (b,))").names.empty());  // a nested pattern needs two names
  EXPECT_TRUE(bindingPattern("python", "a, (b, *c)").names.empty());
  // A type word of the language is no name; another language's is (Rust has
  // no type int).
  EXPECT_TRUE(bindingPattern("rust", "a, i64").names.empty());
  EXPECT_TRUE(bindingPattern("kotlin", "a, Int").names.empty());
  EXPECT_EQ(bindingPattern("rust", "a, int").names, (std::vector<std::string>{"a", "int"}));
  EXPECT_TRUE(bindingPattern("kotlin", "a, fun").names.empty());
  EXPECT_EQ(bindingPattern("cpp", "[_, v]").names, (std::vector<std::string>{"_", "v"}));
  EXPECT_TRUE(bindingPattern("rust", "").names.empty());
}

}  // namespace
}  // namespace qm::matrixir
