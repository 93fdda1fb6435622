// Native expression fast paths: the dispatch of a named operation over
// argument texts (the native form with its fast paths for the binary
// operators, length, sum, the vector constructors, element indexing and a
// few C# and C++ forms; the runtime form through `emitDispatch`), the native
// assignment and expression-statement forms, and the native spellings of
// literals, vector arithmetic, index steps, the R-only binary operators, sums
// and lengths. A refusal of the native form is an error whose text begins
// "DIRECT_NATIVE_UNAVAILABLE: "; the functions with an optional result answer
// no value when the target has no form and let the caller go on.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backend/codegen/assembly/generation_state.h"
#include "support/result.h"

namespace qm {

// A call of the named operation in the current form of `g`: `nativeDispatch`
// in the native form, `emitDispatch` in the runtime form (an error only for
// paste0 on a runtime that cannot join texts).
Result<std::string> dispatch(targetGen& g, std::string_view name, const std::vector<std::string>& args);

// A call of the named operation in the native form (also called directly,
// in both forms, by the call, index, operation and aggregate writers).
Result<std::string> nativeDispatch(targetGen& g, std::string_view name, const std::vector<std::string>& args);

// The native assignment: re-assignment when some scope declares `n`, else
// the target's native declaration form (declaring `n` in the innermost
// scope). C declares the name with `cType` (a fixed-width integer or text
// type), double when it is empty; a C text `e` comes adopted (cAdoptedText)
// and the name holds it. Zig declares a text (`cType` "const char*") a
// slice of bytes, a truth value ("bool") bool, a number ("double") f64 and a
// fixed-width integer its own type (a literal alone would make the variable
// comptime, which a var cannot be); `constant` declares a name the program
// never assigns again with const (Zig refuses a var never changed).
std::string nativeAssignment(targetGen& g, const std::string& n, std::string_view e, std::string_view cType = "",
                             bool constant = false);

// An expression used as a statement in the native form; `producesValue` is
// false when the expression node is a call.
std::string nativeExpressionStatement(targetGen& g, std::string_view e, bool producesValue);

// The native text of a literal of the literal kind ("string", "boolean",
// "null", "integer", a number kind ...): the target's own null, true and
// false; a number of a kind other than "integer" is written as a
// floating-point constant where the target's untyped constant would make
// an integer variable.
std::string nativeLiteral(std::string_view target, std::string_view kind, std::string_view text);

// The element-wise combination of a vector with a scalar, or no value.
std::optional<std::string> directVectorBinary(std::string_view target, std::string_view left, std::string_view right,
                                              std::string_view op);

// One index step with a 1-based index, or no value.
std::optional<std::string> nativeIndexExpression(std::string_view target, std::string_view base,
                                                 std::string_view index);

// One index step with a 1-based index into a vector whose elements are all
// texts (`text`) or all numbers, giving the element as the target's text or
// number where the general step gives a value of no known type (C#'s object
// array); no value where the general step serves.
std::optional<std::string> nativeTypedIndexExpression(std::string_view target, std::string_view base,
                                                      std::string_view index, bool text);

// The operators "%%", "**" and "%/%", and "%" (the remainder of a division
// that truncates, over floating-point operands) where the target's own `%`
// does not mean that; no value for every other operator.
std::optional<std::string> nativeBinaryExpression(std::string_view target, std::string_view op,
                                                  std::string_view left, std::string_view right);

// Python's quotient of two numbers as IEEE arithmetic gives it, where
// Python's own `/` stops with ZeroDivisionError: a nonzero value over zero
// is an infinity signed by both operands' signs, zero or NaN over zero NaN.
// The helper is registered with `g`.
std::string pythonFloatQuotient(targetGen& g, std::string_view left, std::string_view right);

// `value` truncated toward zero, as a floating-point number where the
// target keeps one (Python's math.trunc gives an integer), or no value.
std::optional<std::string> nativeTruncation(std::string_view target, std::string_view value);

// The import a native text needs for the math calls in `text` (Python's and
// Nim's math module), or "".
std::string nativeMathImport(std::string_view target, std::string_view text);

// Registers in `g` the import `nativeMathImport` names for `text`.
void requireMathImport(targetGen& g, std::string_view text);

// The sum of a vector and the helper function it calls (empty when none is
// needed); the expression is empty when the target has no form.
struct NativeSum {
  std::string Expression;
  std::string Helper;
};
//
// `count`, where given, is the C text of the vector's element count (a
// vector parameter is a pointer: see cVectorCount); C otherwise measures
// an array by sizeof.
NativeSum nativeSumExpression(std::string_view target, std::string_view value, std::string_view count = {});

// R's `element %in% values` of a single element in a vector, a truth value,
// with the helper it calls; the expression is empty where the target has no
// form (Zig).
NativeSum nativeMembershipExpression(std::string_view target, std::string_view element, std::string_view values,
                                     std::string_view count = {});

// Whether the runtime prelude of `target` knows R's membership test
// (`__binary_%in%`, element by element over its left operand).
bool runtimeTestsMembership(std::string_view target);

// The length of a vector as a floating-point value, or no value; `count`
// as nativeSumExpression takes it.
std::optional<std::string> nativeLengthExpression(std::string_view target, std::string_view value,
                                                  std::string_view count = {});

// The C name holding the element count of `value` where `value` is a
// vector parameter of the C function being written (a pointer, which
// sizeof cannot measure); empty for anything else and on other targets.
std::string cVectorCount(const targetGen& g, std::string_view value);

}  // namespace qm
