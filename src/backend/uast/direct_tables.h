// The fixed tables of the direct execution path, read by the execution
// graph, the semantic closure forms and target projection:
//
// * `directSemanticStructure`: semantic kind -> the structural kind a
//   directly executable node of that kind carries (27 rows; a "literal" of
//   literal kind "null" or "na" carries "NilLiteral" instead).
// * `directUASTFields`: the 26 node fields of the direct path.
// * `derivedDirectUASTFields`: the 15 node fields derived from the syntax
//   relations rather than authored.
// * `projectedUASTRelations`: the 16 relation kinds the evidence projection
//   yields.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace qm {

struct DirectStructureRow {
  std::string_view SemanticKind;
  std::string_view StructuralKind;
};

inline constexpr std::array<DirectStructureRow, 27> directSemanticStructure = {{
    {"block", "Scope"},
    {"expression", "OperationExpr"},
    {"assign", "AssignStmt"},
    {"if", "IfStmt"},
    {"while", "LoopStmt"},
    {"repeat", "LoopStmt"},
    {"for", "ForEachStmt"},
    {"return", "ReturnStmt"},
    {"break", "BreakStmt"},
    {"continue", "ContinueStmt"},
    {"identifier", "SymbolRef"},
    {"literal", "LiteralExpr"},
    {"call", "CallExpr"},
    {"member", "MemberAccessExpr"},
    {"aggregate", "AggregateExpr"},
    {"tuple", "TupleExpr"},
    {"tuple_result", "TupleResult"},
    {"slice", "SliceExpr"},
    {"operationexpr", "OperationExpr"},
    {"index", "IndexExpr"},
    {"function", "ClosureExpr"},
    {"typed_operation", "OperationExpr"},
    {"binary", "OperationExpr"},
    {"unary", "OperationExpr"},
    {"iteration", "OperationExpr"},
    {"missing_argument", "LiteralExpr"},
    {"parameter", "ParameterDecl"},
}};

inline constexpr std::array<std::string_view, 26> directUASTFields = {
    "id",       "kind",        "scope_id",   "type_ref",         "type_origin", "operation", "effects",
    "binding_refs", "name",    "attributes", "extensions",       "operands",    "condition", "branches",
    "body",     "members",     "arguments",  "parameters",       "value",       "callee",    "ownership",
    "lifetime", "evaluation_order", "dispatch", "exception_model", "candidates",
};

// In the order the derived-field check lists them.
inline constexpr std::array<std::string_view, 15> derivedDirectUASTFields = {
    "operands", "condition", "branches", "body",     "members",         "arguments",  "parameters", "value",
    "callee",   "ownership", "lifetime", "evaluation_order", "dispatch", "exception_model", "candidates",
};

inline constexpr std::array<std::string_view, 16> projectedUASTRelations = {
    "syntax.child",   "control.next",   "data.def_use",  "evaluation.before", "binding.refers", "binding.declares",
    "name.resolves",  "effect.has",     "type.has",      "type.origin",       "operation.kind", "data.operand",
    "control.true",   "control.false",  "call.calls",    "scope.parent",
};

// The structural kind `directSemanticStructure` gives a semantic kind (exact
// comparison), or none for a kind outside the table.
std::optional<std::string_view> directStructuralKind(std::string_view semantic_kind);

// The structural kind a directly executable node of `semantic_kind` with
// literal kind `literal_kind` must carry: "NilLiteral" for a "literal" whose
// literal kind is "null" or "na", else the table's; none outside the table.
std::optional<std::string_view> directExpectedStructuralKind(std::string_view semantic_kind,
                                                             std::string_view literal_kind);

bool isDirectUASTField(std::string_view field);
bool isDerivedDirectUASTField(std::string_view field);
bool isProjectedUASTRelation(std::string_view kind);

}  // namespace qm
