// The native form of paste0: the texts of its values joined without a
// separator, each value written as R writes it in a text (a whole number
// without a fraction, other numbers with up to fifteen significant digits,
// TRUE and FALSE), through a small helper the target's text defines once.
#pragma once

#include <string>
#include <vector>

#include "backend/codegen/generation_state.h"
#include "support/result.h"

namespace qm {

// The native text of paste0 over the argument texts `args`; registers the
// helper it calls in `g`. A target without a native form (zig) is refused
// with a "DIRECT_NATIVE_UNAVAILABLE: " error.
Result<std::string> nativePaste0(targetGen& g, const std::vector<std::string>& args);

}  // namespace qm
