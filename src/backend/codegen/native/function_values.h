// Function shape tests and function values: whether a function captures an
// enclosing binding, contains a loop, needs a statement closure or returns
// explicitly; the definition of a program function under a target name
// (`uastFunctionAssign`, which writes lines) and the lambda value of a
// function (cpp, csharp).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "backend/codegen/assembly/generation_state.h"
#include "backend/exec/execution_graph.h"
#include "support/result.h"

namespace qm {

// Every walk below is iterative (an explicit stack, each node once), in
// child order (`orderedChildren`).

// True when the function's body reads an identifier that is neither one of
// `parameters`, nor a fixed name (TRUE, FALSE, T, F, NULL, NA, NaN, Inf, pi),
// nor the callee of a call in the body, nor a name that an assignment met
// earlier in the walk binds (missing children are skipped). A function
// without a body captures nothing.
bool uastFunctionHasExternalCapture(const uastExecutionGraph& graph, int64_t functionID,
                                    const std::vector<std::string>& parameters);
// The same with target names: `visible` as the generation writes them, each
// name read compared as `g.name` writes it.
bool uastFunctionHasExternalCapture(const targetGen& g, const uastExecutionGraph& graph, int64_t functionID,
                                    const std::vector<std::string>& visible);

// True when the node or any node below it (every role, missing children
// included) has the semantic kind "while", "for" or "repeat".
bool uastFunctionContainsLoop(const uastExecutionGraph& graph, int64_t id);

// Loops and the switch kinds "switch", "switchstmt", "SwitchMatchStmt".
bool uastFunctionRequiresStatementClosure(const uastExecutionGraph& graph, int64_t id);

// A "return" anywhere below, missing children left out.
bool uastFunctionHasExplicitReturn(const uastExecutionGraph& graph, int64_t id);

// The largest C# function-value arity.
inline constexpr int64_t kCSharpMaxFunctionArity = 16;

// "System.Func<dynamic, ...>" with arity + 1 type arguments; above 16 fails
// with "C# function-value arity %d is outside the CLR Func contract".
Result<std::string> csharpFunctionType(int64_t arity);

// Writes the binding of `name` (a target name) to the function node `id` in
// the current form: the runtime form is a closure over one list of runtime
// values that binds its parameters by position with defaults; the native
// form a function in the target's own syntax (for c a file-level helper
// written by a generation state of its own). The body is a scope of its
// own that declares the parameters. The entry function without parameters
// is written in place when the entry wrapper is on. Errors: the function
// flow's (runtime form, unless about a path without explicit return),
// "DIRECT_NATIVE_UNAVAILABLE: target %s lacks a native function-value form",
// "DIRECT_NATIVE_UNAVAILABLE: target c closure captures require runtime",
// "target %s has no runtime function-value form" (c, zig), the C#
// arity error and the body's.
Error uastFunctionAssign(targetGen& g, const uastExecutionGraph& graph, const std::string& name, int64_t id);

// How the current form names root function `n` (a target name) as a
// value: Java's runtime form holds a function that is declared before its
// value in a one-element array ("n[0]"); otherwise `n` itself.
std::string uastFunctionValueName(const targetGen& g, const std::string& n);

// The target names of the locals held in shared cells (Rust and Java;
// empty elsewhere): a local of the
// program or of a function body that a function defined in that body reads
// (neither its parameter nor a name it assigns) and that the body assigns
// more than once.
std::set<std::string> uastClosureCells(targetGen& g, const uastExecutionGraph& graph);

// The line that assigns `e` to `n` (a cell: see `uastClosureCells`), its
// declaration the first time; nullopt when `n` is no cell.
std::optional<std::string> uastCellAssignment(targetGen& g, const std::string& n, const std::string& e);

// How a cell `n` is read; nullopt when `n` is no cell.
std::optional<std::string> uastCellRead(const targetGen& g, const std::string& n);

// C: the type of a pointer to root function `n` (a target name), a typedef
// "uast_function_<n>" registered as a helper with the function's prototype;
// empty when `n` is no root function.
std::string cFunctionPointerType(targetGen& g, const uastExecutionGraph& graph, const std::string& n);

// A lambda expression of the function (cpp and csharp); writes nothing. The
// body's lines are indented from level 1. Other targets: "DIRECT_NATIVE_UNAVAILABLE:
// target %s has no closure value syntax" (after the body).
Result<std::string> uastLambdaValueExpression(targetGen& g, const uastExecutionGraph& graph, int64_t functionID);

// A function written in place as the argument of a call of a root function
// whose parameter in that place the body calls (`uastFunctionParameters`),
// in the native forms: in cpp, csharp, go, java and rust a function
// literal of the parameter's type (its own parameters numbers, or
// functions of numbers where it calls them; its result a number); C lifts
// it to a helper function of its own; the other targets write it as a
// local function just before the statement that passes it, and give its
// name. A body without a return gives its expression's value (a lambda).
// nullopt where the function value stands anywhere else. Errors: a C or Rust function that reads a name of the
// enclosing code (C has no closures; Rust's function pointer takes none),
// a parameter the literal calls with several argument counts.
Result<std::optional<std::string>> uastFunctionLiteral(targetGen& g, const uastExecutionGraph& graph,
                                                       int64_t functionID);

// The parameters of a function that hold functions, by position, each with
// the number of arguments it is called with: those its body calls (outside
// the functions nested in it) and those it passes on where a root function
// takes such a parameter. The native forms type them as functions of
// numbers giving a number.
std::map<std::size_t, std::size_t> uastFunctionParameters(const uastExecutionGraph& graph, int64_t functionID);

// C: the arguments of a call of the native function `functionID` with each
// argument a vector parameter takes (cVectorParameterElement) followed by
// its element count: an array by sizeof, a vector parameter of the caller
// by the count it holds, a literal vector as a compound literal of the
// parameter's element type. Another argument there, or an array of another
// element type, is refused.
Result<std::vector<std::string>> cVectorArguments(const targetGen& g, const uastExecutionGraph& graph,
                                                  int64_t functionID, std::vector<std::string> args);

// C: the element type of parameter `i` of function `functionID` where it
// holds a vector of numbers (a Go slice of integers or float64): C passes
// such a vector as a pointer to its first element and a count. Empty for
// any other parameter.
std::string cVectorParameterElement(const uastExecutionGraph& graph, int64_t functionID, std::size_t i);

// The target names of a function's parameters in order, "arg<i>" for an
// unnamed one.
std::vector<std::string> uastParameterNames(targetGen& g, const uastExecutionGraph& graph, int64_t functionID);

// Every node of the subtree of `id` in depth-first pre-order by child order,
// each once; `withMissing` false leaves out children marked missing and what
// is below them.
std::vector<int64_t> uastSubtreePreorder(const uastExecutionGraph& graph, int64_t id, bool withMissing);

}  // namespace qm
