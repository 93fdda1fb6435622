// Exact fixed-width integers written in a target's own syntax: Python
// reduces every result to its width (masking after each operation), C
// computes in the <stdint.h> types with unsigned arithmetic wherever a
// signed result may wrap. Both wrap as two's-complement integers do, divide
// truncating toward zero, and stop the program with a message on a
// division by zero. Also the C type of a fixed-width integer and of an
// expression's value, which the C writer declares names, parameters and
// results with and prints values by.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backend/codegen/assembly/generation_state.h"
#include "backend/exec/execution_graph.h"
#include "backend/model/document.h"
#include "support/result.h"

namespace qm {

// True for the targets that write typed integer operations in the exact
// native form of this module (python, c, and cpp in C's form).
bool exactIntegerNativeTarget(std::string_view target);

// The native text of the typed integer operation `op` over the operand
// texts (the operand nodes `operandIDs`, same order, tell the signedness of
// a shift count). Helpers the form calls are registered with `g`. Errors
// (class word "DIRECT_NATIVE_UNAVAILABLE") for an operation, width or
// literal the form cannot write exactly.
Result<std::string> exactIntegerNativeForm(targetGen& g, const uastExecutionGraph& graph, const SemanticOperation& op,
                                           const std::vector<int64_t>& operandIDs,
                                           const std::vector<std::string>& operands);

// The exact native forms the target descriptors name: Python's integers
// brought back to the type's width, C's <stdint.h> arithmetic and its
// helpers, and C++'s (C's, with a number as text through std::to_string).
Result<std::string> exactIntegerPythonForm(targetGen& g, const uastExecutionGraph& graph, const SemanticOperation& op,
                                           const std::vector<int64_t>& operandIDs,
                                           const std::vector<std::string>& operands);
Result<std::string> exactIntegerCForm(targetGen& g, const uastExecutionGraph& graph, const SemanticOperation& op,
                                      const std::vector<int64_t>& operandIDs, const std::vector<std::string>& operands);
Result<std::string> exactIntegerCppForm(targetGen& g, const uastExecutionGraph& graph, const SemanticOperation& op,
                                        const std::vector<int64_t>& operandIDs,
                                        const std::vector<std::string>& operands);

// The <stdint.h> type of a fixed-width integer type ("int8_t" ...
// "uint64_t"), a named type looked through to the integer it stands for;
// empty for any other type. A type without a width is read from its name
// (int, uint8, byte, rune, uintptr ...).
std::string cIntegerType(const SemanticType& type);

// The C type a name, parameter or result of `type` is declared with: its
// <stdint.h> type, "const char*" for a text, "bool" for a truth value;
// empty for any other type.
std::string cDeclaredType(const SemanticType& type);

// The C++ type a name, parameter or result of `type` is declared with: that
// of `cDeclaredType`, but std::string for a text (which a joined text can be
// assigned to); empty for any other type.
std::string cppDeclaredType(const SemanticType& type);

// The C++ type a function's one result of `type` is declared with (that of
// `cppDeclaredType`), "void" for no results; empty for several results or
// an undeclared type.
std::string cppResultType(const SemanticType& type);

// The C type a function's result of `type` is declared with: that of
// `cDeclaredType`, or for several results a structure of one member per
// result, r1, r2, ... ("struct go_results__int64_t__text"), whose definition
// is registered with `g`; empty when C cannot declare it.
std::string cResultType(targetGen& g, const SemanticType& type);

// The ordinal (from 1) of the result an index node reads from a call's
// results ("result_product" and "result_ordinal" attributes); 0 for any
// other index.
int64_t cResultOrdinal(const universalDecodedCommon& index);

// The member that result `ordinal` (from 1) of a result structure `value`
// is read by.
std::string cResultMember(const std::string& value, int64_t ordinal);

// Whether a function's checked signature has no results ("()"): C declares
// it void.
bool cWithoutResults(const universalDecodedCommon& function);

// Whether function node `id` has a parameter or a result that C declares
// with a type of `cDeclaredType`, or a checked signature without results.
bool cTypedSignature(const uastExecutionGraph& graph, int64_t id);

// The C type the value of expression node `id` has: the integer type of a
// typed integer operation (comparisons are "bool"), of an identifier or of
// a call with one integer result, "const char*" for a text, the type a name
// was declared with in this generation, the result structure of a call with
// several results and the member type of a result read from one; empty when
// the writer's default (double) stands.
std::string cValueType(targetGen& g, const uastExecutionGraph& graph, int64_t id);

// The printf call that prints the argument texts of a print call separated
// by spaces and ended by a line feed (none for R's cat: `lineEnd` false),
// each formatted by its C type (the argument nodes `argumentIDs`, same
// order); no value when no argument has a known integer type, so that the
// writer's plain form stands.
std::optional<std::string> cTypedPrint(targetGen& g, const uastExecutionGraph& graph, const std::vector<int64_t>& argumentIDs,
                                       const std::vector<std::string>& arguments, bool lineEnd = true);

}  // namespace qm
