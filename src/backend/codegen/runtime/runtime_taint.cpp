#include "backend/codegen/runtime/runtime_taint.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace qm {
namespace {

struct RuntimeArtifact {
  std::string_view id;
  std::string_view marker;
};

// The compatibility runtime's artifacts and the text that reveals each. The
// call entry points carry their opening parenthesis, so a mention of the
// word alone does not count; "Zdr." is every member of the C# and Java
// runtime class.
constexpr std::array<RuntimeArtifact, 19> kRuntimeArtifacts = {{
    {"emitDispatch", "emitDispatch"},
    {"RuntimeContract", "RuntimeContract"},
    {"targetPrelude", "targetPrelude"},
    {"RValue", "RValue"},
    {"rCall", "rCall("},
    {"r_call", "r_call("},
    {"rNum", "rNum("},
    {"r_num", "r_num("},
    {"r_truth", "r_truth("},
    {"rTruth", "rTruth("},
    {"r_iter", "r_iter("},
    {"rIter", "rIter("},
    {"Zdr.Iter", "Zdr.Iter("},
    {"Zdr", "Zdr."},
    {"r_exact", "r_exact"},
    {"rExact", "rExact"},
    {"RExact", "RExact"},
    {"fallback.runtime", "fallback.runtime"},
    {"r_output_init", "r_output_init"},
}};

bool contains(std::string_view text, std::string_view marker) {
  return memmem(text.data(), text.size(), marker.data(), marker.size()) != nullptr;
}

}  // namespace

std::vector<std::string> AnalyzeRuntimeTaint(std::string_view text, const std::vector<std::string>& more) {
  std::array<bool, kRuntimeArtifacts.size()> found{};
  auto scan = [&](std::string_view t) {
    for (std::size_t i = 0; i < kRuntimeArtifacts.size(); ++i) {
      if (!found[i] && contains(t, kRuntimeArtifacts[i].marker)) found[i] = true;
    }
  };
  scan(text);
  for (const std::string& t : more) scan(t);
  std::vector<std::string> ids;
  for (std::size_t i = 0; i < kRuntimeArtifacts.size(); ++i) {
    if (found[i]) ids.emplace_back(kRuntimeArtifacts[i].id);
  }
  std::sort(ids.begin(), ids.end());
  return ids;
}

}  // namespace qm
