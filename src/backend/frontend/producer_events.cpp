#include "backend/frontend/producer_events.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "support/unicode.h"

namespace qm {

namespace {

using matrixir::CanonicalRoleFact;
using matrixir::CanonicalSemanticEvent;
using matrixir::ParseNode;

// The tree's nodes in the producer's pre-order (null children skipped);
// `ends[i]` is the position just past node i's subtree.
std::vector<const ParseNode*> preOrder(const ParseNode* root, std::vector<std::size_t>& ends) {
  std::vector<const ParseNode*> nodes;
  if (root == nullptr) return nodes;
  struct Frame {
    const ParseNode* node;
    std::size_t index;
    std::size_t next;
  };
  std::vector<Frame> stack{{root, 0, 0}};
  nodes.push_back(root);
  ends.push_back(0);
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.next >= top.node->Children.size()) {
      ends[top.index] = nodes.size();
      stack.pop_back();
      continue;
    }
    const ParseNode* child = top.node->Children[top.next++].get();
    if (child == nullptr) continue;
    nodes.push_back(child);
    ends.push_back(0);
    stack.push_back({child, nodes.size() - 1, 0});
  }
  return nodes;
}

std::string_view spanText(std::string_view source, const ParseNode& node) {
  if (node.Start < 0 || node.End < node.Start || static_cast<std::size_t>(node.End) > source.size()) return {};
  return source.substr(static_cast<std::size_t>(node.Start), static_cast<std::size_t>(node.End - node.Start));
}

std::string factOf(const CanonicalSemanticEvent& e, const char* key) {
  auto it = e.LanguageFacts.find(key);
  return it == e.LanguageFacts.end() ? std::string() : it->second;
}

std::string fieldValue(const CanonicalSemanticEvent& e, const char* key) {
  auto it = e.Fields.find(key);
  return it == e.Fields.end() ? std::string() : it->second;
}

bool contains(std::string_view text, std::string_view word) { return text.find(word) != std::string_view::npos; }

// The literal kind of a token, "" for an identifier: by the symbol's name,
// else by the token's first character.
std::string literalKind(std::string_view symbol, std::string_view text) {
  const std::string s = unicode::ToLower(symbol);
  if (contains(s, "identifier") || s == "name" || s == "id") return "";
  if (s == "true" || s == "false" || contains(s, "bool")) return "boolean";
  if (contains(s, "string") || contains(s, "char")) return "string";
  if (contains(s, "number") || contains(s, "integer") || contains(s, "float") || contains(s, "decimal") ||
      contains(s, "int_literal") || contains(s, "numeral")) {
    return "number";
  }
  if (text.empty()) return "";
  const char c = text.front();
  if (c >= '0' && c <= '9') return "number";
  if (c == '"' || c == '\'' || c == '`') return "string";
  if (text == "true" || text == "false") return "boolean";
  return "";
}

// The text of the inner node `node` (event `event`) when every token below it is
// anonymous or an extra: its non-extra tokens' texts joined by spaces, as a
// field over several token children is. False when a named token or
// nothing but extras lies below it.
bool anonymousTokensText(std::string_view source, const std::vector<const ParseNode*>& nodes,
                         const std::vector<bool>& dropped, const std::vector<std::size_t>& ends, const ParseNode& node,
                         int64_t event, std::string& text) {
  if (event < 0 || static_cast<std::size_t>(event) >= nodes.size()) return false;
  const std::size_t first = static_cast<std::size_t>(event);
  if (nodes[first] != &node) return false;
  text.clear();
  bool any = false;
  for (std::size_t k = first + 1; k < ends[first]; ++k) {
    const ParseNode& leaf = *nodes[k];
    if (!leaf.Children.empty()) continue;
    if (!dropped[k]) return false;
    if (leaf.Extra) continue;
    if (any) text += " ";
    text += spanText(source, leaf);
    any = true;
  }
  return any;
}

}  // namespace

void refineProducerEvents(std::string_view source, const ParseNode* root, std::vector<CanonicalSemanticEvent>& events) {
  std::vector<std::size_t> subtreeEnd;
  const std::vector<const ParseNode*> nodes = preOrder(root, subtreeEnd);
  if (nodes.size() != events.size()) return;
  const std::size_t n = events.size();

  // Tokens: named ones get their text, anonymous ones and extras go.
  std::vector<bool> dropped(n, false);
  for (std::size_t i = 0; i < n; ++i) {
    const ParseNode& node = *nodes[i];
    if (!node.Children.empty()) continue;
    CanonicalSemanticEvent& e = events[i];
    if (i != 0 && (node.Extra || factOf(e, "named") == "false")) {
      dropped[i] = true;
      continue;
    }
    const std::string_view text = spanText(source, node);
    const std::string kind = literalKind(factOf(e, "symbol_name"), text);
    e.FactFamily.clear();
    if (kind.empty()) {
      e.StructureKind = "identifier";
      e.Fields["name"] = std::string(text);
    } else {
      e.StructureKind = "literal";
      e.Fields["literal_kind"] = kind;
      e.Fields["value"] = std::string(text);
    }
  }

  // Field values and role facts of the inner nodes.
  for (std::size_t i = 0; i < n; ++i) {
    const ParseNode& node = *nodes[i];
    if (node.Children.empty()) continue;
    CanonicalSemanticEvent& e = events[i];
    // A field's children (position, event), from its role facts.
    std::map<std::string, std::vector<std::pair<int64_t, int64_t>>> positions;
    std::set<int64_t> fielded;
    for (const CanonicalRoleFact& r : e.Roles) {
      if (r.Role == "child" || r.Role.rfind("alias", 0) == 0) continue;
      positions[r.Role].emplace_back(r.Ordinal, r.ChildNodeID);
      fielded.insert(r.ChildNodeID);
    }
    for (const auto& [field, list] : positions) {
      auto value = e.Fields.find(field);
      if (value == e.Fields.end()) continue;
      std::string text;
      std::vector<std::size_t> folded;
      bool tokens = true;
      for (const auto& [position, event] : list) {
        if (position < 0 || static_cast<std::size_t>(position) >= node.Children.size() ||
            node.Children[static_cast<std::size_t>(position)] == nullptr) {
          tokens = false;
          break;
        }
        const ParseNode& child = *node.Children[static_cast<std::size_t>(position)];
        if (child.Children.empty()) {
          if (!text.empty()) text += " ";
          text += spanText(source, child);
          continue;
        }
        // An inner node made of anonymous tokens alone (an operator rule
        // such as `comparison_operator: "<" | "<=" | ...`) stands for its
        // tokens' text.
        std::string inner;
        if (!anonymousTokensText(source, nodes, dropped, subtreeEnd, child, event, inner)) {
          tokens = false;
          break;
        }
        if (!text.empty()) text += " ";
        text += inner;
        folded.push_back(static_cast<std::size_t>(event));
      }
      if (tokens) {
        value->second = std::move(text);
        for (std::size_t j : folded)
          std::fill(dropped.begin() + static_cast<std::ptrdiff_t>(j),
                    dropped.begin() + static_cast<std::ptrdiff_t>(subtreeEnd[j]), true);
      } else {
        e.Fields.erase(value);
      }
    }
    std::vector<CanonicalRoleFact> kept;
    kept.reserve(e.Roles.size());
    for (CanonicalRoleFact& r : e.Roles) {
      const bool inRange = r.ChildNodeID >= 0 && static_cast<std::size_t>(r.ChildNodeID) < n;
      if (inRange && dropped[static_cast<std::size_t>(r.ChildNodeID)]) continue;
      if (r.Role == "child" && fielded.count(r.ChildNodeID) > 0) continue;
      kept.push_back(std::move(r));
    }
    e.Roles = std::move(kept);
  }

  // An assignment written as a binary production (left, operator "=",
  // right) is an assignment: the left operand's name names it.
  for (std::size_t i = 0; i < n; ++i) {
    CanonicalSemanticEvent& e = events[i];
    if (dropped[i] || e.StructureKind != "binary" || fieldValue(e, "operator") != "=") continue;
    e.StructureKind = "assign";
    e.Fields.erase("operator");
    for (const CanonicalRoleFact& r : e.Roles) {
      const std::string role = unicode::ToLower(r.Role);
      if (role != "left" && role != "lhs") continue;
      if (r.ChildNodeID < 0 || static_cast<std::size_t>(r.ChildNodeID) >= n) break;
      const CanonicalSemanticEvent& target = events[static_cast<std::size_t>(r.ChildNodeID)];
      if (target.StructureKind == "identifier" && !fieldValue(target, "name").empty()) {
        e.Fields["name"] = fieldValue(target, "name");
      }
      break;
    }
  }

  // Wrappers: an inner node of a production without fields (a statement
  // list, a block, parentheses, an expression statement, the root) gives
  // its children to its parent, in its place and under its role. Children
  // come after their parent in pre-order, so a backward pass flattens
  // nested wrappers from the inside out.
  std::vector<bool> reordered(n, false);
  for (std::size_t i = n; i-- > 0;) {
    CanonicalSemanticEvent& t = events[i];
    if (dropped[i] || nodes[i]->Children.empty() || t.StructureKind != "expression") continue;
    bool wrapper = true;
    for (const CanonicalRoleFact& r : t.Roles) wrapper = wrapper && r.Role == "child";
    if (!wrapper) continue;
    std::vector<int64_t> kids;
    for (const CanonicalRoleFact& r : t.Roles) {
      if (r.ChildNodeID >= 0 && static_cast<std::size_t>(r.ChildNodeID) < n) kids.push_back(r.ChildNodeID);
    }
    dropped[i] = true;
    const int64_t parent = t.ParentID;
    for (int64_t kid : kids) events[static_cast<std::size_t>(kid)].ParentID = parent;
    if (parent < 0 || static_cast<std::size_t>(parent) >= n) continue;
    CanonicalSemanticEvent& p = events[static_cast<std::size_t>(parent)];
    const int64_t self = static_cast<int64_t>(i);
    std::vector<CanonicalRoleFact> roles;
    for (CanonicalRoleFact& r : p.Roles) {
      if (r.ChildNodeID != self) {
        roles.push_back(std::move(r));
        continue;
      }
      for (int64_t kid : kids) roles.push_back({r.OwnerNodeID, kid, r.Ordinal, r.Role});
    }
    p.Roles = std::move(roles);
    std::vector<int64_t> children;
    for (int64_t c : p.ChildIDs) {
      if (c == self) {
        children.insert(children.end(), kids.begin(), kids.end());
      } else {
        children.push_back(c);
      }
    }
    p.ChildIDs = std::move(children);
    reordered[static_cast<std::size_t>(parent)] = true;
  }
  // A node that took a wrapper's children numbers its roles by the
  // position of their child among its children.
  for (std::size_t i = 0; i < n; ++i) {
    if (!reordered[i] || dropped[i]) continue;
    std::map<int64_t, int64_t> position;
    for (int64_t c : events[i].ChildIDs) {
      if (c >= 0 && static_cast<std::size_t>(c) < n && !dropped[static_cast<std::size_t>(c)]) {
        position.try_emplace(c, static_cast<int64_t>(position.size()));
      }
    }
    for (CanonicalRoleFact& r : events[i].Roles) {
      auto it = position.find(r.ChildNodeID);
      if (it != position.end()) r.Ordinal = it->second;
    }
  }

  // Statements that own a body: the children of a body field are the
  // body's statements (linked by their parent alone, as the canonicaliser
  // links them); an "if"'s alternative becomes its else branch: an "if"
  // alone there is an else-if, anything else goes under a new bare "else".
  // Children under other roles (the condition) belong to no body.
  struct Inserted {
    std::size_t before;
    CanonicalSemanticEvent event;
  };
  std::vector<Inserted> inserted;
  for (std::size_t i = 0; i < n; ++i) {
    CanonicalSemanticEvent& e = events[i];
    const bool isIf = e.StructureKind == "if";
    if (dropped[i] || (!isIf && e.StructureKind != "while" && e.StructureKind != "for")) continue;
    std::vector<int64_t> alternative;
    bool hasAlternative = false;
    std::vector<CanonicalRoleFact> kept;
    for (CanonicalRoleFact& r : e.Roles) {
      const std::string role = unicode::ToLower(r.Role);
      const bool inRange = r.ChildNodeID >= 0 && static_cast<std::size_t>(r.ChildNodeID) < n;
      if (role == "body" || role == "block" || (isIf && (role == "consequence" || role == "then"))) continue;
      if (isIf && (role == "alternative" || role == "else")) {
        hasAlternative = true;
        if (inRange) alternative.push_back(r.ChildNodeID);
        continue;
      }
      if (inRange) events[static_cast<std::size_t>(r.ChildNodeID)].ParentID = -1;
      kept.push_back(std::move(r));
    }
    e.Roles = std::move(kept);
    if (!hasAlternative) continue;
    if (alternative.size() == 1 && events[static_cast<std::size_t>(alternative.front())].StructureKind == "if") {
      CanonicalSemanticEvent& branch = events[static_cast<std::size_t>(alternative.front())];
      branch.Fields["branch"] = "else-if";
      branch.Fields["branch_kind"] = "else-if";
      continue;
    }
    CanonicalSemanticEvent branch;
    branch.ID = static_cast<int64_t>(n + inserted.size());
    branch.Action = e.Action;
    branch.StructureKind = "if";
    branch.SourceOffset =
        alternative.empty() ? e.SourceOffset : events[static_cast<std::size_t>(alternative.front())].SourceOffset;
    branch.Fields["branch"] = "else";
    branch.Fields["branch_kind"] = "else";
    branch.ParentID = static_cast<int64_t>(i);
    branch.ChildIDs = alternative;
    branch.LanguageFacts["language"] = factOf(e, "language");
    for (int64_t c : alternative) events[static_cast<std::size_t>(c)].ParentID = branch.ID;
    std::vector<int64_t> children;
    for (int64_t c : e.ChildIDs) {
      if (std::find(alternative.begin(), alternative.end(), c) == alternative.end()) children.push_back(c);
    }
    children.push_back(branch.ID);
    e.ChildIDs = std::move(children);
    // Before its first statement, else right after the statement's own subtree.
    const std::size_t before = alternative.empty() ? subtreeEnd[i] : static_cast<std::size_t>(alternative.front());
    inserted.push_back({before, std::move(branch)});
  }

  // Dense ids in pre-order, new branches before the event they precede.
  const std::size_t total = n + inserted.size();
  std::vector<int64_t> renumbered(total, -1);
  int64_t next = 0;
  std::vector<std::size_t> order;
  order.reserve(total);
  std::vector<std::vector<std::size_t>> insertedBefore(n + 1);
  for (std::size_t k = 0; k < inserted.size(); ++k) insertedBefore[inserted[k].before].push_back(n + k);
  for (std::size_t i = 0; i <= n; ++i) {
    for (std::size_t k : insertedBefore[i]) order.push_back(k);
    if (i < n && !dropped[i]) order.push_back(i);
  }
  for (std::size_t k : order) renumbered[k] = next++;
  auto map = [&](int64_t id) {
    return id >= 0 && static_cast<std::size_t>(id) < total ? renumbered[static_cast<std::size_t>(id)] : id;
  };
  std::vector<CanonicalSemanticEvent> out;
  out.reserve(static_cast<std::size_t>(next));
  for (std::size_t k : order) {
    CanonicalSemanticEvent e = k < n ? std::move(events[k]) : std::move(inserted[k - n].event);
    e.ID = renumbered[k];
    e.ParentID = map(e.ParentID);
    std::vector<int64_t> children;
    for (int64_t c : e.ChildIDs) {
      if (map(c) >= 0) children.push_back(map(c));
    }
    e.ChildIDs = std::move(children);
    for (CanonicalRoleFact& r : e.Roles) {
      r.OwnerNodeID = map(r.OwnerNodeID);
      r.ChildNodeID = map(r.ChildNodeID);
    }
    out.push_back(std::move(e));
  }
  events = std::move(out);
}

}  // namespace qm
