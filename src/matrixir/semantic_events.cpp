/*
 * Looks up construct families and operator levels in fixed tables by exact text, and renumbers
 * event lists so that they can be joined.
 */
#include "matrixir/semantic_events.h"

namespace qm::matrixir {

// A kind that is not in the table, such as "if", gives the empty family.
ParsedConstructFamily ParsedFamilyForStructure(std::string_view kind) {
  static constexpr std::pair<std::string_view, std::string_view> kFamilies[] = {
      {"loop", "ITERATION"},          {"while", "ITERATION"},
      {"foreach", "ITERATION"},       {"LoopStmt", "ITERATION"},
      {"ForEachStmt", "ITERATION"},   {"iteration", "ITERATION"},
      {"IterationExpr", "ITERATION"}, {"tuple", "CONTAINER"},
      {"TupleExpr", "CONTAINER"},     {"aggregate", "CONTAINER"},
      {"AggregateExpr", "CONTAINER"}, {"comprehension", "CONTAINER"},
      {"ComprehensionExpr", "CONTAINER"},
      {"index", "INDEX_SLICE"},       {"slice", "INDEX_SLICE"},
      {"IndexExpr", "INDEX_SLICE"},   {"SliceExpr", "INDEX_SLICE"},
      {"lambda", "CLOSURE_FUNCTION_VALUE"},
      {"closure", "CLOSURE_FUNCTION_VALUE"},
      {"function", "CLOSURE_FUNCTION_VALUE"},
      {"ClosureExpr", "CLOSURE_FUNCTION_VALUE"},
      {"FunctionExpr", "CLOSURE_FUNCTION_VALUE"},
  };
  for (const auto& [k, family] : kFamilies) {
    if (k == kind) return std::string(family);
  }
  return {};
}

// Listed levels start at 1, so 0 can only mean "not a binary operator"; "*" at 7 binds tighter
// than "+" at 6.
int SemanticPrecedenceLevel(std::string_view op) {
  for (const auto& [text, level] : semanticPrecedence) {
    if (text == op) return level;
  }
  return 0;
}

// With `by` 3, event 1 holding a role for child 0 becomes event 4 with child 3. ParentID, ChildIDs
// and the other fact lists keep their values.
void ShiftSemanticEvents(std::vector<CanonicalSemanticEvent>& events, int64_t by) {
  for (auto& e : events) {
    e.ID += by;
    for (auto& r : e.Roles) {
      r.OwnerNodeID += by;
      r.ChildNodeID += by;
    }
  }
}

}  // namespace qm::matrixir
