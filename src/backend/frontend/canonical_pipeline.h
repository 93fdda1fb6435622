// The one road from frontend facts to a validated canonical universal AST:
// the raw build, the enrichment, the evidence analysis and the fields it
// implies, the relation reset and the evidence relations, the structural
// closure, type inference, the semantic closure, the type table and the
// full validation; with the three fact materialisers the road owns.
#pragma once

#include <functional>

#include "backend/frontend/frontend_facts.h"
#include "backend/uast/document.h"
#include "support/error.h"
#include "support/result.h"

namespace qm {

// The two closures the pipeline calls in neighbouring stages, as a seam:
// the structural closure of the frontends (scope, binding, name, evaluation,
// control and def-use relations and each node's scope) and the semantic
// closure (validation, the relation checks and the closure summaries).
struct FrontendPipelineClosures {
  std::function<Error(UniversalASTDocument*)> StructuralClosure;
  std::function<Error(UniversalASTDocument*)> SemanticClosure;
  // True when SemanticClosure checks the whole document first and then
  // changes nothing that check reads (the system's own closure only adds
  // document extensions). The finished document is then not checked again:
  // the type table written in between is no part of the check, and a second
  // check of an unchanged document changes nothing and fails nothing.
  bool SemanticClosureChecksDocument = false;
};

// The system's own closures: appendFrontendStructuralClosure and
// ApplySemanticClosure.
FrontendPipelineClosures DefaultFrontendPipelineClosures();

// Runs the steps in order on a new document; each failure ends the run with
// no document and the step's prefix before the cause ("raw UAST
// materialization", "UAST enrichment", "UAST evidence", "UAST evidence
// fields", "frontend structural closure", "UAST type inference", "semantic
// closure", "UAST type derivation", "UAST normalization"); a node that does
// not decode while the evidence relations are mapped fails without prefix.
// The result keeps the frontend's "syntax.child" and "abi.graph" relations
// with the repair's syntax edges, then the evidence relations, then the
// structural closure's; the enrichment's relations are dropped, its fields
// kept. The facts are not changed. The first form runs the system's own
// closures (`DefaultFrontendPipelineClosures`).
Result<UniversalASTDocument> BuildCanonicalUniversalASTFromFrontendFacts(const FrontendSemanticFacts& facts);
Result<UniversalASTDocument> BuildCanonicalUniversalASTFromFrontendFacts(const FrontendSemanticFacts& facts,
                                                                         const FrontendPipelineClosures& closures);
// The same document, the facts' nodes and relations moved into it instead of
// copied (a frontend that has no further use for its facts keeps one copy
// of the program in memory, not two).
Result<UniversalASTDocument> BuildCanonicalUniversalASTFromFrontendFacts(FrontendSemanticFacts&& facts);

// The enrichment, in place: crosswalk fields, structural closure, operand
// facts, truth closure, automatic repair, control facts, type inference.
// The first error is returned unchanged.
Error EnrichUniversalAST(UniversalASTDocument& document, const FrontendPipelineClosures& closures);

// A "control.next" edge from each "block", "if", "while", "for" and
// "repeat" node (where the basis lets the node start one) to each of its
// syntax children, in syntax-edge order, never twice. Nodes that do not
// decode are skipped.
void materializeUniversalControlFacts(UniversalASTDocument& document);

// "data.operand" edges from each node to its children under the operand
// roles of its semantic kind, roles in order, children in ordinal order,
// never twice; nodes of structural kind Scope or ModuleDecl and nodes that do
// not decode are skipped; nothing when the children index cannot be built.
void materializeUniversalOperandFacts(UniversalASTDocument& document);

// Writes the fields an evidence record implies ("type_ref", "type_origin",
// "effects", "binding_refs", "operation", "ownership"), each only where the
// node's field mask lists it. Evidence row r belongs to the node at position
// r of `universalEvidenceOrder` (semantic id, then node id), so nodes with
// gaps, repeated, negative or absent semantic ids each read their own row.
// Errors: node decoding, JSON writer errors.
Error materializeUniversalEvidenceFields(UniversalASTDocument& document, const SemanticEvidence& evidence);

}  // namespace qm
