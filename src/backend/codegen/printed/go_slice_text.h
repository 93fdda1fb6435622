// How a Go program's slice reads when printed: fmt.Println writes its
// elements between brackets, one blank between two ([1 2 3], [1.5 2],
// [a b], []), where the targets' own writing of a list puts commas between
// them (or, in Nim's runtime, no brackets).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "backend/codegen/assembly/generation_state.h"
#include "backend/exec/execution_graph.h"

namespace qm {

// Whether expression node `id` of a Go program yields a slice or an array
// (its type says so). False for every other source language.
bool goSliceValue(const uastExecutionGraph& graph, int64_t id);

// The runtime-form expression giving Go's text of the runtime vector
// `value`, the value of node `id`: its elements joined by blanks (the
// runtime's paste of one vector), between brackets; a slice of truth values
// in Go's words (true, false) where the runtime writes R's. Empty for R, Go
// and a target without a runtime dispatch.
std::string goSliceRuntimeText(const targetGen& g, const uastExecutionGraph& graph, int64_t id,
                               const std::string& value);

// The native expression giving Go's text of the slice `value`, the text of
// node `id` (python: each element as Go writes it, a float64 by the helper
// of goFloatText). No value where the target has none: its native print of
// the slice is refused so that the runtime form is tried.
std::optional<std::string> goSliceNativeText(targetGen& g, const uastExecutionGraph& graph, int64_t id,
                                             const std::string& value);

}  // namespace qm
