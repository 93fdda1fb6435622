/*
 * Writes vectors and matrices as JSON and reads them back. The writers stream straight into a
 * json::Writer, while the readers build a local value and assign it to the caller's object as
 * their last step, so an error midway leaves that object as it was. A path string travels down the
 * readers so that type errors can name the member concerned. A sparse matrix can be written in
 * coordinate or dense form, and ReadSparseMatrix takes the coordinate form.
 */
#include "matrix/matrix_json.h"

#include <cmath>
#include <string>

#include "support/format.h"

namespace qm::matrix {

namespace {

// An empty path stands for the top level and adds no dot: "" with "Rows" gives "Rows", while "m"
// with "Rows" gives "m.Rows".
std::string Child(std::string_view path, std::string_view key) {
  if (path.empty()) return std::string(key);
  return std::string(path) + "." + std::string(key);
}

// Null succeeds and leaves `out` alone, so the caller's starting value acts as the default. A
// number without an integer() value is reported as a type mismatch.
Error ReadInt(const json::Value& v, int64_t& out, std::string_view path) {
  if (v.is_null()) return {};
  if (!v.is_number()) return json::TypeMismatch(v, path, "int");
  auto i = v.integer();
  if (!i) return json::TypeMismatch(v, path, "int");
  out = *i;
  return {};
}

// A float of the JSON form: null reads as 0; a number beyond the range of a
// 64-bit float is a type error, as for any other float member.
Error ReadFloat(const json::Value& v, double& out, std::string_view path) {
  if (v.is_null()) {
    out = 0;
    return {};
  }
  if (!v.is_number()) return json::TypeMismatch(v, path, "float64");
  double d = v.number();
  if (!std::isfinite(d)) return json::TypeMismatch(v, path, "float64");
  out = d;
  return {};
}

}  // namespace

// ---------------------------------------------------------------- Vector

void WriteVector(json::Writer& w, const Vector& v) {
  if (!v.is_set()) {
    w.Null();
    return;
  }
  w.BeginArray();
  for (double d : v) w.Double(d);
  w.EndArray();
}

Error ReadVector(const json::Value& v, Vector& out, std::string_view path) {
  if (v.is_null()) {
    out = Vector();
    return {};
  }
  if (!v.is_array()) return json::TypeMismatch(v, path, "[]float64");
  std::vector<double> values;
  values.reserve(v.items().size());
  for (const auto& item : v.items()) {
    double d = 0;
    // Items are read under the path of the whole array, so an error does not tell which position
    // failed.
    QM_TRY(ReadFloat(item, d, path));
    values.push_back(d);
  }
  out = Vector(std::move(values));
  return {};
}

// ---------------------------------------------------------------- Matrix

void WriteMatrix(json::Writer& w, const Matrix& m) {
  w.BeginObject();
  w.Key("Rows");
  w.Int(m.Rows);
  w.Key("Cols");
  w.Int(m.Cols);
  w.Key("Data");
  WriteVector(w, m.Data);
  w.EndObject();
}

Error ReadMatrix(const json::Value& v, Matrix& out, json::DecodeMode mode, std::string_view path) {
  if (v.is_null()) return {};
  if (!v.is_object()) return json::TypeMismatch(v, path, "matrixir.Matrix");
  // Starting from a copy lets missing or null Rows and Cols keep their previous values, and keeps
  // `out` intact if a later member fails. The copy is cheap because Data shares its storage. A
  // null Data differs: ReadVector turns it into a vector never set.
  Matrix m = out;
  for (const auto& [key, value] : v.members()) {
    if (json::KeyMatches("Rows", key)) {
      QM_TRY(ReadInt(value, m.Rows, Child(path, "Rows")));
    } else if (json::KeyMatches("Cols", key)) {
      QM_TRY(ReadInt(value, m.Cols, Child(path, "Cols")));
    } else if (json::KeyMatches("Data", key)) {
      QM_TRY(ReadVector(value, m.Data, Child(path, "Data")));
    } else if (mode == json::DecodeMode::Strict) {
      return json::UnknownField(key, path);
    }
  }
  out = std::move(m);
  return {};
}

// ---------------------------------------------------------------- SparseMatrix

void WriteSparseMatrix(json::Writer& w, const SparseMatrix& m) {
  w.BeginObject();
  w.Key("rows");
  w.Int(m.Rows);
  w.Key("cols");
  w.Int(m.Cols);
  w.Key("storage");
  w.String("coo");
  w.Key("entries");
  w.BeginArray();
  // Each visits in row and column order, so equal matrices give the same text whatever order their
  // cells were stored in.
  m.Each([&](int64_t r, int64_t c, double value) {
    w.BeginArray();
    w.Int(r);
    w.Int(c);
    w.Double(value);
    w.EndArray();
  });
  w.EndArray();
  w.EndObject();
}

void WriteSparseAsDense(json::Writer& w, const SparseMatrix& m) {
  w.BeginObject();
  w.Key("Rows");
  w.Int(m.Rows);
  w.Key("Cols");
  w.Int(m.Cols);
  w.Key("Data");
  w.BeginArray();
  // The count runs on across row ends, so a gap spanning several rows is written in one call. For
  // a 2 x 3 matrix with 5 at (0,1) and 7 at (1,2), row 0 writes one zero and 5 and carries one
  // zero over; row 1 then writes 1 + 2 = 3 zeros and 7, giving 0,5,0,0,0,7.
  int64_t zeros = 0;  // zero cells not yet written
  for (int64_t r = 0; r < m.Rows; ++r) {
    int64_t c = 0;
    for (const SparseMatrix::Cell& cell : m.RowCells(r)) {
      w.NumberTextRepeated("0", static_cast<size_t>(zeros + cell.first - c));
      zeros = 0;
      w.Double(cell.second);
      c = cell.first + 1;
    }
    zeros += m.Cols - c;
  }
  // Zeros after the last stored cell are still pending here; for a matrix without stored cells
  // that is all Rows * Cols of them.
  w.NumberTextRepeated("0", static_cast<size_t>(zeros));
  w.EndArray();
  w.EndObject();
}

namespace {

// A coordinate that is a whole number inside [0, limit).
bool WholeIndex(double d, int64_t limit, int64_t& out) {
  // The range is tested before the cast because converting a double that does not fit int64_t is
  // undefined behaviour. With limit 3, 2 passes while -1, 2.5 and 3 fail.
  if (!std::isfinite(d) || d < 0 || d >= static_cast<double>(limit)) return false;
  if (std::trunc(d) != d) return false;
  out = static_cast<int64_t>(d);
  return out < limit;
}

}  // namespace

// Works in two passes, because "entries" may come before "rows" and "cols" in the object: the
// first checks types and remembers the entries, the second checks coordinates against the final
// dimensions.
Error ReadSparseMatrix(const json::Value& v, SparseMatrix& out, std::string_view path) {
  int64_t rows = 0;
  int64_t cols = 0;
  std::string storage;
  // Points into `v`, so nothing is copied. If the key occurs more than once the last one counts,
  // and a null one drops those before it.
  const json::Value* entries = nullptr;
  if (!v.is_null()) {
    if (!v.is_object()) return json::TypeMismatch(v, path, "matrixir.sparseMatrixJSON");
    for (const auto& [key, value] : v.members()) {
      if (json::KeyMatches("rows", key)) {
        QM_TRY(ReadInt(value, rows, Child(path, "rows")));
      } else if (json::KeyMatches("cols", key)) {
        QM_TRY(ReadInt(value, cols, Child(path, "cols")));
      } else if (json::KeyMatches("storage", key)) {
        if (value.is_null()) {
          storage.clear();
        } else if (!value.is_string()) {
          return json::TypeMismatch(value, Child(path, "storage"), "string");
        } else {
          storage = value.text();
        }
      } else if (json::KeyMatches("entries", key)) {
        if (value.is_null()) {
          entries = nullptr;
          continue;
        }
        if (!value.is_array()) return json::TypeMismatch(value, Child(path, "entries"), "[][]float64");
        for (const auto& entry : value.items()) {
          // A null entry passes this type check but is refused in the second pass, where it reads
          // as 0, 0, 0 and fails on its zero value.
          if (entry.is_null()) continue;
          if (!entry.is_array()) return json::TypeMismatch(entry, Child(path, "entries"), "[]float64");
          for (const auto& n : entry.items()) {
            // The number is thrown away; this read just checks the type, also for items past the
            // third.
            double d = 0;
            QM_TRY(ReadFloat(n, d, Child(path, "entries")));
          }
        }
        entries = &value;
      }
    }
  }
  // A null document arrives here without having named a storage and is refused too.
  if (rows < 0 || cols < 0 || storage != "coo") return Errorf("invalid sparse COO matrix");
  SparseMatrix m = NewSparseMatrix(rows, cols);
  if (entries != nullptr) {
    for (const auto& entry : entries->items()) {
      // Short entries are padded with zeros and items past the third are ignored: [1,2] has value
      // 0 and is refused, [0,1,5,9] reads as [0,1,5].
      double cell[3] = {0, 0, 0};
      if (entry.is_array()) {
        for (std::size_t i = 0; i < 3 && i < entry.items().size(); ++i) {
          const auto& n = entry.items()[i];
          cell[i] = n.is_number() ? n.number() : 0;
        }
      }
      int64_t r = 0;
      int64_t c = 0;
      if (!WholeIndex(cell[0], rows, r) || !WholeIndex(cell[1], cols, c) || cell[2] == 0) {
        return Errorf("invalid sparse COO entry");
      }
      // Zero values were refused above, so a non-zero result here means an earlier entry already
      // stored this cell.
      if (m.At(r, c) != 0) return Errorf("duplicate sparse COO entry");
      m.Set(r, c, cell[2]);
    }
  }
  out = std::move(m);
  return {};
}

Result<std::string> SparseMatrix::MarshalJSON() const {
  json::Writer w;
  WriteSparseMatrix(w, *this);
  return std::move(w).Finish();
}

Error SparseMatrix::UnmarshalJSON(std::string_view text) {
  json::ParseOptions options;
  options.exactly_one = true;
  auto parsed = json::Parse(text, options);
  if (!parsed.ok()) return parsed.error();
  return ReadSparseMatrix(*parsed, *this);
}

}  // namespace qm::matrix
