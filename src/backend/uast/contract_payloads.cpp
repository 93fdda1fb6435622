/*
 * Makes empty payload records through a compile-time table of factories, one for each family and
 * indexed by its enum value.
 */
#include "backend/uast/contract_payloads.h"

#include <array>
#include <utility>

namespace qm {

namespace {

// The extra alternative is the closing `std::monostate`.
static_assert(std::variant_size_v<ContractPayloadRecord> == kContractFamilyCount + 1);

template <std::size_t I>
ContractPayloadRecord emptyRecord() {
  // Chosen by position, so this works even if two families share a payload type.
  return ContractPayloadRecord(std::in_place_index<I>);
}

template <std::size_t... I>
constexpr auto makeFactories(std::index_sequence<I...>) {
  return std::array<ContractPayloadRecord (*)(), sizeof...(I)>{&emptyRecord<I>...};
}

constexpr auto kFactories = makeFactories(std::make_index_sequence<kContractFamilyCount>{});

}  // namespace

ContractPayloadRecord contractPayloadTarget(ContractFamily family) {
  return kFactories[static_cast<std::size_t>(family)]();
}

std::optional<ContractPayloadRecord> extendedContractPayloadTarget(std::string_view kind) {
  std::optional<ContractFamily> family = contractFamilyOfKind(kind);
  // Phase-one names are found too, so the group must be tested.
  if (!family || contractFamilyInfo(*family).Group != ContractFamilyGroup::Extended) return std::nullopt;
  return contractPayloadTarget(*family);
}

}  // namespace qm
