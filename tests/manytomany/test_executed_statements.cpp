// The statements a program can run, counted on small hand-built documents:
// what a function nothing calls hides, and what the entry point's binding,
// a read of the name or a place as a value makes callable again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "manytomany/executed_statements.h"

namespace qm {
namespace {

// A document written as nodes "id kind [name]" and syntax children
// "parent role child".
struct Shape {
  struct Node {
    int64_t id;
    const char* kind;
    const char* name;
  };
  struct Child {
    int64_t parent;
    const char* role;
    int64_t child;
  };
  std::vector<Node> nodes;
  std::vector<Child> children;
  const char* entry_binding = "";
};

UniversalASTDocument Build(const Shape& shape) {
  UniversalASTDocument doc;
  for (const Shape::Node& n : shape.nodes) {
    UniversalASTNode node;
    node.ID = n.id;
    node.Fields["kind"] = json::Value::String(n.kind);
    if (n.name[0] != '\0') node.Fields["name"] = json::Value::String(n.name);
    doc.Nodes.push_back(std::move(node));
  }
  for (const Shape::Child& c : shape.children) {
    UniversalASTRelation relation;
    relation.Kind = "syntax.child";
    relation.From = c.parent;
    relation.To = UniversalASTReference{"node", std::to_string(c.child)};
    relation.Attributes["role"] = json::Value::String(c.role);
    doc.Relations.push_back(std::move(relation));
  }
  doc.Origin.EntryPoint = "main";
  if (shape.entry_binding[0] != '\0') {
    doc.Extensions["function_entry_bindings"] =
        json::Value::Object({{"main", json::Value::String(shape.entry_binding)}});
  }
  return doc;
}

// root 0 holds `f <- function() { s1; s2 }` (assign 1, function 2, body 3,
// statements 4 and 5) and one more statement 6; `call` is what node 6 is.
Shape FunctionAndStatement(const char* function_name, const char* assign_name, Shape::Node last) {
  return Shape{{{0, "block", ""},
                {1, "assign", assign_name},
                {2, "function", function_name},
                {3, "block", ""},
                {4, "call", ""},
                {5, "return", ""},
                last},
               {{0, "statement", 1}, {1, "value", 2}, {2, "body", 3}, {3, "statement", 4}, {3, "statement", 5},
                {0, "statement", 6}}};
}

TEST(ExecutedStatements, FunctionBodiesCountOnlyWhenSomethingCanCallThem) {
  struct Case {
    const char* what;
    Shape shape;
    int64_t want;
  };
  Shape entry = FunctionAndStatement("", "native_function_0", {6, "literal", ""});
  entry.entry_binding = "native_function_0";
  Shape unnamed{{{0, "block", ""}, {2, "function", ""}, {3, "block", ""}, {4, "call", ""}, {5, "call", ""}},
                {{0, "statement", 2}, {2, "body", 3}, {3, "statement", 4}, {3, "statement", 5}}};
  Shape argument{{{0, "block", ""}, {1, "call", ""}, {2, "function", ""}, {3, "block", ""}, {4, "call", ""}},
                 {{0, "statement", 1}, {1, "argument", 2}, {2, "body", 3}, {3, "statement", 4}}};
  // An uncalled function holding a called one: both bodies are out of reach.
  Shape nested{{{0, "block", ""},
                {1, "assign", "outer"},
                {2, "function", ""},
                {3, "block", ""},
                {4, "assign", "inner"},
                {5, "function", ""},
                {6, "block", ""},
                {7, "call", ""},
                {8, "call", ""},
                {9, "identifier", "inner"}},
               {{0, "statement", 1},
                {1, "value", 2},
                {2, "body", 3},
                {3, "statement", 4},
                {4, "value", 5},
                {5, "body", 6},
                {6, "statement", 7},
                {3, "statement", 8},
                {8, "callee", 9}}};
  const std::vector<Case> cases = {
      {"called by name", FunctionAndStatement("f", "f", {6, "identifier", "f"}), 4},
      {"named by its assignment only, and called", FunctionAndStatement("", "f", {6, "identifier", "f"}), 4},
      {"never read", FunctionAndStatement("f", "f", {6, "literal", ""}), 2},
      {"read under another name", FunctionAndStatement("f", "f", {6, "identifier", "g"}), 2},
      {"the entry point's binding", entry, 4},
      {"entry binding of another function", [] {
         Shape s = FunctionAndStatement("", "native_function_1", {6, "literal", ""});
         s.entry_binding = "native_function_0";
         return s;
       }(), 2},
      {"unnamed, in statement position", unnamed, 0},
      {"unnamed, an argument", argument, 2},
      {"inside a function nothing calls", nested, 1},
      {"empty document", Shape{}, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ExecutedStatementCount(Build(c.shape)), c.want) << c.what;
  }
}

TEST(ExecutedStatements, BrokenTreesEndTheCount) {
  // A cycle in the parent chain, a child id that is no number, a child with
  // two parents (the first one holds): the count ends, each statement once.
  Shape cycle{{{0, "block", ""}, {1, "block", ""}, {2, "call", ""}},
              {{0, "statement", 1}, {1, "statement", 0}, {1, "statement", 2}}};
  EXPECT_EQ(ExecutedStatementCount(Build(cycle)), 3);

  UniversalASTDocument odd = Build(Shape{{{0, "block", ""}, {1, "call", ""}}, {{0, "statement", 1}, {0, "statement", 1}}});
  UniversalASTRelation bad;
  bad.Kind = "syntax.child";
  bad.From = 0;
  bad.To = UniversalASTReference{"node", "x1"};
  bad.Attributes["role"] = json::Value::String("statement");
  odd.Relations.push_back(bad);
  EXPECT_EQ(ExecutedStatementCount(odd), 1);
}

// A deep chain of nested blocks is counted without recursion.
TEST(ExecutedStatements, DeepNesting) {
  Shape deep;
  constexpr int64_t kDepth = 20000;
  for (int64_t i = 0; i <= kDepth; ++i) deep.nodes.push_back({i, "block", ""});
  for (int64_t i = 0; i < kDepth; ++i) deep.children.push_back({i, "statement", i + 1});
  EXPECT_EQ(ExecutedStatementCount(Build(deep)), kDepth);
}

}  // namespace
}  // namespace qm
