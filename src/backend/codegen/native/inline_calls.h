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

#include "backend/codegen/assembly/generation_state.h"
#include "backend/exec/execution_graph.h"
#include "backend/exec/function_flow.h"
#include "backend/model/document.h"
#include "matrix/matrix.h"
#include "support/result.h"

namespace qm {

// The most flow nodes one top-level inline expansion may lower, nested
// expansions included.
inline constexpr int kFunctionFlowBudget = 4096;

// Expands the call `callID` of the function node `functionID` in place.
// `args`: the argument texts already written, one per "argument" child of
// the call in order, the null literal for a missing one. Arguments are
// evaluated into let bindings (under "lazy_demand" only those a parameter
// read needs, in the order of their first need); the body is lowered from
// its flow, or, with a loop or switch, through a statement closure (native
// C++), a runtime closure (go, cpp, rust, julia, python; called with the let
// names in their positions) or the runtime's "function" kernel. Errors name
// the call and the function: recursion, variadic contract, arity, duplicate
// and missing arguments, lazy effectful arguments, pack failures, flow
// failures.
Result<std::string> uastInlineCall(targetGen& g, const uastExecutionGraph& graph, int64_t functionID, int64_t callID,
                                   const std::vector<std::string>& args);

// The values of a variadic parameter in the target's list form. Errors:
// "variadic parameter type %q is not an aggregate" (cpp, for a type kind
// other than slice, array, vector, list), "target %q has no native variadic
// aggregate representation".
Result<std::string> uastVariadicPack(targetGen& g, const SemanticType& typ, const std::vector<std::string>& values);

// The body of a function with a loop as an immediately invoked C++ lambda
// (native form); "DIRECT_NATIVE_UNAVAILABLE: target %s has no native
// statement-closure template" for every other target.
Result<std::string> uastNativeLoopClosure(targetGen& g, const uastExecutionGraph& graph, int64_t functionID);

// One row per read of a parameter in the body (identifiers named like a
// parameter, in depth-first pre-order by child order, missing children
// included), with a single 1 in that parameter's column; n columns for n
// parameters (a later parameter of the same name wins). Without a body: 0
// rows and n columns; without reads: 0 x 0. Sparse, so that its size follows
// the reads, not reads times parameters.
matrixir::SparseMatrix uastParameterDemand(const uastExecutionGraph& graph, int64_t functionID);

// The body is exactly one "return" statement whose expression is strict.
bool uastStrictReturn(const uastExecutionGraph& graph, int64_t functionID);

// Literals and identifiers; unary of a strict value; binary other than "&&"
// and "||" of two strict operands. Iterative, so any depth is safe.
bool uastStrictExpression(const uastExecutionGraph& graph, int64_t id);

// True when some "argument" child of the call that is not missing is not
// effect-free.
bool uastEffectfulCall(const targetGen& g, const uastExecutionGraph& graph, int64_t id);

// The function's flow as one expression: assignments and expression
// statements become let bindings around the rest, an "if" a conditional
// value over both branches lowered to their ends, a return its value.
// Iterative; at most `kFunctionFlowBudget` flow nodes are lowered (shared
// with the enclosing inline expansion): "function flow expansion exceeds
// 4096 nodes". Other errors: "state-machine function requires a target
// closure lowering", "function flow reached implicit fallthrough", "invalid
// direct function flow node %d kind %q", the successor's and the writers'.
Result<std::string> uastLowerFunctionFlow(targetGen& g, const uastFunctionFlow& flow,
                                          const std::map<std::string, std::string>& scope);

}  // namespace qm
