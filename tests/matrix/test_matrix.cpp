// Dense and sparse matrices: operations, error texts and invariant faults.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <tuple>
#include <vector>

#include "matrix/matrix.h"
#include "../testing/fault_text.h"

namespace qm::matrix {
namespace {

using testutil::FaultText;

// Fixes the arithmetic, storage rules and failures of the dense and sparse matrices. Failures come
// in two forms: shape mismatches return a result holding an error text, while broken preconditions
// raise a fault that FaultText turns into a string. Dense cells live in one row-major vector and
// are checked by flat position, whereas sparse coordinates are checked against the dimensions and
// zeros are not stored. FromRows unwraps its result, so it suits only rows of equal length.
Matrix FromRows(const std::vector<std::vector<double>>& rows) { return MatrixFromRows(rows).value(); }

TEST(Matrix, NewMatrixIsZeroAndNegativeFaults) {
  Matrix m = NewMatrix(2, 3);
  EXPECT_EQ(m.Rows, 2);
  EXPECT_EQ(m.Cols, 3);
  ASSERT_TRUE(m.Data.is_set());
  EXPECT_EQ(m.Data.values(), std::vector<double>(6, 0.0));
  EXPECT_EQ(FaultText([] { NewMatrix(-1, 2); }), "matrix dimensions must be non-negative");
  EXPECT_EQ(FaultText([] { NewMatrix(2, -1); }), "matrix dimensions must be non-negative");
}

TEST(Matrix, AtSetRowCheckOnlyTheFlatPosition) {
  Matrix m = NewMatrix(2, 3);
  m.Set(1, 2, 7);
  // The position is row times width plus column, here 1 * 3 + 2 = 5, the last of the six cells.
  EXPECT_EQ(m.At(1, 2), 7);
  // (0, 5) is position 5 as well: only the flat position is checked.
  EXPECT_EQ(m.At(0, 5), 7);
  EXPECT_EQ(m.Row(1).values(), (std::vector<double>{0, 0, 7}));
  // Position 2 * 3 + 0 = 6 is one past the end, and the Set below asks for position -1.
  EXPECT_NE(FaultText([&] { m.At(2, 0); }), "");
  EXPECT_NE(FaultText([&] { m.Set(0, -1, 1); }), "");
  EXPECT_NE(FaultText([&] { m.Row(2); }), "");
}

TEST(Matrix, PositionArithmeticBeyondTheIntegerRangeFaults) {
  // Dimensions read from JSON are unchecked; a position whose arithmetic
  // leaves the 64-bit range must fault rather than wrap into the data.
  const int64_t huge = int64_t{1} << 62;
  // Setting the fields directly gets round the checks in NewMatrix, as decoding from JSON does.
  Matrix wide;
  wide.Rows = 4;
  wide.Cols = huge;
  wide.Data = Vector(4);
  // 4 * 2^62 is 2^64, which wraps to 0 in 64 bits. Without an overflow check this would read the
  // first of the four cells.
  EXPECT_NE(FaultText([&] { wide.At(4, 0); }), "");
  EXPECT_NE(FaultText([&] { wide.Set(4, 1, 1); }), "");
  EXPECT_NE(FaultText([&] { wide.Row(4); }), "");

  Matrix backwards;  // a negative width makes a row end before it starts
  backwards.Rows = 1;
  backwards.Cols = -1;
  backwards.Data = Vector(4);
  // Row -2 with width -1 starts at (-2) * (-1) = 2 and ends at 1. Both lie within the four cells,
  // so bounds checks on each end alone would let it through.
  EXPECT_NE(FaultText([&] { backwards.Row(-2); }), "");

  Matrix tall;
  tall.Rows = huge;
  tall.Cols = 4;
  tall.Data = Vector(4);
  // The inner dimensions agree and the product would hold 2^62 * 0 = 0 cells, so the size of the
  // result gives no reason to stop. The left side claims 2^62 * 4 = 2^64 cells but holds four.
  EXPECT_NE(FaultText([&] { (void)tall.Multiply(NewMatrix(4, 0)); }), "");

  Matrix square;
  square.Rows = int64_t{1} << 32;
  square.Cols = int64_t{1} << 32;
  square.Data = Vector(4);
  // The matrix is square, so the shape check passes, but 2^32 * 2^32 wraps to 0 cells.
  EXPECT_NE(FaultText([&] { (void)square.BooleanClosure(); }), "");
}

TEST(Matrix, RowAndThresholdReturnNewStorage) {
  Matrix m = FromRows({{0, 0.3, -2}, {std::nan(""), 0, 1}});
  Vector row = m.Row(0);
  Matrix t = m.Threshold();
  // Written after the row and the threshold were taken; shared storage would show the 9 in them.
  m.Set(0, 1, 9);
  EXPECT_EQ(row.values(), (std::vector<double>{0, 0.3, -2}));
  // Every value that is not equal to 0 becomes 1, including negatives, fractions and NaN.
  EXPECT_EQ(t.Data.values(), (std::vector<double>{0, 1, 1, 1, 0, 1}));
}

TEST(Matrix, MatrixFromRows) {
  auto empty = MatrixFromRows({});
  ASSERT_TRUE(empty.ok());
  EXPECT_EQ(empty->Rows, 0);
  EXPECT_EQ(empty->Cols, 0);
  // No rows gives a vector that is set but empty, which differs from one never set and is written
  // differently as JSON.
  EXPECT_TRUE(empty->Data.is_set());
  EXPECT_TRUE(empty->Data.empty());

  auto ragged = MatrixFromRows({{1, 2}, {3}});
  ASSERT_FALSE(ragged.ok());
  // The first row fixes the width, so row 1 is the one reported.
  EXPECT_EQ(ragged.error().Text(), "ragged matrix at row 1: got 1 columns, want 2");

  std::vector<std::vector<double>> rows = {{1, 2}, {3, 4}};
  Matrix m = MatrixFromRows(rows).value();
  rows[0][0] = 99;
  EXPECT_EQ(m.At(0, 0), 1);
  EXPECT_EQ(m.At(1, 1), 4);
}

TEST(Matrix, Multiply) {
  Matrix a = FromRows({{1, 2}, {0, 1}});
  Matrix b = FromRows({{3, 0, 1}, {1, 1, 0}});
  Matrix p = a.Multiply(b).value();
  EXPECT_EQ(p.Rows, 2);
  EXPECT_EQ(p.Cols, 3);
  // The top row is 1*3 + 2*1 = 5, 1*0 + 2*1 = 2 and 1*1 + 2*0 = 1. The bottom row of the left side
  // picks out the second row of the right.
  EXPECT_EQ(p.Data.values(), (std::vector<double>{5, 2, 1, 1, 1, 0}));

  auto bad = NewMatrix(2, 3).Multiply(NewMatrix(2, 3));
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().Text(), "matrix product dimension mismatch: 2x3 times 2x3");

  // A zero left entry contributes nothing, even against an infinity or NaN.
  Matrix left = FromRows({{0, 1}});
  Matrix right = FromRows({{std::numeric_limits<double>::infinity(), std::nan("")}, {2, 3}});
  // In floating point, 0 times infinity and 0 times NaN are both NaN, so a plain sum would spoil
  // both columns.
  Matrix q = left.Multiply(right).value();
  EXPECT_EQ(q.Data.values(), (std::vector<double>{2, 3}));
}

TEST(Matrix, BooleanClosure) {
  Matrix chain = NewMatrix(3, 3);
  chain.Set(0, 1, 1);
  chain.Set(1, 2, 1);
  Matrix c = chain.BooleanClosure().value();
  // The path 0 to 1 to 2 adds the cell (0, 2). The diagonal stays 0, because no node is taken to
  // reach itself without a path back.
  EXPECT_EQ(c.Data.values(), (std::vector<double>{0, 1, 1, 0, 0, 1, 0, 0, 0}));

  // This edge closes the loop, so each node now reaches all three, itself included.
  chain.Set(2, 0, 1);
  Matrix cycle = chain.BooleanClosure().value();
  EXPECT_EQ(cycle.Data.values(), std::vector<double>(9, 1.0));

  Matrix weights = FromRows({{0, 0.3}, {-2, 0}});
  // Any nonzero weight counts as an edge, even a negative one, and the result holds only ones and
  // zeros. The path 0 to 1 to 0 fills the diagonal.
  EXPECT_EQ(weights.BooleanClosure().value().Data.values(), (std::vector<double>{1, 1, 1, 1}));

  auto bad = NewMatrix(2, 3).BooleanClosure();
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().Text(), "boolean closure requires square matrix, got 2x3");
}

TEST(SparseMatrix, SetRemovesZeroCellsAndEmptyRows) {
  SparseMatrix m = NewSparseMatrix(3, 3);
  m.Set(1, 1, 4);
  m.Set(2, 0, 1);
  EXPECT_EQ(m.NonZeros(), 2);
  m.Set(1, 1, 0);
  EXPECT_EQ(m.NonZeros(), 1);
  EXPECT_EQ(m.At(1, 1), 0);
  EXPECT_TRUE(m.RowCells(1).empty());
  // NaN is not equal to 0, so it is stored and counted as a cell.
  m.Set(0, 0, std::nan(""));
  EXPECT_EQ(m.NonZeros(), 2);
  EXPECT_TRUE(std::isnan(m.At(0, 0)));
  m.Set(2, 0, 5);
  EXPECT_EQ(m.At(2, 0), 5);
  EXPECT_EQ(m.NonZeros(), 2);
}

TEST(SparseMatrix, Faults) {
  EXPECT_EQ(FaultText([] { NewSparseMatrix(-1, 0); }), "negative sparse matrix dimensions");
  SparseMatrix m = NewSparseMatrix(2, 2);
  EXPECT_EQ(FaultText([&] { m.At(2, 0); }), "sparse coordinate outside dimensions");
  EXPECT_EQ(FaultText([&] { m.Set(0, -1, 1); }), "sparse coordinate outside dimensions");
  // One smaller dimension is enough to fault, even though the columns would grow.
  EXPECT_EQ(FaultText([&] { m.Grow(1, 3); }), "sparse Grow cannot shrink");
  // A default matrix is 0 by 0 and can be counted, but it has no valid coordinate to read.
  SparseMatrix never;
  EXPECT_EQ(never.Rows, 0);
  EXPECT_EQ(never.NonZeros(), 0);
  EXPECT_EQ(FaultText([&] { never.At(0, 0); }), "sparse coordinate outside dimensions");
}

TEST(SparseMatrix, GrowKeepsCellsAndCreatesTheMap) {
  SparseMatrix never;
  EXPECT_FALSE(never.has_entries());
  // Growing creates the cell storage that a default matrix lacks, so the Set that follows can
  // work.
  never.Grow(2, 2);
  EXPECT_TRUE(never.has_entries());
  never.Set(1, 1, 1);
  never.Grow(4, 3);
  EXPECT_EQ(never.Rows, 4);
  EXPECT_EQ(never.Cols, 3);
  EXPECT_EQ(never.At(1, 1), 1);
  // (3, 2) is the last cell of the 4 by 3 shape and was out of range before the second Grow.
  never.Set(3, 2, 2);
  EXPECT_EQ(never.Sum(), 3);
}

TEST(SparseMatrix, EachVisitsInRowThenColumnOrder) {
  SparseMatrix m = NewSparseMatrix(6, 4);
  // Inserted with the highest row first and column 3 before column 1, so insertion order would
  // fail the check.
  m.Set(5, 1, 1);
  m.Set(0, 3, 2);
  m.Set(0, 1, 3);
  std::vector<std::tuple<int64_t, int64_t, double>> seen;
  m.Each([&](int64_t r, int64_t c, double v) { seen.emplace_back(r, c, v); });
  EXPECT_EQ(seen, (std::vector<std::tuple<int64_t, int64_t, double>>{{0, 1, 3}, {0, 3, 2}, {5, 1, 1}}));
  EXPECT_EQ(m.Sum(), 6);
  auto at = m.AtFunc();
  EXPECT_EQ(at(0, 3), 2);
}

TEST(SparseMatrix, DenseAndTranspose) {
  SparseMatrix m = NewSparseMatrix(2, 3);
  m.Set(0, 2, 1);
  m.Set(1, 0, 0.5);
  Matrix d = m.Dense();
  EXPECT_EQ(d.Rows, 2);
  EXPECT_EQ(d.Cols, 3);
  EXPECT_EQ(d.Data.values(), (std::vector<double>{0, 0, 1, 0.5, 0, 0}));
  SparseMatrix t = m.Transpose();
  EXPECT_EQ(t.Rows, 3);
  EXPECT_EQ(t.Cols, 2);
  EXPECT_EQ(t.At(2, 0), 1);
  EXPECT_EQ(t.At(0, 1), 0.5);
  EXPECT_EQ(t.NonZeros(), 2);
}

TEST(SparseMatrix, MultiplyStoresNoCancelledCells) {
  SparseMatrix a = NewSparseMatrix(1, 2);
  a.Set(0, 0, 1);
  a.Set(0, 1, 1);
  SparseMatrix b = NewSparseMatrix(2, 2);
  b.Set(0, 0, 2);
  b.Set(1, 0, -2);
  b.Set(1, 1, 3);
  SparseMatrix p = a.Multiply(b).value();
  // Column 0 sums to 1*2 + 1*(-2) = 0 and must leave no cell behind, so only the 3 in column 1 is
  // counted.
  EXPECT_EQ(p.NonZeros(), 1);
  EXPECT_EQ(p.At(0, 0), 0);
  EXPECT_EQ(p.At(0, 1), 3);

  auto bad = a.Multiply(NewSparseMatrix(3, 1));
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().Text(), "sparse product dimension mismatch");

  // A cell that passes through 0 and then receives a contribution is stored.
  SparseMatrix x = NewSparseMatrix(1, 3);
  x.Set(0, 0, 1);
  x.Set(0, 1, 1);
  x.Set(0, 2, 1);
  SparseMatrix y = NewSparseMatrix(3, 1);
  y.Set(0, 0, 1);
  y.Set(1, 0, -1);
  y.Set(2, 0, 4);
  // The running sum goes 1, 0, 4. Dropping the cell for good at the 0 would lose the last term.
  EXPECT_EQ(x.Multiply(y).value().At(0, 0), 4);
}

TEST(SparseMatrix, AgreesWithAReferenceMapInAnyOrder) {
  // Rows arrive out of order, cells are overwritten, removed and stored again.
  std::mt19937 rng(7);
  SparseMatrix m = NewSparseMatrix(300, 50);
  std::map<std::pair<int64_t, int64_t>, double> ref;
  for (int step = 0; step < 20000; ++step) {
    int64_t r = static_cast<int64_t>(rng() % 300);
    int64_t c = static_cast<int64_t>(rng() % 50);
    // A quarter of the draws are 0 at once and a fifth of the rest are 0 too, so about 40 percent
    // of the steps remove a cell or leave it empty.
    double v = (rng() % 4 == 0) ? 0.0 : static_cast<double>(rng() % 5);
    m.Set(r, c, v);
    if (v == 0) {
      ref.erase({r, c});
    } else {
      ref[{r, c}] = v;
    }
    // The full comparison is costly, so it runs on 21 of the 20000 steps, from step 0 to step
    // 19940.
    if (step % 997 == 0) {
      std::vector<std::tuple<int64_t, int64_t, double>> seen;
      m.Each([&](int64_t rr, int64_t cc, double vv) { seen.emplace_back(rr, cc, vv); });
      std::vector<std::tuple<int64_t, int64_t, double>> want;
      // The map orders its pairs by row and then column, which is the order Each has to follow, so
      // the lists can be compared directly.
      for (const auto& [key, value] : ref) want.emplace_back(key.first, key.second, value);
      ASSERT_EQ(seen, want) << "step " << step;
      ASSERT_EQ(m.NonZeros(), static_cast<int64_t>(ref.size()));
    }
  }
  for (int64_t r = 0; r < 300; ++r) {
    for (int64_t c = 0; c < 50; ++c) {
      auto it = ref.find({r, c});
      // Reads all 15000 cells, so cells that should be absent are checked as well as stored ones.
      ASSERT_EQ(m.At(r, c), it == ref.end() ? 0.0 : it->second) << r << "," << c;
    }
  }
  // A copy is independent of the original.
  SparseMatrix copy = m;
  copy.Set(0, 0, 42);
  m.Set(0, 0, 1);
  EXPECT_EQ(copy.At(0, 0), 42);
  EXPECT_EQ(m.At(0, 0), 1);
  EXPECT_EQ(m.Transpose().Transpose().MarshalJSON().value(), m.MarshalJSON().value());
}

}  // namespace
}  // namespace qm::matrix
