// Small fixed tables of the rule-based lowering: the kernel family that
// witnesses each derived primitive, the repository primitives the system
// maps onto its core operations, their aliases, the primitives that have a
// repository recipe, and the lookup that resolves a repository primitive.
// Built once at start-up, read-only afterwards.
#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>

namespace qm {

// Derived primitive -> kernel family (6 entries): ALL, MEAN, RMS -> REDUCE;
// AVERAGE2, DOUBLE -> BINARY; FILTER -> CONTROL.
const std::map<std::string, std::string, std::less<>>& derivedPrimitiveWitnessKernels();

// Primitive alias -> primitive (6 entries): CONST -> LITERAL, LOAD_LOCAL ->
// LOAD, STORE_LOCAL -> ASSIGNMENT, MOD -> REM, SHR_LOGICAL -> SHR,
// LOGICAL_NOT -> NOT.
const std::map<std::string, std::string, std::less<>>& repositoryPrimitiveAliases();

// The recipe primitives (6): ALL, AVERAGE2, DOUBLE, FILTER, MEAN, RMS.
const std::set<std::string, std::less<>>& repositoryRecipeIDs();

// The repository primitives mapped onto core operations: 27 ids (the name
// of the set says 28; one was never filled in).
const std::set<std::string, std::less<>>& repositoryExisting28();

struct RepositoryPrimitiveResolution {
  std::string ID;      // the trimmed id
  std::string Status;  // FILTERED_COMPILER_INTERNAL, EXISTING_28_MAP, GENERATED_RECIPE,
                       // GENERIC_HANDLER or GENERATED_NATIVE_HELPER
  std::string Kernel;
};

// How a repository primitive resolves. Id, scope and handler are trimmed of
// white space; id and scope compare exactly. The first matching row decides:
// scope COMPILER_INTERNAL -> FILTERED_COMPILER_INTERNAL (no kernel); a core
// id or an alias of one -> EXISTING_28_MAP (EXISTING_28); a recipe id ->
// GENERATED_RECIPE (PRIMITIVE_COMPILER_RECIPE); scope V1_NORMALIZED ->
// GENERIC_HANDLER (the handler, or GENERIC_SEMANTIC_KERNEL without one);
// otherwise GENERATED_NATIVE_HELPER with the handler. The family is not used.
RepositoryPrimitiveResolution ResolveRepositoryPrimitive(std::string_view id, std::string_view family,
                                                         std::string_view scope, std::string_view handler);

}  // namespace qm
