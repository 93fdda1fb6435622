// JSON forms of Vector, Matrix and SparseMatrix, as codecs of the JSON module
// (so records may hold them as members) and as free functions.
//
//   Vector:       a plain array of numbers; null for a vector never set.
//   Matrix:       {"Rows":r,"Cols":c,"Data":[...]} ("Data" null when never set);
//                 read with keys matched without regard to case.
//   SparseMatrix: {"rows":r,"cols":c,"storage":"coo","entries":[[row,col,value],...]}
//                 in visiting order; read leniently, every entry checked.
#pragma once

#include <string_view>

#include "matrixir/matrix.h"
#include "matrixir/vector.h"
#include "support/json.h"

namespace qm::matrixir {

void WriteVector(json::Writer& w, const Vector& v);
Error ReadVector(const json::Value& v, Vector& out, std::string_view path = "");

void WriteMatrix(json::Writer& w, const Matrix& m);
// Strict mode refuses keys other than Rows, Cols and Data.
Error ReadMatrix(const json::Value& v, Matrix& out, json::DecodeMode mode = json::DecodeMode::Lenient,
                 std::string_view path = "");

void WriteSparseMatrix(json::Writer& w, const SparseMatrix& m);
// Writes a sparse matrix in the dense form of Matrix: every cell, row-major,
// exactly as WriteMatrix writes m.Dense(), without building it.
void WriteSparseAsDense(json::Writer& w, const SparseMatrix& m);
// Reads the coordinate form; on failure `out` keeps its previous content.
Error ReadSparseMatrix(const json::Value& v, SparseMatrix& out, std::string_view path = "");

}  // namespace qm::matrixir

template <>
struct qm::json::Codec<qm::matrixir::Vector, void> {
  static void Write(Writer& w, const qm::matrixir::Vector& v) { qm::matrixir::WriteVector(w, v); }
  static Error Read(const Value& v, qm::matrixir::Vector& out, DecodeMode, std::string_view path) {
    return qm::matrixir::ReadVector(v, out, path);
  }
  static bool Empty(const qm::matrixir::Vector& v) { return v.empty(); }
};

template <>
struct qm::json::Codec<qm::matrixir::Matrix, void> {
  static void Write(Writer& w, const qm::matrixir::Matrix& m) { qm::matrixir::WriteMatrix(w, m); }
  static Error Read(const Value& v, qm::matrixir::Matrix& out, DecodeMode mode, std::string_view path) {
    return qm::matrixir::ReadMatrix(v, out, mode, path);
  }
  // A matrix is a record held by value: always written.
  static bool Empty(const qm::matrixir::Matrix&) { return false; }
};

template <>
struct qm::json::Codec<qm::matrixir::SparseMatrix, void> {
  static void Write(Writer& w, const qm::matrixir::SparseMatrix& m) { qm::matrixir::WriteSparseMatrix(w, m); }
  static Error Read(const Value& v, qm::matrixir::SparseMatrix& out, DecodeMode, std::string_view path) {
    return qm::matrixir::ReadSparseMatrix(v, out, path);
  }
  static bool Empty(const qm::matrixir::SparseMatrix&) { return false; }
};
