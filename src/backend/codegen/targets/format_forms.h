// How a target's format writer (native/format_writers.cpp) keeps the sign
// off a value that rounds to zero, and how its runtime form reads the values
// of the format operation: patterns for fillForm, one member of a target's
// descriptor.
#pragma once

#include <string_view>

namespace qm::targets {

// A value of a fixed conversion that rounds to zero written as 0: a
// function of the value called in place, as R text writes it ($1 the value,
// $2 the bound). R's own format writer takes it whatever the target.
inline constexpr std::string_view kUnsignedZeroFunction =
    "(function(uast_z) if (abs(uast_z) < $2) 0 else uast_z)($1)";

struct FormatForms {
  // The value a fixed conversion marked unsigned-zero reads: $1 the value (a
  // double of the target), $2 the bound, half a unit of the last place
  // ("5e-3" at a precision of 2); it is 0 where the value lies strictly
  // between the bound and its negation. `unsignedZeroHelper` is the helper
  // the form calls (registered as "helper.native.format.unsigned_zero";
  // empty: none).
  std::string_view unsignedZero = kUnsignedZeroFunction;
  std::string_view unsignedZeroHelper;

  // The runtime form's readers of the format operation's values, each
  // written before a runtime value and closed by `readClose`: the whole
  // number an integral conversion reads (an exact integer's own value, a
  // text's first code point), the double a floating one reads, the text
  // any other reads; `readersHelper` defines what they call (registered as
  // "helper.runtime.format.readers"). Empty `readWhole`: the runtime form
  // has no format operation.
  std::string_view readWhole;
  std::string_view readReal;
  std::string_view readText;
  std::string_view readClose = ")";
  std::string_view readersHelper;
};

}  // namespace qm::targets
