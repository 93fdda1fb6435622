// The structured member assignment: the member lines of an SE or SP text
// that carries no JSON payload become a universal AST document (when a
// "basis_sha256" member is present) or a semantic program document, member
// by member, by the JSON member tables of the records (QM_JSON_RECORD); the
// document then goes through the same checks as the semantic JSON readers.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "backend/model/program.h"
#include "backend/modules/sp_value.h"
#include "support/result.h"

namespace qm {

// Top-level members by key, visited in byte order of their keys; the first
// unknown key in that order fails with "unknown semantic field %q", the first
// failed assignment with "field %s: %w". Errors of the document checks are
// returned unchanged.
Result<std::shared_ptr<SemanticProgram>> parseStructuredSemanticDocument(const std::map<std::string, spValue>& members);

// The assignment of one member to a UAST document or a document's top level
// (exposed for tests): the same rules as above, no checks afterwards.
Error assignSPFields(UniversalASTDocument& target, const std::map<std::string, spValue>& members);

}  // namespace qm
