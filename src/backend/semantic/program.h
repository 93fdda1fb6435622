// The semantic program: the record every stage of a translation hands on,
// with its JSON member table (the object the batch driver writes under
// `semantic`), the document view (`Document`) and the R view (`RSource`).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "backend/semantic/document.h"
#include "backend/semantic/semantic_document.h"
#include "backend/uast/document.h"
#include "support/json.h"
#include "support/result.h"

namespace qm {

// The older statement tree (backend/semantic/statement.h).
struct BlockStmt;

struct SemanticProgram {
  // Source spans stripped from the tree when the program was read from a
  // semantic document, and the encoded stripped tree; owned by the document
  // reader and writer. Never written.
  std::map<int64_t, SemanticSourceSpan> nodeSources;
  std::string sourceTree;
  // An R view left by a frontend; empty when there is none. Never written.
  std::string CompatibilityR;
  // The statement tree; null for a program that exists only as a universal AST.
  // Never written.
  std::shared_ptr<BlockStmt> Body;

  std::string Evaluation;
  std::string ValueModel;
  int64_t IndexBase = 0;
  SemanticTypeContract Types;
  SemanticOrigin Origin;
  std::map<std::string, std::string> Metadata;
  JSONMap Extensions;
  SemanticContracts Contracts;
  std::vector<SemanticDialect> Dialects;
  std::shared_ptr<SemanticFeatureModel> SemanticFeatures;
  std::shared_ptr<UniversalASTDocument> UniversalAST;
  std::string ContractSchema;
  std::vector<SemanticContract> ContractTable;
  std::vector<SemanticContractReference> ContractRefs;
  SemanticEvidence Evidence;
};

// The program's semantic document. With a universal AST, the compatibility
// view derived from it; without one, the document built from the statement
// tree (which installs the projected universal AST into the program).
// A null program gives "missing semantic program".
Result<SemanticDocument> Document(SemanticProgram* program);

// The R view of the program's canonical universal AST; on failure no text.
Result<std::string> RSource(SemanticProgram* program, bool enforce);

}  // namespace qm

QM_JSON_RECORD(qm::SemanticProgram,
               QM_JSON_FIELD(qm::SemanticProgram, Evaluation, "evaluation"),
               QM_JSON_FIELD(qm::SemanticProgram, ValueModel, "value_model"),
               QM_JSON_FIELD(qm::SemanticProgram, IndexBase, "index_base"),
               QM_JSON_FIELD(qm::SemanticProgram, Types, "type_contract"),
               QM_JSON_FIELD(qm::SemanticProgram, Origin, "origin"),
               QM_JSON_FIELD_OMIT(qm::SemanticProgram, Metadata, "metadata"),
               QM_JSON_FIELD_OMIT(qm::SemanticProgram, Extensions, "extensions"),
               QM_JSON_FIELD(qm::SemanticProgram, Contracts, "contracts"),
               QM_JSON_FIELD_OMIT(qm::SemanticProgram, Dialects, "dialects"),
               QM_JSON_FIELD_OMIT(qm::SemanticProgram, SemanticFeatures, "semantic_features"),
               QM_JSON_FIELD_OMIT(qm::SemanticProgram, UniversalAST, "universal_ast"),
               QM_JSON_FIELD_OMIT(qm::SemanticProgram, ContractSchema, "contract_schema"),
               QM_JSON_FIELD_OMIT(qm::SemanticProgram, ContractTable, "contract_table"),
               QM_JSON_FIELD_OMIT(qm::SemanticProgram, ContractRefs, "contract_refs"),
               QM_JSON_FIELD(qm::SemanticProgram, Evidence, "evidence"));
