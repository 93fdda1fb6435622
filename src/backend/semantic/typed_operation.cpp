#include "backend/semantic/typed_operation.h"

namespace qm {

bool exactIntegerCapability(std::string_view feature) {
  static constexpr std::string_view kNames[] = {
      "integer.operations.v1", "integer.int8.exact",   "integer.int16.exact",
      "integer.int32.exact",   "integer.int64.exact",  "integer.uint8.exact",
      "integer.uint16.exact",  "integer.uint32.exact", "integer.uint64.exact",
  };
  for (std::string_view name : kNames) {
    if (feature == name) return true;
  }
  return false;
}

}  // namespace qm
