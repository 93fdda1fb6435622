#include "eval/run.h"

#include <pthread.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <utility>

#include "eval/interp.h"
#include "eval/parser.h"
#include "support/format.h"

namespace qm::eval {
namespace {

// The evaluator recurses on the machine stack (bounded by the nesting limits
// of the parser and the interpreter), so it runs on a thread of its own whose
// stack is large enough for those bounds whatever the caller's stack is, in
// sanitizer builds too. Only touched pages of the reservation are used.
constexpr size_t kEvalStackBytes = size_t{256} << 20;

// How often the waiting caller looks at the time the run has taken.
constexpr std::chrono::milliseconds kTimeCheckInterval{50};

// One run on the evaluator's thread. The caller waits until the run is done
// or its time is up; then it raises `stop`, which the run sees at its next
// step or loop iteration, and waits for the run to end.
template <class F>
struct Job {
  F* work;
  RunResult result;
  std::exception_ptr fault;
  std::atomic<bool> stop{false};
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
};

template <class F>
void* runJob(void* arg) {
  auto* job = static_cast<Job<F>*>(arg);
  try {
    job->result = (*job->work)(&job->stop);
  } catch (...) {
    job->fault = std::current_exception();
  }
  {
    std::lock_guard<std::mutex> lock(job->mutex);
    job->done = true;
  }
  job->finished.notify_all();
  return nullptr;
}

// Runs `work` on the evaluator's thread while the caller waits at most
// `seconds`; a fault raised there is raised again here.
template <class F>
RunResult onEvaluatorStack(int seconds, F work) {
  Job<F> job;
  job.work = &work;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, kEvalStackBytes);
  pthread_t thread;
  int rc = pthread_create(&thread, &attr, &runJob<F>, &job);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    RunResult failed;
    failed.error = Errorf("embedded R runtime: cannot start the evaluator: %s", std::strerror(rc));
    return failed;
  }
  {
    // The bound counts the processor time of the evaluator's thread, so a
    // busy machine does not stop a run early; where that clock cannot be read
    // the wall clock counts instead.
    clockid_t cpuClock;
    const bool haveCpuClock = pthread_getcpuclockid(thread, &cpuClock) == 0;
    const auto started = std::chrono::steady_clock::now();
    auto spentSeconds = [&]() -> double {
      timespec ts;
      if (haveCpuClock && clock_gettime(cpuClock, &ts) == 0) {
        return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
      }
      return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    };
    std::unique_lock<std::mutex> lock(job.mutex);
    while (!job.finished.wait_for(lock, kTimeCheckInterval, [&] { return job.done; })) {
      if (spentSeconds() >= seconds) {
        job.stop.store(true, std::memory_order_relaxed);
        job.finished.wait(lock, [&] { return job.done; });
        break;
      }
    }
  }
  pthread_join(thread, nullptr);
  if (job.fault) std::rethrow_exception(job.fault);
  return std::move(job.result);
}

RunResult runLowered(const BlockStmt& program, bool exactCalls, const std::atomic<bool>* stop, int seconds,
                     const Limits& limits) {
  RunResult result;
  Result<std::shared_ptr<Program>> lowered = Lower(program);
  if (!lowered.ok()) {
    result.error = lowered.error();
    return result;
  }
  RunOptions options;
  options.exactCalls = exactCalls;
  options.stop = stop;
  options.stopSeconds = seconds;
  // A caller may lower the bounds, never raise them: the evaluator's stack
  // is sized for the default nesting.
  const Limits most;
  options.limits.steps = std::min(limits.steps, most.steps);
  options.limits.evalDepth = std::min(limits.evalDepth, most.evalDepth);
  options.limits.listLength = std::min(limits.listLength, most.listLength);
  options.limits.memoryBytes = std::min(limits.memoryBytes, most.memoryBytes);
  options.limits.outputBytes = std::min(limits.outputBytes, most.outputBytes);
  options.limits.textBytes = std::min(limits.textBytes, most.textBytes);
  runState state(*lowered, options);
  result.error = state.runProgram();
  result.output = state.out();
  return result;
}

}  // namespace

RunResult RunTree(const BlockStmt& program, bool exactCalls, int seconds, const Limits& limits) {
  return onEvaluatorStack(
      seconds, [&](const std::atomic<bool>* stop) { return runLowered(program, exactCalls, stop, seconds, limits); });
}

RunResult Run(std::string_view code, int seconds, const Limits& limits) {
  return onEvaluatorStack(seconds, [&](const std::atomic<bool>* stop) {
    Result<std::unique_ptr<BlockStmt>> parsed = parseWithFactSink(code, nullptr);
    if (!parsed.ok()) {
      RunResult result;
      result.error = parsed.error();
      return result;
    }
    return runLowered(**parsed, false, stop, seconds, limits);
  });
}

}  // namespace qm::eval
