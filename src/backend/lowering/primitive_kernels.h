// The kernel classes of the lowering vocabulary: the broad kind of operation
// (BINARY, COMPARE, CONTROL, COLLECTION ...) each primitive id belongs to,
// by which target support is decided. Three compiled-in tables
// (data/generated/primitive_kernels.def): the 98 generic atomic primitives,
// the 625 v6 evidence primitives and the 922 v8 compiler-IR operations (480
// of which carry a primitive specification, with its family and scope).
// Constant data: nothing is built at start-up and nothing changes.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

struct PrimitiveKernelBinding {
  std::string_view ID;
  std::string_view Kernel;
  // v8 rows that carry a specification: its family and scope; else empty.
  std::string_view Family;
  std::string_view Scope;
};

// Each table in ascending byte order of its ids.
std::span<const PrimitiveKernelBinding> genericAtomicKernels();
std::span<const PrimitiveKernelBinding> v6EvidenceKernelBindings();
std::span<const PrimitiveKernelBinding> v8DeltaEvidenceKernelBindings();

// The row of `id` (exact, case-sensitive) in one table, or null.
const PrimitiveKernelBinding* findKernelBinding(std::span<const PrimitiveKernelBinding> table, std::string_view id);

// The 98 generic atomic ids in ascending byte order ("@", "ADD", "AGGREGATE", ...).
std::vector<std::string> genericAtomicPrimitiveIDs();

// The kernel class of a primitive or lowering-contract id. The id is trimmed
// of white space and upper-cased, then looked up, first hit winning, in the
// generic atomic kernels, the contract-family projections (kernel of a
// projection that has one), the derived witness kernels, the v6 and the v8
// evidence bindings. Nothing when no table knows it.
std::optional<std::string> GenericAtomicKernel(std::string_view id);

}  // namespace qm
