// The capability of a target for a semantic feature: "native" when the
// target declares the feature, "lowering" for the shared lowerings (the core,
// native scalars, the canonical call and initialisation contracts, and exact
// fixed-width integers and native helper functions on the targets that lower
// them), "unsupported" otherwise. Fixed; read-only.
#pragma once

#include <string>
#include <string_view>

namespace qm {

using CapabilityStatus = std::string;  // "native", "lowering", "unsupported"

struct CapabilityResult {
  std::string Feature;
  std::string Backend;
  CapabilityStatus Status;
  std::string Reason;
};

CapabilityResult BackendCapability(std::string_view feature, std::string_view backend);

}  // namespace qm
