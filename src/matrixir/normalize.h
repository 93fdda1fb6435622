// Canonical expression normalisation: rewrites one expression of any of the
// thirteen languages into the form canonical R text uses (R constants,
// logical and integer-division operators, c(...) collections, R index bases,
// R functions for Python lambdas, casts removed, the C family's c ? a : b as
// R's conditional value). String literals are shielded
// while rewriting, so their insides never change. The text helpers below are
// shared with line classification and loop planning.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "matrix/vector.h"

namespace qm::matrixir {

std::string normalizeExpression(std::string_view source, std::string_view expression, const Vector& profile);
std::string normalizePythonLambda(std::string_view expression);
std::string stripZigCasts(std::string_view expression);
std::string normalizeCollection(std::string_view expression);
// One layer of wrapping parentheses removed, trimmed.
std::string trimOuterCall(std::string_view expression);
// Pieces at `separator` outside brackets and quotes (untrimmed; at least one).
std::vector<std::string> splitTopLevel(std::string_view text, char32_t separator);
// Whole words equal to `old_word` ignoring case, outside quotes, replaced.
std::string replaceWord(std::string_view text, std::string_view old_word, std::string_view replacement);

}  // namespace qm::matrixir
