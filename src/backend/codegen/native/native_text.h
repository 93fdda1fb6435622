// The native form of paste0: the texts of its values joined without a
// separator, each value written as R writes it in a text (a whole number
// without a fraction, other numbers with up to fifteen significant digits,
// TRUE and FALSE), through a small helper the target's text defines once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backend/codegen/assembly/generation_state.h"
#include "backend/exec/execution_graph.h"
#include "backend/uast/node_decode.h"
#include "support/result.h"

namespace qm {

// Whether `arg` is one whole call of `function` (not a larger expression
// that starts with one): its first parenthesis closes at its last byte;
// quoted texts inside it are skipped.
bool wholeCall(std::string_view arg, std::string_view function);

// The native text of paste0 over the argument texts `args`; registers the
// helper it calls in `g`. `texts` marks the arguments known to be texts (C
// needs it for the ones it cannot tell by their text: a string literal, a
// name declared as text and an inner paste it tells itself; the others are
// numbers); `owned` marks the C arguments that come with a hold the join
// takes over (see cOwnedText). A target without a native form is refused
// with a "DIRECT_NATIVE_UNAVAILABLE: " error.
Result<std::string> nativePaste0(targetGen& g, const std::vector<std::string>& args,
                                 const std::vector<bool>& texts = {}, const std::vector<bool>& owned = {});

// C texts joined at run time count their holders (the helper's comment
// says how). Registers the helper that defines the holds.
void requireCTextHelper(targetGen& g);

// Whether the C text `text` of node `id` comes with a hold its taker adopts:
// a joined text, or a whole call of a program function with a text result
// (whose returns give their text with a hold). Anything else is borrowed.
bool cOwnedText(targetGen& g, const uastExecutionGraph& graph, int64_t id, std::string_view text);

// The C text of node `id` as a value a variable or a return adopts: an owned
// text or a string constant as it is, any other text held once more.
std::string cAdoptedText(targetGen& g, const uastExecutionGraph& graph, int64_t id, const std::string& text);

// The declaration of the C name `name` as a held text, in the innermost
// scope, from the adopted text `adopted`; it releases its text when it goes
// out of scope.
std::string cTextDeclaration(targetGen& g, const std::string& name, std::string_view adopted);

// The assignment of the adopted text `adopted` to `name`, declared in scope
// number `scope`, releasing the text it held: for a held text, or a text
// parameter of a C function (which then holds its text from the function's
// start, see cHeldParameters). Empty for any other name.
std::optional<std::string> cTextReassignment(targetGen& g, std::size_t scope, const std::string& name,
                                             std::string_view adopted);

// C: the comparison `op` (==, !=, <, <=, >, >=) of the texts `a` and `b`
// by their characters (strcmp, which orders them as unsigned bytes, the
// order of the code points in UTF-8), never by their pointers. A text that
// comes with a hold (`aOwned`, `bOwned`) is released once compared.
std::string cTextComparison(targetGen& g, std::string_view op, const std::string& a, bool aOwned,
                            const std::string& b, bool bOwned);

// C: the value `text` a print writes; a text that comes with a hold (`owned`,
// or a whole join) is shown, counted in `shown`, and released by the print
// cReleasingPrint writes once it has written it.
std::string cShownText(const std::string& text, bool owned, std::size_t& shown);
std::string cReleasingPrint(const std::string& print, std::size_t shown);

// Zig's print of values on standard output, one blank between two: a text
// as its characters, a number as the other native prints write it, a
// vector as its elements; the line ends unless `lineEnd` is false (R's
// cat). Empty for a cat of nothing.
// Zig refuses a local never read and a parameter its function never reads:
// each gets a discard (`_ = name;`) after its declaration (after the
// function's header for a parameter). A name read anywhere after it is left
// as it is, since Zig refuses the discard of a name it reads too.
std::string zigDiscardUnused(std::string_view text);

// Requires the Zig text helpers (uastPaste, uastWrite) in the program.
void requireZigTextHelper(targetGen& g);

std::optional<std::string> zigTextPrint(targetGen& g, const std::vector<std::string>& arguments, bool lineEnd = true);

// R's cat of `args` (one blank between two values, no line end) in the
// targets whose own print writes a whole double with a fraction (3.0) or a
// truth value otherwise than R: the values joined by the target's paste
// helper, which writes them as R does. Empty for the other targets, and when
// every value is a string constant.
std::optional<std::string> nativeCatPrint(targetGen& g, const std::vector<std::string>& args);

// Whether the runtime prelude of `target` joins texts with paste0 (R is its
// own runtime); the other runtimes have no such call.
bool runtimeJoinsTexts(std::string_view target);

// Whether the runtime prelude of `target` combines numbers element by
// element, as R's arithmetic does over vectors (R is its own runtime). The
// other runtimes combine one number with another, so an operand that is a
// vector gives NaN or nothing there.
bool runtimeCombinesElementwise(std::string_view target);

// Whether the operation of `c` joins texts (a `+` of texts in the source):
// every target writes it as paste0 of its operands, never as an addition.
bool textConcatenation(const universalDecodedCommon& c);

}  // namespace qm
