// The semantic document of a program: its wire form (backend/model) written
// through json::Marshal or MarshalSemanticDocument on a copy whose universal
// AST is first reconciled when the document is a standard one; reading goes
// straight to the wire form.
#pragma once

#include <string>

#include "backend/model/program.h"
#include "backend/model/semantic_document.h"
#include "support/json.h"
#include "support/result.h"

namespace qm {

struct SemanticDocument : SemanticDocumentWire {};

// The document writer: on a copy, reconciles the universal AST of a standard
// document (an error there is returned and nothing is written), then writes
// the wire form compactly. Other schemas or versions are written as they are.
Result<std::string> MarshalSemanticDocument(const SemanticDocument& document);

// The program's semantic document. With a universal AST, the compatibility
// view derived from it; without one, the document built from the statement
// tree (which installs the projected universal AST into the program).
// A null program gives "missing semantic program".
Result<SemanticDocument> Document(SemanticProgram* program);

}  // namespace qm

// A SemanticDocument is written through the writer above (reconciling first)
// and read as its wire form.
template <>
struct qm::json::Codec<qm::SemanticDocument, void> {
  static void Write(Writer& w, const qm::SemanticDocument& document);
  static Error Read(const Value& v, qm::SemanticDocument& out, DecodeMode mode, std::string_view path) {
    return Decode(v, static_cast<qm::SemanticDocumentWire&>(out), mode, path);
  }
  static bool Empty(const qm::SemanticDocument&) { return false; }
};
