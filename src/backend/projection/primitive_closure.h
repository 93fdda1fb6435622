// The primitive closure of a universal AST before lowered emission: every
// call of a derived primitive with a verified rewrite (DOUBLE, AVERAGE2,
// MEAN, ALL, RMS) is rewritten into primitive operations by the verified
// fixed point, one proven step at a time, and the document is stamped with
// what was done ("primitive.closure" "generated", "primitive.closure.target",
// "primitive.closure.count") and how each operation it uses resolves against
// the repository tables ("primitive.resolution." + the operation id:
// "EXISTING_28_MAP" or "GENERATED_RECIPE").
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backend/lowering/primitive_compiler.h"
#include "backend/uast/document.h"
#include "support/error.h"

namespace qm {

struct PrimitiveClosureOutcome {
  // The closed document; none when the closure stopped before it.
  std::optional<UniversalASTDocument> Document;
  // The recipe id of every applied rewrite, in order.
  std::vector<std::string> Applied;
  // Set with a document and the applied list when only the last validation
  // failed.
  Error Err;
};

// The closure over the system's compiled recipes. The caller's document is
// worked on only when it is a linked graph (metadata "graph_merge"
// "uast-disjoint-namespace-v1", or "frontend" "semantic-uast-graph-merge-v1"
// with "source" "uast-graph") that needs no rewrite: it is then stamped in
// place. Every other document is closed in a copy. The fixed point's bound is
// the working document's node count plus one.
PrimitiveClosureOutcome ApplyPrimitiveClosure(UniversalASTDocument* document, std::string_view target);

// The same over a given compiler report.
PrimitiveClosureOutcome applyPrimitiveClosureWith(const PrimitiveCompilerReport& report,
                                                  UniversalASTDocument* document, std::string_view target);

}  // namespace qm
