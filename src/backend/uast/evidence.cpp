/*
 * Rebuilds evidence by giving the nodes dense positions and filling matrices whose rows are those
 * positions. Both entry points number nodes through the same decode-and-sort step, so entry p of
 * the order is the node behind row p of the evidence. The analysis runs in dependent passes: node
 * rows first, then edges from the relations, which also reveal parameter names, then bindings, and
 * last the resolution of identifiers against the complete binding list.
 */
#include "backend/uast/evidence.h"

#include <algorithm>
#include <numeric>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "backend/semantic/evidence_axes.h"
#include "backend/uast/node_decode.h"
#include "backend/uast/node_reference.h"
#include "support/format.h"

namespace qm {

namespace {

// What the evidence needs of one node, decoded once (the full decoded
// record is large; keeping one per node would cost kilobytes each).
struct NodeFacts {
  // Read before the error test below, so a node that fails to decode still sorts by whatever id
  // was decoded, or by 0.
  int64_t semantic_id = 0;
  int64_t scope = 0;
  std::string kind;
  std::string symbol;
  EvidenceTypeAxis type = EvidenceTypeAxis::Unknown;
  Error error;
};

// Facts are indexed like the node list, not by position; go through the order to get from a
// position to its facts.
struct Decoded {
  std::vector<NodeFacts> facts;
  std::vector<std::size_t> order;  // position -> index into the node list
};

std::string symbolOf(const universalDecodedCommon& c);
EvidenceTypeAxis typeOf(const universalDecodedCommon& c);

// Decoding errors are kept per node instead of returned at once, because which one to report
// depends on the order, known only after the sort.
Decoded decodeAndOrder(const UniversalASTDocument& document) {
  Decoded d;
  const std::size_t n = document.Nodes.size();
  d.facts.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    universalDecodedCommon common;
    NodeFacts& f = d.facts[i];
    f.error = decodeUniversalCommon(document.Nodes[i], common);
    f.semantic_id = common.ID;
    if (f.error) continue;
    f.scope = common.Scope;
    f.symbol = symbolOf(common);
    f.type = typeOf(common);
    // Moved last, since the symbol and type helpers above still read the kind.
    f.kind = std::move(common.Kind);
  }
  d.order.resize(n);
  std::iota(d.order.begin(), d.order.end(), std::size_t{0});
  // Nodes listed as (semantic id 2, node id 5), (0, 9), (0, 7) sort to the index order 2, 1, 0.
  // Full ties keep their list order, so the numbering is deterministic.
  std::stable_sort(d.order.begin(), d.order.end(), [&](std::size_t a, std::size_t b) {
    if (d.facts[a].semantic_id != d.facts[b].semantic_id) return d.facts[a].semantic_id < d.facts[b].semantic_id;
    return document.Nodes[a].ID < document.Nodes[b].ID;
  });
  return d;
}

// The first decoding error in evidence order.
Error firstError(const Decoded& d) {
  for (std::size_t i : d.order) {
    if (d.facts[i].error) return d.facts[i].error;
  }
  return {};
}

// The text a node is known by in the evidence. A typed operation without its typed record, and a
// call that has a name, fall through to the plain name.
std::string symbolOf(const universalDecodedCommon& c) {
  if (c.Kind == "literal") return c.Operation.Text;
  if (c.Kind == "typed_operation" && c.Operation.Typed) return c.Operation.Typed->Name;
  if (c.Kind == "call" && c.Name.empty()) return c.Operation.Text;
  return c.Name;
}

EvidenceTypeAxis typeOf(const universalDecodedCommon& c) {
  if (c.Kind == "function") return EvidenceTypeAxis::Function;
  // A literal's own kind takes precedence over its declared type. Other literal kinds fall through
  // to the declared type, so one typed "boolean" still gets the boolean column.
  if (c.Kind == "literal") {
    const std::string& literal = c.Operation.LiteralKind;
    if (literal == "na") return EvidenceTypeAxis::NA;
    if (literal == "null") return EvidenceTypeAxis::Null;
    if (literal == "string") return EvidenceTypeAxis::String;
    if (literal == "boolean") return EvidenceTypeAxis::Boolean;
  }
  if (c.Type.Kind == "boolean") return EvidenceTypeAxis::Boolean;
  if (c.Type.Kind == "string") return EvidenceTypeAxis::String;
  return EvidenceTypeAxis::Unknown;
}

// Gives a node at most one effect column. Kinds not listed, such as "literal" or "binary", get
// none and leave their row in the effect matrix empty.
std::optional<EvidenceEffectAxis> effectOf(const std::string& kind) {
  if (kind == "identifier") return EvidenceEffectAxis::LocalRead;
  if (kind == "assign") return EvidenceEffectAxis::LocalWrite;
  if (kind == "call") return EvidenceEffectAxis::CallUnknown;
  for (std::string_view control : {"block", "expression", "return", "break", "continue", "if", "while", "for", "repeat"}) {
    if (kind == control) return EvidenceEffectAxis::Control;
  }
  return std::nullopt;
}

}  // namespace

Result<UniversalEvidencePositions> universalEvidenceOrder(const UniversalASTDocument& document) {
  Decoded d = decodeAndOrder(document);
  QM_TRY(firstError(d));
  UniversalEvidencePositions ids;
  ids.reserve(d.order.size());
  for (std::size_t i : d.order) ids.push_back(document.Nodes[i].ID);
  return ids;
}

Result<SemanticEvidence> AnalyzeUniversalEvidence(UniversalASTDocument* document) {
  // Runs before decoding because it may complete the document in place. It accepts an absent
  // document, hence the separate null test that follows.
  QM_TRY(validateUniversalASTDocument(document));
  if (document == nullptr) return Error::New("missing universal AST document");
  const UniversalASTDocument& doc = *document;
  Decoded d = decodeAndOrder(doc);
  QM_TRY(firstError(d));
  const int64_t n = static_cast<int64_t>(doc.Nodes.size());

  // Scope numbers size the scope list: bound them before any allocation.
  const int64_t bound = std::max(n, kMinUniversalScopeBound);
  int64_t max_scope = 0;
  for (std::size_t i : d.order) {
    const int64_t scope = d.facts[i].scope;
    // With 10 nodes the bound is 65536, so scope 65536 passes and 65537 is refused. Walking in
    // evidence order makes the reported node the first offender by position.
    if (scope < 0 || scope > bound) {
      return Errorf("node %d scope %d is outside 0..%d", doc.Nodes[i].ID, scope, bound);
    }
    max_scope = std::max(max_scope, scope);
  }

  SemanticEvidence ev;
  ev.TypeAxes = evidenceTypeAxes();
  ev.EffectAxes = evidenceEffectAxes();
  ev.CallModeAxes = evidenceCallModeAxes();
  ev.ContractAxes = evidenceContractAxes();
  ev.Contract = evidenceContractVector(doc.Evaluation);

  std::unordered_map<int64_t, int64_t> position_of;  // node id -> position
  position_of.reserve(static_cast<std::size_t>(n));
  ev.Nodes.reserve(static_cast<std::size_t>(n));
  for (std::size_t p = 0; p < d.order.size(); ++p) {
    const std::size_t i = d.order[p];
    const NodeFacts& f = d.facts[i];
    position_of.emplace(doc.Nodes[i].ID, static_cast<int64_t>(p));
    ev.Nodes.push_back(SemanticNode{static_cast<int64_t>(p), f.kind, f.symbol, f.scope});
  }

  // Scope numbers are used directly as columns, so gaps count too: nodes in scopes 0 and 4 give
  // five columns and five scope entries.
  const int64_t scopes = max_scope + 1;
  ev.Types = matrixir::NewSparseMatrix(n, static_cast<int64_t>(ev.TypeAxes.size()));
  ev.Effects = matrixir::NewSparseMatrix(n, static_cast<int64_t>(ev.EffectAxes.size()));
  ev.Syntax = matrixir::NewSparseMatrix(n, n);
  ev.Control = matrixir::NewSparseMatrix(n, n);
  ev.Data = matrixir::NewSparseMatrix(n, n);
  ev.Order = matrixir::NewSparseMatrix(n, n);
  ev.CallModes = matrixir::NewSparseMatrix(n, static_cast<int64_t>(ev.CallModeAxes.size()));
  ev.Scope = matrixir::NewSparseMatrix(n, scopes);

  // Any other evaluation string, an empty one included, marks calls as lazy.
  const bool eager = doc.Evaluation == "eager_left_to_right";
  for (int64_t p = 0; p < n; ++p) {
    const NodeFacts& f = d.facts[d.order[static_cast<std::size_t>(p)]];
    ev.Types.Set(p, Column(f.type), 1);
    ev.Scope.Set(p, f.scope, 1);
    if (auto effect = effectOf(f.kind)) ev.Effects.Set(p, Column(*effect), 1);
    if (f.kind == "call") {
      ev.CallModes.Set(p, Column(eager ? EvidenceCallMode::EagerLeftToRight : EvidenceCallMode::LazyDemand), 1);
    }
  }

  // Positions of the names a function takes as its parameters (an
  // identifier in the "parameter" role of a function): each binds its name.
  std::unordered_set<int64_t> parameter_names;
  for (const UniversalASTRelation& relation : doc.Relations) {
    matrixir::SparseMatrix* target = nullptr;
    // Collecting a parameter name does not consume the relation; it goes on to be recorded as a
    // syntax edge below.
    if (relation.Kind == "syntax.child" && relation.To.Domain == "node") {
      auto role = relation.Attributes.find("role");
      auto from = position_of.find(relation.From);
      auto to_id = parseNodeReferenceID(relation.To.ID);
      if (role != relation.Attributes.end() && role->second.is_string() && role->second.text() == "parameter" &&
          from != position_of.end() && to_id && ev.Nodes[static_cast<std::size_t>(from->second)].Kind == "function") {
        if (auto to = position_of.find(*to_id); to != position_of.end()) parameter_names.insert(to->second);
      }
    }
    if (relation.Kind == "syntax.child") {
      target = &ev.Syntax;
    } else if (relation.Kind == "data.operand") {
      target = &ev.Data;
    } else if (relation.Kind == "control.next" || relation.Kind == "control.true" ||
               relation.Kind == "control.false") {
      target = &ev.Control;
    }
    // Relations of other kinds, and those with an end that is not a known node, are skipped
    // without an error.
    if (target == nullptr || relation.To.Domain != "node") continue;
    auto from = position_of.find(relation.From);
    if (from == position_of.end()) continue;
    auto to_id = parseNodeReferenceID(relation.To.ID);
    if (!to_id) continue;
    auto to = position_of.find(*to_id);
    if (to == position_of.end()) continue;
    target->Set(from->second, to->second, 1);
  }

  ev.Scopes.reserve(static_cast<std::size_t>(scopes));
  ev.Scopes.push_back(SemanticScope{0, "program", -1, nullptr});
  // Every scope but the program scope hangs directly under scope 0, which matches the two-step
  // name lookup further down.
  for (int64_t s = 1; s < scopes; ++s) ev.Scopes.push_back(SemanticScope{s, "block", 0, nullptr});

  for (int64_t p = 0; p < n; ++p) {
    const SemanticNode& node = ev.Nodes[static_cast<std::size_t>(p)];
    const bool parameter = node.Kind == "parameter" || (node.Kind == "identifier" && parameter_names.count(p) > 0);
    // Each assignment makes a binding of its own, even for a name already bound. The ID equals the
    // index in the list, and later code indexes by it.
    if (node.Kind != "assign" && !parameter) continue;
    SemanticBinding b;
    b.ID = static_cast<int64_t>(ev.Bindings.size());
    b.Name = node.Symbol;
    b.Scope = node.Scope;
    b.Mutable = node.Kind == "assign";
    b.Definition = p;
    b.TypeOrigin = "unknown";
    ev.Bindings.push_back(std::move(b));
  }
  // Created only now because its column count is the final number of bindings.
  ev.Binding = matrixir::NewSparseMatrix(n, static_cast<int64_t>(ev.Bindings.size()));

  // The first (smallest) binding of each name in each scope.
  std::unordered_map<int64_t, std::unordered_map<std::string, int64_t>> first_binding;
  // Emplace keeps the earliest entry. If x is assigned at positions 3 and 8 of scope 1, giving
  // bindings 0 and 1, an x read in scope 1 resolves to binding 0 and its data edge points to
  // position 3.
  for (const SemanticBinding& b : ev.Bindings) first_binding[b.Scope].emplace(b.Name, b.ID);
  auto bound_in = [&](int64_t scope, const std::string& name) -> std::optional<int64_t> {
    auto in_scope = first_binding.find(scope);
    if (in_scope == first_binding.end()) return std::nullopt;
    auto it = in_scope->second.find(name);
    if (it == in_scope->second.end()) return std::nullopt;
    return it->second;
  };
  for (int64_t p = 0; p < n; ++p) {
    const SemanticNode& node = ev.Nodes[static_cast<std::size_t>(p)];
    if (node.Kind != "identifier") continue;
    // The scope chain is the node's scope, then the program scope; the
    // innermost scope that binds the name wins, so inner bindings shadow.
    std::optional<int64_t> binding = bound_in(node.Scope, node.Symbol);
    if (!binding && node.Scope != 0) binding = bound_in(0, node.Symbol);
    if (!binding) continue;
    ev.Binding.Set(p, *binding, 1);
    // The row is the use and the column the definition, in the same matrix as the operand edges. A
    // parameter identifier that is the first binding of its name in its scope resolves to itself
    // and gets a diagonal entry.
    ev.Data.Set(p, ev.Bindings[static_cast<std::size_t>(*binding)].Definition, 1);
  }
  return ev;
}

}  // namespace qm
