// The runtime form's helpers writing a value as its source writes it where
// the runtime's own print or paste writes it otherwise: Python's print of a
// list, Java's Arrays.toString of an array, a number joined into a text.
// One member of a target's descriptor, filled in its file; the printed/
// writers ask for them through runtimePrintHelper.
#pragma once

#include <string_view>

namespace qm::targets {

// A helper of the runtime form and its call: `text` defines it (empty: the
// target has none), `call` a pattern over the call's arguments ($1, see
// fillForm).
struct RuntimeHelperCall {
  std::string_view text;
  std::string_view call;
};

// The helpers giving a number joined into a text the text its source joins
// (see printed/runtime_number_text.h), each a function of one runtime value
// named `digitsName` (an integer's digits), `floatName` (a double in the
// source's style) or `singleName` (a float 32 bits wide so). `open` begins
// one ($1 its name) and gives the native double `x` of a number, returning
// any other value as it is; `whole` returns the value as it is where `x` has
// no 64-bit integer (NaN, an infinity, beyond 2^63: the digits helper only);
// `close` returns the runtime text of the native text $1 and ends it.
// `digits` is the native text of the whole number `x`, `call` a call of the
// helper ($1 its name, $2 the value). `javaText` and `pythonText` the native
// text of the double $1 where the target writes Java's or Python's style
// itself (empty: through the styled-float helpers). Empty `digitsName`: the
// target has none.
struct RuntimeJoinedNumbers {
  std::string_view digitsName;
  std::string_view floatName;
  std::string_view singleName;
  std::string_view open;
  std::string_view whole;
  std::string_view close;
  std::string_view digits;
  std::string_view call = "$1($2)";
  std::string_view javaText;
  std::string_view pythonText;
};

struct RuntimePrintHelpers {
  // Python's print of a list on a line of its own, giving the runtime's
  // null; its arguments the list's runtime value and the kind of its
  // numbers quoted ("integer", "float" or ""), then, with
  // `pythonListTruthWords`, the source's words of true and false quoted.
  // With `pythonListItemsOwn` the helper writes each item itself, else
  // through the native helper writing a Python list (with Python's float
  // text).
  RuntimeHelperCall pythonListPrint;
  bool pythonListItemsOwn = false;
  bool pythonListTruthWords = false;
  // Java's Arrays.toString of an array as a runtime text: its arguments the
  // array's runtime value and the kind of its numbers quoted.
  RuntimeHelperCall javaArrayText;
  // Whether those helpers call the native form's text helpers and its truth
  // type (registered before them).
  bool nativeTextHelpers = false;
  RuntimeJoinedNumbers joinedNumbers;
};

// The helper `which` of the runtime form of `target`; null for a name that
// is no target and for a target without it.
const RuntimeHelperCall* runtimePrintHelper(std::string_view target, RuntimeHelperCall RuntimePrintHelpers::*which);

// The joined-number helpers of `target`; null for a name that is no target
// and for a target without them.
const RuntimeJoinedNumbers* runtimeJoinedNumbers(std::string_view target);

}  // namespace qm::targets
