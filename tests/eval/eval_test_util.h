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

// The programs here that drive a bound other than time (memory, text
// length, steps) run for well over the time bound of a run in sanitizer
// builds on a busy machine; they get this much time instead, so that the
// bound they test is the one they meet. The time bound has tests of its own.
inline constexpr int kBoundTestSeconds = 3600;

// Runs the case within `limits` (the tool's own bounds unless given).
inline void ExpectRun(const Case& c, const Limits& limits = Limits{}) {
  RunResult r = Run(c.code, kBoundTestSeconds, limits);
  EXPECT_EQ(r.output, c.output) << c.code;
  EXPECT_EQ(r.error.Text(), c.error) << c.code;
}

}  // namespace qm::eval::testing
