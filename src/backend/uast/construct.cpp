/*
 * Creates documents and appends nodes whose field masks are derived from the shared basis index. A
 * node's kind and facets are first combined into bit sets, and the field bits are then turned into
 * names. Both ways of adding a node go through one helper and differ only in finding the id: one
 * scans the nodes on each call, the other scans once and counts on.
 */
#include "backend/uast/construct.h"

#include <algorithm>
#include <cstdint>
#include <unordered_set>

#include "backend/semantic/profile_language.h"
#include "backend/uast/basis.h"
#include "backend/uast/basis_index.h"
#include "support/format.h"

namespace qm {

Result<UniversalNodeLabels> universalNodeLabels(const UniversalBasisIndex& index, const UniversalASTNode& node) {
  UniversalNodeLabels labels;
  labels.Kind = UniversalBasisIndex::Find(index.Kinds, node.StructuralKind);
  if (labels.Kind < 0) return Errorf("unknown structural kind %q", node.StructuralKind);
  // Bits are only ever added, so the order of the facets does not affect the result: fields 0 and
  // 2 joined with 2 and 5 give 0, 2 and 5.
  labels.Fields = index.Crosswalk | index.KindFields[static_cast<std::size_t>(labels.Kind)];
  labels.Relations = index.Global | index.KindRelations[static_cast<std::size_t>(labels.Kind)];
  // Few facets per node: a linear scan finds repeats; a long list switches to
  // a set so that no node costs quadratic time.
  constexpr std::size_t kLinear = 16;
  // The views refer to the node's own facet strings, which do not change during the loop.
  std::unordered_set<std::string_view> seen;
  const auto& facets = node.SemanticFacets;
  for (std::size_t i = 0; i < facets.size(); ++i) {
    const std::string& facet = facets[i];
    bool repeated = false;
    if (facets.size() <= kLinear) {
      // Only the entries before position i are searched, so a facet does not match itself;
      // reaching the end of that range means no repeat.
      repeated = std::find(facets.begin(), facets.begin() + static_cast<std::ptrdiff_t>(i), facet) !=
                 facets.begin() + static_cast<std::ptrdiff_t>(i);
    } else {
      repeated = !seen.insert(facet).second;
    }
    // An unknown facet listed twice is still reported as unknown, because its first occurrence
    // already fails the look-up below.
    if (repeated) return Errorf("duplicate semantic facet %q", facet);
    const int32_t position = UniversalBasisIndex::Find(index.Facets, facet);
    if (position < 0) return Errorf("unknown semantic facet %q", facet);
    labels.Fields |= index.FacetFields[static_cast<std::size_t>(position)];
    labels.Relations |= index.FacetRelations[static_cast<std::size_t>(position)];
  }
  return labels;
}

std::vector<std::string> universalFieldNames(const UniversalBasisIndex& index, const UniversalLabelBits& fields) {
  std::vector<std::string> names;
  names.reserve(fields.count());
  const auto& all = index.Basis->Fields;
  // Walking the basis list rather than the facets gives equal bit sets equal name lists.
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (fields.test(i)) names.push_back(all[i]);
  }
  return names;
}

Result<std::vector<std::string>> universalFieldMask(const UniversalASTNode& node) {
  QM_TRY_ASSIGN(const UniversalBasisIndex* index, universalBasisIndex());
  QM_TRY_ASSIGN(UniversalNodeLabels labels, universalNodeLabels(*index, node));
  return universalFieldNames(*index, labels.Fields);
}

Result<UniversalASTDocument> NewUniversalASTDocument(std::string_view source) {
  QM_TRY_ASSIGN(const UniversalBasisIndex* index, universalBasisIndex());
  std::string language = semanticProfileLanguage(source);
  // Both names are treated alike from here on, and the document records "cpp".
  if (language == "clang_cpp") language = "cpp";
  UniversalASTDocument document;
  document.SchemaVersion = 1;
  document.BasisSHA256 = index->BasisSHA256;
  const int32_t row = UniversalBasisIndex::Find(index->Languages, language);
  // A basis row takes precedence; the zero vector is used only when the look-up fails and the name
  // is empty or "semantic".
  if (row >= 0) {
    document.LanguageProfile = language;
    document.LanguageFacet = matrixir::Vector(index->LanguageRows[static_cast<std::size_t>(row)]);
  } else if (language.empty() || language == "semantic") {
    document.LanguageProfile = "universal";
    document.LanguageFacet = matrixir::Vector(index->Basis->Facets.size());
  } else {
    return Errorf("no universal AST language projection for %q", source);
  }
  return document;
}

namespace {

// One more than the largest id present (0 for none): the node count could
// repeat an id when ids are not dense (0, 1, 3 would give 3 again).
int64_t nextNodeID(const UniversalASTDocument& document) {
  int64_t next = 0;
  for (const UniversalASTNode& existing : document.Nodes) {
    // Ids 5 and 2 give 6: the first raises `next` to 6 and the second is below it. Negative ids
    // leave the start value 0 alone.
    if (existing.ID >= next) next = existing.ID == INT64_MAX ? INT64_MAX : existing.ID + 1;
  }
  return next;
}

Result<int64_t> appendNode(UniversalASTDocument& document, int64_t id, std::string_view kind,
                           const std::vector<std::string>& facets, JSONMap fields) {
  UniversalASTNode node;
  node.ID = id;
  node.StructuralKind = std::string(kind);
  node.SemanticFacets = facets;
  node.Fields = std::move(fields);
  // The mask is computed from the kind and facets set above, so it has to follow them. An error
  // returns here, before the push_back, which leaves the document as it was.
  QM_TRY_ASSIGN(node.FieldMask, universalFieldMask(node));
  document.Nodes.push_back(std::move(node));
  return id;
}

}  // namespace

Result<int64_t> AddNode(UniversalASTDocument& document, std::string_view kind, const std::vector<std::string>& facets,
                        JSONMap fields) {
  return appendNode(document, nextNodeID(document), kind, facets, std::move(fields));
}

// The appender keeps a reference, so the document must outlive it.
UniversalASTNodeAppender::UniversalASTNodeAppender(UniversalASTDocument& document)
    : document_(document), next_(nextNodeID(document)) {}

Result<int64_t> UniversalASTNodeAppender::Add(std::string_view kind, const std::vector<std::string>& facets,
                                              JSONMap fields) {
  QM_TRY_ASSIGN(int64_t id, appendNode(document_, next_, kind, facets, std::move(fields)));
  // The id advances only after a successful append: if adding with id 7 fails, the next call tries
  // 7 again and leaves no gap.
  if (next_ < INT64_MAX) ++next_;
  return id;
}

}  // namespace qm
