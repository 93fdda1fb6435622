// Small fixed tables of the rule-based lowering: the kernel family that
// witnesses each derived primitive, the aliases of repository primitives
// and the primitives that have a repository recipe. Built once at start-up,
// read-only afterwards.
#pragma once

#include <map>
#include <set>
#include <string>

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

}  // namespace qm
