/*
 * Turns stored seeds into recipes and applies a recipe to rendered children. Compilation validates
 * the obligation analysis, matches seeds to its primitives by id and splits each atom into a
 * handler class and a slot; the process-wide result is reached through
 * UniversalEmissionRecipeRegistry. ExecuteEmissionRecipe works from its arguments alone and
 * branches on the handler names that emissionHandlerForAtomic assigns, so the two must agree on
 * those strings.
 */
#include "backend/codegen/assembly/emission_recipes.h"

#include <algorithm>
#include <set>

#include "support/format.h"

namespace qm {
namespace {

bool startsWith(std::string_view text, std::string_view head) { return text.substr(0, head.size()) == head; }

// The local static is built on the first call, and C++ makes concurrent first calls wait for that
// one construction.
EmissionRecipeRegistryCache& recipeCache() {
  static EmissionRecipeRegistryCache cache(loadResultOf(&compileGeneratedEmissionRecipes));
  return cache;
}

#define QM_RECIPE_LIST(...) \
  { __VA_ARGS__ }
// Each list argument comes in parentheses so that its commas do not split the macro's arguments;
// QM_RECIPE_LIST placed before it turns ("a", "b") into {"a", "b"}. The trailing comma separates
// one seed from the next in the initializer.
#define QM_EMISSION_RECIPE_SEED(id, archetypes, atoms)                       \
  emissionRecipeSeed{id, std::vector<std::string> QM_RECIPE_LIST archetypes, \
                     std::vector<std::string> QM_RECIPE_LIST atoms},

}  // namespace

const std::vector<emissionRecipeSeed>& generatedEmissionRecipeSeeds() {
  static const std::vector<emissionRecipeSeed> kSeeds = {
#include "generated/emission_recipe_seeds.def"
  };
  return kSeeds;
}

#undef QM_EMISSION_RECIPE_SEED
#undef QM_RECIPE_LIST

Result<EmissionContractAnalysis> emissionContractAnalysisOf(const ProjectionObligationAnalysis& obligations) {
  EmissionContractAnalysis analysis;
  analysis.Combinators = obligations.Primitives;
  for (const ProjectionObligationPrimitive& p : obligations.Primitives) analysis.Contracts.push_back(p.ID);
  std::sort(analysis.Contracts.begin(), analysis.Contracts.end());
  analysis.Operations = obligations.Obligations;
  std::sort(analysis.Operations.begin(), analysis.Operations.end());
  // Validation comes last but still decides the result: on failure the analysis filled above is
  // dropped and the error returned.
  QM_TRY(ValidateExact(obligations));
  return analysis;
}

Result<EmissionContractAnalysis> UniversalEmissionContractAnalysis() {
  QM_TRY_ASSIGN(const ProjectionObligationAnalysis* obligations, UniversalProjectionObligationAnalysis());
  return emissionContractAnalysisOf(*obligations);
}

Result<std::pair<EmissionHandlerClass, std::string>> emissionHandlerForAtomic(std::string_view atom) {
  struct Rule {
    std::string_view prefix;
    std::string_view handler;
    enum { Rest, Empty, Whole } slot;
  };
  // The first matching prefix wins, and as no prefix here begins another, the order of the rows
  // does not matter. "child=body" gives the slot "body", "block=CHILD_BLOCK" keeps the whole atom
  // as its slot, and "category=x" gives an empty one.
  static constexpr Rule kRules[] = {
      {"child=", "emit_ordered_child", Rule::Rest},
      {"category=", "validate_contract_input", Rule::Empty},
      {"field_role=", "validate_contract_input", Rule::Empty},
      {"relation_role=", "validate_contract_input", Rule::Empty},
      {"precedence=", "apply_target_parameter", Rule::Whole},
      {"block=", "apply_target_parameter", Rule::Whole},
      {"terminator=", "apply_target_parameter", Rule::Whole},
  };
  for (const Rule& rule : kRules) {
    if (!startsWith(atom, rule.prefix)) continue;
    std::string slot;
    if (rule.slot == Rule::Rest) slot = std::string(atom.substr(rule.prefix.size()));
    if (rule.slot == Rule::Whole) slot = std::string(atom);
    return std::make_pair(std::string(rule.handler), std::move(slot));
  }
  return Errorf("unknown atomic emission operation %q", atom);
}

bool sameStringSet(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  if (a.size() != b.size()) return false;
  std::vector<std::string> x = a;
  std::vector<std::string> y = b;
  // Sorting copies keeps repeats, so {a, a, b} and {a, b, b} differ although their sizes and
  // distinct values agree.
  std::sort(x.begin(), x.end());
  std::sort(y.begin(), y.end());
  return x == y;
}

Result<EmissionRecipeRegistry> compileEmissionRecipesFrom(const std::vector<emissionRecipeSeed>& seeds,
                                                          const ProjectionObligationAnalysis& obligations) {
  QM_TRY_ASSIGN(EmissionContractAnalysis analysis, emissionContractAnalysisOf(obligations));
  std::map<std::string, const ProjectionObligationPrimitive*> primitives;
  // The map points into analysis.Combinators, which must stay alive and unresized while the map is
  // used. A repeated id keeps its first primitive, so the count compared next is of distinct ids.
  for (const ProjectionObligationPrimitive& p : analysis.Combinators) primitives.try_emplace(p.ID, &p);
  if (seeds.size() != primitives.size()) {
    return Errorf("generated emission recipe count %d differs from exact contract count %d", seeds.size(),
                  primitives.size());
  }
  EmissionRecipeRegistry registry;
  std::set<std::string> classes;
  for (const emissionRecipeSeed& seed : seeds) {
    auto found = primitives.find(seed.ID);
    if (found == primitives.end()) return Errorf("generated emission recipe %q has no matrix primitive", seed.ID);
    // Order is ignored here, so the seed's own atom order passes through to the recipe's
    // operations.
    if (!sameStringSet(seed.Archetypes, found->second->Archetypes) ||
        !sameStringSet(seed.Obligations, found->second->Obligations)) {
      return Errorf("generated emission recipe %q is stale against the exact factorization", seed.ID);
    }
    if (registry.Recipes.count(seed.ID) > 0) return Errorf("duplicate generated emission recipe %q", seed.ID);
    EmissionRecipe recipe;
    recipe.ID = seed.ID;
    recipe.Archetypes = seed.Archetypes;
    for (const std::string& atom : seed.Obligations) {
      QM_TRY_ASSIGN(auto handler, emissionHandlerForAtomic(atom));
      classes.insert(handler.first);
      recipe.Operations.push_back(EmissionRecipeOperation{atom, handler.first, handler.second});
    }
    registry.Recipes.emplace(seed.ID, std::move(recipe));
  }
  // In primitive id order.
  for (const auto& [id, primitive] : primitives) {
    if (registry.Recipes.count(id) == 0) return Errorf("exact matrix primitive %q has no generated recipe", id);
  }
  registry.HandlerClasses.assign(classes.begin(), classes.end());
  return registry;
}

Result<EmissionRecipeRegistry> compileGeneratedEmissionRecipes() {
  QM_TRY_ASSIGN(const ProjectionObligationAnalysis* obligations, UniversalProjectionObligationAnalysis());
  return compileEmissionRecipesFrom(generatedEmissionRecipeSeeds(), *obligations);
}

Result<const EmissionRecipeRegistry*> emissionRecipeRegistryOf(EmissionRecipeRegistryCache& cache) {
  const Error& error = cache.Load();
  if (error) return error;
  return &cache.Get();
}

Result<const EmissionRecipeRegistry*> UniversalEmissionRecipeRegistry() {
  return emissionRecipeRegistryOf(recipeCache());
}

Result<Doc> ExecuteEmissionRecipe(const EmissionRecipe& recipe, const EmissionRecipeInput& input,
                                  const TargetSpec& spec) {
  // One pass gathers the allowed roles and three flags, so the order of operations does not affect
  // the text; child order comes from Ordinal below.
  std::set<std::string> allowed;
  bool block = false;
  bool terminator = false;
  bool expression = false;
  for (const EmissionRecipeOperation& op : recipe.Operations) {
    if (op.Handler == "emit_ordered_child") {
      allowed.insert(op.Slot);
    } else if (op.Handler == "apply_target_parameter") {
      // These tests read Atomic, not Slot. An atom with another value after its prefix sets no
      // flag and is passed over without an error.
      if (startsWith(op.Atomic, "block=CHILD_BLOCK")) {
        block = true;
      } else if (startsWith(op.Atomic, "terminator=TARGET_SPEC")) {
        terminator = true;
      } else if (startsWith(op.Atomic, "precedence=EXPRESSION")) {
        expression = true;
      }
    } else if (op.Handler != "validate_contract_input") {
      return Errorf("recipe %s has unsupported handler %q", recipe.ID, op.Handler);
    }
  }
  std::vector<const EmissionRecipeChild*> kept;
  for (const EmissionRecipeChild& child : input.Children) {
    // A child with an unlisted role or an absent document is dropped silently, before separators
    // are placed, so it leaves no doubled separator.
    if (allowed.count(child.Role) > 0 && !child.Document.absent()) kept.push_back(&child);
  }
  // Role breaks ties of Ordinal, and the stable sort keeps input order for children equal in both:
  // (1, b), (1, a), (0, c) come out as c, a, b.
  std::stable_sort(kept.begin(), kept.end(), [](const EmissionRecipeChild* a, const EmissionRecipeChild* b) {
    if (a->Ordinal != b->Ordinal) return a->Ordinal < b->Ordinal;
    return a->Role < b->Role;
  });
  std::vector<Doc> parts;
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (i > 0) parts.push_back(DocText{spec.ChildSeparator});
    parts.push_back(kept[i]->Document);
  }
  // Without kept children a block writes neither delimiters nor line breaks. Otherwise the break
  // before the body is written even when BlockOpen is empty, while the break after it depends on
  // BlockClose.
  if (block && !parts.empty()) {
    std::vector<Doc> wrapped;
    if (!spec.BlockOpen.empty()) wrapped.push_back(DocText{spec.BlockOpen});
    wrapped.push_back(DocHardLine{});
    wrapped.push_back(DocIndent{spec.Indent, DocConcat{std::move(parts)}});
    if (!spec.BlockClose.empty()) {
      wrapped.push_back(DocHardLine{});
      wrapped.push_back(DocText{spec.BlockClose});
    }
    parts = std::move(wrapped);
  }
  // Runs after the wrapping, so the terminator follows BlockClose. The expression flag suppresses
  // it; a recipe with no kept children still gets it.
  if (terminator && !expression && !spec.StatementTerminator.empty()) {
    std::vector<Doc> two;
    two.push_back(DocConcat{std::move(parts)});
    two.push_back(DocText{spec.StatementTerminator});
    parts = std::move(two);
  }
  return Doc(DocConcat{std::move(parts)});
}

}  // namespace qm
