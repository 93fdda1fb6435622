// Function shape tests and function values: whether a function captures an
// enclosing binding, contains a loop, needs a statement closure or returns
// explicitly; the definition of a program function under a target name
// (`uastFunctionAssign`, which writes lines) and the lambda value of a
// function (cpp, csharp).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "backend/codegen/generation_state.h"
#include "backend/exec/execution_graph.h"
#include "support/result.h"

namespace qm {

bool uastFunctionHasExternalCapture(const uastExecutionGraph& graph, int64_t functionID,
                                    const std::vector<std::string>& parameters);

// True when the node or any node below it (every role) has the semantic kind
// "while", "for" or "repeat".
bool uastFunctionContainsLoop(const uastExecutionGraph& graph, int64_t id);

bool uastFunctionRequiresStatementClosure(const uastExecutionGraph& graph, int64_t id);

bool uastFunctionHasExplicitReturn(const uastExecutionGraph& graph, int64_t id);

// The CLR delegate type of a C# function value of this arity.
Result<std::string> csharpFunctionType(int64_t arity);

// Writes the definition of the function node `id` under the target name
// `name`; "DIRECT_NATIVE_UNAVAILABLE: target %s lacks a native function-value
// form" for a target without one.
Error uastFunctionAssign(targetGen& g, const uastExecutionGraph& graph, const std::string& name, int64_t id);

// A lambda expression of the function (cpp and csharp); writes nothing.
Result<std::string> uastLambdaValueExpression(targetGen& g, const uastExecutionGraph& graph, int64_t functionID);

}  // namespace qm
