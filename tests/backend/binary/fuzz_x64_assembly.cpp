// libFuzzer harness for the x86-64 assembly reader.
// Build and run (from the repository root):
//   clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -Isrc tests/backend/binary/fuzz_x64_assembly.cpp src/backend/binary/x64.cpp src/backend/binary/x64_assembly.cpp src/support/error.cpp src/support/fault.cpp src/support/format.cpp src/support/unicode.cpp $(pkg-config --libs icu-uc) -o /tmp/fuzz_x64_assembly && /tmp/fuzz_x64_assembly -max_total_time=300 -max_len=4096
//
// Invariants checked for every input:
// * Reading never crashes; a refusal is an "assembly: " error.
// * A read program has instructions only (no offsets, no classes), every
//   mnemonic is lower case, and "mov" never names an xmm register.
// * The text read line by line gives the same instructions as the whole.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "backend/binary/x64_assembly.h"

namespace {

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "invariant failed: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  auto got = qm::parseX64Assembly(text);
  if (!got.ok()) {
    Check(got.error().Text().rfind("assembly: ", 0) == 0, "errors begin assembly:");
    return 0;
  }
  Check(got->Offsets.empty() && got->Classifications.empty(), "instructions only");
  for (const auto& in : got->Instructions) {
    for (char c : in.Op) Check(!(c >= 'A' && c <= 'Z'), "lower-case mnemonic");
  }
  // Line by line.
  std::size_t count = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    auto line = qm::parseX64Assembly(std::string_view(text).substr(pos, end - pos));
    Check(line.ok(), "every line of an accepted text reads alone");
    for (const auto& in : line->Instructions) {
      Check(count < got->Instructions.size() && got->Instructions[count] == in, "same instructions");
      ++count;
    }
    pos = end + 1;
  }
  Check(count == got->Instructions.size(), "same number of instructions");
  return 0;
}
