// Role and kind normalisation of semantic events: universal roles, executable
// kinds, syntax roles, incomplete shapes and operation semantics.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "backend/frontend/construct_roles.h"
#include "support/json.h"

namespace qm {
namespace {

using matrixir::CanonicalRoleFact;

// Sets only the role and its ordinal; the other members keep their defaults. The ordinal matters
// for a positional role such as operand in a binary, where 0 is the left side and 1 the right, so
// those rows spell it out.
CanonicalRoleFact R(std::string role, int64_t ordinal = 0) {
  CanonicalRoleFact f;
  f.Role = std::move(role);
  f.Ordinal = ordinal;
  return f;
}

// A role is read together with its kind: value stays value under iteration-free kinds such as
// assign's initializer, but becomes expression under return, and body becomes then under ifstmt
// while it stays body under while.
TEST(ConstructRoles, UniversalRoles) {
  struct Case {
    std::string kind, role;
    int64_t ordinal;
    std::string want;
  };
  // Kinds and roles come in mixed case, and some roles with blanks around them, to pin that both
  // are folded before the lookup. The ordinal decides only for the operand of a binary: 0 gives
  // left, while 1 and -1 both give right. A named side ignores it, so rhs at 0 is still right.
  const std::vector<Case> cases = {
      {"CALL", "  Callee ", 0, "value"},
      {"call", "ELSE", 0, "else"},
      {"call", "Args", 3, "argument"},
      {"binary", "operand", 0, "left"},
      {"binary", "operand", 1, "right"},
      {"binary", "operand", -1, "right"},
      {"binary", "rhs", 0, "right"},
      {"ifstmt", "body", 7, "then"},
      {"if", "else", 0, "else"},
      {"if", "Guard", 0, "condition"},
      {"while", "body", 0, "body"},
      {"while", "block", 0, "body"},
      {"foreach", "range", 0, "sequence"},
      {"iteration", "variable", 0, "binding"},
      {"slice", "step", 0, "argument"},
      {"index", "base", 0, "value"},
      {"comprehension", "items", 0, "argument"},
      {"unary", "child", 0, "value"},
      {"assign", "LHS", 0, "target"},
      {"assign", "initializer", 0, "value"},
      {"return", "value", 0, "expression"},
      {"closure", "params", 0, "parameter"},
      {"lambda", "return", 0, "body"},
      {"expression", "receiver", 0, "expression"},
      {"switch", " Case ", 0, "case"},
  };
  // The label leaves out the ordinal, so the three binary/operand rows print alike and differ only
  // in the values shown.
  for (const Case& c : cases) {
    EXPECT_EQ(universalRelationRoleAt(c.kind, c.role, c.ordinal), c.want) << c.kind << "/" << c.role;
  }
}

TEST(ConstructRoles, ExecutableKindsAndSyntaxRoles) {
  // Several spellings fold into one executable kind, whatever their case. Slice has no kind of its
  // own here and becomes index, just as closure and lambda both become function.
  const std::vector<std::pair<std::string, std::string>> kinds = {
      {"ForEach", "for"}, {"loop", "for"},     {"forstmt", "for"},      {"Iteration", "for"}, {"slice", "index"},
      {"IfStmt", "if"},   {"Lambda", "function"}, {"closure", "function"}, {"WhileStmt", "while"},
      {"repeatstmt", "repeat"}, {"Switch", "switch"},
  };
  for (const auto& [kind, want] : kinds) EXPECT_EQ(executableKindForEvent(kind), want) << kind;

  struct Case {
    std::string kind, role;
    bool want;
  };
  // The kind is matched without regard to case but the role exactly: BLOCK with statement passes,
  // block with Statement does not. Roles are expected in universal form, so if takes then and
  // refuses body. Switch accepts even an unknown role.
  const std::vector<Case> cases = {
      {"BLOCK", "statement", true}, {"block", "Statement", false}, {"switch", "anything", true},
      {"if", "then", true},         {"if", "body", false},         {"for", "binding", true},
      {"iteration", "value", true}, {"iteration", "body", false},  {"call", "callee", true},
      {"parameter", "default", true}, {"function", "value", false}, {"assign", "expression", true},
  };
  for (const Case& c : cases) EXPECT_EQ(executableSyntaxRole(c.kind, c.role), c.want) << c.kind << "/" << c.role;
}

// The result names the first part found missing, or is empty for a complete shape. These names
// need not be universal roles: a loop reports iterable, though its role is sequence.
TEST(ConstructRoles, IncompleteShapes) {
  struct Case {
    const char* name;
    std::string kind;
    std::vector<CanonicalRoleFact> roles;
    std::map<std::string, std::string> fields;
    std::string want;
  };
  // A field can stand in for a role. With name "x" an assign has its target, so value is reported;
  // a blank name does not count, and target is reported before the equally absent value. For a
  // binary, one operand at ordinal 0 fills the left and leaves right missing, while one at ordinal
  // 1 leaves left missing.
  const std::vector<Case> cases = {
      {"assign with a name lacks its value", "assign", {}, {{"name", "x"}}, "value"},
      {"assign with a blank name lacks its target", "assign", {}, {{"name", "  "}}, "target"},
      {"assign complete", "assign", {R("lhs"), R("rhs")}, {}, ""},
      {"expression with a value is complete", "expression", {}, {{"value", "1"}}, ""},
      {"expression with nothing lacks an operand", "expression", {}, {}, "operand"},
      {"if without a test", "IF", {R("body")}, {}, "condition"},
      {"if with a guard", "if", {R("guard")}, {}, ""},
      {"foreach with a collection", "foreach", {R("collection")}, {}, ""},
      {"loop without a sequence", "loop", {R("body")}, {}, "iterable"},
      {"call with a receiver", "call", {R("receiver")}, {}, ""},
      {"call without a callee", "call", {R("args")}, {}, "callee"},
      {"slice without a base", "slice", {R("start")}, {}, "base"},
      {"unary with an operand", "unary", {R("operand")}, {}, ""},
      {"binary with one positional operand", "binary", {R("operand", 0)}, {}, "right"},
      {"binary with two positional operands", "binary", {R("operand", 0), R("operand", 1)}, {}, ""},
      {"binary without a left", "binary", {R("operand", 1)}, {}, "left"},
      {"function never incomplete", "function", {}, {}, ""},
      {"return never incomplete", "return", {}, {}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(incompleteUniversalShape(c.kind, c.roles, c.fields), c.want) << c.name;
}

TEST(ConstructRoles, OperationSemantics) {
  // A known operation id wins over the operator, so this is a remainder despite the "+". An
  // unknown or empty id falls back to the operator, and a known id needs no operator at all.
  SemanticSemantics s = matrixOperationSemantics("numeric.mod.floor", "+");
  EXPECT_EQ(s.Operation, "remainder");
  EXPECT_EQ(s.Dispatch, "builtin");
  EXPECT_EQ(s.EvaluationOrder, "left_to_right");
  EXPECT_EQ(s.Confidence, "exact");
  EXPECT_EQ(matrixOperationSemantics("numeric.unknown", "+").Operation, "add");
  EXPECT_EQ(matrixOperationSemantics("", ">>").Operation, "shift_right");
  EXPECT_EQ(matrixOperationSemantics("numeric.div.floor", "").Operation, "floor_divide");
  // The canonicaliser marks a truncating integer division and a + of texts
  // by their ids; the operator alone would read as binary64 division and
  // numeric addition.
  EXPECT_EQ(matrixOperationSemantics("numeric.div.trunc", "/").Operation, "truncate_divide");
  EXPECT_EQ(matrixOperationSemantics("text.concat", "+").Operation, "concat");
  // Comparing the whole JSON with that of a default value shows that an unrecognised operator also
  // leaves dispatch, evaluation order and confidence unset, not just the operation.
  const std::string empty = *json::Marshal(SemanticSemantics{});
  EXPECT_EQ(*json::Marshal(matrixOperationSemantics("", "**")), empty);
  EXPECT_EQ(*json::Marshal(matrixOperationSemantics("", "")), empty);
}

// A unary operator is no binary one: -x negates (it subtracts nothing).
TEST(ConstructRoles, UnaryOperationSemantics) {
  // Operators with no unary meaning here, "*" and "<", must give an empty operation instead of
  // falling back to their binary one.
  const std::pair<const char*, const char*> cases[] = {
      {"-", "negate"}, {"+", "identity"}, {"!", "logical_not"}, {"*", ""}, {"<", ""}};
  for (const auto& [op, operation] : cases) {
    EXPECT_EQ(matrixOperationSemantics("", op, true).Operation, operation) << op;
  }
  // Without the third argument the operator is read as binary, so a caller holding a unary
  // operator has to pass true.
  EXPECT_EQ(matrixOperationSemantics("", "-").Operation, "subtract");
}

}  // namespace
}  // namespace qm
