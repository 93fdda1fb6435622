// The fixed vector spaces, name lookups and projection matrices.
#include <gtest/gtest.h>

#include <string>

#include "matrixir/spaces.h"

namespace qm::matrixir {
namespace {

std::string FaultText(const std::function<void()>& f) {
  try {
    f();
  } catch (const FaultException& e) {
    return e.what();
  }
  return "";
}

TEST(Spaces, Sizes) {
  EXPECT_EQ(Languages.size(), 13u);
  EXPECT_EQ(Features.size(), 32u);
  EXPECT_EQ(SemanticDimensions, 48);
  EXPECT_EQ(SemUnknown, 47);
  EXPECT_EQ(LexicalAxes, 30);
  EXPECT_EQ(LexComment, 29);
  EXPECT_EQ(ActionDimensions, 18);
  EXPECT_EQ(ActionNames[ActionReflection], "reflection");
  EXPECT_EQ(TokenClassCount, 7);
  EXPECT_EQ(TokenComment, 6);
  EXPECT_EQ(RelationCount, 5);
  EXPECT_EQ(Effect, 4);
  EXPECT_EQ(StatementClasses, 4);
  EXPECT_EQ(StatementExpression, 3);
}

TEST(Spaces, LanguageIndex) {
  struct Case {
    std::string name;
    int index;
    bool found;
  };
  const Case cases[] = {
      {" python ", 5, true}, {"PYTHON", 5, true}, {"r", 0, true},   {"swift", 12, true},
      {"\tCsharp\n", 9, true}, {"", -1, false},   {"py", -1, false}, {"c++", -1, false},
  };
  for (const auto& c : cases) {
    IndexLookup got = LanguageIndex(c.name);
    EXPECT_EQ(got.index, c.index) << c.name;
    EXPECT_EQ(got.found, c.found) << c.name;
  }
}

TEST(Spaces, FeatureIndex) {
  EXPECT_EQ(MustFeatureIndex("scope"), 16);
  EXPECT_EQ(MustFeatureIndex("serialization"), 31);
  IndexLookup capital = FeatureIndex("Scope");
  EXPECT_EQ(capital.index, -1);
  EXPECT_FALSE(capital.found);
  EXPECT_EQ(FaultText([] { MustFeatureIndex("Scope"); }), "unknown matrix feature Scope");
}

TEST(Spaces, Basis) {
  Vector v = Basis(5, 2);
  EXPECT_EQ(v.values(), (std::vector<double>{0, 0, 1, 0, 0}));
  EXPECT_NE(FaultText([] { Basis(3, 3); }), "");
  EXPECT_NE(FaultText([] { Basis(3, -1); }), "");
}

TEST(Spaces, SemanticFeatureProjectionHasOneOnePerColumn) {
  Matrix m = SemanticFeatureProjection();
  ASSERT_EQ(m.Rows, 48);
  ASSERT_EQ(m.Cols, 32);
  for (int f = 0; f < 32; ++f) {
    int ones = 0;
    for (int s = 0; s < 48; ++s) ones += m.At(s, f) == 1 ? 1 : 0;
    EXPECT_EQ(ones, 1) << Features[f];
  }
  for (int s : {SemProgram, SemString, SemUnary, SemBinary, SemCall, SemLogical, SemIO, SemEffect, SemUnknown}) {
    for (int f = 0; f < 32; ++f) EXPECT_EQ(m.At(s, f), 0) << s;
  }
  EXPECT_EQ(m.At(SemBoolean, MustFeatureIndex("boolean")), 1);
  EXPECT_EQ(m.At(SemGrouping, MustFeatureIndex("grouping")), 1);
  EXPECT_EQ(m.At(SemNull, MustFeatureIndex("null_na")), 1);
}

TEST(Spaces, LexicalAndActionProjections) {
  Matrix lex = LexicalRuleMatrix();
  ASSERT_EQ(lex.Rows, 30);
  ASSERT_EQ(lex.Cols, 48);
  for (int s = 0; s < 48; ++s) EXPECT_EQ(lex.At(LexComment, s), 0);
  for (int s : {SemPrint, SemIO, SemEffect}) EXPECT_EQ(lex.At(LexPrint, s), 1);
  for (int s : {SemBinary, SemArithmetic}) EXPECT_EQ(lex.At(LexArithmetic, s), 1);
  for (int s : {SemFunction, SemScope}) EXPECT_EQ(lex.At(LexFunction, s), 1);
  double total = 0;
  for (double d : lex.Data) total += d;
  EXPECT_EQ(total, 37);

  Matrix act = ActionSemanticProjection();
  ASSERT_EQ(act.Rows, 18);
  ASSERT_EQ(act.Cols, 48);
  for (int s = 0; s < 48; ++s) EXPECT_EQ(act.At(ActionSkip, s), 0);
  EXPECT_EQ(act.At(ActionElse, SemIf), 1);
  EXPECT_EQ(act.At(ActionAssign, SemBinding), 1);
  EXPECT_EQ(act.At(ActionExpression, SemExpression), 1);
}

TEST(Spaces, BuildersDoNotShareStorage) {
  Matrix a = LexicalRuleMatrix();
  Matrix b = LexicalRuleMatrix();
  a.Set(0, 0, 5);
  EXPECT_EQ(b.At(0, 0), 0);
  EXPECT_NE(a.Data.data(), b.Data.data());
}

TEST(Vector, ValueSemantics) {
  Vector never;
  EXPECT_FALSE(never.is_set());
  Vector empty(std::vector<double>{});
  EXPECT_TRUE(empty.is_set());
  EXPECT_TRUE(empty.empty());
  EXPECT_FALSE(never == empty);

  Vector a(3);
  Vector b = a;
  b.Set(1, 2);
  EXPECT_EQ(a[1], 0);
  EXPECT_EQ(b[1], 2);
  EXPECT_NE(FaultText([&] { a.Set(3, 1); }), "");

  // Table storage is shared by copies and never written in place.
  static const std::vector<double> table = {1, 2, 3};
  Vector t = Vector::OfTable(table);
  Vector u = t;
  u.Set(0, 9);
  EXPECT_EQ(table[0], 1);
  EXPECT_EQ(t[0], 1);
  EXPECT_EQ(u[0], 9);
  EXPECT_EQ(t.data(), table.data());
  EXPECT_NE(FaultText([&] { (void)a[3]; }), "");
}

}  // namespace
}  // namespace qm::matrixir
