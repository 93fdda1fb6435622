// Libraries the package import opens on first use instead of linking them:
// a run that fetches and unpacks nothing never loads them.
#pragma once

#include <string>
#include <string_view>

namespace qm {

// A library opened by its soname whose functions are bound one by one;
// `failure` says why it cannot be used (empty while all is well).
class SharedLibrary {
 public:
  // Opens `soname`; `label` names the library in a missing function's text
  // ("libcurl has no curl_url").
  SharedLibrary(const char* soname, std::string_view label);

  // Binds `fn` to the function `name`; the first one missing is the failure.
  template <class Fn>
  void Bind(Fn*& fn, const char* name) {
    fn = reinterpret_cast<Fn*>(Symbol(name));
  }

  const std::string& failure() const { return failure_; }

 private:
  void* Symbol(const char* name);

  void* handle_ = nullptr;
  std::string label_;
  std::string failure_;
};

}  // namespace qm
