#include "eval/run.h"

#include "eval/interp.h"
#include "eval/parser.h"

namespace qm::eval {

RunResult RunTree(const BlockStmt& program, bool exactCalls) {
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

RunResult Run(std::string_view code) {
  Result<std::unique_ptr<BlockStmt>> parsed = parseWithFactSink(code, nullptr);
  if (!parsed.ok()) {
    RunResult result;
    result.error = parsed.error();
    return result;
  }
  return RunTree(**parsed, false);
}

}  // namespace qm::eval
