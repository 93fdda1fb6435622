/*
 * Rewrites one matched node of a document into plainer operations: DOUBLE into x + x, AVERAGE2
 * into (a + b) / 2, MEAN into sum(x) / length(x), ALL and RMS into a call. Each rewrite checks
 * recipe and node identity, then edits a clone, so an error never leaves the input half changed.
 * The matched node stays in place as the top of the new expression while its operand relations are
 * replaced. An operand needed twice must pass the purity walk and is copied. The result is
 * stamped, then closed and validated in place or rebuilt through the statement document, which
 * renumbers nodes.
 */
#include "backend/lowering/verified_rewrites.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "backend/lowering/lowering_clone.h"
#include "backend/uast/construct.h"
#include "backend/uast/crosswalk.h"
#include "backend/uast/default_facets.h"
#include "backend/uast/field_put.h"
#include "backend/uast/node_decode.h"
#include "backend/uast/node_reference.h"
#include "backend/uast/semantic_closure.h"
#include "backend/uast/semantic_document.h"
#include "backend/uast/semantic_projection.h"
#include "backend/uast/structural_closure.h"
#include "lang/registry.h"
#include "support/format.h"
#include "support/json.h"
#include "support/unicode.h"

namespace qm {

namespace {

std::string upper(std::string_view text) { return unicode::ToUpper(text); }

// Compares the upper-cased forms, so a recipe step "add" matches "ADD".
bool sameFold(std::string_view a, std::string_view b) { return upper(a) == upper(b); }

// A type kind is unset when it is empty or "unknown".
bool kindUnset(const SemanticType& type) { return type.Kind.empty() || type.Kind == "unknown"; }

// The "role" attribute of a relation read as a JSON text; missing or of
// another type reads as empty.
std::string roleOf(const UniversalASTRelation& relation) {
  auto it = relation.Attributes.find("role");
  if (it == relation.Attributes.end() || !it->second.is_string()) return {};
  return it->second.text();
}

// The JSON value of anything the codecs write.
template <class T>
Result<json::Value> jsonOf(const T& value) {
  // The value goes out to JSON text and is parsed back, so a field set from a record holds an
  // ordinary JSON value. An error from either half is returned to the caller.
  QM_TRY_ASSIGN(std::string text, json::Marshal(value));
  return json::Parse(text, json::ParseOptions{true, 1000});
}

// For references a rewrite cannot do without: an unreadable id ends the rewrite with an error.
// Code that can carry on calls parseNodeReferenceID itself and tests the optional.
Result<int64_t> referenceID(const UniversalASTReference& reference) {
  std::optional<int64_t> id = parseNodeReferenceID(reference.ID);
  if (!id) return Errorf("node reference %q is not a decimal integer", reference.ID);
  return *id;
}

UniversalASTRelation plainRelation(std::string kind, int64_t from, UniversalASTReference to) {
  UniversalASTRelation r;
  r.Kind = std::move(kind);
  r.From = from;
  r.To = std::move(to);
  return r;
}

// The ordinal is 0 for each relation built here, also for two children of one parent. Siblings are
// told apart by role, such as "left" and "right" under a division or "value" and "argument" under
// a call.
UniversalASTRelation childRelation(int64_t from, UniversalASTReference to, std::string_view role) {
  UniversalASTRelation r = plainRelation("syntax.child", from, std::move(to));
  r.Attributes["role"] = json::Value::String(std::string(role));
  r.Attributes["ordinal"] = json::Value::Int(0);
  return r;
}

// Node id -> position in the node list; of two nodes with one id the later
// wins.
std::unordered_map<int64_t, std::size_t> indexNodes(const UniversalASTDocument& document) {
  std::unordered_map<int64_t, std::size_t> index;
  index.reserve(document.Nodes.size());
  for (std::size_t i = 0; i < document.Nodes.size(); ++i) index[document.Nodes[i].ID] = i;
  return index;
}

// The first node in stored order with the id, or null.
UniversalASTNode* firstNode(UniversalASTDocument& document, int64_t id) {
  for (UniversalASTNode& node : document.Nodes) {
    if (node.ID == id) return &node;
  }
  return nullptr;
}

// Positions of the "syntax.child" relations to a node, by source, in stored
// order: built once per rewrite so that no walk rescans the relation list.
using ChildRelations = std::unordered_map<int64_t, std::vector<std::size_t>>;

// The index stores positions, not pointers, so it stays usable while relations are appended to the
// list. Removing, reordering or replacing relations makes it stale.
ChildRelations indexChildRelations(const UniversalASTDocument& document) {
  ChildRelations index;
  for (std::size_t i = 0; i < document.Relations.size(); ++i) {
    const UniversalASTRelation& r = document.Relations[i];
    if (r.Kind == "syntax.child" && r.To.Domain == "node") index[r.From].push_back(i);
  }
  return index;
}

// A node without children yields a shared empty vector, so callers can loop without a special
// case. The reference points into the index and lasts as long as the index is left unchanged.
const std::vector<std::size_t>& childrenOf(const ChildRelations& index, int64_t id) {
  static const std::vector<std::size_t> kNone;
  auto it = index.find(id);
  return it == index.end() ? kNone : it->second;
}

// The operand relations of the matched node: its "syntax.child" relations to
// nodes whose role is one of `roles`, in stored order.
std::vector<const UniversalASTRelation*> operandRelations(const UniversalASTDocument& document, int64_t matched,
                                                          std::initializer_list<std::string_view> roles) {
  // The pointers lead into the document's relation list. Appending to that list or moving its
  // elements out makes them unusable, which is why the rewrites copy the reference they need
  // before they change anything.
  std::vector<const UniversalASTRelation*> out;
  for (const UniversalASTRelation& r : document.Relations) {
    if (r.Kind != "syntax.child" || r.From != matched || r.To.Domain != "node") continue;
    std::string role = roleOf(r);
    if (std::find(roles.begin(), roles.end(), role) != roles.end()) out.push_back(&r);
  }
  return out;
}

// The purity walk over an index of the document, with an explicit stack.
// Nodes found pure are remembered: a node shared by many parents (a chain of
// diamonds) is walked once, not once per path.
Error verifyPure(const UniversalASTDocument& document, const std::unordered_map<int64_t, std::size_t>& nodes,
                 const ChildRelations& children, int64_t root) {
  struct Frame {
    int64_t id;
    std::size_t next = 0;
  };
  // Two sets keep sharing apart from cycles. With A over B and C, and both over D, D is finished
  // and in `pure` when C reaches it, so it is skipped; a node met again while still in `onPath` is
  // its own ancestor and is an error.
  std::unordered_set<int64_t> onPath;
  std::unordered_set<int64_t> pure;
  std::vector<Frame> stack;
  // Checks one node; true when its children are to be walked.
  auto enter = [&](int64_t id) -> Result<bool> {
    if (pure.count(id) != 0) return false;
    if (onPath.count(id) != 0) return Errorf("cycle at node %d", id);
    auto at = nodes.find(id);
    if (at == nodes.end()) return Errorf("missing node %d", id);
    universalDecodedCommon d;
    QM_TRY(decodeUniversalCommon(document.Nodes[at->second], d));
    // Effects are tested before the kind, so even a literal or identifier is refused when it
    // carries effects or a call resolution.
    if (!d.Effects.empty() || d.Operation.CallResolution) {
      return Errorf("node %d kind %q carries observable effects", id, d.Kind);
    }
    if (d.Kind == "literal" || d.Kind == "identifier") {
      pure.insert(id);
      return false;
    }
    // These kinds are pure only if their children are, so the walk must go on below them. A kind
    // in neither list, "call" for one, ends the walk with an error.
    if (d.Kind == "tuple" || d.Kind == "unary" || d.Kind == "binary" || d.Kind == "aggregate" ||
        d.Kind == "typed_operation") {
      return true;
    }
    return Errorf("node %d kind %q is outside the pure duplication family", id, d.Kind);
  };
  QM_TRY_ASSIGN(bool walk, enter(root));
  if (!walk) return {};
  onPath.insert(root);
  stack.push_back(Frame{root});
  while (!stack.empty()) {
    Frame& top = stack.back();
    const std::vector<std::size_t>& list = childrenOf(children, top.id);
    // All children have passed, so the node leaves the open path and counts as pure from here on.
    // Marking it pure any earlier would let a cycle back to it pass as a shared node.
    if (top.next == list.size()) {
      onPath.erase(top.id);
      pure.insert(top.id);
      stack.pop_back();
      continue;
    }
    // The position is advanced before the child is entered, so the frame resumes at the next child
    // once this one is finished.
    const UniversalASTRelation& r = document.Relations[list[top.next++]];
    std::optional<int64_t> child = parseNodeReferenceID(r.To.ID);
    if (!child) return Errorf("invalid child reference %q", r.To.ID);
    QM_TRY_ASSIGN(bool descend, enter(*child));
    if (!descend) continue;
    onPath.insert(*child);
    // Pushing may move the stack's storage, so `top` must not be used after this line; the next
    // turn of the loop fetches it again.
    stack.push_back(Frame{*child});
  }
  return {};
}

// Overwrites earlier stamps, so the last call wins. The RMS rewrite relies on this to replace the
// stamp left by the ALL rewrite it runs through.
void stampLowering(UniversalASTDocument& document, const GeneratedLoweringRecipe& recipe, std::string_view target) {
  document.Metadata["lowering.recipe"] = recipe.ID;
  document.Metadata["lowering.target"] = NormalizeLanguage(target);
  document.Metadata["lowering.proof"] = recipe.ProofState;
}

// Finishes the document in place instead of building a new one. The order matters: crosswalk
// fields first, then the structural and the semantic closure, and validation last so that it
// judges the final content. The RMS rewrite looks up the matched id in a result of this path.
Result<UniversalASTDocument> finishByClosure(UniversalASTDocument copy) {
  // The stored contract table of a canonicalise-only document is trusted as
  // it is by the validation; with new nodes it is derived again instead.
  auto route = copy.Metadata.find("frontend_route");
  if (route != copy.Metadata.end() && route->second == "CANONICALIZE_ONLY" && copy.Surface) {
    copy.ContractSchema.clear();
    copy.ContractTable.clear();
    copy.ContractRefs.clear();
  }
  QM_TRY(materializeUniversalCrosswalkFields(copy));
  QM_TRY(appendFrontendStructuralClosure(&copy));
  QM_TRY(ApplySemanticClosure(&copy));
  QM_TRY(validateUniversalASTDocument(&copy));
  return copy;
}

// Through the lossless statement document and back: the result is the new
// projection, numbered afresh.
Result<UniversalASTDocument> finishByRoundTrip(UniversalASTDocument copy, std::string_view name,
                                               const GeneratedLoweringRecipe& recipe, std::string_view target) {
  auto shared = std::make_shared<UniversalASTDocument>(std::move(copy));
  auto statements = SemanticDocumentFromUniversalAST(shared);
  if (!statements.ok()) return Errorf("%s rewrite canonical roundtrip: %w", name, statements.error());
  // Clears the link to the source document, so that the projection cannot read the old tree
  // through it.
  statements->UniversalAST = nullptr;
  auto projected = ProjectSemanticDocumentToUniversal(*statements);
  if (!projected.ok()) return Errorf("%s rewrite canonical projection: %w", name, projected.error());
  // The projection comes back validated; the stamps are metadata the
  // validation does not read, so it is not run again here.
  stampLowering(*projected, recipe, target);
  return std::move(projected).value();
}

// What a new node of a rewrite carries besides its id, kind and scope.
struct NewNode {
  std::string_view structural;
  std::string_view kind;
  std::string name;
  std::optional<SemanticType> type;
  std::optional<universalOperationRecord> operation;
};

// Appends a node with the seed facets of its structural kind and writes the
// fields its mask holds.
Result<int64_t> addRewriteNode(UniversalASTDocument& document, UniversalASTNodeAppender& appender, int64_t scope,
                               const NewNode& spec) {
  QM_TRY_ASSIGN(int64_t id, appender.Add(spec.structural, defaultUniversalFacets(spec.structural), JSONMap{}));
  // The appender puts the new node at the end of the list. That can move the list's storage, so a
  // node pointer or reference taken before this call must be fetched again afterwards.
  UniversalASTNode& node = document.Nodes.back();
  QM_TRY(putValue(node, "id", json::Value::Int(id)));
  QM_TRY(putValue(node, "kind", json::Value::String(std::string(spec.kind))));
  QM_TRY(putValue(node, "scope_id", json::Value::Int(scope)));
  if (!spec.name.empty()) QM_TRY(putValue(node, "name", json::Value::String(spec.name)));
  if (spec.type) QM_TRY(put(node, "type_ref", *spec.type));
  if (spec.operation) QM_TRY(put(node, "operation", *spec.operation));
  return id;
}

universalOperationRecord builtinOperation(std::string operation, std::string op) {
  universalOperationRecord record;
  record.Semantics.Operation = std::move(operation);
  record.Semantics.Dispatch = "builtin";
  record.Operator = std::move(op);
  return record;
}

universalOperationRecord callOperation() { return builtinOperation("call", ""); }

std::shared_ptr<SemanticOperation> typedOperation(std::string name, const SemanticType& type) {
  auto typed = std::make_shared<SemanticOperation>();
  typed->Name = std::move(name);
  typed->Type = type;
  return typed;
}

// Sets a node field to a record's JSON value, without a mask test.
template <class T>
Error setField(UniversalASTNode& node, const std::string& key, const T& value) {
  QM_TRY_ASSIGN(json::Value encoded, jsonOf(value));
  node.Fields[key] = std::move(encoded);
  return {};
}

// The relation list without the matched node's tree, operand and operation
// relations.
std::vector<UniversalASTRelation> relationsWithoutMatched(UniversalASTDocument& copy, int64_t matched) {
  std::vector<UniversalASTRelation> kept;
  kept.reserve(copy.Relations.size() + 8);
  for (UniversalASTRelation& r : copy.Relations) {
    if (r.From == matched && (r.Kind == "syntax.child" || r.Kind == "data.operand" || r.Kind == "operation.kind")) {
      continue;
    }
    kept.push_back(std::move(r));
  }
  return kept;
}

// Steps the rewrites of the shared frame begin with: the gate, the copy, the
// matched node (first in stored order), its decoded fields and its identity.
struct FrameStart {
  UniversalASTDocument copy;
  int64_t matched = 0;
  universalDecodedCommon common;
};

// `common` is decoded before the rewrite changes anything, so the old type and scope stay at hand
// after the node has been overwritten. The caller's document is only read.
Result<FrameStart> startFrame(const UniversalASTDocument& document, const std::vector<int64_t>& match,
                              const GeneratedLoweringRecipe& recipe, std::string_view name, bool acceptRMS) {
  if (match.size() != 1 || !nativeRecipeHasStructuralHandler(recipe)) {
    return Errorf("recipe %q is not the exact %s formula", recipe.ID, name);
  }
  FrameStart out;
  QM_TRY_ASSIGN(out.copy, cloneUniversalASTForLowering(&document));
  out.matched = match.front();
  const UniversalASTNode* node = firstNode(out.copy, out.matched);
  if (node == nullptr) return Errorf("%s rewrite node %d is missing", name, out.matched);
  QM_TRY(decodeUniversalCommon(*node, out.common));
  // The identity may stand in the kind, the semantic id or the operation name; a match in one of
  // them, ignoring case, is enough.
  auto is = [&](std::string_view primitive) {
    return sameFold(out.common.Kind, primitive) || sameFold(out.common.Operation.SemanticID, primitive) ||
           sameFold(out.common.Operation.Semantics.Operation, primitive);
  };
  // `acceptRMS` is set by the ALL rewrite alone, because the RMS rewrite hands its node to ALL
  // while the node still carries the RMS identity.
  if (!is(name) && !(acceptRMS && is("RMS"))) {
    return Errorf("verified %s match node %d has identity %q", name, out.matched, out.common.Kind);
  }
  return out;
}

// The one operand of MEAN and ALL.
Result<const UniversalASTRelation*> singleOperand(const UniversalASTDocument& copy, int64_t matched,
                                                  std::string_view name) {
  auto operands = operandRelations(copy, matched, {"value", "argument"});
  if (operands.size() > 1) return Errorf("%s rewrite node %d has multiple operands", name, matched);
  if (operands.empty()) return Errorf("%s rewrite node %d has no operand", name, matched);
  return operands.front();
}

// Copies the syntax subtree under `root` with fresh ids from `next` on,
// appending the copied nodes and "syntax.child" relations to the document.
// A node reached twice is copied once.
class SubtreeCopier {
 public:
  SubtreeCopier(std::string_view primitive, UniversalASTDocument& copy,
                const std::unordered_map<int64_t, std::size_t>& nodes, const ChildRelations& children, int64_t next)
      : primitive_(primitive), copy_(copy), nodes_(nodes), children_(children), next_(next) {}

  // Walks depth first and returns the id of the root's copy. A child is linked only when its own
  // subtree is complete; the root's copy is linked to no parent, which is left to the caller. With
  // ids up to 5, root 4 and child 5, the copies are 6 and 7, the relation 4 to 5 is repeated as 6
  // to 7, and 6 is returned.
  Result<int64_t> Copy(int64_t root) {
    QM_TRY_ASSIGN(int64_t copied, enter(root));
    while (!stack_.empty()) {
      Frame& top = stack_.back();
      const std::vector<std::size_t>& list = childrenOf(children_, top.old);
      if (top.next == list.size()) {
        inProgress_.erase(top.old);
        int64_t done = top.fresh;
        stack_.pop_back();
        // The parent's frame still points at the relation to this child, since only link moves it
        // on, so the right relation is repeated.
        if (!stack_.empty()) link(stack_.back(), done);
        continue;
      }
      const UniversalASTRelation& r = copy_.Relations[list[top.next]];
      std::optional<int64_t> child = parseNodeReferenceID(r.To.ID);
      if (!child) return Errorf("%s rewrite child reference %q is invalid", primitive_, r.To.ID);
      // A node still open is a cycle; one copied already is linked again.
      if (inProgress_.count(*child) != 0) {
        return Errorf("%s rewrite operand graph contains a cycle at node %d", primitive_, *child);
      }
      auto known = memo_.find(*child);
      if (known != memo_.end()) {
        link(top, known->second);
        continue;
      }
      auto entered = enter(*child);
      if (!entered.ok()) return entered.error();
    }
    return copied;
  }

 private:
  struct Frame {
    int64_t old;
    int64_t fresh;
    std::size_t next = 0;
  };

  Result<int64_t> enter(int64_t old) {
    auto at = nodes_.find(old);
    if (at == nodes_.end()) return Errorf("%s rewrite operand node %d is missing", primitive_, old);
    int64_t fresh = next_;
    if (next_ < INT64_MAX) ++next_;
    memo_.emplace(old, fresh);
    inProgress_.insert(old);
    // Taken by value, because the push_back below may move the node storage while a reference into
    // it would still be in use.
    UniversalASTNode node = copy_.Nodes[at->second];
    node.ID = fresh;
    // The id is held twice, as a member and as a field, and both must change together.
    node.Fields["id"] = json::Value::Int(fresh);
    copy_.Nodes.push_back(std::move(node));
    stack_.push_back(Frame{old, fresh});
    return fresh;
  }

  // The relation from the frame's node to its current child, copied to the
  // child's copy; then the frame moves on.
  void link(Frame& parent, int64_t freshChild) {
    const std::vector<std::size_t>& list = childrenOf(children_, parent.old);
    // A copy of the whole relation keeps its role, ordinal and other attributes; only the two ends
    // change. It is also needed because appending to the same list may move the original.
    UniversalASTRelation r = copy_.Relations[list[parent.next]];
    r.From = parent.fresh;
    r.To = nodeReference(freshChild);
    copy_.Relations.push_back(std::move(r));
    ++parent.next;
  }

  std::string_view primitive_;
  UniversalASTDocument& copy_;
  const std::unordered_map<int64_t, std::size_t>& nodes_;
  const ChildRelations& children_;
  int64_t next_;
  std::unordered_map<int64_t, int64_t> memo_;
  std::unordered_set<int64_t> inProgress_;
  std::vector<Frame> stack_;
};

// Gives a node a new structural kind: its field mask is computed again from
// the kind and its facets (as for a new node), and the fields the new mask
// does not list are dropped, so that the document check accepts the node.
Error restructure(UniversalASTNode& node, std::string_view structuralKind) {
  node.StructuralKind = std::string(structuralKind);
  QM_TRY_ASSIGN(node.FieldMask, universalFieldMask(node));
  for (auto it = node.Fields.begin(); it != node.Fields.end();) {
    // erase returns the following iterator, so the loop must not advance again after a removal.
    it = fieldMaskHas(node, it->first) ? std::next(it) : node.Fields.erase(it);
  }
  return {};
}

// One more than the largest id: for 3, 9 and 4 it gives 10. An empty document gives 0, and
// negative ids do not count.
int64_t nextFreeID(const UniversalASTDocument& document) {
  int64_t next = 0;
  for (const UniversalASTNode& node : document.Nodes) {
    if (node.ID >= next) next = node.ID == INT64_MAX ? INT64_MAX : node.ID + 1;
  }
  return next;
}

}  // namespace

// Builds both indexes for a single query. The DOUBLE rewrite calls verifyPure directly, because it
// needs the same indexes again for the copy.
Error verifyDuplicablePureOperand(const UniversalASTDocument& document, int64_t root) {
  return verifyPure(document, indexNodes(document), indexChildRelations(document), root);
}

// The node becomes a binary add whose left side is the original operand and whose right side is a
// fresh copy of it. The operand is evaluated twice in the result, so one with effects, or of a
// kind outside the pure family, is refused.
Result<UniversalASTDocument> applyVerifiedDoubleRewrite(const UniversalASTDocument& document,
                                                        const std::vector<int64_t>& match,
                                                        const GeneratedLoweringRecipe& recipe, std::string_view target) {
  QM_TRY_ASSIGN(UniversalASTDocument copy, cloneUniversalASTForLowering(&document));
  // The recipe must have exactly one step, ADD, with "$0" as both inputs. This function hard-codes
  // that formula, so any other recipe would be stamped on a result it does not describe.
  const bool exact = match.size() == 1 && recipe.Steps.size() == 1 && sameFold(recipe.Steps[0].Operation, "ADD") &&
                     recipe.Steps[0].Inputs == std::vector<std::string>{"$0", "$0"};
  if (!exact) return Errorf("recipe %q is not the exact DOUBLE=ADD($0,$0) rewrite", recipe.ID);
  if (std::find(recipe.Guards.begin(), recipe.Guards.end(), "numeric") == recipe.Guards.end()) {
    return Errorf("recipe %q has no numeric guard", recipe.ID);
  }
  const int64_t matched = match.front();
  std::unordered_map<int64_t, std::size_t> nodes = indexNodes(copy);
  auto at = nodes.find(matched);
  if (at == nodes.end()) return Errorf("DOUBLE rewrite node %d is missing", matched);
  universalDecodedCommon common;
  QM_TRY(decodeUniversalCommon(copy.Nodes[at->second], common));
  std::string identity = upper(unicode::TrimSpace(common.Kind));
  if (identity != "DOUBLE" && !sameFold(common.Operation.SemanticID, "DOUBLE") &&
      !sameFold(common.Operation.Semantics.Operation, "DOUBLE")) {
    return Errorf("verified DOUBLE match node %d has identity %q", matched, identity);
  }
  auto operands = operandRelations(copy, matched, {"value", "argument", "left"});
  if (operands.size() > 1) return Errorf("DOUBLE rewrite node %d has multiple candidate operands", matched);
  if (operands.empty()) return Errorf("DOUBLE rewrite node %d has no operand", matched);
  // Taken by value, since the subtree copy below appends to the relation list that `operands`
  // points into.
  const UniversalASTReference operandReference = operands.front()->To;
  std::optional<int64_t> operand = parseNodeReferenceID(operandReference.ID);
  if (!operand) return Errorf("DOUBLE rewrite node %d has invalid operand reference", matched);
  if (nodes.count(*operand) == 0) return Errorf("DOUBLE rewrite operand node %d is missing", *operand);
  const ChildRelations children = indexChildRelations(copy);
  if (Error impure = verifyPure(copy, nodes, children, *operand)) {
    return Errorf("DOUBLE rewrite operand is not safely duplicable: %w", impure);
  }
  QM_TRY_ASSIGN(int64_t copied, SubtreeCopier("DOUBLE", copy, nodes, children, nextFreeID(copy)).Copy(*operand));

  // Looked up only now, because copying the subtree appended nodes and may have moved the node
  // storage.
  UniversalASTNode* node = firstNode(copy, matched);
  node->Fields["kind"] = json::Value::String("binary");
  node->Fields.erase("value");
  universalOperationRecord operation;
  // The old semantics are kept except for the operation name, and an existing dispatch is
  // respected; "builtin" only fills an empty one. The rest of the old operation record is not
  // carried over.
  operation.Semantics = common.Operation.Semantics;
  operation.Semantics.Operation = "add";
  if (operation.Semantics.Dispatch.empty()) operation.Semantics.Dispatch = "builtin";
  operation.Operator = "+";
  // The typed form is added only for a matched node of kind "integer"; for other types the
  // operation stays untyped.
  if (common.Type.Kind == "integer") operation.Typed = typedOperation("integer.add", common.Type);
  QM_TRY(setField(*node, "operation", operation));
  const UniversalASTReference copyReference = nodeReference(copied);
  std::vector<universalReferenceField> operandFields{{"left", operandReference, "", false},
                                                     {"right", copyReference, "", false}};
  QM_TRY(setField(*node, "operands", operandFields));

  std::vector<UniversalASTRelation> kept;
  // Six relations are added below: a child and an operand relation for each of the two sides, the
  // operation kind and the evaluation order.
  kept.reserve(copy.Relations.size() + 6);
  // The relations of the copied subtree pass through untouched, because they start at fresh ids
  // and not at the matched node.
  for (UniversalASTRelation& r : copy.Relations) {
    if (r.From == matched) {
      if (r.Kind == "data.operand" || r.Kind == "operation.kind") continue;
      if (r.Kind == "syntax.child") {
        std::string role = roleOf(r);
        if (role == "value" || role == "argument" || role == "left") continue;
      }
    }
    kept.push_back(std::move(r));
  }
  for (const auto& [role, reference] : {std::pair{"left", operandReference}, std::pair{"right", copyReference}}) {
    kept.push_back(childRelation(matched, reference, role));
    kept.push_back(plainRelation("data.operand", matched, reference));
  }
  kept.push_back(plainRelation("operation.kind", matched, {"operation", "add"}));
  // Fixes the order of the two evaluations: the original operand comes before its copy.
  kept.push_back(plainRelation("evaluation.before", *operand, copyReference));
  copy.Relations = std::move(kept);
  stampLowering(copy, recipe, target);
  return finishByRoundTrip(std::move(copy), "DOUBLE", recipe, target);
}

// The matched node becomes the division; a new add node and a new literal 2 become its left and
// right sides. Each operand is used once and merely moves under the add node, so neither a purity
// check nor a copy is needed.
Result<UniversalASTDocument> applyVerifiedAverage2Rewrite(const UniversalASTDocument& document,
                                                          const std::vector<int64_t>& match,
                                                          const GeneratedLoweringRecipe& recipe,
                                                          std::string_view target) {
  QM_TRY_ASSIGN(FrameStart frame, startFrame(document, match, recipe, "AVERAGE2", false));
  UniversalASTDocument& copy = frame.copy;
  const int64_t matched = frame.matched;
  auto operands = operandRelations(copy, matched, {"left", "right", "argument", "value"});
  if (operands.size() != 2) {
    return Errorf("AVERAGE2 rewrite node %d requires exactly two operands, got %d", matched,
                  static_cast<int64_t>(operands.size()));
  }
  // Stored order decides which operand becomes the left side of the sum, whatever role the
  // relation had.
  const UniversalASTReference first = operands[0]->To;
  const UniversalASTReference second = operands[1]->To;

  // The operands are integers when both read, decode and are integer-like.
  // A bit width, or an integer literal, counts only where the type says
  // nothing of its kind: a 64-bit float is no integer.
  SemanticType formula = frame.common.Type;
  std::unordered_map<int64_t, std::size_t> nodes = indexNodes(copy);
  bool integers = true;
  for (const UniversalASTReference* reference : {&first, &second}) {
    std::optional<int64_t> id = parseNodeReferenceID(reference->ID);
    auto at = id ? nodes.find(*id) : nodes.end();
    universalDecodedCommon d;
    // A true result from the decoder is an error. Here it does not end the rewrite: an operand
    // that cannot be read only means that the expression is not treated as an integer one.
    if (at == nodes.end() || decodeUniversalCommon(copy.Nodes[at->second], d)) {
      integers = false;
      break;
    }
    const bool integerLike = d.Type.Kind == "integer" ||
                             (kindUnset(d.Type) && (d.Type.Bits != 0 || d.Operation.LiteralKind == "integer"));
    if (!integerLike) {
      integers = false;
      break;
    }
    // The first operand with a full integer type supplies the formula type. Once it is set, the
    // second operand no longer changes it.
    if (kindUnset(formula) && d.Type.Kind == "integer" && d.Type.Bits != 0) formula = d.Type;
  }
  // Reached when neither the matched node nor an operand gave a usable type. Two integer literals
  // 3 and 5 without types make the expression a signed 64-bit integer: (3 + 5) / 2.
  if (integers && kindUnset(formula)) {
    formula = SemanticType{};
    formula.Kind = "integer";
    formula.Bits = 64;
    formula.Signed = true;
    formula.TypeOrigin = "explicit";
  }
  // Writes the chosen type onto both operands, so that they agree with the typed operations built
  // from it. If the matched node has a float type, `formula` is no integer and the operands keep
  // their types.
  if (integers && formula.Kind == "integer") {
    for (const UniversalASTReference* reference : {&first, &second}) {
      std::optional<int64_t> id = parseNodeReferenceID(reference->ID);
      auto at = id ? nodes.find(*id) : nodes.end();
      if (at != nodes.end()) QM_TRY(setField(copy.Nodes[at->second], "type_ref", formula));
    }
  }
  // A typed integer operation needs a width and a known signedness; if either is absent, the plain
  // operators are used without the typed form.
  const bool typed = integers && formula.Kind == "integer" && formula.Bits != 0 && formula.Signed.has_value();
  // Picks a new node's type: that of its typed operation first, then the formula type, then the
  // matched node's own. The last step tests only for an empty kind, so an "unknown" type is passed
  // on, while an empty one leaves the field unwritten.
  auto typeFor = [&](const std::shared_ptr<SemanticOperation>& operation) -> std::optional<SemanticType> {
    if (operation && !operation->Type.Kind.empty()) return operation->Type;
    if (!kindUnset(formula)) return formula;
    if (!frame.common.Type.Kind.empty()) return frame.common.Type;
    return std::nullopt;
  };
  const SemanticType& own = frame.common.Type;
  // The literal 2 is an integer literal if the matched node is an integer, has a width without a
  // kind, or has two integer operands; otherwise its kind is "number".
  const bool integerLiteral = own.Kind == "integer" || (kindUnset(own) && own.Bits > 0) || integers;

  UniversalASTNodeAppender appender(copy);
  universalOperationRecord addition = builtinOperation("add", "+");
  if (typed) addition.Typed = typedOperation("integer.add", formula);
  QM_TRY_ASSIGN(int64_t sum, addRewriteNode(copy, appender, frame.common.Scope,
                                            NewNode{"OperationExpr", "binary", "", typeFor(addition.Typed), addition}));
  universalOperationRecord two;
  two.LiteralKind = integerLiteral ? "integer" : "number";
  two.Text = "2";
  if (typed) two.Typed = typedOperation("integer.literal", formula);
  QM_TRY_ASSIGN(int64_t literal, addRewriteNode(copy, appender, frame.common.Scope,
                                                NewNode{"LiteralExpr", "literal", "", typeFor(two.Typed), two}));

  // Empties the entries of `copy.Relations`; the list is whole again only after the assignment
  // below.
  std::vector<UniversalASTRelation> kept = relationsWithoutMatched(copy, matched);
  auto link = [&](int64_t from, const UniversalASTReference& to, std::string_view role) {
    kept.push_back(childRelation(from, to, role));
    kept.push_back(plainRelation("data.operand", from, to));
  };
  link(sum, first, "left");
  link(sum, second, "right");
  link(matched, nodeReference(sum), "left");
  link(matched, nodeReference(literal), "right");
  kept.push_back(plainRelation("operation.kind", sum, {"operation", "add"}));
  kept.push_back(plainRelation("operation.kind", matched, {"operation", "div"}));
  kept.push_back(plainRelation("evaluation.before", sum, nodeReference(literal)));
  copy.Relations = std::move(kept);

  // Fetched after the two nodes were appended, since a pointer taken earlier could lead into old
  // storage.
  UniversalASTNode* node = firstNode(copy, matched);
  node->Fields["kind"] = json::Value::String("binary");
  if (!kindUnset(formula)) QM_TRY(setField(*node, "type_ref", formula));
  universalOperationRecord division = builtinOperation("div", "/");
  if (typed) division.Typed = typedOperation("integer.divide", formula);
  QM_TRY(setField(*node, "operation", division));
  node->Fields.erase("value");
  stampLowering(copy, recipe, target);
  return finishByRoundTrip(std::move(copy), "AVERAGE2", recipe, target);
}

// The matched node becomes a division with a sum call on the left and a length call on the right.
// Sum keeps the original operand and length gets the copy, so the operand must be pure because it
// is evaluated twice.
Result<UniversalASTDocument> applyVerifiedMeanRewrite(const UniversalASTDocument& document,
                                                      const std::vector<int64_t>& match,
                                                      const GeneratedLoweringRecipe& recipe, std::string_view target) {
  QM_TRY_ASSIGN(FrameStart frame, startFrame(document, match, recipe, "MEAN", false));
  UniversalASTDocument& copy = frame.copy;
  const int64_t matched = frame.matched;
  QM_TRY_ASSIGN(const UniversalASTRelation* operandRelation, singleOperand(copy, matched, "MEAN"));
  // Taken by value before nodes and relations are added, as `operandRelation` points into the
  // relation list.
  const UniversalASTReference operand = operandRelation->To;
  QM_TRY_ASSIGN(int64_t operandID, referenceID(operand));
  if (Error impure = verifyDuplicablePureOperand(copy, operandID)) {
    return Errorf("MEAN rewrite operand is not safely reusable: %w", impure);
  }
  std::optional<SemanticType> type;
  if (!frame.common.Type.Kind.empty()) type = frame.common.Type;
  const int64_t scope = frame.common.Scope;
  UniversalASTNodeAppender appender(copy);
  QM_TRY_ASSIGN(int64_t sumCall, addRewriteNode(copy, appender, scope, {"CallExpr", "call", "", type, callOperation()}));
  QM_TRY_ASSIGN(int64_t sumName, addRewriteNode(copy, appender, scope, {"SymbolRef", "identifier", "sum", type, {}}));
  QM_TRY_ASSIGN(int64_t lengthCall,
                addRewriteNode(copy, appender, scope, {"CallExpr", "call", "", type, callOperation()}));
  QM_TRY_ASSIGN(int64_t lengthName,
                addRewriteNode(copy, appender, scope, {"SymbolRef", "identifier", "length", type, {}}));
  // length() reads its own copy of the pure operand: a node with two parents
  // is refused by the statement document and by the execution graph.
  const std::unordered_map<int64_t, std::size_t> nodes = indexNodes(copy);
  const ChildRelations children = indexChildRelations(copy);
  QM_TRY_ASSIGN(int64_t copied, SubtreeCopier("MEAN", copy, nodes, children, nextFreeID(copy)).Copy(operandID));
  const UniversalASTReference lengthOperand = nodeReference(copied);

  // Must follow the subtree copy, which appends its relations to `copy.Relations`; they are
  // carried into `kept` with the rest.
  std::vector<UniversalASTRelation> kept = relationsWithoutMatched(copy, matched);
  kept.push_back(childRelation(sumCall, nodeReference(sumName), "value"));
  kept.push_back(childRelation(sumCall, operand, "argument"));
  kept.push_back(childRelation(lengthCall, nodeReference(lengthName), "value"));
  kept.push_back(childRelation(lengthCall, lengthOperand, "argument"));
  kept.push_back(childRelation(matched, nodeReference(sumCall), "left"));
  kept.push_back(plainRelation("data.operand", matched, nodeReference(sumCall)));
  kept.push_back(childRelation(matched, nodeReference(lengthCall), "right"));
  kept.push_back(plainRelation("data.operand", matched, nodeReference(lengthCall)));
  kept.push_back(plainRelation("call.calls", sumCall, nodeReference(sumName)));
  kept.push_back(plainRelation("call.calls", lengthCall, nodeReference(lengthName)));
  kept.push_back(plainRelation("operation.kind", sumCall, {"operation", "call"}));
  kept.push_back(plainRelation("operation.kind", lengthCall, {"operation", "call"}));
  kept.push_back(plainRelation("operation.kind", matched, {"operation", "div"}));
  copy.Relations = std::move(kept);

  // The node becomes a division: an operation node, whatever it was.
  UniversalASTNode* node = firstNode(copy, matched);
  node->Fields["kind"] = json::Value::String("binary");
  QM_TRY(setField(*node, "operation", builtinOperation("div", "/")));
  node->Fields.erase("value");
  // Runs after the new fields are set, so the mask is applied to the finished node and leftovers
  // of its former kind are dropped.
  QM_TRY(restructure(*node, "OperationExpr"));
  stampLowering(copy, recipe, target);
  // A document that came from the statement form is rebuilt through it and gets new node ids; any
  // other is finished in place.
  if (copy.Projection == "semantic_document.v1") return finishByRoundTrip(std::move(copy), "MEAN", recipe, target);
  return finishByClosure(std::move(copy));
}

// The matched node itself becomes the call: the new symbol is its "value" child and the old
// operand its "argument". The operand is used once, so it is neither checked for purity nor
// copied.
Result<UniversalASTDocument> applyVerifiedAllRewrite(const UniversalASTDocument& document,
                                                     const std::vector<int64_t>& match,
                                                     const GeneratedLoweringRecipe& recipe, std::string_view target) {
  QM_TRY_ASSIGN(FrameStart frame, startFrame(document, match, recipe, "ALL", true));
  UniversalASTDocument& copy = frame.copy;
  const int64_t matched = frame.matched;
  QM_TRY_ASSIGN(const UniversalASTRelation* operandRelation, singleOperand(copy, matched, "ALL"));
  const UniversalASTReference operand = operandRelation->To;
  UniversalASTNodeAppender appender(copy);
  QM_TRY_ASSIGN(int64_t callee, addRewriteNode(copy, appender, frame.common.Scope,
                                               {"SymbolRef", "identifier", "reduce_and", std::nullopt, {}}));

  std::vector<UniversalASTRelation> kept = relationsWithoutMatched(copy, matched);
  kept.push_back(childRelation(matched, nodeReference(callee), "value"));
  kept.push_back(childRelation(matched, operand, "argument"));
  kept.push_back(plainRelation("operation.kind", matched, {"operation", "call"}));
  kept.push_back(plainRelation("call.calls", matched, nodeReference(callee)));
  copy.Relations = std::move(kept);

  // The node becomes a call: its field mask follows its new structural kind.
  UniversalASTNode* node = firstNode(copy, matched);
  // Comes before the new operation is written, so the filter removes only old fields and cannot
  // drop what the next lines set.
  QM_TRY(restructure(*node, "CallExpr"));
  node->Fields["kind"] = json::Value::String("call");
  QM_TRY(setField(*node, "operation", callOperation()));
  node->Fields.erase("operands");
  stampLowering(copy, recipe, target);
  return finishByClosure(std::move(copy));
}

// Runs the ALL rewrite under a recipe built here, then turns the resulting call of "reduce_and"
// into a call of "rms". The node shape is the same for both: a symbol as "value" and the operand
// as "argument".
Result<UniversalASTDocument> applyVerifiedRMSRewrite(const UniversalASTDocument& document,
                                                     const std::vector<int64_t>& match,
                                                     const GeneratedLoweringRecipe& recipe, std::string_view target) {
  if (match.size() != 1 || !nativeRecipeHasStructuralHandler(recipe)) {
    return Errorf("recipe %q is not the exact RMS formula", recipe.ID);
  }
  // This recipe exists only to carry the node through the ALL rewrite and has to pass the gate in
  // startFrame. Its id and proof state do not reach the result, because the caller's recipe is
  // stamped over them.
  GeneratedLoweringRecipe all;
  all.ID = "recipe.all";
  all.Primitive = "ALL";
  all.Class = recipe.Class;
  all.Guards = recipe.Guards;
  all.Steps.push_back(LoweringRecipeStep{});
  all.Steps[0].Operation = "REDUCE_AND";
  all.Steps[0].Inputs = {"$0"};
  all.Steps[0].Output = "v1";
  all.Steps[0].Order = 1;
  all.ProofState = "EXACT";
  QM_TRY_ASSIGN(UniversalASTDocument result, applyVerifiedAllRewrite(document, match, all, target));
  stampLowering(result, recipe, target);
  result.Metadata["lowering.builtin"] = "rms";

  std::optional<int64_t> callee;
  std::optional<int64_t> argument;
  // The matched id can still be looked up here because the ALL rewrite finishes by closure on its
  // copy. After a round trip the nodes would be renumbered and this search would rest on a stale
  // id.
  for (const UniversalASTRelation& r : result.Relations) {
    if (r.Kind != "syntax.child" || r.From != match.front() || r.To.Domain != "node") continue;
    QM_TRY_ASSIGN(int64_t target_id, referenceID(r.To));
    std::string role = roleOf(r);
    if (role == "value") callee = target_id;
    if (role == "argument") argument = target_id;
  }
  if (callee && argument) {
    for (UniversalASTNode& node : result.Nodes) {
      if (node.ID == *callee) node.Fields["name"] = json::Value::String("rms");
    }
    result.Relations.push_back(plainRelation("evaluation.before", *callee, nodeReference(*argument)));
  }
  // The ALL rewrite validated the document before the callee was renamed and the order relation
  // added, so the changed document is checked again.
  QM_TRY(validateUniversalASTDocument(&result));
  return result;
}

}  // namespace qm
