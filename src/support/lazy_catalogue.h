// A catalogue built once per process on first use.
//
// The first call of Get() runs the loader; its result, or its first failure,
// is kept for the life of the process and handed to every later caller. After
// a failed load the record stays default-constructed. Safe for concurrent use.
#pragma once

#include <functional>
#include <mutex>
#include <utility>

#include "support/error.h"
#include "support/result.h"

namespace qm {

template <class T>
class LazyCatalogue {
 public:
  // `load` fills its argument and returns an error or none.
  explicit LazyCatalogue(std::function<Error(T&)> load) : load_(std::move(load)) {}

  // Loads on the first call; the cached error afterwards.
  const Error& Load() {
    std::call_once(once_, [this] {
      ++loads_;
      T decoded;
      error_ = load_(decoded);
      if (!error_) record_ = std::move(decoded);
    });
    return error_;
  }

  // The record (empty after a failed load); loads first when needed.
  const T& Get() {
    Load();
    return record_;
  }

  // How many times the loader ran (at most once).
  int loads() const { return loads_; }

 private:
  std::function<Error(T&)> load_;
  std::once_flag once_;
  T record_{};
  Error error_;
  int loads_ = 0;
};

// The loader of a catalogue whose builder returns the record or an error:
// `LazyCatalogue<T> cache(loadResultOf(&buildT));`.
template <class T>
std::function<Error(T&)> loadResultOf(Result<T> (*build)()) {
  return [build](T& out) -> Error {
    Result<T> built = build();
    if (!built.ok()) return built.error();
    out = std::move(built).value();
    return Error();
  };
}

}  // namespace qm
