/*
 * Folds the many spellings of construct kinds and child roles into one small vocabulary, using
 * fixed tables of string literals. The role fold is the base: the check for a missing child runs
 * each role fact through it before comparing, while the test for executable roles compares the
 * role exactly as given. Kinds are lower-cased on entry, so the tables hold lower-case words. The
 * operation lookup stands apart and turns an operation id or operator symbol into a semantics
 * record.
 */
#include "backend/frontend/construct_roles.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <unordered_map>

#include "support/unicode.h"

namespace qm {

namespace {

bool among(std::string_view value, std::initializer_list<std::string_view> list) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

bool blank(const std::map<std::string, std::string>& fields, const char* name) {
  auto it = fields.find(name);
  return it == fields.end() || unicode::TrimSpace(it->second).empty();
}

// One rule of the role table: the kinds it applies to, the raw roles it
// folds and the universal role they become.
struct RoleRule {
  std::initializer_list<std::string_view> kinds;
  std::initializer_list<std::string_view> roles;
  std::string_view universal;
};

// The first row whose kinds and roles both match wins. No raw role stands in two rows for one
// kind, so the row order does not matter until a new row repeats one. Folding twice gives what
// folding once does: "call" with "callee" gives "value", and "value" has no "call" row to fold it
// further.
const std::array<RoleRule, 20> kRoleRules = {{
    {{"if", "ifstmt"}, {"value", "expression", "test", "predicate", "guard"}, "condition"},
    {{"if", "ifstmt"}, {"body", "block"}, "then"},
    {{"while", "whilestmt"}, {"value", "expression", "test", "predicate", "guard"}, "condition"},
    {{"while", "whilestmt"}, {"block"}, "body"},
    {{"for", "loop", "foreach", "iteration"}, {"iterable", "source", "value", "collection", "range"}, "sequence"},
    {{"for", "loop", "foreach", "iteration"}, {"item", "element", "variable", "target"}, "binding"},
    {{"call"}, {"function", "target", "callee", "receiver"}, "value"},
    {{"call"}, {"args", "arguments"}, "argument"},
    {{"index", "slice"}, {"base"}, "value"},
    {{"index", "slice"}, {"index", "start", "end", "step"}, "argument"},
    {{"tuple", "aggregate", "comprehension"}, {"elements", "items", "element", "value"}, "argument"},
    {{"unary"}, {"operand", "argument", "expression", "child"}, "value"},
    {{"assign"}, {"left", "lhs", "binding", "identifier", "name", "variable"}, "target"},
    {{"assign"}, {"right", "rhs", "initializer"}, "value"},
    {{"binary"}, {"left", "lhs", "first"}, "left"},
    {{"binary"}, {"right", "rhs", "second"}, "right"},
    {{"return"}, {"value"}, "expression"},
    {{"lambda", "closure", "function"}, {"params", "parameters"}, "parameter"},
    {{"lambda", "closure", "function"}, {"return", "value"}, "body"},
    {{"expression"}, {"value", "operand", "base", "receiver", "object", "argument", "child", "item"}, "expression"},
}};

bool hasRole(std::string_view kind, const std::vector<matrixir::CanonicalRoleFact>& roles,
             std::initializer_list<std::string_view> names) {
  for (const matrixir::CanonicalRoleFact& fact : roles) {
    // The names are compared with the folded role, so "test" on an "if" is seen here as
    // "condition", and asking for "test" would never match.
    if (among(universalRelationRoleAt(kind, fact.Role, fact.Ordinal), names)) return true;
  }
  return false;
}

}  // namespace

std::string universalRelationRoleAt(std::string_view kind, std::string_view role, int64_t ordinal) {
  const std::string k = unicode::ToLower(kind);
  std::string r = unicode::ToLower(unicode::TrimSpace(role));
  // Positional roles are settled before the table, since the word alone cannot tell the two sides
  // apart: "operand" at ordinal 0 gives "left", at 1 "right", and at 2 "right" again. "lhs" and
  // "rhs" go on to the table, which ignores the ordinal.
  if (k == "binary" && among(r, {"operand", "value", "argument", "child"})) return ordinal == 0 ? "left" : "right";
  for (const RoleRule& rule : kRoleRules) {
    if (among(k, rule.kinds) && among(r, rule.roles)) return std::string(rule.universal);
  }
  return r;
}

// The result is not folded again, so each synonym must map straight to its final word. Unknown
// kinds come back lower-cased but untrimmed.
std::string executableKindForEvent(std::string_view kind) {
  std::string k = unicode::ToLower(kind);
  if (among(k, {"loop", "foreach", "forstmt", "iteration"})) return "for";
  if (k == "slice") return "index";
  if (k == "ifstmt") return "if";
  if (k == "lambda" || k == "closure") return "function";
  if (k == "whilestmt") return "while";
  if (k == "repeatstmt") return "repeat";
  return k;
}

// Synonyms of the kind are not folded here, so "loop", "slice" and "lambda" have no row and accept
// every role, unlike "for", "index" and "function". "iteration" has its own row: asked about
// "body" it says no, but folded to "for" by `executableKindForEvent` it says yes.
bool executableSyntaxRole(std::string_view kind, std::string_view role) {
  const std::string k = unicode::ToLower(kind);
  if (k == "if" || k == "ifstmt") return among(role, {"condition", "then", "else"});
  if (k == "for") return among(role, {"sequence", "body", "binding"});
  if (k == "while" || k == "whilestmt") return among(role, {"condition", "body"});
  if (k == "call") return among(role, {"value", "callee", "argument"});
  if (k == "index") return among(role, {"value", "argument"});
  if (k == "block") return role == "statement";
  if (k == "assign") return among(role, {"expression", "value", "target"});
  if (k == "binary") return among(role, {"left", "right"});
  if (k == "unary" || k == "iteration") return among(role, {"value", "operand"});
  if (k == "return") return role == "expression";
  if (k == "function") return among(role, {"parameter", "body"});
  if (k == "parameter") return role == "default";
  if (k == "expression") return role == "expression";
  return true;
}

std::string incompleteUniversalShape(std::string_view kind, const std::vector<matrixir::CanonicalRoleFact>& roles,
                                     const std::map<std::string, std::string>& fields) {
  const std::string k = unicode::ToLower(kind);
  auto has = [&](std::initializer_list<std::string_view> names) { return hasRole(kind, roles, names); };
  if (k == "if" || k == "ifstmt" || k == "while" || k == "whilestmt") return has({"condition"}) ? "" : "condition";
  if (among(k, {"for", "loop", "foreach", "iteration"})) {
    return has({"sequence", "iterable", "source", "value"}) ? "" : "iterable";
  }
  if (k == "call") return has({"value", "callee", "function", "target"}) ? "" : "callee";
  if (k == "unary") return has({"value", "operand"}) ? "" : "operand";
  if (k == "index" || k == "slice") return has({"value", "base"}) ? "" : "base";
  if (k == "assign") {
    // An assignment can name its target in the "name" field instead of a child, so only a blank
    // field together with a missing role is reported. With target and value both missing, only
    // "target" is returned.
    if (!has({"target"}) && blank(fields, "name")) return "target";
    return has({"value", "expression"}) ? "" : "value";
  }
  if (k == "binary") {
    // A lone "operand" at ordinal 0 counts as "left", so the answer for it is "right".
    if (!has({"left"})) return "left";
    return has({"right"}) ? "" : "right";
  }
  if (k == "expression") {
    // A single role of whatever name, or one of these four fields with text in it, is enough to
    // make an expression complete.
    const bool empty = roles.empty() && blank(fields, "name") && blank(fields, "value") && blank(fields, "operator") &&
                       blank(fields, "literal_kind");
    return empty ? "operand" : "";
  }
  return "";
}

SemanticSemantics matrixOperationSemantics(std::string_view semanticID, std::string_view op, bool unary) {
  static const std::unordered_map<std::string_view, std::string_view> kBySemanticID = {
      {"numeric.div.floor", "floor_divide"},
      {"numeric.mod.floor", "remainder"},
      {"numeric.rem.trunc", "remainder"},
      {"numeric.power", "power"},
      {"numeric.div.trunc", "truncate_divide"},
      {"text.concat", "concat"},
  };
  static const std::unordered_map<std::string_view, std::string_view> kByOperator = {
      {"+", "add"},          {"-", "subtract"},         {"*", "multiply"},        {"/", "divide"},
      {"%", "remainder"},    {"==", "equal"},           {"!=", "not_equal"},      {"<", "less_than"},
      {"<=", "less_or_equal"}, {">", "greater_than"},   {">=", "greater_or_equal"}, {"&&", "logical_and"},
      {"||", "logical_or"},  {"!", "logical_not"},      {"&", "bit_and"},         {"|", "bit_or"},
      {"^", "bit_xor"},      {"<<", "shift_left"},      {">>", "shift_right"},  {"%in%", "member_of"},
  };
  static const std::unordered_map<std::string_view, std::string_view> kByUnaryOperator = {
      {"-", "negate"}, {"+", "identity"}, {"!", "logical_not"}};
  // The choice of table is final: a unary "*" finds no entry and does not fall back to "multiply".
  // The semantic id is looked up first and is not affected by `unary`, so "numeric.power" gives
  // "power" whatever the operator.
  const auto& byOperator = unary ? kByUnaryOperator : kByOperator;
  std::string_view operation;
  if (auto it = kBySemanticID.find(semanticID); it != kBySemanticID.end()) {
    operation = it->second;
  } else if (auto op_it = byOperator.find(op); op_it != byOperator.end()) {
    operation = op_it->second;
  }
  SemanticSemantics out;
  if (operation.empty()) return out;
  out.Operation = std::string(operation);
  out.Dispatch = "builtin";
  out.EvaluationOrder = "left_to_right";
  out.Confidence = "exact";
  return out;
}

}  // namespace qm
