/*
 * Implements dense and sparse matrices of doubles. Dense cells lie row after row in one flat
 * vector; a sparse matrix keeps row slots in arrival order, each with its cells sorted by column.
 * Sparse reads and writes check the coordinate, find the row slot, then search its cells; the slot
 * comes from the last row, a binary search or, once rows have arrived out of order, a hash table.
 * Shape mismatches come back as errors, while bad indices and dimensions go to Fault, which the
 * code after it relies on not returning.
 */
#include "matrix/matrix.h"

#include <algorithm>

#include "support/format.h"

namespace qm::matrix {

namespace {

int64_t CheckedCells(int64_t rows, int64_t cols) {
  if (rows < 0 || cols < 0) Fault("matrix dimensions must be non-negative");
  // Dividing first tests the product without overflowing, and the cols != 0 test keeps the
  // division valid. With 4 columns the limit is 2305843009213693951 rows; one more faults.
  if (cols != 0 && rows > INT64_MAX / cols) Fault("matrix dimensions too large");
  return rows * cols;
}

// The flat position r * cols + c of a dense cell, or -1 when the arithmetic
// leaves the 64-bit range (dimensions read from JSON are unchecked).
int64_t FlatPosition(int64_t r, int64_t cols, int64_t c) {
  int64_t pos = 0;
  if (__builtin_mul_overflow(r, cols, &pos) || __builtin_add_overflow(pos, c, &pos)) return -1;
  return pos;
}

// True when rows * cols cells lie inside `size` entries.
bool CellsWithin(int64_t rows, int64_t cols, std::size_t size) {
  int64_t cells = 0;
  if (__builtin_mul_overflow(rows, cols, &cells)) return false;
  return cells >= 0 && static_cast<uint64_t>(cells) <= size;
}

}  // namespace

// ---------------------------------------------------------------- dense

Matrix NewMatrix(int64_t rows, int64_t cols) {
  // Checked before anything is allocated. Multiply and Dense rely on the new cells starting at
  // zero.
  int64_t cells = CheckedCells(rows, cols);
  Matrix m;
  m.Rows = rows;
  m.Cols = cols;
  m.Data = Vector(static_cast<std::size_t>(cells));
  return m;
}

double Matrix::At(int64_t r, int64_t c) const {
  int64_t pos = FlatPosition(r, Cols, c);
  // Compared with the real length of Data, because Rows and Cols may not agree with it. The -1
  // from an overflow is caught by the same test.
  if (pos < 0 || static_cast<uint64_t>(pos) >= Data.size()) Fault("matrix index out of range");
  return Data.values()[static_cast<std::size_t>(pos)];
}

void Matrix::Set(int64_t r, int64_t c, double value) {
  int64_t pos = FlatPosition(r, Cols, c);
  if (pos < 0 || static_cast<uint64_t>(pos) >= Data.size()) Fault("matrix index out of range");
  Data.Mutable()[static_cast<std::size_t>(pos)] = value;
}

Vector Matrix::Row(int64_t r) const {
  int64_t from = FlatPosition(r, Cols, 0);
  int64_t to = 0;
  // The end is exclusive, so it may equal the data size: row 2 of a 3-column matrix is cells 6 up
  // to 9. A negative Cols shows up as to < from.
  if (from < 0 || __builtin_add_overflow(from, Cols, &to) || to < from ||
      static_cast<uint64_t>(to) > Data.size()) {
    Fault("matrix row out of range");
  }
  const auto& d = Data.values();
  return Vector(std::vector<double>(d.begin() + from, d.begin() + to));
}

Matrix Matrix::Threshold() const {
  Matrix out;
  out.Rows = Rows;
  out.Cols = Cols;
  std::vector<double> cells(Data.size());
  const auto& d = Data.values();
  // NaN compares unequal to zero and becomes 1; negative zero becomes 0.
  for (std::size_t i = 0; i < d.size(); ++i) cells[i] = d[i] != 0 ? 1.0 : 0.0;
  out.Data = Vector(std::move(cells));
  return out;
}

Result<Matrix> MatrixFromRows(const std::vector<std::vector<double>>& rows) {
  // Without a first row there is no width to read, so this case must leave before rows[0].
  if (rows.empty()) {
    Matrix m;
    m.Data = Vector(std::vector<double>{});
    return m;
  }
  int64_t cols = static_cast<int64_t>(rows[0].size());
  Matrix m = NewMatrix(static_cast<int64_t>(rows.size()), cols);
  auto& d = m.Data.Mutable();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // Must come before the copy, which would otherwise run past the row's share of cells.
    // {{1,2},{3}} fails at row 1 with 1 column, want 2.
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
  // The loops below use raw pointers and skip the check in At, so both operands are measured
  // against their data here.
  if (!CellsWithin(Rows, Cols, Data.size()) || !CellsWithin(right.Rows, right.Cols, right.Data.size())) {
    Fault("matrix index out of range");
  }
  const double* a = Data.data();
  const double* b = right.Data.data();
  double* o = out.Data.Mutable().data();
  const int64_t n = right.Cols;
  for (int64_t i = 0; i < Rows; ++i) {
    for (int64_t k = 0; k < Cols; ++k) {
      double av = a[i * Cols + k];
      // Besides saving work, this means a zero on the left adds nothing even where the right side
      // holds infinity or NaN.
      if (av == 0) continue;
      const double* brow = b + k * n;
      double* orow = o + i * n;
      // Adds a multiple of row k of the right side to row i of the result, so both are walked in
      // memory order. [1 2] times the column [3 4] gives 3, then 3 + 8 = 11.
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
  if (!CellsWithin(Rows, Cols, out.Data.size())) Fault("matrix index out of range");
  double* o = out.Data.Mutable().data();
  const int64_t n = Rows;
  // Warshall's algorithm, in place: k must stay the outermost loop, since each round allows k as
  // one more stop on the way. With 0->1 and 1->2 set, round k = 1 adds 0->2. The diagonal is set
  // only where it was already or a cycle leads back.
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
  if (rows < 0 || cols < 0) Fault("negative sparse matrix dimensions");
  SparseMatrix m;
  m.Rows = rows;
  m.Cols = cols;
  // Set refuses to work until this flag is on; Grow turns it on as well.
  m.has_entries_ = true;
  return m;
}

void SparseMatrix::check(int64_t r, int64_t c) const {
  if (r < 0 || r >= Rows || c < 0 || c >= Cols) Fault("sparse coordinate outside dimensions");
}

// ---------------------------------------------------------------- cell lists

uint32_t SparseMatrix::CellList::LowerBound(int64_t c) const {
  // Gives the first position whose column is not below c, or size_ if there is none; the cells
  // must be sorted. For columns 2, 5, 9, asking for 6 gives 2 and asking for 10 gives 3.
  const Cell* cells = data();
  const Cell* at = std::lower_bound(cells, cells + size_, c, [](const Cell& cell, int64_t col) { return cell.first < col; });
  return static_cast<uint32_t>(at - cells);
}

void SparseMatrix::CellList::Insert(uint32_t at, Cell cell) {
  // A single cell lives in inline_, two or more live in heap_. The second insert therefore moves
  // the first cell over before placing the new one. `at` must come from the column order, or
  // LowerBound stops working.
  if (size_ == 0) {
    inline_ = cell;
  } else {
    if (size_ == 1) {
      heap_.clear();
      heap_.push_back(inline_);
    }
    heap_.insert(heap_.begin() + at, cell);
  }
  ++size_;
}

void SparseMatrix::CellList::Erase(uint32_t at) {
  if (size_ == 1) {
    size_ = 0;
    return;
  }
  heap_.erase(heap_.begin() + at);
  --size_;
  // Back to one cell: it must be copied to inline_ before the heap is cleared.
  if (size_ == 1) {
    inline_ = heap_[0];
    heap_.clear();
    heap_.shrink_to_fit();
  }
}

// ---------------------------------------------------------------- row table

namespace {

// The mask is a power of two minus one, so the final AND picks a table index. It keeps only low
// bits, which is why the shifts fold high bits down first.
std::size_t HashRow(int64_t r, std::size_t mask) {
  uint64_t x = static_cast<uint64_t>(r);
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdull;
  x ^= x >> 33;
  return static_cast<std::size_t>(x) & mask;
}

}  // namespace

int64_t SparseMatrix::FindRow(int64_t r) const {
  if (rows_.empty()) return -1;
  if (rows_.back().row == r) return static_cast<int64_t>(rows_.size()) - 1;
  // While rows are sorted the hash table is not built, so this branch must return before the mask
  // is taken from its size.
  if (rows_sorted_) {
    auto it = std::lower_bound(rows_.begin(), rows_.end(), r,
                               [](const RowSlot& slot, int64_t row) { return slot.row < row; });
    if (it == rows_.end() || it->row != r) return -1;
    return it - rows_.begin();
  }
  const std::size_t mask = hash_rows_.size() - 1;
  // Linear probing: -1 marks a free entry and ends the search. RowFor keeps at least half the
  // table free, so the loop terminates.
  for (std::size_t i = HashRow(r, mask);; i = (i + 1) & mask) {
    if (hash_rows_[i] == r) return hash_slots_[i];
    if (hash_rows_[i] < 0) return -1;
  }
}

// Rebuilds the table from rows_ alone, so rows_ must be complete first. The capacity must be a
// power of two for the mask to work.
void SparseMatrix::Rehash(std::size_t capacity) {
  hash_rows_.assign(capacity, -1);
  hash_slots_.assign(capacity, 0);
  const std::size_t mask = capacity - 1;
  for (std::size_t slot = 0; slot < rows_.size(); ++slot) {
    std::size_t i = HashRow(rows_[slot].row, mask);
    while (hash_rows_[i] >= 0) i = (i + 1) & mask;
    hash_rows_[i] = rows_[slot].row;
    hash_slots_[i] = static_cast<uint32_t>(slot);
  }
}

uint32_t SparseMatrix::RowFor(int64_t r) {
  // Rows stored in ascending order need no table: they are found by binary
  // search. The table is built the first time a row arrives out of order.
  if (rows_sorted_ && (rows_.empty() || rows_.back().row < r)) {
    // Returns an index, not a pointer, because a later push_back may move the slots.
    rows_.push_back(RowSlot{r, {}});
    return static_cast<uint32_t>(rows_.size() - 1);
  }
  int64_t found = FindRow(r);
  if (found >= 0) return static_cast<uint32_t>(found);
  if (rows_sorted_) {
    rows_sorted_ = false;
    // Sized for the row about to be added: with 10 rows stored it needs 22, so 16 doubles to 32.
    std::size_t capacity = 16;
    while (capacity < 2 * (rows_.size() + 1)) capacity *= 2;
    Rehash(capacity);
  }
  rows_.push_back(RowSlot{r, {}});
  const uint32_t slot = static_cast<uint32_t>(rows_.size() - 1);
  // The new row is already in rows_, so a rehash enters it too; only the other branch adds it by
  // hand. At the 17th row 32 < 34 holds and the table grows to 64.
  if (hash_rows_.size() < 2 * rows_.size()) {
    Rehash(hash_rows_.size() * 2);
  } else {
    const std::size_t mask = hash_rows_.size() - 1;
    std::size_t i = HashRow(r, mask);
    while (hash_rows_[i] >= 0) i = (i + 1) & mask;
    hash_rows_[i] = r;
    hash_slots_[i] = slot;
  }
  return slot;
}

// Sorts slot indices and leaves the slots in place, as the hash table refers to them by position.
// Rows that arrived as 5, 1, 3 give the order 1, 2, 0.
std::vector<uint32_t> SparseMatrix::SortedRowOrder() const {
  std::vector<uint32_t> order(rows_.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<uint32_t>(i);
  std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return rows_[a].row < rows_[b].row; });
  return order;
}

// ---------------------------------------------------------------- operations

double SparseMatrix::At(int64_t r, int64_t c) const {
  check(r, c);
  int64_t slot = FindRow(r);
  if (slot < 0) return 0;
  const CellList& cells = rows_[static_cast<std::size_t>(slot)].cells;
  uint32_t at = cells.LowerBound(c);
  if (at == cells.size() || cells.data()[at].first != c) return 0;
  return cells.data()[at].second;
}

void SparseMatrix::Set(int64_t r, int64_t c, double value) {
  check(r, c);
  if (!has_entries_) Fault("sparse matrix has no entries map");
  // Writing zero removes the cell, so Set stores no zeros. It uses FindRow to avoid creating a
  // row, and a row emptied this way keeps its slot, so slot numbers stay valid.
  if (value == 0) {
    int64_t slot = FindRow(r);
    if (slot < 0) return;
    CellList& cells = rows_[static_cast<std::size_t>(slot)].cells;
    uint32_t at = cells.LowerBound(c);
    if (at == cells.size() || cells.data()[at].first != c) return;
    cells.Erase(at);
    --nonzeros_;
    return;
  }
  CellList& cells = rows_[RowFor(r)].cells;
  // Columns usually arrive in ascending order: append fast.
  uint32_t at = cells.size() == 0 || cells.data()[cells.size() - 1].first < c ? cells.size() : cells.LowerBound(c);
  // Overwriting leaves nonzeros_ alone; only a new cell counts.
  if (at < cells.size() && cells.data()[at].first == c) {
    cells.data()[at].second = value;
    return;
  }
  cells.Insert(at, {c, value});
  ++nonzeros_;
}

void SparseMatrix::Grow(int64_t rows, int64_t cols) {
  if (rows < Rows || cols < Cols) Fault("sparse Grow cannot shrink");
  // Bounds can only widen, so stored cells stay inside them and nothing has to move.
  Rows = rows;
  Cols = cols;
  has_entries_ = true;
}

double SparseMatrix::Sum() const {
  double sum = 0;
  Each([&](int64_t, int64_t, double v) { sum += v; });
  return sum;
}

Matrix SparseMatrix::Dense() const {
  // Faults if the full cell count does not fit in 64 bits, which a sparse matrix may allow. Cells
  // not stored keep their initial zero.
  Matrix m = NewMatrix(Rows, Cols);
  double* out = m.Data.Mutable().data();
  Each([&](int64_t r, int64_t c, double v) { out[r * Cols + c] = v; });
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
    // Each stored a at (r, k) meets only row k of b. Sums that cancel drop out through Set: 2 * 3
    // gives 6, then adding 1 * -6 gives 0 and erases the cell.
    for (const Cell& cell : b.RowCells(k)) out.Set(r, cell.first, out.At(r, cell.first) + cell.second * a);
  });
  return out;
}

std::function<double(int64_t, int64_t)> SparseMatrix::AtFunc() const {
  // Captures this matrix by pointer, so the matrix must outlive the returned function and stay at
  // its address; later changes to it are seen.
  return [this](int64_t r, int64_t c) { return At(r, c); };
}

std::span<const SparseMatrix::Cell> SparseMatrix::RowCells(int64_t r) const {
  int64_t slot = FindRow(r);
  if (slot < 0) return {};
  const CellList& cells = rows_[static_cast<std::size_t>(slot)].cells;
  // A view into the row's own storage, sorted by column. Changing the matrix may move or drop
  // those cells, so do not keep the span across a Set.
  return {cells.data(), cells.size()};
}

}  // namespace qm::matrix
