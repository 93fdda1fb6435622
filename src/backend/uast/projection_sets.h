// The fixed sets of target projection, read below the projection layer too
// (the execution graph's projected-relation check, the semantic closure and
// the start-up tables beside them):
//
// * `targetProjectionSyntaxFields`: the 16 node fields a target writes as
//   syntax.
// * the structure sets that fix the projection form of some structural
//   kinds (aggregates, the mutable declaration, the declaration group,
//   atoms, direct statements, metadata kinds).
// * `directlyConsumedUASTRelations`: the relation kinds a target consumes
//   directly, the same sixteen the evidence projection yields
//   (`projectedUASTRelations`, backend/uast/direct_tables.h).
#pragma once

#include <array>
#include <span>
#include <string_view>

#include "backend/uast/direct_tables.h"

namespace qm {

inline constexpr std::array<std::string_view, 16> targetProjectionSyntaxFields = {
    "name", "operation", "value",    "operands", "callee",  "arguments",  "parameters", "receiver",
    "body", "condition", "branches", "pattern",  "members", "conversion", "dispatch",   "candidates",
};

inline constexpr std::array<std::string_view, 4> genericProjectionStructures = {"AggregateExpr", "TupleExpr",
                                                                                "TupleResult", "ComprehensionExpr"};
inline constexpr std::array<std::string_view, 1> genericMutableDeclarationStructures = {"VariableDecl"};
inline constexpr std::array<std::string_view, 1> genericDeclarationGroupStructures = {"VariableDeclGroup"};
inline constexpr std::array<std::string_view, 3> directAtomicProjectionStructures = {"LiteralExpr", "NilLiteral",
                                                                                     "SymbolRef"};
inline constexpr std::array<std::string_view, 9> directStatementProjectionStructures = {
    "Scope",           "AssignStmt",   "ReturnStmt",        "BreakStmt",      "ContinueStmt",
    "SwitchMatchStmt", "VariableDecl", "VariableDeclGroup", "BindingPattern",
};
inline constexpr std::array<std::string_view, 20> genericMetadataProjectionStructures = {
    "ABIContract",        "Annotation",   "BindingResolution",   "CaptureRelation", "DispatchResolution",
    "DispatchSemantics",  "Effect",       "ExecutionModel",      "IRFact",          "LayoutContract",
    "LifetimeRegion",     "LoweringFact", "MemoryModelContract", "MethodSet",       "OptimizationFact",
    "OwnershipSemantics", "SafetyRegion", "TypeInferenceFact",   "TypeRelation",    "Visibility",
};

inline constexpr const std::array<std::string_view, 16>& directlyConsumedUASTRelations = projectedUASTRelations;

// Exact membership in one of the sets above.
constexpr bool inProjectionSet(std::span<const std::string_view> set, std::string_view value) {
  for (std::string_view member : set) {
    if (member == value) return true;
  }
  return false;
}

}  // namespace qm
