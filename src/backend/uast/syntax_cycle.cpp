/*
 * Looks for a cycle with a depth-first walk over node positions rather than ids. Ids are first
 * mapped to positions, the usable relations become an edge list, and the edges are packed into one
 * child array. The walk then colours nodes as unseen, open or done, and meeting an open node again
 * is the error.
 */
#include "backend/uast/syntax_cycle.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "backend/uast/node_reference.h"
#include "support/format.h"

namespace qm {

Error checkUniversalSyntaxAcyclic(const UniversalASTDocument& document) {
  const std::size_t count = document.Nodes.size();
  std::unordered_map<int64_t, std::size_t> position;
  position.reserve(count);
  // A repeated id keeps its first position, so relations naming it lead to that node.
  for (std::size_t i = 0; i < count; ++i) position.emplace(document.Nodes[i].ID, i);

  // Children by node position, in relation order (compressed rows).
  std::vector<std::pair<std::size_t, std::size_t>> edges;
  for (const UniversalASTRelation& relation : document.Relations) {
    if (relation.Kind != "syntax.child" || relation.To.Domain != "node") continue;
    auto from = position.find(relation.From);
    std::optional<int64_t> to_id = parseNodeReferenceID(relation.To.ID);
    if (from == position.end() || !to_id) continue;
    auto to = position.find(*to_id);
    if (to == position.end()) continue;
    edges.emplace_back(from->second, to->second);
  }
  // Children of node i end up in the range first[i] to first[i + 1]. Edges 0-1, 0-2 and 1-2 over
  // three nodes give counts 0, 2, 1, 0 and sums 0, 2, 3, 3.
  std::vector<std::size_t> first(count + 1, 0);
  for (const auto& edge : edges) ++first[edge.first + 1];
  for (std::size_t i = 0; i < count; ++i) first[i + 1] += first[i];
  std::vector<std::size_t> children(edges.size());
  // Write cursors, kept apart because `first` must still mark the row starts during the walk.
  std::vector<std::size_t> fill(first.begin(), first.end() - 1);
  for (const auto& edge : edges) children[fill[edge.first]++] = edge.second;

  enum : uint8_t { kUnseen, kOpen, kDone };
  std::vector<uint8_t> state(count, kUnseen);
  // A frame: a node and the index of its next child.
  std::vector<std::pair<std::size_t, std::size_t>> stack;
  for (std::size_t start = 0; start < count; ++start) {
    if (state[start] != kUnseen) continue;
    state[start] = kOpen;
    stack.emplace_back(start, first[start]);
    while (!stack.empty()) {
      auto& [node, next] = stack.back();
      if (next == first[node + 1]) {
        state[node] = kDone;
        stack.pop_back();
        continue;
      }
      // The index advances before the push below, which may move the stack and leave `node` and
      // `next` dangling.
      const std::size_t child = children[next++];
      // Open nodes are exactly those on the stack, so a node that is its own child is caught too.
      // A done child is passed over.
      if (state[child] == kOpen) return Errorf("universal syntax cycle at node %d", document.Nodes[child].ID);
      if (state[child] == kUnseen) {
        state[child] = kOpen;
        stack.emplace_back(child, first[child]);
      }
    }
  }
  return Error();
}

}  // namespace qm
