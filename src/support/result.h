// Result<T>: a value or an Error, the return type of fallible operations.
#pragma once

#include <optional>
#include <type_traits>
#include <utility>

#include "support/error.h"
#include "support/fault.h"

namespace qm {

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : value_(std::move(value)) {}  // NOLINT: implicit by design
  Result(Error error) : error_(std::move(error)) {  // NOLINT: implicit by design
    if (!error_) Fault("result built from an empty error");
  }

  bool ok() const { return !error_; }
  explicit operator bool() const { return ok(); }

  const Error& error() const { return error_; }

  T& value() & {
    if (!value_) Fault("value of a failed result");
    return *value_;
  }
  const T& value() const& {
    if (!value_) Fault("value of a failed result");
    return *value_;
  }
  T&& value() && {
    if (!value_) Fault("value of a failed result");
    return std::move(*value_);
  }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

  T value_or(T fallback) const& { return value_ ? *value_ : std::move(fallback); }

 private:
  std::optional<T> value_;
  Error error_;
};

}  // namespace qm

// Evaluates `expr` (a Result); on error returns the error from the enclosing
// function, otherwise declares `var` bound to the value.
#define QM_CONCAT_INNER(a, b) a##b
#define QM_CONCAT(a, b) QM_CONCAT_INNER(a, b)
#define QM_TRY_ASSIGN(var, expr)                              \
  auto QM_CONCAT(qm_try_, __LINE__) = (expr);                 \
  if (!QM_CONCAT(qm_try_, __LINE__).ok())                     \
    return QM_CONCAT(qm_try_, __LINE__).error();              \
  var = std::move(QM_CONCAT(qm_try_, __LINE__)).value()

// Evaluates `expr` (an Error); returns it from the enclosing function when set.
#define QM_TRY(expr)                                          \
  do {                                                        \
    ::qm::Error qm_try_err_ = (expr);                         \
    if (qm_try_err_) return qm_try_err_;                      \
  } while (0)
