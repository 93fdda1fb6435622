// Semantic events: the structured facts the canonicaliser (and the parse-node
// producer of the table-driven frontends) emit for every construct, with the
// construct families the fact builder materialises them as, and the operator
// precedence of the semantic expression parser.
//
// An event list is numbered 0, 1, 2, ... in list order; references between
// events (parent, roles) use these ids. Children come before the events that
// hold them, so the root of an expression is its last event. A caller that
// joins two lists shifts the ids of the appended list (`ShiftSemanticEvents`).
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "matrix/vector.h"

namespace qm::matrixir {

// A construct family: "CONTAINER", "ITERATION", "INDEX_SLICE",
// "CLOSURE_FUNCTION_VALUE" or "MATRIX_PROFILE"; empty means none.
using ParsedConstructFamily = std::string;

// One child of an event, held by the parent.
struct CanonicalRoleFact {
  int64_t OwnerNodeID = -1;
  int64_t ChildNodeID = 0;
  int64_t Ordinal = 0;
  std::string Role;
  friend bool operator==(const CanonicalRoleFact&, const CanonicalRoleFact&) = default;
};

struct CanonicalOperandFact {
  int64_t ID = 0;
  int64_t OwnerNodeID = 0;
  int64_t ReferencedNodeID = 0;
  int64_t ReferencedSymbolID = 0;
  int64_t ReferencedTypeID = 0;
  std::string Role;
  int64_t Ordinal = 0;
  std::string Field;
  int64_t SourceOffset = 0;
  friend bool operator==(const CanonicalOperandFact&, const CanonicalOperandFact&) = default;
};

struct CanonicalSymbolFact {
  int64_t ID = 0;
  int64_t NodeID = 0;
  std::string Name;
  std::string Kind;
  int64_t ScopeID = 0;
  int64_t SourceOffset = 0;
  friend bool operator==(const CanonicalSymbolFact&, const CanonicalSymbolFact&) = default;
};

struct CanonicalBindingFact {
  int64_t ID = 0;
  int64_t DeclarationNodeID = 0;
  int64_t ReferenceNodeID = 0;
  int64_t SymbolID = 0;
  int64_t ScopeID = 0;
  int64_t Ordinal = 0;
  int64_t EvidenceRef = 0;
  std::string Kind;
  int64_t SourceOffset = 0;
  friend bool operator==(const CanonicalBindingFact&, const CanonicalBindingFact&) = default;
};

struct CanonicalRelationFact {
  std::string Kind;
  int64_t FromNodeID = 0;
  int64_t ToNodeID = 0;
  int64_t Ordinal = 0;
  std::string Role;
  friend bool operator==(const CanonicalRelationFact&, const CanonicalRelationFact&) = default;
};

// One structured fact about one construct.
struct CanonicalSemanticEvent {
  int64_t ID = 0;
  // Canonical action name of the statement (empty on parser events until the
  // canonicaliser fills it).
  std::string Action;
  // 48 semantic axes of the statement; never set on analyser events until the
  // canonicaliser fills it.
  Vector Semantic;
  std::string StructureKind;
  std::string Text;
  // Code points from the start of the analysed text (the program once the
  // canonicaliser has shifted it).
  int64_t SourceOffset = 0;
  std::map<std::string, std::string> Fields;
  // The enclosing event in the final list, -1 for none; analysers leave 0.
  int64_t ParentID = 0;
  std::vector<int64_t> ChildIDs;
  std::vector<CanonicalRoleFact> Roles;
  std::vector<CanonicalOperandFact> Operands;
  std::vector<CanonicalSymbolFact> Symbols;
  std::vector<CanonicalBindingFact> Bindings;
  std::vector<CanonicalRelationFact> Relations;
  std::vector<std::string> Evidence;
  std::map<std::string, std::string> LanguageFacts;
  ParsedConstructFamily FactFamily;

  friend bool operator==(const CanonicalSemanticEvent&, const CanonicalSemanticEvent&) = default;
};

// The family of a structure kind (exact, case-sensitive); empty when none.
ParsedConstructFamily ParsedFamilyForStructure(std::string_view kind);

// The binary operators of the semantic expression parser with their levels
// (a larger level binds tighter). Fixed at compile time.
inline constexpr std::array<std::pair<std::string_view, int>, 27> semanticPrecedence = {{
    {"?", 1},
    {"||", 2},  {"|", 2},
    {"&&", 3},  {"&", 3},
    {"==", 4},  {"!=", 4}, {"<", 4}, {"<=", 4}, {">", 4}, {">=", 4},
    {"<<", 5},  {">>", 5},
    {"+", 6},   {"-", 6},
    {"*", 7},   {"/", 7},  {"%%", 7}, {"%/%", 7}, {"%", 7}, {"%in%", 7},
    {"^", 8},   {"**", 8},
    {"$", 9},   {"::", 9}, {":::", 9}, {"@", 9},
}};

// The level of a binary operator, or 0 when it has none.
int SemanticPrecedenceLevel(std::string_view op);

// Adds `by` to the id of every event and to the owner and child ids of their
// roles (for appending the list after `by` other events).
void ShiftSemanticEvents(std::vector<CanonicalSemanticEvent>& events, int64_t by);

}  // namespace qm::matrixir
