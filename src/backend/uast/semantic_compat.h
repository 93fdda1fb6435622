// A universal AST of projection "semantic_document.v1" read back into a
// semantic document, and the guards of the pair: a document may carry a
// universal AST only when reading it back gives the document again byte for
// byte and projecting that again gives the same AST byte for byte. Also the
// document digest and the deep copy of a document through its JSON form.
//
// The reader accepts trees only: a node met again while it is being read is
// a cycle ("universal syntax cycle at node %d"), one met again after it was
// read is refused ("universal syntax node %d has more than one parent"), and
// a tree deeper than kSemanticTreeDepthLimit is refused ("universal syntax
// tree deeper than %d levels").
#pragma once

#include <memory>
#include <string>

#include "backend/uast/document.h"
#include "backend/uast/semantic_document.h"
#include "support/result.h"

namespace qm {

// An independent copy through the plain JSON form (numbers in free-form
// members keep their text); without the universal AST unless asked.
Result<SemanticDocument> cloneSemanticDocumentValue(const SemanticDocument& document, bool includeUniversal);

// The lower-case hex SHA-256 of the plain JSON form without the universal AST.
std::string semanticDocumentDigest(const SemanticDocument& document);

// The plain JSON form (no reconciliation) without the universal AST.
Result<std::string> plainSemanticDocumentJSON(const SemanticDocument& document);

// Checks a document that carries a universal AST against it: read back,
// byte comparison ("universal AST compatibility projection differs from
// SemanticDocument at byte %d: %s != %s"), digest, then
// validateExecutableUniversalProjection.
Error validateUniversalASTCompatibility(const SemanticDocument& document);

// Reads the AST back and projects the result again; the two ASTs must write
// the same bytes ("universal AST contains semantics not preserved by the
// temporary legacy backend adapter").
Error validateExecutableUniversalProjection(const std::shared_ptr<UniversalASTDocument>& ast);

// "universal AST compatibility projection differs ..." style excerpts: the
// common prefix length p of a and b, and each side from max(0, p - 80) to
// min(length, p + 160).
struct TextDifference {
  std::size_t Prefix = 0;
  std::string Left;
  std::string Right;
};
TextDifference firstDifference(const std::string& a, const std::string& b);

}  // namespace qm
