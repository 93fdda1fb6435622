// The native forms of the operations and calls the shared emitter writes
// directly in a target (see native/operation_emission.cpp): patterns for
// fillForm, one member of a target's descriptor.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace qm::targets {

// A math function's name in a target where it differs from R's: `name`
// replaces it in `OperationForms::math`, or `form` ($1 the argument) is the
// whole call.
struct MathName {
  std::string_view from;
  std::string_view name;
  std::string_view form;
};

// How a print of values is written: by patterns over the values (`form`),
// or as C's printf of one conversion per value (`cFormat`).
enum class PrintStyle : uint8_t { form, cFormat };

// Where exact integer operations have native forms of their own (infix
// operators over the operands): nowhere, for every operation (each other
// one is refused), or where the operation has one.
enum class TypedNativeForms : uint8_t { none, always, whereFormed };

// A helper-backed wrapper: `form` ($1 the value) calls a helper registered
// under `helperID` (empty `form`: none).
struct WrapperForm {
  std::string_view form;
  std::string_view helperID;
  std::string_view helper;
};

// How a native function value is written: by the forms below, as a C
// function at file level, as a C++ lambda typed from its values, or as a
// Java functional interface's value.
enum class NativeFunctionStyle : uint8_t { form, fileLevel, cppLambda, javaFunctional };

// A function value of the native form (see nativeFunction in
// function_values.cpp). `header` is its first line: $1 its name, $2 its
// parameters joined by ", ", each written by `parameter` ($1 its name, $2
// its type, a number's `number`; the names alone where `number` is empty)
// and then by `calledParameter` where the body calls it ($1 the parameter
// written), $3 its result type (`resultText` where it gives texts,
// `resultTruth` where truth values, else or where empty `resultNumber`), $4
// the function type of its arity. `assignedHeader` where the name is
// declared before it (empty: `header`); `hoistedHeader` where it is called
// before its binding and written as a function of its own (empty: never),
// at file level with `hoistedAtFileLevel`, ended by `hoistedClose`.
struct NativeFunctionForms {
  NativeFunctionStyle style = NativeFunctionStyle::form;
  // Its result may be a vector (elsewhere one number).
  bool givesVectors = false;
  // Its parameters and result are numbers: one taking or giving a text has
  // the runtime form only.
  bool numbersOnly = false;
  // Its parameters are single values: a vector given to a program function
  // has no native form.
  bool singleParameters = false;
  std::string_view header;
  std::string_view assignedHeader;
  std::string_view hoistedHeader;
  bool hoistedAtFileLevel = false;
  std::string_view parameter = "$1";
  std::string_view calledParameter = "$1";
  std::string_view number;
  std::string_view resultNumber;
  std::string_view resultText;
  std::string_view resultTruth;
  // The last line (empty: "}" and the statement terminator; none where
  // `closedByIndentation`).
  std::string_view close;
  bool closedByIndentation = false;
  std::string_view hoistedClose = "}";
  // The name it calls itself by inside its own value (empty: its own).
  std::string_view selfName;
  // A line after the body; the return of a body not ending in one, giving
  // a number or a text that no caller reads (empty: none).
  std::string_view bodyEnd;
  std::string_view fallbackNumber;
  std::string_view fallbackText;
  // A line after the function: $1 its name (empty: none).
  std::string_view markRead;
  // A closure value written in place: $1 its parameters joined by ", ",
  // each written by `lambdaParameter` ($1 its name), $2 its body's lines;
  // `lambdaSingle` where it has one parameter ($1 its name; empty:
  // `lambda`). Empty `lambda`: the target has no such value.
  std::string_view lambda;
  std::string_view lambdaParameter = "$1";
  std::string_view lambdaSingle;
};

struct OperationForms {
  // The logical connectives and negation over native truth values: $1 and
  // $2 the operands.
  std::string_view logicalAnd = "($1 && $2)";
  std::string_view logicalOr = "($1 || $2)";
  std::string_view logicalNot = "(!$1)";
  // The native numbers are integers where bitwise operators apply to them.
  bool nativeBitwise = false;

  // A math function of R over one number: $1 the function's name (renamed
  // by `mathNames`), $2 the argument; `evenRounding` R's round, a half to
  // the even neighbour ($1 the argument; empty: through the runtime).
  std::string_view math;
  std::span<const MathName> mathNames;
  std::string_view evenRounding;

  // R's c() over single values ($1 the values joined by ", "): a vector of
  // numbers (`vector`), of no values (`emptyVector`; empty: `vector`), of
  // string constants only (`textVector`) and of truth constants only
  // (`truthVector`) (empty: `vector`), of a mix holding a text, a truth
  // constant or `mixedMark` (`mixedVector`; empty: `vector`, or refused
  // with `mixedRefused`).
  std::string_view vector;
  std::string_view emptyVector;
  // An empty vector that truth values are joined to later (Python's `[]`
  // grown by append of comparisons); empty: as `emptyVector`.
  std::string_view emptyTruthVector;
  std::string_view textVector;
  std::string_view truthVector;
  std::string_view mixedVector;
  std::string_view mixedMark;
  bool mixedRefused = false;

  // R's c() over vectors and single values of numbers: each vector
  // (`combinedVector`) and each run of single values (`combinedValues`, $1
  // them joined by ", ") is a part; the parts fold left by `combinedFold`
  // ($1 the fold so far, $2 the next part) from `combinedStart` (empty: the
  // first part), and `combined` writes the result ($1). Empty `combined`:
  // no native form.
  std::string_view combinedVector = "$1";
  std::string_view combinedValues = "$1";
  std::string_view combinedFold = "$1, $2";
  std::string_view combinedStart;
  std::string_view combined;
  // The join holds numbers only (Java's DoubleStream): vectors of truth
  // values have no native join.
  bool combinedNumbersOnly = false;

  // A print of values on one line (`printLine`), and R's cat, the same
  // without ending the line (`printCat`): $1 the values joined by ", ", $2
  // each written by `spacedValue` and joined by `spacedGlue`, $3 one Rust
  // placeholder a value. Two or more values take `printLineMany` and
  // `printCatMany` where given.
  PrintStyle printStyle = PrintStyle::form;
  std::string_view printLine;
  std::string_view printCat;
  std::string_view printLineMany;
  std::string_view printCatMany;
  std::string_view spacedValue = "$1";
  std::string_view spacedGlue = ", \" \", ";

  // A store into a 1-based vector element: $1 the vector, $2 the index, $3
  // the value; a fresh vector of $1 zeros (empty: none).
  std::string_view indexStore;
  std::string_view zeros;

  // Exact integer operations written natively; with `always`, a literal in
  // the target's spelling.
  TypedNativeForms typedNative = TypedNativeForms::none;
  // Any other call is the target's function of the same name (R's own).
  bool callsByName = false;

  // A printed value of a Go program passes through `goPrinted` (its truth
  // values as Go writes them); the runtime's print refuses an exact integer
  // when `exactPrintedAsText`, which is formatted to its decimal text first.
  WrapperForm goPrinted;
  bool exactPrintedAsText = false;

  // The statement returning the null value: $1 the null literal.
  std::string_view nullReturn = "return $1;";

  NativeFunctionForms nativeFunctions;
};

}  // namespace qm::targets
