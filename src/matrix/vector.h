// Vector: an ordered list of 64-bit floats, one per axis of a fixed space.
//
// A Vector is a value. Copies share their storage until one of them is
// written (copy on write), so handing the same axis vector to many tokens is
// cheap while every copy still behaves as its own list. A Vector that was
// never set is distinct from an empty one (it is written as JSON null, the
// empty one as []).
#pragma once

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <vector>

#include "support/fault.h"

namespace qm::matrix {

class Vector {
 public:
  // A vector that was never set.
  Vector() = default;
  // `size` zeros.
  explicit Vector(std::size_t size) : data_(std::make_shared<std::vector<double>>(size, 0.0)) {}
  Vector(std::vector<double> values)  // NOLINT: implicit by design
      : data_(std::make_shared<std::vector<double>>(std::move(values))) {}
  Vector(std::initializer_list<double> values)
      : data_(std::make_shared<std::vector<double>>(values)) {}

  // A vector reading `table`, storage that lives as long as the process (a
  // fixed table). Copies share it without reference counting; a write copies.
  static Vector OfTable(const std::vector<double>& table) {
    Vector v;
    v.data_ = std::shared_ptr<std::vector<double>>(std::shared_ptr<std::vector<double>>(),
                                                   const_cast<std::vector<double>*>(&table));
    return v;
  }

  // True unless the vector was never set.
  bool is_set() const { return data_ != nullptr; }
  std::size_t size() const { return data_ ? data_->size() : 0; }
  bool empty() const { return size() == 0; }

  // Entry i; a position outside the vector is a fault.
  double operator[](std::size_t i) const {
    if (!data_ || i >= data_->size()) Fault("vector index out of range");
    return (*data_)[i];
  }
  // Writes entry i; a position outside the vector is a fault.
  void Set(std::size_t i, double value) {
    if (!data_ || i >= data_->size()) Fault("vector index out of range");
    Mutable()[i] = value;
  }

  // The entries (empty for a vector never set).
  const std::vector<double>& values() const { return data_ ? *data_ : Empty(); }
  const double* data() const { return values().data(); }
  std::vector<double>::const_iterator begin() const { return values().begin(); }
  std::vector<double>::const_iterator end() const { return values().end(); }

  // The entries for writing (the vector becomes set and stops sharing).
  std::vector<double>& Mutable() {
    // use_count() is 0 for table storage, which is never written in place.
    if (!data_) {
      data_ = std::make_shared<std::vector<double>>();
    } else if (data_.use_count() != 1) {
      data_ = std::make_shared<std::vector<double>>(*data_);
    }
    return *data_;
  }

  // Entry-wise equality; a vector never set equals only another never set.
  friend bool operator==(const Vector& a, const Vector& b) {
    if (a.is_set() != b.is_set()) return false;
    return a.values() == b.values();
  }

 private:
  static const std::vector<double>& Empty() {
    static const std::vector<double> empty;
    return empty;
  }
  std::shared_ptr<std::vector<double>> data_;
};

}  // namespace qm::matrix

// The matrix types were first part of the matrix IR; its code names them there.
namespace qm::matrixir {
using namespace qm::matrix;
}  // namespace qm::matrixir
