// The embedded evaluator against GNU R on the same programs: a scalar loop,
// recursive fib(22) and a vector-heavy loop.
//
//   bench_eval                 runs the benchmarks: each program evaluated in
//                              process, then both evaluators run as whole
//                              processes (this binary with --run, and Rscript),
//                              and prints the time ratios Rscript / ours.
//   bench_eval --run FILE      evaluates FILE as a whole process and prints
//                              its output (what the process benchmarks time).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "eval/run.h"

// POSIX leaves this declaration to the program; runProcess hands it to posix_spawn so that the
// child inherits the environment.
extern char** environ;

namespace {

struct Program {
  const char* name;
  const char* code;
};

// The benchmarks keep pointers to these entries, so the array must outlive every run. The names
// also form the keys by which RatioReporter pairs the results. fib22 prints 17711.
const Program kPrograms[] = {
    {"scalar_loop", "s <- 0\nfor (i in 1:2000000) s <- s + i\nprint(s)\n"},
    {"fib22",
     "fib <- function(n) {\n  if (n < 2) return(n)\n  fib(n - 1) + fib(n - 2)\n}\nprint(fib(22))\n"},
    {"vector_loop",
     "x <- 1:100000\ns <- 0\nfor (k in 1:300) {\n  y <- x * 2 + k\n  s <- s + sum(y)\n}\nprint(s)\n"},
};

std::string selfPath() {
  std::vector<char> buf(4096);
  ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  // readlink writes no terminating null, so the string is built from the returned length. A
  // failure gives an empty string.
  return n > 0 ? std::string(buf.data(), static_cast<size_t>(n)) : std::string();
}

// Returns the first executable match in PATH order, or an empty string. The full path is needed
// because posix_spawn, unlike posix_spawnp, does not search PATH.
std::string findOnPath(const std::string& tool) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    std::string candidate = dir + "/" + tool;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

std::string programFile(const Program& p) {
  // The process id keeps simultaneous runs of this binary from sharing a file.
  std::string file = "/tmp/qm_bench_eval_" + std::to_string(::getpid()) + "_" + p.name + ".R";
  // The temporary stream is destroyed at the end of the statement, which flushes and closes the
  // file before a child opens it.
  std::ofstream(file) << p.code;
  return file;
}

// Runs argv with output discarded; the exit status.
int runProcess(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  // The pointers borrow from argv, which outlives the call; the cast only satisfies the C
  // signature.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // On failure no child exists and pid is not set, so waitpid must not be reached.
  if (rc != 0) return -1;
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A child ended by a signal has no exit status and counts as -1, which the caller treats like
  // any other failure.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void BM_InProcess(benchmark::State& state, const Program* p) {
  for (auto _ : state) {
    qm::eval::RunResult r = qm::eval::Run(p->code);
    if (r.error) state.SkipWithError(r.error.Text().c_str());
    benchmark::DoNotOptimize(r.output);
  }
}

void BM_Process(benchmark::State& state, const Program* p, bool rscript) {
  std::string tool = rscript ? findOnPath("Rscript") : selfPath();
  if (tool.empty()) {
    state.SkipWithError("Rscript is not installed");
    return;
  }
  std::string file = programFile(*p);
  // With --vanilla, R ignores user profiles and saved workspaces, so local settings do not affect
  // the time.
  std::vector<std::string> argv = rscript ? std::vector<std::string>{tool, "--vanilla", file}
                                          : std::vector<std::string>{tool, "--run", file};
  for (auto _ : state) {
    if (runProcess(argv) != 0) {
      state.SkipWithError("the process failed");
      // Leaves by break, not return, so that the program file is still removed.
      break;
    }
  }
  std::remove(file.c_str());
}

// Keeps the real time per iteration of every run to print the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.error_occurred || r.iterations == 0) continue;
      // UseRealTime appends a suffix to the name. Cutting it turns process_rscript/fib22/real_time
      // into process_rscript/fib22, the key Finalize looks up.
      std::string name = r.benchmark_name();
      const std::string suffix = "/real_time";
      if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
        name.resize(name.size() - suffix.size());
      }
      times_[name] = r.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\nRscript / quillmorph, whole processes (above 1: quillmorph is faster)\n");
    for (const Program& p : kPrograms) {
      auto ours = times_.find(std::string("process_quillmorph/") + p.name);
      auto r = times_.find(std::string("process_rscript/") + p.name);
      // Either side may be absent, for instance when Rscript was not found or a filter left it
      // out.
      if (ours == times_.end() || r == times_.end()) {
        std::printf("  %-12s  (not measured)\n", p.name);
        continue;
      }
      // Both sides are registered in milliseconds, so the units cancel: 180 against 60 prints
      // 3.00.
      std::printf("  %-12s  %8.2f\n", p.name, r->second / ours->second);
    }
  }

 private:
  std::map<std::string, double> times_;
};

int runFile(const char* path) {
  std::ifstream in(path);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", path);
    return 2;
  }
  std::stringstream text;
  text << in.rdbuf();
  qm::eval::RunResult r = qm::eval::Run(text.str());
  // Output goes out before the error is checked, so whatever the program printed before failing is
  // kept.
  std::fwrite(r.output.data(), 1, r.output.size(), stdout);
  if (r.error) {
    std::fprintf(stderr, "error: %s\n", r.error.Text().c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Tested before the library sees the arguments. Without this branch the child started by
  // BM_Process would run the whole suite and start itself again.
  if (argc == 3 && std::string(argv[1]) == "--run") return runFile(argv[2]);
  for (const Program& p : kPrograms) {
    benchmark::RegisterBenchmark((std::string("in_process/") + p.name).c_str(), BM_InProcess, &p)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  }
  for (const Program& p : kPrograms) {
    // The prefixes here and in the next registration must stay equal to those in
    // RatioReporter::Finalize, or the ratio is shown as not measured.
    benchmark::RegisterBenchmark((std::string("process_quillmorph/") + p.name).c_str(), BM_Process, &p, false)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark((std::string("process_rscript/") + p.name).c_str(), BM_Process, &p, true)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  }
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
