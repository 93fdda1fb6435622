// The target preservation matrix: for every semantic facet of the UAST
// basis and every registered target, how a program using the facet reaches
// the target: "DIRECT", "REWRITE", "HELPER", "EMULATE", "RUNTIME" or
// "ERROR", one sparse 0/1 matrix per mode. Derived once per process from
// the per-target structure modes, the basis's kind-to-facet seeds and the
// execution analysis, and kept with its first failure; every caller gets
// its own deep copy.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backend/codegen/capability/structure_capabilities.h"
#include "backend/exec/execution_analysis.h"
#include "backend/uast/basis.h"
#include "backend/uast/basis_index.h"
#include "matrix/matrix.h"
#include "support/error.h"
#include "support/json.h"
#include "support/lazy_catalogue.h"
#include "support/result.h"

namespace qm {

inline constexpr std::string_view kTargetPreservationSchema = "quillmorph.uast-target-preservation.v1";

struct UASTTargetPreservationMatrix {
  std::string Schema;
  std::string BasisSHA256;
  std::vector<std::string> Capabilities;  // facets, basis order
  std::vector<std::string> Targets;       // backend registry order
  matrix::SparseMatrix Direct;
  matrix::SparseMatrix Rewrite;
  matrix::SparseMatrix Helper;
  matrix::SparseMatrix Emulate;
  matrix::SparseMatrix Runtime;
  matrix::SparseMatrix Error;
  // target -> mode -> facets; only the modes that occur.
  std::map<std::string, std::map<std::string, int64_t>> StatusCounts;

  // The first of Direct, Rewrite, Helper, Emulate, Runtime marked at the
  // cell; "ERROR" otherwise (without reading `Error`).
  PreservationMode Status(int64_t row, int64_t column) const;
  // Marks the matrix the mode names; any other text marks `Error`.
  void set(int64_t row, int64_t column, std::string_view mode);
};

// A deep copy of the matrix of the process, or its first build's error
// (with an empty matrix).
Result<UASTTargetPreservationMatrix> UniversalTargetPreservationMatrix();

using TargetPreservationCache = LazyCatalogue<UASTTargetPreservationMatrix>;
Result<UASTTargetPreservationMatrix> targetPreservationMatrixOf(TargetPreservationCache& cache);
// The process matrix without a copy, for readers that only look (the
// document check and the target analysis).
Result<const UASTTargetPreservationMatrix*> sharedTargetPreservationMatrix();

// One target's column of the process's matrix, read from the compiled
// tables without building the matrix when they were written for this basis
// and target registry.
struct UASTPreservationColumn {
  const UniversalBasisIndex* Index = nullptr;  // the facets by label
  bool Known = false;                          // the target has a column
  // One mode letter per facet, basis order (D, R, H, E, U, X): the compiled
  // column, or (FromMatrix) letters made from the matrix.
  std::string_view Letters;
  bool FromMatrix = false;
  std::string Owned;

  // The facet's mode ("DIRECT", "REWRITE", "HELPER", "EMULATE", "RUNTIME",
  // "ERROR"); empty when the facet is no row or the target has no column.
  std::string_view Mode(std::string_view facet) const;
};
// The column of a registered target id (not normalised); Known is false for
// another name. Errors: the basis load and the matrix build, unchanged.
Result<UASTPreservationColumn> universalTargetPreservationColumn(std::string_view target);

// The matrix of the process: from the generated tables
// (generated/target_preservation.def) when they were written for this basis
// and target registry, derived otherwise.
Result<UASTTargetPreservationMatrix> buildUniversalTargetPreservationMatrix();
// The derivation from the structure modes, the basis and the execution
// analysis (what the generated tables are written from).
Result<UASTTargetPreservationMatrix> deriveUniversalTargetPreservationMatrix();
// The generated table text of a matrix, and the matrix the compiled tables
// hold for the given basis, facets and targets (none when they were written
// for others).
std::string targetPreservationTablesText(const UASTTargetPreservationMatrix& matrix);
std::optional<UASTTargetPreservationMatrix> targetPreservationMatrixFromTables(const std::string& basisSHA256,
                                                                               const std::vector<std::string>& facets,
                                                                               const std::vector<std::string>& targets);
// The build over given inputs.
Result<UASTTargetPreservationMatrix> buildTargetPreservationMatrixFrom(
    const UniversalASTBasis& basis, const std::string& basisSHA256, const UASTExecutionAnalysis& execution,
    const std::vector<std::string>& targets, const UASTStructureModes& structureModes,
    const UASTStructureProjectionRegistry* registry, std::size_t registryTargetCount);

// Facet -> highest-ranked mode among the non-"ERROR" kinds seeding it for
// the target; empty when the registry is absent.
std::map<std::string, PreservationMode> universalCoreTargetFacetModes(std::string_view target,
                                                                      const UASTStructureModes& capabilities,
                                                                      const UniversalASTBasis& basis,
                                                                      const UASTStructureProjectionRegistry* registry);

UASTTargetPreservationMatrix cloneUASTTargetPreservationMatrix(const UASTTargetPreservationMatrix& matrix);

// 334 rows and as many columns as the backend registry has targets
// ("target preservation matrix axes differ from canonical registry"), and
// every cell one-hot ("target preservation cell %d,%d is not one-hot").
Error validateUASTTargetPreservationMatrix(const UASTTargetPreservationMatrix& matrix);
Error validateUASTTargetPreservationMatrixAgainst(const UASTTargetPreservationMatrix& matrix,
                                                  std::size_t registryTargetCount);

}  // namespace qm

QM_JSON_RECORD(qm::UASTTargetPreservationMatrix, QM_JSON_FIELD(qm::UASTTargetPreservationMatrix, Schema, "schema"),
               QM_JSON_FIELD(qm::UASTTargetPreservationMatrix, BasisSHA256, "basis_sha256"),
               QM_JSON_FIELD(qm::UASTTargetPreservationMatrix, Capabilities, "capabilities"),
               QM_JSON_FIELD(qm::UASTTargetPreservationMatrix, Targets, "targets"),
               QM_JSON_FIELD(qm::UASTTargetPreservationMatrix, Direct, "direct"),
               QM_JSON_FIELD(qm::UASTTargetPreservationMatrix, Rewrite, "rewrite"),
               QM_JSON_FIELD(qm::UASTTargetPreservationMatrix, Helper, "helper"),
               QM_JSON_FIELD(qm::UASTTargetPreservationMatrix, Emulate, "emulate"),
               QM_JSON_FIELD(qm::UASTTargetPreservationMatrix, Runtime, "runtime"),
               QM_JSON_FIELD(qm::UASTTargetPreservationMatrix, Error, "error"),
               QM_JSON_FIELD(qm::UASTTargetPreservationMatrix, StatusCounts, "status_counts"));
