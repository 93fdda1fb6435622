// The execution graph's constructor and shape check.
#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "backend/exec/direct_document.h"
#include "backend/exec/execution_analysis.h"
#include "backend/exec/execution_graph.h"
#include "backend/exec/external_import.h"
#include "backend/uast/contract_phase_one.h"
#include "backend/uast/direct_tables.h"
#include "backend/uast/semantic_closure.h"
#include "backend/uast/structural_closure.h"
#include "support/format.h"

namespace qm {

namespace {

// Memoised implementation look-ups for one build (the analysis answers by a
// linear label search).
class ImplementedLabels {
 public:
  bool structure(const std::string& kind) { return lookup(structures_, kind, universalExecutionStructureImplemented); }
  bool field(const std::string& name) { return lookup(fields_, name, universalExecutionFieldImplemented); }

 private:
  // Negative answers are stored too, so the linear search runs once per distinct label, however
  // many nodes carry it.
  static bool lookup(std::unordered_map<std::string, bool>& memo, const std::string& label,
                     bool (*ask)(std::string_view)) {
    auto it = memo.find(label);
    if (it == memo.end()) it = memo.emplace(label, ask(label)).first;
    return it->second;
  }
  std::unordered_map<std::string, bool> structures_, fields_;
};

// A semantic kind with an expected structural kind must match it exactly; the implementation
// look-up decides only for kinds without one. Either way, each field name must be implemented as
// well.
Error checkNode(const UniversalASTNode& node, const universalDecodedCommon& c, ImplementedLabels& implemented) {
  if (std::optional<std::string_view> want = directExpectedStructuralKind(c.Kind, c.Operation.LiteralKind)) {
    if (node.StructuralKind != *want) {
      return Errorf("universal node %d structural kind %q disagrees with semantic kind %q", node.ID,
                    node.StructuralKind, c.Kind);
    }
  } else if (!implemented.structure(node.StructuralKind)) {
    return Errorf("universal node %d semantic kind %q has no execution primitive composition", node.ID, c.Kind);
  }
  for (const auto& [name, value] : node.Fields) {
    if (!implemented.field(name)) {
      return Errorf("universal field %q on node %d has no execution primitive composition", name, node.ID);
    }
  }
  return {};
}

// The tree check, the single root and its reach over the children index.
Error checkTree(uastExecutionGraph& g) {
  // Maps a child to its one parent. The root search below reads it the other way round: a node
  // without an entry here is a root.
  std::unordered_map<int64_t, int64_t> parent_of;
  for (int64_t parent : g.order) {
    auto it = g.children.find(parent);
    if (it == g.children.end()) continue;
    for (const auto& [role, list] : it->second) {
      for (const universalChild& child : list) {
        if (g.nodes.find(child.ID) == g.nodes.end()) return Errorf("syntax child node %d missing", child.ID);
        // The insert fails on a second sighting, so a child listed twice under the same parent, or
        // under two of its roles, is rejected as well.
        auto [at, fresh] = parent_of.emplace(child.ID, parent);
        if (!fresh) return Errorf("syntax child node %d has more than one parent", child.ID);
      }
    }
  }
  // Parents that name no node (in ascending id order, for one answer).
  std::vector<int64_t> unknown;
  // The loop above starts from known nodes and so never sees an index key that names no node; this
  // pass finds those keys.
  for (const auto& [parent, roles] : g.children) {
    if (g.nodes.find(parent) == g.nodes.end()) unknown.push_back(parent);
  }
  if (!unknown.empty()) return Errorf("syntax parent node %d missing", *std::min_element(unknown.begin(), unknown.end()));

  for (int64_t id : g.order) {
    if (parent_of.count(id)) continue;
    // The root field doubles as the "already found" flag: a negative value means none yet, so it
    // has to be negative when the check starts.
    if (g.root >= 0) return Error::New("universal AST has multiple syntax roots");
    g.root = id;
  }
  if (g.root < 0) return Error::New("universal AST has no syntax root");

  // Single parents and a single root do not rule out a cycle. If node 1 is the root and nodes 2
  // and 3 are each other's parent, the checks above pass, but the walk visits 1 of 3 nodes and the
  // size test below fails.
  std::unordered_set<int64_t> visited{g.root};
  std::vector<int64_t> stack{g.root};
  while (!stack.empty()) {
    const int64_t id = stack.back();
    stack.pop_back();
    auto it = g.children.find(id);
    if (it == g.children.end()) continue;
    for (const auto& [role, list] : it->second) {
      for (const universalChild& child : list) {
        if (visited.insert(child.ID).second) stack.push_back(child.ID);
      }
    }
  }
  if (visited.size() < g.nodes.size()) {
    return Error::New("universal AST contains detached semantics without a direct execution path");
  }
  return {};
}

// Exactly one child in `role`.
Error exactlyOne(const uastExecutionGraph& g, int64_t id, std::string_view role) {
  // Drops the id and keeps only the error, since the shape check needs the count and not the
  // child.
  auto child = g.one(id, role, true);
  return child.ok() ? Error() : child.error();
}

// At most one child in `role`; whether there is one.
Result<bool> atMostOne(const uastExecutionGraph& g, int64_t id, std::string_view role) {
  QM_TRY_ASSIGN(std::optional<int64_t> child, g.one(id, role, false));
  return child.has_value();
}

// Each branch first counts the roles it needs and then rejects roles it does not name. A kind with
// no branch passes unchecked, so a new kind needs its own branch to be constrained.
Error checkShape(const uastExecutionGraph& g, int64_t id, const universalDecodedCommon& c) {
  const std::string& kind = c.Kind;
  if (kind == "if") {
    QM_TRY(exactlyOne(g, id, "condition"));
    QM_TRY(exactlyOne(g, id, "then"));
    QM_TRY_ASSIGN(bool has_else, atMostOne(g, id, "else"));
    (void)has_else;
    return g.rejectOtherRoles(id, {"condition", "then", "else"});
  }
  if (kind == "for") {
    // The loop variable comes from the decoded name, so that is what must be present; a binding
    // child is allowed but not counted.
    if (c.Name.empty()) return Errorf("universal for node %d lacks binding name", id);
    QM_TRY(exactlyOne(g, id, "sequence"));
    QM_TRY(exactlyOne(g, id, "body"));
    return g.rejectOtherRoles(id, {"sequence", "body", "binding"});
  }
  if (kind == "while") {
    QM_TRY(exactlyOne(g, id, "condition"));
    QM_TRY(exactlyOne(g, id, "body"));
    return g.rejectOtherRoles(id, {"condition", "body"});
  }
  if (kind == "repeat") {
    QM_TRY(exactlyOne(g, id, "body"));
    return g.rejectOtherRoles(id, {"body"});
  }
  if (kind == "block") return g.rejectOtherRoles(id, {"statement"});
  if (kind == "return") {
    QM_TRY_ASSIGN(bool has, atMostOne(g, id, "expression"));
    (void)has;
    return g.rejectOtherRoles(id, {"expression"});
  }
  if (kind == "assign") {
    QM_TRY_ASSIGN(bool has_expression, atMostOne(g, id, "expression"));
    // The value role is demanded only when there is no expression child, so either role can supply
    // the assigned operand.
    if (!has_expression) QM_TRY(exactlyOne(g, id, "value"));
    return g.rejectOtherRoles(id, {"expression", "value", "target"});
  }
  if (kind == "binary") {
    QM_TRY(exactlyOne(g, id, "left"));
    QM_TRY(exactlyOne(g, id, "right"));
    return g.rejectOtherRoles(id, {"left", "right"});
  }
  if (kind == "unary" || kind == "iteration") {
    // A single value child is enough; otherwise the node must have exactly one operand child.
    if (g.many(id, "value").size() != 1) QM_TRY(exactlyOne(g, id, "operand"));
    return g.rejectOtherRoles(id, {"value", "operand"});
  }
  if (kind == "index") {
    // Only the indexed value is counted. Arguments may be absent or many.
    QM_TRY(exactlyOne(g, id, "value"));
    return g.rejectOtherRoles(id, {"value", "argument"});
  }
  if (kind == "call") {
    QM_TRY_ASSIGN(bool has_value, atMostOne(g, id, "value"));
    // The called thing may sit under value or callee; callee is required only when value is
    // absent.
    if (!has_value) QM_TRY(exactlyOne(g, id, "callee"));
    return g.rejectOtherRoles(id, {"value", "callee", "argument"});
  }
  if (kind == "function") {
    QM_TRY_ASSIGN(bool has_body, atMostOne(g, id, "body"));
    // A function may lack a body only if an external import is projected for it. At this point the
    // body is known to be absent, so exactlyOne serves to produce the missing-child error.
    if (!has_body && projectExternalImportForNode(g, id) == nullptr) QM_TRY(exactlyOne(g, id, "body"));
    return g.rejectOtherRoles(id, {"parameter", "body"});
  }
  if (kind == "parameter") {
    if (c.Name.empty()) return Errorf("universal parameter node %d lacks name", id);
    QM_TRY_ASSIGN(bool has_default, atMostOne(g, id, "default"));
    (void)has_default;
    return g.rejectOtherRoles(id, {"default"});
  }
  if (kind == "typed_operation") {
    if (!c.Operation.Typed) return Errorf("universal typed operation node %d lacks operation", id);
    return g.rejectOtherRoles(id, {"argument"});
  }
  if (kind == "expression") {
    const std::string& op = c.Operation.Operator;
    // This is a prefix test: an operator such as "unsupported.x" is accepted with whatever
    // children it has.
    if (op.rfind("unsupported.", 0) == 0) return {};
    // In a canonicalize-only document, an expression without an operator may have no expression
    // child or several. With exactly one it goes on to the ordinary checks.
    if (op.empty() && uastCanonicalizeOnly(*g.document) && g.many(id, "expression").size() != 1) return {};
    QM_TRY(exactlyOne(g, id, "expression"));
    return g.rejectOtherRoles(id, {"expression"});
  }
  if (kind == "break" || kind == "continue" || kind == "literal" || kind == "identifier" ||
      kind == "missing_argument") {
    // These kinds are leaves, so the allowed list is empty.
    return g.rejectOtherRoles(id, {});
  }
  return {};
}

}  // namespace

Error uastExecutionGraph::validateShapes() const {
  // Walking order rather than the common map makes the first reported error follow document order.
  for (int64_t id : order) {
    const universalDecodedCommon* c = decoded(id);
    if (c != nullptr) QM_TRY(checkShape(*this, id, *c));
  }
  return {};
}

const ExecutionGraphServices& defaultExecutionGraphServices() {
  // One shared instance is built on first use and lives until the program ends, so callers may
  // hold the reference.
  static const ExecutionGraphServices services = {
      [](UniversalASTDocument* d) { return appendFrontendStructuralClosure(d); },
      ApplySemanticClosure,
      validatePhaseOneContractConsumers,
      [](UniversalASTDocument* d, const std::vector<universalNodeSummary>& common,
         const Result<UniversalChildrenIndex>& children) { return appendFrontendStructuralClosure(d, common, children); },
  };
  return services;
}

Result<std::unique_ptr<uastExecutionGraph>> newUASTExecutionGraph(UniversalASTDocument* document) {
  return newUASTExecutionGraph(document, defaultExecutionGraphServices());
}

Result<std::unique_ptr<uastExecutionGraph>> newUASTExecutionGraph(UniversalASTDocument* document,
                                                                  const ExecutionGraphServices& services) {
  if (document == nullptr) return Error::New("universal AST has no executable root");
  UniversalASTDocument& d = *document;
  // A canonicalize-only document that has a Surface skips the execution contracts and the
  // crosswalk field check, but still passes through the other steps.
  const bool canonical_export = uastCanonicalizeOnly(d) && d.Surface != nullptr;
  QM_TRY(validateUniversalASTDocument(document));
  if (!canonical_export) QM_TRY(validateUniversalExecutionContracts(document));
  if (services.ContractConsumers) QM_TRY(services.ContractConsumers(document));
  if (d.Nodes.empty()) return Error::New("universal AST has no executable root");
  if (d.Projection != "semantic_document.v1" && d.Projection != "frontend_facts.v1") {
    return Error::New("universal AST payload is represented but has no executable lowering in the direct UAST runtime");
  }
  if (!canonical_export) QM_TRY(validateDirectCrosswalkFields(d));
  if (!uastDisjointMerge(d)) QM_TRY(validateDirectProjectedRelations(d, services));
  // Runs before the index and the node pointers are taken, so they reflect whatever it changes.
  // checkTree later insists on a single root.
  QM_TRY(mergeCanonicalizeOnlySyntaxRoots(d));

  auto g = std::make_unique<uastExecutionGraph>();
  g->document = document;
  QM_TRY_ASSIGN(g->children, universalChildrenByRole(d));
  g->relations.reserve(d.Nodes.size());
  for (const UniversalASTRelation& relation : d.Relations) {
    // Pushing in document order gives relationNodes its result order.
    g->relations[relation.From][relation.Kind].push_back(relation.To);
  }
  g->nodes.reserve(d.Nodes.size());
  g->common.reserve(d.Nodes.size());
  g->order.reserve(d.Nodes.size());
  ImplementedLabels implemented;
  for (const UniversalASTNode& node : d.Nodes) {
    // The graph stores the address of the document's node, not a copy. The document must outlive
    // the graph, and its Nodes vector must not be resized while the graph is in use.
    g->nodes[node.ID] = &node;
    g->order.push_back(node.ID);
    universalDecodedCommon c;
    QM_TRY(decodeUniversalCommon(node, c));
    // The check reads the decoded record before it is moved into common on the next line, so these
    // two steps cannot be swapped.
    QM_TRY(checkNode(node, c, implemented));
    g->common[node.ID] = std::move(c);
  }
  // The tree check also sets the root. Shapes follow once every child id is known to name a node.
  QM_TRY(checkTree(*g));
  QM_TRY(g->validateShapes());
  return g;
}

}  // namespace qm
