#include "support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "support/format.h"

#ifndef CLOSE_RANGE_CLOEXEC
#define CLOSE_RANGE_CLOEXEC (1U << 2)
#endif

namespace qm {

namespace {

using Clock = std::chrono::steady_clock;

void closeFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// Writes an errno value to the error pipe and leaves the child.
[[noreturn]] void childFail(int fd, int err) {
  ssize_t ignored = ::write(fd, &err, sizeof err);
  (void)ignored;
  ::_exit(127);
}

// True once the child has ended; it is not reaped yet, so its process group
// id stays reserved.
bool childEnded(pid_t pid) {
  siginfo_t info;
  std::memset(&info, 0, sizeof info);
  while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) < 0) {
    if (errno != EINTR) return true;
  }
  return info.si_pid == pid;
}

}  // namespace

Result<ProcessOutcome> RunProcess(const ProcessSpec& spec) {
  ProcessOutcome outcome;
  // Everything the child needs is prepared before fork: after it only
  // async-signal-safe calls are made.
  std::vector<std::string> argv_store;
  argv_store.push_back(spec.path);
  argv_store.insert(argv_store.end(), spec.args.begin(), spec.args.end());
  std::vector<char*> argv;
  for (std::string& a : argv_store) argv.push_back(a.data());
  argv.push_back(nullptr);
  const char* dir = spec.dir.empty() ? nullptr : spec.dir.c_str();

  int out[2] = {-1, -1};
  int errp[2] = {-1, -1};
  if (::pipe2(out, O_CLOEXEC) != 0) return Errorf("pipe: %s", std::strerror(errno));
  if (::pipe2(errp, O_CLOEXEC) != 0) {
    int e = errno;
    closeFd(out[0]);
    closeFd(out[1]);
    return Errorf("pipe: %s", std::strerror(e));
  }

  pid_t pid = ::fork();
  if (pid < 0) {
    int e = errno;
    closeFd(out[0]);
    closeFd(out[1]);
    closeFd(errp[0]);
    closeFd(errp[1]);
    return Errorf("fork: %s", std::strerror(e));
  }
  if (pid == 0) {
    ::setpgid(0, 0);
    int null_fd = ::open("/dev/null", O_RDONLY);
    if (null_fd < 0) childFail(errp[1], errno);
    if (::dup2(null_fd, 0) < 0 || ::dup2(out[1], 1) < 0 || ::dup2(out[1], 2) < 0) childFail(errp[1], errno);
    if (dir != nullptr && ::chdir(dir) != 0) childFail(errp[1], errno);
    ::syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC);
    ::signal(SIGPIPE, SIG_DFL);
    ::execv(argv[0], argv.data());
    childFail(errp[1], errno);
  }

  // Parent. Setting the group here too closes the race with an early kill.
  ::setpgid(pid, pid);
  closeFd(out[1]);
  closeFd(errp[1]);

  int start_errno = 0;
  ssize_t n;
  do {
    n = ::read(errp[0], &start_errno, sizeof start_errno);
  } while (n < 0 && errno == EINTR);
  closeFd(errp[0]);
  if (n == static_cast<ssize_t>(sizeof start_errno)) {
    outcome.start_error = std::strerror(start_errno);
  } else {
    outcome.started = true;
  }

  const bool limited = spec.timeout.count() > 0;
  const Clock::time_point deadline = Clock::now() + spec.timeout;
  auto remainingMs = [&]() -> int {
    if (!limited) return -1;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
  };
  auto killGroup = [&] { ::kill(-pid, SIGKILL); };

  // Collect the output until every writer has closed it or the limit passes.
  char buf[65536];
  bool eof = false;
  while (!eof) {
    int wait_ms = remainingMs();
    if (limited && wait_ms == 0) {
      outcome.timed_out = true;
      killGroup();
      break;
    }
    pollfd p{out[0], POLLIN, 0};
    int r = ::poll(&p, 1, wait_ms);
    if (r < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (r == 0) continue;
    ssize_t got = ::read(out[0], buf, sizeof buf);
    if (got > 0) {
      outcome.output.append(buf, static_cast<size_t>(got));
    } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
      eof = true;
    }
  }

  // The child may still run after closing its output: wait for it within the
  // limit, on a process descriptor where the kernel offers one.
  if (!outcome.timed_out) {
    int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    auto pause = std::chrono::milliseconds(1);
    while (!childEnded(pid)) {
      int wait_ms = remainingMs();
      if (limited && wait_ms == 0) {
        outcome.timed_out = true;
        break;
      }
      if (pidfd >= 0) {
        pollfd p{pidfd, POLLIN, 0};
        ::poll(&p, 1, wait_ms);
      } else {
        std::this_thread::sleep_for(pause);
        if (pause < std::chrono::milliseconds(20)) pause *= 2;
      }
    }
    closeFd(pidfd);
  }
  // Nothing of the group outlives the run.
  killGroup();
  if (outcome.timed_out) {
    // Drain what the killed processes left, without waiting on strays that
    // escaped the group: at most 100 ms of silence and one second in all, so
    // a stray that keeps writing cannot hold the run.
    const Clock::time_point drain_end = Clock::now() + std::chrono::seconds(1);
    while (Clock::now() < drain_end) {
      pollfd p{out[0], POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) break;
      ssize_t got = ::read(out[0], buf, sizeof buf);
      if (got <= 0) break;
      outcome.output.append(buf, static_cast<size_t>(got));
    }
  }
  closeFd(out[0]);

  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) break;
  }
  if (outcome.started) {
    if (WIFEXITED(status) && !outcome.timed_out) {
      outcome.exited = true;
      outcome.exit_code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
      outcome.signal = WTERMSIG(status);
    }
  }
  return outcome;
}

}  // namespace qm
