#include "lang/registry.h"

#include <algorithm>

#include "support/unicode.h"

namespace qm {
namespace {

std::vector<FrontendSpec> buildFrontends() {
  const std::vector<std::string> eager = {"core", "eager_evaluation"};
  const std::vector<std::string> core = {"core"};
  return {
      {"r", {"r"}, {".r", ".R"}, {"core", "lazy_evaluation", "named_arguments", "one_based_index"}, {"core", "r"}},
      {"go", {"go"}, {".go"}, eager, core},
      {"python", {"python", "py"}, {".py"}, {"core", "eager_evaluation", "named_arguments"}, core},
      {"rust", {"rust", "rs"}, {".rs"}, eager, core},
      {"c", {"c"}, {".c", ".h"}, eager, core},
      {"cpp", {"cpp", "c++"}, {".cpp", ".cc", ".cxx", ".hpp"}, eager, core},
      {"zig", {"zig"}, {".zig"}, eager, core},
      {"julia", {"julia"}, {".jl"}, eager, core},
      {"nim", {"nim"}, {".nim"}, eager, core},
      {"csharp", {"csharp", "c#"}, {".cs"}, eager, core},
      {"java", {"java"}, {".java"}, eager, core},
      {"kotlin", {"kotlin"}, {".kt"}, eager, core},
      {"swift", {"swift"}, {".swift"}, eager, core},
  };
}

std::vector<BackendSpec> buildBackends() {
  std::vector<BackendSpec> out;
  for (const FrontendSpec& f : frontendRegistry()) out.push_back({f.ID, f.Aliases, {"core"}, {"core"}});
  return out;
}

}  // namespace

// Built on first use, so that other areas may read the registry while their
// own tables are set up.
const std::vector<FrontendSpec>& frontendRegistry() {
  static const std::vector<FrontendSpec> frontends = buildFrontends();
  return frontends;
}

const std::vector<BackendSpec>& backendRegistry() {
  static const std::vector<BackendSpec> backends = buildBackends();
  return backends;
}

std::string NormalizeLanguage(std::string_view name) {
  std::string cleaned = unicode::ToLower(unicode::TrimSpace(name));
  for (const FrontendSpec& f : frontendRegistry()) {
    for (const std::string& alias : f.Aliases) {
      if (alias == cleaned) return f.ID;
    }
  }
  return cleaned;
}

bool supported(std::string_view name) {
  std::string id = NormalizeLanguage(name);
  const std::vector<FrontendSpec>& frontends = frontendRegistry();
  return std::any_of(frontends.begin(), frontends.end(), [&](const FrontendSpec& f) { return f.ID == id; });
}

}  // namespace qm
