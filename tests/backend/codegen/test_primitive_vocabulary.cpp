// The primitive vocabulary as the process hands it out: the report compiled
// once, fresh lists of generated rules and of the lowering registry.
#include <gtest/gtest.h>

#include <algorithm>

#include "backend/codegen/capability/primitive_vocabulary.h"

namespace qm {
namespace {

TEST(PrimitiveVocabulary, ReportIsCompiledOnce) {
  auto first = CompileUniversalPrimitiveSpecs();
  ASSERT_TRUE(first.ok()) << first.error().Text();
  auto second = CompileUniversalPrimitiveSpecs();
  ASSERT_TRUE(second.ok());
  EXPECT_EQ(*first, *second);
  EXPECT_EQ((*first)->Specs.size(), 1209u);
  // The basis comes from the process's capability matrix: every target
  // renders the operations directly, never an annotation.
  const auto& basis = (*first)->TargetBasis;
  ASSERT_EQ(basis.size(), 13u);
  for (const auto& [target, atomic] : basis) {
    SCOPED_TRACE(target);
    EXPECT_TRUE(std::find(atomic.begin(), atomic.end(), "ADD") != atomic.end());
    EXPECT_TRUE(std::find(atomic.begin(), atomic.end(), "ANNOTATION") == atomic.end());
    EXPECT_TRUE(std::is_sorted(atomic.begin(), atomic.end()));
  }
  EXPECT_TRUE(targetSupportsKernel("py", "BINARY"));
  EXPECT_FALSE(targetSupportsKernel("python", "ANNOTATION"));
  EXPECT_FALSE(targetSupportsKernel("cobol", "BINARY"));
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
