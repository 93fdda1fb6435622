// How a number joined into a text reads on the runtime forms. The runtimes'
// paste writes every number as R's as.character does (1e+06 for 1000000, 3
// for 3.0), where the source joins an integer as its digits and a float in
// its own style (Java's 1000000.0 and 1.0E7, Python's 3.0 and 1e+16). The
// runtime value of such a part is given that text first, through a helper
// each target's text defines once: a number (or a vector of one number)
// becomes the runtime text, any other value passes unchanged.
#pragma once

#include <cstdint>
#include <string>

#include "backend/codegen/assembly/generation_state.h"
#include "backend/exec/execution_graph.h"

namespace qm {

// The runtime-form expression giving the runtime value `text` of node `id`
// (a part of a text join, or the value of a text conversion) as its source
// joins it: the digits of a value the source holds as an integer, a float
// in its source's style. `text` unchanged in the native form, on r, for a
// vector, for a value of neither kind, and on a target without the helper.
std::string sourceNumberRuntimeText(targetGen& g, const uastExecutionGraph& graph, int64_t id,
                                    const std::string& text);

// Whether sourceNumberRuntimeText writes the runtime value of node `id` as
// its source joins it on g.target (see there).
bool sourceNumberRuntimeJoined(const targetGen& g, const uastExecutionGraph& graph, int64_t id);

}  // namespace qm
