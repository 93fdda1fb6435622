// Kept syntax checkers: the tools whose start costs more than their check
// (the JVM compilers, the Python and R interpreters) answer every check of
// the process from one running copy. A kept checker runs the tool's own code on
// the same arguments and file and reports the tool's exit code and output,
// so its verdicts are those of a fresh run of the tool.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/process.h"

namespace qm {

// How the check of one text is run through a kept checker.
struct KeptCheckSpec {
  std::string_view target;        // the target id (normalised)
  std::string tool_path;          // the resolved tool
  std::vector<std::string> args;  // the tool's arguments, as for a fresh run
  std::string dir;                // the check's directory, holding the file
  std::chrono::milliseconds timeout{0};
};

// Runs the check through the target's kept checker, started on first use.
// Nothing when the target's tool has no kept form or its kept form cannot be
// started here (the caller then runs the tool itself). The outcome reads as a
// run of the tool: a check past the time limit is timed out (the kept
// checker is stopped and started again for the next check), one whose
// checker died is ended by a signal.
std::optional<ProcessOutcome> RunKeptSyntaxCheck(const KeptCheckSpec& spec);

// The process id of the target's running kept checker (0 when none runs).
int KeptSyntaxCheckerPid(std::string_view target);

// How long a kept checker may take to start and load its compiler (the
// check's own limit starts after it).
std::chrono::milliseconds KeptSyntaxCheckerStartTimeout();

// Stops every kept checker and forgets the ones that could not start.
void StopKeptSyntaxCheckers();

}  // namespace qm
