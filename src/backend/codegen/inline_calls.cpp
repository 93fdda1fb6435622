// Stand-in bodies until inline calls and function-flow lowering are written.
#include "backend/codegen/inline_calls.h"

#include "support/format.h"

namespace qm {

// The error names the call before the function although the parameters come the other way round:
// functionID 4 and callID 9 give "inline call 9 of function node 4".
Result<std::string> uastInlineCall(targetGen&, const uastExecutionGraph&, int64_t functionID, int64_t callID,
                                   const std::vector<std::string>&) {
  return Errorf("inline call %d of function node %d is not available", callID, functionID);
}

Result<std::string> uastVariadicPack(targetGen&, const SemanticType&, const std::vector<std::string>&) {
  return Errorf("variadic packing is not available");
}

Result<std::string> uastNativeLoopClosure(targetGen&, const uastExecutionGraph&, int64_t functionID) {
  return Errorf("loop closure of function node %d is not available", functionID);
}

// A value-initialised matrix, the same for each function; the graph is not read.
matrixir::Matrix uastParameterDemand(const uastExecutionGraph&, int64_t) { return {}; }

bool uastStrictReturn(const uastExecutionGraph&, int64_t) { return false; }

bool uastStrictExpression(const uastExecutionGraph&, int64_t) { return false; }

// False for each call, whatever its arguments.
bool uastEffectfulCall(const targetGen&, const uastExecutionGraph&, int64_t) { return false; }

// Fails before touching the generation, so there is nothing to restore.
Result<std::string> uastLowerFunctionFlow(targetGen&, const uastFunctionFlow&, const std::map<std::string, std::string>&) {
  return Errorf("function-flow lowering is not available");
}

}  // namespace qm
