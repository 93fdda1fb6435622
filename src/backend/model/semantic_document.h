// The semantic document: the JSON document of a program that carries no
// universal AST (schema "zendro.semantic-program", version 1).
//
// `SemanticDocumentWire` holds the members and their table. The document
// itself (`SemanticDocument`, backend/uast/semantic_document.h) is written
// through the UAST reconciliation and read as its wire form.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "backend/model/document.h"
#include "backend/model/program_settings.h"
#include "backend/model/uast_document.h"
#include "support/json.h"

namespace qm {

inline constexpr std::string_view kSemanticDocumentSchema = "zendro.semantic-program";
inline constexpr int64_t kSemanticDocumentSchemaVersion = 1;

struct SemanticDocumentWire : ProgramSettings {
  // Special members compiled once, in the area's .cpp, not in every user.
  SemanticDocumentWire();
  SemanticDocumentWire(const SemanticDocumentWire&);
  SemanticDocumentWire(SemanticDocumentWire&&) noexcept;
  SemanticDocumentWire& operator=(const SemanticDocumentWire&);
  SemanticDocumentWire& operator=(SemanticDocumentWire&&) noexcept;
  ~SemanticDocumentWire();

  int64_t SchemaVersion = 0;
  std::string Schema;
  std::string ContractSchema;
  // (the ProgramSettings members are written here)
  std::shared_ptr<UniversalASTDocument> UniversalAST;
  std::vector<SemanticTypeDefinition> TypeTable;
  matrixir::SparseMatrix TypeGraph;
  std::shared_ptr<SemanticTypeRelations> TypeRelations;
  std::vector<SemanticContract> ContractTable;
  std::vector<SemanticContractReference> ContractRefs;
  SemanticStatement Root;  // always of kind "block"
  SemanticEvidence Evidence;
};

// True for schema version 1 and schema "zendro.semantic-program".
bool IsStandardSemanticDocument(const SemanticDocumentWire& document);

}  // namespace qm

QM_JSON_RECORD(qm::SemanticDocumentWire,
               QM_JSON_FIELD(qm::SemanticDocumentWire, SchemaVersion, "schema_version"),
               QM_JSON_FIELD(qm::SemanticDocumentWire, Schema, "schema"),
               QM_JSON_FIELD_OMIT(qm::SemanticDocumentWire, ContractSchema, "contract_schema"),
               QM_PROGRAM_SETTINGS_FIELDS(qm::SemanticDocumentWire, Never),
               QM_JSON_FIELD_OMIT(qm::SemanticDocumentWire, UniversalAST, "universal_ast"),
               QM_JSON_FIELD_OMIT(qm::SemanticDocumentWire, TypeTable, "type_table"),
               QM_JSON_FIELD(qm::SemanticDocumentWire, TypeGraph, "type_graph"),
               QM_JSON_FIELD_OMIT(qm::SemanticDocumentWire, TypeRelations, "type_relations"),
               QM_JSON_FIELD_OMIT(qm::SemanticDocumentWire, ContractTable, "contract_table"),
               QM_JSON_FIELD_OMIT(qm::SemanticDocumentWire, ContractRefs, "contract_refs"),
               QM_JSON_FIELD(qm::SemanticDocumentWire, Root, "root"),
               QM_JSON_FIELD(qm::SemanticDocumentWire, Evidence, "evidence"));

// The readers and writers of these records are compiled in semantic_document.cpp.
QM_JSON_EXTERN(qm::SemanticDocumentWire);
