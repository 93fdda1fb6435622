// Lowering recipes: each primitive specification compiled into the ordered
// steps of its rewrite formula, with a proof state saying how far the recipe
// is proven, and the acceptance of a recipe on a document by the generated
// lowering rules.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "backend/lowering/formula.h"
#include "backend/lowering/primitive_specs.h"
#include "backend/uast/document.h"
#include "support/json.h"
#include "support/result.h"

namespace qm {

struct GeneratedLoweringRecipe {
  std::string ID;         // "recipe." + the primitive id in lower case
  std::string Primitive;  // the specification's id as written
  std::string Class;
  std::vector<std::string> Dependencies;  // sorted; empty for every formula of the vocabulary
  std::vector<std::string> Guards;
  std::vector<LoweringRecipeStep> Steps;  // none for a terminal recipe (written as null)
  std::string BasisHash;                  // SHA-256 of the JSON text of the whole specification list
  std::string ProofState;  // EXACT, CLOSURE_REACHABLE, GENERATED, CANONICAL_UAST_TERMINAL, TARGET_TERMINAL
};

// The 17 call names of the formula vocabulary: ADD, SUB, MUL, DIV, SUM,
// LENGTH, SQRT, REDUCE_AND, CALL, APPEND, IF, FOREACH, LET, RESULT,
// EMPTY_LIKE, CONST, SEQ.
const std::vector<std::string>& primitiveFormulaVocabulary();

// One recipe per specification, in list order. A specification without a
// rewrite whose class is ATOMIC, PARAMETERIZED_ATOMIC or TARGET_TERMINAL is
// terminal (no steps; TARGET_TERMINAL or CANONICAL_UAST_TERMINAL); every
// other one has its formula parsed ("%s: %w" with the id on failure, an
// empty rewrite failing with the parser's "empty formula at 0") and turned
// into steps. Such a recipe is EXACT when a verified graph rewrite exists for
// it, else CLOSURE_REACHABLE (class DERIVED) or GENERATED.
Result<std::vector<GeneratedLoweringRecipe>> compilePrimitiveRecipes(const std::vector<SemanticPrimitiveSpec>& specs);

// True for an EXACT recipe whose primitive (ignoring case) and steps
// (operation ignoring case, inputs joined with ",") are one of the five
// formulas with a verified graph rewrite: RMS, ALL, MEAN, AVERAGE2, DOUBLE.
bool nativeRecipeHasStructuralHandler(const GeneratedLoweringRecipe& recipe);

// The applier of every generated rule. It rewrites nothing: a recipe without
// steps, or of the one step RESULT [$0] (operation ignoring case), is
// accepted and the document validated; any other recipe is refused with
// "recipe %q requires a verified graph rewrite; disconnected recipe nodes are
// forbidden" and the document is not touched.
Error applyGeneratedRecipe(UniversalASTDocument& document, const GeneratedLoweringRecipe& recipe);

}  // namespace qm

QM_JSON_RECORD(qm::GeneratedLoweringRecipe, QM_JSON_FIELD(qm::GeneratedLoweringRecipe, ID, "id"),
               QM_JSON_FIELD(qm::GeneratedLoweringRecipe, Primitive, "primitive"),
               QM_JSON_FIELD(qm::GeneratedLoweringRecipe, Class, "class"),
               QM_JSON_FIELD_OMIT(qm::GeneratedLoweringRecipe, Dependencies, "dependencies"),
               QM_JSON_FIELD_OMIT(qm::GeneratedLoweringRecipe, Guards, "guards"),
               QM_JSON_FIELD_NULL(qm::GeneratedLoweringRecipe, Steps, "steps"),
               QM_JSON_FIELD(qm::GeneratedLoweringRecipe, BasisHash, "basis_hash"),
               QM_JSON_FIELD(qm::GeneratedLoweringRecipe, ProofState, "proof_state"));
