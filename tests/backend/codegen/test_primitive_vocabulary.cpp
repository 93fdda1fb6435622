// The primitive vocabulary as the process hands it out: the report compiled
// once, fresh lists of generated rules and of the lowering registry.
#include <gtest/gtest.h>

#include "backend/codegen/primitive_vocabulary.h"

namespace qm {
namespace {

TEST(PrimitiveVocabulary, ReportIsCompiledOnce) {
  auto first = CompileUniversalPrimitiveSpecs();
  ASSERT_TRUE(first.ok()) << first.error().Text();
  auto second = CompileUniversalPrimitiveSpecs();
  ASSERT_TRUE(second.ok());
  EXPECT_EQ(*first, *second);
  EXPECT_EQ((*first)->Specs.size(), 1209u);
  EXPECT_EQ((*first)->TargetBasis.size(), 13u);
}

TEST(PrimitiveVocabulary, RegistryIsBuiltInRulesThenGeneratedOnes) {
  auto registry = UniversalLoweringRegistry();
  ASSERT_EQ(registry.size(), 42u + 1209u);
  EXPECT_EQ(registry[0].ID, "uast.identity.unary_plus");
  EXPECT_EQ(registry[41].ID, "memory.unsafe");
  EXPECT_EQ(registry[42].ID, "generated.@");
  EXPECT_EQ(registry.back().ID, "generated.zero_extend");

  // Fresh lists: a change to one shows in no later list.
  registry[0].ResultSemantics.push_back("changed");
  registry.pop_back();
  auto again = UniversalLoweringRegistry();
  ASSERT_EQ(again.size(), 1251u);
  EXPECT_EQ(again[0].ResultSemantics, std::vector<std::string>{"value"});
  EXPECT_EQ(&cachedUniversalLoweringRegistry(), &cachedUniversalLoweringRegistry());
  EXPECT_EQ(cachedUniversalLoweringRegistry().size(), 1251u);

  auto generated = GeneratedUniversalLoweringRules();
  ASSERT_TRUE(generated.ok());
  ASSERT_EQ(generated->size(), 1209u);
  (*generated)[0].ID = "mine";
  EXPECT_EQ((*GeneratedUniversalLoweringRules())[0].ID, "generated.@");
}

}  // namespace
}  // namespace qm
