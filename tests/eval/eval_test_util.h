// Helpers shared by the evaluator tests.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "eval/run.h"

namespace qm::eval::testing {

// A program with the output it prints and the error it ends with ("" for none).
struct Case {
  const char* code;
  const char* output;
  const char* error = "";
};

inline void ExpectRun(const Case& c) {
  RunResult r = Run(c.code);
  EXPECT_EQ(r.output, c.output) << c.code;
  EXPECT_EQ(r.error.Text(), c.error) << c.code;
}

}  // namespace qm::eval::testing
