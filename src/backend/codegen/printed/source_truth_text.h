// A truth value joined into a text (paste, paste0: Go's Sprintf, a
// Python f-string) reads as its source writes it: true and false in Go,
// Java, Kotlin, Rust, Swift, Julia, Nim and Zig, True and False in Python
// and C#. The targets' joins write R's TRUE and FALSE (C's its 1 and 0),
// so each such value is written as its word first.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backend/codegen/assembly/generation_state.h"
#include "backend/exec/execution_graph.h"
#include "support/error.h"

namespace qm {

struct truthWords {
  std::string_view yes;
  std::string_view no;
};

// The words the program's source writes its truth values with (the
// language table's); none where they are the joins' own (TRUE, FALSE) or
// the source prints numbers for them.
std::optional<truthWords> sourceTruthWords(const uastExecutionGraph& graph);

// The native expression of target g.target giving the text of truth value
// `value` in `words` (Go: through a helper it registers).
std::string truthWordText(targetGen& g, const std::string& value, const truthWords& words);

// The arguments `args` of the native paste or paste0 call node `id`: each
// single truth value becomes its source's word (`worded[i]` set), so that
// the join, which writes R's words, takes it as a text.
void writeSourceTruthJoined(targetGen& g, const uastExecutionGraph& graph, int64_t id, std::vector<std::string>& args,
                            std::vector<bool>& worded);

// The part `text` of node `id` in a text join (`+` of texts) as its
// source's word where it is a single truth value (the target's join may
// write another: C's 1, R's and the text helpers' TRUE, Python's True for
// Java's true); none where no word applies.
std::optional<std::string> sourceTruthJoinedPart(targetGen& g, const uastExecutionGraph& graph, int64_t id,
                                                 const std::string& text);

// The runtime forms: the argument `text` of a print, cat, paste or paste0
// of truth value node `id` as its source's word where the runtime would
// write R's (its TRUE lowered to true by the runtime's tolower, True
// chosen by the value). `text` unchanged where the source's words are R's,
// the value is no single truth value, or the runtime has no tolower for
// the lower-case words.
std::string truthWordRuntimeText(const targetGen& g, const uastExecutionGraph& graph, int64_t id,
                                 const std::string& text);

}  // namespace qm
