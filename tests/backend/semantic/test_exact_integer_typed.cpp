// Typed integer operations in the semantic model: capability names.
#include <gtest/gtest.h>

#include <string>

#include "backend/semantic/typed_operation.h"

namespace qm {
namespace {

TEST(TypedOperation, ExactIntegerCapability) {
  const struct {
    const char* name;
    bool want;
  } cases[] = {
      {"integer.operations.v1", true}, {"integer.int8.exact", true},
      {"integer.int16.exact", true},   {"integer.int32.exact", true},
      {"integer.int64.exact", true},   {"integer.uint8.exact", true},
      {"integer.uint16.exact", true},  {"integer.uint32.exact", true},
      {"integer.uint64.exact", true},  {"integer.int128.exact", false},
      {"integer.uint12.exact", false}, {"INTEGER.OPERATIONS.V1", false},
      {"integer.operations.v2", false}, {"integer.int32.exact ", false},
      {"integer.int32", false},        {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(exactIntegerCapability(c.name), c.want) << c.name;
}

}  // namespace
}  // namespace qm
