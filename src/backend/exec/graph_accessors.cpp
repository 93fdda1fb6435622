// The accessors of the execution graph.
#include <algorithm>
#include <tuple>

#include "backend/exec/execution_graph.h"
#include "backend/uast/node_reference.h"
#include "support/format.h"

namespace qm {

// The pointer leads into the graph's own common map, so it must not outlive the graph. An id with
// no entry gives null, which callers have to test.
const universalDecodedCommon* uastExecutionGraph::decoded(int64_t id) const {
  auto it = common.find(id);
  return it == common.end() ? nullptr : &it->second;
}

// An unknown id gives an empty view, the same answer as for a node whose Kind is empty. The view
// borrows the stored string.
std::string_view uastExecutionGraph::kindOf(int64_t id) const {
  const universalDecodedCommon* c = decoded(id);
  return c == nullptr ? std::string_view() : std::string_view(c->Kind);
}

const std::vector<universalChild>& uastExecutionGraph::many(int64_t id, std::string_view role) const {
  return universalChildren(children, id, role);
}

// Success has two forms: a child id, or an empty optional when the role has no child and required
// is false.
Result<std::optional<int64_t>> uastExecutionGraph::one(int64_t id, std::string_view role, bool required) const {
  const std::vector<universalChild>& list = many(id, role);
  // Only argument may hold several children here: with arguments 4, 7 and 9 the answer is 4, while
  // two children in another role are an error.
  if (list.size() == 1 || (list.size() > 1 && role == "argument")) return std::optional<int64_t>(list.front().ID);
  if (list.size() > 1) return Errorf("universal node %d role %q must be singular", id, role);
  if (required) return Errorf("universal node %d lacks required %q child", id, role);
  return std::optional<int64_t>();
}

// Targets come back in stored order with duplicates kept. One bad target fails the whole call, so
// no partial list is returned.
Result<std::vector<int64_t>> uastExecutionGraph::relationNodes(int64_t id, std::string_view kind) const {
  std::vector<int64_t> out;
  auto source = relations.find(id);
  if (source == relations.end()) return out;
  auto targets = source->second.find(kind);
  if (targets == source->second.end()) return out;
  for (const UniversalASTReference& target : targets->second) {
    if (target.Domain != "node") return Errorf("relation %q from node %d does not target a node", kind, id);
    std::optional<int64_t> node = parseNodeReferenceID(target.ID);
    if (!node || nodes.find(*node) == nodes.end()) return Errorf("relation %q from node %d has missing target", kind, id);
    out.push_back(*node);
  }
  return out;
}

Result<std::optional<int64_t>> uastExecutionGraph::oneRelationNode(int64_t id, std::string_view kind,
                                                                   bool required) const {
  QM_TRY_ASSIGN(std::vector<int64_t> targets, relationNodes(id, kind));
  // A call without a stored call.calls target falls back to its callee child. This precedes the
  // required test, so a callee child alone satisfies it.
  if (targets.empty() && kind == "call.calls") {
    QM_TRY_ASSIGN(std::optional<int64_t> callee, one(id, "callee", false));
    if (callee) targets.push_back(*callee);
  }
  if (targets.size() == 1) return std::optional<int64_t>(targets.front());
  if (targets.size() > 1) return Errorf("universal node %d relation %q must be singular", id, kind);
  if (required) return Errorf("universal node %d lacks required relation %q", id, kind);
  return std::optional<int64_t>();
}

// With an empty allowed list the node must be a leaf: one non-empty role is enough to fail.
Error uastExecutionGraph::rejectOtherRoles(int64_t id, const std::vector<std::string_view>& allowed) const {
  auto it = children.find(id);
  if (it == children.end()) return {};
  for (const auto& [role, list] : it->second) {
    if (list.empty()) continue;
    if (std::find(allowed.begin(), allowed.end(), std::string_view(role)) == allowed.end()) {
      return Errorf("universal node %d has unsupported syntax role %q", id, role);
    }
  }
  return {};
}

std::vector<universalChild> uastExecutionGraph::orderedChildren(int64_t id) const {
  std::vector<universalChild> out;
  auto it = children.find(id);
  if (it == children.end()) return out;
  for (const auto& [role, list] : it->second) out.insert(out.end(), list.begin(), list.end());
  // Sorting by ordinal, then role, then id makes the result independent of the order in which the
  // map yields roles.
  std::stable_sort(out.begin(), out.end(), [](const universalChild& a, const universalChild& b) {
    return std::tie(a.Meta.Ordinal, a.Meta.Role, a.ID) < std::tie(b.Meta.Ordinal, b.Meta.Role, b.ID);
  });
  return out;
}

Result<std::optional<int64_t>> uastExecutionGraph::firstChild(int64_t id,
                                                              const std::vector<std::string_view>& roles) const {
  // The order of roles is a priority, and an ambiguous role ends the search with its error. If
  // none has a child, the first of orderedChildren is taken, whatever its role.
  for (std::string_view role : roles) {
    QM_TRY_ASSIGN(std::optional<int64_t> child, one(id, role, false));
    if (child) return child;
  }
  std::vector<universalChild> all = orderedChildren(id);
  if (all.empty()) return std::optional<int64_t>();
  return std::optional<int64_t>(all.front().ID);
}

}  // namespace qm
