// Structured matrix facts: the semantic events of one source text (from the
// canonicaliser or the parse-node producer) turned into frontend facts: one
// UAST node per event, a root scope, a scope for every body of a control
// construct, the "syntax.child" relations that make them a tree, a source
// fact per event, a type fact per literal, and the facts header the
// canonical pipeline validates.
#pragma once

#include <string_view>
#include <vector>

#include "backend/frontend/canonical_pipeline.h"
#include "backend/frontend/frontend_facts.h"
#include "matrixir/semantic_events.h"
#include "support/error.h"

namespace qm {

// Fills `builder` from `events` (in source order). Node 0 is the root
// ("Scope", kind "block"), the node of an event is its id plus one, body
// scopes follow from the event count plus one. Events without a construct
// family never fail: an unmapped or incomplete construct becomes an
// "OperationExpr" node whose operator begins with "unsupported.". The
// field maps of events without a family receive the names filled in here
// ("name" of assignments and loops, "index_binding").
//
// Errors: the header document's ("no universal AST language projection for
// %q", basis load), "MISSING_PRODUCER_CLASS: %s" for a family no producer
// class has, "MISSING_STRUCTURED_FACT_DATA: %s/%s" (language, family) for a
// family event whose kind has no mapping, field-mask errors. After a failure
// the builder holds what was appended so far.
Error materializeStructuredMatrixFacts(std::string_view language, std::vector<matrixir::CanonicalSemanticEvent>& events,
                                       FrontendFactsBuilder& builder);

// The facts header of the matrix frontend: schema version, basis digest,
// language profile and facet vector of `header` (a new document for the
// language), projection "frontend_facts.v1", evaluation
// "eager_left_to_right", value model "tagged_dynamic_binary64", index base 1,
// the dynamic binary64 type contract, origin (language, entry "main") and
// metadata "frontend" = "matrix-structured-facts-v1".
void writeMatrixFactsHeader(const UniversalASTDocument& header, std::string_view language, FrontendSemanticFacts& facts);

// The construct a parse-node producer's structure kind names ("IfStmt" ->
// "if", "LoopStmt" -> "while", "BinaryExpr" -> "binary", "FunctionExpr" ->
// "function", "OperationExpr" -> "expression", ...); any other kind comes
// back unchanged.
std::string_view producerStructureConstruct(std::string_view structureKind);

}  // namespace qm
