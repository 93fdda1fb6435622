// How a printed value whose kind the program's reading leaves open (a
// function's result or parameter, an element of a list, a value passed
// around as a number of either kind) is written where the target's own
// print would write it otherwise than the source: java and kotlin write
// every double with a fraction (27.0), as do rust's Debug and nim's $; C++
// and C# write fifteen significant digits; Python and Go all the digits a
// double needs. The source prints such a value as the digits of a whole
// number where it is one (C's %g and Go's Println do so too), and anything
// else as the source writes a double: Python's repr (2.5, 1e-05, 1e+16),
// Go's shortest text, R's seven digits for every number of an R program,
// the target's own text for the other sources. A value that is no number
// (a text, a truth value) prints as before. Each target's text defines its
// helper once.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "backend/codegen/assembly/generation_state.h"
#include "backend/exec/execution_graph.h"

namespace qm {

// The native expression of g.target writing the printed value `value` of a
// program of `graph` as described above; the helpers are registered with
// `g`. No value for a target that prints a whole double as digits already
// or has no helper. On c (whose print is typed) only a Python program's
// double has a form, a text for %s.
std::optional<std::string> shownNumberText(targetGen& g, const uastExecutionGraph& graph, const std::string& value);

// The native expression of g.target (java, kotlin, nim, rust) writing the
// float `value` as Python writes one (5.0, 1e-05); its helpers are
// registered with `g`. No value for another target.
std::optional<std::string> pythonFloatForm(targetGen& g, const std::string& value);

// Whether the source of `graph` prints a double that is a whole number as
// its digits, as C's %g, C++'s stream and C#'s ToString do (10, not 10.0):
// a value such a program holds as a float prints through shownNumberText
// too.
bool sourcePrintsWholeFloatsAsDigits(const uastExecutionGraph& graph);

// Whether `text` is a whole call of the helper shownNumberText or
// pythonFloatForm writes.
bool shownNumberCall(std::string_view text);

}  // namespace qm
