#include "backend/uast/structural_closure.h"

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "backend/uast/basis_index.h"
#include "backend/uast/field_put.h"
#include "backend/uast/node_decode.h"
#include "backend/uast/node_reference.h"
#include "support/format.h"
#include "support/request_budget.h"

namespace qm {

namespace {

// The identity of a relation: kind, source, target domain and target id.
struct relationIdentity {
  std::string_view kind;
  int64_t from = 0;
  std::string_view domain;
  std::string_view id;
  bool operator==(const relationIdentity&) const = default;
};

relationIdentity identityOf(const UniversalASTRelation& r) { return {r.Kind, r.From, r.To.Domain, r.To.ID}; }

std::size_t hashOf(const relationIdentity& k) {
  std::size_t h = std::hash<std::string_view>{}(k.kind);
  auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
  mix(std::hash<int64_t>{}(k.from));
  mix(std::hash<std::string_view>{}(k.domain));
  mix(std::hash<std::string_view>{}(k.id));
  return h;
}

// The relations of a document already present, held as positions rather
// than as copied keys: positions below the size of `list` are the
// document's own relations, the ones above index `added` (relations the
// closure appends, kept apart so that the document's list never moves while
// it grows). A relation about to be added is looked up as `probe`.
class relationSet {
 public:
  relationSet(const std::vector<UniversalASTRelation>& list, const std::vector<UniversalASTRelation>& added)
      : list_(list), added_(added), set_(0, Hash{this}, Equal{this}) {}
  relationSet(const relationSet&) = delete;
  relationSet& operator=(const relationSet&) = delete;

  void Reserve(std::size_t n) { set_.reserve(n); }
  // Adds position `at`; false when an equal relation is present.
  bool Insert(std::size_t at) { return set_.insert(at).second; }
  bool Contains(const relationIdentity& probe) {
    probe_ = probe;
    return set_.count(kProbe) > 0;
  }

 private:
  static constexpr std::size_t kProbe = static_cast<std::size_t>(-1);
  relationIdentity At(std::size_t at) const {
    if (at == kProbe) return probe_;
    return identityOf(at < list_.size() ? list_[at] : added_[at - list_.size()]);
  }
  struct Hash {
    const relationSet* self;
    std::size_t operator()(std::size_t at) const { return hashOf(self->At(at)); }
  };
  struct Equal {
    const relationSet* self;
    bool operator()(std::size_t a, std::size_t b) const { return self->At(a) == self->At(b); }
  };

  const std::vector<UniversalASTRelation>& list_;
  const std::vector<UniversalASTRelation>& added_;
  relationIdentity probe_;
  std::unordered_set<std::size_t, Hash, Equal> set_;
};

// The binding relation kinds of which a source holds at most one.
enum class bindingKind { Declares, Refers, Resolves };

std::optional<bindingKind> bindingKindOf(std::string_view kind) {
  if (kind == "binding.declares") return bindingKind::Declares;
  if (kind == "binding.refers") return bindingKind::Refers;
  if (kind == "name.resolves") return bindingKind::Resolves;
  return std::nullopt;
}

// One definition of a name: the defined name, what defines it
// ("assignment", "function", "parameter", or the declaring node's own kind),
// the defining node and the scope it belongs to.
struct frontendBindingDefinition {
  std::string name;
  std::string kind;
  int64_t node = 0;
  int64_t scope = 0;
};

// What the closure reads of a node's common record.
struct nodeRecord {
  std::string kind;
  int64_t scope = 0;
  std::string name;
  std::string defaultEvaluation;
};

// The two operand roles of the operand order by semantic kind; kinds not
// listed have no operand order.
std::optional<std::pair<std::string_view, std::string_view>> operandRoles(std::string_view kind) {
  if (kind == "call" || kind == "index" || kind == "slice" || kind == "unary") {
    return std::pair<std::string_view, std::string_view>{"value", "argument"};
  }
  if (kind == "binary") return std::pair<std::string_view, std::string_view>{"left", "right"};
  if (kind == "tuple" || kind == "aggregate" || kind == "expression") {
    return std::pair<std::string_view, std::string_view>{"argument", "expression"};
  }
  return std::nullopt;
}

class StructuralClosure {
 public:
  explicit StructuralClosure(UniversalASTDocument& document) : doc_(document) {}

  // `common` and `children`: the nodes' records and the children index a
  // caller made of the document as it is, else null (made here).
  Error Run(const std::vector<universalNodeSummary>* common = nullptr,
            const Result<UniversalChildrenIndex>* children = nullptr) {
    std::erase_if(doc_.Relations, [](const UniversalASTRelation& r) { return r.Kind == "scope.parent"; });
    if (children != nullptr) {
      if (!children->ok()) return children->error();
      children_ = &**children;
    } else {
      QM_TRY_ASSIGN(ownChildren_, universalChildrenByRole(doc_));
    }
    QM_TRY(DecodeNodes(common));
    FindRoot();
    WalkScopes();
    AssignFunctionScopes();
    PutScopes();
    // The nodes' records are not decoded again: only "scope_id" changed,
    // to integers that always decode, and the steps below read scopes from
    // the scope map, never from the records.
    IndexRelations();
    DeriveStructure();
    QM_TRY(CollectDefinitions());
    QM_TRY(NumberDefinitions());
    ResolveReferences();
    for (const frontendBindingDefinition& d : definitions_) {
      AddBindingRelation("binding.declares", d.node, BindingOf(d.node));
    }
    SortRelations();
    return {};
  }

 private:
  // The document's relations, then the added ones in the order they were
  // added, sorted stably: by kind, source, target domain, then target id as
  // text. The sort runs over compact keys (kinds and domains as ranks in
  // byte order, ties broken by position) and each relation is moved once.
  void SortRelations() {
    std::vector<UniversalASTRelation>& list = doc_.Relations;
    const std::size_t own = list.size();
    const std::size_t total = own + added_.size();
    auto at = [&](std::size_t k) -> UniversalASTRelation& { return k < own ? list[k] : added_[k - own]; };
    struct sortKey {
      uint32_t kind;
      uint32_t domain;
      int64_t from;
      std::string_view id;
      std::size_t at;
    };
    // Each distinct text gets its first-seen number, then its rank.
    std::unordered_map<std::string_view, uint32_t> kinds, domains;
    std::vector<sortKey> keys(total);
    for (std::size_t k = 0; k < total; ++k) {
      const UniversalASTRelation& r = at(k);
      const uint32_t kind = kinds.emplace(r.Kind, static_cast<uint32_t>(kinds.size())).first->second;
      const uint32_t domain = domains.emplace(r.To.Domain, static_cast<uint32_t>(domains.size())).first->second;
      keys[k] = {kind, domain, r.From, r.To.ID, k};
    }
    auto ranks = [](const std::unordered_map<std::string_view, uint32_t>& seen) {
      std::vector<std::string_view> names(seen.size());
      for (const auto& [name, first] : seen) names[first] = name;
      std::vector<uint32_t> order(names.size());
      for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
      std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return names[a] < names[b]; });
      std::vector<uint32_t> rank(names.size());
      for (uint32_t r = 0; r < order.size(); ++r) rank[order[r]] = r;
      return rank;
    };
    const std::vector<uint32_t> kindRank = ranks(kinds);
    const std::vector<uint32_t> domainRank = ranks(domains);
    for (sortKey& key : keys) {
      key.kind = kindRank[key.kind];
      key.domain = domainRank[key.domain];
    }
    std::sort(keys.begin(), keys.end(), [](const sortKey& a, const sortKey& b) {
      if (a.kind != b.kind) return a.kind < b.kind;
      if (a.from != b.from) return a.from < b.from;
      if (a.domain != b.domain) return a.domain < b.domain;
      if (a.id != b.id) return a.id < b.id;
      return a.at < b.at;
    });
    std::vector<UniversalASTRelation> sorted;
    sorted.reserve(total);
    for (const sortKey& key : keys) sorted.push_back(std::move(at(key.at)));
    list = std::move(sorted);
    added_.clear();
  }

  // ------------------------------------------------------------ nodes

  Error DecodeNodes(const std::vector<universalNodeSummary>* given) {
    common_.resize(doc_.Nodes.size());
    position_.reserve(doc_.Nodes.size());
    for (std::size_t i = 0; i < doc_.Nodes.size(); ++i) {
      if (given != nullptr) {
        const universalNodeSummary& decoded = (*given)[i];
        common_[i] = {decoded.Kind, decoded.Scope, decoded.Name, decoded.DefaultEvaluation};
        if (decoded.Binding) NoteBinding(*decoded.Binding);
        position_[doc_.Nodes[i].ID] = i;
        continue;
      }
      universalDecodedCommon decoded;
      QM_TRY(decodeUniversalCommon(doc_.Nodes[i], decoded));
      common_[i] = {std::move(decoded.Kind), decoded.Scope, std::move(decoded.Name),
                    std::move(decoded.Operation.DefaultEvaluation)};
      if (decoded.Binding) NoteBinding(*decoded.Binding);
      position_[doc_.Nodes[i].ID] = i;  // a later node with the same id wins
    }
    ids_.reserve(position_.size());
    for (const auto& [id, at] : position_) ids_.push_back(id);
    std::sort(ids_.begin(), ids_.end());
    return {};
  }

  std::optional<std::size_t> Position(int64_t id) const {
    auto it = position_.find(id);
    if (it == position_.end()) return std::nullopt;
    return it->second;
  }

  const nodeRecord* Common(int64_t id) const {
    auto at = Position(id);
    return at ? &common_[*at] : nullptr;
  }

  bool IsKind(int64_t id, std::string_view kind) const {
    const nodeRecord* c = Common(id);
    return c != nullptr && c->kind == kind;
  }

  int64_t ScopeOf(int64_t id) const {
    auto it = scope_.find(id);
    return it == scope_.end() ? root_ : it->second;
  }

  // Every child of `id`, roles in ascending byte order, each role in
  // ordinal order.
  std::vector<int64_t> ChildrenInOrder(int64_t id) const {
    std::vector<int64_t> out;
    auto roles = children_->find(id);
    if (roles == children_->end()) return out;
    for (const auto& [role, list] : roles->second) {
      for (const universalChild& child : list) out.push_back(child.ID);
    }
    return out;
  }

  // ------------------------------------------------------------ scopes

  void FindRoot() {
    std::unordered_set<int64_t> incoming;
    for (const UniversalASTRelation& r : doc_.Relations) {
      if (r.Kind != "syntax.child" || r.To.Domain != "node") continue;
      if (auto target = parseNodeReferenceID(r.To.ID)) incoming.insert(*target);
    }
    root_ = 0;
    for (std::size_t i = 0; i < doc_.Nodes.size(); ++i) {
      if (!incoming.count(doc_.Nodes[i].ID) && common_[i].kind == "block") {
        root_ = doc_.Nodes[i].ID;
        break;
      }
    }
  }

  // Depth first from the root, children in role order; a node reached
  // again is skipped. A block whose number differs from the scope it sits in
  // opens its scope there.
  void WalkScopes() {
    parentScope_[0] = -1;
    std::unordered_set<int64_t> visited;
    std::vector<std::pair<int64_t, int64_t>> stack{{root_, root_}};
    while (!stack.empty()) {
      auto [id, current] = stack.back();
      stack.pop_back();
      if (!visited.insert(id).second) continue;
      int64_t scope = current;
      const nodeRecord* c = Common(id);
      if (c != nullptr && c->kind == "block") {
        if (id == root_) {
          scope = 0;
        } else if (c->scope >= 0 && c->scope != current) {
          parentScope_[c->scope] = current;
          scope = c->scope;
        }
      }
      scope_[id] = scope;
      std::vector<int64_t> kids = ChildrenInOrder(id);
      for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.emplace_back(*it, scope);
    }
    for (int64_t id : ids_) {
      if (!visited.count(id)) scope_[id] = root_;
    }
  }

  // The parameters of a function whose body is one block live in the
  // body's scope; the non-block parts of a parameter (its default value)
  // take the function's scope when it evaluates defaults at definition, the
  // body's otherwise. Blocks below keep their own scopes.
  void AssignFunctionScopes() {
    for (std::size_t i = 0; i < doc_.Nodes.size(); ++i) {
      if (common_[i].kind != "function") continue;
      const int64_t function = doc_.Nodes[i].ID;
      const std::vector<universalChild>& bodies = universalChildren(*children_, function, "body");
      if (bodies.size() != 1 || !IsKind(bodies.front().ID, "block")) continue;
      const int64_t bodyScope = ScopeOf(bodies.front().ID);
      const int64_t fallback =
          common_[i].defaultEvaluation == "definition" ? ScopeOf(function) : bodyScope;
      std::unordered_set<int64_t> passed;
      for (const universalChild& parameter : universalChildren(*children_, function, "parameter")) {
        scope_[parameter.ID] = bodyScope;
        passed.insert(parameter.ID);
        std::vector<int64_t> stack;
        std::vector<int64_t> kids = ChildrenInOrder(parameter.ID);
        for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(*it);
        while (!stack.empty()) {
          const int64_t id = stack.back();
          stack.pop_back();
          const nodeRecord* c = Common(id);
          if (c == nullptr || c->kind == "block" || !passed.insert(id).second) continue;
          scope_[id] = fallback;
          std::vector<int64_t> below = ChildrenInOrder(id);
          for (auto it = below.rbegin(); it != below.rend(); ++it) stack.push_back(*it);
        }
      }
    }
  }

  void PutScopes() {
    for (int64_t id : ids_) {
      UniversalASTNode& node = doc_.Nodes[*Position(id)];
      if (fieldMaskHas(node, "scope_id")) node.Fields["scope_id"] = json::Value::Int(ScopeOf(id));
    }
  }

  int64_t ParentScope(int64_t scope) const {
    auto it = parentScope_.find(scope);
    return it == parentScope_.end() ? 0 : it->second;
  }

  // The number of distinct scopes on the chain from `scope` upward, its own
  // included, before a negative number or a scope already passed.
  int64_t Depth(int64_t scope) {
    if (scope < 0) return 0;
    if (auto it = depth_.find(scope); it != depth_.end()) return it->second;
    std::vector<int64_t> path;
    std::unordered_map<int64_t, std::size_t> at;
    int64_t current = scope;
    int64_t base = 0;
    while (true) {
      if (current < 0) break;
      if (auto known = depth_.find(current); known != depth_.end()) {
        base = known->second;
        break;
      }
      if (auto seen = at.find(current); seen != at.end()) {
        // A loop: every scope on it reaches exactly the loop's scopes.
        const std::size_t first = seen->second;
        const int64_t length = static_cast<int64_t>(path.size() - first);
        for (std::size_t k = first; k < path.size(); ++k) depth_[path[k]] = length;
        path.resize(first);
        base = length;
        break;
      }
      at.emplace(current, path.size());
      path.push_back(current);
      current = ParentScope(current);
    }
    for (std::size_t k = path.size(); k-- > 0;) depth_[path[k]] = ++base;
    return depth_.at(scope);
  }

  // ------------------------------------------------------------ relations

  void IndexRelations() {
    // A node adds at most a few relations of each kind the closure derives;
    // the room is reserved once so the added list does not move as it grows.
    added_.reserve(doc_.Nodes.size() * 4 + 16);
    seen_.Reserve(doc_.Relations.size() + added_.capacity());
    for (std::size_t k = 0; k < doc_.Relations.size(); ++k) {
      const UniversalASTRelation& r = doc_.Relations[k];
      seen_.Insert(k);
      if (r.To.Domain == "binding") {
        if (auto kind = bindingKindOf(r.Kind)) bindingPresent_[static_cast<std::size_t>(*kind)].insert(r.From);
        if (std::optional<int64_t> number = parseNodeReferenceID(r.To.ID)) {
          NoteBinding(*number);
          if (r.Kind == "binding.declares") declared_.emplace(r.From, *number);
        }
      }
      if (r.Kind == "evaluation.before") hasEvaluationOrder_ = true;
    }
    auto index = universalBasisIndex();
    if (index.ok()) index_ = *index;
    labels_.resize(doc_.Nodes.size());
  }

  bool Allowed(std::size_t at, std::string_view kind) {
    if (index_ == nullptr) return false;
    const int32_t relation = UniversalBasisIndex::Find(index_->Relations, kind);
    if (relation < 0) return false;
    if (!labels_[at]) {
      auto labels = universalNodeLabels(*index_, doc_.Nodes[at]);
      // A node the basis does not describe allows nothing.
      labels_[at] = labels.ok() ? *labels : UniversalNodeLabels{};
    }
    return labels_[at]->Relations.test(static_cast<std::size_t>(relation));
  }

  void Append(std::string_view kind, int64_t from, std::string_view domain, std::string id) {
    UniversalASTRelation added;
    added.Kind = std::string(kind);
    added.From = from;
    added.To = {std::string(domain), std::move(id)};
    added_.push_back(std::move(added));
  }

  void AddNodeRelation(std::string_view kind, int64_t from, int64_t to) {
    auto at = Position(from);
    if (!at) return;
    const bool scopeTarget = kind == "scope.parent";
    if (!scopeTarget && !Position(to)) return;
    if (!Allowed(*at, kind)) return;
    std::string id = std::to_string(to);
    const std::string_view domain = scopeTarget ? "scope" : "node";
    AppendNew(kind, from, domain, std::move(id));
  }

  // Appends the relation unless an equal one is present.
  bool AppendNew(std::string_view kind, int64_t from, std::string_view domain, std::string id) {
    if (seen_.Contains({kind, from, domain, id})) return false;
    Append(kind, from, domain, std::move(id));
    seen_.Insert(doc_.Relations.size() + added_.size() - 1);
    return true;
  }

  void AddBindingRelation(std::string_view kind, int64_t from, int64_t binding) {
    auto at = Position(from);
    if (!at || !Allowed(*at, kind)) return;
    std::unordered_set<int64_t>& present = bindingPresent_[static_cast<std::size_t>(*bindingKindOf(kind))];
    if (present.count(from)) return;
    if (!AppendNew(kind, from, "binding", std::to_string(binding))) return;
    present.insert(from);
  }

  void Consecutive(const std::vector<int64_t>& list) {
    for (std::size_t k = 1; k < list.size(); ++k) AddNodeRelation("evaluation.before", list[k - 1], list[k]);
  }

  void DeriveStructure() {
    const bool deriveOrder = !hasEvaluationOrder_;
    for (int64_t parent : ids_) {
      CheckRequestBudget();
      const nodeRecord& c = *Common(parent);
      auto ids = [&](std::string_view role) {
        std::vector<int64_t> out;
        for (const universalChild& child : universalChildren(*children_, parent, role)) out.push_back(child.ID);
        return out;
      };
      if (deriveOrder) {
        Consecutive(ids("statement"));
        if (auto roles = operandRoles(c.kind)) {
          std::vector<int64_t> operands = ids(roles->first);
          std::vector<int64_t> second = ids(roles->second);
          operands.insert(operands.end(), second.begin(), second.end());
          Consecutive(operands);
        }
      }
      for (int64_t child : ids("then")) AddNodeRelation("control.true", parent, child);
      for (int64_t child : ids("else")) AddNodeRelation("control.false", parent, child);
      if (c.kind == "while" || c.kind == "for" || c.kind == "repeat") {
        for (int64_t body : ids("body")) AddNodeRelation("control.loop_back", body, parent);
      }
      if (c.kind == "block" && parent != root_) {
        auto entry = parentScope_.find(ScopeOf(parent));
        if (entry != parentScope_.end() && entry->second >= 0) AddNodeRelation("scope.parent", parent, entry->second);
      }
    }
  }

  // ------------------------------------------------------------ bindings

  void Define(std::string name, std::string kind, int64_t node) {
    declarations_.insert(node);
    const int64_t scope = ScopeOf(node);
    auto& best = byName_[name];
    auto [it, fresh] = best.emplace(scope, node);
    if (!fresh && node > it->second) it->second = node;
    definitions_.push_back({std::move(name), std::move(kind), node, scope});
  }

  Error CollectDefinitions() {
    for (int64_t id : ids_) {
      const nodeRecord& c = *Common(id);
      if (c.kind != "assign") continue;
      std::string name;
      const std::vector<universalChild>& targets = universalChildren(*children_, id, "target");
      if (targets.size() == 1 && IsKind(targets.front().ID, "identifier")) {
        name = Common(targets.front().ID)->name;
        declarations_.insert(targets.front().ID);
      }
      if (name.empty()) name = c.name;
      if (name.empty()) continue;
      QM_TRY(putValue(doc_.Nodes[*Position(id)], "name", json::Value::String(name)));
      Define(std::move(name), "assignment", id);
    }
    for (int64_t id : ids_) {
      const nodeRecord& c = *Common(id);
      if (c.kind != "function") continue;
      if (!c.name.empty()) Define(c.name, "function", id);
      for (const universalChild& parameter : universalChildren(*children_, id, "parameter")) {
        const nodeRecord* p = Common(parameter.ID);
        if (p == nullptr || p->kind != "identifier" || p->name.empty()) continue;
        Define(p->name, "parameter", parameter.ID);
      }
    }
    for (int64_t id : ids_) {
      const nodeRecord& c = *Common(id);
      if ((c.kind == "binding" || c.kind == "parameter") && !c.name.empty()) Define(c.name, c.kind, id);
    }
    return {};
  }

  // A binding number the document already uses (a "binding_refs" field, or
  // the target of a relation in the binding domain).
  void NoteBinding(int64_t number) {
    maxBinding_ = anyBinding_ ? std::max(maxBinding_, number) : number;
    anyBinding_ = true;
  }

  // Gives every definition its binding number. A definition that already
  // declares a binding keeps that number, so references resolved here agree
  // with the ones the evidence wrote. In a document without binding numbers
  // a definition is numbered by its node id; otherwise the others get fresh
  // numbers above every number in use, in definition order: a node id may
  // equal a binding number the evidence gave to another name, and a
  // reference numbered by it would read as that name.
  Error NumberDefinitions() {
    // The first fresh number; none left when the largest number in use is
    // the largest there is.
    std::optional<int64_t> next;
    if (maxBinding_ < std::numeric_limits<int64_t>::max()) next = std::max<int64_t>(maxBinding_, -1) + 1;
    for (const frontendBindingDefinition& d : definitions_) {
      if (numbers_.count(d.node)) continue;
      if (auto declared = declared_.find(d.node); declared != declared_.end()) {
        numbers_.emplace(d.node, declared->second);
        continue;
      }
      if (!anyBinding_) {
        numbers_.emplace(d.node, d.node);
        continue;
      }
      if (!next) {
        return Errorf("binding number %d leaves no room to number the binding of node %d", maxBinding_, d.node);
      }
      numbers_.emplace(d.node, *next);
      next = *next < std::numeric_limits<int64_t>::max() ? std::optional<int64_t>(*next + 1) : std::nullopt;
    }
    return {};
  }

  int64_t BindingOf(int64_t definition) const {
    auto it = numbers_.find(definition);
    return it == numbers_.end() ? definition : it->second;
  }

  // The definition a reference resolves to: of the definitions of its name
  // whose scope lies on the reference's scope chain, the deepest scope wins,
  // then the greater node id. Depths never grow up the chain, so the walk
  // stops below the first scope that holds one.
  std::optional<int64_t> Resolve(const std::string& name, int64_t from) {
    auto defs = byName_.find(name);
    if (defs == byName_.end()) return std::nullopt;
    ++generation_;
    std::optional<int64_t> best;
    int64_t bestDepth = -1;
    for (int64_t scope = from; scope >= 0; scope = ParentScope(scope)) {
      uint64_t& mark = passed_[scope];
      if (mark == generation_) break;
      mark = generation_;
      const int64_t depth = Depth(scope);
      if (best && depth < bestDepth) break;
      auto hit = defs->second.find(scope);
      if (hit == defs->second.end()) continue;
      if (!best || depth > bestDepth || (depth == bestDepth && hit->second > *best)) {
        best = hit->second;
        bestDepth = depth;
      }
    }
    return best;
  }

  void ResolveReferences() {
    for (int64_t id : ids_) {
      CheckRequestBudget();
      const nodeRecord& c = *Common(id);
      if (c.kind != "identifier" || c.name.empty() || declarations_.count(id)) continue;
      std::optional<int64_t> definition = Resolve(c.name, ScopeOf(id));
      if (!definition) continue;
      AddBindingRelation("binding.refers", id, BindingOf(*definition));
      AddBindingRelation("name.resolves", id, BindingOf(*definition));
      AddNodeRelation("data.def_use", id, *definition);
    }
  }

  UniversalASTDocument& doc_;
  UniversalChildrenIndex ownChildren_;
  const UniversalChildrenIndex* children_ = &ownChildren_;
  std::vector<nodeRecord> common_;            // by node position
  std::unordered_map<int64_t, std::size_t> position_;     // node id -> position
  std::vector<int64_t> ids_;                              // ascending
  int64_t root_ = 0;
  std::unordered_map<int64_t, int64_t> scope_;            // node id -> scope number
  std::unordered_map<int64_t, int64_t> parentScope_;      // scope -> enclosing scope
  std::unordered_map<int64_t, int64_t> depth_;            // scope -> depth, filled on demand
  std::vector<UniversalASTRelation> added_;  // appended relations, sorted in at the end
  relationSet seen_{doc_.Relations, added_};
  // Sources holding a relation of each binding kind, by `bindingKind`.
  std::array<std::unordered_set<int64_t>, 3> bindingPresent_;
  bool hasEvaluationOrder_ = false;  // the document orders its own evaluation
  const UniversalBasisIndex* index_ = nullptr;
  std::vector<std::optional<UniversalNodeLabels>> labels_;  // by node position
  std::vector<frontendBindingDefinition> definitions_;
  std::unordered_set<int64_t> declarations_;
  std::unordered_map<int64_t, int64_t> declared_;  // node id -> binding number it declares (first)
  std::unordered_map<int64_t, int64_t> numbers_;   // defining node id -> its binding number
  bool anyBinding_ = false;
  int64_t maxBinding_ = 0;
  // name -> scope -> greatest defining node id
  std::unordered_map<std::string, std::unordered_map<int64_t, int64_t>> byName_;
  std::unordered_map<int64_t, uint64_t> passed_;  // scope -> walk that last passed it
  uint64_t generation_ = 0;
};

}  // namespace

Error appendFrontendStructuralClosure(UniversalASTDocument* document) {
  if (document == nullptr) return {};
  return StructuralClosure(*document).Run();
}

Error appendFrontendStructuralClosure(UniversalASTDocument* document, const std::vector<universalNodeSummary>& common,
                                      const Result<UniversalChildrenIndex>& children) {
  if (document == nullptr) return {};
  return StructuralClosure(*document).Run(&common, &children);
}

}  // namespace qm
