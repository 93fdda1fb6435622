/*
 * Opens a library at run time and keeps the text of the first failure, whether from the open or a
 * lookup.
 */
#include "backend/modules/shared_library.h"

#include <dlfcn.h>

namespace qm {

SharedLibrary::SharedLibrary(const char* soname, std::string_view label) : label_(label) {
  handle_ = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    const char* why = dlerror();
    failure_ = why != nullptr ? why : std::string(soname) + " cannot be opened";
  }
}

void* SharedLibrary::Symbol(const char* name) {
  // After a failed open, lookups yield null and its error text stays.
  if (handle_ == nullptr) return nullptr;
  void* fn = dlsym(handle_, name);
  if (fn == nullptr && failure_.empty()) failure_ = label_ + " has no " + name;
  return fn;
}

}  // namespace qm
