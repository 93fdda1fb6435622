// R writes a truth value it prints (print, cat, paste) as TRUE or FALSE,
// where Python writes True, Go, Rust, Java, Kotlin and Nim true, C#'s
// Console True and C++'s stream 1. The native forms of an R program write
// each truth value they print or join into a text as R's word; a Python
// program keeps True and False, a Go program true and false. The runtime
// forms print R's words already.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "backend/codegen/assembly/generation_state.h"
#include "backend/exec/execution_graph.h"
#include "support/error.h"

namespace qm {

// Whether the program prints its truth values as R writes them (an R
// source).
bool printsRTruth(const uastExecutionGraph& graph);

// The native expression of target g.target giving the text TRUE or FALSE of
// the truth value `value` (Go: also of an element of a vector of any
// values, through a helper it registers). Empty for R itself and for C.
std::string rTruthText(targetGen& g, const std::string& value);

// The arguments `args` of the native print, cat, paste or paste0 call node
// `id` of an R program: each truth value becomes its text (rTruthText). A
// print or cat of a vector of truth values has no native form (the target's
// own writing of the vector spells them its way): refused so that the
// runtime form is tried.
Error writeRTruthValues(targetGen& g, const uastExecutionGraph& graph, int64_t id, bool joined,
                        std::vector<std::string>& args);

}  // namespace qm
