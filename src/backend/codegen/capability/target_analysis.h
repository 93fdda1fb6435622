// Target analysis: whether a target can carry a UAST document at all, and
// how each thing the document uses reaches it.
//
// `AnalyzeTarget` (the projector's `Analyze`) checks the core preservation
// rule of the target, the capability check and the facet preservation
// check, then sorts every structural kind, relation kind and field name
// (through the capability matrix) and every semantic facet (through the
// preservation matrix) into direct, rewrite, helper, emulate, runtime or
// unsupported. `validateUASTTargetPreservation` is the facet preservation
// check the emission entry points also run.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "backend/codegen/capability/preservation_matrix.h"
#include "backend/codegen/capability/target_spec.h"
#include "backend/model/uast_document.h"
#include "support/error.h"

namespace qm {

// What a document uses; each list sorted ascending, free of repeats.
struct RequiredSemantics {
  std::vector<std::string> Structures;  // structural kinds of the nodes
  std::vector<std::string> Relations;   // relation kinds
  std::vector<std::string> Facets;      // semantic facets of the nodes
  std::vector<std::string> Fields;      // keys of the nodes' field maps (not the masks)
};

// Each list sorted ascending, free of repeats; names of all four kinds mix.
struct TargetCapabilityDecision {
  std::vector<std::string> Direct;
  std::vector<std::string> Rewrite;
  std::vector<std::string> Helper;
  std::vector<std::string> Emulate;
  std::vector<std::string> Runtime;
  std::vector<std::string> Unsupported;
};

struct TargetAnalysis {
  RequiredSemantics Required;
  TargetCapabilityDecision Decision;
  Error Failure;  // set when the analysis failed (both records then as described below)
};

RequiredSemantics RequiredSemanticsFromUAST(const UniversalASTDocument& document);

// The analysis of a document for a target profile (only `spec.ID` is read).
// On failure `Required` is empty and `Decision` is empty, except that its
// `Unsupported` holds "uast.core" after the core rule fails and the error
// text after the capability or preservation check fails. Messages:
// "missing universal AST", "UNSUPPORTED_TARGET_SEMANTICS: %s", and those of
// the two checks and the two matrices, unchanged.
TargetAnalysis AnalyzeTarget(const UniversalASTDocument* document, const TargetSpec& spec);

// "unknown target %q" for a target (normalised first) outside the
// preservation matrix; "target %q has no preservation path for UAST facets
// %v" when a facet of a node is not a matrix row or is "ERROR" for it. The
// target is quoted as given. A null document passes once the target is known.
Error validateUASTTargetPreservation(const UniversalASTDocument* document, std::string_view target);
// The same against a given matrix.
Error validateUASTTargetPreservationWith(const UASTTargetPreservationMatrix& matrix,
                                         const UniversalASTDocument* document, std::string_view target);

}  // namespace qm
