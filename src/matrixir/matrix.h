// Dense and sparse matrices of 64-bit floats.
//
// `Matrix` is a dense row-major matrix (Rows, Cols, Data); `SparseMatrix`
// stores only its non-zero cells and visits them in ascending row, then
// ascending column order (`Each`). Both are values: operations return new
// storage, except `Set` and `Grow`. Broken invariants (negative dimensions,
// a cell outside the matrix, shrinking) raise faults; bad arguments of the
// fallible operations come back as errors. The JSON forms are in
// matrixir/matrix_json.h.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "matrixir/vector.h"
#include "support/result.h"

namespace qm::matrixir {

struct Matrix {
  int64_t Rows = 0;
  int64_t Cols = 0;
  // Cells in row-major order; cell (r, c) is entry r * Cols + c. Never set
  // for a matrix that was never made.
  Vector Data;

  double At(int64_t r, int64_t c) const;
  void Set(int64_t r, int64_t c, double value);
  // A new vector of row r.
  Vector Row(int64_t r) const;
  // Every entry not equal to 0 (a NaN included) becomes 1, every other 0.
  Matrix Threshold() const;
  // The product of this matrix and `right`.
  Result<Matrix> Multiply(const Matrix& right) const;
  // Transitive closure (Warshall order) of the thresholded square matrix.
  Result<Matrix> BooleanClosure() const;
};

// A rows x cols matrix of zeros; a negative dimension is a fault.
Matrix NewMatrix(int64_t rows, int64_t cols);
// A matrix of the given rows (copied); rows of differing length are an error.
Result<Matrix> MatrixFromRows(const std::vector<std::vector<double>>& rows);

class SparseMatrix {
 public:
  int64_t Rows = 0;
  int64_t Cols = 0;

  // A matrix never made: an empty 0 x 0 matrix without an entries map.
  SparseMatrix() = default;

  // Faults unless 0 <= r < Rows and 0 <= c < Cols.
  void check(int64_t r, int64_t c) const;
  double At(int64_t r, int64_t c) const;
  // Stores a non-zero value (NaN included); 0 removes the cell.
  void Set(int64_t r, int64_t c, double value);
  // Enlarges the matrix in place; shrinking is a fault.
  void Grow(int64_t rows, int64_t cols);
  int64_t NonZeros() const;
  // Visits every stored cell in ascending row, then ascending column order.
  // The visitor must not change the matrix.
  template <class F>
  void Each(F&& visit) const {
    for (const auto& [row, cells] : entries_) {
      for (const auto& [col, value] : cells) visit(row, col, value);
    }
  }
  double Sum() const;
  Matrix Dense() const;
  SparseMatrix Transpose() const;
  Result<SparseMatrix> Multiply(const SparseMatrix& b) const;
  // The coordinate JSON form (matrixir/matrix_json.h).
  Result<std::string> MarshalJSON() const;
  // Reads the coordinate form; on failure the matrix keeps its content.
  Error UnmarshalJSON(std::string_view text);
  // `At` bound to this matrix (the matrix must outlive the function).
  std::function<double(int64_t, int64_t)> AtFunc() const;

  // True once the matrix has an entries map (NewSparseMatrix, Grow, reading).
  bool has_entries() const { return has_entries_; }
  // Stored cells of row r in ascending column order (empty when none).
  const std::vector<std::pair<int64_t, double>>& RowCells(int64_t r) const;

  friend SparseMatrix NewSparseMatrix(int64_t rows, int64_t cols);

 private:
  using RowMap = std::map<int64_t, std::vector<std::pair<int64_t, double>>>;
  // Each row's cells sorted by column; a row is present only while non-empty.
  RowMap entries_;
  bool has_entries_ = false;
};

// An empty rows x cols matrix with an entries map; negative is a fault.
SparseMatrix NewSparseMatrix(int64_t rows, int64_t cols);

}  // namespace qm::matrixir
