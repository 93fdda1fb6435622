// The target capability matrix: for every structural kind, semantic facet,
// concrete relation and node field of the UAST basis, and every registered
// target, whether the target can consume a document that uses the label.
// Each plane holds one status per cell ("direct", "lowerable",
// "runtime-required", "unsupported", "unknown"), one sparse 0/1 matrix per
// status. Built once per process from the basis, the backend registry and
// the structure projection registry, and kept with the failure of that
// build; readers share the one record read-only.
//
// `validateUASTTargetCapabilities` refuses a document that uses a label the
// target cannot consume ("target %q cannot execute UAST %s %v").
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "backend/codegen/capability/structure_projection.h"
#include "backend/model/uast_document.h"
#include "backend/uast/basis.h"
#include "backend/uast/basis_index.h"
#include "matrix/matrix.h"
#include "support/error.h"
#include "support/lazy_catalogue.h"
#include "support/result.h"

namespace qm {

// "direct", "lowerable", "runtime-required", "unsupported" or "unknown".
using UASTExecutionStatus = std::string;

inline constexpr std::array<std::string_view, 5> kUASTExecutionStatuses = {"direct", "lowerable", "runtime-required",
                                                                           "unsupported", "unknown"};

struct UASTCapabilityPlane {
  std::vector<std::string> Rows;     // one basis catalogue, basis order
  std::vector<std::string> Targets;  // backend registry ids, registry order
  matrix::SparseMatrix Direct;
  matrix::SparseMatrix LoweringRequired;
  matrix::SparseMatrix RuntimeRequired;
  matrix::SparseMatrix Unsupported;
  matrix::SparseMatrix Unknown;

  // Marks the cell in the matrix the status names ("direct", "lowerable",
  // "runtime-required", "unsupported"); any other text marks `Unknown`.
  // Clears nothing. A cell outside the plane is a fault.
  void set(int64_t row, int64_t column, std::string_view status);
  // The status of a cell by precedence (direct, lowerable, runtime-required,
  // unsupported); "unknown" otherwise, without reading `Unknown`.
  UASTExecutionStatus Status(int64_t row, int64_t column) const;
  // Position of the first row or target equal to the label, or -1.
  int64_t rowOf(std::string_view label) const;
  int64_t targetOf(std::string_view target) const;

  // Label -> first row, filled by newCapabilityPlane; the rows of a made
  // plane are not changed (rowOf searches linearly when there is no index).
  std::unordered_map<std::string, int64_t> RowIndex;
};

// A plane with own copies of the labels and five empty rows x targets matrices.
UASTCapabilityPlane newCapabilityPlane(const std::vector<std::string>& rows, const std::vector<std::string>& targets);

// category ("structure", "facet", "relation", "field") -> target -> status -> rows.
using UASTCapabilityStatusCounts = std::map<std::string, std::map<std::string, std::map<std::string, int64_t>>>;

struct UASTTargetCapabilityMatrix {
  UASTCapabilityPlane Structures;  // 109 structural kinds
  UASTCapabilityPlane Facets;      // 334 semantic facets
  UASTCapabilityPlane Relations;   // 55 concrete relations
  UASTCapabilityPlane Fields;      // 57 node fields
  UASTCapabilityStatusCounts StatusCounts;
};

// The matrix of the process, built on the first call; every call gets the
// one record (read-only) or the first build's error, unchanged.
Result<const UASTTargetCapabilityMatrix*> UniversalTargetCapabilityMatrix();

// A once-built matrix with its failure; the process keeps one, tests make
// their own around other builders.
using TargetCapabilityMatrixCache = LazyCatalogue<UASTTargetCapabilityMatrix>;
Result<const UASTTargetCapabilityMatrix*> targetCapabilityMatrixOf(TargetCapabilityMatrixCache& cache);

// The matrix of the process: from the generated tables
// (generated/target_capability.def) when they were written for this basis
// and target registry, derived otherwise.
Result<UASTTargetCapabilityMatrix> buildUniversalTargetCapabilityMatrix();
// The derivation over the embedded basis, the backend registry and the
// structure projection registry (what the generated tables are written
// from); their failures are returned unchanged.
Result<UASTTargetCapabilityMatrix> deriveUniversalTargetCapabilityMatrix();
// The generated table text of a matrix, and the matrix the compiled tables
// hold for the given basis and targets (none when they were written for
// others: another basis digest, row counts, target list or order).
std::string targetCapabilityTablesText(const UASTTargetCapabilityMatrix& matrix, std::string_view basisSHA256);
std::optional<UASTTargetCapabilityMatrix> targetCapabilityMatrixFromTables(const UniversalASTBasis& basis,
                                                                           std::string_view basisSHA256,
                                                                           const std::vector<std::string>& targets);

// The build over given inputs: the targets are ids in column order.
Result<UASTTargetCapabilityMatrix> buildTargetCapabilityMatrixFrom(const UniversalASTBasis& basis,
                                                                   const std::vector<std::string>& targets,
                                                                   const UASTStructureProjectionRegistry& registry);

// The row of a target's semantic profile language in `languages` ("clang_cpp"
// read as "cpp"), or -1.
int64_t profileRow(std::string_view target, const std::vector<std::string>& languages);
// The same against the embedded basis.
int64_t profileRow(std::string_view target);

UASTCapabilityStatusCounts uastCapabilityStatusCounts(const UASTTargetCapabilityMatrix& matrix);

// Every cell of the four planes (structures, facets, relations, fields, in
// that order) must hold exactly one status: "UAST %s capability cell %d,%d
// is not one-hot".
Error validateUASTCapabilityMatrix(const UASTTargetCapabilityMatrix& matrix);

// One target's column of the process's matrix in each plane (structures,
// facets, relations, fields), read from the compiled tables without building
// the matrix when they were written for this basis and target registry.
struct UASTCapabilityColumns {
  const UniversalBasisIndex* Index = nullptr;  // the rows by label
  bool Known = false;                          // the target has a column
  // One status letter per row, basis order (D, L, R, N, U): the compiled
  // columns, or (FromMatrix) letters made from the matrix.
  std::array<std::string_view, 4> Letters;
  bool FromMatrix = false;
  std::array<std::string, 4> Owned;

  // The status of the label's row in the plane ("direct", "lowerable",
  // "runtime-required", "unsupported", "unknown"); empty when the label is
  // no row of the plane or the target has no column.
  std::string_view Status(std::size_t plane, std::string_view label) const;

 private:
  const UniversalBasisIndex::Positions& rowsOf(std::size_t plane) const;
};
// The columns of a registered target id (not normalised); Known is false for
// another name. Errors: the basis load and the matrix build, unchanged.
Result<UASTCapabilityColumns> universalTargetCapabilityColumns(std::string_view target);

// Refuses a document using a label the target cannot consume, checking
// structures, facets, relations and fields in that order. The target name is
// normalised first. A null document passes.
Error validateUASTTargetCapabilities(const UniversalASTDocument* document, std::string_view target);
// The same against a given matrix.
Error validateUASTTargetCapabilitiesWith(const UASTTargetCapabilityMatrix& matrix, const UniversalASTDocument* document,
                                         std::string_view target);

// One category: "unknown target %q" when the plane has no such column;
// "target %q cannot execute UAST %s %v" with the sorted blocked labels when a
// demanded row is unsupported or unknown for it. Values that are not row
// labels are ignored.
Error validateUASTCapabilityDemand(std::string_view target, std::string_view category,
                                   const std::vector<std::string>& values, const UASTCapabilityPlane& plane);

}  // namespace qm
