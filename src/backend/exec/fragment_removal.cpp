/*
 * Removes top-level fragments that repeat something already held in a function's body. A first
 * pass walks below every function and closure and records the source spans and content
 * fingerprints found there. A second pass compares the direct children of node 0 with these
 * records and marks the matching subtrees. Only then are nodes, relations and contract references
 * erased, because the index used by both passes holds positions in the document's vectors.
 */
#include "backend/exec/fragment_removal.h"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "backend/uast/node_reference.h"
#include "support/format.h"
#include "support/hash.h"
#include "support/unicode.h"

namespace qm {

namespace {

// A value that cannot be written becomes an empty text, so a fingerprint does not fail because of
// it.
std::string jsonText(const json::Value& value) {
  auto text = json::Write(value);
  return text.ok() ? *text : std::string();
}

bool holdsFunctionKind(const UniversalASTNode& node) {
  auto kind = node.Fields.find("kind");
  return kind != node.Fields.end() && kind->second.is_string() && kind->second.text() == "function";
}

// Joins the four numbers, as in "10:25:2:3". The empty text means that the node has no source, and
// callers must test for it before they compare spans.
std::string spanKey(const UniversalASTNode& node) {
  if (!node.Source) return "";
  const SemanticSourceSpan& s = *node.Source;
  return Sprintf("%d:%d:%d:%d", s.StartOffset, s.EndOffset, s.StartLine, s.EndLine);
}

// The document's tree as the removal reads it: nodes by id, and each
// parent's "syntax.child" edges to the node domain in document order.
class FragmentIndex {
 public:
  // Keeps a reference to the document and positions in its vectors, so the document must outlive
  // the index and keep its nodes and relations in place while the index is used. If two nodes
  // share an identifier, the later one is found.
  explicit FragmentIndex(const UniversalASTDocument& document) : doc_(document) {
    for (std::size_t i = 0; i < document.Nodes.size(); ++i) nodes_[document.Nodes[i].ID] = i;
    for (std::size_t i = 0; i < document.Relations.size(); ++i) {
      const UniversalASTRelation& r = document.Relations[i];
      if (r.Kind == "syntax.child" && r.To.Domain == "node") edges_[r.From].push_back(i);
    }
  }

  const UniversalASTNode* Node(int64_t id) const {
    auto it = nodes_.find(id);
    return it == nodes_.end() ? nullptr : &doc_.Nodes[it->second];
  }

  const std::vector<std::size_t>& Edges(int64_t id) const {
    // The shared empty list lets the function return a reference for a node without children too.
    static const std::vector<std::size_t> kNone;
    auto it = edges_.find(id);
    return it == edges_.end() ? kNone : it->second;
  }

  const UniversalASTRelation& Relation(std::size_t i) const { return doc_.Relations[i]; }

  // Edges in child order: stably by the JSON text of "ordinal" compared as
  // bytes ("null" when absent).
  std::vector<std::size_t> ChildOrder(int64_t id) const {
    // Byte order is not number order: ordinals 1, 2 and 10 come out as 1, 10, 2, and an absent
    // ordinal sorts after the digits. The fingerprint needs a repeatable order, not the written
    // one; edges with equal keys keep document order.
    std::vector<std::pair<std::string, std::size_t>> keyed;
    for (std::size_t i : Edges(id)) {
      auto ordinal = doc_.Relations[i].Attributes.find("ordinal");
      keyed.emplace_back(ordinal == doc_.Relations[i].Attributes.end() ? "null" : jsonText(ordinal->second), i);
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::size_t> out;
    out.reserve(keyed.size());
    for (auto& [key, i] : keyed) out.push_back(i);
    return out;
  }

  // The fingerprint, served from the run's cache when known. Each node's
  // own text holds its children's digests, so it stays small however deep
  // the tree is.
  Result<std::string> Fingerprint(int64_t start) {
    if (auto hit = cache_.find(start); hit != cache_.end()) return hit->second;
    // One node whose text is still being built. An explicit stack of frames replaces recursion, so
    // a deep tree cannot exhaust the call stack. pendingRole keeps the role of the child being
    // worked on until its digest is ready.
    struct Frame {
      int64_t id;
      std::vector<std::size_t> order;
      std::size_t next = 0;
      std::string text;
      std::string pendingRole;
    };
    std::unordered_set<int64_t> descent;
    std::vector<Frame> stack;
    auto open = [&](int64_t id) -> Error {
      const UniversalASTNode* node = Node(id);
      if (node == nullptr) return Errorf("syntax child node %d missing", id);
      Frame f;
      f.id = id;
      f.order = ChildOrder(id);
      f.text = node->StructuralKind;
      for (const auto& [name, value] : node->Fields) {
        // These fields tell which node it is and where it came from, not what it says. Leaving
        // them out lets two copies of the same code get the same fingerprint.
        static const std::unordered_set<std::string_view> kSkipped = {
            "id", "scope_id", "binding_refs", "source", "source_span", "provenance", "evidence"};
        if (kSkipped.count(name)) continue;
        f.text += "|" + name + "=" + jsonText(value);
      }
      descent.insert(id);
      stack.push_back(std::move(f));
      return {};
    };
    QM_TRY(open(start));
    while (true) {
      Frame& top = stack.back();
      if (top.next < top.order.size()) {
        const UniversalASTRelation& edge = Relation(top.order[top.next++]);
        std::optional<int64_t> child = parseNodeReferenceID(edge.To.ID);
        if (!child) return Errorf("syntax child target %q is not a decimal node id", edge.To.ID);
        auto role = edge.Attributes.find("role");
        std::string roleText = role == edge.Attributes.end() ? std::string() : jsonText(role->second);
        std::string childPrint;
        // A child that is still open above would never finish, so it adds the fixed word "cycle"
        // instead of a digest.
        if (descent.count(*child)) {
          childPrint = "cycle";
        } else if (auto hit = cache_.find(*child); hit != cache_.end()) {
          childPrint = hit->second;
        } else {
          // The role must be stored before open is called: open pushes onto the stack, which can
          // move the frames and leave `top` dangling. For the same reason the loop starts over
          // right after it.
          top.pendingRole = std::move(roleText);
          QM_TRY(open(*child));
          continue;
        }
        top.text += "|" + roleText + ":" + childPrint;
        continue;
      }
      // All children are done, so the text is final. A leaf's digest goes into its parent's text
      // after the role's JSON text, for example |"body":<digest>. The cache is filled here alone,
      // so an error on the way leaves no half-built entry.
      std::string print = Sha256Hex(top.text);
      cache_[top.id] = print;
      descent.erase(top.id);
      stack.pop_back();
      if (stack.empty()) return print;
      Frame& parent = stack.back();
      parent.text += "|" + parent.pendingRole + ":" + print;
    }
  }

  // With a source the key ties the content to its place; without one, "*" lets the node match only
  // other nodes without a source that have the same fingerprint.
  std::string FragmentKey(const UniversalASTNode& node, const std::string& print) const {
    if (!node.Source) return "*|" + print;
    return spanKey(node) + "|" + print;
  }

 private:
  const UniversalASTDocument& doc_;
  std::unordered_map<int64_t, std::size_t> nodes_;
  std::unordered_map<int64_t, std::vector<std::size_t>> edges_;
  std::unordered_map<int64_t, std::string> cache_;
};

bool mergedGraph(const UniversalASTDocument& document) {
  auto get = [&](const char* key) {
    auto it = document.Metadata.find(key);
    return it == document.Metadata.end() ? std::string() : it->second;
  };
  return (get("frontend") == "semantic-uast-graph-merge-v1" && get("source") == "uast-graph") ||
         get("graph_merge") == "uast-disjoint-namespace-v1";
}

}  // namespace

Result<std::string> uastNodeFingerprint(const UniversalASTDocument& document, int64_t id) {
  FragmentIndex index(document);
  return index.Fingerprint(id);
}

void removeDuplicateFunctionRootFragments(UniversalASTDocument* document) {
  // A document marked as the result of a graph merge is left untouched.
  if (document == nullptr || mergedGraph(*document)) return;
  FragmentIndex index(*document);

  std::unordered_set<std::string> bodySpans;
  std::unordered_set<std::string> bodyFragments;
  // The functions below which each span was met.
  std::unordered_map<std::string, std::vector<int64_t>> spanFunctions;
  for (const UniversalASTNode& function : document->Nodes) {
    if (!holdsFunctionKind(function) && unicode::ToLower(function.StructuralKind) != "closureexpr") continue;
    // The function itself is not recorded, only what lies below it, unless a cycle leads back to
    // it. Each node is expanded once per function, which ends the walk on cycles.
    std::unordered_set<int64_t> visited{function.ID};
    std::vector<int64_t> stack{function.ID};
    while (!stack.empty()) {
      const int64_t id = stack.back();
      stack.pop_back();
      const std::vector<std::size_t>& edges = index.Edges(id);
      for (auto it = edges.rbegin(); it != edges.rend(); ++it) {
        std::optional<int64_t> target = parseNodeReferenceID(index.Relation(*it).To.ID);
        if (!target) continue;
        if (const UniversalASTNode* node = index.Node(*target)) {
          std::string span = spanKey(*node);
          if (!span.empty()) {
            std::vector<int64_t>& owners = spanFunctions[span];
            // Functions are handled one after another, so a look at the last owner is enough to
            // keep a function from being listed twice in a row.
            if (owners.empty() || owners.back() != function.ID) owners.push_back(function.ID);
            bodySpans.insert(std::move(span));
          }
          // A node whose fingerprint fails, for instance because a child is missing, still counts
          // through its span.
          if (auto print = index.Fingerprint(*target); print.ok()) {
            bodyFragments.insert(index.FragmentKey(*node, *print));
          }
        }
        if (visited.insert(*target).second) stack.push_back(*target);
      }
    }
  }
  // Without one fingerprinted body node nothing is removed, even if spans were recorded.
  if (bodyFragments.empty()) return;

  std::unordered_set<int64_t> removed;
  // Marks the whole subtree. The set of removed identifiers also serves as the visited set, so
  // cycles and subtrees marked before end the walk.
  auto markRemoved = [&](int64_t start) {
    std::vector<int64_t> stack{start};
    while (!stack.empty()) {
      const int64_t id = stack.back();
      stack.pop_back();
      if (!removed.insert(id).second) continue;
      for (std::size_t i : index.Edges(id)) {
        if (auto target = parseNodeReferenceID(index.Relation(i).To.ID)) stack.push_back(*target);
      }
    }
  };
  for (std::size_t i : index.Edges(0)) {
    std::optional<int64_t> target = parseNodeReferenceID(index.Relation(i).To.ID);
    if (!target) continue;
    const UniversalASTNode* candidate = index.Node(*target);
    if (candidate == nullptr) continue;
    std::vector<int64_t> held;
    for (std::size_t e : index.Edges(*target)) {
      auto child = parseNodeReferenceID(index.Relation(e).To.ID);
      const UniversalASTNode* node = child ? index.Node(*child) : nullptr;
      if (node != nullptr && holdsFunctionKind(*node)) held.push_back(*child);
    }
    const std::string span = spanKey(*candidate);
    if (!held.empty()) {
      // A declaration stays, unless its own source text is a statement of
      // another function's body (a nested function repeated at top level).
      auto owners = span.empty() ? spanFunctions.end() : spanFunctions.find(span);
      if (owners == spanFunctions.end()) continue;
      // Suppose the candidate holds function 10. If its span was met only below 10, it stays; if
      // it was also met below function 5, which the candidate does not hold, it is a repeat and
      // goes.
      const bool elsewhere = std::any_of(owners->second.begin(), owners->second.end(), [&](int64_t f) {
        return std::find(held.begin(), held.end(), f) == held.end();
      });
      if (elsewhere) markRemoved(*target);
      continue;
    }
    // An equal span is enough; the contents are not compared.
    if (!span.empty() && bodySpans.count(span)) {
      markRemoved(*target);
      continue;
    }
    // Decides only for candidates without a source. A key with a span can match only if a body
    // node has that span, and the test above has already caught that case.
    auto print = index.Fingerprint(*target);
    if (print.ok() && bodyFragments.count(index.FragmentKey(*candidate, *print))) markRemoved(*target);
  }
  if (removed.empty()) return;

  // From here on the index must not be used, since erasing moves the nodes and relations it points
  // to. The conditions below rely on the set of removed identifiers alone.
  std::erase_if(document->Nodes, [&](const UniversalASTNode& n) { return removed.count(n.ID) > 0; });
  // A relation goes when either end is removed. The target counts only in the node domain, where
  // its identifier names a node.
  std::erase_if(document->Relations, [&](const UniversalASTRelation& r) {
    if (removed.count(r.From)) return true;
    if (r.To.Domain != "node") return false;
    auto target = parseNodeReferenceID(r.To.ID);
    return target && removed.count(*target) > 0;
  });
  // Only the references go. The contract table keeps its entries, so the positions used by the
  // remaining references stay valid.
  std::erase_if(document->ContractRefs,
                [&](const SemanticContractReference& ref) { return removed.count(ref.NodeID) > 0; });
}

}  // namespace qm
