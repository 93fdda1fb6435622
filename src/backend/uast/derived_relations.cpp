/*
 * Adds relations that follow from semantic evidence, node records and relations already present.
 * Both `appendUniversalEvidenceRelations` overloads run the same routine and differ in whether
 * node summaries are decoded on demand or supplied. Its relations pass through one
 * `RelationAdder`, which checks them against the basis and against those already in the document.
 * Operand and callee relations are read from the nodes' "operands" and "callee" fields, so the
 * crosswalk fields must be written first. `ApplyUniversalTruthClosure` is a separate pass over
 * syntax relations that checks for duplicates but does not consult the basis.
 */
#include "backend/uast/derived_relations.h"

#include <array>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "backend/uast/basis_index.h"
#include "backend/uast/crosswalk.h"
#include "backend/uast/node_decode.h"

namespace qm {

namespace {

// The identity of a relation for "never added twice".
std::string relationKey(std::string_view kind, int64_t from, std::string_view domain, std::string_view id) {
  // The zero bytes keep neighbouring parts apart: without them domain "node" with id "12" and
  // domain "node1" with id "2" would give the same key. The 24 spare bytes cover the three
  // separators and the 20 characters of the longest 64-bit number.
  std::string key;
  key.reserve(kind.size() + domain.size() + id.size() + 24);
  key.append(kind);
  key.push_back('\0');
  key.append(std::to_string(from));
  key.push_back('\0');
  key.append(domain);
  key.push_back('\0');
  key.append(id);
  return key;
}

// Adds derived relations to one document: looks sources up by id, tests
// applicability once per node, and remembers every relation present.
class RelationAdder {
 public:
  // Takes a snapshot of node positions and existing relations. Nodes must not be added, removed or
  // reordered while the adder is in use, since positions and cached labels go by index. If two
  // nodes share an id, the first one answers for it.
  explicit RelationAdder(UniversalASTDocument& document) : document_(document) {
    auto index = universalBasisIndex();
    // Without a loaded basis `index_` stays null and `Add` does nothing.
    if (index.ok()) index_ = *index;
    position_.reserve(document.Nodes.size());
    for (std::size_t i = 0; i < document.Nodes.size(); ++i) position_.emplace(document.Nodes[i].ID, i);
    labels_.resize(document.Nodes.size());
    present_.reserve(document.Relations.size() * 2);
    for (const UniversalASTRelation& r : document.Relations) {
      present_.insert(relationKey(r.Kind, r.From, r.To.Domain, r.To.ID));
    }
  }

  // Drops the relation without an error unless its source is a node of the document, the basis
  // knows the kind and the source's labels allow it. The target is not looked up, so it may name
  // something other than a node.
  void Add(std::string_view kind, int64_t from, std::string_view domain, std::string_view id) {
    if (index_ == nullptr) return;
    auto source = position_.find(from);
    if (source == position_.end()) return;
    const int32_t relation = UniversalBasisIndex::Find(index_->Relations, kind);
    if (relation < 0) return;
    const auto& labels = Labels(source->second);
    if (!labels || !labels->Relations.test(static_cast<std::size_t>(relation))) return;
    // The insertion both tests and records the key, so a second request for the same relation ends
    // here.
    if (!present_.insert(relationKey(kind, from, domain, id)).second) return;
    UniversalASTRelation added;
    added.Kind = std::string(kind);
    added.From = from;
    added.To = {std::string(domain), std::string(id)};
    document_.Relations.push_back(std::move(added));
  }

 private:
  // Filled at a node's first request. A failure is stored as empty labels too, so it is not
  // computed again.
  const std::optional<UniversalNodeLabels>& Labels(std::size_t i) {
    if (!labels_[i]) {
      auto labels = universalNodeLabels(*index_, document_.Nodes[i]);
      // A node the basis does not describe allows nothing.
      labels_[i] = labels.ok() ? *labels : UniversalNodeLabels{};
    }
    return labels_[i];
  }

  UniversalASTDocument& document_;
  const UniversalBasisIndex* index_ = nullptr;
  std::unordered_map<int64_t, std::size_t> position_;
  std::vector<std::optional<UniversalNodeLabels>> labels_;
  std::unordered_set<std::string> present_;
};

// Turns an evidence position into a node id. With ids {10, -1, 12}, position 0 gives 10, while
// position 1 (a negative entry) and position 3 (past the end) give nothing.
std::optional<int64_t> mapped(const UniversalEvidencePositions& ids, int64_t position) {
  if (position < 0 || static_cast<uint64_t>(position) >= ids.size()) return std::nullopt;
  const int64_t id = ids[static_cast<std::size_t>(position)];
  if (id < 0) return std::nullopt;
  return id;
}

}  // namespace

// The same applicability test as `RelationAdder::Add`, computed afresh for one node; a missing
// basis, an unknown kind or failing labels all answer false.
bool universalRelationAllowed(const UniversalASTNode& node, std::string_view kind) {
  auto index = universalBasisIndex();
  if (!index.ok()) return false;
  const int32_t relation = UniversalBasisIndex::Find((*index)->Relations, kind);
  if (relation < 0) return false;
  auto labels = universalNodeLabels(**index, node);
  return labels.ok() && labels->Relations.test(static_cast<std::size_t>(relation));
}

namespace {

// The relations of the evidence and of the nodes; `decoded(i)` gives node
// i's record, null for a node that does not decode.
template <class Decoded>
void appendEvidenceRelations(UniversalASTDocument& document, const UniversalEvidencePositions& ids,
                             const SemanticEvidence& evidence, Decoded decoded,
                             const Result<UniversalChildrenIndex>& children) {
  RelationAdder add(document);
  // Both ends must map to nodes; a cell with either end unmapped adds nothing.
  auto nodeRelation = [&](std::string_view kind, int64_t r, int64_t c) {
    auto from = mapped(ids, r);
    auto to = mapped(ids, c);
    if (from && to) add.Add(kind, *from, "node", std::to_string(*to));
  };
  evidence.Control.Each([&](int64_t r, int64_t c, double) { nodeRelation("control.next", r, c); });
  evidence.Data.Each([&](int64_t r, int64_t c, double) { nodeRelation("data.def_use", r, c); });
  evidence.Order.Each([&](int64_t r, int64_t c, double) { nodeRelation("evaluation.before", r, c); });
  evidence.Binding.Each([&](int64_t r, int64_t c, double) {
    auto from = mapped(ids, r);
    if (!from) return;
    // The column is a position in `Bindings` and the target is that binding's own id: if
    // `Bindings[2].ID` is 40, column 2 gives "40". A column outside the list is used as the id
    // itself.
    int64_t binding = c;
    if (c >= 0 && static_cast<uint64_t>(c) < evidence.Bindings.size()) {
      binding = evidence.Bindings[static_cast<std::size_t>(c)].ID;
    }
    const std::string target = std::to_string(binding);
    add.Add("binding.refers", *from, "binding", target);
    add.Add("name.resolves", *from, "binding", target);
  });
  for (const SemanticBinding& binding : evidence.Bindings) {
    if (auto from = mapped(ids, binding.Definition)) {
      add.Add("binding.declares", *from, "binding", std::to_string(binding.ID));
    }
  }
  evidence.Effects.Each([&](int64_t r, int64_t c, double) {
    auto from = mapped(ids, r);
    // Unlike a binding column, an axis column outside the list has no name to fall back on and is
    // dropped.
    if (from && c >= 0 && static_cast<uint64_t>(c) < evidence.EffectAxes.size()) {
      add.Add("effect.has", *from, "effect", evidence.EffectAxes[static_cast<std::size_t>(c)]);
    }
  });
  evidence.Types.Each([&](int64_t r, int64_t c, double) {
    auto from = mapped(ids, r);
    if (from && c >= 0 && static_cast<uint64_t>(c) < evidence.TypeAxes.size()) {
      add.Add("type.has", *from, "type_axis", evidence.TypeAxes[static_cast<std::size_t>(c)]);
    }
  });

  // Relations appended below may grow the list; nodes stay where they are.
  for (std::size_t i = 0; i < document.Nodes.size(); ++i) {
    const UniversalASTNode& node = document.Nodes[i];
    const int64_t id = node.ID;
    const universalNodeSummary* record = decoded(i);
    if (record == nullptr) continue;
    const universalNodeSummary& common = *record;
    if (!common.Operation.empty()) add.Add("operation.kind", id, "operation", common.Operation);
    if (!common.TypeOrigin.empty()) add.Add("type.origin", id, "type_origin", common.TypeOrigin);
    std::vector<universalReferenceField> operands;
    auto field = node.Fields.find("operands");
    // `Decode` returns an error that tests true on failure, so the loop runs when the field is
    // absent (and the list empty) or was read successfully. A field that does not decode adds no
    // operand relations, even if part of it was read.
    if (field == node.Fields.end() || !json::Decode(field->second, operands, json::DecodeMode::Lenient)) {
      for (const universalReferenceField& operand : operands) {
        add.Add("data.operand", id, operand.Reference.Domain, operand.Reference.ID);
      }
    }
    // A failed children index costs only the branch relations; the rest of the node's relations
    // are still added.
    if (common.Kind == "if" && children.ok()) {
      for (const universalChild& child : universalChildren(*children, id, "then")) {
        add.Add("control.true", id, "node", std::to_string(child.ID));
      }
      for (const universalChild& child : universalChildren(*children, id, "else")) {
        add.Add("control.false", id, "node", std::to_string(child.ID));
      }
    }
    if (common.Kind == "call") {
      auto callee = document.Nodes[i].Fields.find("callee");
      UniversalASTReference ref;
      // The domain test rejects a callee that decodes but names no domain.
      if (callee != document.Nodes[i].Fields.end() &&
          !json::Decode(callee->second, ref, json::DecodeMode::Lenient) && !ref.Domain.empty()) {
        add.Add("call.calls", id, ref.Domain, ref.ID);
      }
    }
    if (common.Kind == "block" && common.Scope >= 0 &&
        static_cast<uint64_t>(common.Scope) < evidence.Scopes.size()) {
      // The relation runs from the block to the parent of its scope, not to the scope itself: a
      // block in scope 3 whose `Parent` is 1 gets target "1". A negative parent adds nothing.
      const int64_t parent = evidence.Scopes[static_cast<std::size_t>(common.Scope)].Parent;
      if (parent >= 0) add.Add("scope.parent", id, "scope", std::to_string(parent));
    }
  }
}

}  // namespace

void appendUniversalEvidenceRelations(UniversalASTDocument& document, const UniversalEvidencePositions& ids,
                                      const SemanticEvidence& evidence) {
  // One summary is reused for all nodes, so the pointer `decoded` returns holds good only until
  // its next call.
  universalNodeSummary summary;
  auto decoded = [&](std::size_t i) -> const universalNodeSummary* {
    universalDecodedCommon common;
    // A node that does not decode is passed over here, whereas materialising the crosswalk fields
    // stops with an error.
    if (decodeUniversalCommon(document.Nodes[i], common)) return nullptr;
    summary = summarizeUniversalCommon(std::move(common));
    return &summary;
  };
  appendEvidenceRelations(document, ids, evidence, decoded, universalChildrenByRole(document));
}

void appendUniversalEvidenceRelations(UniversalASTDocument& document, const UniversalEvidencePositions& ids,
                                      const SemanticEvidence& evidence,
                                      const std::vector<universalNodeSummary>& common,
                                      const Result<UniversalChildrenIndex>& children) {
  // `common` must hold one summary per node, in node order, because it is indexed by node position
  // with no range test.
  auto decoded = [&](std::size_t i) -> const universalNodeSummary* { return &common[i]; };
  appendEvidenceRelations(document, ids, evidence, decoded, children);
}

void ApplyUniversalTruthClosure(UniversalASTDocument* document) {
  if (document == nullptr) return;
  static constexpr std::array<std::string_view, 10> kOperandRoles = {
      "left", "right", "value", "operand", "argument", "base", "receiver", "object", "condition", "sequence"};
  std::unordered_set<std::string> present;
  present.reserve(document->Relations.size() * 2);
  for (const UniversalASTRelation& r : document->Relations) {
    present.insert(relationKey(r.Kind, r.From, r.To.Domain, r.To.ID));
  }
  // The count is fixed before the loop, so relations appended below are not examined themselves.
  // Going by index also keeps the loop valid when the list grows and moves.
  const std::size_t initial = document->Relations.size();
  for (std::size_t i = 0; i < initial; ++i) {
    const UniversalASTRelation& r = document->Relations[i];
    // Only child relations between nodes that carry attributes count, and those leaving node 0 are
    // passed over.
    if (r.Kind != "syntax.child" || r.To.Domain != "node" || r.Attributes.empty() || r.From == 0) continue;
    auto role = r.Attributes.find("role");
    if (role == r.Attributes.end() || !role->second.is_string()) continue;
    bool operand = false;
    for (std::string_view candidate : kOperandRoles) operand = operand || role->second.text() == candidate;
    if (!operand) continue;
    // A "syntax.child" from 5 to 8 with role "left" yields "data.operand" from 5 to 8. If 8 is
    // also a child of 5 under "value", or the operand relation was there already, nothing more is
    // added.
    if (!present.insert(relationKey("data.operand", r.From, "node", r.To.ID)).second) continue;
    UniversalASTRelation added;
    added.Kind = "data.operand";
    added.From = r.From;
    added.To = {"node", r.To.ID};
    document->Relations.push_back(std::move(added));  // may move the list: r is not used after this
  }
}

}  // namespace qm
