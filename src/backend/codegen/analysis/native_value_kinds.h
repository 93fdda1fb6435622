// The kind of value an expression of the native forms gives, read from the
// program itself where no checker typed it: a number, a text or a truth
// value. The typed targets need it where the source leaves it to the value:
// a number tested as a condition (Go, Rust, Java, C#, Kotlin, Nim, Swift,
// Zig and Julia take only truth values there), the result of a function
// that gives a text, a name assigned a text in both branches of an if.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "backend/codegen/assembly/generation_state.h"
#include "backend/exec/execution_graph.h"

namespace qm {

enum class nativeKind { unknown, number, text, truth };

// Makes `nested`, a generation state of the same target, program names and
// root functions as `g` (a function written at file level), share the value
// kinds `g` learns and has learnt, so that they are derived once a program.
void shareNativeKinds(const targetGen& g, targetGen& nested);

// The kind of the value of expression node `id`: from the type the source's
// checker gave it; a literal's own kind; arithmetic gives a number (a `+`
// only of numbers), a join of texts a text, comparisons and connectives a
// truth value; a call of a known function of texts, numbers or truth values
// its kind; a call of a program function the kind every one of its returns
// agrees on; a name the kind every assignment of it agrees on (a parameter of a root function: what its calls pass, see
// nativeParameterKind). Unknown for anything else (a vector, a value of mixed kinds).
nativeKind nativeValueKind(const targetGen& g, const uastExecutionGraph& graph, int64_t id);

// The kind every element of the vector of node `id` agrees on: the values
// of a c(...), the argument of sort and rev, the numbers of R's seq,
// seq_len and seq_along, the value rep repeats, the texts paste, paste0,
// toupper and tolower give, a typed list's element type, a name by every
// assignment of it. Unknown where they disagree or are not known.
nativeKind nativeElementKind(const targetGen& g, const uastExecutionGraph& graph, int64_t id);

// The kind every assignment of the source name `name` agrees on (see
// nativeValueKind).
nativeKind nativeNameKind(const targetGen& g, const uastExecutionGraph& graph, const std::string& name);

// The kind every return of function node `functionID` agrees on; unknown
// when they disagree, one is unknown, or there is none.
nativeKind nativeFunctionResultKind(const targetGen& g, const uastExecutionGraph& graph, int64_t functionID);

// The kind of parameter `index` of root function `functionID`: the kind
// of its name (see nativeNameKind), where a parameter of a root function
// takes the kind every call passes it. A function also read as a value, a
// parameter some call leaves without a value, or a name whose values
// disagree anywhere in the program is unknown; the typed targets then
// declare the parameter as a number.
nativeKind nativeParameterKind(const targetGen& g, const uastExecutionGraph& graph, int64_t functionID,
                               std::size_t index);

// Whether function node `functionID` declares no result type and every one
// of its returns gives a text: the typed targets declare its result as
// their text type instead of a number.
bool givesInferredText(const targetGen& g, const uastExecutionGraph& graph, int64_t functionID);

// Whether the native forms of `target` take only truth values as
// conditions and operands of `!`, `&&` and `||`.
bool strictConditionTarget(std::string_view target);

// The native condition testing `text`, the text of node `id`: a number is
// compared with zero on the targets whose conditions are truth values only;
// a text of a Python program is tested for being not empty on every target
// (Python's own meaning; R refuses a text there, so an R program's stays as
// it is); anything else is `text` as it is.
std::string nativeTruthTest(const targetGen& g, const uastExecutionGraph& graph, int64_t id, const std::string& text);

// The native negation of the condition `text` of node `id`: a number's
// `== 0` on those targets, a Python text's test for being empty; else
// empty (the writer's own `!`).
std::string nativeNumberNegation(const targetGen& g, const uastExecutionGraph& graph, int64_t id,
                                 const std::string& text);

// Whether the source holds the value of expression node `id` as an integer
// (a declared integer type, an integer literal, arithmetic that keeps one):
// the canonicaliser's "value.kind" attribute, a fact of the source, never
// read off the value. False for an R program, whose numbers are doubles.
bool sourceIntegerValue(const uastExecutionGraph& graph, int64_t id);

// Whether expression node `id` is an integer of the source (see
// sourceIntegerValue) that the double arithmetic the targets compute it
// with may leave a negative zero, which the source's integer is not: a
// product (-3 * 0), a quotient or remainder (-5 / 7 truncated), a negation
// (-x of 0) other than of a nonzero literal, a truncation or rounding
// (trunc, as.integer, floor, ceiling, round of -0.5). Printed as a double
// (Java's 0.0) or divided by, the sign would show.
bool integerNegativeZero(const uastExecutionGraph& graph, int64_t id);

// Whether literal `c` is an integer of the source (a Java long's
// 9007199254740993L) beyond 2^53, where the doubles the targets compute
// the source's integers with stop holding every integer exactly: such a
// literal is refused rather than printed as a neighbouring value.
bool inexactIntegerLiteral(const universalDecodedCommon& c);

// Whether the source holds the value of expression node `id` as a float (a
// declared floating type, a float literal, arithmetic over one): the
// canonicaliser's "value.kind" attribute. False for an R program.
bool sourceFloatValue(const uastExecutionGraph& graph, int64_t id);

// Whether the source holds the float of expression node `id` 32 bits wide
// (Java's float, Rust's f32): its print writes the shortest digits of that
// width (0.3 for 0.1f * 3), which those of the double it widens to are not.
bool sourceSingleFloat(const uastExecutionGraph& graph, int64_t id);

// The native expression of `target` whose printed text is the integer
// `value` (held as a double or as an integer) as its digits: 25164150, not
// 2.51642e+07 nor 25164150.0. Empty for a target that prints a whole double
// so already (r, julia) or has no such form here (zig, swift).
std::string integerDigitsForm(std::string_view target, const std::string& value);

}  // namespace qm
