#include "backend/lowering/repository_tables.h"

namespace qm {

const std::map<std::string, std::string, std::less<>>& derivedPrimitiveWitnessKernels() {
  static const auto* const table = new std::map<std::string, std::string, std::less<>>{
      {"ALL", "REDUCE"},   {"AVERAGE2", "BINARY"}, {"DOUBLE", "BINARY"},
      {"FILTER", "CONTROL"}, {"MEAN", "REDUCE"},   {"RMS", "REDUCE"}};
  return *table;
}

const std::map<std::string, std::string, std::less<>>& repositoryPrimitiveAliases() {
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

}  // namespace qm
