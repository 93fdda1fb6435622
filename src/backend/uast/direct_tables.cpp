/*
 * Answers lookups in the header's constexpr tables by linear scan with exact, case-sensitive
 * comparison; the views returned point at static storage, so callers may keep them.
 */
#include "backend/uast/direct_tables.h"

#include <algorithm>

namespace qm {

namespace {

template <std::size_t N>
bool contains(const std::array<std::string_view, N>& list, std::string_view value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace

std::optional<std::string_view> directStructuralKind(std::string_view semantic_kind) {
  for (const DirectStructureRow& row : directSemanticStructure) {
    if (row.SemanticKind == semantic_kind) return row.StructuralKind;
  }
  return std::nullopt;
}

std::optional<std::string_view> directExpectedStructuralKind(std::string_view semantic_kind,
                                                             std::string_view literal_kind) {
  // Must come before the table lookup, which would answer "LiteralExpr" for a null literal as
  // well. The literal kind counts only for "literal": ("call", "null") still gives "CallExpr".
  if (semantic_kind == "literal" && (literal_kind == "null" || literal_kind == "na")) {
    return std::string_view("NilLiteral");
  }
  return directStructuralKind(semantic_kind);
}

bool isDirectUASTField(std::string_view field) { return contains(directUASTFields, field); }
bool isDerivedDirectUASTField(std::string_view field) { return contains(derivedDirectUASTFields, field); }
bool isProjectedUASTRelation(std::string_view kind) { return contains(projectedUASTRelations, kind); }

}  // namespace qm
