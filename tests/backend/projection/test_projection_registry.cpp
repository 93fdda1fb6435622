// The lowering registry the projector's lowering searches by default: the
// built-in rules followed by the generated ones.
#include <gtest/gtest.h>

#include "backend/projection/projection_services.h"

namespace qm {
namespace {

TEST(ProjectionServices, DefaultLoweringRegistryHoldsTheGeneratedRules) {
  const auto& services = DefaultProjectionServices();
  ASSERT_TRUE(services.LoweringRegistry);
  const std::vector<UniversalLoweringRule>* shared = services.LoweringRegistry();
  ASSERT_NE(shared, nullptr);
  // The process's one list, handed out without a copy.
  EXPECT_EQ(shared, services.LoweringRegistry());
  const std::vector<UniversalLoweringRule>& registry = *shared;
  ASSERT_EQ(registry.size(), 42u + 1209u);
  EXPECT_EQ(registry.front().ID, "uast.identity.unary_plus");
  EXPECT_EQ(registry[42].ID, "generated.@");
}

}  // namespace
}  // namespace qm
