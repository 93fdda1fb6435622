// Frontend facts: what every source-text frontend hands to the canonical
// pipeline (a document header, the UAST nodes, the relations between them
// and side lists of facts about the nodes), the small builder frontends fill
// it with, the raw universal AST built from it, and the reverse conversion
// of a document into facts.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "backend/model/uast_document.h"
#include "support/error.h"
#include "support/json.h"
#include "support/result.h"

namespace qm {

struct FrontendFieldFact {
  int64_t NodeID = 0;
  std::string Name;
  json::Value Value;
};

struct FrontendSourceFact {
  int64_t NodeID = 0;
  SemanticSourceSpan Span;
};

struct FrontendTypeFact {
  int64_t NodeID = 0;
  SemanticType Type;
};

struct FrontendSymbolFact {
  int64_t NodeID = 0;
  std::string Name;
  std::string Kind;
};

struct FrontendReturnFact {
  int64_t ReturnNodeID = 0;
  int64_t FunctionNodeID = 0;
  int64_t ValueNodeID = 0;
  SemanticType Type;
};

// A relation between nodes. Only Kind, From, To and Attributes reach a
// document: the role and ordinal of a "syntax.child" edge must also be in
// its attributes ("role", "ordinal"); Role, Ordinal and EvidenceRef are the
// producer's own bookkeeping.
struct FrontendRelationFact {
  std::string Kind;
  int64_t From = 0;
  UniversalASTReference To;
  std::string Role;
  int64_t Ordinal = 0;
  int64_t EvidenceRef = 0;
  JSONMap Attributes;
};

struct FrontendSemanticFacts {
  int64_t SchemaVersion = 0;
  std::string BasisSHA256;
  std::string SemanticDocumentSHA256;
  std::string LanguageProfile;
  matrixir::Vector LanguageFacet;
  std::string Projection;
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
  std::vector<SemanticTypeDefinition> TypeTable;
  matrixir::SparseMatrix TypeGraph;
  std::shared_ptr<SemanticTypeRelations> TypeRelations;
  std::shared_ptr<UniversalASTSurface> Surface;
  std::vector<UniversalASTNode> Nodes;
  std::vector<FrontendFieldFact> Fields;
  std::vector<FrontendSourceFact> Sources;
  std::vector<FrontendTypeFact> TypesFact;
  std::vector<FrontendSymbolFact> Symbols;
  std::vector<FrontendRelationFact> Bindings;
  std::vector<FrontendRelationFact> Relations;
  std::vector<FrontendReturnFact> Returns;
  SemanticEvidence Evidence;
  // Language-specific facts, keyed by the language name and a suffix such as
  // ".typed_event_count".
  std::map<std::string, json::Value> LanguageFacts;
};

// Holds one facts record; frontends fill the header members of `Facts`
// directly and append to its lists.
class FrontendFactsBuilder {
 public:
  FrontendSemanticFacts Facts;
  void AddNode(UniversalASTNode node) { Facts.Nodes.push_back(std::move(node)); }
  void AddSource(FrontendSourceFact source) { Facts.Sources.push_back(std::move(source)); }
  void AddRole(FrontendRelationFact relation) { Facts.Relations.push_back(std::move(relation)); }
  void AddRelation(FrontendRelationFact relation) { Facts.Relations.push_back(std::move(relation)); }
};

// Deep copy through the JSON writer and reader (members matched by name
// without regard to case): `out` becomes `in` written and read back, every
// raw value compacted. The writer's or the reader's error is returned. The
// written value is built as a tree, never as text.
template <class In, class Out>
Error cloneFrontendFactValue(const In& in, Out& out) {
  QM_TRY_ASSIGN(json::Value value, json::ToValue(in));
  out = Out{};
  return json::Decode(value, out, json::DecodeMode::Lenient);
}

// The identifier checks of the raw build: node ids unique and not negative
// ("frontend semantic facts have an invalid or duplicate node ID %d"),
// relation sources ("frontend relation %q has unknown source node %d") and
// node targets ("frontend relation %q has unknown target node %q") naming
// nodes. Other target domains and the side lists are not checked.
Error validateFrontendFactIDs(const FrontendSemanticFacts& facts);

// The raw universal AST of the facts: the header copied, nodes and relations
// deep-copied (a relation keeps kind, source, target and attributes), the
// type facts written into the nodes' "type_ref" and "type_origin" fields
// where their masks list them. Not validated. Errors: "frontend semantic
// facts contain no nodes", "frontend semantic facts have no language
// profile", the identifier checks, "field %q of node %d is not valid JSON"
// (likewise "attribute"), "attribute %q of relation %q from node %d is not
// valid JSON". The facts are not changed.
Result<UniversalASTDocument> BuildRawUniversalASTFromFrontendFacts(const FrontendSemanticFacts& facts);
// The same document, the nodes and relations moved out of the facts (their
// lists are left empty) instead of copied.
Result<UniversalASTDocument> BuildRawUniversalASTFromFrontendFacts(FrontendSemanticFacts&& facts);

// The facts of a document: header, nodes and relations copied, and the side
// lists (sources, fields in byte order of their names, types, symbols,
// returns, bindings) derived from them. `languageFacts` (may be null) is
// copied into LanguageFacts. Errors: "frontend raw UAST is nil", copy
// errors, a node whose common fields do not decode; on error the facts are
// empty. The document is not changed.
Result<FrontendSemanticFacts> frontendSemanticFactsFromUniversalAST(
    const UniversalASTDocument* document, const std::map<std::string, json::Value>* languageFacts = nullptr);

}  // namespace qm

QM_JSON_RECORD(qm::FrontendRelationFact,
               QM_JSON_FIELD(qm::FrontendRelationFact, Kind, "Kind"),
               QM_JSON_FIELD(qm::FrontendRelationFact, From, "From"),
               QM_JSON_FIELD(qm::FrontendRelationFact, To, "To"),
               QM_JSON_FIELD(qm::FrontendRelationFact, Role, "Role"),
               QM_JSON_FIELD(qm::FrontendRelationFact, Ordinal, "Ordinal"),
               QM_JSON_FIELD(qm::FrontendRelationFact, EvidenceRef, "EvidenceRef"),
               QM_JSON_FIELD_OMIT(qm::FrontendRelationFact, Attributes, "Attributes"));
