// The SP value reader: any text reads or fails with a message, never deeper
// than its bound.
#include <cstddef>
#include <cstdint>
#include <string>

#include "backend/modules/sp_value.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto value = qm::parseSPValue(text);
  if (value.ok()) (void)qm::spValueJSONText(*value);
  (void)qm::unquoteSPString(text);
  (void)qm::decodeLegacyBase64(text);
  return 0;
}
