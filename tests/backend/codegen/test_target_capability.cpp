// The target capability matrix on the shipped catalogue (the planes and the
// status counts per target), its rules on a small hand-made basis, the
// one-hot check, the document check with its blocked-label message, and the
// cache that keeps a failed build.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backend/codegen/capability/target_capability.h"
#include "lang/registry.h"

namespace qm {
namespace {
namespace target_capability_test {

// The reference stays valid after the local result is gone, because that result only points to the
// record shared by every caller. A failed build is reported without stopping, since a fatal
// assertion cannot be used in a function that returns a value.
const UASTTargetCapabilityMatrix& Shipped() {
  auto matrix = UniversalTargetCapabilityMatrix();
  if (!matrix.ok()) {
    ADD_FAILURE() << matrix.error().Text();
    // Static, so that the returned reference does not dangle.
    static const UASTTargetCapabilityMatrix kEmpty;
    return kEmpty;
  }
  return **matrix;
}

// A missing category, target or status gives -1, which keeps it apart from a stored count of 0.
// The rows below that expect 0 therefore also prove that the entry exists.
int64_t Count(const UASTTargetCapabilityMatrix& m, const std::string& category, const std::string& target,
              const std::string& status) {
  auto c = m.StatusCounts.find(category);
  if (c == m.StatusCounts.end()) return -1;
  auto t = c->second.find(target);
  if (t == c->second.end()) return -1;
  auto s = t->second.find(status);
  return s == t->second.end() ? -1 : s->second;
}

TEST(TargetCapability, PlanesOfTheShippedCatalogue) {
  const UASTTargetCapabilityMatrix& m = Shipped();
  // The order matters as well as the names: later checks use bare column numbers, where 0 is r, 3
  // is rust and 6 is zig.
  const std::vector<std::string> registry = {"r",     "go",  "python", "rust", "c",      "cpp",  "zig",
                                             "julia", "nim", "csharp", "java", "kotlin", "swift"};
  for (const UASTCapabilityPlane* plane : {&m.Structures, &m.Facets, &m.Relations, &m.Fields}) {
    EXPECT_EQ(plane->Targets, registry);
  }
  // These sizes are tied to the counts below and to the cell total in the column test, so a change
  // to the catalogue has to be carried through all three.
  EXPECT_EQ(m.Structures.Rows.size(), 109u);
  EXPECT_EQ(m.Facets.Rows.size(), 334u);
  EXPECT_EQ(m.Relations.Rows.size(), 55u);
  EXPECT_EQ(m.Fields.Rows.size(), 57u);
  EXPECT_FALSE(validateUASTCapabilityMatrix(m));

  struct Row {
    std::string category, target, status;
    int64_t count;
  };
  // Every structural kind has an implemented contract; 76 facets are seeded
  // by some kind; the other 258 follow the coverage of the target's language
  // (zig has none, go, python and julia cover no unseeded facet, r 38).
  const std::vector<Row> rows = {
      {"structure", "r", "direct", 109},
      {"structure", "zig", "direct", 109},
      {"structure", "swift", "unknown", 0},
      {"facet", "zig", "direct", 76},
      {"facet", "zig", "unknown", 258},
      {"facet", "zig", "unsupported", 0},
      {"facet", "go", "unsupported", 258},
      {"facet", "python", "unsupported", 258},
      {"facet", "julia", "unsupported", 258},
      {"facet", "julia", "direct", 76},
      {"facet", "r", "direct", 76},
      {"facet", "r", "unknown", 38},
      {"facet", "r", "unsupported", 220},
      {"relation", "c", "direct", 16},
      {"relation", "c", "unknown", 39},
      {"relation", "kotlin", "lowerable", 0},
      {"field", "nim", "direct", 28},
      {"field", "nim", "unknown", 29},
      {"field", "nim", "runtime-required", 0},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(Count(m, row.category, row.target, row.status), row.count)
        << row.category << " " << row.target << " " << row.status;
  }
  // Every target map holds all five statuses.
  for (const auto& [category, byTarget] : m.StatusCounts) {
    EXPECT_EQ(byTarget.size(), 13u) << category;
    for (const auto& [target, tally] : byTarget) EXPECT_EQ(tally.size(), 5u) << category << " " << target;
  }
  EXPECT_EQ(m.Fields.Status(m.Fields.rowOf("source_span"), 0), "direct");
  EXPECT_EQ(m.Fields.Status(m.Fields.rowOf("semantic_facets"), 0), "direct");
  // Column 3 is rust. The unknown status of abi.calls on the next line is what makes the document
  // check refuse that relation for rust.
  EXPECT_EQ(m.Relations.Status(m.Relations.rowOf("scope.parent"), 3), "direct");
  EXPECT_EQ(m.Relations.Status(m.Relations.rowOf("abi.calls"), 3), "unknown");
}

TEST(TargetCapability, ProfileRows) {
  // This order differs from the registry order above, so a profile row must not be used as a
  // target column.
  const std::vector<std::string> languages = {"python", "r",  "rust", "cpp",   "kotlin", "java",
                                              "csharp", "go", "c",    "julia", "nim",    "swift"};
  EXPECT_EQ(profileRow("cpp", languages), 3);  // clang_cpp read as cpp
  EXPECT_EQ(profileRow("c#", languages), 6);
  // A target without a profile gives -1, a normal answer that the matrix rules turn into unknown
  // rather than an error.
  EXPECT_EQ(profileRow("zig", languages), -1);
  EXPECT_EQ(profileRow("", languages), -1);
  // Without a list the function uses its own default, in which swift is also row 11.
  EXPECT_EQ(profileRow("swift"), 11);
}

TEST(TargetCapability, StatusPrecedenceAndUnknownMarks) {
  UASTCapabilityPlane plane = newCapabilityPlane({"a", "b", "c"}, {"t1", "t2"});
  // Setting a status adds a mark and does not clear an earlier one, so this cell ends with two
  // marks, and lowerable outranks unsupported.
  plane.set(0, 0, "unsupported");
  plane.set(0, 0, "lowerable");  // a second mark: precedence decides
  plane.set(1, 0, "unknown");
  plane.set(1, 1, "whatever");
  plane.set(2, 1, "runtime-required");
  EXPECT_EQ(plane.Status(0, 0), "lowerable");
  EXPECT_EQ(plane.Status(1, 0), "unknown");
  EXPECT_EQ(plane.Unknown.At(1, 1), 1);  // an unrecognised text marks Unknown
  EXPECT_EQ(plane.Status(1, 1), "unknown");
  EXPECT_EQ(plane.Status(2, 0), "unknown");  // no mark at all
  EXPECT_EQ(plane.Status(2, 1), "runtime-required");
  EXPECT_EQ(plane.rowOf("c"), 2);
  EXPECT_EQ(plane.rowOf("d"), -1);
}

// A basis of three kinds over four facets and two languages; the registry
// implements only K0, so K1 and K2 decide by coverage.
UniversalASTBasis SmallBasis() {
  // zig is left out of the languages on purpose, so that it can serve as a target without a
  // coverage row.
  UniversalASTBasis b;
  b.StructuralKinds = {"K0", "K1", "K2"};
  b.Facets = {"F0", "F1", "F2", "F3"};
  b.ConcreteRelations = {"syntax.child", "abi.calls"};
  b.Fields = {"name", "source_span", "symbol"};
  b.Languages = {"go", "r"};
  // Rows are kinds and columns are facets. K2 gets no entry, so it seeds nothing, and F3 has no
  // kind that seeds it.
  b.StructuralFacetSeed = matrix::NewSparseMatrix(3, 4);
  b.StructuralFacetSeed.Set(0, 0, 1);  // K0 seeds F0
  b.StructuralFacetSeed.Set(1, 1, 1);  // K1 seeds F1 (covered by r only)
  b.StructuralFacetSeed.Set(1, 2, 2);  // and F2 (covered by nobody)
  // Rows are languages and columns are facets. Row 0, go, stays empty and so covers nothing; row
  // 1, r, covers F1 partly and F3 fully.
  b.CoverageUpper = matrix::NewSparseMatrix(2, 4);
  // A partial value of 0.5 is enough to count as covered, which is why F1 on r is unknown and not
  // unsupported.
  b.CoverageUpper.Set(1, 1, 0.5);
  b.CoverageUpper.Set(1, 3, 1);
  return b;
}

// Every kind has a contract, but only K0's is implemented, so the rules are tested on the
// Implemented flag and not on a contract being present.
UASTStructureProjectionRegistry SmallRegistry() {
  UASTStructureProjectionRegistry r;
  for (const char* kind : {"K0", "K1", "K2"}) {
    StructureProjectionContract c;
    c.StructureKind = kind;
    c.Implemented = std::string(kind) == "K0";
    r.Contracts.push_back(c);
  }
  return r;
}

TEST(TargetCapability, RulesOnAHandMadeBasis) {
  auto built = buildTargetCapabilityMatrixFrom(SmallBasis(), {"go", "r", "zig"}, SmallRegistry());
  ASSERT_TRUE(built.ok()) << built.error().Text();
  const UASTTargetCapabilityMatrix& m = *built;
  struct Cell {
    const UASTCapabilityPlane* plane;
    std::string row, target, status;
  };
  // Take K1, which seeds F1 and F2. For go neither is covered, so it is unsupported; for r one
  // covered facet is enough to make it unknown, though F2 is not covered; zig has no coverage row,
  // so nothing can be ruled out. F1 follows the same path, because a seed from the unimplemented
  // K1 does not make it direct.
  const std::vector<Cell> cells = {
      {&m.Structures, "K0", "zig", "direct"},      // implemented
      {&m.Structures, "K1", "go", "unsupported"},  // seeds facets, none covered by go
      {&m.Structures, "K1", "r", "unknown"},       // r covers F1
      {&m.Structures, "K1", "zig", "unknown"},     // no language row
      {&m.Structures, "K2", "go", "unknown"},      // seeds no facet
      {&m.Facets, "F0", "go", "direct"},           // seeded by an implemented kind
      {&m.Facets, "F1", "go", "unsupported"},
      {&m.Facets, "F1", "r", "unknown"},
      {&m.Facets, "F3", "r", "unknown"},
      {&m.Facets, "F3", "zig", "unknown"},
      {&m.Relations, "syntax.child", "go", "direct"},
      {&m.Relations, "abi.calls", "r", "unknown"},
      {&m.Fields, "name", "go", "direct"},
      {&m.Fields, "source_span", "go", "direct"},
      {&m.Fields, "symbol", "go", "unknown"},
  };
  for (const Cell& c : cells) {
    EXPECT_EQ(c.plane->Status(c.plane->rowOf(c.row), c.plane->targetOf(c.target)), c.status)
        << c.row << " " << c.target;
  }
}

TEST(TargetCapability, OneHotCheckNamesThePlaneAndCell) {
  auto built = buildTargetCapabilityMatrixFrom(SmallBasis(), {"go", "r"}, SmallRegistry());
  ASSERT_TRUE(built.ok());
  UASTTargetCapabilityMatrix twice = *built;
  // Cell 1,1 is abi.calls on r, which already carries the unknown mark, so a direct mark makes
  // two.
  twice.Relations.set(1, 1, "direct");
  EXPECT_EQ(validateUASTCapabilityMatrix(twice).Text(), "UAST relations capability cell 1,1 is not one-hot");
  UASTTargetCapabilityMatrix none = *built;
  // Cell 2,0 is symbol on go, whose single mark is unknown; clearing it leaves none. Status would
  // still answer unknown for such a cell, so only this check tells the two apart.
  none.Fields.Unknown.Set(2, 0, 0);
  EXPECT_EQ(validateUASTCapabilityMatrix(none).Text(), "UAST fields capability cell 2,0 is not one-hot");
}

UniversalASTNode Node(int64_t id, std::string kind, std::vector<std::string> facets = {},
                      std::vector<std::string> fields = {}) {
  UniversalASTNode n;
  n.ID = id;
  n.StructuralKind = std::move(kind);
  n.SemanticFacets = std::move(facets);
  for (const std::string& f : fields) n.Fields[f] = json::Value();
  return n;
}

TEST(TargetCapability, DocumentCheck) {
  const UASTTargetCapabilityMatrix& m = Shipped();
  // An unseeded facet of the shipped basis (the first facet no kind seeds).
  std::string unseeded;
  for (std::size_t f = 0; f < m.Facets.Rows.size() && unseeded.empty(); ++f) {
    // Column 6 is zig, which has no coverage data. There a facet is direct only when an
    // implemented kind seeds it, so the first one that is not direct is unseeded.
    if (m.Facets.Status(static_cast<int64_t>(f), 6) != "direct") unseeded = m.Facets.Rows[f];
  }
  ASSERT_FALSE(unseeded.empty());

  UniversalASTDocument clean;
  // Foo is no row of the structures plane, yet the document still passes: this check blocks labels
  // the matrix knows and leaves unknown names alone.
  clean.Nodes = {Node(0, "Scope", {}, {"name", "source_span"}), Node(1, "CallExpr"), Node(2, "Foo")};
  UniversalASTRelation parent;
  parent.Kind = "scope.parent";
  clean.Relations = {parent};

  UniversalASTDocument abi = clean;
  UniversalASTRelation calls;
  calls.Kind = "abi.calls";
  // The relation is added twice but must be named once in the message.
  abi.Relations.push_back(calls);
  abi.Relations.push_back(calls);

  UniversalASTDocument facet = clean;
  facet.Nodes[1].SemanticFacets = {unseeded};

  UniversalASTDocument fields = clean;
  // The two blocked fields sit on different nodes, and the message joins them in sorted order,
  // results before symbol.
  fields.Nodes[0].Fields["symbol"] = json::Value();
  fields.Nodes[1].Fields["results"] = json::Value();
  fields.Nodes[1].FieldMask = {"value_category"};  // the mask is not read

  UniversalASTDocument empty;
  struct Case {
    const UniversalASTDocument* doc;
    std::string target, error;
  };
  // Aliases such as py are accepted, and the message gives the resolved id, so " C# " is reported
  // as csharp. The facet is unsupported on julia and unknown on zig, and both statuses block it.
  const std::vector<Case> cases = {
      {&clean, "go", ""},
      {&clean, "py", ""},
      {&empty, "zig", ""},
      {&clean, "fortran", "unknown target \"fortran\""},
      {&abi, "rust", "target \"rust\" cannot execute UAST relations [abi.calls]"},
      {&abi, " C# ", "target \"csharp\" cannot execute UAST relations [abi.calls]"},
      {&facet, "julia", "target \"julia\" cannot execute UAST facets [" + unseeded + "]"},
      {&facet, "zig", "target \"zig\" cannot execute UAST facets [" + unseeded + "]"},
      {&fields, "c", "target \"c\" cannot execute UAST fields [results symbol]"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(validateUASTTargetCapabilities(c.doc, c.target).Text(), c.error) << c.target;
  }
}

// A translation reads one target's columns, compiled in: every cell is the
// derived matrix's status, a label that is no row and a name that is no
// target have none.
TEST(TargetCapability, TargetColumnsMatchTheDerivedMatrix) {
  // The matrix is derived afresh here, so compiled columns that no longer agree with the
  // derivation rules make the test fail.
  auto derived = deriveUniversalTargetCapabilityMatrix();
  ASSERT_TRUE(derived.ok()) << derived.error().Text();
  // The position in this array is the plane number passed to the columns, so the order structures,
  // facets, relations, fields must be kept.
  const UASTCapabilityPlane* planes[] = {&derived->Structures, &derived->Facets, &derived->Relations,
                                         &derived->Fields};
  std::size_t cells = 0;
  for (std::size_t c = 0; c < derived->Structures.Targets.size(); ++c) {
    const std::string& target = derived->Structures.Targets[c];
    auto columns = universalTargetCapabilityColumns(target);
    ASSERT_TRUE(columns.ok()) << columns.error().Text();
    ASSERT_TRUE(columns->Known) << target;
    for (std::size_t p = 0; p < 4; ++p) {
      for (std::size_t r = 0; r < planes[p]->Rows.size(); ++r) {
        EXPECT_EQ(columns->Status(p, planes[p]->Rows[r]),
                  planes[p]->Status(static_cast<int64_t>(r), static_cast<int64_t>(c)))
            << target << " plane " << p << " " << planes[p]->Rows[r];
        ++cells;
      }
      // A label without a row gives an empty text and not "unknown", which is a real status of a
      // listed label.
      EXPECT_EQ(columns->Status(p, "Foo"), "") << target << " plane " << p;
      EXPECT_EQ(columns->Status(p, ""), "") << target << " plane " << p;
    }
  }
  // Thirteen targets times 555 rows make 7215 cells; without this total, empty planes would let
  // the loops pass with nothing compared.
  EXPECT_EQ(cells, 13u * (109 + 334 + 55 + 57));
  // Only exact ids are known here, so py fails although the document check accepts it. The call
  // itself still succeeds, and callers have to look at Known.
  for (const char* name : {"fortran", "py", "C", ""}) {
    auto columns = universalTargetCapabilityColumns(name);
    ASSERT_TRUE(columns.ok()) << columns.error().Text();
    EXPECT_FALSE(columns->Known) << name;
    EXPECT_EQ(columns->Status(0, "IfStmt"), "") << name;
  }
}

TEST(TargetCapability, FailedBuildIsKeptForEveryCaller) {
  int runs = 0;
  // The builder counts its runs through a captured reference, so the counter must outlive the
  // cache.
  TargetCapabilityMatrixCache cache([&runs](UASTTargetCapabilityMatrix&) {
    ++runs;
    return Error::New("basis unavailable");
  });
  auto first = targetCapabilityMatrixOf(cache);
  auto second = targetCapabilityMatrixOf(cache);
  ASSERT_FALSE(first.ok());
  ASSERT_FALSE(second.ok());
  // The second caller must get the very error that was stored, not a new one with the same text.
  EXPECT_TRUE(second.error().Is(first.error()));
  EXPECT_EQ(second.error().Text(), "basis unavailable");
  // A failure is kept like a success: the second request does not run the builder again.
  EXPECT_EQ(runs, 1);
  // The shipped matrix is one record for every caller.
  EXPECT_EQ(*UniversalTargetCapabilityMatrix(), *UniversalTargetCapabilityMatrix());
}

}  // namespace target_capability_test
}  // namespace
}  // namespace qm
