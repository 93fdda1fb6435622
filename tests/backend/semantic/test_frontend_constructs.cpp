// The construct table, the fact crosswalk, their join and the canonical
// construct names.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "backend/semantic/frontend_constructs.h"

namespace qm {
namespace {

// Pins the two tables against each other: a construct in the execution table must be unique and
// have a crosswalk entry, while the crosswalk may hold more, and that surplus is listed by name.
// The sizes follow from it, 43 constructs plus 7 found only in the crosswalk make 50, which is
// also the row count of the joined matrix tested next. A construct added to either table therefore
// moves several expectations at once.
TEST(FrontendConstructs, TableCountsAndCoverage) {
  EXPECT_EQ(frontendConstructExecution().size(), 43u);
  EXPECT_EQ(frontendFactCrosswalk().size(), 50u);
  std::set<std::string_view> table;
  for (const auto& row : frontendConstructExecution()) {
    // insert reports false in second when the name is already in the set, so a repeated construct
    // fails here with its name.
    EXPECT_TRUE(table.insert(row.Construct).second) << row.Construct;
    EXPECT_NE(frontendFactCrosswalkOf(row.Construct), nullptr) << row.Construct;
  }
  std::set<std::string_view> only_crosswalk;
  for (const auto& entry : frontendFactCrosswalk()) {
    if (!table.count(entry.Construct)) only_crosswalk.insert(entry.Construct);
  }
  EXPECT_EQ(only_crosswalk,
            (std::set<std::string_view>{"address", "deref", "expression", "loop", "object", "print", "unknown"}));
  EXPECT_EQ(*frontendConstructFamilies("function"),
            (std::vector<std::string_view>{"declaration", "binding", "call", "expression"}));
  EXPECT_EQ(*frontendConstructFamilies("conversion"), (std::vector<std::string_view>{"expression", "type"}));
  const auto* sw = frontendFactCrosswalkOf("switch");
  ASSERT_NE(sw, nullptr);
  EXPECT_EQ(sw->StructuralKind, "SwitchMatchStmt");
  EXPECT_EQ(sw->UASTKind, "switch");
  // The lookup is case sensitive, and a name it does not find gives null.
  EXPECT_EQ(frontendFactCrosswalkOf("Switch"), nullptr);
}

TEST(FrontendConstructs, MatrixIsFiftySortedRows) {
  auto rows = UniversalFrontendConstructMatrix();
  ASSERT_EQ(rows.size(), 50u);
  EXPECT_EQ(rows.front().Construct, "address");
  EXPECT_EQ(rows.back().Construct, "while");
  // Strictly less rules out repeated constructs as well as wrong order.
  for (std::size_t i = 1; i < rows.size(); ++i) EXPECT_LT(rows[i - 1].Construct, rows[i].Construct);
  for (const auto& row : rows) {
    // "print" is one of the seven crosswalk-only names, so this shows that the join still gives
    // such a row an execution primitive.
    if (row.Construct != "print") continue;
    EXPECT_EQ(row.UASTStructure, "CallExpr");
    EXPECT_EQ(row.UASTKind, "call");
    EXPECT_EQ(row.ExecutionPrimitives, std::vector<std::string>{"expression"});
  }
  // Each call gives a list of its own.
  rows[0].ExecutionPrimitives.push_back("changed");
  EXPECT_EQ(UniversalFrontendConstructMatrix()[0].ExecutionPrimitives, std::vector<std::string>{"expression"});
  auto json = json::Marshal(UniversalFrontendConstructMatrix()[1]);
  ASSERT_TRUE(json.ok());
  EXPECT_EQ(*json,
            R"({"construct":"aggregate","uast_structure":"AggregateExpr","uast_kind":"aggregate",)"
            R"("execution_primitives":["data","expression"]})");
}

TEST(FrontendConstructs, CanonicalHarvestConstruct) {
  // The inputs mix outer blanks, capitals and hyphens. A name with no canonical form of its own,
  // such as "Foo", comes back in lower case.
  const std::pair<const char*, const char*> cases[] = {
      {"  EQ ", "binary"},         {"Println", "call"},   {"range_iteration", "iteration"},
      {"while", "while"},          {"Foo", "foo"},        {"", ""},
      {"\tsymbol-reference\n", "identifier"},             {"conditional", "if"},
      {"map_access", "index"},     {"channel_receive", "expression"},
      {"assignment", "assign"},    {"bit_or", "binary"},  {"exceptions", "exception"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(canonicalHarvestConstruct(in), want) << in;
}

}  // namespace
}  // namespace qm
