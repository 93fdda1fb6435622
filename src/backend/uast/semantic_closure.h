// The semantic closure: the process-wide model of backend/semantic/
// semantic_closure.h built from the UAST basis, the construct forms of the
// frontends and the execution graph, the projected relation kinds and the
// embedded compiler evidence, and the closure stage of every canonical UAST
// pipeline, which checks a document's relations and stamps three extensions
// into it: "semantic_closure" (a summary of the model), "frontend_compiler_
// evidence" (the compiler evidence of the document's language) and, when the
// program names modules, "dependency_closure".
//
// The model is built at most once per process, on first use, safely when
// several callers ask at once; a failed build is never retried and its error
// is handed to every later caller. The closure stage reads only the model's
// record (counts and evidence rows), built once the same way without the
// matrices.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "backend/model/uast_document.h"
#include "backend/semantic/semantic_closure.h"
#include "support/error.h"

namespace qm {

// The canonical forms: every construct of the construct matrix except the
// empty name and "unknown", with every semantic kind of the direct-structure
// table; ascending by byte value, without repeats (57 names).
std::vector<std::string> semanticClosureForms();

// Whether an evidence feature shows a canonical form: both names pass through
// canonicalHarvestConstruct; equal results match, and so do the form families
// iteration (loop, range, iteration), module (import, module, include),
// function (closure, lambda, function), exception (try, exception) and
// concurrency (async, await, yield).
bool formEvidenceMatches(std::string_view form, std::string_view feature);

// Builds the model without its matrices (uncached): the labels, the relation
// patterns and kinds, the composition recipes and the evidence rows, as the
// full build has them. Errors as the full build's.
Error buildSemanticClosureRecord(SemanticClosureMatrix& out);

// Builds the model (uncached). Errors: the basis load and the evidence load,
// unchanged; `out` is then left empty.
Error buildSemanticClosureMatrices(SemanticClosureMatrix& out);

// The cached model (shared, read-only; empty after a failed build) and the
// kept build error.
std::pair<const SemanticClosureMatrix*, Error> SemanticClosureMatrices();

// How many times this process ran the build (0 or 1).
int semanticClosureMatricesBuildCount();

// Checks and stamps a document, in this order: a null document fails with
// "semantic closure: nil UAST"; the model's error and the error of
// validateUniversalASTDocument (which may complete the document in place)
// come back unchanged; a relation kind that is neither a concrete relation of
// the basis nor "syntax.child" fails with "semantic closure: unregistered
// relation %q", and a second relation with the same kind, source, target
// domain and target id (attributes aside) with "semantic closure: duplicate
// relation %s" (the key "kind:from:domain:id"). On any error the extensions
// are untouched. On success "semantic_closure" and "frontend_compiler_
// evidence" are set (replacing earlier values) and, when the origin names
// modules, "dependency_closure" with the sorted module list; without modules
// an earlier "dependency_closure" is kept as it is.
Error ApplySemanticClosure(UniversalASTDocument* document);

}  // namespace qm
