// Execution graphs assembled node by node, without the document checks of
// the graph build: the writers only read the indexed view. The graph's
// document is a stub that carries the language profile (the function flow
// reads it). Nodes are numbered from 1 in creation order; the first node is
// the root unless another is named. Used by the generation tests and the
// benchmarks that time the writers alone.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "backend/exec/execution_graph.h"

namespace qm::testgen {

class Graph {
 public:
  explicit Graph(const std::string& language = "go") {
    doc_.LanguageProfile = language;
    g_.document = &doc_;
  }

  // A node of semantic kind `kind` (structural kind "OperationExpr" unless
  // given).
  int64_t Node(const std::string& kind, const std::string& name = "",
               const std::function<void(universalDecodedCommon&)>& fill = {},
               const std::string& structural = "OperationExpr") {
    const int64_t id = next_++;
    storage_.push_back(UniversalASTNode{});
    storage_.back().ID = id;
    storage_.back().StructuralKind = structural;
    g_.nodes[id] = &storage_.back();
    universalDecodedCommon c;
    c.Kind = kind;
    c.ID = id;
    c.Name = name;
    if (fill) fill(c);
    g_.common[id] = c;
    g_.order.push_back(id);
    if (g_.root < 0) g_.root = id;
    return id;
  }
  // The next ordinal of the role unless given.
  void Child(int64_t parent, const std::string& role, int64_t child, int64_t ordinal = -1,
             const std::string& name = "", bool missing = false) {
    auto& list = g_.children[parent][role];
    if (ordinal < 0) ordinal = static_cast<int64_t>(list.size());
    list.push_back(universalChild{child, universalChildRecord{role, ordinal, name, missing}});
  }
  void Relation(int64_t from, const std::string& kind, int64_t to) {
    g_.relations[from][kind].push_back(UniversalASTReference{"node", std::to_string(to)});
  }
  void Root(int64_t id) { g_.root = id; }

  // Shorthands.
  int64_t Id(const std::string& name) { return Node("identifier", name, {}, "SymbolRef"); }
  int64_t Lit(const std::string& kind, const std::string& text) {
    return Node(
        "literal", "",
        [&](universalDecodedCommon& c) {
          c.Operation.LiteralKind = kind;
          c.Operation.Text = text;
        },
        "LiteralExpr");
  }
  int64_t Num(const std::string& text) { return Lit("number", text); }
  int64_t Bin(const std::string& op, int64_t l, int64_t r) {
    const int64_t id = Node("binary", "", [&](universalDecodedCommon& c) { c.Operation.Operator = op; });
    Child(id, "left", l);
    Child(id, "right", r);
    Relation(id, "data.operand", l);
    Relation(id, "data.operand", r);
    return id;
  }
  int64_t Unary(const std::string& op, int64_t v) {
    const int64_t id = Node("unary", "", [&](universalDecodedCommon& c) { c.Operation.Operator = op; });
    Child(id, "value", v);
    return id;
  }
  // A call of `callee` (a node) with arguments; names give named arguments,
  // `missing` marks empty slots.
  int64_t Call(int64_t callee, const std::vector<int64_t>& args, const std::vector<std::string>& names = {},
               const std::vector<bool>& missing = {}) {
    const int64_t id = Node("call", "", {}, "CallExpr");
    Child(id, "value", callee);
    Relation(id, "call.calls", callee);
    for (std::size_t i = 0; i < args.size(); ++i) {
      Child(id, "argument", args[i], static_cast<int64_t>(i), i < names.size() ? names[i] : "",
            i < missing.size() && missing[i]);
    }
    return id;
  }
  int64_t CallNamed(const std::string& callee, const std::vector<int64_t>& args) { return Call(Id(callee), args); }
  int64_t Assign(const std::string& name, int64_t value) {
    const int64_t id = Node("assign", name, {}, "AssignStmt");
    Child(id, "expression", value);
    return id;
  }
  int64_t Return(int64_t value = -1) {
    const int64_t id = Node("return", "", {}, "ReturnStmt");
    if (value >= 0) Child(id, "expression", value);
    return id;
  }
  int64_t ExprStmt(int64_t value) {
    const int64_t id = Node("expression", "", {}, "ExprStmt");
    Child(id, "expression", value);
    return id;
  }
  int64_t If(int64_t condition, int64_t then, int64_t otherwise = -1) {
    const int64_t id = Node("if", "", {}, "IfStmt");
    Child(id, "condition", condition);
    Child(id, "then", then);
    Relation(id, "control.true", then);
    if (otherwise >= 0) {
      Child(id, "else", otherwise);
      Relation(id, "control.false", otherwise);
    }
    return id;
  }
  int64_t Block(const std::vector<int64_t>& statements) {
    const int64_t id = Node("block", "", {}, "Scope");
    for (int64_t s : statements) Child(id, "statement", s);
    return id;
  }
  int64_t Param(const std::string& name, int64_t fallback = -1, const std::string& mode = "") {
    const int64_t id = Node(
        "parameter", name, [&](universalDecodedCommon& c) { c.Operation.ParameterMode = mode; }, "ParameterDecl");
    if (fallback >= 0) Child(id, "default", fallback);
    return id;
  }
  // A function node with parameters and a body; `result` is the kind of
  // its result type ("" for none).
  int64_t Function(const std::vector<int64_t>& params, int64_t body, const std::string& result = "double",
                   const std::string& name = "") {
    const int64_t id = Node(
        "function", name,
        [&](universalDecodedCommon& c) {
          c.Type.Kind = "function";
          if (!result.empty()) {
            c.Type.Result = std::make_shared<SemanticType>();
            c.Type.Result->Kind = result;
          }
        },
        "FunctionDecl");
    for (int64_t p : params) Child(id, "parameter", p);
    if (body >= 0) Child(id, "body", body);
    return id;
  }

  Graph(const Graph&) = delete;
  Graph& operator=(const Graph&) = delete;

  uastExecutionGraph& g() { return g_; }
  const uastExecutionGraph& graph() const { return g_; }
  universalDecodedCommon& decoded(int64_t id) { return g_.common.at(id); }

 private:
  UniversalASTDocument doc_;
  std::deque<UniversalASTNode> storage_;
  uastExecutionGraph g_;
  int64_t next_ = 1;
};

}  // namespace qm::testgen
