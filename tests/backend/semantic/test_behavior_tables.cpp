// The behaviour enumerations with their check, and the fact alias table.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "backend/semantic/behavior_enums.h"
#include "backend/semantic/fact_aliases.h"

namespace qm {
namespace {

// Holds every axis to the same two closing values, then pins a few positions, so an inserted or
// reordered axis shows up here even when the count is adjusted.
TEST(BehaviorEnums, TwentyOneAxesEachAllowingSourceDefinedAndUnknown) {
  const auto& axes = semanticBehaviorEnums();
  ASSERT_EQ(axes.size(), 21u);
  std::set<std::string_view> names;
  for (const auto& axis : axes) {
    names.insert(axis.Name);
    EXPECT_TRUE(validateSemanticBehaviorEnum(axis.Name, "source_defined").ok()) << axis.Name;
    EXPECT_TRUE(validateSemanticBehaviorEnum(axis.Name, "unknown").ok()) << axis.Name;
    // The next check indexes size() - 2, which would wrap around for fewer than two values because
    // the size is unsigned, so this one has to stop the test.
    ASSERT_GE(axis.Values.size(), 2u);
    EXPECT_EQ(axis.Values[axis.Values.size() - 2], "source_defined");
    EXPECT_EQ(axis.Values.back(), "unknown");
  }
  // A set drops repeats, so 21 names here mean that no two of the 21 axes share one.
  EXPECT_EQ(names.size(), 21u);
  EXPECT_EQ(axes.front().Name, "mutation");
  EXPECT_EQ(axes[12].Name, "completion");
  EXPECT_EQ(axes[13].Name, "name_resolution");
  EXPECT_EQ(axes[17].Name, "interactive_sensitivity");
  EXPECT_EQ(axes.back().Name, "reference_identity");
  EXPECT_EQ(semanticBehaviorAxis("failure_result")->Values.size(), 9u);
}

TEST(BehaviorEnums, Check) {
  struct Case {
    const char* axis;
    const char* value;
    const char* error;  // empty: passes
  };
  // An empty value passes even on an axis that does not exist, while "none" on the same axis is an
  // error. Values belong to their axis: "replaced" is valid for identity but not for mutation.
  const Case cases[] = {
      {"mutation", "copy_on_write", ""},
      {"mutation", "replaced", "invalid mutation semantic value \"replaced\""},
      {"identity", "replaced", ""},
      {"mutation", "In_place", "invalid mutation semantic value \"In_place\""},
      {"binding_lifetime", "process", ""},
      {"no_such_axis", "", ""},
      {"mutation", "", ""},
      {"no_such_axis", "none", "unknown semantic behavior axis \"no_such_axis\""},
      {"slice_step", "supports_negative", ""},
      {"reference_identity", "pointer", "invalid reference_identity semantic value \"pointer\""},
  };
  for (const Case& c : cases) {
    Error e = validateSemanticBehaviorEnum(c.axis, c.value);
    EXPECT_EQ(e.Text(), c.error) << c.axis << " " << c.value;
  }
}

TEST(FactAliases, TwentyFactsInOrderWithOrderedAliases) {
  const auto& rows = auditFactAliases();
  ASSERT_EQ(rows.size(), 20u);
  EXPECT_EQ(rows.front().Fact, "callable_signature");
  EXPECT_EQ(rows.back().Fact, "module_declaration_identity");
  // The lookup returns a pointer, null for an unknown fact, so it is asserted non-null before it
  // is dereferenced. Comparing whole vectors makes the order of the aliases part of the check.
  const auto* width = auditFactAliasesOf("width_signedness");
  ASSERT_NE(width, nullptr);
  EXPECT_EQ(*width, (std::vector<std::string_view>{"bits", "signed", "integer_width", "type_ref"}));
  const auto* element = auditFactAliasesOf("aggregate_element_type");
  ASSERT_NE(element, nullptr);
  EXPECT_EQ(*element, (std::vector<std::string_view>{"element_type", "element", "type_ref"}));
  EXPECT_EQ(auditFactAliasesOf("no_such_fact"), nullptr);
  EXPECT_EQ(auditFactAliasesOf("Async"), nullptr);
}

}  // namespace
}  // namespace qm
