// Dense and sparse matrices of 64-bit floats.
//
// `Matrix` is a dense row-major matrix (Rows, Cols, Data); `SparseMatrix`
// stores only its non-zero cells and visits them in ascending row, then
// ascending column order (`Each`). Both are values: operations return new
// storage, except `Set` and `Grow`. Broken invariants (negative dimensions,
// a cell outside the matrix, shrinking) raise faults; bad arguments of the
// fallible operations come back as errors. The JSON forms are in
// matrix/matrix_json.h.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "matrix/vector.h"
#include "support/result.h"

namespace qm::matrix {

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
  using Cell = std::pair<int64_t, double>;  // (column, value)

  int64_t Rows = 0;
  int64_t Cols = 0;

  // A matrix never made: an empty 0 x 0 matrix without an entries map.
  SparseMatrix() = default;

  // Faults unless 0 <= r < Rows and 0 <= c < Cols.
  void check(int64_t r, int64_t c) const;
  double At(int64_t r, int64_t c) const;
  // The cell's value, 0 outside the matrix.
  double AtOrZero(int64_t r, int64_t c) const {
    return r < 0 || c < 0 || r >= Rows || c >= Cols ? 0 : At(r, c);
  }
  // Stores a non-zero value (NaN included); 0 removes the cell.
  void Set(int64_t r, int64_t c, double value);
  // Enlarges the matrix in place; shrinking is a fault.
  void Grow(int64_t rows, int64_t cols);
  int64_t NonZeros() const { return nonzeros_; }
  // Visits every stored cell in ascending row, then ascending column order.
  // The visitor must not change the matrix.
  template <class F>
  void Each(F&& visit) const {
    auto visit_row = [&](const RowSlot& slot) {
      const Cell* cells = slot.cells.data();
      for (uint32_t i = 0; i < slot.cells.size(); ++i) visit(slot.row, cells[i].first, cells[i].second);
    };
    if (rows_sorted_) {
      for (const RowSlot& slot : rows_) visit_row(slot);
      return;
    }
    for (uint32_t index : SortedRowOrder()) visit_row(rows_[index]);
  }
  double Sum() const;
  Matrix Dense() const;
  SparseMatrix Transpose() const;
  Result<SparseMatrix> Multiply(const SparseMatrix& b) const;
  // The coordinate JSON form (matrix/matrix_json.h).
  Result<std::string> MarshalJSON() const;
  // Reads the coordinate form; on failure the matrix keeps its content.
  Error UnmarshalJSON(std::string_view text);
  // `At` bound to this matrix (the matrix must outlive the function).
  std::function<double(int64_t, int64_t)> AtFunc() const;

  // Room for this many stored rows (a hint; changes nothing visible).
  void ReserveRows(std::size_t rows) { rows_.reserve(rows); }
  // True once the matrix has an entries map (NewSparseMatrix, Grow, reading).
  bool has_entries() const { return has_entries_; }
  // Stored cells of row r in ascending column order (empty when none).
  std::span<const Cell> RowCells(int64_t r) const;

  friend SparseMatrix NewSparseMatrix(int64_t rows, int64_t cols);

 private:
  // The cells of one row, sorted by column; one cell is kept inline.
  class CellList {
   public:
    uint32_t size() const { return size_; }
    const Cell* data() const { return size_ <= 1 ? &inline_ : heap_.data(); }
    Cell* data() { return size_ <= 1 ? &inline_ : heap_.data(); }
    // Position of the first cell with column >= c.
    uint32_t LowerBound(int64_t c) const;
    void Insert(uint32_t at, Cell cell);
    void Erase(uint32_t at);

   private:
    Cell inline_{0, 0};
    std::vector<Cell> heap_;  // all cells once there are two or more
    uint32_t size_ = 0;
  };
  struct RowSlot {
    int64_t row;
    CellList cells;  // empty once its last cell is removed
  };

  // Index into rows_ of row r, or -1.
  int64_t FindRow(int64_t r) const;
  // Index into rows_ of row r, adding the row when needed.
  uint32_t RowFor(int64_t r);
  void Rehash(std::size_t capacity);
  std::vector<uint32_t> SortedRowOrder() const;

  // Rows in the order they were first stored; rows_sorted_ while that order
  // is ascending. An open-addressing table maps a row to its slot.
  std::vector<RowSlot> rows_;
  bool rows_sorted_ = true;
  std::vector<int64_t> hash_rows_;    // -1: free
  std::vector<uint32_t> hash_slots_;
  int64_t nonzeros_ = 0;
  bool has_entries_ = false;
};

// An empty rows x cols matrix with an entries map; negative is a fault.
SparseMatrix NewSparseMatrix(int64_t rows, int64_t cols);

}  // namespace qm::matrix

// The matrix types were first part of the matrix IR; its code names them there.
namespace qm::matrixir {
using namespace qm::matrix;
}  // namespace qm::matrixir
