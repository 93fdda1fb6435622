// Seed facets of structural kinds, read from the basis.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backend/uast/default_facets.h"

namespace qm {
namespace {

TEST(DefaultFacets, RowsOfTheSeedMatrix) {
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"ForEachStmt", {"UASF_0077", "UASF_0125"}},
      {"SymbolRef", {"UASF_0111"}},
      {"Scope", {"UASF_0051"}},
      {"NoSuchKind", {}},
      {"scope", {}},
      {"", {}},
  };
  for (const auto& [kind, want] : cases) EXPECT_EQ(defaultUniversalFacets(kind), want) << kind;
}

}  // namespace
}  // namespace qm
