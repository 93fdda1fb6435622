#include "manytomany/executed_statements.h"

#include <charconv>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "backend/model/uast_kinds.h"

namespace qm {
namespace {

// The relation, fields and role read here, by their labels in the UAST
// basis lists; the semantic kinds of the nodes (the direct path's kinds,
// which no generated list holds) are named once.
constexpr std::string_view kSyntaxChild = Label(UastRelation::SyntaxChild);
constexpr std::string_view kKindField = Label(UastField::Kind);
constexpr std::string_view kNameField = Label(UastField::Name);
constexpr std::string_view kFunctionKind = "function";
constexpr std::string_view kIdentifierKind = "identifier";
constexpr std::string_view kAssignKind = "assign";
constexpr std::string_view kStatementRole = "statement";

std::string textField(const JSONMap& fields, std::string_view key) {
  auto it = fields.find(std::string(key));
  return it != fields.end() && it->second.is_string() ? it->second.text() : std::string();
}

struct Parent {
  int64_t id = 0;
  std::string role;
};

}  // namespace

int64_t ExecutedStatementCount(const UniversalASTDocument& document) {
  std::unordered_map<int64_t, const UniversalASTNode*> nodes;
  for (const UniversalASTNode& node : document.Nodes) nodes.emplace(node.ID, &node);

  std::unordered_map<int64_t, Parent> parents;
  std::vector<int64_t> statements;
  for (const UniversalASTRelation& relation : document.Relations) {
    if (relation.Kind != kSyntaxChild || relation.To.Domain != "node") continue;
    int64_t child = 0;
    const std::string& id = relation.To.ID;
    auto [end, failure] = std::from_chars(id.data(), id.data() + id.size(), child);
    if (failure != std::errc() || end != id.data() + id.size()) continue;
    const std::string role = textField(relation.Attributes, "role");
    if (!parents.emplace(child, Parent{relation.From, role}).second) continue;
    if (role == kStatementRole) statements.push_back(child);
  }

  // The names something reads, and the entry point's binding.
  std::set<std::string, std::less<>> read;
  for (const UniversalASTNode& node : document.Nodes) {
    if (textField(node.Fields, kKindField) == kIdentifierKind) read.insert(textField(node.Fields, kNameField));
  }
  if (!document.Origin.EntryPoint.empty()) {
    auto bindings = document.Extensions.find("function_entry_bindings");
    if (bindings != document.Extensions.end() && bindings->second.is_object()) {
      const json::Value* entry = bindings->second.Find(document.Origin.EntryPoint);
      if (entry != nullptr && entry->is_string()) read.insert(entry->text());
    }
  }

  auto uncallable = [&](int64_t id) {
    auto node = nodes.find(id);
    if (node == nodes.end() || textField(node->second->Fields, kKindField) != kFunctionKind) return false;
    std::string name = textField(node->second->Fields, kNameField);
    auto parent = parents.find(id);
    if (name.empty() && parent != parents.end()) {
      auto holder = nodes.find(parent->second.id);
      if (holder != nodes.end() && textField(holder->second->Fields, kKindField) == kAssignKind) {
        name = textField(holder->second->Fields, kNameField);
      }
    }
    if (name.empty()) return parent != parents.end() && parent->second.role == kStatementRole;
    return !read.contains(name);
  };

  // Whether each node lies inside an uncallable function, found by climbing
  // to the nearest node already known; a cycle in a broken tree stops the
  // climb after as many steps as there are nodes.
  enum class State : char { Unknown, Runs, Dead };
  std::unordered_map<int64_t, State> state;
  const std::size_t bound = document.Nodes.size() + document.Relations.size() + 1;
  std::vector<int64_t> chain;
  int64_t count = 0;
  for (int64_t statement : statements) {
    chain.clear();
    State above = State::Runs;
    for (int64_t at = statement; chain.size() < bound;) {
      auto known = state.find(at);
      if (known != state.end()) {
        above = known->second;
        break;
      }
      chain.push_back(at);
      auto parent = parents.find(at);
      if (parent == parents.end()) break;
      at = parent->second.id;
    }
    for (auto node = chain.rbegin(); node != chain.rend(); ++node) {
      if (above == State::Runs && uncallable(*node)) above = State::Dead;
      state[*node] = above;
    }
    if (state[statement] == State::Runs) ++count;
  }
  return count;
}

}  // namespace qm
