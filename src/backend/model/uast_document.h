// The universal AST document records: a flat list of typed nodes and typed
// relations with the program-level settings it shares with the semantic
// document, its contract table and optionally the source text, with their
// JSON member tables. The checks and conversions are in backend/uast.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "backend/model/document.h"
#include "backend/model/program_settings.h"
#include "support/json.h"

namespace qm {

// The target of a relation: a node ("node", decimal id) or another domain.
struct UniversalASTReference {
  // Selects the number space ID belongs to. A merge renumbers only "node", "scope" and "binding";
  // a target in another domain keeps its ID text unchanged.
  std::string Domain;
  // In those three domains a merge reads the decimal integer at the start of this text and writes
  // the new number back as text.
  std::string ID;
};

// Relations and contract references name a node by its ID, not by its place in the list. A merge
// gives the module's nodes new IDs past the program's largest: if that is 9, the first module node
// copied becomes 10, and the relations naming its old ID are rewritten to match.
struct UniversalASTNode {
  // A merge also stores this number under "id" in Fields, so code that renumbers a node has to set
  // both.
  int64_t ID = 0;
  std::string StructuralKind;
  std::vector<std::string> SemanticFacets;
  std::vector<std::string> FieldMask;
  // Numbered references take two forms here: plain integers under "scope_id" and "binding_refs",
  // and {"domain", "id"} objects nested at any depth in other values. Renumbering has to cover
  // both.
  JSONMap Fields;  // field name -> raw JSON value
  // Copying a node copies only the pointer, so the copies share one span object and a change made
  // through one shows in the other.
  std::shared_ptr<SemanticSourceSpan> Source;
  JSONMap Attributes;

  // Whether the field mask names `field`.
  bool Masks(std::string_view field) const {
    // The comparison is exact and case-sensitive; an empty mask names no field.
    for (const std::string& f : FieldMask) {
      if (f == field) return true;
    }
    return false;
  }
};

// From has to be the ID of a node in the same document, or a merge fails. A "syntax.child"
// relation carries its child's "role" and "ordinal" in Attributes.
struct UniversalASTRelation {
  std::string Kind;
  int64_t From = 0;
  UniversalASTReference To;
  JSONMap Attributes;
};

// The source text carried inside a document.
struct UniversalASTSurface {
  std::string Language;
  std::string Encoding;
  std::string SHA256;
  int64_t ByteLength = 0;
  std::string BytesBase64;
  std::string BytesGzipBase64;
};

struct UniversalASTDocument : ProgramSettings {
  // Special members compiled once, in the area's .cpp, not in every user.
  UniversalASTDocument();
  UniversalASTDocument(const UniversalASTDocument&);
  UniversalASTDocument(UniversalASTDocument&&) noexcept;
  UniversalASTDocument& operator=(const UniversalASTDocument&);
  UniversalASTDocument& operator=(UniversalASTDocument&&) noexcept;
  ~UniversalASTDocument();

  int64_t SchemaVersion = 0;
  // Two documents with different non-empty schemas cannot be merged; an empty one takes the
  // other's.
  std::string ContractSchema;
  std::string BasisSHA256;
  std::string LanguageProfile;
  matrixir::Vector LanguageFacet;
  std::string Projection;
  // Filled with 64 zeros while a merged document is finalized, then replaced by the digest. It is
  // cleared when Projection is not "semantic_document.v1" or the conversion to a semantic document
  // fails.
  std::string SemanticDocumentSHA256;
  // (the ProgramSettings members are written here)
  std::vector<SemanticTypeDefinition> TypeTable;
  matrixir::SparseMatrix TypeGraph;
  std::shared_ptr<SemanticTypeRelations> TypeRelations;
  // Holds only a default value while Metadata has "derived.evidence" set to "lazy";
  // deriveLazyModuleEvidence fills it and removes that entry.
  SemanticEvidence Evidence;
  // Each contract's ID must equal its index, and no two may share a hash; a merge rejects a
  // destination table that breaks either rule.
  std::vector<SemanticContract> ContractTable;
  std::vector<SemanticContractReference> ContractRefs;
  std::shared_ptr<UniversalASTSurface> Surface;
  // The first node is the root. Merging relies on this and refuses an empty list.
  std::vector<UniversalASTNode> Nodes;
  std::vector<UniversalASTRelation> Relations;
};

}  // namespace qm

// The quoted names are the stored JSON keys, so a C++ member can be renamed freely as long as its
// string stays the same.
QM_JSON_RECORD(qm::UniversalASTReference,
               QM_JSON_FIELD(qm::UniversalASTReference, Domain, "domain"),
               QM_JSON_FIELD(qm::UniversalASTReference, ID, "id"));

QM_JSON_RECORD(qm::UniversalASTNode,
               QM_JSON_FIELD(qm::UniversalASTNode, ID, "id"),
               QM_JSON_FIELD(qm::UniversalASTNode, StructuralKind, "structural_kind"),
               QM_JSON_FIELD_OMIT(qm::UniversalASTNode, SemanticFacets, "semantic_facets"),
               QM_JSON_FIELD_NULL(qm::UniversalASTNode, FieldMask, "field_mask"),
               QM_JSON_FIELD_OMIT(qm::UniversalASTNode, Fields, "fields"),
               QM_JSON_FIELD_OMIT(qm::UniversalASTNode, Source, "source_span"),
               QM_JSON_FIELD_OMIT(qm::UniversalASTNode, Attributes, "attributes"));

QM_JSON_RECORD(qm::UniversalASTRelation,
               QM_JSON_FIELD(qm::UniversalASTRelation, Kind, "kind"),
               QM_JSON_FIELD(qm::UniversalASTRelation, From, "from"),
               QM_JSON_FIELD(qm::UniversalASTRelation, To, "to"),
               QM_JSON_FIELD_OMIT(qm::UniversalASTRelation, Attributes, "attributes"));

QM_JSON_RECORD(qm::UniversalASTSurface,
               QM_JSON_FIELD(qm::UniversalASTSurface, Language, "language"),
               QM_JSON_FIELD(qm::UniversalASTSurface, Encoding, "encoding"),
               QM_JSON_FIELD(qm::UniversalASTSurface, SHA256, "sha256"),
               QM_JSON_FIELD(qm::UniversalASTSurface, ByteLength, "byte_length"),
               QM_JSON_FIELD(qm::UniversalASTSurface, BytesBase64, "bytes_base64"),
               QM_JSON_FIELD_OMIT(qm::UniversalASTSurface, BytesGzipBase64, "bytes_gzip_base64"));

QM_JSON_RECORD(qm::UniversalASTDocument,
               QM_JSON_FIELD(qm::UniversalASTDocument, SchemaVersion, "schema_version"),
               QM_JSON_FIELD_OMIT(qm::UniversalASTDocument, ContractSchema, "contract_schema"),
               QM_JSON_FIELD(qm::UniversalASTDocument, BasisSHA256, "basis_sha256"),
               QM_JSON_FIELD(qm::UniversalASTDocument, LanguageProfile, "language_profile"),
               QM_JSON_FIELD(qm::UniversalASTDocument, LanguageFacet, "language_facet"),
               QM_JSON_FIELD_OMIT(qm::UniversalASTDocument, Projection, "projection"),
               QM_JSON_FIELD_OMIT(qm::UniversalASTDocument, SemanticDocumentSHA256, "semantic_document_sha256"),
               QM_PROGRAM_SETTINGS_FIELDS(qm::UniversalASTDocument, Empty),
               QM_JSON_FIELD_OMIT(qm::UniversalASTDocument, TypeTable, "type_table"),
               QM_JSON_FIELD(qm::UniversalASTDocument, TypeGraph, "type_graph"),
               QM_JSON_FIELD_OMIT(qm::UniversalASTDocument, TypeRelations, "type_relations"),
               QM_JSON_FIELD(qm::UniversalASTDocument, Evidence, "evidence"),
               QM_JSON_FIELD_OMIT(qm::UniversalASTDocument, ContractTable, "contract_table"),
               QM_JSON_FIELD_OMIT(qm::UniversalASTDocument, ContractRefs, "contract_refs"),
               QM_JSON_FIELD_OMIT(qm::UniversalASTDocument, Surface, "surface"),
               QM_JSON_FIELD_NULL(qm::UniversalASTDocument, Nodes, "nodes"),
               QM_JSON_FIELD_NULL(qm::UniversalASTDocument, Relations, "relations"));

// The readers and writers of these records are compiled in semantic_document.cpp.
QM_JSON_EXTERN(qm::UniversalASTReference);
QM_JSON_EXTERN(qm::UniversalASTNode);
QM_JSON_EXTERN(qm::UniversalASTRelation);
QM_JSON_EXTERN(qm::UniversalASTSurface);
QM_JSON_EXTERN(qm::UniversalASTDocument);
