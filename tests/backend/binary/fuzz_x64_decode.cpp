// libFuzzer harness for the x86-64 decoder and the reachability pass.
// Build and run (from the repository root):
//   clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -Isrc -Itests/backend/binary tests/backend/binary/fuzz_x64_decode.cpp src/backend/binary/x64.cpp src/backend/binary/x64_decode.cpp src/support/error.cpp src/support/fault.cpp src/support/format.cpp src/support/unicode.cpp $(pkg-config --libs icu-uc) -o /tmp/fuzz_x64_decode && /tmp/fuzz_x64_decode -max_total_time=300 -max_len=4096
//
// Invariants checked for every input (the first 8 bytes are the base address):
// * Decoding never reads outside the input; a refusal is an "x64: " error.
// * A decoded program has one offset and one class per instruction; labels
//   have offset -1 and the class "label", every other offset lies inside the
//   code and offsets rise; every INT3 is "trap_int3" or "padding_int3".
// * A label pseudo-instruction only stands in front of a decoded instruction,
//   and every branch operand is a label name "L_<hex>".
// * Reachability run again changes nothing.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "backend/binary/x64.h"
#include "backend/binary/x64_decode.h"

namespace {

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "invariant failed: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  uint64_t base = 0;
  if (size >= 8) {
    for (int i = 0; i < 8; ++i) base |= static_cast<uint64_t>(data[i]) << (8 * i);
    data += 8;
    size -= 8;
  }
  // A copy of exactly the input bytes, so the sanitizer sees any read past it.
  std::string code(reinterpret_cast<const char*>(data), size);
  auto got = qm::decodeX64(code, base);
  if (!got.ok()) {
    Check(got.error().Text().rfind("x64: ", 0) == 0, "errors begin x64:");
    return 0;
  }
  const qm::x64Program& p = *got;
  const std::size_t n = p.Instructions.size();
  Check(p.Offsets.size() == n && p.Classifications.size() == n, "parallel lists");
  int64_t last = -1;
  for (std::size_t i = 0; i < n; ++i) {
    const auto& in = p.Instructions[i];
    if (in.Op == "label") {
      Check(p.Offsets[i] == -1 && p.Classifications[i] == "label", "label row");
      Check(i + 1 < n && p.Instructions[i + 1].Op != "label", "label before an instruction");
      Check(in.A.Kind == 'l' && in.A.Label.rfind("L_", 0) == 0, "label name");
      continue;
    }
    Check(p.Offsets[i] > last && p.Offsets[i] < static_cast<int64_t>(size), "offsets rise inside the code");
    last = p.Offsets[i];
    if (in.Op == "int3") {
      Check(p.Classifications[i] == "trap_int3" || p.Classifications[i] == "padding_int3", "int3 classified");
    } else {
      Check(p.Classifications[i] == qm::x64MachineClassification(in.Op), "class of the mnemonic");
    }
    const std::string_view cls = p.Classifications[i];
    if (cls == "conditional_branch" || cls == "unconditional_branch" || cls == "call") {
      Check(in.A.Kind == 'l' && in.A.Label.rfind("L_", 0) == 0, "branch to a label");
    }
  }
  qm::x64Program again = p;
  qm::classifyX64Reachability(&again);
  Check(again.Classifications == p.Classifications, "reachability is stable");
  return 0;
}
