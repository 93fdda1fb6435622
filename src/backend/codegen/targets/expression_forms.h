// How a target writes the expressions the shared expression emitter
// (native/expression_emission.cpp) builds: its special numbers, the calls
// of function values and program functions, conversions, function values
// written in place and the native forms of the binary operators. Patterns
// for fillForm
// ($1, $2, ... the operands named at each field), one member of a target's
// descriptor.
#pragma once

#include <cstdint>
#include <string_view>

namespace qm::targets {

// A text written through a helper: `form` ($1 the text) calls the helper
// `helper`, registered under `helperID` (empty `form`: the target has none).
struct HelperCallForm {
  std::string_view form;
  std::string_view helperID;
  std::string_view helper;
};

// How a function value written in place (not assigned to a name) is
// written natively: refused, as the target's own lambda, or as a function
// at file level read through its name.
enum class AnonymousFunctions : uint8_t { refused, lambda, fileLevel };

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

  // A conversion written as a cast, $1 the value: to a number, an integer
  // and a truth value (empty `numberCast`: the target converts otherwise).
  std::string_view numberCast;
  std::string_view integerCast;
  std::string_view truthCast;
  // A double's own text where the join helpers write another ($1 a value
  // of no known kind holding a double; empty: the helpers' text stands).
  std::string_view doubleText;
  // A native program function read as a value ($1 its name; empty: the
  // name itself), where it is not a value declared first.
  std::string_view functionReference;
  AnonymousFunctions anonymousFunctions = AnonymousFunctions::refused;
  // The size of a value walked by an iteration, $1 the value (empty: the
  // runtime's length).
  std::string_view nativeLength;

  // The native binary operators. With `infixDoubles` arithmetic and
  // comparisons are the target's infix operators over doubles;
  // `doubleRemainder` is the truncating remainder of two doubles ($1, $2;
  // empty: through the dispatch). `textConstantComparison` compares two
  // text constants ($1, $3) by their characters with operator $2 (empty:
  // as any other operands). With `equalityByIdentity` == compares objects
  // by identity: texts are compared by their characters and numbers
  // unboxed.
  bool infixDoubles = false;
  std::string_view doubleRemainder;
  std::string_view textConstantComparison;
  bool equalityByIdentity = false;
  // A zero constant an operand of + or - is written as, where the target's
  // compiler would drop a sum with it (-0.0 + 0.0 staying -0.0); empty:
  // the constant as it is.
  std::string_view positiveZero;
  std::string_view negativeZero;
  // An operation between two float constants takes its left one as a value
  // made when the program runs ($1 the constant; empty: as written), where
  // the target computes constant expressions exactly.
  std::string_view roundedConstant;
  // Operands bound before an operator that writes them more than once: $1
  // and $2 the names, $3 the operation over them, $4 and $5 the operands
  // (empty: the generation's let form). Truncation writes its operands more
  // than once with `truncationRepeatsOperands`.
  std::string_view boundOperands;
  bool truncationRepeatsOperands = false;
  // The native `/` stops at a zero divisor: a divisor not known to be
  // nonzero goes through a helper answering as the source does.
  bool zeroDivisionStops = false;
  // The runtime form picks every element of an index by a sequence
  // (x[a:b]); elsewhere it reads one position and the index is refused.
  bool runtimeIndexesBySequence = false;

  // The native form holds C's typed values: texts as pointers compared,
  // joined, cased and printed by the C writers (native/c_vectors.h),
  // vectors as arrays beside their counts, results as structures.
  bool cTypedValues = false;
  // The target's calls are R's own (print, cat, paste, sort, sprintf, a
  // program function by its name): a call stands as the program writes it,
  // none rewritten to give R's meaning.
  bool rCalls = false;

  // A printed value written through the target's own text where its print
  // would write another: a text ($1; empty: as it is), and a value whose
  // kind is not known here through a helper telling a text at run time.
  std::string_view printedText;
  HelperCallForm printedUnknown;
};

}  // namespace qm::targets
