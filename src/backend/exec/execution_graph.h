// The execution graph: the validated, indexed view of one canonical UAST
// through which emission, lowering, the R writer and the function-flow
// analysis read a program. `newUASTExecutionGraph` is its only constructor;
// it checks the document (execution contracts, derived fields and projected
// relations, with repairs for the canonicalize-only and native Go routes,
// the root merge, the syntax tree and every node's shape) and indexes it.
// The accessors answer the questions generation asks of a node.
//
// The graph refers to its document without copying it: `nodes` points into
// the document's node list, which must stay in place while the graph is
// used. A finished graph is never written.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <memory_resource>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "backend/uast/document.h"
#include "backend/uast/node_decode.h"
#include "support/error.h"
#include "support/result.h"

namespace qm {

// Relation kind -> targets, in document order.
using UniversalRelationTargets = std::map<std::string, std::vector<UniversalASTReference>, std::less<>>;

namespace graph_detail {
// The arena the decoded records live in: a map's own, made before the map.
struct recordArena {
  std::unique_ptr<std::pmr::monotonic_buffer_resource> arena = std::make_unique<std::pmr::monotonic_buffer_resource>();
};
}  // namespace graph_detail

// Node id -> its decoded record, a hash map whose entries (some two
// kilobytes each, tens of thousands in a large program) are carved from
// large blocks of an arena of its own and given back all at once with the
// map, not one by one. A copy or a moved-to map has an arena of its own and
// takes the entries over one by one; entries are never erased.
class DecodedRecordMap : private graph_detail::recordArena,
                         public std::pmr::unordered_map<int64_t, universalDecodedCommon> {
  using base = std::pmr::unordered_map<int64_t, universalDecodedCommon>;

 public:
  DecodedRecordMap() : base(arena.get()) {}
  DecodedRecordMap(const DecodedRecordMap& other) : base(other, arena.get()) {}
  DecodedRecordMap(DecodedRecordMap&& other) : base(std::move(other), arena.get()) {}
  DecodedRecordMap& operator=(const DecodedRecordMap& other) {
    base::operator=(other);
    return *this;
  }
  DecodedRecordMap& operator=(DecodedRecordMap&& other) {
    base::operator=(std::move(other));
    return *this;
  }
  ~DecodedRecordMap() = default;
};

struct uastExecutionGraph {
  UniversalASTDocument* document = nullptr;
  std::unordered_map<int64_t, const UniversalASTNode*> nodes;
  DecodedRecordMap common;
  UniversalChildrenIndex children;
  std::unordered_map<int64_t, UniversalRelationTargets> relations;
  int64_t root = -1;
  // Node ids in document order (the order of every pass over nodes).
  std::vector<int64_t> order;
  // What a later step derives from the finished graph alone, kept with the
  // graph so that it is derived once: each step owns its named slot and the
  // type it holds there.
  mutable std::map<std::string, std::shared_ptr<void>, std::less<>> derived;

  // The single child of `id` in `role` (the lowest ordinal for "argument").
  // Errors: "universal node %d role %q must be singular", and when required
  // "universal node %d lacks required %q child".
  Result<std::optional<int64_t>> one(int64_t id, std::string_view role, bool required) const;
  // The children in `role`, in ordinal order.
  const std::vector<universalChild>& many(int64_t id, std::string_view role) const;
  // The node targets of the relations of `kind` from `id`, in document order.
  // Errors: "relation %q from node %d does not target a node", "relation %q
  // from node %d has missing target".
  Result<std::vector<int64_t>> relationNodes(int64_t id, std::string_view kind) const;
  // The single target; for "call.calls" without one the "callee" child
  // stands in. Errors: those of relationNodes and one, "universal node %d
  // relation %q must be singular", and when required "universal node %d
  // lacks required relation %q".
  Result<std::optional<int64_t>> oneRelationNode(int64_t id, std::string_view kind, bool required) const;
  // Every role with children must be allowed: "universal node %d has
  // unsupported syntax role %q" (roles visited in byte order).
  Error rejectOtherRoles(int64_t id, const std::vector<std::string_view>& allowed) const;
  // All children, by ordinal, then role (bytewise), then id.
  std::vector<universalChild> orderedChildren(int64_t id) const;
  // The first child found in `roles` (in their order, through one), else the
  // first of orderedChildren; none for a node without children.
  Result<std::optional<int64_t>> firstChild(int64_t id, const std::vector<std::string_view>& roles) const;

  // Checks every decoded node against its semantic kind (nodes in document
  // order); the last step of the build.
  Error validateShapes() const;

  // The decoded record of `id`, or null.
  const universalDecodedCommon* decoded(int64_t id) const;
  // The semantic kind of `id`, empty for an unknown node.
  std::string_view kindOf(int64_t id) const;
};

// The neighbouring steps the graph build calls: the structural closure of
// the syntax tree, the semantic closure and the contract consumer checks.
// Tests replace them with doubles.
struct ExecutionGraphServices {
  std::function<Error(UniversalASTDocument*)> StructuralClosure;
  std::function<Error(UniversalASTDocument*)> SemanticClosure;
  std::function<Error(const UniversalASTDocument*)> ContractConsumers;
  // The structural closure for a caller that decoded the nodes of the
  // document as it is (`common[i]`: the summary of node i) and made its
  // children index; when empty, StructuralClosure runs instead.
  std::function<Error(UniversalASTDocument*, const std::vector<universalNodeSummary>& common,
                      const Result<UniversalChildrenIndex>& children)>
      DecodedStructuralClosure = nullptr;
};

// The services of the system (the closures and checks of their owning areas).
const ExecutionGraphServices& defaultExecutionGraphServices();

// Builds and checks the graph of `document`, which it may change in place
// (completions, repairs, merged roots, metadata stay, also on failure).
Result<std::unique_ptr<uastExecutionGraph>> newUASTExecutionGraph(UniversalASTDocument* document);
Result<std::unique_ptr<uastExecutionGraph>> newUASTExecutionGraph(UniversalASTDocument* document,
                                                                  const ExecutionGraphServices& services);

}  // namespace qm
