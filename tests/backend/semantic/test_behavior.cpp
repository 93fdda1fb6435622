// The unknown-type predicate.
#include <gtest/gtest.h>

#include "backend/semantic/behavior.h"

namespace qm {
namespace {

// Both fields are compared as whole strings after trimming outer whitespace and ignoring case, so
// "unknownish" and "invalid type!" count as known. Inner spacing matters: "invalid  type" with two
// spaces is known. An integer with an empty name is known too.
TEST(IsUnknownSemanticType, KindOrInvalidName) {
  struct Case {
    const char* kind;
    const char* name;
    bool unknown;
  };
  const Case cases[] = {
      {"", "", true},
      {" Unknown ", "", true},
      {"\tUNKNOWN", "x", true},
      {"integer", "", false},
      {"integer", "  INVALID TYPE ", true},
      {"integer", "invalid  type", false},
      {"unknownish", "", false},
      {"float", "invalid type!", false},
  };
  for (const Case& c : cases) {
    SemanticType t;
    t.Kind = c.kind;
    t.Name = c.name;
    EXPECT_EQ(isUnknownSemanticType(t), c.unknown) << "kind=" << c.kind << " name=" << c.name;
  }
}

}  // namespace
}  // namespace qm
