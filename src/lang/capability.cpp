/*
 * Answers how a backend supports a feature by running through an ordered chain of rules, where the
 * first match decides. Exact-integer features are tried first, then the backend must be in the
 * registry, then come the shared lowerings, and last the backend's own declared capabilities.
 */
#include "lang/capability.h"

#include <algorithm>
#include <iterator>
#include <optional>

#include "lang/language.h"
#include "lang/registry.h"

namespace qm {
namespace {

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

// The normalised backend name serves both the language lookup and the registry search, and is what
// the result reports. The order of the tests matters: a backend that declares "core" itself still
// gets "lowering", because that rule comes before the search of its capabilities.
CapabilityResult BackendCapability(std::string_view feature, std::string_view backend) {
  CapabilityResult r;
  r.Feature = std::string(feature);
  r.Backend = NormalizeLanguage(backend);
  const std::optional<LanguageId> language = LanguageNamed(r.Backend);
  // The targets whose lowering covers exact fixed-width integers and native
  // scalar helper functions.
  static constexpr LanguageId kLowered[] = {LanguageId::Go,  LanguageId::Python, LanguageId::C,     LanguageId::Rust,
                                            LanguageId::Cpp, LanguageId::Java,   LanguageId::CSharp};
  // A name that is no canonical language leaves `language` empty and counts as not lowered.
  auto lowered = [&] {
    return language && std::find(std::begin(kLowered), std::end(kLowered), *language) != std::end(kLowered);
  };
  auto answer = [&](const char* status, const char* reason) {
    r.Status = status;
    r.Reason = reason;
    return r;
  };
  // Needs no registry entry. "integer.int32.exact" on "go" ends here with "lowering"; on a
  // registered backend outside kLowered it falls through to the declared capabilities.
  if (isExactIntegerFeature(feature) && lowered())
    return answer("lowering", "fixed-width integer operations with exact values and explicit wrap semantics");
  const std::vector<BackendSpec>& backends = backendRegistry();
  auto it = std::find_if(backends.begin(), backends.end(), [&](const BackendSpec& b) { return b.ID == r.Backend; });
  if (it == backends.end()) return answer("unsupported", "unknown backend");
  // Other backends are not refused here; they can still answer "native" by declaring the feature.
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

}  // namespace qm
