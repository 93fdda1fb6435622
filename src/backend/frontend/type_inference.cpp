/*
 * Fills in missing node types by propagating known ones until nothing changes, and builds the
 * document's table of distinct types. Inference first indexes children, bindings and the readers
 * of each node's type, then tries the nodes in list order; a written type queues its readers for
 * another try. Types are only added, never replaced, which is what makes the passes end. The table
 * step is separate: it collects types from the old table and from the nodes, numbers them by their
 * JSON text and, on request, derives the matrices that relate them. It reads the types stored in
 * the nodes, so inferred types appear in the table only if inference ran before it.
 */
#include "backend/frontend/type_inference.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <optional>
#include <queue>
#include <string>
#include <unordered_map>
#include <utility>

#include "backend/semantic/type_equivalence.h"
#include "backend/semantic/type_relations.h"
#include "backend/uast/node_decode.h"
#include "support/format.h"
#include "support/json.h"
#include "support/request_budget.h"

namespace qm {

namespace {

// An empty kind and "unknown" both mean that a type may still be written.
bool unknownType(const SemanticType& t) { return t.Kind.empty() || t.Kind == "unknown"; }

// The whole text must be one number in range: "12" gives 12, while "", "12x" and a value too large
// for 64 bits give nothing.
std::optional<int64_t> parseInteger(const std::string& text) {
  int64_t value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end || text.empty()) return std::nullopt;
  return value;
}

SemanticType inferred(std::string kind) {
  SemanticType t;
  t.Kind = std::move(kind);
  t.TypeOrigin = "inferred";
  return t;
}

bool numeric(const std::string& kind) { return kind == "integer" || kind == "float" || kind == "number"; }

// Expects two numeric types. A float or "number" on either side gives a float of the larger width:
// a 32-bit float with a 64-bit integer gives 64 bits. Two integers give the wider one unchanged,
// origin included, and the left one on a tie.
SemanticType numericJoin(const SemanticType& left, const SemanticType& right) {
  if (left.Kind == "float" || left.Kind == "number" || right.Kind == "float" || right.Kind == "number") {
    SemanticType t = inferred("float");
    t.Bits = std::max(left.Bits, right.Bits);
    // With no width on either side the result takes the same 64 bits as a number literal.
    if (left.Bits == 0 && right.Bits == 0) t.Bits = 64;
    t.IEEE754 = true;
    return t;
  }
  return right.Bits > left.Bits ? right : left;
}

// The conversion comes first, so a failure leaves the node's fields as they were. The origin is
// written only for a node that has that field in its mask.
Error writeType(UniversalASTNode& node, const SemanticType& candidate) {
  QM_TRY_ASSIGN(json::Value value, json::ToValue(candidate));
  node.Fields["type_ref"] = std::move(value);
  if (node.Masks("type_origin")) node.Fields["type_origin"] = json::Value::String(candidate.TypeOrigin);
  return {};
}

// The inference state of one document: nodes by id, the decoded common
// fields of each node (decoded once, kept current as types are written),
// the children index and the binding tables.
class Inference {
 public:
  // The cache gets its full size here and is not resized afterwards, so references and pointers
  // into its records stay valid for the whole run. The node list must keep its length and order
  // meanwhile.
  explicit Inference(UniversalASTDocument& document) : doc_(document), decoded_(document.Nodes.size()) {}

  Error Run() {
    auto children = universalChildrenByRole(doc_);
    if (!children.ok()) return Errorf("type inference syntax graph: %w", children.error());
    children_ = std::move(*children);
    // For a repeated node ID, emplace keeps the first position.
    for (std::size_t i = 0; i < doc_.Nodes.size(); ++i) byID_.emplace(doc_.Nodes[i].ID, i);
    for (const UniversalASTRelation& r : doc_.Relations) {
      if (r.To.Domain != "binding") continue;
      const std::optional<int64_t> binding = parseInteger(r.To.ID);
      if (!binding) continue;
      if (r.Kind == "binding.declares") {
        // A later declaration of the same binding replaces an earlier one, whereas an identifier
        // keeps the first binding found for it below.
        declarations_[*binding] = r.From;
      } else if (r.Kind == "binding.refers" || r.Kind == "name.resolves") {
        identifierBindings_.emplace(r.From, *binding);
      }
    }
    const std::size_t n = doc_.Nodes.size();
    // Needs the children index and both binding tables complete, since the reader pairs are
    // derived from them.
    IndexReaders();
    // Passes in list order as if every untyped node were tried in each one;
    // a node is tried again only once a type it reads has been written since
    // its last try (otherwise it would give what it gave then). A write
    // reaches a reader later in the list within the same pass and one at or
    // before the node being tried in the next, as a full pass would.
    inCurrent_.assign(n, false);
    inNext_.assign(n, false);
    // A pass that changes something types at least one of the n nodes for good, so at most n
    // passes can change anything and one more finds the end.
    for (std::size_t pass = 0; pass <= n; ++pass) {
      bool changed = false;
      fullPass_ = pass == 0;
      if (fullPass_) {
        for (std::size_t i = 0; i < n; ++i) QM_TRY(Try(i, changed));
      } else {
        for (std::size_t i : next_) {
          // The marks move along with the queue; they keep a position from being queued twice for
          // the same pass.
          inNext_[i] = false;
          inCurrent_[i] = true;
        }
        // The heap yields the smallest position first, which keeps list order even when readers
        // are added during the pass.
        current_ = std::priority_queue<std::size_t, std::vector<std::size_t>, std::greater<>>(std::greater<>(),
                                                                                             std::move(next_));
        // The vector has been moved from, so it is cleared to a known state before Written fills
        // it again.
        next_.clear();
        while (!current_.empty()) {
          const std::size_t i = current_.top();
          current_.pop();
          inCurrent_[i] = false;
          QM_TRY(Try(i, changed));
        }
      }
      if (!changed) break;
    }
    return {};
  }

 private:
  Error Try(std::size_t i, bool& changed) {
    CheckRequestBudget();
    // Must be set before infer, because Written compares readers with this position to choose
    // their pass.
    cursor_ = i;
    const Decoded& d = decode(i);
    // A node that cannot be decoded ends the whole run with an error, although as a child it
    // merely counts as untyped.
    if (d.error) return Errorf("type inference node %d: %w", doc_.Nodes[i].ID, d.error);
    // Nodes with a known type are left alone, also when a reader entry brings them back.
    if (!unknownType(d.type)) return {};
    return infer(i, changed);
  }

  // Who reads the type of a node id: the nodes it is a child of (under any
  // role) and the identifiers bound to the declaration it is. Kept as
  // (read id, reader position) pairs sorted by id.
  void IndexReaders() {
    for (std::size_t i = 0; i < doc_.Nodes.size(); ++i) {
      auto roles = children_.find(doc_.Nodes[i].ID);
      if (roles == children_.end()) continue;
      for (const auto& [role, list] : roles->second) {
        // If the node at position 2 has a child with ID 7, the pair (7, 2) is stored.
        for (const universalChild& child : list) readers_.emplace_back(child.ID, i);
      }
    }
    for (std::size_t i = 0; i < doc_.Nodes.size(); ++i) {
      const Decoded& d = decode(i);
      // A decoding error is passed over here because the full pass reports it when it reaches the
      // node.
      if (d.error || d.kind != "identifier") continue;
      // The node's own binding goes before the one from the relations. infer resolves identifiers
      // the same way, and the two must agree or an identifier would miss its wake-up.
      std::optional<int64_t> binding = d.binding;
      if (!binding) {
        auto it = identifierBindings_.find(doc_.Nodes[i].ID);
        if (it != identifierBindings_.end()) binding = it->second;
      }
      if (!binding) continue;
      auto declaration = declarations_.find(*binding);
      if (declaration != declarations_.end()) readers_.emplace_back(declaration->second, i);
    }
    std::sort(readers_.begin(), readers_.end());
    // A child held under two roles gives the same pair twice; one is enough.
    readers_.erase(std::unique(readers_.begin(), readers_.end()), readers_.end());
  }

  // The node at position `i` has just been typed: its readers are tried
  // again, in this pass when they come after the node being tried.
  void Written(std::size_t i) {
    const int64_t id = doc_.Nodes[i].ID;
    // Position 0 is the smallest possible, so the search lands on the first pair with this ID.
    auto from = std::lower_bound(readers_.begin(), readers_.end(), std::pair<int64_t, std::size_t>{id, 0});
    for (auto it = from; it != readers_.end() && it->first == id; ++it) {
      const std::size_t reader = it->second;
      // The comparison uses the node being tried, not the one written, which differ when an
      // assignment types its target. With the cursor at 5, reader 8 is still due in this pass,
      // while readers 3 and 5 wait for the next.
      if (reader > cursor_) {
        // The full pass reaches every later position by itself, so nothing needs queuing.
        if (fullPass_ || inCurrent_[reader]) continue;
        inCurrent_[reader] = true;
        current_.push(reader);
      } else if (!inNext_[reader]) {
        inNext_[reader] = true;
        next_.push_back(reader);
      }
    }
  }

  // What inference reads of a node's common fields: decoding keeps only
  // these, so a large document does not hold every decoded record.
  struct Decoded {
    // Set even when decoding fails, so the error is kept and the node is not decoded again.
    bool done = false;
    Error error;
    std::string kind;
    SemanticType type;
    std::string literalKind;
    std::string op;
    std::optional<int64_t> binding;
  };

  // Decodes on first use and afterwards returns the cached record. The type in it is kept current
  // by put, so it can be newer than what was first decoded.
  const Decoded& decode(std::size_t i) {
    Decoded& d = decoded_[i];
    if (!d.done) {
      d.done = true;
      universalDecodedCommon common;
      d.error = decodeUniversalCommon(doc_.Nodes[i], common);
      d.kind = std::move(common.Kind);
      d.type = std::move(common.Type);
      d.literalKind = std::move(common.Operation.LiteralKind);
      d.op = std::move(common.Operation.Operator);
      d.binding = common.Binding;
    }
    return d;
  }

  // The known type of the node with this document id.
  const SemanticType* typeOf(int64_t id) {
    // An ID without a node, a node that cannot be decoded and an untyped node all give null. The
    // pointer refers to the cached record, not to a copy.
    auto it = byID_.find(id);
    if (it == byID_.end()) return nullptr;
    const Decoded& d = decode(it->second);
    if (d.error || unknownType(d.type)) return nullptr;
    return &d.type;
  }

  // The known type of the first typed child under the roles, in order.
  const SemanticType* childType(int64_t parent, std::initializer_list<std::string_view> roles) {
    // Role order outranks child order: with "value" then "operand", a typed operand is used only
    // if no child under "value" has a type.
    for (std::string_view role : roles) {
      for (const universalChild& child : universalChildren(children_, parent, role)) {
        if (child.Meta.Missing) continue;
        if (const SemanticType* t = typeOf(child.ID)) return t;
      }
    }
    return nullptr;
  }

  // Writes a type into a node that has none and whose mask admits one; otherwise it quietly does
  // nothing. Inference writes through here so that the fields, the cache and the reader queues
  // change together.
  Error put(std::size_t i, const SemanticType& candidate, bool& changed) {
    UniversalASTNode& node = doc_.Nodes[i];
    if (unknownType(candidate) || !node.Masks("type_ref")) return {};
    Decoded& d = decoded_[i];
    // Fills the record that d refers to; an assignment's target may not have been decoded before.
    decode(i);
    if (d.error) return Errorf("type inference annotation node %d: %w", node.ID, d.error);
    if (!unknownType(d.type)) return {};
    QM_TRY(writeType(node, candidate));
    // Without this the cache would still call the node untyped, and its readers would learn
    // nothing from their next try.
    d.type = candidate;
    changed = true;
    Written(i);
    return {};
  }

  // Derives a candidate from the node's kind and the types known so far. No candidate is not an
  // error: the node stays untyped and is tried again once a type it reads is written.
  Error infer(std::size_t i, bool& changed) {
    // Copies: writing types below may touch the cached records.
    const std::string kind = decoded_[i].kind;
    const int64_t id = doc_.Nodes[i].ID;
    std::optional<SemanticType> candidate;
    auto take = [&](const SemanticType* t) {
      if (t != nullptr) candidate = *t;
    };
    if (kind == "literal") {
      std::string literal = decoded_[i].literalKind;
      // A literal without a stated kind counts as a number; a kind other than the three handled
      // here gives no type.
      if (literal.empty()) literal = "number";
      if (literal == "number") {
        SemanticType t = inferred("float");
        t.Bits = 64;
        t.IEEE754 = true;
        candidate = t;
      } else if (literal == "string" || literal == "boolean") {
        candidate = inferred(literal);
      }
    } else if (kind == "closure" || kind == "function") {
      candidate = inferred("function");
    } else if (kind == "tuple" || kind == "aggregate") {
      // The first typed element decides and the others are not compared with it. An empty tuple
      // therefore stays untyped.
      if (const SemanticType* element = childType(id, {"argument", "element"})) {
        SemanticType t = inferred("slice");
        t.Element = std::make_shared<SemanticType>(*element);
        candidate = t;
      }
    } else if (kind == "unary") {
      take(childType(id, {"value", "operand"}));
    } else if (kind == "index" || kind == "slice") {
      const SemanticType* base = childType(id, {"value", "base"});
      // A base whose type has no element type leaves the node untyped.
      if (base != nullptr && base->Element) candidate = *base->Element;
    } else if (kind == "assign") {
      // The value's type goes to the targets as well as to the assignment itself. This is how a
      // declaration gets a type that identifiers bound to it can then read.
      take(childType(id, {"value", "expression"}));
      if (candidate) {
        for (const universalChild& target : universalChildren(children_, id, "target")) {
          auto it = byID_.find(target.ID);
          // put leaves a target that already has a type as it is.
          if (it != byID_.end()) QM_TRY(put(it->second, *candidate, changed));
        }
      }
    } else if (kind == "return") {
      take(childType(id, {"value", "expression"}));
    } else if (kind == "expression") {
      take(childType(id, {"expression", "value", "operand"}));
    } else if (kind == "operationexpr") {
      take(childType(id, {"expression", "value", "operand", "left", "right"}));
    } else if (kind == "binary") {
      const std::string& op = decoded_[i].op;
      // A comparison is boolean whatever its operands are, so it need not wait for their types.
      if (op == "==" || op == "!=" || op == "<" || op == "<=" || op == ">" || op == ">=" || op == "%in%") {
        candidate = inferred("boolean");
      } else {
        const SemanticType* left = childType(id, {"left"});
        const SemanticType* right = childType(id, {"right"});
        if (left != nullptr && right != nullptr && numeric(left->Kind) && numeric(right->Kind)) {
          candidate = numericJoin(*left, *right);
        } else {
          // When the operands are not both known numbers, the left type wins if there is one: a
          // string with a float gives string, and an untyped left with an integer gives integer.
          take(left != nullptr ? left : right);
        }
      }
    } else if (kind == "identifier") {
      std::optional<int64_t> binding = decoded_[i].binding;
      if (!binding) {
        auto it = identifierBindings_.find(id);
        if (it != identifierBindings_.end()) binding = it->second;
      }
      if (binding) {
        auto declaration = declarations_.find(*binding);
        // The declaration may still be untyped; its later write queues this identifier through the
        // reader pairs.
        if (declaration != declarations_.end()) take(typeOf(declaration->second));
      }
    }
    if (!candidate) return {};
    return put(i, *candidate, changed);
  }

  UniversalASTDocument& doc_;
  std::vector<Decoded> decoded_;
  UniversalChildrenIndex children_;
  std::unordered_map<int64_t, std::size_t> byID_;
  std::unordered_map<int64_t, int64_t> declarations_;
  std::unordered_map<int64_t, int64_t> identifierBindings_;
  std::vector<std::pair<int64_t, std::size_t>> readers_;  // (read id, reader position), sorted
  // The pass under way: the position being tried, whether every node is
  // tried anyway, the readers still to try in it and those for the next.
  std::size_t cursor_ = 0;
  bool fullPass_ = true;
  std::priority_queue<std::size_t, std::vector<std::size_t>, std::greater<>> current_;
  std::vector<bool> inCurrent_;
  std::vector<std::size_t> next_;
  std::vector<bool> inNext_;
};

}  // namespace

Error inferUniversalTypes(UniversalASTDocument& document) { return Inference(document).Run(); }

// The counterpart of Inference::put for a single node outside a run: it decodes the node afresh
// and queues no readers. The flag is set on a write and otherwise left as it was, so one flag can
// serve many calls.
Error putType(UniversalASTNode& node, const SemanticType& candidate, bool& changed) {
  if (unknownType(candidate) || !node.Masks("type_ref")) return {};
  universalDecodedCommon common;
  if (Error err = decodeUniversalCommon(node, common)) {
    return Errorf("type inference annotation node %d: %w", node.ID, err);
  }
  if (!unknownType(common.Type)) return {};
  QM_TRY(writeType(node, candidate));
  changed = true;
  return {};
}

// Lists the direct components only; the caller does the descent. The pointers lead into the given
// type and are valid only while it lives unchanged.
std::vector<const SemanticType*> semanticTypeChildrenForType(const SemanticType& type) {
  std::vector<const SemanticType*> out;
  for (const auto* one : {&type.Element, &type.Key, &type.Value, &type.Result, &type.Constraint}) {
    if (*one) out.push_back(one->get());
  }
  for (const SemanticType& t : type.Parameters) out.push_back(&t);
  for (const SemanticField& f : type.Fields) out.push_back(&f.Type);
  for (const SemanticField& f : type.Methods) out.push_back(&f.Type);
  for (const auto* list : {&type.TypeParameters, &type.TypeArguments, &type.Embedded}) {
    for (const SemanticType& t : *list) out.push_back(&t);
  }
  for (const SemanticTypeTerm& term : type.Terms) out.push_back(&term.Type);
  return out;
}

// Replaces the type table and type graph. Without dense relations the graph keeps its size but
// stays empty, and the relations are dropped.
Error deriveUniversalTypeTableMode(UniversalASTDocument& document, bool materializeDenseRelations) {
  // Every type with its components, keyed by JSON text; the walk over
  // components keeps its own stack.
  std::map<std::string, SemanticType> types;
  auto add = [&](const SemanticType& root) -> Error {
    std::vector<const SemanticType*> stack{&root};
    while (!stack.empty()) {
      const SemanticType* t = stack.back();
      stack.pop_back();
      // A type without a kind is neither stored nor searched for components.
      if (t->Kind.empty()) continue;
      QM_TRY_ASSIGN(std::string text, json::Marshal(*t));
      // A text seen before has had its components pushed already, so a type shared by many nodes
      // is expanded once.
      if (!types.emplace(std::move(text), *t).second) continue;
      auto children = semanticTypeChildrenForType(*t);
      // Pushed in reverse so that the components come off the stack in their listed order.
      for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
    }
    return {};
  };
  // The rows of the old table are kept as types even if no node uses them, but they may get new
  // ids.
  for (const SemanticTypeDefinition& row : document.TypeTable) QM_TRY(add(row.Type));
  std::vector<SemanticType> nodeTypes;  // per node; empty kind when none
  nodeTypes.reserve(document.Nodes.size());
  for (const UniversalASTNode& node : document.Nodes) {
    universalDecodedCommon common;
    QM_TRY(decodeUniversalCommon(node, common));
    // add must run before the move below, since it reads the type.
    if (!common.Type.Kind.empty()) QM_TRY(add(common.Type));
    nodeTypes.push_back(std::move(common.Type));
  }

  std::vector<SemanticTypeDefinition> table;
  std::unordered_map<std::string, int64_t> position;
  for (auto& [text, type] : types) {
    // Ids follow the sorted order of the JSON texts, counting from 0, so the same set of types
    // gets the same ids whatever the node order.
    const auto id = static_cast<int64_t>(table.size());
    position.emplace(text, id);
    table.push_back({id, std::move(type)});
  }
  const auto n = static_cast<int64_t>(table.size());
  // Copied rather than moved because the derivations below still read the local table.
  document.TypeTable = table;
  document.TypeGraph = matrixir::NewSparseMatrix(n, n);
  if (!materializeDenseRelations) {
    document.TypeRelations = nullptr;
    return {};
  }

  SemanticTypeRelations rel;
  std::vector<std::pair<int64_t, int64_t>> links;
  for (int64_t p = 0; p < n; ++p) {
    for (const semanticTypeChild& child : semanticTypeChildren(table[static_cast<std::size_t>(p)].Type)) {
      QM_TRY_ASSIGN(std::string text, json::Marshal(*child.Type));
      auto it = position.find(text);
      if (it == position.end()) continue;
      // Two links between the same pair of types share one cell here but keep separate entries in
      // the edge lists. Both lists grow together, so index e means the same link in each.
      document.TypeGraph.Set(p, it->second, 1);
      rel.Edges.push_back(child.Edge);
      links.emplace_back(p, it->second);
    }
  }
  std::vector<int64_t> used;
  for (std::size_t i = 0; i < document.Nodes.size(); ++i) {
    if (nodeTypes[i].Kind.empty()) continue;
    QM_TRY_ASSIGN(std::string text, json::Marshal(nodeTypes[i]));
    rel.Occurrences.push_back("/nodes/" + std::to_string(document.Nodes[i].ID) + "/type");
    // The lookup cannot miss: this type went through add above, and the same value gives the same
    // text. Entry k here belongs to occurrence k.
    used.push_back(position.at(text));
  }
  const auto occurrences = static_cast<int64_t>(used.size());
  const auto edges = static_cast<int64_t>(links.size());
  rel.Uses = matrixir::NewSparseMatrix(occurrences, n);
  rel.UsageCounts.assign(static_cast<std::size_t>(n), 0);
  // Each row gets a single 1 and the counts are the column sums: uses 2, 0, 2 give a count of 1
  // for type 0 and 2 for type 2.
  for (int64_t k = 0; k < occurrences; ++k) {
    rel.Uses.Set(k, used[static_cast<std::size_t>(k)], 1);
    ++rel.UsageCounts[static_cast<std::size_t>(used[static_cast<std::size_t>(k)])];
  }
  rel.Parents = matrixir::NewSparseMatrix(edges, n);
  rel.Children = matrixir::NewSparseMatrix(edges, n);
  // Row e marks the parent in one matrix and the component in the other; a link from type 4 to
  // type 1 sets column 4 and column 1.
  for (int64_t e = 0; e < edges; ++e) {
    rel.Parents.Set(e, links[static_cast<std::size_t>(e)].first, 1);
    rel.Children.Set(e, links[static_cast<std::size_t>(e)].second, 1);
  }
  QM_TRY_ASSIGN(SemanticNominalRelations nominal, deriveNominalRelations(table));
  rel.Nominal = std::make_shared<SemanticNominalRelations>(std::move(nominal));
  QM_TRY_ASSIGN(SemanticTypeEquivalence equivalence, deriveTypeEquivalence(table));
  rel.Equivalence = std::make_shared<SemanticTypeEquivalence>(std::move(equivalence));
  // Attached last, once both derivations have succeeded, so a half-filled set of relations does
  // not reach the document.
  document.TypeRelations = std::make_shared<SemanticTypeRelations>(std::move(rel));
  return {};
}

}  // namespace qm
