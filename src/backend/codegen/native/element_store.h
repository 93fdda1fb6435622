// A store into an element of a named vector (R's `x[i] <- v`, Python's
// `xs[i] = v`) in the runtime form.
#pragma once

#include <cstdint>
#include <string>

#include "backend/codegen/assembly/generation_state.h"
#include "backend/exec/execution_graph.h"
#include "support/error.h"

namespace qm {

// Writes the store of assignment `assign` into `target` (the assignment's
// target child) of the value text `value` in the runtime form. R's vector is
// a value: the name is bound again to a copy with the element replaced
// (the runtime's "[<-"), so that every other name and the caller's vector
// keep theirs. A store R would make into a name bound outside the function
// it stands in (R then binds a new local), a store into a list of a
// language whose lists are shared, and a store through anything other than
// one position of a name are refused by the construct's name.
Error runtimeElementStore(targetGen& g, const uastExecutionGraph& graph, int64_t assign, int64_t target,
                          const std::string& value);

}  // namespace qm
