// The text of a broken-invariant fault, for tests of the checks that raise one.
#pragma once

#include <functional>
#include <string>

#include "support/fault.h"

namespace qm::testutil {

// The text of the fault `f` raises; "" when it raises none.
inline std::string FaultText(const std::function<void()>& f) {
  try {
    f();
  } catch (const FaultException& e) {
    return e.what();
  }
  return "";
}

}  // namespace qm::testutil
