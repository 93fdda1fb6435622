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

#include "matrix/matrix.h"
#include "matrix/vector.h"
#include "support/json.h"

namespace qm::matrix {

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

}  // namespace qm::matrix

template <>
struct qm::json::Codec<qm::matrix::Vector, void> {
  static void Write(Writer& w, const qm::matrix::Vector& v) { qm::matrix::WriteVector(w, v); }
  static Error Read(const Value& v, qm::matrix::Vector& out, DecodeMode, std::string_view path) {
    return qm::matrix::ReadVector(v, out, path);
  }
  static bool Empty(const qm::matrix::Vector& v) { return v.empty(); }
};

template <>
struct qm::json::Codec<qm::matrix::Matrix, void> {
  static void Write(Writer& w, const qm::matrix::Matrix& m) { qm::matrix::WriteMatrix(w, m); }
  static Error Read(const Value& v, qm::matrix::Matrix& out, DecodeMode mode, std::string_view path) {
    return qm::matrix::ReadMatrix(v, out, mode, path);
  }
  // A matrix is a record held by value: always written.
  static bool Empty(const qm::matrix::Matrix&) { return false; }
};

template <>
struct qm::json::Codec<qm::matrix::SparseMatrix, void> {
  static void Write(Writer& w, const qm::matrix::SparseMatrix& m) { qm::matrix::WriteSparseMatrix(w, m); }
  static Error Read(const Value& v, qm::matrix::SparseMatrix& out, DecodeMode, std::string_view path) {
    return qm::matrix::ReadSparseMatrix(v, out, path);
  }
  static bool Empty(const qm::matrix::SparseMatrix&) { return false; }
};

// The matrix types were first part of the matrix IR; its code names them there.
namespace qm::matrixir {
using namespace qm::matrix;
}  // namespace qm::matrixir
