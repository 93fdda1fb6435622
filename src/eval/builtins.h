// Built-in functions of the embedded evaluator, the generic behaviour of the
// other names of the R primitive table (the kernel fallback), the typed
// integer conversions and typed operations (internal).
#pragma once

#include <optional>
#include <string_view>

#include "backend/model/document.h"
#include "eval/interp.h"

namespace qm::eval {

// Fills in what a callee name means when no closure is bound to it: a typed
// conversion, a built-in, or a row of the primitive table.
void ResolveCallee(CalleeInfo& info);

// The built-in id of a name, or kNoBuiltin.
int16_t BuiltinId(std::string_view name);
// The number of built-in names.
size_t BuiltinCount();

// The integer type that a native integer type name (trimmed, any case) names.
std::optional<SemanticType> nativeIntegerConversionType(std::string_view name);

// Runs a typed integer operation on evaluator values.
Result<Value> EvaluateIntegerValues(const SemanticOperation& operation, const std::vector<Value>& values);

// The check of a typed parameter's value ("integer.value" of that type).
Error CheckTypedValue(const Value& value, const SemanticType& type);

}  // namespace qm::eval
