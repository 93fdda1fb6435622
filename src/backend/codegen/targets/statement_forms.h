// How a target writes its statements: conditionals, loops, declarations of
// vectors, stores and returns, as patterns for fillForm ($1, $2, ... the
// operands named at each field). A pattern holding "\n" writes one line per
// part. The writers are in native/statement_emission.cpp.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace qm::targets {

// How a native declaration states the type of its value: left to the target
// (`inferred`), C's declared types (a text takes a hold the name releases),
// or Zig's (a single number, truth value or text, const when never written
// again).
enum class DeclaredTypes : uint8_t { inferred, c, zig };

struct StatementForms {
  DeclaredTypes declaredTypes = DeclaredTypes::inferred;

  // The conditional: `ifOpen` with $1 the condition, `elseLine` between the
  // two bodies, and `close` after the last body (empty: no line), which
  // also closes the while and the iterable loop.
  std::string_view ifOpen = "if ($1) {";
  std::string_view elseLine = "}\nelse {";
  std::string_view close = "}";
  // The while loop's header: $1 the condition.
  std::string_view whileOpen = "while ($1) {";
  std::string_view continueLine = "continue;";

  // The iterable loop's header: $1 the sequence, $2 the value's name, $3
  // the zero-based counter of an indexed loop, $4 a fresh name made from
  // `freshStem`. Empty: the target has no iterable loop. The runtime form
  // (`...Runtime`, empty: the native one) walks `runtimeIteration` of the
  // sequence ($1 the runtime value); the indexed forms, where empty, are the
  // plain ones. `forEachTexts` and `forEachNumbers` walk a native vector
  // of texts or of numbers (empty: the plain form). `indexBefore` stands
  // before an indexed loop's header and `indexStep` first in its body (one
  // level deeper), both with the header's operands.
  std::string_view forEach;
  std::string_view forEachRuntime;
  std::string_view forEachIndexed;
  std::string_view forEachIndexedRuntime;
  std::string_view forEachTexts;
  std::string_view forEachNumbers;
  std::string_view freshStem;
  std::string_view indexBefore;
  std::string_view indexStep;
  std::string_view runtimeIteration = "$1";
  // The native header binds the index itself ($3 the index's name): no
  // counter and no line binding it.
  bool nativeIndexInHeader = false;
  // C walks an array and its length (written by the C writer itself).
  bool walksArrays = false;
  // The native loop walks no name not known to hold a vector.
  bool walksOnlyVectorNames = false;
  // The name _ is reserved: an unused loop value gets a name of its own.
  bool underscoreReserved = false;

  // The line binding a loop's index from its counter, $1 the index's name:
  // natively $2 the counter and $3 an exact index's type, named by
  // `signedIndexType` or `unsignedIndexType` ($1 its bits); in the runtime
  // form $2 the runtime value, `indexNumber` ($1 the counter) or the
  // runtime's exact integer of the text `indexExactText` ($1 the counter)
  // after the lines `indexExactSetup`. Empty: the loop's index is refused.
  std::string_view indexNative;
  std::string_view indexNativeExact;
  std::string_view signedIndexType;
  std::string_view unsignedIndexType;
  std::string_view indexRuntime;
  std::string_view indexNumber;
  std::string_view indexExactText;
  std::string_view indexExactSetup;

  // A native return without a value: `voidReturn` from a function without
  // results (empty: as any other), `nativeEmptyReturn` from a native
  // function value (empty: the null return), none at all with
  // `nativeEmptyReturnOmitted`. `emptyReturn` the runtime form's (empty:
  // the null return of the target's literals).
  std::string_view voidReturn;
  std::string_view nativeEmptyReturn;
  bool nativeEmptyReturnOmitted = false;
  std::string_view emptyReturn;

  // A vector made by c() bound natively: $1 the name, $2 the value (empty:
  // the native assignment); a value beginning with one of
  // `typedVectorPrefixes` with `typedVectorDeclaration`, $3 the prefix
  // without its "{".
  std::string_view vectorDeclaration;
  std::span<const std::string_view> typedVectorPrefixes;
  std::string_view typedVectorDeclaration;
  // A store into an element of a named vector (empty: through the element's
  // expression): $1 the vector, $2 the position, $3 the value, $4 the
  // element of `it` at the position.
  std::string_view elementStore;
  // A store into a name's part writes the name itself, not its clone.
  bool storeDropsClone = false;
  // Go's `_ = v` kept as the target's own read of a value: $1 the value
  // (empty: the value is evaluated and dropped).
  std::string_view blankRead;
  // The runtime form writes a bare expression as an effect (its value
  // left unused is refused).
  bool runtimeBareAsEffect = false;

  // The native form's constants: the null, a text constant's tail
  // (`textTail`), the truth values; an integer constant is a float one
  // (`integersAsFloats`), and a whole number takes a point
  // (`wholeNumberPoint`: an untyped integer constant would make a variable
  // an integer, and `1 / 3` between two constants 0).
  std::string_view nativeNull = "null";
  std::string_view textTail;
  std::string_view nativeTrue = "true";
  std::string_view nativeFalse = "false";
  bool integersAsFloats = false;
  bool wholeNumberPoint = false;

  // The native first assignment of a name: $1 the name, $2 the value;
  // `textDeclaration` for a text (empty: the same form).
  std::string_view declaration = "$1 = $2";
  std::string_view textDeclaration;

  // A native expression standing as a statement, $1 the expression:
  // `effect` for one giving a value ($2 a fresh name from "discard"),
  // `callEffect` for a call (empty: `effect`); one already ending in ";"
  // stands as it is with `keepsTerminator`, one beginning with
  // `effectAsIs` with a ";" after it. A call in brackets loses them with
  // `unbracketsCalls` (the brackets would make it no statement).
  std::string_view effect = "$1";
  std::string_view callEffect;
  std::string_view effectAsIs;
  bool keepsTerminator = false;
  bool unbracketsCalls = false;

  // A condition takes only a truth value: a native number is compared with
  // zero (`strictConditions`). A text is tested for being empty with
  // `textEmpty` and for not being empty with `textNotEmpty`, $1 the text
  // (empty: the text tests itself). A number's integer digits are those of
  // `integerDigits`, $1 the number (empty: the target has no such form).
  bool strictConditions = false;
  std::string_view textEmpty = "($1 == \"\")";
  std::string_view textNotEmpty = "($1 != \"\")";
  std::string_view integerDigits;
};

}  // namespace qm::targets
