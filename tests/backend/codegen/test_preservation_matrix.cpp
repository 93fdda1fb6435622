// The target preservation matrix: the shipped matrix (it validates, counts
// per target, a fresh copy per call), the facet modes drawn from structure
// modes, the single closure pass over a hand-made catalogue, and the checks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backend/codegen/capability/preservation_matrix.h"
#include "backend/exec/execution_registry.h"

namespace qm {
namespace {

TEST(PreservationMatrix, ShippedMatrix) {
  auto first = UniversalTargetPreservationMatrix();
  ASSERT_TRUE(first.ok()) << first.error().Text();
  EXPECT_EQ(first->Schema, "quillmorph.uast-target-preservation.v1");
  EXPECT_EQ(first->Capabilities.size(), 334u);
  EXPECT_EQ(first->Targets.size(), 13u);
  EXPECT_EQ(first->Targets.front(), "r");
  // The validator returns an error value that tests true when it holds an error, so false means
  // the matrix is valid.
  EXPECT_FALSE(validateUASTTargetPreservationMatrix(*first));
  ASSERT_EQ(first->StatusCounts.size(), 13u);
  for (const auto& [target, counts] : first->StatusCounts) {
    int64_t sum = 0;
    for (const auto& [mode, n] : counts) {
      EXPECT_GT(n, 0) << target << " " << mode;  // only the modes that occur
      sum += n;
    }
    // Every facet has exactly one mode per target, so the counts of a target add up to the number
    // of facets.
    EXPECT_EQ(sum, 334) << target;
  }
  // Each call hands out its own copy.
  const int64_t column = 1;
  // The edits below hit the parts that Status reads: the cell loses its direct and runtime marks
  // and gains an error mark. If calls shared one matrix, the second result would show that change
  // and have no counts.
  const std::string before = first->Status(0, column);
  first->Direct.Set(0, column, 0);
  first->Runtime.Set(0, column, 0);
  first->Error.Set(0, column, 1);
  first->StatusCounts.clear();
  auto second = UniversalTargetPreservationMatrix();
  ASSERT_TRUE(second.ok());
  EXPECT_EQ(second->Status(0, column), before);
  EXPECT_EQ(second->StatusCounts.size(), 13u);
}

// A translation reads one target's column, compiled in: every facet's mode
// is the derived matrix's, a label that is no facet and a name that is no
// target have none.
TEST(PreservationMatrix, TargetColumnsMatchTheDerivedMatrix) {
  // Derives the whole matrix afresh, so that the compiled-in columns are compared with a separate
  // result. With 334 facets and 13 targets that is 4342 cells.
  auto derived = deriveUniversalTargetPreservationMatrix();
  ASSERT_TRUE(derived.ok()) << derived.error().Text();
  ASSERT_EQ(derived->Targets.size(), 13u);
  for (std::size_t c = 0; c < derived->Targets.size(); ++c) {
    auto column = universalTargetPreservationColumn(derived->Targets[c]);
    ASSERT_TRUE(column.ok()) << column.error().Text();
    ASSERT_TRUE(column->Known) << derived->Targets[c];
    for (std::size_t r = 0; r < derived->Capabilities.size(); ++r) {
      EXPECT_EQ(column->Mode(derived->Capabilities[r]),
                derived->Status(static_cast<int64_t>(r), static_cast<int64_t>(c)))
          << derived->Targets[c] << " " << derived->Capabilities[r];
    }
    EXPECT_EQ(column->Mode("no.such.facet"), "") << derived->Targets[c];
    EXPECT_EQ(column->Mode(""), "") << derived->Targets[c];
  }
  for (const char* name : {"fortran", "py", "Go", ""}) {
    auto column = universalTargetPreservationColumn(name);
    ASSERT_TRUE(column.ok()) << column.error().Text();
    // An unknown target is not an error: the call succeeds with Known false, and even a real facet
    // then has an empty mode.
    EXPECT_FALSE(column->Known) << name;
    EXPECT_EQ(column->Mode(derived->Capabilities[0]), "") << name;
  }
}

TEST(PreservationMatrix, StatusAndSet) {
  UASTTargetPreservationMatrix m;
  // The loop goes over pointers so that the assignment reaches the matrix's own members. Each part
  // needs its 3 by 1 shape before set can write to it.
  for (matrix::SparseMatrix* part : {&m.Direct, &m.Rewrite, &m.Helper, &m.Emulate, &m.Runtime, &m.Error}) {
    *part = matrix::NewSparseMatrix(3, 1);
  }
  m.set(0, 0, "HELPER");
  // The second set does not remove the first mark; the one-hot check in ValidationAndCopies relies
  // on that. Cell 0,0 now carries both marks, and Status has to prefer REWRITE to HELPER.
  m.set(0, 0, "REWRITE");
  // A mode name that is not known is recorded as an error mark.
  m.set(1, 0, "sideways");
  EXPECT_EQ(m.Status(0, 0), "REWRITE");
  EXPECT_EQ(m.Error.At(1, 0), 1);
  EXPECT_EQ(m.Status(1, 0), "ERROR");
  EXPECT_EQ(m.Status(2, 0), "ERROR");  // no mark at all
}

// 334 facets F0..F333, four kinds; K0 seeds F0 and F1, K1 seeds F1, F2 and
// F4, K2 seeds F3. The execution analysis needs: F0 abi (static), F1 and F5
// binding (run time), F2 abi; every other facet nothing.
struct Catalogue {
  UniversalASTBasis basis;
  UASTExecutionAnalysis execution;
  UASTStructureProjectionRegistry registry;

  Catalogue() {
    for (int i = 0; i < 334; ++i) basis.Facets.push_back("F" + std::to_string(i));
    basis.StructuralKinds = {"K0", "K1", "K2", "K3"};
    basis.StructuralFacetSeed = matrix::NewSparseMatrix(4, 334);
    for (auto [k, f] : std::vector<std::pair<int, int>>{{0, 0}, {0, 1}, {1, 1}, {1, 2}, {1, 4}, {2, 3}}) {
      basis.StructuralFacetSeed.Set(k, f, 1);
    }
    const UASTExecutionRegistry exec = DefaultUASTExecutionRegistry();
    // Finds a primitive's column by its id, so the test does not depend on the order of the
    // registry. An id that is not there gives -1, which is no column.
    auto column = [&](std::string_view id) {
      for (std::size_t p = 0; p < exec.Primitives.size(); ++p) {
        if (exec.Primitives[p].ID == id) return static_cast<int64_t>(p);
      }
      return int64_t{-1};
    };
    // Rows are facets and columns are primitives. F0 and F2 share abi, and F1 and F5 share
    // binding; the closure test turns on this sharing.
    execution.MCE = matrix::NewSparseMatrix(334, static_cast<int64_t>(exec.Primitives.size()));
    execution.MCE.Set(0, column("abi"), 1);
    execution.MCE.Set(1, column("binding"), 1);
    execution.MCE.Set(5, column("binding"), 1);
    execution.MCE.Set(2, column("abi"), 1);
    for (const char* kind : {"K0", "K1", "K2", "K3"}) {
      StructureProjectionContract c;
      c.StructureKind = kind;
      registry.Contracts.push_back(c);
    }
  }
};

TEST(PreservationMatrix, FacetModesAndTheClosurePass) {
  Catalogue cat;
  // K3 gets no mode and seeds no facet. F1 is seeded by a DIRECT and a RUNTIME kind and comes out
  // RUNTIME, while F3, whose only seed is an ERROR kind, is missing from the result.
  const UASTStructureModes modes = {{"t0", {{"K0", "DIRECT"}, {"K1", "RUNTIME"}, {"K2", "ERROR"}}}};
  auto facets = universalCoreTargetFacetModes("t0", modes, cat.basis, &cat.registry);
  EXPECT_EQ(facets, (std::map<std::string, PreservationMode>{
                        {"F0", "DIRECT"}, {"F1", "RUNTIME"}, {"F2", "RUNTIME"}, {"F4", "RUNTIME"}}));
  // Without a registry, or for a target with no modes, the result is an empty map and not an
  // error.
  EXPECT_TRUE(universalCoreTargetFacetModes("t0", modes, cat.basis, nullptr).empty());
  EXPECT_TRUE(universalCoreTargetFacetModes("t9", modes, cat.basis, &cat.registry).empty());

  auto built = buildTargetPreservationMatrixFrom(cat.basis, "digest", cat.execution, {"t0"}, modes, &cat.registry, 1);
  ASSERT_TRUE(built.ok()) << built.error().Text();
  struct Row {
    int facet;
    std::string mode;
    const char* why;
  };
  // F1 and F2 both start as RUNTIME and part in the closure: F2 needs only abi, which the direct
  // F0 already needs, so it becomes DIRECT, while no direct facet needs binding for F1.
  const std::vector<Row> rows = {
      {0, "DIRECT", "seeded by a direct kind"},
      {1, "RUNTIME", "direct and runtime seeds give runtime; no direct facet needs binding"},
      {2, "DIRECT", "runtime, but its only primitive is needed by the direct F0"},
      {3, "DIRECT", "its only seed is an ERROR kind: no-syntax mode, no primitive"},
      {4, "DIRECT", "runtime base, needs no primitive"},
      {5, "RUNTIME", "unseeded, needs a run-time primitive"},
      {6, "DIRECT", "unseeded, needs nothing"},
  };
  for (const Row& r : rows) EXPECT_EQ(built->Status(r.facet, 0), r.mode) << r.why;
  // Only F1 and F5 stay RUNTIME, which leaves 334 - 2 = 332 direct facets.
  EXPECT_EQ(built->StatusCounts.at("t0"), (std::map<std::string, int64_t>{{"DIRECT", 332}, {"RUNTIME", 2}}));
  EXPECT_EQ(built->BasisSHA256, "digest");

  // A registry of another size than the matrix's columns fails the axes check.
  auto wrongAxes = buildTargetPreservationMatrixFrom(cat.basis, "d", cat.execution, {"t0"}, modes, &cat.registry, 13);
  ASSERT_FALSE(wrongAxes.ok());
  EXPECT_EQ(wrongAxes.error().Text(), "target preservation matrix axes differ from canonical registry");
}

TEST(PreservationMatrix, ValidationAndCopies) {
  Catalogue cat;
  // With no structure modes no facet has a base mode, so F7 and F9, which need no primitive, come
  // out DIRECT. The cells changed below rely on that.
  auto built = buildTargetPreservationMatrixFrom(cat.basis, "d", cat.execution, {"a", "b"}, {}, &cat.registry, 2);
  ASSERT_TRUE(built.ok()) << built.error().Text();
  UASTTargetPreservationMatrix twice = cloneUASTTargetPreservationMatrix(*built);
  EXPECT_FALSE(validateUASTTargetPreservationMatrixAgainst(twice, 2));
  // Adds a HELPER mark beside the DIRECT one, so the cell has two marks.
  twice.set(7, 1, "HELPER");
  EXPECT_EQ(validateUASTTargetPreservationMatrixAgainst(twice, 2).Text(),
            "target preservation cell 7,1 is not one-hot");
  EXPECT_EQ(built->Status(7, 1), "DIRECT");  // the copy is deep
  UASTTargetPreservationMatrix none = cloneUASTTargetPreservationMatrix(*built);
  // The opposite case: removing the only mark leaves none, which is reported with the same
  // message.
  none.Direct.Set(9, 0, 0);
  EXPECT_EQ(validateUASTTargetPreservationMatrixAgainst(none, 2).Text(), "target preservation cell 9,0 is not one-hot");
  UASTTargetPreservationMatrix shortRows = *built;
  // Leaves 333 labels for 334 rows, so the axes check fails.
  shortRows.Capabilities.pop_back();
  EXPECT_EQ(validateUASTTargetPreservationMatrixAgainst(shortRows, 2).Text(),
            "target preservation matrix axes differ from canonical registry");
  EXPECT_EQ(validateUASTTargetPreservationMatrix(*built).Text(),  // 2 columns, 13 registered targets
            "target preservation matrix axes differ from canonical registry");

  int runs = 0;
  // The builder always fails and counts its runs through a reference, so runs has to outlive the
  // cache.
  TargetPreservationCache cache([&runs](UASTTargetPreservationMatrix&) {
    ++runs;
    return Error::New("missing target specification for \"go\"");
  });
  auto a = targetPreservationMatrixOf(cache);
  // The failure is kept like a result: the second call returns the same error and does not run the
  // builder again.
  auto b = targetPreservationMatrixOf(cache);
  ASSERT_FALSE(b.ok());
  EXPECT_TRUE(b.error().Is(a.error()));
  EXPECT_EQ(runs, 1);
}

}  // namespace
}  // namespace qm
