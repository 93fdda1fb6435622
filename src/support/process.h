// Child processes without a shell: an argument vector run in its own process
// group, standard input from /dev/null, standard output and standard error
// captured together, an optional working directory and a time limit after
// which the whole process group is killed.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "support/result.h"

namespace qm {

struct ProcessSpec {
  std::string path;               // the executable (no search path lookup)
  std::vector<std::string> args;  // arguments after argv[0]
  std::string dir;                // working directory; empty: the caller's
  std::chrono::milliseconds timeout{0};  // 0: no limit
};

struct ProcessOutcome {
  bool started = false;    // the executable was started
  bool exited = false;     // it ended by itself (exit_code is valid)
  int exit_code = -1;
  bool timed_out = false;  // killed at the limit
  int signal = 0;          // the signal that ended it, if any
  std::string output;      // standard output and standard error, interleaved
  std::string start_error; // why it did not start
  bool success() const { return exited && exit_code == 0; }
};

// Runs the process to its end (or the limit). Only a failure to set up the
// run itself (pipes, fork) is an error; a program that cannot be started is
// reported in the outcome.
Result<ProcessOutcome> RunProcess(const ProcessSpec& spec);

}  // namespace qm
