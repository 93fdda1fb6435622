// How a Python program's float reads when printed: str(3.0) is 3.0, where
// C's %g, C++'s stream, Go's Println and C#'s ToString write 3. The native
// forms of those targets print a value the Python program holds as a float
// through a helper each target's text defines once.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "backend/codegen/assembly/generation_state.h"
#include "backend/exec/execution_graph.h"

namespace qm {

// Whether expression node `id` of a Python program is a value the program
// holds as a float (a float literal, a true division, arithmetic over a
// float): the canonicaliser's "value.kind" attribute. False for every other
// source language.
bool pythonFloatValue(const uastExecutionGraph& graph, int64_t id);

// The native expression of the target (c, cpp, csharp, go, java, kotlin,
// nim, rust) giving Python's text of the float `value`; the helper it calls
// is registered with `g`. No value for a target that prints a float so
// already (python) or has no helper.
std::optional<std::string> pythonFloatText(targetGen& g, const std::string& value);

// The runtime-form expression (c) giving the runtime value `value` as
// Python's text when it holds a number (or a vector of one), else `value`
// itself; the helpers are registered with `g`. No value for another
// target.
std::optional<std::string> pythonFloatRuntimeText(targetGen& g, const std::string& value);

// Python's text of a float as an R function of one value (the name is
// `name`): a number of length one as Python's repr writes it (5.0, 0.1,
// 1e-05, 1e+16, nan, inf); any other value is returned as it is.
std::string pythonFloatTextR(const std::string& name);

}  // namespace qm
