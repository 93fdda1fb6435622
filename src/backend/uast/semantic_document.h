// The semantic document of a program: its wire form (backend/model) written
// through json::Marshal or MarshalSemanticDocument on a copy whose universal
// AST is first reconciled when the document is a standard one; reading goes
// straight to the wire form. `Document` builds the document of a program.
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
// view derived from it (documentFromCanonicalUniversalAST). Without one, the
// document built from the statement tree: converted, numbered, decorated
// from the evidence, spans restored, type table and relations derived,
// feature profile checked, projected into its compatibility universal AST,
// and the signature contracts and call resolutions checked. Only when all of
// that succeeds does the program take the projected universal AST and the
// tree and settings read back from the document; a failing call leaves the
// program unchanged. A null program gives "missing semantic program".
Result<SemanticDocument> Document(SemanticProgram* program);

// The compatibility view of a program that carries a universal AST; on
// success the program takes the statement tree and settings of the view.
Result<SemanticDocument> documentFromCanonicalUniversalAST(SemanticProgram* program);

// Installs the document's tree and settings into the program (the contract
// table and universal AST are left alone). A root that does not convert to a
// block leaves the program without a statement tree and otherwise unchanged.
void installLegacyProgramView(SemanticProgram* program, const SemanticDocument& document);

// The execution-contract check of a canonical universal AST belongs to the
// execution area, which builds on this one; it installs the check once at
// start-up. Until then the check answers "universal execution contract check
// is not available".
using UniversalExecutionContractCheck = Error (*)(const UniversalASTDocument*);
void SetUniversalExecutionContractCheck(UniversalExecutionContractCheck check);
Error validateUniversalExecutionContractsSeam(const UniversalASTDocument* document);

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
