// libFuzzer harness for the binary frontend's entry over every input kind.
// Build and run (from the repository root, after building the area libraries
// in build-dev; the program constructor lives in the semantic model):
//   clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -Isrc tests/backend/binary/fuzz_binary_input.cpp src/backend/binary/*.cpp -Wl,--start-group build-dev/src/backend/semantic/libqm_backend_semantic.a build-dev/src/backend/uast/libqm_backend_uast.a build-dev/src/support/libqm_support.a build-dev/src/libqm_embedded.a build-dev/src/matrixir/libqm_matrixir.a -Wl,--end-group $(pkg-config --libs re2 icu-uc icu-i18n libcrypto zlib) -o /tmp/fuzz_binary_input && /tmp/fuzz_binary_input -max_total_time=300 -max_len=8192
//
// The first byte picks the input kind (assembly, object, executable, raw);
// the rest is the input. Invariants checked for every input:
// * Nothing outside the input is read; a refusal is an error of the reader
//   of that kind or of the lifter.
// * A lifted program has eager evaluation and a body of one return whose
//   expression holds at most 65536 nodes in at most 512 levels.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "backend/binary/binary_input.h"
#include "backend/model/statement.h"

namespace {

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "invariant failed: %s\n", what);
  std::abort();
}

bool StartsWith(const std::string& s, std::string_view p) { return s.rfind(p, 0) == 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static const char* kKinds[] = {"assembly", "object", "executable", ""};
  qm::CompileOptions opts;
  opts.InputKind = kKinds[data[0] % 4];
  std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  auto got = qm::LiftBinaryInput(bytes, opts);
  if (!got.ok()) {
    const std::string text = got.error().Text();
    bool known = StartsWith(text, "binary frontend: ");
    if (opts.InputKind == "assembly") known = known || StartsWith(text, "assembly: ");
    if (opts.InputKind == "object") known = known || StartsWith(text, "COFF: ") || StartsWith(text, "x64: ");
    if (opts.InputKind == "executable") known = known || StartsWith(text, "PE: ") || StartsWith(text, "x64: ");
    if (opts.InputKind.empty()) known = known || StartsWith(text, "x64: ");
    Check(known, "errors come from the reader of the kind or the lifter");
    return 0;
  }
  const auto& program = **got;
  Check(program.Evaluation == "eager_left_to_right", "eager evaluation");
  Check(program.Body && program.Body->List.size() == 1, "one statement");
  const auto* ret = program.Body->List[0]->As<qm::ReturnStmt>();
  Check(ret != nullptr && ret->X != nullptr, "a return with a value");
  // Count nodes and depth without recursion.
  std::vector<std::pair<const qm::Expr*, std::size_t>> stack{{ret->X.get(), 1}};
  std::size_t nodes = 0;
  while (!stack.empty()) {
    auto [e, depth] = stack.back();
    stack.pop_back();
    ++nodes;
    Check(depth <= 512 && nodes <= 65536, "bounded expression");
    if (auto* b = e->As<qm::BinaryExpr>()) {
      stack.push_back({b->L.get(), depth + 1});
      stack.push_back({b->R.get(), depth + 1});
    } else if (auto* u = e->As<qm::UnaryExpr>()) {
      stack.push_back({u->X.get(), depth + 1});
    } else {
      Check(e->As<qm::LiteralExpr>() != nullptr, "only literals at the leaves");
    }
  }
  return 0;
}
