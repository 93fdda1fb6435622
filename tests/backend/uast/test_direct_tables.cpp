// The direct-path tables: every structural kind and field they name is one
// the basis knows, and the literal exception.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "backend/uast/basis.h"
#include "backend/uast/direct_tables.h"

namespace qm {
namespace {

TEST(DirectTables, LabelsBelongToTheBasis) {
  // The basis has to load before it is read on the next line, and ASSERT stops the test if loading
  // fails.
  ASSERT_FALSE(loadUniversalASTBasis());
  const UniversalASTBasis& b = uastEmbedded().Basis;
  std::set<std::string_view> kinds;
  for (const DirectStructureRow& row : directSemanticStructure) {
    // The insert reports false for a kind already seen, so a semantic kind may have only one row.
    // In the checks below, basisIndex gives a negative number for a name it does not find.
    EXPECT_TRUE(kinds.insert(row.SemanticKind).second) << row.SemanticKind;
    EXPECT_GE(basisIndex(b.StructuralKinds, row.StructuralKind), 0) << row.StructuralKind;
  }
  // This kind is the answer for literals of kind na or null, so it is looked up on its own.
  EXPECT_GE(basisIndex(b.StructuralKinds, "NilLiteral"), 0);
  for (std::string_view field : directUASTFields) EXPECT_GE(basisIndex(b.Fields, field), 0) << field;
  for (std::string_view field : derivedDirectUASTFields) {
    EXPECT_TRUE(isDirectUASTField(field)) << field;
    EXPECT_GE(basisIndex(b.CrosswalkFields, field), 0) << field;
  }
  for (std::string_view kind : projectedUASTRelations) EXPECT_GE(basisIndex(b.ConcreteRelations, kind), 0) << kind;
}

TEST(DirectTables, ExpectedStructuralKind) {
  struct Case {
    std::string_view kind, literal_kind;
    std::optional<std::string_view> want;
  };
  // Matching is exact: "NA" is an ordinary literal, "Block" has no row, and na changes the result
  // only for "literal", not for "missing_argument".
  const Case cases[] = {
      {"literal", "", "LiteralExpr"},          {"literal", "na", "NilLiteral"},
      {"literal", "null", "NilLiteral"},       {"literal", "NA", "LiteralExpr"},
      {"missing_argument", "na", "LiteralExpr"}, {"function", "", "ClosureExpr"},
      {"repeat", "", "LoopStmt"},              {"switch", "", std::nullopt},
      {"Block", "", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(directExpectedStructuralKind(c.kind, c.literal_kind), c.want) << c.kind;
  EXPECT_FALSE(isDirectUASTField("source_span"));
  EXPECT_TRUE(isDirectUASTField("candidates"));
  EXPECT_FALSE(isDerivedDirectUASTField("name"));
  EXPECT_TRUE(isProjectedUASTRelation("syntax.child"));
  EXPECT_FALSE(isProjectedUASTRelation("control.loop_back"));
}

}  // namespace
}  // namespace qm
