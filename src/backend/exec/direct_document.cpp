#include "backend/exec/direct_document.h"

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "backend/uast/crosswalk.h"
#include "backend/uast/derived_relations.h"
#include "backend/uast/direct_tables.h"
#include "backend/uast/node_decode.h"
#include "backend/uast/node_reference.h"
#include "support/format.h"
#include "support/json.h"

namespace qm {

namespace {

std::string_view metadata(const UniversalASTDocument& document, const std::string& key) {
  auto it = document.Metadata.find(key);
  return it == document.Metadata.end() ? std::string_view() : std::string_view(it->second);
}

// The canonical JSON form of a value (keys sorted, compact), or none.
std::optional<std::string> canonicalText(const json::Value& value) {
  json::Writer w;
  w.WriteValue(value, true);
  auto text = std::move(w).Finish();
  if (!text.ok()) return std::nullopt;
  auto canonical = json::CanonicalJSONBytes(*text);
  if (!canonical.ok()) return std::nullopt;
  return *canonical;
}

// Whether a stored derived field (held aside: empty when the node had none)
// and the value the crosswalk wrote under `name` agree.
bool sameField(const JSONMap::node_type& stored, const JSONMap& recomputed, std::string_view name) {
  auto b = recomputed.find(std::string(name));
  if (stored.empty() || b == recomputed.end()) return stored.empty() && b == recomputed.end();
  std::optional<std::string> x = canonicalText(stored.mapped());
  std::optional<std::string> y = canonicalText(b->second);
  return x && y && *x == *y;
}

void noteRelationRepair(UniversalASTDocument& document) {
  std::string& repaired = document.Metadata["crosswalk.repaired"];
  repaired = repaired.empty() ? "relations-from-evidence" : repaired + ";relations-from-evidence";
}

// Evidence position -> node id for the semantic ids of the document's nodes;
// positions past the evidence's own numbering are never referenced.
// `common` receives every node's summary, by position.
Result<UniversalEvidencePositions> semanticPositions(const UniversalASTDocument& document,
                                                     std::vector<universalNodeSummary>& common) {
  const SemanticEvidence& e = document.Evidence;
  int64_t limit = static_cast<int64_t>(e.Nodes.size());
  for (const matrix::SparseMatrix* m : {&e.Types, &e.Effects, &e.Syntax, &e.Control, &e.Data, &e.Binding, &e.Order,
                                        &e.CallModes, &e.Scope}) {
    limit = std::max({limit, m->Rows, m->Cols});
  }
  UniversalEvidencePositions positions(static_cast<std::size_t>(limit), -1);
  common.clear();
  common.reserve(document.Nodes.size());
  for (const UniversalASTNode& node : document.Nodes) {
    universalDecodedCommon c;
    QM_TRY(decodeUniversalCommon(node, c));
    if (c.ID >= 0 && c.ID < limit) positions[static_cast<std::size_t>(c.ID)] = node.ID;
    common.push_back(summarizeUniversalCommon(std::move(c)));
  }
  return positions;
}

bool comparedRelation(const UniversalASTRelation& relation) {
  return relation.Kind != "syntax.child" && isProjectedUASTRelation(relation.Kind);
}

// A compared relation with the fingerprint of its attributes (empty when it
// has none): the fields its JSON encoding is written from.
struct ComparedRelation {
  const UniversalASTRelation* relation = nullptr;
  std::string attributes;
};

// An order over the fields (kind, source, target domain and id, attributes):
// two entries neither before the other have the same JSON encoding.
bool comparedBefore(const ComparedRelation& a, const ComparedRelation& b) {
  const UniversalASTRelation& x = *a.relation;
  const UniversalASTRelation& y = *b.relation;
  if (int c = x.Kind.compare(y.Kind)) return c < 0;
  if (x.From != y.From) return x.From < y.From;
  if (int c = x.To.Domain.compare(y.To.Domain)) return c < 0;
  if (int c = x.To.ID.compare(y.To.ID)) return c < 0;
  return a.attributes < b.attributes;
}

bool comparedSame(const ComparedRelation& a, const ComparedRelation& b) {
  return !comparedBefore(a, b) && !comparedBefore(b, a);
}

Result<std::vector<ComparedRelation>> sortedComparedRelations(const std::vector<UniversalASTRelation>& relations) {
  std::vector<ComparedRelation> out;
  out.reserve(relations.size());
  for (const UniversalASTRelation& relation : relations) {
    if (!comparedRelation(relation)) continue;
    ComparedRelation entry{&relation, {}};
    if (!relation.Attributes.empty()) {
      QM_TRY_ASSIGN(entry.attributes, json::MarshalFingerprint(relation.Attributes));
    }
    out.push_back(std::move(entry));
  }
  std::sort(out.begin(), out.end(), comparedBefore);
  return out;
}

// Whether both lists hold the same compared relations as many times each,
// decided on the fields without writing any relation as JSON. Equal field
// lists have equal encodings; the converse can fail only where two distinct
// strings write alike (invalid UTF-8), so a "no" is settled by the encodings.
Result<bool> sameComparedRelations(const std::vector<UniversalASTRelation>& actual,
                                   const std::vector<UniversalASTRelation>& expected) {
  QM_TRY_ASSIGN(std::vector<ComparedRelation> a, sortedComparedRelations(actual));
  QM_TRY_ASSIGN(std::vector<ComparedRelation> e, sortedComparedRelations(expected));
  return std::equal(a.begin(), a.end(), e.begin(), e.end(), comparedSame);
}

Error countRelations(const std::vector<UniversalASTRelation>& relations, std::map<std::string, int64_t>& counts) {
  for (const UniversalASTRelation& relation : relations) {
    if (!comparedRelation(relation)) continue;
    QM_TRY_ASSIGN(std::string encoding, json::Marshal(relation));
    ++counts[encoding];
  }
  return {};
}

}  // namespace

bool uastCanonicalizeOnly(const UniversalASTDocument& document) {
  return metadata(document, "frontend_route") == "CANONICALIZE_ONLY";
}

bool uastRepairAllowed(const UniversalASTDocument& document) {
  return uastCanonicalizeOnly(document) || metadata(document, "frontend") == "native-go-uast-v1";
}

bool uastDisjointMerge(const UniversalASTDocument& document) {
  return metadata(document, "graph_merge") == "uast-disjoint-namespace-v1" &&
         !metadata(document, "graph_merge_inputs").empty();
}

Error validateDirectCrosswalkFields(UniversalASTDocument& document) {
  // The recomputation runs on the document's own nodes: their derived fields
  // are taken out (moved, not copied) and held aside while the crosswalk
  // writes them again, then each stored value is put back where it agrees
  // with the one written, or the written one kept by a repair. A refusal
  // leaves every node as it was.
  constexpr std::size_t kFields = derivedDirectUASTFields.size();
  using Held = std::array<JSONMap::node_type, kFields>;
  std::vector<Held> held(document.Nodes.size());
  for (std::size_t i = 0; i < document.Nodes.size(); ++i) {
    JSONMap& fields = document.Nodes[i].Fields;
    for (std::size_t f = 0; f < kFields; ++f) {
      auto at = fields.find(std::string(derivedDirectUASTFields[f]));
      if (at != fields.end()) held[i][f] = fields.extract(at);
    }
  }
  auto restore = [&](std::size_t i, std::size_t f) {
    JSONMap& fields = document.Nodes[i].Fields;
    auto written = fields.find(std::string(derivedDirectUASTFields[f]));
    if (written != fields.end()) fields.erase(written);
    if (!held[i][f].empty()) fields.insert(std::move(held[i][f]));
  };
  auto restoreAll = [&] {
    for (std::size_t i = 0; i < document.Nodes.size(); ++i) {
      for (std::size_t f = 0; f < kFields; ++f) restore(i, f);
    }
  };
  if (Error err = materializeUniversalCrosswalkFields(document)) {
    restoreAll();
    return err;
  }

  const bool repair = uastRepairAllowed(document);
  // Without repair the first difference refuses the document: every stored
  // value is compared before any node is changed back.
  if (!repair) {
    for (std::size_t i = 0; i < document.Nodes.size(); ++i) {
      const JSONMap& fields = document.Nodes[i].Fields;
      for (std::size_t f = 0; f < kFields; ++f) {
        if (sameField(held[i][f], fields, derivedDirectUASTFields[f])) continue;
        const int64_t id = document.Nodes[i].ID;
        restoreAll();
        return Errorf("universal field %q on node %d differs from crosswalk matrix projection",
                      derivedDirectUASTFields[f], id);
      }
    }
    restoreAll();
    return {};
  }
  for (std::size_t i = 0; i < document.Nodes.size(); ++i) {
    JSONMap& fields = document.Nodes[i].Fields;
    for (std::size_t f = 0; f < kFields; ++f) {
      if (sameField(held[i][f], fields, derivedDirectUASTFields[f])) {
        restore(i, f);
        continue;
      }
      std::string& note = document.Metadata["crosswalk.repaired"];
      if (note.empty()) note = "derived-fields-from-relations";
    }
  }
  return {};
}

Error validateDirectProjectedRelations(UniversalASTDocument& document, const ExecutionGraphServices& services) {
  // The copy shares everything but the relation list: the document's list is
  // swapped out for the syntax tree alone while the closures run.
  std::vector<UniversalASTRelation> work;
  for (const UniversalASTRelation& relation : document.Relations) {
    if (relation.Kind == "syntax.child") work.push_back(relation);
  }
  // The nodes are decoded and the children index made once, for the
  // evidence relations and the structural closure alike (neither changes
  // the syntax tree, and the evidence relations leave the nodes as they are).
  std::vector<universalNodeSummary> common;
  QM_TRY_ASSIGN(UniversalEvidencePositions positions, semanticPositions(document, common));
  std::swap(document.Relations, work);
  const Result<UniversalChildrenIndex> children = universalChildrenByRole(document);
  appendUniversalEvidenceRelations(document, positions, document.Evidence, common, children);
  Error err;
  if (services.DecodedStructuralClosure) {
    err = services.DecodedStructuralClosure(&document, common, children);
  } else if (services.StructuralClosure) {
    err = services.StructuralClosure(&document);
  }
  if (!err && services.SemanticClosure) err = services.SemanticClosure(&document);
  std::swap(document.Relations, work);
  if (err) return err;

  QM_TRY_ASSIGN(bool same, sameComparedRelations(document.Relations, work));
  if (same) return {};
  std::map<std::string, int64_t> actual, expected;
  QM_TRY(countRelations(document.Relations, actual));
  QM_TRY(countRelations(work, expected));
  if (actual == expected) return {};
  if (!uastRepairAllowed(document)) {
    std::set<std::string> encodings;
    for (const auto& [encoding, count] : actual) encodings.insert(encoding);
    for (const auto& [encoding, count] : expected) encodings.insert(encoding);
    for (const std::string& encoding : encodings) {
      const int64_t a = actual.count(encoding) ? actual[encoding] : 0;
      const int64_t e = expected.count(encoding) ? expected[encoding] : 0;
      if (a != e) {
        return Errorf("universal relation graph differs from matrix/evidence projection: relation=%s actual=%d expected=%d",
                      encoding, a, e);
      }
    }
  }
  std::vector<UniversalASTRelation> repaired;
  repaired.reserve(document.Relations.size());
  for (UniversalASTRelation& relation : document.Relations) {
    if (!comparedRelation(relation)) repaired.push_back(std::move(relation));
  }
  for (UniversalASTRelation& relation : work) {
    if (comparedRelation(relation)) repaired.push_back(std::move(relation));
  }
  document.Relations = std::move(repaired);
  noteRelationRepair(document);
  return {};
}

Error mergeCanonicalizeOnlySyntaxRoots(UniversalASTDocument& document) {
  if (!uastCanonicalizeOnly(document)) return {};
  std::unordered_set<int64_t> child_set;
  for (const UniversalASTRelation& relation : document.Relations) {
    if (relation.Kind != "syntax.child" || relation.To.Domain != "node") continue;
    if (std::optional<int64_t> id = parseNodeReferenceID(relation.To.ID)) child_set.insert(*id);
  }
  std::vector<int64_t> roots;
  bool zero_is_scope = false;
  for (const UniversalASTNode& node : document.Nodes) {
    if (!child_set.count(node.ID)) roots.push_back(node.ID);
    if (node.ID == 0) {
      std::string kind = node.StructuralKind;
      std::transform(kind.begin(), kind.end(), kind.begin(), [](unsigned char c) { return std::tolower(c); });
      zero_is_scope = kind == "scope";
    }
  }
  if (roots.size() <= 1) return {};
  std::sort(roots.begin(), roots.end());
  int64_t primary = roots.front();
  if (zero_is_scope && std::find(roots.begin(), roots.end(), 0) != roots.end()) primary = 0;
  // A node outside the tree has no place the document gives it: run as a
  // statement after the program's own it would do what the source never
  // did there (print, assign, call), so the document is refused.
  for (int64_t root : roots) {
    if (root == primary) continue;
    return Errorf("canonicalize-only document has %d syntax roots: node %d is outside the tree of root %d",
                  static_cast<int64_t>(roots.size()), root, primary);
  }
  return {};
}

}  // namespace qm
