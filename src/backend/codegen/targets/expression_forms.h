// How a target writes the expressions the shared expression emitter
// (native/expression_emission.cpp) builds: its special numbers and the
// calls of function values and program functions. Patterns for fillForm
// ($1, $2, ... the operands named at each field), one member of a target's
// descriptor.
#pragma once

#include <string_view>

namespace qm::targets {

// A text written through a helper: `form` ($1 the text) calls the helper
// `helper`, registered under `helperID` (empty `form`: the target has none).
struct HelperCallForm {
  std::string_view form;
  std::string_view helperID;
  std::string_view helper;
};

struct ExpressionForms {
  // The infinity and NaN as native numbers (empty: the target has none),
  // and as the runtime's values.
  std::string_view nativeInfinity;
  std::string_view nativeNaN;
  std::string_view runtimeInfinity = "Inf";
  std::string_view runtimeNaN = "NaN";

  // The native call of a program function or a function value: $1 the
  // callee, $2 the arguments joined by ", ". A recursive function calls
  // itself through the name its body binds with `selfCallsThroughBinding`.
  std::string_view nativeCall = "$1($2)";
  bool selfCallsThroughBinding = false;
  // The runtime form's call of a function value held in a local or a
  // parameter: $1 the value, $2 the arguments joined by ", " (empty: the
  // call of a program function). Without `runtimeHoldsFunctions` the
  // runtime holds no function values and such a call is refused.
  std::string_view heldValueCall;
  bool runtimeHoldsFunctions = true;
  // A program function written natively over numbers, called from the
  // runtime form: each runtime argument read as a number by `numberOfRuntime`
  // ($1 the runtime value) and the result made a runtime value by
  // `runtimeOfNumber` ($1 the number). Empty: the target has no such call.
  std::string_view numberOfRuntime;
  std::string_view runtimeOfNumber;

  // A text as R's print shows it (between quotes, with R's escapes).
  HelperCallForm rShown;
};

}  // namespace qm::targets
