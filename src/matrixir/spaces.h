// The fixed, numbered vector spaces of the matrix core and their projections.
//
// Spaces: matrix languages (13), language features (32), semantic axes (48),
// lexical axes (30), canonical actions (18), grammar axes (10, see
// matrixir/analyze.h), token classes (7), graph relations (5) and statement
// classes (4). Axis positions never change. The projection builders return a
// new matrix on every call.
#pragma once

#include <array>
#include <string_view>

#include "lang/language.h"
#include "matrix/matrix.h"
#include "matrix/vector.h"

namespace qm::matrixir {

// ---------------------------------------------------------------- languages

// The names of the language table in matrix order.
inline constexpr std::array<std::string_view, kLanguageCount> Languages = [] {
  std::array<std::string_view, kLanguageCount> names{};
  for (std::size_t i = 0; i < kLanguageCount; ++i) names[i] = Info(kMatrixOrder[i]).name;
  return names;
}();
static_assert(Languages.size() == 13);

// ---------------------------------------------------------------- features

inline constexpr std::array<std::string_view, 32> Features = {
    "arithmetic", "binding",     "reassignment", "division",         "boolean",    "string_comment",
    "string_keywords", "comparison", "multiline", "grouping",        "if_else",    "while",
    "for",        "function",    "index",        "integer_division", "scope",      "closure",
    "named_args", "lazy_eval",   "short_circuit", "overflow",        "null_na",    "objects",
    "exceptions", "generics",    "ownership",    "modules",          "concurrency", "ffi",
    "reflection", "serialization"};

// ---------------------------------------------------------------- semantic axes

namespace axis_detail::semantic {
enum AxisPosition : int {
#define QM_SEMANTIC_AXIS(name, ...) name,
#include "matrixir/semantic_axes.def"
#undef QM_SEMANTIC_AXIS
  kCount
};
}  // namespace axis_detail::semantic
inline constexpr int SemanticDimensions = axis_detail::semantic::kCount;
static_assert(SemanticDimensions == 48);
#define QM_SEMANTIC_AXIS(name, ...) inline constexpr int Sem##name = axis_detail::semantic::name;
#include "matrixir/semantic_axes.def"
#undef QM_SEMANTIC_AXIS

// ---------------------------------------------------------------- lexical axes

namespace axis_detail::lexical {
enum AxisPosition : int {
#define QM_LEXICAL_AXIS(name, ...) name,
#include "matrixir/lexical_axes.def"
#undef QM_LEXICAL_AXIS
  kCount
};
}  // namespace axis_detail::lexical
inline constexpr int LexicalAxes = axis_detail::lexical::kCount;
static_assert(LexicalAxes == 30);
#define QM_LEXICAL_AXIS(name, ...) inline constexpr int Lex##name = axis_detail::lexical::name;
#include "matrixir/lexical_axes.def"
#undef QM_LEXICAL_AXIS

// ---------------------------------------------------------------- actions

namespace axis_detail::action {
enum AxisPosition : int {
#define QM_ACTION(name, ...) name,
#include "matrixir/actions.def"
#undef QM_ACTION
  kCount
};
}  // namespace axis_detail::action
inline constexpr int ActionDimensions = axis_detail::action::kCount;
static_assert(ActionDimensions == 18);
#define QM_ACTION(name, ...) inline constexpr int Action##name = axis_detail::action::name;
#include "matrixir/actions.def"
#undef QM_ACTION

inline constexpr std::array<std::string_view, ActionDimensions> ActionNames = {
#define QM_ACTION(name, label) label,
#include "matrixir/actions.def"
#undef QM_ACTION
};

// ---------------------------------------------------------------- token classes

enum TokenClass : int {
  TokenIdentifier = 0,
  TokenNumber = 1,
  TokenString = 2,
  TokenOperator = 3,
  TokenDelimiter = 4,
  TokenNewline = 5,
  TokenComment = 6,
};
inline constexpr int TokenClassCount = 7;

// ---------------------------------------------------------------- relations

enum Relation : int {
  Syntax = 0,
  Control = 1,
  Data = 2,
  Binding = 3,
  Effect = 4,
};
inline constexpr int RelationCount = 5;

// ---------------------------------------------------------------- statement classes

namespace axis_detail::statement {
enum AxisPosition : int {
#define QM_STATEMENT_CLASS(name, ...) name,
#include "matrixir/statement_classes.def"
#undef QM_STATEMENT_CLASS
  kCount
};
}  // namespace axis_detail::statement
inline constexpr int StatementClasses = axis_detail::statement::kCount;
static_assert(StatementClasses == 4);
#define QM_STATEMENT_CLASS(name, ...) inline constexpr int Statement##name = axis_detail::statement::name;
#include "matrixir/statement_classes.def"
#undef QM_STATEMENT_CLASS

// ---------------------------------------------------------------- operations

// The outcome of a name lookup: (index, true), or (-1, false).
struct IndexLookup {
  int index = -1;
  bool found = false;
};

// The name, trimmed of white space and lower-cased, looked up in Languages.
IndexLookup LanguageIndex(std::string_view name);
// Exact, case-sensitive lookup in Features.
IndexLookup FeatureIndex(std::string_view name);
// The feature's index; a name that is not a feature is a fault
// ("unknown matrix feature " + name).
int MustFeatureIndex(std::string_view name);
// `size` zeros with a 1 at `index`; an index outside the vector is a fault.
Vector Basis(int size, int index);

// The 18 x 48 projection of canonical actions onto semantic axes.
Matrix ActionSemanticProjection();
// The 30 x 48 projection of lexical axes onto semantic axes.
Matrix LexicalRuleMatrix();
// The 48 x 32 projection of semantic axes onto language features.
Matrix SemanticFeatureProjection();

}  // namespace qm::matrixir
