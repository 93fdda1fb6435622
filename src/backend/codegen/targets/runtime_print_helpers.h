// The runtime form's helpers writing a value as its source writes it where
// the runtime's own print or paste writes it otherwise: Python's print of a
// list, Java's Arrays.toString of an array.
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
};

// The helper `which` of the runtime form of `target`; null for a name that
// is no target and for a target without it.
const RuntimeHelperCall* runtimePrintHelper(std::string_view target, RuntimeHelperCall RuntimePrintHelpers::*which);

}  // namespace qm::targets
