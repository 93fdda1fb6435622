// Typed integer operations in the semantic model: the check of one
// `SemanticOperation` against the operation table (`validate`), its result
// type, its evaluation on run-time values (`evaluateInteger`), the integer
// feature name of a type, the recognition of exact-integer capability names,
// and the test whether an expression yields an integer.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "backend/model/document.h"
#include "backend/semantic/exact_integer.h"
#include "support/result.h"

namespace qm {

// Checks an operation for `arity` operands. The operation is not changed; a
// type that leaves kind, width and signedness open is taken as signed 64-bit.
// Errors: "unsupported typed operation %q", "%s expects %d operands, got %d",
// "invalid fixed-width integer type", "integer type origin must be explicit
// or inferred", "unsupported integer type annotations", the literal errors of
// parseExactIntegerValue, "unexpected text on %s".
Error validate(const SemanticOperation& operation, int64_t arity);

// The type of the operation's result: for the comparisons and
// "integer.format" a type of kind "boolean" or "string" with origin
// "inferred"; otherwise the operation's own type.
SemanticType resultType(const SemanticOperation& operation);

// Validates the operation for values.size() operands and evaluates it at the
// width and signedness its type settles (signed 64-bit when left open).
Result<ExactValue> evaluateInteger(const std::vector<ExactOperand>& values,
                                   const SemanticOperation& operation);

// "integer." + "int" (signed) or "uint" (otherwise, a type without signedness
// included) + the width + ".exact", e.g. "integer.uint16.exact".
std::string integerFeature(const SemanticType& type);

// True for "integer.operations.v1" and for the eight feature names
// "integer.int8.exact" ... "integer.uint64.exact"; compared exactly.
bool exactIntegerCapability(std::string_view feature);

// True when the contract is exactly the one the value model accepts
// ("tagged_dynamic_binary64" or "tagged_exact_scalars_v1").
bool validValueContract(std::string_view valueModel, const SemanticTypeContract& contract);

// Whether an expression yields an integer. Without a typed operation: an
// "identifier" whose name `integerBindings` marks true, or a "call" with a
// callee expression whose name `integerResults` marks true; with one: when
// its result type is of kind "integer".
bool integerExpression(const SemanticExpression* expression,
                       const std::map<std::string, bool>& integerBindings,
                       const std::map<std::string, bool>& integerResults);

}  // namespace qm
