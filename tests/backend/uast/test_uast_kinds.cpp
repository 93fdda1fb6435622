// The generated kind, relation and field lists follow the loaded basis
// position for position.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "backend/model/uast_kinds.h"
#include "backend/uast/basis.h"

namespace qm {
namespace {

// Taking the array by reference keeps its length N, and the copy to std::string makes it
// comparable with the basis lists.
template <std::size_t N>
std::vector<std::string> Strings(const std::string_view (&labels)[N]) {
  return std::vector<std::string>(std::begin(labels), std::end(labels));
}

TEST(UastKindLists, MatchTheLoadedBasis) {
  // The basis must be loaded before it is read below.
  ASSERT_FALSE(loadUniversalASTBasis());
  const UniversalASTBasis& basis = uastEmbedded().Basis;
  // Vector equality checks length and order, not just membership.
  EXPECT_EQ(Strings(kUastKindLabels), basis.StructuralKinds);
  EXPECT_EQ(Strings(kUastRelationLabels), basis.ConcreteRelations);
  EXPECT_EQ(Strings(kUastFieldLabels), basis.Fields);
  // Spot checks that enumerators map to the expected labels, which list equality alone does not
  // show.
  EXPECT_EQ(Label(UastKind::AssignStmt), "AssignStmt");
  EXPECT_EQ(Label(UastRelation::BindingDeclares), "binding.declares");
  EXPECT_EQ(Label(UastField::SourceSpan), "source_span");
}

}  // namespace
}  // namespace qm
