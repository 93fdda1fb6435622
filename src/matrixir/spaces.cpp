/*
 * Holds sparse rule tables that say which axis of one space feeds which axis of the next, and
 * expands them into 0/1 matrices on request. Two tables lead into the semantic axes, one from
 * lexical axes and one from actions, and a third leads from semantic axes to features. The third
 * names its target by string, so building that matrix goes through the feature lookup and faults
 * on a name absent from Features. The lookups scan the constant name arrays from the front, and no
 * state is kept between calls.
 */
#include "matrixir/spaces.h"

#include <string>
#include <utility>

#include "support/unicode.h"

namespace qm::matrixir {

namespace {

// Lexical axis -> semantic axes it projects to.
constexpr std::pair<int, int> kLexicalRules[] = {
    {LexBlock, SemBlock},
    {LexBinding, SemAssign},
    {LexPrint, SemPrint},
    {LexReturn, SemReturn},
    {LexIdentifier, SemIdentifier},
    {LexNumber, SemNumber},
    {LexString, SemString},
    {LexBoolean, SemBoolean},
    {LexArithmetic, SemBinary},
    {LexDivision, SemBinary},
    {LexComparison, SemBinary},
    {LexLogical, SemBinary},
    {LexCall, SemCall},
    {LexIndex, SemIndex},
    {LexIf, SemIf},
    {LexWhile, SemWhile},
    {LexFor, SemFor},
    {LexFunction, SemFunction},
    {LexArithmetic, SemArithmetic},
    {LexDivision, SemDivision},
    {LexIntegerDivision, SemIntegerDivision},
    {LexComparison, SemComparison},
    {LexLogical, SemLogical},
    {LexBinding, SemBinding},
    {LexFunction, SemScope},
    {LexNamedArgument, SemNamedArgument},
    {LexShortCircuit, SemShortCircuit},
    {LexObject, SemObject},
    {LexException, SemException},
    {LexModule, SemModule},
    {LexConcurrency, SemConcurrency},
    {LexReflection, SemReflection},
    {LexPrint, SemIO},
    {LexPrint, SemEffect},
    {LexStringComment, SemStringComment},
    {LexStringKeyword, SemStringKeyword},
    {LexGrouping, SemGrouping},
};

// Action -> semantic axes it projects to.
constexpr std::pair<int, int> kActionRules[] = {
    {ActionBlock, SemBlock},
    {ActionAssign, SemAssign},
    {ActionPrint, SemPrint},
    {ActionReturn, SemReturn},
    {ActionExpression, SemExpression},
    {ActionCall, SemCall},
    {ActionIndex, SemIndex},
    {ActionIf, SemIf},
    {ActionElse, SemIf},
    {ActionWhile, SemWhile},
    {ActionFor, SemFor},
    {ActionFunction, SemFunction},
    {ActionAssign, SemBinding},
    {ActionFunction, SemScope},
    {ActionObject, SemObject},
    {ActionException, SemException},
    {ActionModule, SemModule},
    {ActionConcurrency, SemConcurrency},
    {ActionReflection, SemReflection},
    {ActionPrint, SemIO},
    {ActionPrint, SemEffect},
};

// Semantic axis -> the feature (by name) it projects to.
constexpr std::pair<int, std::string_view> kFeatureRules[] = {
    {SemBoolean, "boolean"},
    {SemNull, "null_na"},
    {SemIndex, "index"},
    {SemIf, "if_else"},
    {SemWhile, "while"},
    {SemFor, "for"},
    {SemFunction, "function"},
    {SemArithmetic, "arithmetic"},
    {SemDivision, "division"},
    {SemIntegerDivision, "integer_division"},
    {SemComparison, "comparison"},
    {SemBinding, "binding"},
    {SemReassignment, "reassignment"},
    {SemScope, "scope"},
    {SemClosure, "closure"},
    {SemNamedArgument, "named_args"},
    {SemLazyEvaluation, "lazy_eval"},
    {SemShortCircuit, "short_circuit"},
    {SemOverflow, "overflow"},
    {SemObject, "objects"},
    {SemException, "exceptions"},
    {SemGeneric, "generics"},
    {SemOwnership, "ownership"},
    {SemModule, "modules"},
    {SemConcurrency, "concurrency"},
    {SemFFI, "ffi"},
    {SemReflection, "reflection"},
    {SemSerialization, "serialization"},
    {SemStringComment, "string_comment"},
    {SemStringKeyword, "string_keywords"},
    {SemMultiline, "multiline"},
    {SemGrouping, "grouping"},
};

}  // namespace

// Only the argument is normalised, not the table, so " Python " is looked up as "python" and the
// table's names must themselves be lower case to match.
IndexLookup LanguageIndex(std::string_view name) {
  std::string key = unicode::ToLower(unicode::TrimSpace(name));
  for (std::size_t i = 0; i < Languages.size(); ++i) {
    if (Languages[i] == key) return {static_cast<int>(i), true};
  }
  return {};
}

// No trimming or case folding here, unlike LanguageIndex: "If_Else" does not find "if_else".
IndexLookup FeatureIndex(std::string_view name) {
  for (std::size_t i = 0; i < Features.size(); ++i) {
    if (Features[i] == name) return {static_cast<int>(i), true};
  }
  return {};
}

int MustFeatureIndex(std::string_view name) {
  IndexLookup found = FeatureIndex(name);
  // A misspelt name in a rule table stops here instead of passing -1 on as a column number.
  if (!found.found) Fault("unknown matrix feature " + std::string(name));
  return found.index;
}

Vector Basis(int size, int index) {
  // Checked before the cast to std::size_t below, which would turn a negative size into a huge
  // one. Size 0 passes this test but then fails the next for every index.
  if (size < 0) Fault("basis vector size must be non-negative");
  if (index < 0 || index >= size) Fault("basis index outside vector");
  Vector v(static_cast<std::size_t>(size));
  v.Set(static_cast<std::size_t>(index), 1);
  return v;
}

Matrix ActionSemanticProjection() {
  Matrix m = NewMatrix(ActionDimensions, SemanticDimensions);
  // Rows and columns may hold several ones: ActionPrint marks SemPrint, SemIO and SemEffect, while
  // ActionIf and ActionElse share SemIf.
  for (const auto& [action, axis] : kActionRules) m.Set(action, axis, 1);
  return m;
}

Matrix LexicalRuleMatrix() {
  Matrix m = NewMatrix(LexicalAxes, SemanticDimensions);
  // LexArithmetic, LexDivision, LexComparison and LexLogical mark SemBinary as well as their own
  // axis; LexIntegerDivision marks its own axis only.
  for (const auto& [lex, axis] : kLexicalRules) m.Set(lex, axis, 1);
  return m;
}

Matrix SemanticFeatureProjection() {
  Matrix m = NewMatrix(SemanticDimensions, static_cast<int64_t>(Features.size()));
  // The table names each of the 32 features once, so every column gets exactly one 1. Axes without
  // a rule, such as SemCall, add nothing to any feature.
  for (const auto& [axis, feature] : kFeatureRules) m.Set(axis, MustFeatureIndex(feature), 1);
  return m;
}

}  // namespace qm::matrixir
