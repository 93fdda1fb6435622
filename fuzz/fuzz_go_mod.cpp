// The go.mod reader: any text reads, twice alike; every requirement has a
// path and a version without white space, and the module path carries no
// quote at either end.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>

#include "backend/modules/go_modules.h"

namespace {

bool Blank(const std::string& s) {
  for (unsigned char c : s) {
    if (std::isspace(c)) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  qm::GoModFile first = qm::parseGoMod(text);
  qm::GoModFile second = qm::parseGoMod(text);
  if (first.ModulePath != second.ModulePath || first.Requires != second.Requires) __builtin_trap();
  if (!first.ModulePath.empty() && (first.ModulePath.front() == '"' || first.ModulePath.back() == '"')) {
    __builtin_trap();
  }
  for (const auto& [path, version] : first.Requires) {
    if (path.empty() || version.empty() || Blank(path) || Blank(version)) __builtin_trap();
  }
  return 0;
}
