// The fixed vector spaces, name lookups and projection matrices.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "matrixir/spaces.h"
#include "matrixir_test_util.h"

namespace qm::matrixir {
namespace {

using testutil::FaultText;

// Each count is paired with the index of its last entry, which must be one less: 48 and 47 for the
// semantic axes, 30 and 29 for the lexical ones. An entry added at the end without updating the
// other value shows here.
TEST(Spaces, Sizes) {
  EXPECT_EQ(Languages.size(), 13u);
  EXPECT_EQ(Features.size(), 32u);
  EXPECT_EQ(SemanticDimensions, 48);
  EXPECT_EQ(SemUnknown, 47);
  EXPECT_EQ(LexicalAxes, 30);
  EXPECT_EQ(LexComment, 29);
  EXPECT_EQ(ActionDimensions, 18);
  // Links the enum to the name table: if the two drift apart, the last action no longer finds its
  // own name.
  EXPECT_EQ(ActionNames[ActionReflection], "reflection");
  EXPECT_EQ(TokenClassCount, 7);
  EXPECT_EQ(TokenComment, 6);
  EXPECT_EQ(RelationCount, 5);
  EXPECT_EQ(Effect, 4);
  EXPECT_EQ(StatementClasses, 4);
  EXPECT_EQ(StatementExpression, 3);
}

// The position of a name is its index in vectors and matrices, so reordering a list changes the
// meaning of stored numbers even when its size stays the same.
TEST(Spaces, NamesInIndexOrder) {
  const std::vector<std::string_view> languages = {"r",   "go",  "rust",   "cpp",  "c",      "python", "zig",
                                                   "julia", "nim", "csharp", "java", "kotlin", "swift"};
  // Copying into vectors of string_view compares the names by content and in order, and a missing
  // or extra entry fails too.
  EXPECT_EQ(std::vector<std::string_view>(Languages.begin(), Languages.end()), languages);
  const std::vector<std::string_view> features = {
      "arithmetic", "binding",    "reassignment", "division",      "boolean",  "string_comment", "string_keywords",
      "comparison", "multiline",  "grouping",     "if_else",       "while",    "for",            "function",
      "index",      "integer_division", "scope",  "closure",       "named_args", "lazy_eval",    "short_circuit",
      "overflow",   "null_na",    "objects",      "exceptions",    "generics", "ownership",      "modules",
      "concurrency", "ffi",       "reflection",   "serialization"};
  EXPECT_EQ(std::vector<std::string_view>(Features.begin(), Features.end()), features);
  const std::vector<std::string_view> actions = {"skip",     "block",    "assign", "print",  "return",   "expression",
                                                 "if",       "else",     "while",  "for",    "function", "call",
                                                 "index",    "module",   "object", "exception", "concurrency",
                                                 "reflection"};
  EXPECT_EQ(std::vector<std::string_view>(ActionNames.begin(), ActionNames.end()), actions);
}

// Surrounding white space and case are ignored, but there are no aliases: "c++" and "py" are not
// found although "cpp" and "python" are. A miss gives index -1 together with found false, so
// callers must test one of them before indexing.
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

// Feature names are matched exactly, unlike language names, so "Scope" is a miss. FeatureIndex
// reports that in its result, while MustFeatureIndex faults and puts the name as given into the
// message.
TEST(Spaces, FeatureIndex) {
  EXPECT_EQ(MustFeatureIndex("scope"), 16);
  EXPECT_EQ(MustFeatureIndex("serialization"), 31);
  IndexLookup capital = FeatureIndex("Scope");
  EXPECT_EQ(capital.index, -1);
  EXPECT_FALSE(capital.found);
  EXPECT_EQ(FaultText([] { MustFeatureIndex("Scope"); }), "unknown matrix feature Scope");
}

// The first argument is the length and the second the zero-based position of the 1. Position 3 in
// length 3 is the first one past the end and must fault, as must -1.
TEST(Spaces, Basis) {
  Vector v = Basis(5, 2);
  EXPECT_EQ(v.values(), (std::vector<double>{0, 0, 1, 0, 0}));
  EXPECT_NE(FaultText([] { Basis(3, 3); }), "");
  EXPECT_NE(FaultText([] { Basis(3, -1); }), "");
}

TEST(Spaces, SemanticFeatureProjectionHasOneOnePerColumn) {
  Matrix m = SemanticFeatureProjection();
  // The size checks are fatal because the loops below use 48 and 32 as fixed bounds.
  ASSERT_EQ(m.Rows, 48);
  ASSERT_EQ(m.Cols, 32);
  for (int f = 0; f < 32; ++f) {
    int ones = 0;
    // Counts only cells equal to 1. A stray cell with some other value would pass here and is
    // caught by the cell-by-cell table test further down.
    for (int s = 0; s < 48; ++s) ones += m.At(s, f) == 1 ? 1 : 0;
    EXPECT_EQ(ones, 1) << Features[f];
  }
  // These axes have no feature of their own, so their rows must be zero throughout. SemLogical
  // belongs here although SemBoolean does project to a feature.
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
  // Comments carry no meaning, so the comment axis projects onto nothing.
  for (int s = 0; s < 48; ++s) EXPECT_EQ(lex.At(LexComment, s), 0);
  // One lexical axis may reach several semantic ones: a print counts as a print, as input/output
  // and as an effect.
  for (int s : {SemPrint, SemIO, SemEffect}) EXPECT_EQ(lex.At(LexPrint, s), 1);
  for (int s : {SemBinary, SemArithmetic}) EXPECT_EQ(lex.At(LexArithmetic, s), 1);
  for (int s : {SemFunction, SemScope}) EXPECT_EQ(lex.At(LexFunction, s), 1);
  double total = 0;
  for (double d : lex.Data) total += d;
  // Of the 30 lexical axes 29 project somewhere, which gives 29 cells. Print adds two more, and
  // binding, arithmetic, division, comparison, logical and function add one each, so 29 + 8 = 37.
  // The sum is exact because whole numbers this small have exact doubles.
  EXPECT_EQ(total, 37);

  Matrix act = ActionSemanticProjection();
  ASSERT_EQ(act.Rows, 18);
  ASSERT_EQ(act.Cols, 48);
  for (int s = 0; s < 48; ++s) EXPECT_EQ(act.At(ActionSkip, s), 0);
  // Else has no semantic axis of its own and shares the one of "if".
  EXPECT_EQ(act.At(ActionElse, SemIf), 1);
  EXPECT_EQ(act.At(ActionAssign, SemBinding), 1);
  EXPECT_EQ(act.At(ActionExpression, SemExpression), 1);
}

TEST(Spaces, ProjectionsHoldExactlyTheTableCells) {
  // Per semantic axis: the lexical axes and actions projecting onto it and
  // the feature it projects to ("" for none). Every other cell is 0.
  struct Row {
    // Must equal the row's position in the table, which the loop checks. With 48 rows this leaves
    // no room for a missing or repeated axis.
    int axis;
    std::vector<int> lexical;
    std::vector<int> actions;
    const char* feature;
  };
  // The table is turned around compared with the lexical and action matrices: it is listed by
  // target axis. SemBinary, for example, names four lexical axes, so its column holds four ones,
  // while SemIf collects both ActionIf and ActionElse.
  const Row rows[] = {
      {SemProgram, {}, {}, ""},
      {SemBlock, {LexBlock}, {ActionBlock}, ""},
      {SemAssign, {LexBinding}, {ActionAssign}, ""},
      {SemPrint, {LexPrint}, {ActionPrint}, ""},
      {SemReturn, {LexReturn}, {ActionReturn}, ""},
      {SemExpression, {}, {ActionExpression}, ""},
      {SemIdentifier, {LexIdentifier}, {}, ""},
      {SemNumber, {LexNumber}, {}, ""},
      {SemString, {LexString}, {}, ""},
      {SemBoolean, {LexBoolean}, {}, "boolean"},
      {SemNull, {}, {}, "null_na"},
      {SemUnary, {}, {}, ""},
      {SemBinary, {LexArithmetic, LexDivision, LexComparison, LexLogical}, {}, ""},
      {SemCall, {LexCall}, {ActionCall}, ""},
      {SemIndex, {LexIndex}, {ActionIndex}, "index"},
      {SemIf, {LexIf}, {ActionIf, ActionElse}, "if_else"},
      {SemWhile, {LexWhile}, {ActionWhile}, "while"},
      {SemFor, {LexFor}, {ActionFor}, "for"},
      {SemFunction, {LexFunction}, {ActionFunction}, "function"},
      {SemArithmetic, {LexArithmetic}, {}, "arithmetic"},
      {SemDivision, {LexDivision}, {}, "division"},
      {SemIntegerDivision, {LexIntegerDivision}, {}, "integer_division"},
      {SemComparison, {LexComparison}, {}, "comparison"},
      {SemLogical, {LexLogical}, {}, ""},
      {SemBinding, {LexBinding}, {ActionAssign}, "binding"},
      {SemReassignment, {}, {}, "reassignment"},
      {SemScope, {LexFunction}, {ActionFunction}, "scope"},
      {SemClosure, {}, {}, "closure"},
      {SemNamedArgument, {LexNamedArgument}, {}, "named_args"},
      {SemLazyEvaluation, {}, {}, "lazy_eval"},
      {SemShortCircuit, {LexShortCircuit}, {}, "short_circuit"},
      {SemOverflow, {}, {}, "overflow"},
      {SemObject, {LexObject}, {ActionObject}, "objects"},
      {SemException, {LexException}, {ActionException}, "exceptions"},
      {SemGeneric, {}, {}, "generics"},
      {SemOwnership, {}, {}, "ownership"},
      {SemModule, {LexModule}, {ActionModule}, "modules"},
      {SemConcurrency, {LexConcurrency}, {ActionConcurrency}, "concurrency"},
      {SemFFI, {}, {}, "ffi"},
      {SemReflection, {LexReflection}, {ActionReflection}, "reflection"},
      {SemSerialization, {}, {}, "serialization"},
      {SemIO, {LexPrint}, {ActionPrint}, ""},
      {SemEffect, {LexPrint}, {ActionPrint}, ""},
      {SemStringComment, {LexStringComment}, {}, "string_comment"},
      {SemStringKeyword, {LexStringKeyword}, {}, "string_keywords"},
      {SemMultiline, {}, {}, "multiline"},
      {SemGrouping, {LexGrouping}, {}, "grouping"},
      {SemUnknown, {}, {}, ""},
  };
  ASSERT_EQ(std::size(rows), 48u);
  const Matrix lex = LexicalRuleMatrix();
  const Matrix act = ActionSemanticProjection();
  const Matrix feat = SemanticFeatureProjection();
  for (int i = 0; i < 48; ++i) {
    const Row& row = rows[i];
    // Fatal, since a shifted table would otherwise report a mismatch for nearly every later axis
    // and hide the cause.
    ASSERT_EQ(row.axis, i);
    auto has = [](const std::vector<int>& list, int x) {
      return std::find(list.begin(), list.end(), x) != list.end();
    };
    // The semantic axis is the column here and for actions, but the row in the feature matrix
    // below, so the index order differs on purpose.
    for (int l = 0; l < LexicalAxes; ++l) EXPECT_EQ(lex.At(l, i), has(row.lexical, l) ? 1 : 0) << l << " -> " << i;
    for (int a = 0; a < ActionDimensions; ++a) {
      EXPECT_EQ(act.At(a, i), has(row.actions, a) ? 1 : 0) << ActionNames[a] << " -> " << i;
    }
    for (int f = 0; f < 32; ++f) EXPECT_EQ(feat.At(i, f), Features[f] == row.feature ? 1 : 0) << i << " -> " << Features[f];
  }
}

// The cell at 0, 0 is zero in a fresh matrix, because no lexical axis projects onto SemProgram. A
// 5 showing up in b could therefore only come from storage shared with a.
TEST(Spaces, BuildersDoNotShareStorage) {
  Matrix a = LexicalRuleMatrix();
  Matrix b = LexicalRuleMatrix();
  a.Set(0, 0, 5);
  EXPECT_EQ(b.At(0, 0), 0);
  EXPECT_NE(a.Data.data(), b.Data.data());
}

TEST(Vector, ValueSemantics) {
  Vector never;
  // A vector never given a value differs from one set to zero elements, and equality keeps them
  // apart too, although neither holds any numbers.
  EXPECT_FALSE(never.is_set());
  Vector empty(std::vector<double>{});
  EXPECT_TRUE(empty.is_set());
  EXPECT_TRUE(empty.empty());
  EXPECT_FALSE(never == empty);

  Vector a(3);
  Vector b = a;
  // Writing to the copy must leave the source at its initial zeros.
  b.Set(1, 2);
  EXPECT_EQ(a[1], 0);
  EXPECT_EQ(b[1], 2);
  // Length 3 allows indices 0 to 2, so writing at 3 faults and does not grow the vector.
  EXPECT_NE(FaultText([&] { a.Set(3, 1); }), "");

  // Table storage is shared by copies and never written in place.
  static const std::vector<double> table = {1, 2, 3};
  // The vector refers to the table's own memory, so the table has to outlive it and its copies;
  // being static, it does.
  Vector t = Vector::OfTable(table);
  Vector u = t;
  // The first write gives u its own storage, so 9 reaches neither t nor the table behind it.
  u.Set(0, 9);
  EXPECT_EQ(table[0], 1);
  EXPECT_EQ(t[0], 1);
  EXPECT_EQ(u[0], 9);
  // Equal pointers prove that t still reads the table itself and that writing to u did not make t
  // copy.
  EXPECT_EQ(t.data(), table.data());
  // Reads are range-checked like writes. The cast discards the value, as only the fault matters.
  EXPECT_NE(FaultText([&] { (void)a[3]; }), "");
}

}  // namespace
}  // namespace qm::matrixir
