/*
 * Turns facts into a raw document and a document back into facts. Towards a document, ids are
 * checked first, then header, nodes and relations are carried over, and type facts go into node
 * fields last, because they are placed by node id in the finished node list. One template serves
 * both builds, copying or moving by the constness of its argument. The way back clones nodes and
 * relations through JSON and derives the side lists from the clones.
 */
#include "backend/frontend/frontend_facts.h"

#include <algorithm>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>

#include "backend/uast/json_value_check.h"
#include "backend/uast/node_decode.h"
#include "backend/uast/node_reference.h"
#include "support/format.h"

namespace qm {

namespace {

template <class T>
std::shared_ptr<T> copyOf(const std::shared_ptr<T>& in) {
  return in ? std::make_shared<T>(*in) : nullptr;
}

// The header members shared by a document and a facts record: settings and
// shared records as they are, lists and maps as new ones (none when empty).
template <class To, class From>
void copyHeader(const From& in, To& out) {
  out.SchemaVersion = in.SchemaVersion;
  out.BasisSHA256 = in.BasisSHA256;
  out.SemanticDocumentSHA256 = in.SemanticDocumentSHA256;
  out.LanguageProfile = in.LanguageProfile;
  out.Projection = in.Projection;
  out.Evaluation = in.Evaluation;
  out.ValueModel = in.ValueModel;
  out.IndexBase = in.IndexBase;
  out.Types = in.Types;
  out.Origin = in.Origin;
  out.Contracts = in.Contracts;
  // SemanticFeatures and TypeRelations are shared pointers, so both sides point at one record
  // afterwards and a change made through one shows in the other, unlike `Surface` below.
  out.SemanticFeatures = in.SemanticFeatures;
  out.TypeGraph = in.TypeGraph;
  out.TypeRelations = in.TypeRelations;
  out.Evidence = in.Evidence;
  if (!in.LanguageFacet.empty()) out.LanguageFacet = matrixir::Vector(in.LanguageFacet.values());
  out.Dialects = in.Dialects;
  out.TypeTable = in.TypeTable;
  out.Metadata = in.Metadata;
  out.Extensions = in.Extensions;
  out.Surface = copyOf(in.Surface);
}

// Every value of a field or attribute map can be written as JSON.
Error checkValues(const JSONMap& values, int64_t id, std::string_view what) {
  for (const auto& [name, value] : values) {
    if (!validJSONValue(value)) return Errorf("%s %q of node %d is not valid JSON", what, name, id);
  }
  return {};
}

Result<json::Value> typeValue(const SemanticType& type) { return json::ToValue(type); }

}  // namespace

Error validateFrontendFactIDs(const FrontendSemanticFacts& facts) {
  std::unordered_set<int64_t> ids;
  ids.reserve(facts.Nodes.size());
  // The ids are all collected before a relation is looked at, so an edge may name a node that
  // stands later in the list. `insert` reports false for an id already present, which is how a
  // repeat is caught; 0 is a valid id.
  for (const UniversalASTNode& node : facts.Nodes) {
    if (node.ID < 0 || !ids.insert(node.ID).second) {
      return Errorf("frontend semantic facts have an invalid or duplicate node ID %d", node.ID);
    }
  }
  for (const FrontendRelationFact& relation : facts.Relations) {
    if (!ids.count(relation.From)) {
      return Errorf("frontend relation %q has unknown source node %d", relation.Kind, relation.From);
    }
    if (relation.To.Domain != "node") continue;
    std::optional<int64_t> target = parseNodeReferenceID(relation.To.ID);
    if (!target || !ids.count(*target)) {
      return Errorf("frontend relation %q has unknown target node %q", relation.Kind, relation.To.ID);
    }
  }
  return {};
}

namespace {

// The raw document of the facts; `Facts` const copies the nodes and
// relations, non-const moves them out (the facts' lists are emptied).
template <class Facts>
Result<UniversalASTDocument> buildRaw(Facts& facts) {
  constexpr bool kTake = !std::is_const_v<Facts>;
  if (facts.Nodes.empty()) return Error::New("frontend semantic facts contain no nodes");
  if (facts.LanguageProfile.empty()) return Error::New("frontend semantic facts have no language profile");
  QM_TRY(validateFrontendFactIDs(facts));

  UniversalASTDocument document;
  copyHeader(facts, document);
  // The copies hold parsed values already: copying them directly gives what
  // writing and reading them back would, once every value is known to write
  // as valid JSON.
  document.Nodes.reserve(facts.Nodes.size());
  for (auto& node : facts.Nodes) {
    // The checks read the node before it is moved. In the moving form an error from here on can
    // leave the facts partly emptied, so they must not be used again.
    QM_TRY(checkValues(node.Fields, node.ID, "field"));
    QM_TRY(checkValues(node.Attributes, node.ID, "attribute"));
    if constexpr (kTake) {
      document.Nodes.push_back(std::move(node));
    } else {
      document.Nodes.push_back(node);
    }
    UniversalASTNode& added = document.Nodes.back();
    // Copying a node copies only the pointer to its source span; a fresh span keeps later changes
    // to the document out of the facts.
    if (added.Source) added.Source = std::make_shared<SemanticSourceSpan>(*added.Source);
  }
  document.Relations.reserve(facts.Relations.size());
  for (auto& fact : facts.Relations) {
    for (const auto& [name, value] : fact.Attributes) {
      if (!validJSONValue(value)) {
        return Errorf("attribute %q of relation %q from node %d is not valid JSON", name, fact.Kind, fact.From);
      }
    }
    if constexpr (kTake) {
      document.Relations.push_back(
          {std::move(fact.Kind), fact.From, std::move(fact.To), std::move(fact.Attributes)});
    } else {
      document.Relations.push_back({fact.Kind, fact.From, fact.To, fact.Attributes});
    }
  }
  if constexpr (kTake) {
    // Swapping with an empty vector releases the storage at once, where `clear` would keep the
    // capacity during the rest of the build.
    std::vector<UniversalASTNode>().swap(facts.Nodes);
    std::vector<FrontendRelationFact>().swap(facts.Relations);
  }

  // Indexed from the document, since the facts' node list is empty after a move.
  std::unordered_map<int64_t, std::size_t> position;
  position.reserve(document.Nodes.size());
  for (std::size_t i = 0; i < document.Nodes.size(); ++i) position.emplace(document.Nodes[i].ID, i);
  for (const FrontendTypeFact& fact : facts.TypesFact) {
    auto it = position.find(fact.NodeID);
    // The id check does not cover type facts, so one for an unknown node is skipped rather than
    // failing the build. An empty or "unknown" kind leaves whatever type the node already carries;
    // of several usable facts for one node the last wins.
    if (it == position.end() || fact.Type.Kind.empty() || fact.Type.Kind == "unknown") continue;
    UniversalASTNode& node = document.Nodes[it->second];
    if (!node.Masks("type_ref")) continue;
    QM_TRY_ASSIGN(json::Value value, typeValue(fact.Type));
    node.Fields["type_ref"] = std::move(value);
    // Reached only past the "type_ref" check, so a node whose mask lists "type_origin" alone gets
    // neither field.
    if (node.Masks("type_origin")) node.Fields["type_origin"] = json::Value::String(fact.Type.TypeOrigin);
  }
  return document;
}

}  // namespace

Result<UniversalASTDocument> BuildRawUniversalASTFromFrontendFacts(const FrontendSemanticFacts& facts) {
  return buildRaw(facts);
}

Result<UniversalASTDocument> BuildRawUniversalASTFromFrontendFacts(FrontendSemanticFacts&& facts) {
  // `facts` has a name and is an lvalue here, so the template deduces the non-const type and takes
  // the moving branch.
  return buildRaw(facts);
}

Result<FrontendSemanticFacts> frontendSemanticFactsFromUniversalAST(
    const UniversalASTDocument* document, const std::map<std::string, json::Value>* languageFacts) {
  if (document == nullptr) return Error::New("frontend raw UAST is nil");
  FrontendSemanticFacts facts;
  copyHeader(*document, facts);
  if (languageFacts != nullptr) facts.LanguageFacts = *languageFacts;
  QM_TRY(cloneFrontendFactValue(document->Nodes, facts.Nodes));
  // Relations change type here: they are written as a JSON tree and read into fact relations by
  // member name.
  QM_TRY(cloneFrontendFactValue(document->Relations, facts.Relations));

  for (const UniversalASTNode& node : facts.Nodes) {
    if (node.Source) facts.Sources.push_back({node.ID, *node.Source});
    // The field map is ordered by name in byte order.
    for (const auto& [name, value] : node.Fields) facts.Fields.push_back({node.ID, name, value});
    universalDecodedCommon common;
    QM_TRY(decodeUniversalCommon(node, common));
    if (!common.Type.Kind.empty()) facts.TypesFact.push_back({node.ID, common.Type});
    if (!common.Name.empty()) facts.Symbols.push_back({node.ID, common.Name, common.Kind});
    // Only the node id and type are filled in; the function and value ids stay 0, which is also a
    // valid node id and must not be read as a link.
    if (common.Kind == "return") facts.Returns.push_back({node.ID, 0, 0, common.Type});
  }
  for (const FrontendRelationFact& relation : facts.Relations) {
    if (relation.Kind == "binding.declares" || relation.Kind == "binding.refers" || relation.Kind == "name.resolves") {
      facts.Bindings.push_back(relation);
    }
  }
  return facts;
}

}  // namespace qm
