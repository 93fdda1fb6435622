#include "manytomany/registry.h"

#include <algorithm>
#include <set>
#include <tuple>

#include "lang/language.h"
#include "support/fault.h"
#include "support/unicode.h"

namespace qm::embedded {
std::string_view intermediate_routes();
}

namespace qm {
namespace {

using Triple = std::tuple<std::string, std::string, std::string>;

std::set<Triple, std::less<>> buildRoutes() {
  std::set<Triple, std::less<>> routes;
  std::string_view text = embedded::intermediate_routes();
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    if (line.empty() || line[0] == '#') continue;
    size_t a = line.find(',');
    size_t b = a == std::string_view::npos ? a : line.find(',', a + 1);
    if (b == std::string_view::npos) Fault("intermediate route table: malformed row");
    routes.emplace(std::string(line.substr(0, a)), std::string(line.substr(a + 1, b - a - 1)),
                   std::string(line.substr(b + 1)));
  }
  return routes;
}

const std::set<Triple, std::less<>> kRoutes = buildRoutes();

// "integer.operations.v1" and "integer.{int,uint}{8,16,32,64}.exact".
bool isExactIntegerFeature(std::string_view feature) {
  if (feature == "integer.operations.v1") return true;
  for (const char* sign : {"int", "uint"}) {
    for (int bits : {8, 16, 32, 64}) {
      if (feature == std::string("integer.") + sign + std::to_string(bits) + ".exact") return true;
    }
  }
  return false;
}

}  // namespace

CapabilityResult BackendCapability(std::string_view feature, std::string_view backend) {
  CapabilityResult r;
  r.Feature = std::string(feature);
  r.Backend = NormalizeLanguage(backend);
  const std::optional<LanguageId> language = LanguageNamed(r.Backend);
  // The targets whose lowering covers exact fixed-width integers and native
  // scalar helper functions.
  static constexpr LanguageId kLowered[] = {LanguageId::Go,  LanguageId::Python, LanguageId::C,     LanguageId::Rust,
                                            LanguageId::Cpp, LanguageId::Java,   LanguageId::CSharp};
  auto lowered = [&] {
    return language && std::find(std::begin(kLowered), std::end(kLowered), *language) != std::end(kLowered);
  };
  auto answer = [&](const char* status, const char* reason) {
    r.Status = status;
    r.Reason = reason;
    return r;
  };
  if (isExactIntegerFeature(feature) && lowered())
    return answer("lowering", "fixed-width integer operations with exact values and explicit wrap semantics");
  const std::vector<BackendSpec>& backends = backendRegistry();
  auto it = std::find_if(backends.begin(), backends.end(), [&](const BackendSpec& b) { return b.ID == r.Backend; });
  if (it == backends.end()) return answer("unsupported", "unknown backend");
  if (feature == "native.go.functions" && lowered())
    return answer("lowering", "native scalar helper functions");
  if (feature == "core") return answer("lowering", "shared semantic core lowering");
  if (feature == "native.go.scalar") return answer("lowering", "shared native scalar UAST lowering");
  if (feature == "native.call.receiver.v1" || feature == "native.call.ordered_product.v1" ||
      feature == "native.init.order.v1")
    return answer("lowering", "shared canonical call and initialization contract lowering");
  if (std::find(it->Capabilities.begin(), it->Capabilities.end(), feature) != it->Capabilities.end())
    return answer("native", "");
  return answer("unsupported", "backend has no declared capability");
}

bool generatedIntermediateRoute(std::string_view source, std::string_view intermediate, std::string_view target) {
  return kRoutes.count(Triple(std::string(source), std::string(intermediate), std::string(target))) > 0;
}

std::size_t generatedIntermediateRouteCount() { return kRoutes.size(); }

std::vector<std::string> IntermediateRouteCandidates(std::string_view source, std::string_view target) {
  std::string src = NormalizeLanguage(source);
  std::string dst = NormalizeLanguage(target);
  std::vector<std::string> out;
  for (const BackendSpec& b : backendRegistry()) {
    if (b.ID == src || b.ID == dst) continue;
    if (std::find(out.begin(), out.end(), b.ID) != out.end()) continue;
    if (generatedIntermediateRoute(src, b.ID, dst)) out.push_back(b.ID);
  }
  return out;
}

}  // namespace qm
