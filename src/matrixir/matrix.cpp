/*
 * Holds matrices in two layouts and converts between them: dense ones as one row-major array,
 * sparse ones as ordered rows of column-value pairs. A shape mismatch between operands or ragged
 * input comes back as a Result error, while a bad coordinate or storage size calls Fault. The
 * sparse half rests on what Set maintains: columns sorted within a row, no stored zero and no
 * empty row. Dense, Transpose and the sparse product walk the stored cells with Each and write
 * through the target's Set.
 */
#include "matrixir/matrix.h"

#include <algorithm>

#include "support/format.h"

namespace qm::matrixir {

namespace {

int64_t CheckedCells(int64_t rows, int64_t cols) {
  if (rows < 0 || cols < 0) Fault("matrix dimensions must be non-negative");
  // Dividing tests the product without computing it, because signed overflow is undefined. The
  // zero test keeps the division valid; 0 columns give 0 cells whatever the row count.
  if (cols != 0 && rows > INT64_MAX / cols) Fault("matrix dimensions too large");
  return rows * cols;
}

}  // namespace

// ---------------------------------------------------------------- dense

Matrix NewMatrix(int64_t rows, int64_t cols) {
  int64_t cells = CheckedCells(rows, cols);
  Matrix m;
  m.Rows = rows;
  m.Cols = cols;
  m.Data = Vector(static_cast<std::size_t>(cells));
  return m;
}

double Matrix::At(int64_t r, int64_t c) const {
  int64_t pos = r * Cols + c;
  // Cells lie row by row: with 3 columns, (1, 2) is at 1 * 3 + 2 = 5. The position is tested
  // against the stored size, not against Rows * Cols.
  if (pos < 0 || static_cast<uint64_t>(pos) >= Data.size()) Fault("matrix index out of range");
  return Data.values()[static_cast<std::size_t>(pos)];
}

void Matrix::Set(int64_t r, int64_t c, double value) {
  int64_t pos = r * Cols + c;
  if (pos < 0 || static_cast<uint64_t>(pos) >= Data.size()) Fault("matrix index out of range");
  Data.Mutable()[static_cast<std::size_t>(pos)] = value;
}

Vector Matrix::Row(int64_t r) const {
  int64_t from = r * Cols;
  int64_t to = from + Cols;
  if (from < 0 || static_cast<uint64_t>(to) > Data.size()) Fault("matrix row out of range");
  const auto& d = Data.values();
  return Vector(std::vector<double>(d.begin() + from, d.begin() + to));
}

Matrix Matrix::Threshold() const {
  Matrix out;
  out.Rows = Rows;
  out.Cols = Cols;
  std::vector<double> cells(Data.size());
  const auto& d = Data.values();
  // NaN compares unequal to 0 and so becomes 1; negative zero becomes 0.
  for (std::size_t i = 0; i < d.size(); ++i) cells[i] = d[i] != 0 ? 1.0 : 0.0;
  out.Data = Vector(std::move(cells));
  return out;
}

Result<Matrix> MatrixFromRows(const std::vector<std::vector<double>>& rows) {
  // Returns early because the width below is read from rows[0].
  if (rows.empty()) {
    Matrix m;
    m.Data = Vector(std::vector<double>{});
    return m;
  }
  int64_t cols = static_cast<int64_t>(rows[0].size());
  Matrix m = NewMatrix(static_cast<int64_t>(rows.size()), cols);
  auto& d = m.Data.Mutable();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // The first row sets the width, and rows are numbered from 0: {{1, 2}, {3}} fails at row 1
    // with 1 column where 2 are wanted.
    if (static_cast<int64_t>(rows[i].size()) != cols) {
      return Errorf("ragged matrix at row %d: got %d columns, want %d", static_cast<int64_t>(i),
                    static_cast<int64_t>(rows[i].size()), cols);
    }
    std::copy(rows[i].begin(), rows[i].end(), d.begin() + static_cast<int64_t>(i) * cols);
  }
  return m;
}

Result<Matrix> Matrix::Multiply(const Matrix& right) const {
  if (Cols != right.Rows) {
    return Errorf("matrix product dimension mismatch: %dx%d times %dx%d", Rows, Cols, right.Rows,
                  right.Cols);
  }
  Matrix out = NewMatrix(Rows, right.Cols);
  // The loops below read through raw pointers with no test per cell, so both operands must hold
  // all the cells their dimensions claim.
  if (static_cast<uint64_t>(Rows * Cols) > Data.size() ||
      static_cast<uint64_t>(right.Rows * right.Cols) > right.Data.size()) {
    Fault("matrix index out of range");
  }
  const double* a = Data.data();
  const double* b = right.Data.data();
  double* o = out.Data.Mutable().data();
  const int64_t n = right.Cols;
  for (int64_t i = 0; i < Rows; ++i) {
    for (int64_t k = 0; k < Cols; ++k) {
      double av = a[i * Cols + k];
      // Besides saving a pass over the row, the skip means that an infinity or NaN in the right
      // matrix adds nothing here, where 0 * infinity would give NaN.
      if (av == 0) continue;
      const double* brow = b + k * n;
      double* orow = o + i * n;
      for (int64_t j = 0; j < n; ++j) orow[j] += brow[j] * av;
    }
  }
  return out;
}

Result<Matrix> Matrix::BooleanClosure() const {
  if (Rows != Cols) {
    return Errorf("boolean closure requires square matrix, got %dx%d", Rows, Cols);
  }
  Matrix out = Threshold();
  if (static_cast<uint64_t>(Rows * Cols) > out.Data.size()) Fault("matrix index out of range");
  double* o = out.Data.Mutable().data();
  const int64_t n = Rows;
  // Warshall's algorithm in place: k, the node a path passes through, has to be the outermost
  // loop. With edges 0 to 1 and 1 to 2, the round k = 1 sets (0, 2). The diagonal is not filled
  // in, so (i, i) ends as 1 only when i can reach itself.
  for (int64_t k = 0; k < n; ++k) {
    for (int64_t i = 0; i < n; ++i) {
      if (o[i * n + k] == 0) continue;
      for (int64_t j = 0; j < n; ++j) {
        if (o[k * n + j] != 0) o[i * n + j] = 1;
      }
    }
  }
  return out;
}

// ---------------------------------------------------------------- sparse

SparseMatrix NewSparseMatrix(int64_t rows, int64_t cols) {
  // The product of the dimensions is not limited here, since no storage is reserved for the cells;
  // Dense applies that limit through NewMatrix.
  if (rows < 0 || cols < 0) Fault("negative sparse matrix dimensions");
  SparseMatrix m;
  m.Rows = rows;
  m.Cols = cols;
  m.has_entries_ = true;
  return m;
}

void SparseMatrix::check(int64_t r, int64_t c) const {
  if (r < 0 || r >= Rows || c < 0 || c >= Cols) Fault("sparse coordinate outside dimensions");
}

namespace {

using Cells = std::vector<std::pair<int64_t, double>>;

// Gives the first cell at column c or later, so callers must still test for the end and compare
// the column.
Cells::const_iterator FindCell(const Cells& cells, int64_t c) {
  return std::lower_bound(cells.begin(), cells.end(), c,
                          [](const std::pair<int64_t, double>& cell, int64_t col) { return cell.first < col; });
}

}  // namespace

double SparseMatrix::At(int64_t r, int64_t c) const {
  check(r, c);
  auto row = entries_.find(r);
  if (row == entries_.end()) return 0;
  auto it = FindCell(row->second, c);
  if (it == row->second.end() || it->first != c) return 0;
  return it->second;
}

void SparseMatrix::Set(int64_t r, int64_t c, double value) {
  check(r, c);
  if (!has_entries_) Fault("sparse matrix has no entries map");
  // Zero is stored as absence: the cell goes, and so does a row that loses its last cell. NonZeros
  // can therefore just add up row sizes.
  if (value == 0) {
    auto row = entries_.find(r);
    if (row == entries_.end()) return;
    auto& cells = row->second;
    auto it = FindCell(cells, c);
    if (it == cells.end() || it->first != c) return;
    cells.erase(it);
    if (cells.empty()) entries_.erase(row);
    return;
  }
  // Rows and columns usually arrive in ascending order: append fast.
  RowMap::iterator row;
  if (entries_.empty() || entries_.rbegin()->first < r) {
    row = entries_.emplace_hint(entries_.end(), r, Cells{});
  } else {
    // A row created here is empty only until the code below puts the cell in.
    row = entries_.try_emplace(r).first;
  }
  auto& cells = row->second;
  if (cells.empty() || cells.back().first < c) {
    cells.emplace_back(c, value);
    return;
  }
  auto it = std::lower_bound(cells.begin(), cells.end(), c,
                             [](const std::pair<int64_t, double>& cell, int64_t col) { return cell.first < col; });
  if (it != cells.end() && it->first == c) {
    it->second = value;
  } else {
    cells.insert(it, {c, value});
  }
}

void SparseMatrix::Grow(int64_t rows, int64_t cols) {
  // Because neither dimension may fall, the coordinates already stored stay in range.
  if (rows < Rows || cols < Cols) Fault("sparse Grow cannot shrink");
  Rows = rows;
  Cols = cols;
  has_entries_ = true;
}

int64_t SparseMatrix::NonZeros() const {
  int64_t n = 0;
  for (const auto& [row, cells] : entries_) n += static_cast<int64_t>(cells.size());
  return n;
}

double SparseMatrix::Sum() const {
  double sum = 0;
  Each([&](int64_t, int64_t, double v) { sum += v; });
  return sum;
}

Matrix SparseMatrix::Dense() const {
  Matrix m = NewMatrix(Rows, Cols);
  Each([&](int64_t r, int64_t c, double v) { m.Set(r, c, v); });
  return m;
}

SparseMatrix SparseMatrix::Transpose() const {
  SparseMatrix out = NewSparseMatrix(Cols, Rows);
  Each([&](int64_t r, int64_t c, double v) { out.Set(c, r, v); });
  return out;
}

Result<SparseMatrix> SparseMatrix::Multiply(const SparseMatrix& b) const {
  if (Cols != b.Rows) return Errorf("sparse product dimension mismatch");
  SparseMatrix out = NewSparseMatrix(Rows, b.Cols);
  Each([&](int64_t r, int64_t k, double a) {
    auto brow = b.entries_.find(k);
    if (brow == b.entries_.end()) return;
    // Adds one term to the running sum. When terms cancel to 0, Set removes the cell again, so the
    // product holds no explicit zeros.
    for (const auto& [c, bv] : brow->second) out.Set(r, c, out.At(r, c) + bv * a);
  });
  return out;
}

std::function<double(int64_t, int64_t)> SparseMatrix::AtFunc() const {
  // Captures the pointer, not a copy: the matrix must outlive the function, and later changes to
  // it show through.
  return [this](int64_t r, int64_t c) { return At(r, c); };
}

const std::vector<std::pair<int64_t, double>>& SparseMatrix::RowCells(int64_t r) const {
  // One shared empty list lets a reference be returned for a row without cells; r is not checked
  // against Rows.
  static const Cells empty;
  auto it = entries_.find(r);
  return it == entries_.end() ? empty : it->second;
}

}  // namespace qm::matrixir
