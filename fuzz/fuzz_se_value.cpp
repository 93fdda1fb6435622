// The SE value reader and the readable layout of whatever it reads; a value
// read (not raw JSON, no "field_mask" key, which the writer leaves out) and
// rendered again as SE reads back to the same JSON.
#include <cstddef>
#include <cstdint>
#include <string>

#include "backend/modules/sp_value.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto value = qm::parseNativeSEValue(text);
  if (!value.ok()) return 0;
  (void)qm::prettySEValue(*value, 4);
  if (value->kind == qm::spValue::Kind::RawJSON || text.find("field_mask") != std::string_view::npos) return 0;
  auto json = qm::spValueToJSON(*value);
  if (!json.ok()) return 0;  // a NaN or infinity has no JSON
  std::string rendered = qm::renderNativeSEAny(*json);
  auto again = qm::parseNativeSEValue(rendered);
  if (!again.ok()) __builtin_trap();
  auto json_again = qm::spValueToJSON(*again);
  if (!json_again.ok() || !(*json_again == *json)) __builtin_trap();
  return 0;
}
