// How a Python program's list reads when printed: print(xs) writes its items
// between brackets, ", " between two, a text quoted as repr quotes it
// ('a', "b'c"), a truth value True or False, an integer as its digits and a
// float as its shortest repr (2.0, 0.1, 1e-05). The targets hold a Python
// list of numbers as doubles whatever their kind, and their own writing of a
// list differs ([1 2 3] in Go, [1.0, 2.0] in Rust, [D@... in Java): the
// kind of the numbers is read from the program, and each target's native
// form writes the list through a helper (go, rust, cpp, java, kotlin,
// csharp, nim; c for an array of numbers or of texts); the runtime forms
// refuse the print by name.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "backend/codegen/assembly/generation_state.h"
#include "backend/exec/execution_graph.h"
#include "support/result.h"

namespace qm {

// Whether the program of `graph` is a Python program.
bool pythonProgram(const uastExecutionGraph& graph);

// The kind of the numbers of the Python list that node `id` gives:
// "integer" or "float" when every number the program puts in it (by a list
// literal, an append or an element store of the name it is bound to) has
// that kind, "" when it holds no number. A list of numbers of both kinds or
// of a kind not known is an error naming `target` and the node.
Result<std::string> pythonListNumbers(const targetGen& kinds, const uastExecutionGraph& graph, int64_t id,
                                      std::string_view target);

// The native expression of g.target (go, rust, cpp, java, kotlin, csharp,
// nim, c: a held text its print releases) giving Python's text of the
// list `value`, the text of node `id`; the helper it calls is registered
// with `g`. An error for a list without one kind of numbers and for a
// target without a helper.
Result<std::string> pythonListNativeText(targetGen& g, const uastExecutionGraph& graph, int64_t id,
                                         const std::string& value);

// Whether the program of `graph` is a Java program.
bool javaProgram(const uastExecutionGraph& graph);

// The native expression of g.target (the same targets) giving Java's
// Arrays.toString of the array `value`, the text of node `id`: the list
// helpers above with Java's words (a text as it is, true and false, a
// double as Double.toString writes it); the kind of the numbers is the
// array's declared one. An error for a target or an array without a form.
Result<std::string> javaArrayNativeText(targetGen& g, const uastExecutionGraph& graph, int64_t id,
                                        const std::string& value);
// The kind of the numbers of the Java array of node `id`: "integer" or
// "float" by its declared type, else by the numbers the program puts in it
// ("" for none); an error naming `target` where it is not known.
Result<std::string> javaArrayNumbers(const targetGen& kinds, const uastExecutionGraph& graph, int64_t id,
                                     std::string_view target);

// Registers with `g` the helper of g.target writing an array as Java's
// Arrays.toString does (the native helper above); an error for a target
// without one.
Error requireJavaArrayHelper(targetGen& g, const uastExecutionGraph& graph);

// An error naming `target` and the node where the items of the list of node
// `id` are not all of one kind (numbers, texts or truth values): the
// runtimes and R join such a list into one kind (its numbers become texts
// beside a text), which Python does not.
Error pythonListOfOneKind(const targetGen& kinds, const uastExecutionGraph& graph, int64_t id,
                          std::string_view target);

// Whether node `id` of a Python program reads one element of a list name
// (`ys[1]`) every element of which the program writes is a float (its
// literal's items, its appends and element stores), the list bound to no
// other name and given to no function of the program: printed alone, such
// an element writes Python's float text (2.0, not 2).
bool pythonFloatListElement(const uastExecutionGraph& graph, int64_t id);

// Whether node `id` names a list: every binding of its name is an
// assignment of a list literal or of a c(...) (an append of the list).
bool pythonListName(const uastExecutionGraph& graph, int64_t id);

// Registers with `g` the native text helpers and truth type that the
// runtime form's helpers of g.target writing a list or an array call, where
// they call them.
void requireRuntimeTextHelpers(targetGen& g);

// The runtime form's expression of g.target (python, go, rust, cpp, java,
// kotlin, csharp, nim, c) printing Python's text of the list `value`, the
// text of node `id` held as a runtime value, on a line of its own; the
// helpers it calls are registered with `g`. An error for a list without
// one kind of items or numbers, and for another target.
Result<std::string> pythonListRuntimePrint(targetGen& g, const uastExecutionGraph& graph, int64_t id,
                                           const std::string& value);

}  // namespace qm
