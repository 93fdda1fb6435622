// A copy of a semantic program that shares nothing its stages may write:
// every record the program holds by pointer (its universal AST document, the
// nodes' source spans, the types inside types, ...) is copied as well.
#pragma once

#include <memory>

#include "backend/model/program.h"

namespace qm {

// The copy of `program`, or null when it holds an older statement tree
// (`Body` with statements), which is not copied, or records nested deeper
// than the copy walks: a caller then reads the program again instead. The canonicaliser's graph is shared (no stage
// writes it).
std::shared_ptr<SemanticProgram> CopySemanticProgram(const SemanticProgram& program);

}  // namespace qm
