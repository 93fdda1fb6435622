// Faults: broken invariants.
//
// A fault is raised as an exception carrying a fixed text. Nothing catches it
// but the batch driver's per-request (and per fan-out target) boundary, which
// reports it as "panic: <text>". Bad input is never a fault: it is an Error.
#pragma once

#include <stdexcept>
#include <string>

namespace qm {

class FaultException : public std::runtime_error {
 public:
  explicit FaultException(const std::string& text) : std::runtime_error(text) {}
};

// Raises a fault with this text. Never returns.
[[noreturn]] void Fault(const std::string& text);

}  // namespace qm
