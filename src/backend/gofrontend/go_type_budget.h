// The bound on the records one file's Go type mappings may build. A mapping
// expands shared named types into a tree (a chain of `struct{ a, b T }`
// doubles per link), so the records are counted: past 100,000 in one mapping
// or 1,000,000 in one file, mapping stops with "Go type mapping exceeds %d
// records" and the frontend fails with that error. A type mapped once is
// remembered for the file (a mapping from an empty path depends on the type
// alone), so repeated types cost their records once.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <utility>

#include "backend/model/document.h"
#include "support/error.h"

namespace qm {

class GoTypeBudget {
 public:
  static constexpr int64_t kPerMapping = 100000;
  static constexpr int64_t kPerFile = 1000000;

  GoTypeBudget() = default;
  GoTypeBudget(int64_t perMapping, int64_t perFile) : perMapping_(perMapping), perFile_(perFile) {}

  // Starts the count of one top-level mapping.
  void beginMapping() { mapping_ = 0; }
  // Counts one record; false once a bound is passed (and from then on).
  bool take();
  // Stops every later mapping with `err` unless an error is already kept.
  void stop(Error err) {
    if (!error_) error_ = std::move(err);
  }
  bool stopped() const { return static_cast<bool>(error_); }
  // The first "Go type mapping exceeds %d records" (or the error `stop`
  // kept), or no error.
  const Error& error() const { return error_; }
  int64_t fileRecords() const { return file_; }

  // Mappings already made, by checker type id.
  std::unordered_map<int32_t, SemanticType> cache;

 private:
  int64_t perMapping_ = kPerMapping;
  int64_t perFile_ = kPerFile;
  int64_t mapping_ = 0;
  int64_t file_ = 0;
  Error error_;
};

}  // namespace qm
