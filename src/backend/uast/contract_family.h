// The contract families of a document's contract table: the closed list of
// the 34 families with their kind (the upper-case name written in the table),
// their role (the name a node uses the contract under), the name of their
// payload record and their group, and the schema identifier of a table.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace qm {

// The family name of a contract ("ABI", "CALL", ...).
using SemanticContractKind = std::string;

// The schema identifier a document carries while its contract table is not
// empty.
inline constexpr std::string_view kSemanticContractSchema = "quillmorph.semantic-contracts.v2";

enum class ContractFamily : uint8_t {
#define QM_CONTRACT_FAMILY(Enum, Kind, Role, Payload, Group, Flags) Enum,
#include "backend/uast/contract_family.def"
#undef QM_CONTRACT_FAMILY
};

inline constexpr std::size_t kContractFamilyCount = 34;

enum class ContractFamilyGroup : uint8_t {
  PhaseOne,  // derived and checked with the function, call, numeric, conversion, ABI and symbol rules
  Extended,  // one of the extended families
};

enum class ContractFamilyFlag : uint8_t {
  None,
  NeverDerived,     // never derived, and no node supports its role
  ConsumerChecked,  // compared with the graph by a consumer check
};

struct ContractFamilyInfo {
  ContractFamily Family;
  std::string_view Kind;
  std::string_view Role;
  std::string_view PayloadRecord;
  ContractFamilyGroup Group;
  ContractFamilyFlag Flag;
};

// Every family, in table order.
std::span<const ContractFamilyInfo> contractFamilies();
const ContractFamilyInfo& contractFamilyInfo(ContractFamily family);
// The family of an upper-case kind, or none (the match is exact).
std::optional<ContractFamily> contractFamilyOfKind(std::string_view kind);
// The family whose role is `role`, or none (the match is exact).
std::optional<ContractFamily> contractFamilyOfRole(std::string_view role);

}  // namespace qm
