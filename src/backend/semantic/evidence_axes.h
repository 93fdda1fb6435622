// The fixed axes of an evidence record (backend/semantic/evidence_axes.def):
// the type, effect, call-mode and contract axes as enums and names, and the
// contract vector of an evaluation contract. Shared by every builder of an
// evidence record, so that all of them agree on column order.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "matrix/vector.h"

namespace qm {

enum class EvidenceTypeAxis : int {
#define QM_EVIDENCE_TYPE_AXIS(e, name) e,
#include "backend/semantic/evidence_axes.def"
};

enum class EvidenceEffectAxis : int {
#define QM_EVIDENCE_EFFECT_AXIS(e, name) e,
#include "backend/semantic/evidence_axes.def"
};

enum class EvidenceCallMode : int {
#define QM_EVIDENCE_CALL_MODE_AXIS(e, name) e,
#include "backend/semantic/evidence_axes.def"
};

enum class EvidenceContractAxis : int {
#define QM_EVIDENCE_CONTRACT_AXIS(e, name) e,
#include "backend/semantic/evidence_axes.def"
};

inline constexpr std::array kEvidenceTypeAxisNames = {
#define QM_EVIDENCE_TYPE_AXIS(e, name) std::string_view(name),
#include "backend/semantic/evidence_axes.def"
};

inline constexpr std::array kEvidenceEffectAxisNames = {
#define QM_EVIDENCE_EFFECT_AXIS(e, name) std::string_view(name),
#include "backend/semantic/evidence_axes.def"
};

inline constexpr std::array kEvidenceCallModeNames = {
#define QM_EVIDENCE_CALL_MODE_AXIS(e, name) std::string_view(name),
#include "backend/semantic/evidence_axes.def"
};

inline constexpr std::array kEvidenceContractAxisNames = {
#define QM_EVIDENCE_CONTRACT_AXIS(e, name) std::string_view(name),
#include "backend/semantic/evidence_axes.def"
};

// Column of an axis (its position in the lists above).
constexpr int64_t Column(EvidenceTypeAxis axis) { return static_cast<int64_t>(axis); }
constexpr int64_t Column(EvidenceEffectAxis axis) { return static_cast<int64_t>(axis); }
constexpr int64_t Column(EvidenceCallMode axis) { return static_cast<int64_t>(axis); }
constexpr int64_t Column(EvidenceContractAxis axis) { return static_cast<int64_t>(axis); }

// The axis lists as the evidence record holds them.
std::vector<std::string> evidenceTypeAxes();  // the 8 fixed type axes
std::vector<std::string> evidenceEffectAxes();
std::vector<std::string> evidenceCallModeAxes();
std::vector<std::string> evidenceContractAxes();

// The effect axis of this exact name, or none.
std::optional<EvidenceEffectAxis> evidenceEffectAxis(std::string_view name);
// The fixed type axis of this exact name, or none.
std::optional<EvidenceTypeAxis> evidenceTypeAxis(std::string_view name);

// The contract vector: (1, 0, 1, 1, 0) for exactly "lazy_demand", and
// (0, 1, 1, 1, 0) for every other evaluation, the empty one included.
matrixir::Vector evidenceContractVector(std::string_view evaluation);

}  // namespace qm
