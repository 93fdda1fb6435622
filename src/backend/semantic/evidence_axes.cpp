/*
 * Copies the compile-time axis name tables into the string lists an evidence record holds, looks
 * an axis up by exact name, and builds the contract vector. The functions keep no state, so they
 * can be called in any order.
 */
#include "backend/semantic/evidence_axes.h"

namespace qm {

namespace {

template <std::size_t N>
std::vector<std::string> names(const std::array<std::string_view, N>& list) {
  return {list.begin(), list.end()};
}

template <class Axis, std::size_t N>
std::optional<Axis> find(const std::array<std::string_view, N>& list, std::string_view name) {
  for (std::size_t i = 0; i < N; ++i) {
    // The position doubles as the enum value because the enum and its name list expand the same
    // .def rows in the same order.
    if (list[i] == name) return static_cast<Axis>(i);
  }
  return std::nullopt;
}

}  // namespace

std::vector<std::string> evidenceTypeAxes() { return names(kEvidenceTypeAxisNames); }
std::vector<std::string> evidenceEffectAxes() { return names(kEvidenceEffectAxisNames); }
std::vector<std::string> evidenceCallModeAxes() { return names(kEvidenceCallModeNames); }
std::vector<std::string> evidenceContractAxes() { return names(kEvidenceContractAxisNames); }

std::optional<EvidenceEffectAxis> evidenceEffectAxis(std::string_view name) {
  return find<EvidenceEffectAxis>(kEvidenceEffectAxisNames, name);
}

std::optional<EvidenceTypeAxis> evidenceTypeAxis(std::string_view name) {
  return find<EvidenceTypeAxis>(kEvidenceTypeAxisNames, name);
}

matrixir::Vector evidenceContractVector(std::string_view evaluation) {
  // The match is exact, so a different spelling or case gives the vector of the non-lazy contract.
  const bool lazy = evaluation == "lazy_demand";
  return {lazy ? 1.0 : 0.0, lazy ? 0.0 : 1.0, 1.0, 1.0, 0.0};
}

}  // namespace qm
