// The work that depends on a document's content alone, done once per
// content: the full validation of a program's universal AST and the
// execution graph of a document. The translation ladder asks both of one
// program for every rung and every intermediate language; the memo answers
// from the first answer for as long as the document is, byte for byte in its
// JSON fingerprint (`json::Writer::Fingerprint`), what it was when that
// answer was given (a document changed in
// between is checked and indexed again). Only successes are kept, and only
// for documents of at most 20,000 nodes. Each thread keeps its own sixteen
// entries; a new one replaces the one least recently used. Forms are kept
// and compared by the SHA-256 of the fingerprint.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "backend/exec/execution_graph.h"
#include "backend/uast/document.h"
#include "support/error.h"
#include "support/result.h"

namespace qm {

// Runs `validate` unless `document` passed the check named `check` before
// and has not changed since; `validate` may complete the document in place,
// and the memo keeps the completed form. A null document always runs
// `validate`.
Error validateOnce(UniversalASTDocument* document, std::string_view check, const std::function<Error()>& validate);

// The form a document had when a check of the memo passed it: a caller that
// changes nothing of the document before it asks for the graph hands it on,
// and the graph's entry is found without writing the document's form again.
struct CheckedDocumentForm {
  const UniversalASTDocument* document = nullptr;
  const UniversalASTNode* nodes = nullptr;
  size_t count = 0;
  std::string digest;  // empty: not known
};

// As `validateOnce`; on success `checked` holds the document's form as the
// check left it.
Error validateOnce(UniversalASTDocument* document, std::string_view check, const std::function<Error()>& validate,
                   CheckedDocumentForm& checked);

// As `validateOnce`, for a check whose last step is the execution graph:
// after `validate` passes, the graph is built (or found) when `wants_graph`
// asks for it of the document as `validate` left it, and the check is kept
// under the document's form after the graph, made once for both entries. A
// graph that cannot be built fails the check. A null document runs
// `validate` alone.
Error validateOnceThenGraph(UniversalASTDocument* document, std::string_view check,
                            const std::function<Error()>& validate,
                            const std::function<bool(const UniversalASTDocument&)>& wants_graph);

// The execution graph of `document` (`newUASTExecutionGraph` with the
// system's services), built once while the document and its node list stay
// as they were.
Result<std::shared_ptr<const uastExecutionGraph>> sharedExecutionGraph(UniversalASTDocument* document);

// As `sharedExecutionGraph`, for a document left unchanged since the check
// that gave `checked` (the form is used only for that same document and
// node list).
Result<std::shared_ptr<const uastExecutionGraph>> sharedExecutionGraph(UniversalASTDocument* document,
                                                                       const CheckedDocumentForm& checked);

}  // namespace qm
