// The full check of a document against the embedded basis.
#include <array>
#include <charconv>
#include <cstdint>
#include <optional>
#include <tuple>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "backend/uast/basis.h"
#include "backend/uast/basis_index.h"
#include "backend/uast/check_memo.h"
#include "backend/uast/contract_steps.h"
#include "backend/uast/document.h"
#include "backend/uast/json_value_check.h"
#include "backend/uast/node_reference.h"
#include "backend/uast/surface.h"
#include "support/content_hash.h"
#include "support/format.h"
#include "support/hash.h"
#include "support/json.h"
#include "support/request_budget.h"

namespace qm {

namespace {

Error checkHeader(const UniversalASTDocument& d, const UniversalBasisIndex& index) {
  if (d.SchemaVersion != 1 || d.BasisSHA256 != index.BasisSHA256) {
    return Error::New("unsupported or modified universal AST basis");
  }
  if (!d.Projection.empty() && d.Projection != "semantic_document.v1" && d.Projection != "frontend_facts.v1") {
    return Errorf("unknown universal AST compatibility projection %q", d.Projection);
  }
  if (d.Projection == "semantic_document.v1" && d.SemanticDocumentSHA256.size() != 64) {
    return Error::New("universal AST compatibility projection missing semantic document digest");
  }
  if (const UniversalASTSurface* s = d.Surface.get()) {
    if (s->Language.empty() || s->Encoding != "utf-8" || s->SHA256.size() != 64 || s->ByteLength < 0) {
      return Error::New("invalid universal AST source surface metadata");
    }
    auto bytes = UniversalASTSurfaceBytes(s);
    if (!bytes.ok()) return bytes.error();
  }
  const int32_t row = UniversalBasisIndex::Find(index.Languages, d.LanguageProfile);
  const std::size_t facets = index.Basis->Facets.size();
  if ((row < 0 && d.LanguageProfile != "universal") || d.LanguageFacet.size() != facets) {
    return Error::New("invalid universal AST language projection");
  }
  const std::vector<double>& given = d.LanguageFacet.values();
  for (std::size_t i = 0; i < facets; ++i) {
    const double want = row < 0 ? 0.0 : index.LanguageRows[static_cast<std::size_t>(row)][i];
    if (!(given[i] == want)) return Error::New("universal AST language facet vector differs from matrix product");
  }
  return {};
}

// The stored mask equals the computed one, name by name, in order.
bool maskMatches(const std::vector<std::string>& stored, const UniversalLabelBits& fields,
                 const std::vector<std::string>& names) {
  if (stored.size() != fields.count()) return false;
  std::size_t k = 0;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (!fields.test(i)) continue;
    if (stored[k++] != names[i]) return false;
  }
  return true;
}

// The digest of what the check reads of a document: the 128-bit content hash
// of the JSON fingerprint of every member but the feature model (a copy of
// the fixed feature basis, the larger part of a small program's document,
// which the check never reads). None when the document cannot be written (a
// NaN, say). The digest only tells apart states of documents this thread
// checked, next to their shapes, so a fast hash serves: a cryptographic one
// cost more than the check itself (megabytes of fingerprint for a
// thousand-line program, made at every check).
//
// The fingerprint goes to the digest in pieces between nodes and relations,
// through one small buffer per thread: a large document's fingerprint is
// never held whole (tens of bytes a node, copied as the buffer grew and
// faulted in afresh at every check of the document).
std::optional<std::string> contentDigest(const UniversalASTDocument& d) {
  // A member added to the document must be added here too.
  static_assert(std::tuple_size_v<decltype(json::RecordTraits<UniversalASTDocument>::members())> == 26);
  constexpr std::size_t kPieceBytes = 64u << 10;
  thread_local std::string buffer;
  ContentHash128 hash;
  json::Writer writer = json::Writer::Fingerprint();
  writer.Reuse(std::move(buffer));
  auto spill = [&writer, &hash] {
    std::string& written = writer.buffer();
    if (written.size() < kPieceBytes) return;
    hash.Update(written);
    written.clear();
  };
  auto write = [&writer](const auto&... members) { (json::Encode(writer, members), ...); };
  // A list written element by element, as its codec writes it whole.
  auto writeList = [&writer, &spill](const auto& list) {
    writer.BeginArray();
    for (const auto& element : list) {
      json::Encode(writer, element);
      spill();
    }
    writer.EndArray();
  };
  writer.BeginArray();
  write(d.SchemaVersion, d.ContractSchema, d.BasisSHA256, d.LanguageProfile, d.LanguageFacet, d.Projection,
        d.SemanticDocumentSHA256);
  write(d.Evaluation, d.ValueModel, d.IndexBase, d.Types, d.Origin, d.Metadata, d.Extensions, d.Contracts,
        d.Dialects);
  write(d.TypeTable, d.TypeGraph, d.TypeRelations, d.Evidence);
  spill();
  writeList(d.ContractTable);
  write(d.ContractRefs, d.Surface);
  spill();
  writeList(d.Nodes);
  writeList(d.Relations);
  writer.EndArray();
  const bool written = !std::move(writer).FinishInto(buffer);
  std::optional<std::string> digest;
  if (written) {
    hash.Update(buffer);
    digest = hash.Finish();
  }
  if (buffer.capacity() > 4 * kPieceBytes) std::string().swap(buffer);
  return digest;
}

// The sizes of a document's node, relation and contract lists: documents
// that differ in them differ in content, with no digest to make.
struct DocumentShape {
  std::size_t nodes = 0;
  std::size_t relations = 0;
  std::size_t contracts = 0;

  explicit DocumentShape(const UniversalASTDocument& d)
      : nodes(d.Nodes.size()), relations(d.Relations.size()), contracts(d.ContractTable.size()) {}
  DocumentShape() = default;
  bool operator==(const DocumentShape&) const = default;
};

// The documents that passed the check lately, by their digests as the check
// left them (completed in place). The check reads nothing but the document
// and the embedded basis, so a document with one of these digests passes
// and is already complete: the pipeline checks one program at many stages,
// and most of them find it unchanged.
class PassedDocuments {
 public:
  // Whether a passed document had this shape (else none can match).
  bool mayContain(const DocumentShape& shape) const {
    for (const Entry& entry : entries_) {
      if (!entry.digest.empty() && entry.shape == shape) return true;
    }
    return false;
  }
  bool contains(const DocumentShape& shape, const std::string& digest) const {
    for (const Entry& entry : entries_) {
      if (entry.shape == shape && entry.digest == digest) return true;
    }
    return false;
  }
  void add(const DocumentShape& shape, std::string digest) {
    if (contains(shape, digest)) return;
    entries_[next_] = Entry{shape, std::move(digest)};
    next_ = (next_ + 1) % entries_.size();
  }

 private:
  struct Entry {
    DocumentShape shape;
    std::string digest;  // empty: no entry
  };
  std::array<Entry, 32> entries_;
  std::size_t next_ = 0;
};

PassedDocuments& passedDocuments() {
  thread_local PassedDocuments passed;
  return passed;
}

// How many pauses of the memo live on this thread.
thread_local int memoPauses = 0;

// The digest of the members the check may rewrite besides the node masks:
// the contract schema, table and references (tens of bytes a node against
// the whole document's hundreds).
std::optional<std::string> contractDigest(const UniversalASTDocument& d) {
  json::Writer writer = json::Writer::Fingerprint();
  writer.BeginArray();
  json::Encode(writer, d.ContractSchema);
  json::Encode(writer, d.ContractTable);
  json::Encode(writer, d.ContractRefs);
  writer.EndArray();
  std::string text;
  if (std::move(writer).FinishInto(text)) return std::nullopt;
  ContentHash128 hash;
  hash.Update(text);
  return hash.Finish();
}

// Checks the document, completing it in place; `masks_filled` tells whether
// a node's empty field mask was filled in.
Error checkDocument(UniversalASTDocument& d, bool& masks_filled);

}  // namespace

UniversalASTCheckMemoPause::UniversalASTCheckMemoPause() { ++memoPauses; }
UniversalASTCheckMemoPause::~UniversalASTCheckMemoPause() { --memoPauses; }

Error validateUniversalASTDocument(UniversalASTDocument* document) {
  if (document == nullptr) return {};
  if (memoPauses > 0) {
    bool masks_filled = false;
    return checkDocument(*document, masks_filled);
  }
  PassedDocuments& passed = passedDocuments();
  const DocumentShape shape(*document);
  std::optional<std::string> before;
  if (passed.mayContain(shape)) {
    before = contentDigest(*document);
    if (before && passed.contains(shape, *before)) return {};
  }
  // A document digested before its check that the check leaves as it was
  // (the masks and the contract members it rewrites unchanged) keeps its
  // digest: a second digest of the whole document costs more than the
  // comparison of the contract members.
  std::optional<std::string> contracts_before;
  if (before) contracts_before = contractDigest(*document);
  bool masks_filled = false;
  QM_TRY(checkDocument(*document, masks_filled));
  std::optional<std::string> after;
  if (contracts_before && !masks_filled && DocumentShape(*document) == shape &&
      contractDigest(*document) == contracts_before) {
    after = std::move(before);
  } else {
    after = contentDigest(*document);
  }
  if (after) passed.add(DocumentShape(*document), std::move(*after));
  return {};
}

namespace {

Error checkDocument(UniversalASTDocument& d, bool& masks_filled) {
  QM_TRY_ASSIGN(const UniversalBasisIndex* index, universalBasisIndex());
  QM_TRY(checkHeader(d, *index));

  // Nodes: unique ids, masks (empty ones filled in place), fields.
  const std::vector<std::string>& field_names = index->Basis->Fields;
  std::unordered_map<int64_t, std::size_t> position;
  position.reserve(d.Nodes.size());
  std::vector<UniversalLabelBits> relations_of(d.Nodes.size());
  std::vector<int32_t> kind_of(d.Nodes.size());
  for (std::size_t i = 0; i < d.Nodes.size(); ++i) {
    CheckRequestBudget();
    UniversalASTNode& node = d.Nodes[i];
    if (node.ID < 0 || !position.emplace(node.ID, i).second) {
      return Error::New("universal AST node IDs must be unique and nonnegative");
    }
    QM_TRY_ASSIGN(UniversalNodeLabels labels, universalNodeLabels(*index, node));
    if (node.FieldMask.empty()) {
      node.FieldMask = universalFieldNames(*index, labels.Fields);
      masks_filled = true;
    }
    if (!maskMatches(node.FieldMask, labels.Fields, field_names)) {
      return Errorf("node %d field mask differs from facet/structural matrix product", node.ID);
    }
    for (const auto& [name, value] : node.Fields) {
      const int32_t field = UniversalBasisIndex::Find(index->Fields, name);
      if (field < 0 || !labels.Fields.test(static_cast<std::size_t>(field))) {
        return Errorf("field %q is not applicable to node %d", name, node.ID);
      }
      if (!validJSONValue(value)) return Errorf("field %q on node %d is not valid JSON", name, node.ID);
    }
    relations_of[i] = labels.Relations;
    kind_of[i] = labels.Kind;
  }

  // Relations: known source, concrete and applicable kind, resolvable target,
  // named and valid attributes.
  for (const UniversalASTRelation& relation : d.Relations) {
    auto source = position.find(relation.From);
    if (source == position.end()) return Errorf("relation source node %d missing", relation.From);
    const int32_t kind = UniversalBasisIndex::Find(index->Relations, relation.Kind);
    if (kind < 0) return Errorf("unknown concrete relation %q", relation.Kind);
    if (!relations_of[source->second].test(static_cast<std::size_t>(kind))) {
      return Errorf("relation %q is not applicable to source node %d", relation.Kind, relation.From);
    }
    if (relation.To.Domain == "node") {
      std::optional<int64_t> target = parseNodeReferenceID(relation.To.ID);
      if (!target || position.find(*target) == position.end()) {
        return Errorf("relation target node %q missing", relation.To.ID);
      }
    } else if (relation.To.Domain.empty() || relation.To.ID.empty()) {
      return Error::New("relation target reference incomplete");
    }
    for (const auto& [name, value] : relation.Attributes) {
      if (name.empty() || !validJSONValue(value)) return Error::New("invalid relation attribute");
    }
  }

  return normalizeAndValidateUniversalContracts(d);
}

}  // namespace

}  // namespace qm
