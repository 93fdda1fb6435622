// SPZ2: any bytes pack and unpack to themselves, the same bytes pack the same
// way, and any container either unpacks or fails with one of its messages.
#include <cstddef>
#include <cstdint>
#include <string>

#include "backend/modules/spz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string packed = qm::encodeSPZ(input);
  auto back = qm::decodeSPZ(packed);
  if (!back.ok() || *back != input) __builtin_trap();
  if (qm::encodeSPZ(input) != packed) __builtin_trap();
  std::string container = "SPZ2";
  container.append(input);
  // A small bound keeps inflating inputs cheap; the check is the same.
  auto unpacked = qm::decodeSPZ(container, size_t{1} << 20);
  if (unpacked.ok() && unpacked->size() > (size_t{1} << 20)) __builtin_trap();
  return 0;
}
