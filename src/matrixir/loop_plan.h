// Loop header planning: the plan by which the canonicaliser writes a for
// header of any of the thirteen languages as R. A three-clause header becomes
// a counting loop (start value, condition, advance statement); a bounded
// range (Python's range, "..", "..=", "..<", "...", ":", Kotlin's until)
// becomes a begin and an R-inclusive end; anything else an iterable sequence.
// Every expression of a plan has been normalised to R form. Pure.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "matrix/matrix.h"
#include "matrix/vector.h"
#include "support/result.h"

namespace qm::matrixir {

struct rangeLowering {
  // The loop variable; a destructuring binding is "(" + names joined by ","
  // + ")", with "*" before a rest name.
  std::string Name;
  // Counting loop: the start value (empty when the init clause has none),
  // followed by "; " and the assignments of further variables the init
  // clause sets; bounded range: the first value.
  std::string Begin;
  // Bounded range: the last value of the R range (exclusive ends adjusted).
  std::string End;
  // Counting loop: the loop condition.
  std::string Condition;
  // Counting loop: the R statement(s) that advance the loop (may be empty).
  std::string Advance;
  bool Counting = false;
  bool Iterable = false;
  // Iterable loop: the R expression iterated over.
  std::string Sequence;
  // Iterable loop over a sequence the header writes (not a stepped range):
  // that sequence as written.
  std::string SourceSequence;
  // 3 x 3 affine transform applied to an integer end (identity unless the
  // range is exclusive).
  Matrix Affine;
  // Bounded range: the first and last values as the header writes them
  // (before normalisation), and whether the last value is excluded.
  std::string SourceBegin;
  std::string SourceEnd;
  bool Exclusive = false;
};

// Plans the for statement `text` (with its leading keyword "for", or C#'s
// "foreach"). `profile` is the language's grammar profile.
Result<rangeLowering> planRange(std::string_view source, std::string_view text, const Vector& profile);

// The right side of a compound update (x op= rhs) as the R operand of op:
// normalised, and in parentheses unless it is a single token.
std::string compoundUpdateOperand(std::string_view source, std::string_view rhs, const Vector& profile);

struct CompoundUpdate {
  std::string name;
  std::string op;  // "+=", "-=", "<<=", ...
  std::string rhs;
  bool ok = false;
};
// The first compound assignment directly after a name with a non-empty right side.
CompoundUpdate compoundLoopUpdate(std::string_view source, std::string_view text);

struct NamedValue {
  std::string name;
  std::string value;
  bool ok = false;
};
// x++, ++x, x--, --x: the name and "x + 1" or "x - 1".
NamedValue simpleUnaryLoopUpdate(std::string_view source, std::string_view text);
// A single call such as f(x) or it.next().
bool isSideEffectCall(std::string_view source, std::string_view text);
// The first "=" or ":=" directly after a name that is neither "_" nor a type word.
NamedValue rangeBindingAssignment(std::string_view source, std::string_view text);
// A C++ range-for declaration reduced to its variable ([k, v] kept whole).
std::string normalizeCPPRangeBinding(std::string_view source, std::string_view text);
// Byte position of the ":" of a C++ range-for header, or -1.
int cppRangeSeparator(std::string_view text);

struct BindingNames {
  // Empty when the binding is not a supported pattern.
  std::vector<std::string> names;
  int rest = -1;
};
BindingNames bindingPattern(std::string_view source, std::string_view text);

}  // namespace qm::matrixir
