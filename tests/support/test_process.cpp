// Child processes: argument vector without a shell, combined output, working
// directory, standard input from /dev/null, start failures, the time limit.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "support/process.h"

namespace qm {
namespace {

// Runs small /bin/sh scripts through RunProcess and compares the whole ProcessOutcome with what
// each script must leave behind. Shell fills the ProcessSpec and unwraps the result: an error from
// RunProcess itself fails the test there and yields a default outcome, so the checks after it
// still run. Scripts that must be cut short pass a limit in milliseconds.
ProcessOutcome Shell(std::vector<std::string> args, std::string dir = "", int timeout_ms = 0) {
  ProcessSpec spec;
  spec.path = "/bin/sh";
  spec.args = std::move(args);
  spec.dir = std::move(dir);
  spec.timeout = std::chrono::milliseconds(timeout_ms);
  auto r = RunProcess(spec);
  EXPECT_TRUE(r.ok()) << r.error().Text();
  return r.ok() ? *r : ProcessOutcome{};
}

TEST(RunProcess, ArgumentsReachTheProgramUnchangedWithoutAShell) {
  // The "sh" after the script becomes $0, so "$@" starts at "a b". printf repeats its format per
  // argument, which makes the empty last one visible as the final "|".
  ProcessOutcome o = Shell({"-c", "printf '%s|' \"$@\"", "sh", "a b", "$HOME", "*", ";", ""});
  EXPECT_TRUE(o.success());
  EXPECT_EQ(o.output, "a b|$HOME|*|;||");
}

TEST(RunProcess, OutputsAreCombinedAndExitCodesKept) {
  ProcessOutcome o = Shell({"-c", "echo one; echo two >&2; echo three; exit 7"});
  EXPECT_TRUE(o.started);
  EXPECT_TRUE(o.exited);
  EXPECT_FALSE(o.success());
  EXPECT_EQ(o.exit_code, 7);
  EXPECT_EQ(o.output, "one\ntwo\nthree\n");
}

TEST(RunProcess, WorkingDirectoryAndEmptyStandardInput) {
  // No limit is set, so cat must meet end of file at once for "end" to be printed.
  ProcessOutcome o = Shell({"-c", "pwd; cat; echo end"}, "/usr");
  EXPECT_TRUE(o.success());
  EXPECT_EQ(o.output, "/usr\nend\n");
}

TEST(RunProcess, StartFailuresAreReportedInTheOutcome) {
  ProcessSpec missing;
  missing.path = "/nonexistent/tool";
  auto r = RunProcess(missing);
  ASSERT_TRUE(r.ok());
  EXPECT_FALSE(r->started);
  EXPECT_FALSE(r->success());
  EXPECT_NE(r->start_error.find("No such file"), std::string::npos) << r->start_error;

  ProcessOutcome bad_dir = Shell({"-c", "exit 0"}, "/nonexistent/dir");
  EXPECT_FALSE(bad_dir.started);
  EXPECT_FALSE(bad_dir.success());
}

TEST(RunProcess, TheLimitKillsTheGroup) {
  // A command follows sleep, so it runs as the shell's child and must die too.
  ProcessOutcome o = Shell({"-c", "echo begun; sleep 30; echo never"}, "", 200);
  EXPECT_TRUE(o.timed_out);
  EXPECT_FALSE(o.success());
  EXPECT_EQ(o.signal, 9);
  EXPECT_EQ(o.output, "begun\n");
}

TEST(RunProcess, AStrayThatEscapedTheGroupCannotHoldTheRun) {
  if (::access("/usr/bin/setsid", X_OK) != 0) GTEST_SKIP() << "setsid is not installed";
  // The stray leaves the process group and keeps writing to the output.
  ProcessOutcome o = Shell({"-c",
                            "/usr/bin/setsid /bin/sh -c 'echo stray=$$; while :; do echo spam; sleep 0.01; done' & "
                            "sleep 30"},
                           "", 200);
  EXPECT_TRUE(o.timed_out);
  EXPECT_FALSE(o.success());
  size_t at = o.output.find("stray=");
  ASSERT_NE(at, std::string::npos) << o.output;
  // "stray=" is 6 characters long, and stol stops at the newline after the number.
  pid_t stray = static_cast<pid_t>(std::stol(o.output.substr(at + 6)));
  // With the output closed the stray ends at its next write; make sure.
  ::kill(stray, SIGKILL);
}

TEST(RunProcess, ProgramClosingItsOutputEarlyIsStillWaitedFor) {
  // Both outputs close about 0.2 s before the exit, so end of output must not count as the end of
  // the program.
  ProcessOutcome o = Shell({"-c", "exec >&- 2>&-; sleep 0.2; exit 3"}, "", 5000);
  EXPECT_FALSE(o.timed_out);
  EXPECT_TRUE(o.exited);
  EXPECT_EQ(o.exit_code, 3);
}

}  // namespace
}  // namespace qm
