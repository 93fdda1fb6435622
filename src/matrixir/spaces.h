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

inline constexpr int SemanticDimensions = 48;
inline constexpr int SemProgram = 0;
inline constexpr int SemBlock = 1;
inline constexpr int SemAssign = 2;
inline constexpr int SemPrint = 3;
inline constexpr int SemReturn = 4;
inline constexpr int SemExpression = 5;
inline constexpr int SemIdentifier = 6;
inline constexpr int SemNumber = 7;
inline constexpr int SemString = 8;
inline constexpr int SemBoolean = 9;
inline constexpr int SemNull = 10;
inline constexpr int SemUnary = 11;
inline constexpr int SemBinary = 12;
inline constexpr int SemCall = 13;
inline constexpr int SemIndex = 14;
inline constexpr int SemIf = 15;
inline constexpr int SemWhile = 16;
inline constexpr int SemFor = 17;
inline constexpr int SemFunction = 18;
inline constexpr int SemArithmetic = 19;
inline constexpr int SemDivision = 20;
inline constexpr int SemIntegerDivision = 21;
inline constexpr int SemComparison = 22;
inline constexpr int SemLogical = 23;
inline constexpr int SemBinding = 24;
inline constexpr int SemReassignment = 25;
inline constexpr int SemScope = 26;
inline constexpr int SemClosure = 27;
inline constexpr int SemNamedArgument = 28;
inline constexpr int SemLazyEvaluation = 29;
inline constexpr int SemShortCircuit = 30;
inline constexpr int SemOverflow = 31;
inline constexpr int SemObject = 32;
inline constexpr int SemException = 33;
inline constexpr int SemGeneric = 34;
inline constexpr int SemOwnership = 35;
inline constexpr int SemModule = 36;
inline constexpr int SemConcurrency = 37;
inline constexpr int SemFFI = 38;
inline constexpr int SemReflection = 39;
inline constexpr int SemSerialization = 40;
inline constexpr int SemIO = 41;
inline constexpr int SemEffect = 42;
inline constexpr int SemStringComment = 43;
inline constexpr int SemStringKeyword = 44;
inline constexpr int SemMultiline = 45;
inline constexpr int SemGrouping = 46;
inline constexpr int SemUnknown = 47;

// ---------------------------------------------------------------- lexical axes

inline constexpr int LexicalAxes = 30;
inline constexpr int LexIdentifier = 0;
inline constexpr int LexNumber = 1;
inline constexpr int LexString = 2;
inline constexpr int LexStringComment = 3;
inline constexpr int LexStringKeyword = 4;
inline constexpr int LexBoolean = 5;
inline constexpr int LexReturn = 6;
inline constexpr int LexPrint = 7;
inline constexpr int LexIf = 8;
inline constexpr int LexWhile = 9;
inline constexpr int LexFor = 10;
inline constexpr int LexFunction = 11;
inline constexpr int LexObject = 12;
inline constexpr int LexException = 13;
inline constexpr int LexModule = 14;
inline constexpr int LexConcurrency = 15;
inline constexpr int LexReflection = 16;
inline constexpr int LexArithmetic = 17;
inline constexpr int LexDivision = 18;
inline constexpr int LexIntegerDivision = 19;
inline constexpr int LexComparison = 20;
inline constexpr int LexLogical = 21;
inline constexpr int LexShortCircuit = 22;
inline constexpr int LexBinding = 23;
inline constexpr int LexNamedArgument = 24;
inline constexpr int LexIndex = 25;
inline constexpr int LexGrouping = 26;
inline constexpr int LexCall = 27;
inline constexpr int LexBlock = 28;
inline constexpr int LexComment = 29;

// ---------------------------------------------------------------- actions

inline constexpr int ActionDimensions = 18;
inline constexpr int ActionSkip = 0;
inline constexpr int ActionBlock = 1;
inline constexpr int ActionAssign = 2;
inline constexpr int ActionPrint = 3;
inline constexpr int ActionReturn = 4;
inline constexpr int ActionExpression = 5;
inline constexpr int ActionIf = 6;
inline constexpr int ActionElse = 7;
inline constexpr int ActionWhile = 8;
inline constexpr int ActionFor = 9;
inline constexpr int ActionFunction = 10;
inline constexpr int ActionCall = 11;
inline constexpr int ActionIndex = 12;
inline constexpr int ActionModule = 13;
inline constexpr int ActionObject = 14;
inline constexpr int ActionException = 15;
inline constexpr int ActionConcurrency = 16;
inline constexpr int ActionReflection = 17;

inline constexpr std::array<std::string_view, 18> ActionNames = {
    "skip", "block", "assign", "print",  "return", "expression", "if",     "else",        "while",
    "for",  "function", "call", "index", "module", "object",     "exception", "concurrency", "reflection"};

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

inline constexpr int StatementClasses = 4;
inline constexpr int StatementAssign = 0;
inline constexpr int StatementPrint = 1;
inline constexpr int StatementReturn = 2;
inline constexpr int StatementExpression = 3;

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
