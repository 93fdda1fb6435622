// Inline calls and function-flow lowering: a call of a program function
// expanded in place (parameters bound from positional, named, variadic and
// default arguments as let bindings, then the body), the demand of each
// parameter, strictness tests, and the lowering of a function's control flow
// into one expression.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "backend/codegen/generation_state.h"
#include "backend/exec/execution_graph.h"
#include "backend/exec/function_flow.h"
#include "backend/model/document.h"
#include "matrix/matrix.h"
#include "support/result.h"

namespace qm {

// `args`: the argument texts already written, one per "argument" child of
// the call in order, the null literal for a missing one.
Result<std::string> uastInlineCall(targetGen& g, const uastExecutionGraph& graph, int64_t functionID, int64_t callID,
                                   const std::vector<std::string>& args);

Result<std::string> uastVariadicPack(targetGen& g, const SemanticType& typ, const std::vector<std::string>& values);

Result<std::string> uastNativeLoopClosure(targetGen& g, const uastExecutionGraph& graph, int64_t functionID);

matrixir::Matrix uastParameterDemand(const uastExecutionGraph& graph, int64_t functionID);

bool uastStrictReturn(const uastExecutionGraph& graph, int64_t functionID);

bool uastStrictExpression(const uastExecutionGraph& graph, int64_t id);

// True when some "argument" child of the call that is not missing is not
// effect-free.
bool uastEffectfulCall(const targetGen& g, const uastExecutionGraph& graph, int64_t id);

Result<std::string> uastLowerFunctionFlow(targetGen& g, const uastFunctionFlow& flow,
                                          const std::map<std::string, std::string>& scope);

}  // namespace qm
