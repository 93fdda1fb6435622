// The feature profile of a program: the compiled-in feature basis
// (backend/semantic/feature_basis.h), the program's profile language as a
// one-hot selection, and its feature, dialect, node and relation demands
// (selection x language features; selection x language dialect features;
// feature demand x feature nodes; feature demand x feature relations).
#pragma once

#include <string>
#include <string_view>

#include "backend/model/document.h"
#include "support/result.h"

namespace qm {

struct SemanticProgram;

// The model of one profile language over a basis, with its own copy of the
// basis. Fails with "semantic feature profile %q missing from basis" when
// the basis has no such language.
Result<SemanticFeatureModel> computeSemanticFeatureModel(const SemanticFeatureBasis& basis,
                                                         const std::string& basisSHA256,
                                                         const std::string& profileLanguage);

// Computes the model of the source language's profile from the compiled-in
// basis and stores it in the program's `SemanticFeatures`, replacing an
// earlier one. Errors: "missing semantic program"; "cannot mutate the
// legacy semantic-feature view after canonical UAST projection" (the program
// holds a universal AST); "no calculated semantic feature profile for %q"
// (no profile language for the name); the basis load error; the error of
// computeSemanticFeatureModel. A failed attach leaves the program unchanged.
Error AttachSemanticFeatureProfile(SemanticProgram* program, std::string_view sourceLanguage);

// Checks a program's model (null passes) against the compiled-in basis and
// the source language, in this order: the basis load error; "semantic
// feature basis differs from authoritative basis" (digest or any basis
// field); "semantic feature profile does not match source language";
// "semantic language selection dimension mismatch"; "semantic language
// selection must be one-hot"; "semantic language selection does not select
// profile"; "semantic %s demand does not match matrix product" for the first
// of feature, dialect, node and relation whose length differs or whose
// entries differ by more than 1e-12 from the product recomputed from the
// model's own basis and selection.
Error validateSemanticFeatureModel(const SemanticFeatureModel* model, std::string_view sourceLanguage);

}  // namespace qm
