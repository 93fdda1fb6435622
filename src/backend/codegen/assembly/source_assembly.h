// Target source assembly: one whole program in a target language from a
// checked execution graph, in native-direct, hybrid or runtime form. Sets up
// one generation, writes the root statements inside the target's entry
// wrapper, and joins a head (the runtime prelude or a short native prefix),
// the helper texts the generation collected and the body. A generation asked
// to be native that used the compatibility runtime is refused.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "backend/exec/execution_graph.h"
#include "support/result.h"

namespace qm {

// The program text. `nativeDirect` selects the native form; the first of
// `hybrid` (when given) selects the hybrid form, which writes a root
// statement that has no native form again in runtime form. An id outside
// the thirteen targets fails with "unknown target %q".
Result<std::string> generateTargetFromUniversalMode(std::string_view evaluation, std::string_view target,
                                                    const uastExecutionGraph& graph, bool nativeDirect,
                                                    const std::vector<bool>& hybrid = {});

// True when some "statement" child of the root has the semantic kind
// "return" (any letter case); false without a graph or root.
bool graphHasRootReturn(const uastExecutionGraph* graph);

// The raw name the document binds to its entry function (the extension
// "function_entry_bindings" under the origin's entry point) when the program
// still has to call it: the entry is defined at top level without
// parameters, and after its definition the root holds only calls of other
// top-level functions (initialisers). A frontend that also wrote the entry's
// body at top level leaves more there, and then nothing is to be called;
// when that copy was taken out as a duplicate of the body, the program calls
// the entry itself. Empty otherwise.
std::string uastEntryToCall(const uastExecutionGraph& graph);

// "runtime artifact " and the ids of the runtime artifacts used by the body
// and the helper texts, joined with ","; empty when there are none.
std::string nativeRuntimeMarker(std::string_view body, const std::vector<std::string>& helpers);

// The head of a program that does not use the runtime (includes, imports).
std::string nativeTargetPrefixForBody(std::string_view target, std::string_view body,
                                      const std::vector<std::string>& helpers);

}  // namespace qm
