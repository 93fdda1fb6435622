// The semantic program: the record every stage of a translation hands on,
// with its JSON member table (the object the batch driver writes under
// `semantic`). Its document view `Document` is in backend/uast/semantic_document.h,
// its R view `RSource` in backend/projection/rsource.h.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "backend/model/document.h"
#include "backend/model/program_settings.h"
#include "backend/model/uast_document.h"
#include "support/json.h"

namespace qm {

// The older statement tree (backend/model/statement.h).
struct BlockStmt;

namespace matrixir {
class Graph;
}

struct SemanticProgram : ProgramSettings {
  // Source spans stripped from the tree when the program was read from a
  // semantic document, and the encoded stripped tree; owned by the document
  // reader and writer. Never written.
  std::map<int64_t, SemanticSourceSpan> nodeSources;
  std::string sourceTree;
  // An R view left by a frontend; empty when there is none. Never written.
  std::string CompatibilityR;
  // The relation graph of canonical actions the canonicaliser built while
  // the frontend read the source; null when the canonicaliser did not read
  // it (or read another text than the source). Never written.
  std::shared_ptr<matrixir::Graph> CanonicalGraph;
  // The statement tree; null for a program that exists only as a universal AST.
  // Never written.
  std::shared_ptr<BlockStmt> Body;

  // (the ProgramSettings members are written here)
  std::shared_ptr<UniversalASTDocument> UniversalAST;
  std::string ContractSchema;
  std::vector<SemanticContract> ContractTable;
  std::vector<SemanticContractReference> ContractRefs;
  SemanticEvidence Evidence;
};

}  // namespace qm

QM_JSON_RECORD(qm::SemanticProgram,
               QM_PROGRAM_SETTINGS_FIELDS(qm::SemanticProgram, Never),
               QM_JSON_FIELD_OMIT(qm::SemanticProgram, UniversalAST, "universal_ast"),
               QM_JSON_FIELD_OMIT(qm::SemanticProgram, ContractSchema, "contract_schema"),
               QM_JSON_FIELD_OMIT(qm::SemanticProgram, ContractTable, "contract_table"),
               QM_JSON_FIELD_OMIT(qm::SemanticProgram, ContractRefs, "contract_refs"),
               QM_JSON_FIELD(qm::SemanticProgram, Evidence, "evidence"));
