/*
 * Gives operands that the syntax tree lacks a named "syntax.child" edge. One pass over the
 * relations indexes the operands of each node and the named edges already present; a walk over the
 * nodes then turns the lower-cased kind into roles and appends an edge for an operand that has a
 * role but no such edge. The index is updated together with the relation list, so it stays true
 * while the list grows. The two query functions scan the relations afresh instead of using the
 * index.
 */
#include "backend/frontend/semantic_repair.h"

#include <string>
#include <unordered_map>
#include <unordered_set>

#include "backend/uast/node_reference.h"

namespace qm {

namespace {

// A missing or non-string kind comes back empty, which matches no entry of the role table, so such
// a node gets no edges. Only ASCII letters are folded.
std::string lowerKind(const UniversalASTNode& node) {
  auto it = node.Fields.find("kind");
  if (it == node.Fields.end() || !it->second.is_string()) return {};
  std::string kind = it->second.text();
  for (char& c : kind) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return kind;
}

// A non-empty "every" takes precedence over the positions. The views point at string literals, so
// they stay valid after the table is returned.
struct RepairRoles {
  std::vector<std::string_view> by_position;  // i-th operand, i-th role
  std::string_view every;                     // every operand, this role
};

RepairRoles repairRoles(std::string_view kind) {
  if (kind == "if" || kind == "while") return {{"condition"}, {}};
  if (kind == "for") return {{"sequence"}, {}};
  if (kind == "call" || kind == "index" || kind == "slice") return {{}, "argument"};
  if (kind == "unary") return {{"value"}, {}};
  if (kind == "assign") return {{"value"}, {}};
  if (kind == "binary") return {{"left", "right"}, {}};
  if (kind == "expression") return {{"expression"}, {}};
  return {};
}

bool namedRole(const JSONMap& attributes) {
  auto it = attributes.find("role");
  return it != attributes.end() && it->second.is_string() && !it->second.text().empty();
}

// The relations of a document indexed once for one repair run: the operands
// of each node, and the named syntax edges (source, target) present, kept
// current as edges are appended.
class RepairIndex {
 public:
  explicit RepairIndex(const UniversalASTDocument& document) {
    for (const UniversalASTRelation& r : document.Relations) {
      if (r.To.Domain != "node") continue;
      std::optional<int64_t> target = parseNodeReferenceID(r.To.ID);
      if (!target) continue;
      if (r.Kind == "data.operand") {
        auto& list = operands_[r.From];
        // The set keeps first occurrences: targets 5, 3, 5 are stored as 5, 3, the same order
        // automaticDataOperands gives.
        if (seen_operand_.insert(key(r.From, *target)).second) list.push_back(*target);
      } else if (r.Kind == "syntax.child" && r.To.ID == std::to_string(*target) && namedRole(r.Attributes)) {
        // The id text must be the plain decimal form of the number, in line with
        // automaticRelationExists, which compares strings.
        named_.insert(key(r.From, *target));
      }
    }
  }
  // The pointer stays good while edges are added, since add touches the set of named pairs alone.
  const std::vector<int64_t>* operands(int64_t from) const {
    auto it = operands_.find(from);
    return it == operands_.end() ? nullptr : &it->second;
  }
  bool named(int64_t from, int64_t to) const { return named_.count(key(from, to)) != 0; }
  void add(int64_t from, int64_t to) { named_.insert(key(from, to)); }

 private:
  static std::pair<int64_t, int64_t> key(int64_t a, int64_t b) { return {a, b}; }
  struct PairHash {
    std::size_t operator()(const std::pair<int64_t, int64_t>& p) const {
      return std::hash<int64_t>()(p.first) * 1000003u ^ std::hash<int64_t>()(p.second);
    }
  };
  std::unordered_map<int64_t, std::vector<int64_t>> operands_;
  std::unordered_set<std::pair<int64_t, int64_t>, PairHash> seen_operand_;
  std::unordered_set<std::pair<int64_t, int64_t>, PairHash> named_;
};

}  // namespace

std::vector<int64_t> automaticDataOperands(const UniversalASTDocument& document, int64_t from) {
  std::vector<int64_t> out;
  std::unordered_set<int64_t> seen;
  for (const UniversalASTRelation& r : document.Relations) {
    if (r.Kind != "data.operand" || r.From != from || r.To.Domain != "node") continue;
    std::optional<int64_t> target = parseNodeReferenceID(r.To.ID);
    if (target && seen.insert(*target).second) out.push_back(*target);
  }
  return out;
}

bool automaticRelationExists(const UniversalASTDocument& document, int64_t from, int64_t to, std::string_view role) {
  const std::string target = std::to_string(to);
  for (const UniversalASTRelation& r : document.Relations) {
    if (r.Kind != "syntax.child" || r.From != from || r.To.Domain != "node" || r.To.ID != target) continue;
    auto it = r.Attributes.find("role");
    if (it == r.Attributes.end() || !it->second.is_string()) continue;
    // Another non-empty role counts too: asking for "left" also finds an edge named "argument".
    if (it->second.text() == role || !it->second.text().empty()) return true;
  }
  return false;
}

JSONMap automaticSyntaxAttributes(std::string_view role, int64_t ordinal) {
  JSONMap attributes;
  attributes["role"] = json::Value::String(std::string(role));
  attributes["ordinal"] = json::Value::Int(ordinal);
  return attributes;
}

void ApplyAutomaticSemanticRepairClosure(UniversalASTDocument* document) {
  if (document == nullptr) return;
  RepairIndex index(*document);
  for (std::size_t i = 0; i < document->Nodes.size(); ++i) {
    // The reference may be held across the appends below because they grow Relations, not Nodes.
    const UniversalASTNode& node = document->Nodes[i];
    const int64_t from = node.ID;
    const std::vector<int64_t>* operands = index.operands(from);
    if (operands == nullptr || operands->empty()) continue;
    const RepairRoles roles = repairRoles(lowerKind(node));
    // Operands beyond the listed roles are passed over: three operands of a "binary" give min(3,
    // 2) = 2, three of a "call" give 3.
    const std::size_t n = roles.every.empty() ? std::min(operands->size(), roles.by_position.size()) : operands->size();
    for (std::size_t k = 0; k < n; ++k) {
      const int64_t operand = (*operands)[k];
      if (index.named(from, operand)) continue;
      const std::string_view role = roles.every.empty() ? roles.by_position[k] : roles.every;
      // Recorded at once, so a second node entry with the same ID does not append the edge again.
      index.add(from, operand);
      // The ordinal counts skipped operands too: if operand 0 is already named, operand 1 still
      // gets ordinal 1.
      document->Relations.push_back(
          {"syntax.child", from, nodeReference(operand), automaticSyntaxAttributes(role, static_cast<int64_t>(k))});
    }
  }
}

}  // namespace qm
