// Expression analysis, grammar profiles and feature projection.
//
// `AnalyzeExpression` finds the 48 semantic axes of a text by a character and
// keyword scan (independent of the tokenizer); `FeatureRequirements` projects
// any semantic vector onto the 32 language features. `GrammarProfile` gives a
// language's ten grammar axes, `ActionSemantic` an action vector's semantic
// axes.
#pragma once

#include <string_view>

#include "lang/language.h"
#include "matrix/matrix.h"
#include "matrix/vector.h"
#include "matrixir/spaces.h"
#include "support/result.h"

namespace qm::matrixir {

// The grammar axes (lang/grammar_axes.def); each language's profile is its
// row of the language table.
inline constexpr int GrammarDimensions = kGrammarAxisCount;
static_assert(GrammarDimensions == 10);
#define QM_GRAMMAR_AXIS(name) inline constexpr int Grammar##name = static_cast<int>(GrammarAxis::name);
#include "lang/grammar_axes.def"
#undef QM_GRAMMAR_AXIS

// 48 entries of 0 and 1; `source` is compared exactly where it matters.
Vector AnalyzeExpression(std::string_view source, std::string_view text);
// 32 entries of 0 and 1; a vector not 48 long fails with the product's error.
Result<Vector> FeatureRequirements(const Vector& semantic);
// The 13 x 10 matrix whose row i is the profile of Languages[i].
Matrix GrammarProfileMatrix();
// The language's 10 grammar axes; "unknown matrix language %q" otherwise.
Result<Vector> GrammarProfile(std::string_view language);
// The thresholded 48 semantic axes of an 18-entry action vector.
Result<Vector> ActionSemantic(const Vector& action);

}  // namespace qm::matrixir
