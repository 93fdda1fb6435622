/*
 * Finds the kernel class of a primitive id in three sorted tables built at compile time.
 * findKernelBinding searches one table; GenericAtomicKernel normalises the id and tries the tables
 * and two outside sources in a fixed order.
 */
#include "backend/lowering/primitive_kernels.h"

#include <algorithm>
#include <iterator>

#include "backend/lowering/contract_families.h"
#include "backend/lowering/repository_tables.h"
#include "support/unicode.h"

namespace qm {
namespace {

// The same .def file is included once per table with a different row macro defined, and must
// itself drop the rows of the other two.
constexpr PrimitiveKernelBinding kGeneric[] = {
#define QM_GENERIC_KERNEL(id, kernel) {id, kernel, {}, {}},
#include "generated/primitive_kernels.def"
};

constexpr PrimitiveKernelBinding kV6[] = {
#define QM_V6_KERNEL(id, kernel) {id, kernel, {}, {}},
#include "generated/primitive_kernels.def"
};

constexpr PrimitiveKernelBinding kV8[] = {
#define QM_V8_KERNEL(id, kernel, family, scope) {id, kernel, family, scope},
#include "generated/primitive_kernels.def"
};

// The strict comparison rejects duplicate ids as well as wrong order.
template <std::size_t N>
constexpr bool strictlyAscending(const PrimitiveKernelBinding (&table)[N]) {
  for (std::size_t i = 1; i < N; ++i) {
    if (!(table[i - 1].ID < table[i].ID)) return false;
  }
  return true;
}

// Adding or removing a row means changing the count here, or the build stops.
static_assert(std::size(kGeneric) == 98 && strictlyAscending(kGeneric));
static_assert(std::size(kV6) == 625 && strictlyAscending(kV6));
static_assert(std::size(kV8) == 922 && strictlyAscending(kV8));

}  // namespace

std::span<const PrimitiveKernelBinding> genericAtomicKernels() { return kGeneric; }
std::span<const PrimitiveKernelBinding> v6EvidenceKernelBindings() { return kV6; }
std::span<const PrimitiveKernelBinding> v8DeltaEvidenceKernelBindings() { return kV8; }

// Needs a table sorted by ID. Among "@", "ADD", "AGGREGATE", the key "ADE" lands on "AGGREGATE",
// and the equality test turns that into null.
const PrimitiveKernelBinding* findKernelBinding(std::span<const PrimitiveKernelBinding> table, std::string_view id) {
  auto it = std::lower_bound(table.begin(), table.end(), id,
                             [](const PrimitiveKernelBinding& row, std::string_view key) { return row.ID < key; });
  return it != table.end() && it->ID == id ? &*it : nullptr;
}

std::vector<std::string> genericAtomicPrimitiveIDs() {
  std::vector<std::string> ids;
  ids.reserve(std::size(kGeneric));
  for (const auto& row : kGeneric) ids.emplace_back(row.ID);
  return ids;
}

std::optional<std::string> GenericAtomicKernel(std::string_view id) {
  const std::string key = unicode::ToUpper(unicode::TrimSpace(id));
  if (const auto* row = findKernelBinding(kGeneric, key)) return std::string(row->Kernel);
  // A projection without a kernel does not end the search; the later sources are still asked.
  if (auto [projection, found] = contractProjection(key); found && !projection.Kernel.empty()) {
    return projection.Kernel;
  }
  const auto& witnesses = derivedPrimitiveWitnessKernels();
  if (auto it = witnesses.find(key); it != witnesses.end()) return it->second;
  if (const auto* row = findKernelBinding(kV6, key)) return std::string(row->Kernel);
  if (const auto* row = findKernelBinding(kV8, key)) return std::string(row->Kernel);
  return std::nullopt;
}

}  // namespace qm
