// Java's Arrays.toString in the runtime forms: the runtime holds an array
// as its vector of values (numbers as doubles, texts, truth values) and
// joins a text beside it with R's words, so the text of the array is made
// by a helper of the runtime's own, which hands each item to the native
// helper writing an array as Java does ([1, 2], [0.5, 1.0E7], [a, b],
// [true, false]) and gives the runtime's text.
#pragma once

#include <cstdint>
#include <string>

#include "backend/codegen/assembly/generation_state.h"
#include "backend/exec/execution_graph.h"
#include "support/result.h"

namespace qm {

// The runtime form's expression of g.target (python, go, rust, cpp, java,
// kotlin, csharp, nim, c) giving, as a runtime text, Java's Arrays.toString
// of the array `value`, the text of node `id` held as a runtime value; the
// helpers it calls are registered with `g`. An error naming the call for
// another target and for an array whose numbers' kind is not known.
Result<std::string> javaArrayRuntimeText(targetGen& g, const uastExecutionGraph& graph, int64_t id,
                                         const std::string& value);

}  // namespace qm
