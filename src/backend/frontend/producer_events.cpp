#include "backend/frontend/producer_events.h"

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

// The tree's nodes in the producer's pre-order (null children skipped).
std::vector<const ParseNode*> preOrder(const ParseNode* root) {
  std::vector<const ParseNode*> nodes;
  if (root == nullptr) return nodes;
  struct Frame {
    const ParseNode* node;
    std::size_t next;
  };
  std::vector<Frame> stack{{root, 0}};
  nodes.push_back(root);
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.next >= top.node->Children.size()) {
      stack.pop_back();
      continue;
    }
    const ParseNode* child = top.node->Children[top.next++].get();
    if (child == nullptr) continue;
    nodes.push_back(child);
    stack.push_back({child, 0});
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

}  // namespace

void refineProducerEvents(std::string_view source, const ParseNode* root, std::vector<CanonicalSemanticEvent>& events) {
  const std::vector<const ParseNode*> nodes = preOrder(root);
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
    // A field's positions, from its role facts.
    std::map<std::string, std::vector<int64_t>> positions;
    std::set<int64_t> fielded;
    for (const CanonicalRoleFact& r : e.Roles) {
      if (r.Role == "child" || r.Role.rfind("alias", 0) == 0) continue;
      positions[r.Role].push_back(r.Ordinal);
      fielded.insert(r.ChildNodeID);
    }
    for (const auto& [field, list] : positions) {
      auto value = e.Fields.find(field);
      if (value == e.Fields.end()) continue;
      std::string text;
      bool tokens = true;
      for (int64_t position : list) {
        if (position < 0 || static_cast<std::size_t>(position) >= node.Children.size() ||
            node.Children[static_cast<std::size_t>(position)] == nullptr ||
            !node.Children[static_cast<std::size_t>(position)]->Children.empty()) {
          tokens = false;
          break;
        }
        if (!text.empty()) text += " ";
        text += spanText(source, *node.Children[static_cast<std::size_t>(position)]);
      }
      if (tokens) {
        value->second = std::move(text);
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

  // Dense ids in pre-order.
  std::vector<int64_t> renumbered(n, -1);
  int64_t next = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (!dropped[i]) renumbered[i] = next++;
  }
  auto map = [&](int64_t id) {
    return id >= 0 && static_cast<std::size_t>(id) < n ? renumbered[static_cast<std::size_t>(id)] : id;
  };
  std::vector<CanonicalSemanticEvent> out;
  out.reserve(static_cast<std::size_t>(next));
  for (std::size_t i = 0; i < n; ++i) {
    if (dropped[i]) continue;
    CanonicalSemanticEvent e = std::move(events[i]);
    e.ID = renumbered[i];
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
