// Go's fixed-width integers as exact typed operations: the operation named
// by a Go operator, the fixed-width type of a basic kind, and the typed
// operation expression itself, which also records the integer feature its
// type needs.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "backend/gofrontend/go_shapes.h"
#include "backend/model/document.h"

namespace qm {

// The typed operation of a Go operator: the unary table ("+", "-", "^") when
// `unary`, else the binary list (arithmetic, bitwise, shifts, comparisons);
// empty for anything else ("&&", "!", "<-", ...).
std::string nativeGoIRIntegerOperation(std::string_view op, bool unary);

// The fixed-width integer type of a basic kind as the checker names it
// ("int", "int8", ..., "uint64", "uintptr", "byte", "rune"): kind "integer",
// origin "explicit", width 64 for int, uint and uintptr. True for exactly
// these kinds; for another basic kind the type has width 0 and signed true.
bool nativeFixedIntegerBasic(std::string_view basicKind, SemanticType& out);

// The signed 64-bit integer type of an index without a fixed-width type.
SemanticType goDefaultIndexType();

// A typed operation expression: `name` over `operands` in order, in the
// integer `type` (origin "explicit" for "integer.convert", "inferred"
// otherwise), `text` for "integer.literal", the span `span`. Adds the
// type's feature name ("integer.int64.exact", ...) to `features`.
ExprRef goIntegerOperation(std::set<std::string>& features, const std::string& name, const SemanticType& type,
                           std::vector<ExprRef> operands, const SpanRef& span, std::string text = "");

}  // namespace qm
