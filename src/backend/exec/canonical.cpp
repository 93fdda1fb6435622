/*
 * Hands back a pointer to the document the program already owns, never a copy, so whatever the
 * closures add or remove here is what later readers of the program see. Documents that need no
 * completion come back untouched.
 */
#include "backend/exec/canonical.h"

#include "backend/exec/fragment_removal.h"
#include "backend/uast/semantic_closure.h"
#include "backend/uast/structural_closure.h"

namespace qm {

namespace {

std::string metadataOf(const UniversalASTDocument& document, const char* key) {
  auto it = document.Metadata.find(key);
  return it == document.Metadata.end() ? std::string() : it->second;
}

}  // namespace

Result<UniversalASTDocument*> canonicalUniversalAST(SemanticProgram* program) {
  if (program == nullptr) return Error::New("missing semantic program");
  if (!program->UniversalAST) return Error::New("semantic program has no canonical UniversalASTDocument");
  UniversalASTDocument* document = program->UniversalAST.get();
  if (document->Projection != "semantic_document.v1" && document->Projection != "frontend_facts.v1") return document;
  if (metadataOf(*document, "frontend_route") == "CANONICALIZE_ONLY" && document->Surface) return document;
  // The merge label alone is not enough: with an empty list of inputs the document still goes
  // through the closures below.
  if (metadataOf(*document, "graph_merge") == "uast-disjoint-namespace-v1" &&
      !metadataOf(*document, "graph_merge_inputs").empty()) {
    return document;
  }
  QM_TRY(appendFrontendStructuralClosure(document));
  removeDuplicateFunctionRootFragments(document);
  QM_TRY(ApplySemanticClosure(document));
  return document;
}

}  // namespace qm
