/*
 * Turns primitive specifications into lowering recipes and decides which recipes have a verified
 * graph rewrite behind them. The compiler hashes the whole list, then passes each specification
 * through as terminal or expands its formula into steps, which are compared with a fixed table of
 * known formulas to settle the proof state. The applier at the end is the counterpart for recipes
 * that change nothing: it refuses real steps rather than attach them to a document. The
 * function-local tables are built on first use and are not destroyed, so references to them stay
 * valid until the process ends.
 */
#include "backend/lowering/primitive_recipes.h"

#include <set>

#include "backend/uast/contract_nodes.h"
#include "support/format.h"
#include "support/hash.h"
#include "support/unicode.h"

namespace qm {
namespace {

struct structuralHandlerStep {
  std::string_view operation;
  std::string_view inputs;  // joined with ","
};

struct structuralHandlerRow {
  std::string_view primitive;
  std::vector<structuralHandlerStep> steps;
};

// The formulas a verified graph rewrite exists for, tried in this order.
const std::vector<structuralHandlerRow>& structuralHandlerRows() {
  // In these rows "$0" and "$1" are operands and "v1", "v2" are results of earlier steps, numbered
  // from one. RMS reads: v1 = $0*$0, v2 = SUM(v1), v3 = LENGTH($0), v4 = v2/v3, then SQRT(v4).
  // Inputs compare as exact text, so a change in how formula steps name their results breaks every
  // match that uses them.
  static const auto* const rows = new std::vector<structuralHandlerRow>{
      {"RMS", {{"MUL", "$0,$0"}, {"SUM", "v1"}, {"LENGTH", "$0"}, {"DIV", "v2,v3"}, {"SQRT", "v4"}}},
      {"ALL", {{"REDUCE_AND", "$0"}}},
      {"MEAN", {{"SUM", "$0"}, {"LENGTH", "$0"}, {"DIV", "v1,v2"}}},
      {"AVERAGE2", {{"ADD", "$0,$1"}, {"CONST", "2"}, {"DIV", "v1,v2"}}},
  };
  return *rows;
}

std::string joinInputs(const std::vector<std::string>& inputs) {
  std::string out;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    if (i > 0) out.push_back(',');
    out += inputs[i];
  }
  return out;
}

bool isTerminal(const SemanticPrimitiveSpec& spec) {
  // Both conditions must hold. A DERIVED specification with an empty rewrite is not terminal and
  // goes on to the formula parser, which rejects it.
  return spec.Rewrite.empty() &&
         (spec.Class == "ATOMIC" || spec.Class == "PARAMETERIZED_ATOMIC" || spec.Class == "TARGET_TERMINAL");
}

}  // namespace

const std::vector<std::string>& primitiveFormulaVocabulary() {
  static const auto* const vocabulary = new std::vector<std::string>{
      "ADD",    "SUB", "MUL",     "DIV", "SUM",    "LENGTH",     "SQRT",  "REDUCE_AND", "CALL",
      "APPEND", "IF",  "FOREACH", "LET", "RESULT", "EMPTY_LIKE", "CONST", "SEQ"};
  return *vocabulary;
}

bool nativeRecipeHasStructuralHandler(const GeneratedLoweringRecipe& recipe) {
  // The proof state is part of the question, so a recipe has to carry EXACT before its steps are
  // looked at.
  if (recipe.ProofState != "EXACT") return false;
  for (const auto& row : structuralHandlerRows()) {
    if (!equalFold(recipe.Primitive, row.primitive)) continue;
    // The first row with the primitive's name decides: a differing step count, operation or input
    // ends the search with false.
    if (recipe.Steps.size() != row.steps.size()) return false;
    for (std::size_t i = 0; i < row.steps.size(); ++i) {
      if (!equalFold(recipe.Steps[i].Operation, row.steps[i].operation)) return false;
      if (joinInputs(recipe.Steps[i].Inputs) != row.steps[i].inputs) return false;
    }
    return true;
  }
  if (equalFold(recipe.Primitive, "DOUBLE")) {
    return recipe.Steps.size() == 1 && equalFold(recipe.Steps[0].Operation, "ADD") &&
           recipe.Steps[0].Inputs.size() == 2 && recipe.Steps[0].Inputs[0] == "$0" && recipe.Steps[0].Inputs[1] == "$0";
  }
  return false;
}

Result<std::vector<GeneratedLoweringRecipe>> compilePrimitiveRecipes(const std::vector<SemanticPrimitiveSpec>& specs) {
  auto specText = json::Marshal(specs);
  if (!specText.ok()) return specText.error();
  // Every recipe carries the same hash, so editing one specification changes the basis hash of all
  // of them.
  const std::string basisHash = Sha256Hex(*specText);
  const std::set<std::string, std::less<>> vocabulary(primitiveFormulaVocabulary().begin(),
                                                      primitiveFormulaVocabulary().end());
  std::vector<GeneratedLoweringRecipe> recipes;
  recipes.reserve(specs.size());
  for (const SemanticPrimitiveSpec& spec : specs) {
    GeneratedLoweringRecipe recipe;
    recipe.ID = "recipe." + unicode::ToLower(spec.ID);
    recipe.Primitive = spec.ID;
    recipe.Class = spec.Class;
    recipe.Guards = spec.Guards;
    recipe.BasisHash = basisHash;
    if (isTerminal(spec)) {
      recipe.ProofState = spec.Class == "TARGET_TERMINAL" ? "TARGET_TERMINAL" : "CANONICAL_UAST_TERMINAL";
      recipes.push_back(std::move(recipe));
      continue;
    }
    auto formula = formulaOf(spec.Rewrite);
    if (!formula.ok()) return Errorf("%s: %w", spec.ID, formula.error());
    // Names of the vocabulary collected and then removed: what stays are the
    // calls of other primitives, which no formula of the vocabulary makes.
    std::set<std::string, std::less<>> dependencies;
    formulaDependencies(*formula, vocabulary, dependencies);
    for (const auto& name : vocabulary) dependencies.erase(name);
    recipe.Dependencies.assign(dependencies.begin(), dependencies.end());
    // The counters start at zero for each recipe, so numbering does not carry over from the
    // previous specification.
    int64_t seq = 0;
    int64_t names = 0;
    formulaSteps(*formula, recipe.Steps, seq, names);
    // EXACT is set provisionally because the handler check returns false for any other state. When
    // the steps match no known formula, the state is lowered by class just below.
    recipe.ProofState = "EXACT";
    if (!nativeRecipeHasStructuralHandler(recipe)) {
      recipe.ProofState = spec.Class == "DERIVED" ? "CLOSURE_REACHABLE" : "GENERATED";
    }
    recipes.push_back(std::move(recipe));
  }
  return recipes;
}

Error applyGeneratedRecipe(UniversalASTDocument& document, const GeneratedLoweringRecipe& recipe) {
  const bool resultOfFirstSlot = recipe.Steps.size() == 1 && equalFold(recipe.Steps[0].Operation, "RESULT") &&
                                 recipe.Steps[0].Inputs.size() == 1 && recipe.Steps[0].Inputs[0] == "$0";
  // The refusal comes before validation, the only call here that receives the document.
  if (!recipe.Steps.empty() && !resultOfFirstSlot) {
    return Errorf("recipe %q requires a verified graph rewrite; disconnected recipe nodes are forbidden", recipe.ID);
  }
  return validateUniversalASTDocument(&document);
}

}  // namespace qm
