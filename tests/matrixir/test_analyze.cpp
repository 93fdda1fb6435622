// Expression analysis, feature projection, grammar profiles and action semantics.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "matrixir/analyze.h"

namespace qm::matrixir {
namespace {

// Lists the positions of the non-zero entries in rising order, so an expected set has to name its
// constants in that order. The size of a weight is lost, and a negative one counts as set.
std::vector<int> Ones(const Vector& v) {
  std::vector<int> out;
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (v[i] != 0) out.push_back(static_cast<int>(i));
  }
  return out;
}

TEST(AnalyzeExpression, Cases) {
  struct Case {
    std::string source;
    std::string text;
    std::vector<int> want;
  };
  // The sets come from the text and not from a parse: "%/%" inside quotes still sets integer
  // division, nilpotent sets null through its beginning, and a = b is a binding while a=b without
  // blanks is not. The same text can differ by language, as a // b does for python and go.
  const Case cases[] = {
      {"r", "", {SemExpression}},
      {"r", "x <- c(1, 2)",
       {SemExpression, SemNumber, SemBinary, SemCall, SemArithmetic, SemComparison, SemBinding, SemGrouping}},
      {"python", "print(\"it is true\")", {SemExpression, SemString, SemCall, SemStringKeyword, SemGrouping}},
      {"python", "a // b", {SemExpression, SemBinary, SemDivision, SemIntegerDivision}},
      {"go", "a // b", {SemExpression, SemBinary, SemDivision}},
      {"go", "\"%/%\"", {SemExpression, SemString, SemIntegerDivision}},
      {"r", "\"NA\"", {SemExpression, SemString, SemNull}},
      {"r", "NAME", {SemExpression, SemNull}},
      {"r", "na", {SemExpression}},
      {"r", "\"nil\"", {SemExpression, SemString}},
      {"r", "nilpotent", {SemExpression, SemNull}},
      {"r", "a == b", {SemExpression, SemBinary, SemComparison}},
      {"r", "a = b", {SemExpression, SemBinary, SemComparison, SemBinding}},
      {"r", "a=b", {SemExpression, SemBinary, SemComparison}},
      {"r", "namespaces", {SemExpression}},
      {"r", "interface", {SemExpression, SemObject}},
      {"r", "x\ny", {SemExpression, SemMultiline}},
      {"r", "a && b", {SemExpression, SemBinary, SemLogical, SemShortCircuit}},
      {"r", "a and b", {SemExpression, SemShortCircuit}},
      {"r", "a div b", {SemExpression, SemIntegerDivision}},
      {"r", "x[1]", {SemExpression, SemNumber, SemIndex}},
      {"r", "if TRUE", {SemExpression, SemBoolean, SemIf}},
      // The function keywords are the language's own.
      {"python", "def f: pass", {SemExpression, SemFunction, SemScope}},
      {"r", "def f: pass", {SemExpression}},
      {"julia", "function", {SemExpression, SemFunction, SemScope}},
      {"python", "fn(v) + func(v)", {SemExpression, SemBinary, SemCall, SemArithmetic, SemGrouping}},
      {"rust", "fn f()", {SemExpression, SemCall, SemFunction, SemScope, SemGrouping}},
      {"kotlin", "fun f()", {SemExpression, SemCall, SemFunction, SemScope, SemGrouping}},
      // repeat is a loop keyword in R and Swift only.
      {"r", "repeat", {SemExpression, SemWhile}},
      {"swift", "repeat", {SemExpression, SemWhile}},
      {"python", "repeat", {SemExpression}},
      {"kotlin", "while", {SemExpression, SemWhile}},
      {"r", "\"# x\" 'a\\'b' // c", {SemExpression, SemString, SemBinary, SemDivision, SemStringComment}},
      {"r", "`for` x", {SemExpression, SemString}},
      {"r", "async thread await try import eval",
       {SemExpression, SemException, SemModule, SemConcurrency, SemReflection}},
      // A word glued to a non-ASCII letter still splits there.
      {"r", "\xC3\xA9if", {SemExpression, SemIf}},
      // An unterminated string keeps the quote open to the end.
      {"r", "\"abc (", {SemExpression, SemString}},
  };
  for (const auto& c : cases) {
    Vector v = AnalyzeExpression(c.source, c.text);
    // The size is checked apart from the set, since Ones would not show a vector that is too short
    // or too long.
    EXPECT_EQ(v.size(), 48u);
    EXPECT_EQ(Ones(v), c.want) << c.source << ": " << c.text;
  }
}

TEST(FeatureRequirements, Cases) {
  // The empty text sets SemExpression alone, and that entry leads to no feature, so the result has
  // its full 32 entries and none set.
  Vector empty = FeatureRequirements(AnalyzeExpression("r", "")).value();
  EXPECT_EQ(empty.size(), 32u);
  EXPECT_TRUE(Ones(empty).empty());

  Vector f = FeatureRequirements(AnalyzeExpression("r", "x <- c(1, 2)")).value();
  EXPECT_EQ(Ones(f), (std::vector<int>{MustFeatureIndex("arithmetic"), MustFeatureIndex("binding"),
                                       MustFeatureIndex("comparison"), MustFeatureIndex("grouping")}));

  // SemLogical by itself asks for no feature, which shows that an empty result is not limited to
  // empty input.
  Vector logical = FeatureRequirements(Basis(48, SemLogical)).value();
  EXPECT_TRUE(Ones(logical).empty());

  // A weight of -0.5 still marks its feature, because the result is tested for being non-zero and
  // not for being positive.
  Vector weights(48);
  weights.Set(SemReassignment, -0.5);
  EXPECT_EQ(Ones(FeatureRequirements(weights).value()), (std::vector<int>{MustFeatureIndex("reassignment")}));

  // The input is taken as a row: 1x47 cannot meet the 48 rows of the 48x32 projection, and the
  // message of the product comes through unchanged.
  auto bad = FeatureRequirements(Vector(47));
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().Text(), "matrix product dimension mismatch: 1x47 times 48x32");
}

TEST(GrammarProfile, Cases) {
  EXPECT_EQ(GrammarProfile("python").value().values(), (std::vector<double>{0, 1, 0, 1, 1, 0, 0, 0, 0, 1}));
  EXPECT_EQ(GrammarProfile("nim").value().values(), (std::vector<double>{0, 1, 0, 0, 1, 0, 0, 0, 0, 0}));
  // The name is accepted with a capital letter and a trailing blank, so it is trimmed and lowered
  // before the lookup.
  EXPECT_EQ(GrammarProfile("Julia ").value().values(), (std::vector<double>{0, 0, 1, 0, 1, 0, 0, 1, 0, 0}));
  EXPECT_EQ(GrammarProfile("go").value().values(), (std::vector<double>{1, 0, 0, 1, 1, 1, 1, 0, 1, 0}));
  EXPECT_EQ(GrammarProfile("zig").value().values(), (std::vector<double>{1, 0, 0, 1, 1, 1, 1, 0, 0, 1}));
  EXPECT_EQ(GrammarProfile("kotlin").value().values(), (std::vector<double>{1, 0, 0, 0, 1, 1, 1, 0, 1, 0}));
  EXPECT_EQ(GrammarProfile("swift").value().values(), (std::vector<double>{1, 0, 0, 0, 1, 1, 0, 0, 1, 0}));
  EXPECT_EQ(GrammarProfile("r").value().values(), (std::vector<double>{1, 0, 0, 0, 1, 0, 0, 1, 0, 0}));
  auto bad = GrammarProfile("cobol \"85\"");
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().Text(), "unknown matrix language \"cobol \\\"85\\\"\"");

  Matrix m = GrammarProfileMatrix();
  EXPECT_EQ(m.Rows, 13);
  EXPECT_EQ(m.Cols, 10);
  // These five languages share the profile of go, so changing one of these rows alone breaks the
  // test.
  for (const char* lang : {"cpp", "c", "csharp", "java", "rust"}) {
    EXPECT_EQ(GrammarProfile(lang).value(), GrammarProfile("go").value()) << lang;
  }
}

TEST(ActionSemantic, Cases) {
  EXPECT_EQ(Ones(ActionSemantic(Basis(18, ActionPrint)).value()), (std::vector<int>{SemPrint, SemIO, SemEffect}));
  EXPECT_EQ(Ones(ActionSemantic(Basis(18, ActionElse)).value()), (std::vector<int>{SemIf}));
  EXPECT_TRUE(Ones(ActionSemantic(Basis(18, ActionSkip)).value()).empty());
  EXPECT_EQ(ActionSemantic(Basis(18, ActionSkip)).value().size(), 48u);

  // A weight of 0.5 comes out as exactly 1: the product is turned into flags afterwards.
  Vector half(18);
  half.Set(ActionAssign, 0.5);
  Vector s = ActionSemantic(half).value();
  EXPECT_EQ(s[SemAssign], 1);
  EXPECT_EQ(s[SemBinding], 1);

  // If and else both lead to SemIf, so 1 and -1 cancel to 0 before flags are made, and no flag is
  // set.
  Vector cancel(18);
  cancel.Set(ActionIf, 1);
  cancel.Set(ActionElse, -1);
  EXPECT_EQ(ActionSemantic(cancel).value()[SemIf], 0);

  // The size is checked before the product, so the error speaks of the action vector and not of a
  // matrix mismatch as in FeatureRequirements.
  auto bad = ActionSemantic(Vector(17));
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().Text(), "action vector has 17 dimensions, want 18");
}

}  // namespace
}  // namespace qm::matrixir
