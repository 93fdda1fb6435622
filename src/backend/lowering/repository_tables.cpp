/*
 * Holds the fixed name tables and resolves a repository primitive against them by a chain of tests
 * in which the first hit wins. The lookups are exact and case-sensitive, and the tables are built
 * on first use and then shared by reference.
 */
#include "backend/lowering/repository_tables.h"

#include "support/unicode.h"

namespace qm {

const std::map<std::string, std::string, std::less<>>& derivedPrimitiveWitnessKernels() {
  static const auto* const table = new std::map<std::string, std::string, std::less<>>{
      {"ALL", "REDUCE"},   {"AVERAGE2", "BINARY"}, {"DOUBLE", "BINARY"},
      {"FILTER", "CONTROL"}, {"MEAN", "REDUCE"},   {"RMS", "REDUCE"}};
  return *table;
}

const std::map<std::string, std::string, std::less<>>& repositoryPrimitiveAliases() {
  // The resolver uses this table only to recognise an alias; it does not replace the id with the
  // target name.
  static const auto* const table = new std::map<std::string, std::string, std::less<>>{
      {"CONST", "LITERAL"}, {"LOAD_LOCAL", "LOAD"},  {"STORE_LOCAL", "ASSIGNMENT"},
      {"MOD", "REM"},       {"SHR_LOGICAL", "SHR"}, {"LOGICAL_NOT", "NOT"}};
  return *table;
}

const std::set<std::string, std::less<>>& repositoryRecipeIDs() {
  static const auto* const table =
      new std::set<std::string, std::less<>>{"ALL", "AVERAGE2", "DOUBLE", "FILTER", "MEAN", "RMS"};
  return *table;
}

const std::set<std::string, std::less<>>& repositoryExisting28() {
  static const auto* const table = new std::set<std::string, std::less<>>{
      "ADD", "SUB", "MUL",     "DIV",  "REM",        "POW",    "BIT_AND",   "BIT_OR", "BIT_XOR",
      "SHL", "SHR", "EQ",      "NE",   "LT",         "LE",     "GT",        "GE",     "AND",
      "OR",  "NOT", "LITERAL", "LOAD", "ASSIGNMENT", "RETURN", "ITERATION", "CALL",   "APPEND"};
  return *table;
}

// Order matters where tests overlap. MEAN with scope V1_NORMALIZED becomes GENERATED_RECIPE,
// because recipe ids are tested before that scope. MOD becomes EXISTING_28_MAP through its alias,
// while the returned id stays MOD.
RepositoryPrimitiveResolution ResolveRepositoryPrimitive(std::string_view id, std::string_view /*family*/,
                                                         std::string_view scope, std::string_view handler) {
  RepositoryPrimitiveResolution out;
  out.ID = std::string(unicode::TrimSpace(id));
  const std::string_view trimmedScope = unicode::TrimSpace(scope);
  const std::string trimmedHandler(unicode::TrimSpace(handler));
  const auto& aliases = repositoryPrimitiveAliases();
  const auto alias = aliases.find(out.ID);
  // Tested first so that the internal scope filters out even a core id such as ADD; the kernel
  // stays empty.
  if (trimmedScope == "COMPILER_INTERNAL") {
    out.Status = "FILTERED_COMPILER_INTERNAL";
  } else if (repositoryExisting28().count(out.ID) != 0 || (alias != aliases.end() && !alias->second.empty())) {
    out.Status = "EXISTING_28_MAP";
    out.Kernel = "EXISTING_28";
  } else if (repositoryRecipeIDs().count(out.ID) != 0) {
    out.Status = "GENERATED_RECIPE";
    out.Kernel = "PRIMITIVE_COMPILER_RECIPE";
  } else if (trimmedScope == "V1_NORMALIZED") {
    out.Status = "GENERIC_HANDLER";
    out.Kernel = trimmedHandler.empty() ? "GENERIC_SEMANTIC_KERNEL" : trimmedHandler;
  } else {
    out.Status = "GENERATED_NATIVE_HELPER";
    // There is no default here, so an empty handler gives an empty kernel, unlike the branch
    // above.
    out.Kernel = trimmedHandler;
  }
  return out;
}

}  // namespace qm
