// The semantic JSON entry points: a program leaves and enters the system as
// its canonical universal AST (when it carries one) or as a semantic
// document. Both readers are strict: members unknown to their record are
// refused at every level, numbers in free-form members keep their source
// text, and exactly one JSON value is allowed.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "backend/model/program.h"
#include "backend/uast/semantic_document.h"
#include "support/result.h"

namespace qm {

// The semantic JSON of a program: its canonical UAST when it has one,
// otherwise its semantic document (whose writing installs the projected UAST
// into the program, so a second call gives the canonical UAST shape).
Result<std::string> MarshalSemanticJSON(SemanticProgram* program);

// The canonical JSON of the program's universal AST, after the full check.
// Fails with "semantic program has no universal AST" without one.
Result<std::string> MarshalUniversalASTJSON(SemanticProgram* program);

// Reads either shape: a non-empty "basis_sha256" member selects the UAST
// reader; anything else is read as one semantic document ("semantic document
// JSON: %w", "semantic document JSON: expected exactly one document").
Result<std::shared_ptr<SemanticProgram>> ParseSemanticJSON(std::string_view data);

// Reads one universal AST document ("universal AST JSON: %w", "universal AST
// JSON: expected exactly one document"), checks it (checkOutsideUniversalAST,
// then the full check), refuses a cycle of its
// syntax relations ("universal syntax cycle at node %d") and makes a program
// of it.
Result<std::shared_ptr<SemanticProgram>> ParseUniversalASTJSON(std::string_view data);

// Reads a semantic document back into a program, refusing every document the
// system would not write again unchanged (a universal AST it carries passes
// checkOutsideUniversalAST first).
Result<std::shared_ptr<SemanticProgram>> ParseSemanticDocument(const SemanticDocument& document);

}  // namespace qm
