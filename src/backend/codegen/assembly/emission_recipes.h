// Emission contracts and emission recipes.
//
// An emission recipe says how the rendered children of one UAST node become
// target text: which child roles are written and in which order, whether
// they form an indented block, and whether a statement terminator follows.
// The 19 stored recipe seeds (data/generated/emission_recipe_seeds.def) are
// compiled once per process into the recipe registry; compilation checks
// that they agree exactly with the minimum primitive cover of the projection
// obligations and keeps its first failure for every caller.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "backend/codegen/assembly/layout.h"
#include "backend/codegen/capability/projection_obligations.h"
#include "backend/codegen/capability/target_spec.h"
#include "support/error.h"
#include "support/lazy_catalogue.h"
#include "support/result.h"

namespace qm {

struct EmissionContractAnalysis {
  std::vector<std::string> Contracts;                      // primitive ids, sorted
  std::vector<std::string> Operations;                     // obligation atoms, sorted
  std::vector<ProjectionObligationPrimitive> Combinators;  // the factorisation's order
};

// The view of the cached obligation analysis the recipes are checked against.
Result<EmissionContractAnalysis> UniversalEmissionContractAnalysis();
Result<EmissionContractAnalysis> emissionContractAnalysisOf(const ProjectionObligationAnalysis& obligations);

struct emissionRecipeSeed {
  std::string ID;
  std::vector<std::string> Archetypes;
  std::vector<std::string> Obligations;  // atoms, in operation order
};

// The stored seeds, in table order.
const std::vector<emissionRecipeSeed>& generatedEmissionRecipeSeeds();

// "emit_ordered_child", "validate_contract_input" or "apply_target_parameter".
using EmissionHandlerClass = std::string;

struct EmissionRecipeOperation {
  std::string Atomic;
  EmissionHandlerClass Handler;
  std::string Slot;  // the child role, the whole atom, or empty
};

struct EmissionRecipe {
  std::string ID;
  std::vector<std::string> Archetypes;
  std::vector<EmissionRecipeOperation> Operations;
};

struct EmissionRecipeRegistry {
  std::map<std::string, EmissionRecipe> Recipes;
  std::vector<std::string> HandlerClasses;  // sorted, distinct
};

// (handler class, slot) of an atom by its prefix; "unknown atomic emission
// operation %q" for none.
Result<std::pair<EmissionHandlerClass, std::string>> emissionHandlerForAtomic(std::string_view atom);

// Same values with the same multiplicities, in any order.
bool sameStringSet(const std::vector<std::string>& a, const std::vector<std::string>& b);

// Compiles the stored seeds against the process analysis.
Result<EmissionRecipeRegistry> compileGeneratedEmissionRecipes();
// Compiles given seeds against a given contract analysis.
Result<EmissionRecipeRegistry> compileEmissionRecipesFrom(const std::vector<emissionRecipeSeed>& seeds,
                                                          const ProjectionObligationAnalysis& obligations);

// The registry of the process (read-only) or its first compilation's error.
Result<const EmissionRecipeRegistry*> UniversalEmissionRecipeRegistry();
using EmissionRecipeRegistryCache = LazyCatalogue<EmissionRecipeRegistry>;
Result<const EmissionRecipeRegistry*> emissionRecipeRegistryOf(EmissionRecipeRegistryCache& cache);

struct EmissionRecipeChild {
  std::string Role;
  int64_t Ordinal = 0;
  Doc Document;  // may be absent
};

struct EmissionRecipeInput {
  int64_t NodeID = 0;
  std::vector<EmissionRecipeChild> Children;
};

// The layout document of a node's rendered children under a recipe and a
// target profile; "recipe %s has unsupported handler %q" for an operation of
// an unknown handler class.
Result<Doc> ExecuteEmissionRecipe(const EmissionRecipe& recipe, const EmissionRecipeInput& input,
                                  const TargetSpec& spec);

}  // namespace qm
