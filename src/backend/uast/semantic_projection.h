// The semantic document written as a universal AST of projection
// "semantic_document.v1": one node per statement, expression, function
// parameter and omitted argument, numbered in pre-order from 0, tree edges
// as "syntax.child" relations (a subtree's relations before the one that
// attaches it), then the crosswalk fields, the evidence relations, the
// document digest and the structural closure; the result is read back and
// checked before it is returned. Seed facets come from
// defaultUniversalFacets (backend/uast/default_facets.h).
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "backend/uast/document.h"
#include "support/result.h"

namespace qm {

struct SemanticDocument;

// The projection of a document (never changed). Errors: the deep copy, the
// basis, adding a node, crosswalk fields, the structural closure, the read
// back, the final check. A tree deeper than kSemanticTreeDepthLimit fails
// with "semantic tree deeper than %d levels".
Result<UniversalASTDocument> ProjectSemanticDocumentToUniversal(const SemanticDocument& document);

// The function type of the function literal a statement binds: kind
// "function", origin "derived", the parameter types and the result(s) that
// the statement attribute "results" lists. Nothing when there is no
// function literal, a parameter type is unknown, or there is no result.
std::pair<SemanticType, bool> semanticFunctionTypeFromStatement(const SemanticStatement* statement);

}  // namespace qm
