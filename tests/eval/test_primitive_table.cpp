/*
 * Pins the contents of the primitive table from two sides. Lookups goes through the name index,
 * where a repeated name resolves to its later row, and Shape walks the raw rows to check their
 * numbering, arity totals and kernel classes. An edit that adds, drops or moves a row will
 * therefore break several expectations at once.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "eval/primitive_table.h"

namespace qm::eval {
namespace {

TEST(PrimitiveTable, Lookups) {
  const PrimitiveSpec* system = primitiveByName("system");
  ASSERT_NE(system, nullptr);
  // Rows 375 and 376 are both named system; the index answers with the later one, whose arity is 4
  // rather than 7.
  EXPECT_EQ(system->TableIndex, "376");
  EXPECT_EQ(system->Arity, "4");
  EXPECT_EQ(system->Kernel, "runtime");

  struct Case {
    const char* name;
    const char* kernel;
  } cases[] = {{"if", "language"},         {"+", "arithmetic"},     {"[[<-", "replacement"},
               {"nzchar", "character"},     {"cumvar", "cumulative"}, {"unlist", "combine"},
               {"as.POSIXct", "datetime"},  {"La_rs", "matrix"},      {"is.function", "predicate"}};
  for (const Case& c : cases) {
    const PrimitiveSpec* row = primitiveByName(c.name);
    ASSERT_NE(row, nullptr) << c.name;
    EXPECT_EQ(row->Kernel, c.kernel) << c.name;
  }
  // Arity and TableIndex are held as text, so they are compared with strings.
  EXPECT_EQ(primitiveByName("if")->Arity, "-1");
  EXPECT_EQ(primitiveByName("La_rs")->TableIndex, "670");
  EXPECT_EQ(primitiveByName("La_rs_cmplx")->TableIndex, "671");
  EXPECT_EQ(primitiveByName("format")->Arity, "9");
  EXPECT_EQ(primitiveByName("scan")->Arity, "19");
  // Exact, case-sensitive names only.
  EXPECT_EQ(primitiveByName("dplyr_filter"), nullptr);
  // Neither letter case nor surrounding blanks are adjusted before the lookup.
  EXPECT_EQ(primitiveByName("System"), nullptr);
  EXPECT_EQ(primitiveByName(" if"), nullptr);
  // Three names occur twice, system, La_rs and La_rs_cmplx, so 702 rows give 699 keys.
  EXPECT_EQ(primitiveIndex().size(), 699u);
}

TEST(PrimitiveTable, Shape) {
  const std::vector<PrimitiveSpec>& rows = PrimitiveMatrix();
  ASSERT_EQ(rows.size(), 702u);
  // A row's stated index must equal its position, so inserting a row means renumbering all those
  // after it.
  for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].TableIndex, std::to_string(i));
  EXPECT_EQ(rows[375].Name, "system");
  EXPECT_EQ(rows[375].Arity, "7");
  EXPECT_EQ(rows[376].Name, "system");
  EXPECT_EQ(rows[666].Name, "La_rs");
  EXPECT_EQ(rows[667].Name, "La_rs_cmplx");
  EXPECT_EQ(rows[670].Name, "La_rs");
  EXPECT_EQ(rows[671].Name, "La_rs_cmplx");

  std::map<std::string, int> arities;
  for (const PrimitiveSpec& r : rows) ++arities[r.Arity];
  // The counts add up to the 702 rows, so a new row must also raise one of them.
  const std::map<std::string, int> wantArities = {{"-1", 85}, {"0", 48}, {"1", 218}, {"2", 150},
                                                  {"3", 93},  {"4", 45}, {"5", 27},  {"6", 16},
                                                  {"7", 7},   {"8", 10}, {"9", 2},   {"19", 1}};
  EXPECT_EQ(arities, wantArities);

  // Kernel classes in order of first appearance, with their row counts.
  const std::vector<std::pair<std::string, int>> wantClasses = {
      {"language", 51},        {"replacement", 20},       {"subset", 5},           {"runtime", 148},
      {"character", 36},       {"environment", 76},       {"arithmetic", 7},       {"matrix", 46},
      {"relational", 6},       {"logical", 3},            {"logical-short-circuit", 2},
      {"logical-reduction", 2}, {"attribute", 18},        {"numeric-complex", 7},  {"combine", 1},
      {"matching", 8},         {"missingness", 2},        {"reduction", 13},       {"io", 77},
      {"numeric-unary", 33},   {"numeric-binary", 8},     {"numeric-ternary", 2},  {"random", 25},
      {"cumulative", 5},       {"coercion-atomic", 7},    {"coercion-mode", 1},    {"bitwise", 11},
      {"system", 22},          {"predicate", 24},         {"numeric-predicate", 3}, {"ordering", 7},
      {"serialization", 17},   {"iteration", 2},          {"datetime", 7}};
  std::vector<std::string> order;
  std::map<std::string, int> counts;
  for (const PrimitiveSpec& r : rows) {
    // The old count is zero only when a class is first met, which records each class once, in row
    // order.
    if (counts[r.Kernel]++ == 0) order.push_back(r.Kernel);
  }
  // Must stop the test on a mismatch, because the loop below indexes order by the wanted size.
  ASSERT_EQ(order.size(), wantClasses.size());
  for (size_t i = 0; i < wantClasses.size(); ++i) {
    EXPECT_EQ(order[i], wantClasses[i].first);
    EXPECT_EQ(counts[wantClasses[i].first], wantClasses[i].second) << wantClasses[i].first;
  }
  // Names of one class keep their stated order, for example the arithmetic ones.
  std::vector<std::string> arithmetic;
  // Rows of other classes are passed over, so only the relative order matters.
  for (const PrimitiveSpec& r : rows) {
    if (r.Kernel == "arithmetic") arithmetic.push_back(r.Name);
  }
  EXPECT_EQ(arithmetic, (std::vector<std::string>{"+", "-", "*", "/", "^", "%%", "%/%"}));
}

}  // namespace
}  // namespace qm::eval
