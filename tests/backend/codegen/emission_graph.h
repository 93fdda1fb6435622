// Execution graphs assembled node by node for the generator tests, without
// the document checks of the graph build: the generator reads only the
// indexed view. Nodes are numbered from 1 in creation order; a node's
// structural kind defaults to the one its semantic kind has on the direct
// path.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "backend/exec/execution_graph.h"
#include "backend/model/document.h"

namespace qm::testgen {

// Builds a graph from the leaves up: Node creates an entry and returns its ID, Child and Rel
// connect entries by ID, and the shorthands combine these into common expressions and statements.
// Operands and bodies are passed as IDs, so they are created before the node that holds them.
// Program comes last because it sets the root, after which graph() gives the view to read. IDs are
// not checked when linking, so pass only those returned by this same object.
class EmissionGraph {
 public:
  using Op = std::function<void(universalOperationRecord&)>;

  // The graph points at the member document, so changes made through doc() are visible through
  // graph() as well.
  EmissionGraph() { g_.document = &doc_; }
  // A copied graph would still point at the document and nodes of the object it was copied from,
  // so copying is disabled. Declaring these also keeps the compiler from supplying a move.
  EmissionGraph(const EmissionGraph&) = delete;
  EmissionGraph& operator=(const EmissionGraph&) = delete;

  // A node of semantic kind `kind`.
  int64_t Node(const std::string& kind, const std::string& name = "", const Op& op = {},
               const std::string& structural = "") {
    const int64_t id = next_++;
    storage_.push_back(UniversalASTNode{});
    storage_.back().ID = id;
    // An explicit structural kind wins; an empty one is looked up from the semantic kind.
    storage_.back().StructuralKind = structural.empty() ? defaultStructural(kind) : structural;
    g_.nodes[id] = &storage_.back();
    universalDecodedCommon c;
    c.Kind = kind;
    c.ID = id;
    c.Name = name;
    // The callback sees only the operation record. Other decoded fields, such as the type, are set
    // afterwards through Common().
    if (op) op(c.Operation);
    g_.common[id] = c;
    g_.order.push_back(id);
    return id;
  }
  // Use an ID that Node returned: the lookup creates an entry for an unknown one, and that entry
  // would have no node and no place in the order.
  universalDecodedCommon& Common(int64_t id) { return g_.common[id]; }

  // A child in `role`; the ordinal defaults to the count of the parent's
  // children in that role.
  void Child(int64_t parent, const std::string& role, int64_t child, std::optional<int64_t> ordinal = std::nullopt,
             const std::string& name = "", bool missing = false) {
    auto& list = g_.children[parent][role];
    // The default is the current list size, so a third argument gets ordinal 2. An explicit
    // ordinal is stored as given and does not move the entry: after a first child with ordinal 5,
    // the next default is 1.
    const int64_t ord = ordinal ? *ordinal : static_cast<int64_t>(list.size());
    list.push_back(universalChild{child, universalChildRecord{role, ord, name, missing}});
  }
  void Rel(int64_t from, const std::string& kind, int64_t to, const std::string& domain = "node") {
    // References hold their target as text, so node 7 is stored as "7".
    g_.relations[from][kind].push_back(UniversalASTReference{domain, std::to_string(to)});
  }

  // Takes the reference text directly, for targets that are not numbered nodes.
  void RelText(int64_t from, const std::string& kind, const std::string& domain, const std::string& id) {
    g_.relations[from][kind].push_back(UniversalASTReference{domain, id});
  }

  // Shorthands.
  int64_t Id(const std::string& name) { return Node("identifier", name); }
  int64_t Lit(const std::string& kind, const std::string& text) {
    return Node("literal", "", [&](universalOperationRecord& o) {
      o.LiteralKind = kind;
      o.Text = text;
    });
  }
  int64_t Num(const std::string& text) { return Lit("number", text); }
  // Adds the surrounding quotes but escapes nothing, so a quote or backslash inside the text must
  // already be written as the literal needs it.
  int64_t Str(const std::string& text) { return Lit("string", "\"" + text + "\""); }
  int64_t Bin(const std::string& op, int64_t l, int64_t r) {
    int64_t id = Node("binary", "", [&](universalOperationRecord& o) { o.Operator = op; });
    Child(id, "left", l);
    Child(id, "right", r);
    // Both operands are recorded twice, as ordered children and as data relations, so code that
    // follows either link finds them. Unary records only the child.
    Rel(id, "data.operand", l);
    Rel(id, "data.operand", r);
    return id;
  }
  int64_t Unary(const std::string& op, int64_t operand) {
    int64_t id = Node("unary", "", [&](universalOperationRecord& o) { o.Operator = op; });
    Child(id, "value", operand);
    return id;
  }
  int64_t CallOf(int64_t callee, const std::vector<int64_t>& args) {
    int64_t id = Node("call");
    Child(id, "callee", callee);
    Rel(id, "call.calls", callee);
    for (int64_t a : args) Child(id, "argument", a);
    return id;
  }
  // Creates a new identifier node for every call, even for a repeated name. On an empty graph,
  // Call("f", {Num("1")}) numbers the argument 1, the identifier 2 and the call 3.
  int64_t Call(const std::string& name, const std::vector<int64_t>& args) { return CallOf(Id(name), args); }
  int64_t Assign(const std::string& name, int64_t value) {
    // The assigned name is kept on the node itself; only the value becomes a child.
    int64_t id = Node("assign", name);
    Child(id, "value", value);
    return id;
  }
  int64_t Expr(int64_t e) {
    int64_t id = Node("expression");
    Child(id, "expression", e);
    return id;
  }
  int64_t Return(std::optional<int64_t> value = std::nullopt) {
    int64_t id = Node("return");
    if (value) Child(id, "expression", *value);
    return id;
  }
  int64_t Block(const std::vector<int64_t>& statements) {
    int64_t id = Node("block");
    for (int64_t s : statements) Child(id, "statement", s);
    return id;
  }
  int64_t If(int64_t condition, int64_t then, std::optional<int64_t> otherwise = std::nullopt) {
    int64_t id = Node("if");
    Child(id, "condition", condition);
    Child(id, "then", then);
    Rel(id, "control.true", then);
    // Without an else branch, neither the child nor the control.false relation exists.
    if (otherwise) {
      Child(id, "else", *otherwise);
      Rel(id, "control.false", *otherwise);
    }
    return id;
  }
  int64_t While(int64_t condition, int64_t body) {
    int64_t id = Node("while");
    Child(id, "condition", condition);
    Child(id, "body", body);
    return id;
  }
  int64_t For(const std::string& var, int64_t sequence, int64_t body) {
    int64_t id = Node("for", var);
    Child(id, "sequence", sequence);
    Child(id, "body", body);
    return id;
  }
  int64_t Function(const std::string& name, const std::vector<std::string>& params, int64_t body) {
    int64_t id = Node("function", name);
    // Parameter nodes are created after the function node, so they have higher IDs than it: with a
    // body numbered 3, the function is 4 and its parameters start at 5.
    for (const std::string& p : params) Child(id, "parameter", Node("parameter", p));
    Child(id, "body", body);
    return id;
  }
  // The program root: a block of the given statements.
  int64_t Program(const std::vector<int64_t>& statements) {
    int64_t id = Block(statements);
    // This is the only place that sets the root, so a graph built without Program has none chosen,
    // and a second call replaces the first.
    g_.root = id;
    return id;
  }

  UniversalASTDocument& doc() { return doc_; }
  const uastExecutionGraph& graph() const { return g_; }

 private:
  static std::string defaultStructural(const std::string& kind) {
    // Built once and searched from the front. Both "while" and "repeat" map to LoopStmt, whereas
    // "for" has a kind of its own.
    static const std::vector<std::pair<std::string, std::string>> kDirect = {{"identifier", "SymbolRef"},
                                                                             {"literal", "LiteralExpr"},
                                                                             {"call", "CallExpr"},
                                                                             {"assign", "AssignStmt"},
                                                                             {"if", "IfStmt"},
                                                                             {"while", "LoopStmt"},
                                                                             {"repeat", "LoopStmt"},
                                                                             {"for", "ForEachStmt"},
                                                                             {"return", "ReturnStmt"},
                                                                             {"break", "BreakStmt"},
                                                                             {"continue", "ContinueStmt"},
                                                                             {"block", "Scope"},
                                                                             {"index", "IndexExpr"},
                                                                             {"function", "ClosureExpr"},
                                                                             {"parameter", "ParameterDecl"},
                                                                             {"member", "MemberAccessExpr"}};
    for (const auto& [k, s] : kDirect) {
      if (k == kind) return s;
    }
    // Kinds outside the table end here, among them "binary", "unary" and "expression".
    return "OperationExpr";
  }

  UniversalASTDocument doc_;
  // A deque keeps its elements in place when more are appended, which the node pointers held by
  // the graph depend on; a vector could move them as it grows.
  std::deque<UniversalASTNode> storage_;
  uastExecutionGraph g_;
  int64_t next_ = 1;
};

}  // namespace qm::testgen
