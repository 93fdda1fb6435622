// How many statements of a program can run: the measure by which a route
// through another language shows that its read-back kept the program.
#pragma once

#include <cstdint>

#include "backend/model/uast_document.h"

namespace qm {

// The statements of `document` (children in the "statement" role of a
// syntax.child relation) outside the bodies of functions nothing can call.
// A function can be called when its name (the function's own, else that of
// the assignment holding it) is the entry point's binding or is read by an
// identifier anywhere in the document; a function without a name in
// statement position cannot. Reads the document only; linear in its size,
// no recursion.
int64_t ExecutedStatementCount(const UniversalASTDocument& document);

}  // namespace qm
