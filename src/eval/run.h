// The embedded evaluator of an R subset: `Run` parses a program, evaluates it
// in a fresh state and gives back everything it printed together with the
// first error (the output printed before an error is kept).
//
// Programs reach the process: they read environment variables, test and
// create paths, read the clock, and `setwd` changes the working directory of
// the whole process for every later request.
#pragma once

#include <string>
#include <string_view>

#include "backend/model/statement.h"
#include "eval/limits.h"
#include "support/error.h"

namespace qm::eval {

struct RunResult {
  std::string output;
  Error error;  // empty when the program ran to its end
};

// The longest one run may take, in seconds of processor time of the
// evaluator's thread (parsing included). A run past it ends with "embedded R runtime stopped after %d
// seconds", keeping the output printed so far.
constexpr int kMaxRunSeconds = 30;

// Parses and evaluates `code` within `limits`. A parse error comes with an
// empty output.
RunResult Run(std::string_view code, int seconds = kMaxRunSeconds, const Limits& limits = Limits{});

// Evaluates a statement tree. With `exactCalls` set every call resolves its
// callee before its arguments and binds through the exact path.
RunResult RunTree(const BlockStmt& program, bool exactCalls = false, int seconds = kMaxRunSeconds,
                  const Limits& limits = Limits{});

}  // namespace qm::eval
