#include "eval/run.h"

#include <pthread.h>

#include <cstring>
#include <exception>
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

template <class F>
struct Job {
  F* work;
  RunResult result;
  std::exception_ptr fault;
};

template <class F>
void* runJob(void* arg) {
  auto* job = static_cast<Job<F>*>(arg);
  try {
    job->result = (*job->work)();
  } catch (...) {
    job->fault = std::current_exception();
  }
  return nullptr;
}

// Runs `work` on the evaluator's thread while the caller waits; a fault
// raised there is raised again here.
template <class F>
RunResult onEvaluatorStack(F work) {
  Job<F> job{&work, {}, nullptr};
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
  pthread_join(thread, nullptr);
  if (job.fault) std::rethrow_exception(job.fault);
  return std::move(job.result);
}

RunResult runLowered(const BlockStmt& program, bool exactCalls) {
  RunResult result;
  Result<std::shared_ptr<Program>> lowered = Lower(program);
  if (!lowered.ok()) {
    result.error = lowered.error();
    return result;
  }
  RunOptions options;
  options.exactCalls = exactCalls;
  runState state(*lowered, options);
  result.error = state.runProgram();
  result.output = state.out();
  return result;
}

}  // namespace

RunResult RunTree(const BlockStmt& program, bool exactCalls) {
  return onEvaluatorStack([&] { return runLowered(program, exactCalls); });
}

RunResult Run(std::string_view code) {
  return onEvaluatorStack([&] {
    Result<std::unique_ptr<BlockStmt>> parsed = parseWithFactSink(code, nullptr);
    if (!parsed.ok()) {
      RunResult result;
      result.error = parsed.error();
      return result;
    }
    RunResult result = runLowered(**parsed, false);
    return result;
  });
}

}  // namespace qm::eval
