// The reader of SP and SE texts: the first input byte picks a header ("sp 1"
// or "se 1" with an open program block) put before the rest, so both readers
// are reached past their first lines; the rest is read as it is too.
#include <cstddef>
#include <cstdint>
#include <string>

#include "backend/modules/sp_forms.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::string text = (data[0] & 1) ? "se 1\nprogram {\nschema=1\n" : "sp 1\nprogram {\nschema = 1\n";
  text.append(rest);
  (void)qm::ParseSemanticSP(text);
  (void)qm::ParseSemanticSP(rest);
  return 0;
}
