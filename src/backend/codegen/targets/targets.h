// What one target language is to the code generator, as one descriptor per
// target (targets/<language>.cpp), registered in one list (registry.cpp):
// its syntax profile (statement and block delimiters, literal spellings,
// exact integer operations, keywords), its name rules, its runtime prelude
// and the R functions that runtime answers, how its text is built and run,
// and the small per-target forms the shared emitters ask for instead of
// testing the target. The descriptors are constant data and small
// functions, read-only for the life of the process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "backend/codegen/targets/expression_forms.h"
#include "backend/codegen/targets/ahead_declaration_forms.h"
#include "backend/codegen/targets/format_forms.h"
#include "backend/codegen/targets/native_call_forms.h"
#include "backend/codegen/targets/operation_forms.h"
#include "backend/codegen/targets/runtime_print_helpers.h"
#include "backend/codegen/targets/signed_zero_forms.h"
#include "backend/codegen/targets/slice_forms.h"
#include "backend/codegen/targets/statement_forms.h"
#include "lang/language.h"
#include "support/result.h"

namespace qm {

struct targetGen;
struct FormatSpec;
struct valueBinding;
struct uastExecutionGraph;
struct SemanticOperation;

namespace targets {

using Words = std::span<const std::string_view>;

// How statements end and blocks open and close; a style-insensitive target
// (nim) gets its generated names encoded.
struct BlockSyntax {
  std::string_view terminator;
  std::string_view open;
  std::string_view close;
  bool styleInsensitive = false;
};

// Literal spellings: `stringWrap` and `numberWrap` are formats with one "%s"
// that receives the quoted string or the number text; `numberRule` is
// "plain", "wrapped", "go_float64_integer", "rust_number" or "kotlin_number".
struct LiteralSyntax {
  std::string_view trueWord;
  std::string_view falseWord;
  std::string_view null;
  std::string_view stringWrap;
  std::string_view numberWrap;
  std::string_view numberRule;
};

// How exact fixed-width integer operations are written: `form` is
// "standard" or "c", `runtime` the runtime function performing them, the
// argument list's brackets and the spellings of the signedness flag.
struct TypedOperationSyntax {
  std::string_view form;
  std::string_view runtime;
  std::string_view open;
  std::string_view close;
  std::string_view signedTrue;
  std::string_view signedFalse;
};

// The keywords beyond the seven every target shares: the word that raises
// an error (under `errorKey`), the loop word for `while`, the block style
// ("delimited", "indent", empty for none) and one further token (empty key
// for none).
struct KeywordSyntax {
  std::string_view errorKey;
  std::string_view errorWord;
  std::string_view whileWord;
  std::string_view blockStyle;
  std::string_view otherKey;
  std::string_view otherWord;
};

// Name rules: what a renamed name begins with, and whether a fresh name of
// the generator may begin with an underscore.
struct NameRules {
  std::string_view renamePrefix;
  bool underscoreFreshNames = true;
};

// The runtime prelude: its embedded text (null for none), text appended
// after it (null for none) and the declaration of the setting that makes
// print and cat write numbers as R does (empty for none; see
// rPrintDigitsDeclaration).
struct PreludeSource {
  std::string_view (*text)() = nullptr;
  std::string (*appended)() = nullptr;
  std::string_view printDigitsDeclaration;
};

// The R functions the target's runtime answers: `everything` for R itself;
// else every numeric function of one argument when `numericUnary`, the
// functions of the sets of `names` by name (runtime_name_sets.h holds the
// sets runtimes share), and every function of the primitive classes of the
// sets of `classes` that it does not know by name.
struct RuntimeVocabulary {
  bool everything = false;
  bool numericUnary = false;
  std::span<const Words> names;
  std::span<const Words> classes;
};

// How one program's text is built and run: the file it is written to, the
// tool that must be installed, and one shell command, run in the file's
// directory, that builds it and runs it.
struct BuildAndRun {
  std::string_view sourceFile;
  std::string_view tool;
  std::string_view command;
};

// The native switch: the selector held in a temporary, its clauses tested
// in order by an if / else-if chain, the default the final else.
enum class SwitchTemporary : uint8_t {
  none,       // no native switch
  typed,      // declared with the selector's C type (double when unknown)
  automatic,  // auto (a text selector held as std::string)
  var,        // var
  declared,   // declared as any other name of the target
  bare,       // assigned, the chain standing in no block
};
// How a clause leaves the whole switch before its end.
enum class SwitchExit : uint8_t {
  jump,           // goto a label after the switch
  labelledBlock,  // break out of a labelled block
  rustLabel,      // break 'label out of a labelled block
  namedBlock,     // a named block around the chain, left by break
  lambdaReturn,   // a run lambda around the chain, left by return@label
  loop,           // a one-pass loop around the chain, left by break
};
// What a type switch (a test of the value's type per case) becomes.
enum class SwitchTypeTest : uint8_t { refused, refusedAtPattern, isTest };
struct SwitchSyntax {
  SwitchTemporary temporary = SwitchTemporary::none;
  bool nativeOnly = false;         // the runtime form has no switch
  bool unblocked = false;          // no block around the chain
  bool keywords = false;           // if / elif / else: by indentation
  std::string_view emptyBody;      // the statement of a clause that writes none
  SwitchExit exit = SwitchExit::jump;
  std::string_view jumpEnd = ";";  // ends a goto and the label's statement
  bool textByCharacters = false;   // a text selector compared by characters
  SwitchTypeTest typeTests = SwitchTypeTest::refused;
  bool elseOnClosingLine = false;  // else stands on the line closing the branch
  bool markUnreadTemporary = false;  // a temporary no case reads is marked used
  bool cloneRuntimeTemporary = false;  // every runtime test reads a clone
  bool closingElse = false;        // a chain without default ends in an empty else
};

// A let-expression: the value `result` after the `bindings` (a binding
// without a name is an effect), as one expression of the target. `bindings`
// are already named when the target's form binds names only (see
// TargetDescriptor::letNamesEffects).
using LetForm = std::string (*)(targetGen& g, const std::vector<valueBinding>& bindings, std::string_view result);

// The exact native form of a typed integer operation over its operand texts
// (see exactIntegerNativeForm); null where the target has none.
using ExactIntegerForm = Result<std::string> (*)(targetGen& g, const uastExecutionGraph& graph,
                                                 const SemanticOperation& op, const std::vector<int64_t>& operandIDs,
                                                 const std::vector<std::string>& operands);

// How the native form types values C-like: an element of a vector of texts
// as a pointer to its characters, a program function read as a value as a
// pointer to it.
// A function with typed parameters or result is written as a function of
// its own (an expansion in place would hold every value as a double). A
// native vector is a value (a store changes one name's copy alone) rather
// than shared by the names bound to it.
struct NativeTypes {
  bool textElementsAsPointers = false;
  bool functionValuesAsPointers = false;
  bool typedFunctions = false;
  bool vectorsAreValues = false;
  // A runtime value moves into a call: one read twice is cloned.
  bool valuesMove = false;
  // A typed expansion in place binds numbers only: a function giving a
  // text, or taking a text or a truth value, is written as a function of
  // its own, its result and parameters declared so.
  bool expansionsBindNumbersOnly = false;
};

// The let form of an inlined call's typed expansion in the native form
// (numbers as the target's own floating-point type): `numeric` lets are
// numbers. Null where the target expands calls through its own let form.
using TypedLetForm = Result<std::string> (*)(targetGen& g, const std::vector<valueBinding>& lets,
                                             std::string_view result, bool numeric);

// The aggregate a variadic parameter receives: open, each value between
// before and after, ", " between two, close. Empty `open`: none. With
// `aggregatesOnly` the parameter's type must be an aggregate.
struct VariadicPack {
  std::string_view open;
  std::string_view before;
  std::string_view after;
  std::string_view close;
  bool aggregatesOnly = false;
};

// Where a function whose body needs statements (a loop, a switch) can be
// inlined as a closure: in the native form, or as a runtime-form closure
// defined before the call.
struct LoopClosures {
  bool nativeLoopClosure = false;
  bool runtimeLoopClosure = false;
};

// How a program is assembled around its root statements.
struct ProgramShape {
  // The entry point's first and last lines; empty: the statements stand at
  // the top level.
  std::string_view entryOpen;
  std::string_view entryClose;
  bool entryReturnsZero = false;
  // At top level: the call of the program's entry function is written
  // before + name + "()" + after; a return among the statements puts them
  // in a function opened by `wrapOpen` (none when empty) and called by
  // `wrapCall`.
  std::string_view entryCallBefore;
  std::string_view entryCallAfter;
  std::string_view wrapOpen;
  std::string_view wrapCall;
  // A Go program stops at a run-time error, the error on the standard error
  // stream after "panic: runtime error: ", with exit status 2: lines around
  // the entry's body (a division by zero named as Go names it), or a hook
  // installed at the top level (a helper of this id).
  Words goPanicHead;
  Words goPanicTail;
  std::string_view goPanicHookID;
  std::string_view goPanicHook;
  // The helpers go inside the program's class, after the entry.
  bool helpersInClass = false;
  // Rewrites the finished body (null: none).
  std::string (*finish)(std::string_view body) = nullptr;
  // The head of a native text: `nativeHead`, or what `nativePrefix` makes
  // of the body and helpers when given.
  std::string_view nativeHead;
  std::string (*nativePrefix)(std::string_view body, const std::vector<std::string>& helpers) = nullptr;
  // What a hybrid text's native statements need after the prelude (null:
  // nothing).
  std::string (*hybridHead)(std::string_view body) = nullptr;
};

// The native forms of arithmetic over numbers, each a pattern in which $1
// and $2 stand for the operand texts (see fillForm); empty where the target
// has none. `flooredModuloFloor` is the floor function of the modulo
// "($1 - F($1/$2)*$2)" when `flooredModulo` is empty.
struct NativeArithmetic {
  std::string_view flooredModulo;
  std::string_view flooredModuloFloor;
  std::string_view power;
  std::string_view flooredDivision;
  // The remainder of a division truncating toward zero (the sign of the
  // dividend); empty where the target's own `%` means that on doubles.
  std::string_view truncatedRemainder;
  // The element of a 1-based vector index; a number truncated toward zero.
  std::string_view index;
  std::string_view truncation;
  // The import a text needs once it holds one of `mathCalls` (empty: none).
  std::string_view mathImport;
  Words mathCalls;
};

// `form` with $1 … $9 replaced by the arguments.
std::string fillForm(std::string_view form, std::initializer_list<std::string_view> args);

// How statements nest: whether a body is a scope of its own, the statement
// of a body that writes none, the first and last lines of an endless loop
// and of a nested scope (empty last line: by indentation).
struct StatementSyntax {
  // A name declared inside a nested body is unknown after it (Python and R
  // names belong to the whole function; Julia's loops at the top level
  // assign the global names).
  bool blockScopes = true;
  std::string_view emptyBody;
  std::string_view loopForeverOpen = "for (;;) {";
  std::string_view loopForeverClose = "}";
  std::string_view scopeOpen = "{";
  std::string_view scopeClose = "}";
  // A nested scope's statements stand in place, without lines around them.
  bool flatBlocks = false;
};

// The runtime form's own statements and calls, patterns for fillForm.
struct RuntimeForms {
  // The first assignment of a name: $1 the name, $2 the value.
  std::string_view declaration = "$1 = $2";
  // A value whose result is dropped: $1 the value (empty: the value and the
  // statement terminator); one beginning with `effectAsIs` stands alone
  // with a ";" after it.
  std::string_view effect;
  std::string_view effectAsIs;
  // A call of a program function: $1 the function, $2 the arguments
  // joined by ", ", $3 their count; `callWithoutArguments` where none are
  // passed (empty: `call` with none).
  std::string_view call = "$1($2)";
  std::string_view callWithoutArguments;
  // A call of the runtime's dispatch: $1 the kernel and $2 the function's
  // name, quoted, $3 the arguments, $4 their count (empty: none).
  std::string_view dispatch;
  std::string_view dispatchWithoutArguments;
  // A runtime value tested as a condition: $1 the value.
  std::string_view truth = "r_truth($1)";
};

// The format operation over the target texts of its values (see
// formatWriters in native/format_writers.h).
using FormatWriter = Result<std::string> (*)(targetGen& g, const FormatSpec& spec,
                                             const std::vector<std::string>& values);

// When a root function is declared first and its value assigned after it
// (see declaredFirst in function_values.cpp): never, when a function written
// earlier calls it, when it also calls itself, or when it calls itself in
// the runtime form only.
enum class DeclaredFirst : uint8_t { never, ahead, aheadOrRecursive, aheadOrRuntimeRecursive };

// The cell a local lives in when a closure reads it and it is assigned more
// than once: its declaration, a store into it and a read of it (a format
// with one "%s", the cell). Null `declare`: the target has no cells.
struct CellForms {
  std::string (*declare)(const targetGen& g, std::string_view cell, std::string_view value) = nullptr;
  std::string (*store)(targetGen& g, std::string_view cell, std::string_view value) = nullptr;
  std::string_view read;
};

// How functions, their parameters and the locals their closures read are
// written.
struct FunctionSyntax {
  // The statement returning a value: a format with one "%s".
  std::string_view returnStatement = "return %s;";
  // No name may shadow one of an enclosing scope: a lambda's parameter or
  // local (Java, C#), any name across the struct of local functions (Zig).
  bool noShadowing = false;
  // Native parameters are immutable: one the body assigns is copied into a
  // mutable local.
  bool immutableParameters = false;
  // What a read of a renamed local (and, in the runtime form, of any
  // parameter) appends: a clone where a read moves the value.
  std::string_view movedRead;
  // A local is marked read after its declaration ("_ = name"): the target
  // refuses a local never read.
  bool markLocalsRead = false;
  DeclaredFirst declaredFirst = DeclaredFirst::never;
  // Of the functions written as functions of their own, one that only
  // calls itself stays in its local form.
  bool selfCallsStayLocal = false;
  // The runtime form holds a function declared first in a one-element
  // array (a lambda reads only locals never assigned again).
  bool runtimeHeldInArray = false;
  // The native types of a parameter: a function of `arity` numbers giving a
  // number (null, or empty: none here), a text and a truth value (empty:
  // typed otherwise).
  std::string (*functionType)(std::size_t arity) = nullptr;
  std::string_view textType;
  std::string_view truthType;
  CellForms cells;
};

// When a runtime-form function value's last line returns the null value:
// always, where its body holds no return, or where its body does not end
// in one (a statement after a return is refused).
enum class NullReturnAtEnd : uint8_t { always, withoutReturn, unlessEndingInReturn };

// The runtime form of a function value: a closure over one list of runtime
// values (see runtimeFunction in function_values.cpp), patterns for
// fillForm. `header` is its first line, $1 the name and $2 the argument
// list's name; `assignedHeader` where the name is declared before it and
// `hoistedHeader` where it is written as a function of its own, visible in
// the whole enclosing block (empty: `header`, and no function is hoisted).
// Empty `header`: the target writes no such function value (R's functions
// are its own), or refuses one (`refused`); with `fileLevel` it is a helper
// at file level.
struct RuntimeFunctionForms {
  std::string_view header;
  std::string_view assignedHeader;
  std::string_view hoistedHeader;
  bool refused = false;
  bool fileLevel = false;
  // The argument list's name carries the depth of the enclosing function
  // values: a lambda's parameter may not be named like an enclosing one's.
  bool argumentsByDepth = false;
  // A parameter bound from the argument list: $1 its name, $2 the list's
  // name, $3 its position (counted from `firstPosition`), $4 its value when
  // not passed; `reassignedBinding` for one the body assigns again (empty:
  // `binding`).
  std::string_view binding;
  std::string_view reassignedBinding;
  int firstPosition = 0;
  // The statement returning the null value at the end, when `nullReturn`
  // says so (empty: none), and the closing line (empty: none, by
  // indentation), `hoistedClose` that of a hoisted function.
  std::string_view nullReturn;
  NullReturnAtEnd nullReturnAtEnd = NullReturnAtEnd::always;
  std::string_view close;
  std::string_view hoistedClose;
};

// A function value of the native form written where it is passed (see
// uastFunctionLiteral in function_values.cpp). With `pointer` it is a
// pointer to a function, which holds nothing of the code around it; with
// `fileLevel` a function at file level. Otherwise, with an empty `header`,
// a local function of its own just before the statement passing it, read
// as a value by `localValue` ($1 its name). `header` is the first line of
// one written in place: $1 the parameters joined by ", ", each written by
// `parameter` ($1 its name, $2 its type, a number's `number`), $2 the
// function type of their count; `close` ends it, and `nullReturn` is what
// a body leaving without a value returns (no caller reads it).
struct FunctionLiteralForms {
  bool pointer = false;
  bool fileLevel = false;
  std::string_view localValue = "$1";
  std::string_view header;
  std::string_view parameter = "$1";
  std::string_view number;
  std::string_view close = "}";
  std::string_view nullReturn;
};

// The native forms of the Go math functions a Go program calls (see
// native/go_math.h), each a pattern over the arguments (see fillForm), every
// argument first written as the target's float by `asFloat`; empty where
// the target has none, and the caller refuses the call by name. `helper`
// holds the functions the forms call.
struct GoMathForms {
  std::string_view helper;
  std::string_view asFloat = "$1";
  std::string_view ceil;
  std::string_view pow;
  std::string_view max;
  std::string_view min;
  std::string_view mod;
  std::string_view copysign;
  std::string_view inf;
  std::string_view isInf;
  std::string_view isNaN;
  std::string_view nan;
  // A truth value prints as Go prints it (true), so IsInf and IsNaN keep
  // their forms; elsewhere they are refused by name.
  bool truthPrintsAsGo = false;
};

// The Go math forms of a target calling C's math library, each written as
// in C (the test of NaN `isNaN`), and Go's max, min and IsInf through the
// functions of `helper`.
constexpr GoMathForms cMathGoForms(std::string_view helper, std::string_view isNaN) {
  return {.helper = helper,
          .asFloat = "(double)($1)",
          .ceil = "ceil($1)",
          .pow = "pow($1, $2)",
          .max = "go_math_max($1, $2)",
          .min = "go_math_min($1, $2)",
          .mod = "fmod($1, $2)",
          .copysign = "copysign($1, $2)",
          .inf = "($1 >= 0 ? INFINITY : -INFINITY)",
          .isInf = "go_math_isinf($1, $2)",
          .isNaN = isNaN,
          .nan = "NAN"};
}

// How a source language writes a double as text: the shortest decimal
// digits that read back as the value, in exponent form (the exponent
// signed, of at least two digits) when the decimal exponent of the first
// digit is below -4 or at least `exponentFrom`, else in fixed form, a whole
// number followed by ".0" when `pointOnWholeNumbers`; the words of NaN, the
// infinities and the zeros. The helper writing it is named `snakeName` or
// `pascalName`, as the target names functions.
struct FloatTextStyle {
  std::string_view snakeName;
  std::string_view pascalName;
  std::string_view nan;
  std::string_view positiveInfinity;
  std::string_view negativeInfinity;
  std::string_view negativeZero;
  std::string_view zero;
  int exponentFrom = 6;
  bool pointOnWholeNumbers = false;
};

// The helper writing a double in a style (see FloatTextStyle): its text
// `form`, in which $1 stands for its name, $2 to $6 for the words of NaN, the
// infinities and the zeros, $7 for the first exponent written in exponent
// form and $8 for what follows the digits of a whole number in fixed form
// (`pointTail` where the style writes ".0" after it, else `plainTail`); and
// its call, $1 the helper's name and $2 the value. Empty `form`: the target
// writes no style so.
struct FloatTextHelper {
  std::string_view form;
  std::string_view pointTail;
  std::string_view plainTail;
  std::string_view call = "$1($2)";
  bool pascalNames = false;
};

// The name of the helper writing `style` on a target.
std::string_view floatTextName(const FloatTextHelper& helper, const FloatTextStyle& style);

// The text of the helper writing `style` on a target.
std::string floatTextHelperText(const FloatTextHelper& helper, const FloatTextStyle& style);

// The runtime form's operators over runtime values (see
// runtime/operator_lowering.h), patterns for fillForm.
struct RuntimeOperators {
  // A truth value made a runtime value: $1 the truth value.
  std::string_view boolean = "($1)";
  // The logical connectives over truth values.
  std::string_view logicalNot = "!";
  std::string_view logicalAnd = "&&";
  std::string_view logicalOr = "||";
  // The bitwise complement of a runtime value: $1 the value.
  std::string_view complement = "(~$1)";
  // One expression evaluating only the branch chosen: $1 the condition, $2
  // the value when it holds, $3 the other.
  std::string_view conditional = "($1 ? $2 : $3)";
  // The helper copying an iterable into a fresh vector before a loop's
  // first round, $1 its name (empty: the target has none), and its call, $1
  // the name and $2 the iterable.
  std::string_view snapshotHelper;
  std::string_view snapshotCall = "$1($2)";
};

// A native form with the helper it calls: `form` a pattern for fillForm
// (empty: the target has none), `helper` the text registered under
// `helperID` before it is used (empty: none).
struct HelperForm {
  std::string_view form;
  std::string_view helperID;
  std::string_view helper;
};

// The native forms of R's sort (increasing and decreasing), rev, toupper and
// tolower (see native/native_ordering.h): $1 the vector or the text.
struct NativeOrdering {
  HelperForm sorted;
  HelperForm sortedDecreasing;
  HelperForm reversed;
  HelperForm upper;
  HelperForm lower;
};

// How the native form writes paste0 and cat (see native/native_text.h):
// through patterns over the values (`form`), by a C call passing each value's
// type (`typedArguments`), by a format string of one "{}" per value
// (`formatString`), or by joining the text of each value (`textOfEach`).
enum class PasteStyle : uint8_t { form, typedArguments, formatString, textOfEach };

// The native paste0 and cat: `helper` the functions the forms call
// (registered as "helper.native.paste"); the paste0 of values, $1 ", " and
// the values joined by ", " (empty when none), $2 the values joined by ", "
// (empty: none); cat of values separated by blanks, $1 as in paste0 (empty:
// none). Whether the runtime form joins texts and numbers with its own
// paste, and combines vectors element by element.
struct NativeTextForms {
  PasteStyle style = PasteStyle::form;
  std::string_view helper;
  std::string_view paste;
  std::string_view catPrint;
  bool runtimeJoinsTexts = false;
  bool runtimeCombinesElementwise = false;
};

// The native forms over a vector of numbers (see native/native_fast_paths.h),
// patterns for fillForm: its sum ($1 the vector), the membership of a value
// ($1 the value, $2 the vector) and its length ($1 the vector), each with a
// counted form for a vector whose element count is known ($2, or $3 for
// the membership, the count; empty: the plain form), the helpers the sum and
// the membership call, a length of 0 for a vector holding `emptyMark`, and
// every element with an operator and a number ($1 the vector, $2 the
// operator, $3 the number). Empty: the target has no such form. The runtime
// form tests membership with its own helper when `runtimeTestsMembership`.
struct NativeVectorForms {
  std::string_view sum;
  std::string_view sumCounted;
  std::string_view sumHelper;
  std::string_view member;
  std::string_view memberCounted;
  std::string_view memberHelper;
  std::string_view length;
  std::string_view lengthCounted;
  std::string_view emptyMark;
  std::string_view elementwise;
  bool runtimeTestsMembership = false;
};

// The native forms of R's seq, seq_len and rep (see native/native_sequences.h):
// C writes constant arrays of its own (`constantArrays`); another target
// calls helpers by the names below, `helper` holding them all (registered
// as "helper.native.seq", after `import` as "helper.native.import_math"
// where given) but for the rep helper held in `repHelper` when given
// (registered as "helper.native.rep"). A number argument passes as
// `asDouble` ($1 the number), a single value as a vector of one
// (`singleNumber` and `singleText`, $1 the value; empty: none), the vector
// repeated as `repeated` ($1 the vector). With `typedElements` a vector's
// elements are all numbers or all texts.
struct NativeSequenceForms {
  bool constantArrays = false;
  std::string_view helper;
  std::string_view repHelper;
  std::string_view import;
  std::string_view to;
  std::string_view by;
  std::string_view length;
  std::string_view len;
  std::string_view rep;
  std::string_view asDouble = "$1";
  std::string_view singleNumber;
  std::string_view singleText;
  std::string_view repeated = "$1";
  bool typedElements = false;
};

struct TargetDescriptor {
  LanguageId id;
  BlockSyntax block;
  LiteralSyntax literals;
  TypedOperationSyntax typedOperations;
  KeywordSyntax keywords;
  NameRules names;
  PreludeSource prelude;
  RuntimeVocabulary runtime;
  BuildAndRun run;
  SwitchSyntax switches;
  ExactIntegerForm exactIntegers = nullptr;
  NativeTypes nativeTypes;
  ProgramShape program;
  TypedLetForm typedLetExpression = nullptr;
  // A lowered flow's conditional in a typed expansion is a function of
  // numbers.
  bool typedFlowConditional = false;
  VariadicPack variadicPack;
  LoopClosures closures;
  // Whether the let form binds names only, so that an effect takes a fresh
  // name before it is passed.
  bool letNamesEffects = false;
  LetForm letExpression = nullptr;
  FunctionSyntax functions;
  RuntimeFunctionForms runtimeFunctions;
  FunctionLiteralForms functionLiterals;
  AheadDeclarationForms aheadDeclarations;
  NativeArithmetic arithmetic;
  // A member read: $1 the object, $2 the member's target name, $3 the
  // member's name quoted (see fillForm).
  std::string_view memberAccess = "$1.$2";
  SliceForms slices;
  // The format operation written with the target's own facility
  // (native/format_writers.h); null where the target has none.
  FormatWriter formatWriter = nullptr;
  FormatForms formats;
  // A formatted text made a runtime text: $1 the text.
  std::string_view runtimeText = "$1";
  StatementSyntax statements;
  StatementForms statementForms;
  RuntimeForms runtimeForms;
  GoMathForms goMath;
  FloatTextHelper floatText;
  RuntimeOperators operators;
  NativeOrdering ordering;
  NativeTextForms text;
  NativeVectorForms vectors;
  NativeSequenceForms sequences;
  NativeCallForms nativeCalls;
  OperationForms operations;
  ExpressionForms expressions;
  RuntimePrintHelpers runtimePrints;
  SignedZeroForms signedZero;
};

// The descriptors, in the language table's registry order, one per target.
std::span<const TargetDescriptor* const> RegisteredTargets();

// The descriptor of a target (every language is one).
const TargetDescriptor& targetDescriptor(LanguageId id);

// The descriptor of the target with exactly this id; null for any other
// text (no alias is recognised).
const TargetDescriptor* targetDescriptor(std::string_view id);

// Helpers the let forms share (fresh_names.cpp).
// `before` name `middle` value `after` for every named binding, value
// `after` for an effect.
std::string letBindingText(const std::vector<valueBinding>& bindings, std::string_view before,
                           std::string_view middle, std::string_view after);
// The names of `g.cValues` the values or the result read that the bindings
// do not bind, distinct and sorted; with `passLocals` the runtime form's
// program locals the text reads and does not assign too, and with
// `leaveOutGenerated` no generated name.
std::vector<std::string> letCapturedNames(targetGen& g, const std::vector<valueBinding>& bindings,
                                          std::string_view result, bool passLocals, bool leaveOutGenerated);
// The values joined by ", ", each between `before` and `after`
// (inline_calls.cpp).
std::string joinEach(const std::vector<std::string>& values, std::string_view before, std::string_view after);
// The names a typed expansion's let text reads that are native values bound
// outside it (neither bound by the lets nor, with `java`, generated): an
// anonymous object's method (java) or a file-level helper (c) takes them as
// parameters (inline_calls.cpp).
std::vector<std::string> expansionCapturedNames(const targetGen& g, const std::vector<valueBinding>& lets,
                                                std::string_view result, bool java);
// The names joined by ", ", each after `prefix`.
std::string joinedNames(const std::vector<std::string>& names, std::string_view prefix);

}  // namespace targets
}  // namespace qm
