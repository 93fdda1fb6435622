// JSON forms of Vector, Matrix and SparseMatrix.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "matrix/matrix_json.h"

namespace qm::matrix {
namespace {

// Checks how vectors and matrices are written to JSON and read back, including what the readers
// refuse. The write helpers unwrap the finished text, so they suit only values that can be
// written; tests of failing writes use the Writer directly. Readers return an Error that tests
// true on failure. Dense reading accepts data that does not fit the dimensions, whereas sparse
// reading validates its entries and leaves the target untouched when it fails.
std::string WriteV(const Vector& v) {
  json::Writer w;
  WriteVector(w, v);
  return std::move(w).Finish().value();
}

std::string WriteM(const Matrix& m) {
  json::Writer w;
  WriteMatrix(w, m);
  return std::move(w).Finish().value();
}

TEST(MatrixJSON, VectorNullVersusEmpty) {
  EXPECT_EQ(WriteV(Vector()), "null");
  EXPECT_EQ(WriteV(Vector(std::vector<double>{})), "[]");
  EXPECT_EQ(WriteV(Vector{1, 0.5, 3, 1e-7, 1e21}), "[1,0.5,3,1e-7,1e+21]");

  Vector back;
  ASSERT_FALSE(ReadVector(json::Parse("[1,2.5]").value(), back));
  EXPECT_EQ(back.values(), (std::vector<double>{1, 2.5}));
  // The vector still holds two values here, so null has to clear it back to unset, not merely to
  // empty.
  ASSERT_FALSE(ReadVector(json::Parse("null").value(), back));
  EXPECT_FALSE(back.is_set());
  EXPECT_TRUE(ReadVector(json::Parse("[\"x\"]").value(), back));
}

TEST(MatrixJSON, VectorNaNFailsTheWrite) {
  json::Writer w;
  WriteVector(w, Vector{std::nan("")});
  // The failure surfaces when the writer is finished, so a caller must check that result.
  EXPECT_FALSE(std::move(w).Finish().ok());
  json::Writer w2;
  WriteVector(w2, Vector{std::numeric_limits<double>::infinity()});
  EXPECT_FALSE(std::move(w2).Finish().ok());
}

TEST(MatrixJSON, MatrixWritesRowsColsData) {
  Matrix m = NewMatrix(1, 2);
  m.Set(0, 1, 3);
  EXPECT_EQ(WriteM(m), R"({"Rows":1,"Cols":2,"Data":[0,3]})");
  // A default matrix has no data set and writes null, while one built from no rows writes an empty
  // list.
  EXPECT_EQ(WriteM(Matrix{}), R"({"Rows":0,"Cols":0,"Data":null})");
  EXPECT_EQ(WriteM(MatrixFromRows({}).value()), R"({"Rows":0,"Cols":0,"Data":[]})");
}

TEST(MatrixJSON, MatrixReadIsCaseInsensitiveAndUnchecked) {
  Matrix m;
  // Four cells are declared but only one is given, and the read still succeeds. Later access
  // relies on the position checks instead.
  ASSERT_FALSE(ReadMatrix(json::Parse(R"({"rows":2,"COLS":2,"data":[1],"extra":true})").value(), m));
  EXPECT_EQ(m.Rows, 2);
  EXPECT_EQ(m.Cols, 2);
  EXPECT_EQ(m.Data.values(), (std::vector<double>{1}));
  Matrix strict;
  // Strict mode turns the unknown key, ignored above, into an error.
  EXPECT_TRUE(ReadMatrix(json::Parse(R"({"Rows":1,"extra":1})").value(), strict, json::DecodeMode::Strict));
  Matrix bad;
  EXPECT_TRUE(ReadMatrix(json::Parse(R"({"Rows":1.5})").value(), bad));
}

TEST(MatrixJSON, SparseWriteInVisitingOrder) {
  SparseMatrix m = NewSparseMatrix(2, 3);
  // Row 1 is stored first but must be written after row 0.
  m.Set(1, 0, 0.5);
  m.Set(0, 2, 1);
  EXPECT_EQ(m.MarshalJSON().value(), R"({"rows":2,"cols":3,"storage":"coo","entries":[[0,2,1],[1,0,0.5]]})");
  EXPECT_EQ(SparseMatrix().MarshalJSON().value(), R"({"rows":0,"cols":0,"storage":"coo","entries":[]})");
  SparseMatrix nan = NewSparseMatrix(1, 1);
  nan.Set(0, 0, std::nan(""));
  EXPECT_FALSE(nan.MarshalJSON().ok());
}

TEST(MatrixJSON, SparseWrittenDenseEqualsTheDenseCopy) {
  struct Case {
    std::string name;
    int64_t rows, cols;
    std::vector<std::tuple<int64_t, int64_t, double>> cells;  // in insertion order
  };
  // Shapes without rows or without columns are included because both writers must agree on the
  // empty list. In the last case 5 is stored and then set to 0, which leaves row 0 with no cells.
  const std::vector<Case> cases = {
      {"0 x 0", 0, 0, {}},
      {"0 x 3", 0, 3, {}},
      {"3 x 0", 3, 0, {}},
      {"all zero", 2, 2, {}},
      {"corners", 3, 4, {{0, 0, 1}, {2, 3, 2}, {0, 3, -1.5}, {2, 0, 1e-9}}},
      {"rows stored out of order", 4, 3, {{3, 1, 7}, {1, 2, 1}, {0, 0, 4}, {1, 0, 1e21}}},
      {"a full row and a removed cell", 2, 3, {{1, 0, 1}, {1, 1, 2}, {1, 2, 3}, {0, 1, 5}, {0, 1, 0}}},
  };
  for (const Case& c : cases) {
    SparseMatrix m = NewSparseMatrix(c.rows, c.cols);
    for (const auto& [r, col, v] : c.cells) m.Set(r, col, v);
    json::Writer sparse, dense;
    WriteSparseAsDense(sparse, m);
    WriteMatrix(dense, m.Dense());
    // Comparing whole texts also covers the zeros that the sparse writer has to fill in between
    // stored cells.
    EXPECT_EQ(std::move(sparse).Finish().value(), std::move(dense).Finish().value()) << c.name;
  }
  SparseMatrix bad = NewSparseMatrix(1, 2);
  bad.Set(0, 1, std::nan(""));
  json::Writer w;
  WriteSparseAsDense(w, bad);
  EXPECT_EQ(std::move(w).Finish().error().Text(), "json: unsupported value: NaN");
}

TEST(MatrixJSON, SparseRoundTrip) {
  SparseMatrix m = NewSparseMatrix(3, 4);
  m.Set(2, 3, -1.25);
  m.Set(0, 0, 1e-9);
  std::string text = m.MarshalJSON().value();
  SparseMatrix back;
  ASSERT_FALSE(back.UnmarshalJSON(text));
  EXPECT_EQ(back.Rows, 3);
  EXPECT_EQ(back.Cols, 4);
  EXPECT_EQ(back.At(2, 3), -1.25);
  EXPECT_EQ(back.At(0, 0), 1e-9);
  // Entries are written in a fixed order, so equal matrices give equal text whatever order they
  // were filled in.
  EXPECT_EQ(back.MarshalJSON().value(), text);

  SparseMatrix empty;
  ASSERT_FALSE(empty.UnmarshalJSON(R"({"rows":0,"cols":0,"storage":"coo","entries":[]})"));
  // An empty entry list still creates the cell storage, unlike default construction.
  EXPECT_TRUE(empty.has_entries());
  EXPECT_EQ(empty.NonZeros(), 0);
}

TEST(MatrixJSON, SparseReadErrors) {
  struct Case {
    std::string text;
    std::string error;
  };
  // Entry faults are an index out of range or with a fraction, a stored zero and too few numbers;
  // a repeated coordinate has its own text. Matrix faults are a storage name other than "coo", a
  // missing one, a negative dimension and null.
  const Case cases[] = {
      {R"({"rows":2,"cols":2,"storage":"coo","entries":[[0,0,1],[0,0,2]]})", "duplicate sparse COO entry"},
      {R"({"rows":2,"cols":2,"storage":"coo","entries":[[2,0,1]]})", "invalid sparse COO entry"},
      {R"({"rows":2,"cols":2,"storage":"coo","entries":[[0,0.5,1]]})", "invalid sparse COO entry"},
      {R"({"rows":2,"cols":2,"storage":"coo","entries":[[0,0,0]]})", "invalid sparse COO entry"},
      {R"({"rows":2,"cols":2,"storage":"coo","entries":[[1,1]]})", "invalid sparse COO entry"},
      {R"({"rows":2,"cols":2,"storage":"coo","entries":[[-1,0,1]]})", "invalid sparse COO entry"},
      {R"({"rows":2,"cols":2,"storage":"csr","entries":[]})", "invalid sparse COO matrix"},
      {R"({"rows":2,"cols":2,"entries":[]})", "invalid sparse COO matrix"},
      {R"({"rows":-1,"cols":2,"storage":"coo"})", "invalid sparse COO matrix"},
      {R"(null)", "invalid sparse COO matrix"},
  };
  for (const auto& c : cases) {
    // Starts with a cell of its own so that a partly applied read would show.
    SparseMatrix m = NewSparseMatrix(1, 1);
    m.Set(0, 0, 7);
    Error err = m.UnmarshalJSON(c.text);
    EXPECT_EQ(err.Text(), c.error) << c.text;
    // A failed read leaves the matrix as it was.
    EXPECT_EQ(m.Rows, 1);
    EXPECT_EQ(m.At(0, 0), 7);
  }
}

TEST(MatrixJSON, NumbersBeyondTheFloatRangeAreReaderErrors) {
  // An overflowing number would read as an infinity that no writer can
  // write again; it is refused like any other value of the wrong type.
  Vector v;
  // The largest double is about 1.8e308, so 1e400 cannot be held.
  EXPECT_TRUE(ReadVector(json::Parse("[1,1e400]").value(), v));
  EXPECT_TRUE(ReadVector(json::Parse("[-1e400]").value(), v));
  // Underflow is accepted where overflow is not: 1e-400 becomes 0, and so does the null element.
  ASSERT_FALSE(ReadVector(json::Parse("[1e-400,null]").value(), v));
  EXPECT_EQ(v.values(), (std::vector<double>{0, 0}));

  Matrix m;
  EXPECT_TRUE(ReadMatrix(json::Parse(R"({"Rows":1,"Cols":1,"Data":[1e999]})").value(), m));

  SparseMatrix s = NewSparseMatrix(1, 1);
  s.Set(0, 0, 7);
  Error err = s.UnmarshalJSON(R"({"rows":2,"cols":2,"storage":"coo","entries":[[0,0,1e400]]})");
  ASSERT_TRUE(err);
  // The number is refused while being decoded, before the entry rules are applied, so the text is
  // not the one for a bad entry.
  EXPECT_NE(err.Text(), "invalid sparse COO entry");
  EXPECT_EQ(s.At(0, 0), 7);
  // An underflowing value reads as 0, which no entry may hold.
  EXPECT_EQ(s.UnmarshalJSON(R"({"rows":2,"cols":2,"storage":"coo","entries":[[0,0,1e-400]]})").Text(),
            "invalid sparse COO entry");
}

TEST(MatrixJSON, SparseReadIsLenient) {
  SparseMatrix m;
  // Keys match in any case, the unknown key is skipped, and numbers after the third in an entry
  // are ignored, so the 99 has no effect.
  ASSERT_FALSE(m.UnmarshalJSON(R"({"ROWS":2,"Cols":2,"Storage":"coo","entries":[[1,1,2,99]],"x":1})"));
  EXPECT_EQ(m.At(1, 1), 2);
  EXPECT_EQ(m.NonZeros(), 1);
  // Reader errors come back unchanged.
  EXPECT_TRUE(m.UnmarshalJSON("not json"));
  EXPECT_TRUE(m.UnmarshalJSON(R"({"rows":1.5,"cols":1,"storage":"coo"})"));
  EXPECT_TRUE(m.UnmarshalJSON(R"({"rows":1,"cols":1,"storage":"coo","entries":[["a",0,1]]})"));
}

}  // namespace
}  // namespace qm::matrix
