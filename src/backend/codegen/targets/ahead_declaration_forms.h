// How a target declares a root function ahead of its value, so that a
// function called before its value is assigned (or recursively) is a name
// already: patterns for fillForm, one member of a target's descriptor,
// read by native/function_values.cpp.
#pragma once

#include <cstdint>
#include <string_view>

namespace qm::targets {

// Where the native declaration's types come from: the parameter and result
// types below, the function's own typed signature (a C++ std::function
// typed as the value's header is), or a delegate type of its arity alone
// (C#'s Func).
enum class AheadSignature : uint8_t { forms, typedHeader, arityDelegate };

struct AheadDeclarationForms {
  // The runtime form's declaration: $1 the name. Empty: none.
  std::string_view runtime;
  // The native form's declaration: $1 the name, $2 the parameters joined
  // by ", ", $3 the result type (with `arityDelegate` the delegate type).
  // Empty: none.
  std::string_view native;
  AheadSignature signature = AheadSignature::forms;
  // A parameter of the native declaration: $1 its name, $2 its type; empty:
  // its type alone. A target naming its parameters declares no function
  // without its record natively.
  std::string_view parameter;
  // The type of a number parameter and of a number, text or truth result.
  std::string_view number;
  std::string_view text;
  std::string_view truth;
};

}  // namespace qm::targets
