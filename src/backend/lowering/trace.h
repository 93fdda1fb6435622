// The record of one lowering run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qm {

struct LoweringTrace {
  std::string Target;
  bool Attempted = false;
  bool Success = false;
  int64_t Iterations = 0;
  std::vector<std::string> Rules;
  std::vector<std::string> Residuals;
  std::string Status;
  std::string ErrorClass;
  std::string BeforeDigest;
  std::string AfterDigest;
};

}  // namespace qm
