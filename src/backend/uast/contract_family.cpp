/*
 * Builds the table of contract families at compile time from the shared definition list and
 * answers lookups by enumerator, kind or role from it.
 */
#include "backend/uast/contract_family.h"

#include <array>

namespace qm {

namespace {

constexpr std::array<ContractFamilyInfo, kContractFamilyCount> kFamilies = {{
#define QM_CONTRACT_FAMILY(Enum, Kind, Role, Payload, Group, Flags) \
  {ContractFamily::Enum, Kind, Role, #Payload, ContractFamilyGroup::Group, ContractFamilyFlag::Flags},
#include "backend/uast/contract_family.def"
#undef QM_CONTRACT_FAMILY
}};

// contractFamilyInfo uses the enumerator as an index, so row i must hold enumerator i. A list that
// is too short also fails here, because its missing rows are zero-filled.
static_assert([] {
  for (std::size_t i = 0; i < kFamilies.size(); ++i) {
    if (static_cast<std::size_t>(kFamilies[i].Family) != i) return false;
  }
  return true;
}());

}  // namespace

std::span<const ContractFamilyInfo> contractFamilies() { return kFamilies; }

const ContractFamilyInfo& contractFamilyInfo(ContractFamily family) {
  return kFamilies[static_cast<std::size_t>(family)];
}

std::optional<ContractFamily> contractFamilyOfKind(std::string_view kind) {
  for (const ContractFamilyInfo& info : kFamilies) {
    if (info.Kind == kind) return info.Family;
  }
  return std::nullopt;
}

std::optional<ContractFamily> contractFamilyOfRole(std::string_view role) {
  for (const ContractFamilyInfo& info : kFamilies) {
    if (info.Role == role) return info.Family;
  }
  return std::nullopt;
}

}  // namespace qm
