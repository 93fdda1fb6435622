// Kernel classes of primitive ids through each of the five tables, and the
// repository lookups.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "backend/lowering/primitive_kernels.h"
#include "backend/lowering/repository_tables.h"

namespace qm {
namespace {

// Pins the contents of the kernel tables and the behaviour of the three lookups built around them.
// GenericAtomicKernel takes a loosely written id, normalizes it and gives a kernel name from
// whichever table knows it, while findKernelBinding searches one given table for the exact id and
// returns the whole row. ResolveRepositoryPrimitive answers a separate question, the status and
// kernel of an id under a scope and handler, and follows stricter rules on letter case. The tests
// share no state and can run in any order. The sizes checked first also feed the specification
// list, so changing a table moves the totals expected there.
TEST(PrimitiveKernels, TablesHoldTheirCounts) {
  EXPECT_EQ(genericAtomicKernels().size(), 98u);
  EXPECT_EQ(v6EvidenceKernelBindings().size(), 625u);
  EXPECT_EQ(v8DeltaEvidenceKernelBindings().size(), 922u);
  std::size_t withSpec = 0;
  std::map<std::string, int> v6Kernels;
  // A row counts as having a specification when its Family is non-empty; 480 of the 922 rows do,
  // which leaves 442 that serve kernel lookup alone.
  for (const auto& row : v8DeltaEvidenceKernelBindings()) withSpec += row.Family.empty() ? 0 : 1;
  for (const auto& row : v6EvidenceKernelBindings()) ++v6Kernels[std::string(row.Kernel)];
  EXPECT_EQ(withSpec, 480u);
  EXPECT_EQ(v6Kernels["CALL"], 176);
  EXPECT_EQ(v6Kernels["LITERAL"], 1);

  auto ids = genericAtomicPrimitiveIDs();
  ASSERT_EQ(ids.size(), 98u);
  EXPECT_EQ(ids[0], "@");
  EXPECT_EQ(ids[1], "ADD");
  EXPECT_EQ(ids[2], "AGGREGATE");
  // The order is by byte value, which is why "@" (0x40) comes directly before the ids starting
  // with "A" (0x41).
  EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
  std::set<std::string> kernels;
  // The dereference relies on each listed id resolving to a kernel. The set then folds the 98 ids
  // into their 20 distinct kernel names.
  for (const auto& id : ids) kernels.insert(*GenericAtomicKernel(id));
  EXPECT_EQ(kernels.size(), 20u);
}

TEST(PrimitiveKernels, LookupThroughEachTable) {
  struct Case {
    const char* id;
    const char* kernel;  // null: not found
  };
  const Case cases[] = {
      // Generic atomic kernels (trimmed, upper-cased).
      {" add ", "BINARY"},
      {"@", "BINARY"},
      {"binary:pow", "BINARY"},
      {"ANNOTATION", "ANNOTATION"},
      // Contract-family projections, any letter case.
      {"control.goto", "CONTROL"},
      {"CONTROL.GOTO", "CONTROL"},
      {" Memory.Unsafe ", "BINDING"},
      // Derived witness kernels.
      {"mean", "REDUCE"},
      {"FILTER", "CONTROL"},
      {"Average2", "BINARY"},
      // v6 evidence.
      {"ACCESS_BEGIN", "BINDING"},
      {"logical_not", "LOGICAL_BINARY"},
      {"UNBOXED_TUPLE", "LITERAL"},
      {"YIELD_FROM", "ITERATION"},
      // v8 evidence, with and without a specification.
      {"AARCH64_SVE_ADDV", "REDUCE"},
      {"MLIR_COMPLEX_ADD", "BINARY"},
      {"X86_STMXCSR", "CALL"},
      {"BPF_TAIL_CALL", "CALL"},
      // Unknown.
      {"NO_SUCH_PRIMITIVE", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    auto kernel = GenericAtomicKernel(c.id);
    if (c.kernel == nullptr) {
      // An unknown id and an empty one both give an empty optional, not a fallback kernel, so
      // callers have to test the result before using it.
      EXPECT_FALSE(kernel.has_value());
    } else {
      // ASSERT guards the dereference below it, but it also leaves the test, so the rows after a
      // failing one are not run.
      ASSERT_TRUE(kernel.has_value());
      EXPECT_EQ(*kernel, c.kernel);
    }
  }
}

// Family and Scope describe where a v8 operation belongs and are independent of its kernel.
// RVV_VADD shows that a row may exist with both empty, so a non-null pointer alone does not mean
// the row has a specification.
TEST(PrimitiveKernels, V8RowsCarryFamilyAndScope) {
  const auto* llvm = findKernelBinding(v8DeltaEvidenceKernelBindings(), "LLVM_VP_REDUCE_ADD");
  ASSERT_NE(llvm, nullptr);
  EXPECT_EQ(llvm->Family, "vector_reduction");
  EXPECT_EQ(llvm->Scope, "compiler_ir_semantic");
  const auto* omp = findKernelBinding(v8DeltaEvidenceKernelBindings(), "MLIR_OACC_LOOP");
  ASSERT_NE(omp, nullptr);
  EXPECT_EQ(omp->Family, "concurrency");
  EXPECT_EQ(omp->Scope, "parallel_ir_semantic");
  const auto* rvv = findKernelBinding(v8DeltaEvidenceKernelBindings(), "RVV_VADD");
  ASSERT_NE(rvv, nullptr);
  EXPECT_TRUE(rvv->Family.empty() && rvv->Scope.empty());
  // Lookups in one table are exact.
  EXPECT_EQ(findKernelBinding(v6EvidenceKernelBindings(), "access_begin"), nullptr);
}

TEST(RepositoryPrimitives, ResolveRowByRow) {
  struct Case {
    const char* id;
    const char* scope;
    const char* handler;
    const char* status;
    const char* kernel;
    const char* trimmedId;
  };
  // The rows fix an order of precedence. A COMPILER_INTERNAL scope beats even a mapped id such as
  // ADD; mapped ids and recipes beat V1_NORMALIZED, as CONST and FILTER show; that scope then
  // decides for ids unknown otherwise, and the rest become GENERATED_NATIVE_HELPER. Id and scope
  // are trimmed but stay case-sensitive, so "mod" misses the entry for "MOD". A handler replaces
  // the kernel only in the last two outcomes: " runX " becomes "runX", while the "h" given with
  // ADD has no effect.
  const Case cases[] = {
      {"MOD", "", "", "EXISTING_28_MAP", "EXISTING_28", "MOD"},
      {"mod", "", "", "GENERATED_NATIVE_HELPER", "", "mod"},
      {" ADD ", "", "h", "EXISTING_28_MAP", "EXISTING_28", "ADD"},
      {"RMS", "", "", "GENERATED_RECIPE", "PRIMITIVE_COMPILER_RECIPE", "RMS"},
      {"ADD", "COMPILER_INTERNAL", "", "FILTERED_COMPILER_INTERNAL", "", "ADD"},
      {"ADD", " COMPILER_INTERNAL ", "", "FILTERED_COMPILER_INTERNAL", "", "ADD"},
      {"UNKNOWN_OP", "V1_NORMALIZED", "", "GENERIC_HANDLER", "GENERIC_SEMANTIC_KERNEL", "UNKNOWN_OP"},
      {"UNKNOWN_OP", "V1_NORMALIZED", " runX ", "GENERIC_HANDLER", "runX", "UNKNOWN_OP"},
      {"UNKNOWN_OP", "v1_normalized", "runX", "GENERATED_NATIVE_HELPER", "runX", "UNKNOWN_OP"},
      {"LOGICAL_NOT", "", "", "EXISTING_28_MAP", "EXISTING_28", "LOGICAL_NOT"},
      {"CONST", "V1_NORMALIZED", "", "EXISTING_28_MAP", "EXISTING_28", "CONST"},
      {"FILTER", "V1_NORMALIZED", "", "GENERATED_RECIPE", "PRIMITIVE_COMPILER_RECIPE", "FILTER"},
  };
  for (const Case& c : cases) {
    // Ids such as ADD and UNKNOWN_OP occur in several rows, so the scope is added to tell failures
    // apart.
    SCOPED_TRACE(std::string(c.id) + "/" + c.scope);
    auto r = ResolveRepositoryPrimitive(c.id, "ignored", c.scope, c.handler);
    EXPECT_EQ(r.ID, c.trimmedId);
    EXPECT_EQ(r.Status, c.status);
    EXPECT_EQ(r.Kernel, c.kernel);
  }
  EXPECT_EQ(repositoryExisting28().size(), 27u);
  // LOGICAL_NOT is an alias of NOT for the repository while its evidence
  // kernel is LOGICAL_BINARY.
  EXPECT_EQ(repositoryPrimitiveAliases().at("LOGICAL_NOT"), "NOT");
  EXPECT_EQ(*GenericAtomicKernel("LOGICAL_NOT"), "LOGICAL_BINARY");
}

}  // namespace
}  // namespace qm
