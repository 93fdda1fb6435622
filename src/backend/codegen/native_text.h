// The native form of paste0: the texts of its values joined without a
// separator, each value written as R writes it in a text (a whole number
// without a fraction, other numbers with up to fifteen significant digits,
// TRUE and FALSE), through a small helper the target's text defines once.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "backend/codegen/generation_state.h"
#include "backend/uast/node_decode.h"
#include "support/result.h"

namespace qm {

// The native text of paste0 over the argument texts `args`; registers the
// helper it calls in `g`. `texts` marks the arguments known to be texts (C
// needs it for the ones it cannot tell by their text: a string literal, a
// name declared as text and an inner paste it tells itself; the others are
// numbers). A target without a native form (zig) is refused with a
// "DIRECT_NATIVE_UNAVAILABLE: " error.
Result<std::string> nativePaste0(targetGen& g, const std::vector<std::string>& args,
                                 const std::vector<bool>& texts = {});

// Whether the runtime prelude of `target` joins texts with paste0 (R is its
// own runtime); the other runtimes have no such call.
bool runtimeJoinsTexts(std::string_view target);

// Whether the operation of `c` joins texts (a `+` of texts in the source):
// every target writes it as paste0 of its operands, never as an addition.
bool textConcatenation(const universalDecodedCommon& c);

}  // namespace qm
