/*
 * Turns a parse tree into a flat list of semantic events, one for each non-null node, by a
 * depth-first walk on an explicit stack. An event is opened before its children, so parents
 * precede descendants and an ID equals the event's index. It is completed after its children, when
 * their IDs are known and can be tied to field names and aliases. The structure kind comes only
 * from the field names of the node's production.
 */
#include "matrixir/parse_producer.h"

#include <algorithm>
#include <set>
#include <string_view>

#include "support/format.h"

namespace qm::matrixir {

namespace {

constexpr std::size_t kSemanticAxes = 48;
constexpr std::size_t kSemExpressionAxis = 5;

std::string NormalizeFieldName(std::string_view name) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
  while (!name.empty() && blank(name.front())) name.remove_prefix(1);
  while (!name.empty() && blank(name.back())) name.remove_suffix(1);
  std::string out(name);
  for (char& c : out) {
    // Lower case comes before the prefix test, so " Field_Body " becomes "body". Only ASCII
    // letters change.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  constexpr std::string_view kPrefix = "field_";
  if (std::string_view(out).substr(0, kPrefix.size()) == kPrefix) out.erase(0, kPrefix.size());
  return out;
}

std::string Join(const std::vector<int64_t>& values) {
  std::string out;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) out += ",";
    out += std::to_string(values[i]);
  }
  return out;
}

const char* TF(bool b) { return b ? "true" : "false"; }

// The semantic vector of every parse-node event; copies share its storage.
const Vector& ExpressionAxis() {
  static const Vector* axis = [] {
    // Built once on first use and never deleted, so the reference stays valid even during program
    // exit.
    std::vector<double> v(kSemanticAxes, 0.0);
    v[kSemExpressionAxis] = 1.0;
    return new Vector(std::move(v));
  }();
  return *axis;
}

const std::vector<FieldMapEntry>* FieldRows(const RealTables& tables, int64_t production) {
  auto it = tables.FieldMapByProduction.find(production);
  return it == tables.FieldMapByProduction.end() ? nullptr : &it->second;
}

}  // namespace

const std::vector<ProducerClass>& producerClasses() {
  static const std::vector<ProducerClass> classes = [] {
    std::vector<ProducerClass> c = {
        {"container", "CONTAINER", {"element", "value"}},
        {"iteration", "ITERATION", {"iterable", "body"}},
        {"closure", "CLOSURE_FUNCTION_VALUE", {"parameters", "body"}},
        {"index_slice", "INDEX_SLICE", {"base"}},
    };
    // Fills the list up to 33 classes, starting at 5 after the four above. The number is padded to
    // three digits, giving "producer_005" and "producer_033"; the min keeps the unsigned
    // subtraction from wrapping for longer numbers.
    for (std::size_t n = c.size() + 1; n <= 33; ++n) {
      c.push_back({Sprintf("producer_%s", std::string(3 - std::min<std::size_t>(3, std::to_string(n).size()), '0') +
                                              std::to_string(n)),
                   "MATRIX_PROFILE",
                   {"node", "fields", "children", "relations"}});
    }
    return c;
  }();
  return classes;
}

std::string productionStructure(const RealTables& tables, const ParseNode& node) {
  std::set<std::string> names;
  if (const auto* rows = FieldRows(tables, node.ProductionID)) {
    for (const FieldMapEntry& f : *rows) {
      // Names are normalised before they enter the set, so the lists below must be written in
      // lower case and without the "field_" prefix.
      if (!f.FieldName.empty()) names.insert(NormalizeFieldName(f.FieldName));
    }
  }
  auto any = [&names](std::initializer_list<std::string_view> list) {
    return std::any_of(list.begin(), list.end(), [&names](std::string_view n) { return names.count(std::string(n)) > 0; });
  };
  // The first matching rule wins, so the order of the tests is part of the result. Fields
  // "target", "arguments" and "value" give CallExpr, although "target" and "value" alone would
  // give AssignStmt. A node whose production has no known names falls through to OperationExpr.
  if (any({"condition", "test", "predicate"}) && any({"consequence", "then", "body"})) {
    // A condition with a body and no branch is a loop.
    if (any({"body"}) && !any({"consequence", "then", "alternative", "else"})) return "LoopStmt";
    return "IfStmt";
  }
  if (any({"callee", "function", "target"}) && any({"arguments", "args", "parameters"})) return "CallExpr";
  if (any({"left", "lhs", "operator"}) && any({"right", "rhs"})) return "BinaryExpr";
  if (any({"base", "object", "value"}) && any({"index", "indices"})) return "IndexExpr";
  if (any({"base", "object", "value"}) && any({"start", "end", "step"})) return "SliceExpr";
  if (any({"parameters", "params"}) && any({"body", "block"})) return "FunctionExpr";
  if (any({"iterable", "sequence", "source"}) && any({"body", "block"})) return "ForEachStmt";
  if (any({"name", "binding", "target"}) && any({"value", "initializer", "expression"})) return "AssignStmt";
  if (any({"module", "path", "import"})) return "ModuleDecl";
  return "OperationExpr";
}

std::vector<CanonicalSemanticEvent> GenericProducerEngine::ProduceParseNode(const std::string& language,
                                                                            const RealTables& tables,
                                                                            const ParseNode* root) const {
  std::vector<CanonicalSemanticEvent> events;
  if (root == nullptr) return events;

  struct Frame {
    const ParseNode* node;
    std::size_t event;
    std::size_t next_child;
  };
  // Appends the event and returns a frame that refers to it by index, because a reference or
  // pointer into events could dangle once the vector grows.
  auto open = [&](const ParseNode* n, int64_t parent) {
    CanonicalSemanticEvent e;
    e.ID = static_cast<int64_t>(events.size());
    e.Action = "parse_node";
    e.Semantic = ExpressionAxis();
    e.StructureKind = productionStructure(tables, *n);
    e.SourceOffset = n->Start;
    e.Fields["symbol_id"] = std::to_string(n->SymbolID);
    e.Fields["production_id"] = std::to_string(n->ProductionID);
    // Counts the child slots, including null ones that get no event.
    e.Fields["child_count"] = std::to_string(n->Children.size());
    e.ParentID = parent;
    e.LanguageFacts["language"] = language;
    auto sym = tables.Symbols.find(n->SymbolID);
    if (sym != tables.Symbols.end()) {
      e.LanguageFacts["symbol_name"] = sym->second.Name;
      e.LanguageFacts["symbol_kind"] = sym->second.Kind;
      e.LanguageFacts["visible"] = TF(sym->second.Visible);
      e.LanguageFacts["named"] = TF(sym->second.Named);
      e.LanguageFacts["supertype"] = TF(sym->second.Supertype);
    }
    // Depends on StructureKind, so it must come after that is set.
    e.FactFamily = ParsedFamilyForStructure(e.StructureKind);
    events.push_back(std::move(e));
    return Frame{n, events.size() - 1, 0};
  };
  // The child fact of an ordinal gives the child's event id.
  auto child_at = [&events](std::size_t owner, int64_t ordinal, int64_t& child) {
    for (const CanonicalRoleFact& r : events[owner].Roles) {
      if (r.Ordinal == ordinal) {
        child = r.ChildNodeID;
        return true;
      }
    }
    return false;
  };
  // Needs the "child" facts of the node to be in Roles already, since child_at finds event IDs
  // through them. It must therefore run once all children are finished.
  auto close = [&](const Frame& f) {
    const ParseNode& n = *f.node;
    const int64_t id = static_cast<int64_t>(f.event);
    const int64_t count = static_cast<int64_t>(n.Children.size());
    const auto* rows = FieldRows(tables, n.ProductionID);
    for (const auto& [field, indexes] : n.FieldChildren) {
      std::string name;
      if (rows != nullptr) {
        for (const FieldMapEntry& r : *rows) {
          if (r.FieldID == field && !r.FieldName.empty()) {
            name = r.FieldName;
            break;
          }
        }
      }
      // Without a name in the table, the number serves: field 7 becomes "field_7".
      if (name.empty()) name = "field_" + std::to_string(field);
      // The text keeps the indexes as listed, so {0, 2} gives "0,2", even where the loop below
      // finds no child for one of them.
      if (!indexes.empty()) events[f.event].Fields[name] = Join(indexes);
      for (int64_t index : indexes) {
        // An index outside the children, or one whose child is null, adds no role.
        if (index < 0 || index >= count) continue;
        int64_t child = 0;
        if (child_at(f.event, index, child)) events[f.event].Roles.push_back({id, child, index, name});
      }
    }
    auto aliases = tables.Aliases.find(n.ProductionID);
    if (aliases != tables.Aliases.end()) {
      for (const AliasSequenceEntry& a : aliases->second) {
        // Alias symbol 0 means that the child has no alias in this position.
        if (a.ChildIndex < 0 || a.ChildIndex >= count || a.AliasSymbolID == 0) continue;
        int64_t child = 0;
        if (!child_at(f.event, a.ChildIndex, child)) continue;
        std::string role = a.AliasSymbolName.empty() ? "alias" : "alias:" + a.AliasSymbolName;
        events[f.event].Roles.push_back({id, child, a.ChildIndex, std::move(role)});
      }
    }
  };

  std::vector<Frame> stack;
  // The root has no parent event, which is marked by -1.
  stack.push_back(open(root, -1));
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.next_child < top.node->Children.size()) {
      const ParseNode* child = top.node->Children[top.next_child].get();
      // Advanced before the null test, so a null child still uses up its ordinal: children A,
      // null, B get ordinals 0 and 2.
      ++top.next_child;
      if (child == nullptr) continue;
      // Read before the push, which may move the stack's storage and leave top dangling.
      const int64_t parent = static_cast<int64_t>(top.event);
      stack.push_back(open(child, parent));
      continue;
    }
    // Copied because pop_back destroys the frame that top refers to.
    Frame done = top;
    stack.pop_back();
    close(done);
    if (!stack.empty()) {
      Frame& parent = stack.back();
      const int64_t child_id = static_cast<int64_t>(done.event);
      events[parent.event].ChildIDs.push_back(child_id);
      // next_child already points past this child, hence the - 1. Children report here in order as
      // they finish, so the parent's ChildIDs follow source order; with root 0, first child 1, its
      // child 2 and second child 3, the root gets 1 and 3.
      events[parent.event].Roles.push_back(
          {static_cast<int64_t>(parent.event), child_id, static_cast<int64_t>(parent.next_child - 1), "child"});
    }
  }
  return events;
}

}  // namespace qm::matrixir
