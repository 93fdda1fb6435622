// The embedded UAST basis: load and cache, the shape check with one broken
// copy per failure, the facts the rest of the system relies on, relation
// applicability of every structural kind and the field masks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "backend/uast/basis.h"
#include "support/format.h"
#include "support/hash.h"
#include "support/json.h"

namespace qm::embedded {
// Declared by hand to give the tests the raw text. The declaration has to agree with the
// definition it is linked to.
std::string_view uast_basis();
}  // namespace qm::embedded

namespace qm {
namespace {

using Names = std::vector<std::string>;

// Gives the tests the one loaded record of the process. Loading is requested on each call, so a
// test works on its own and in any order. The reference is const: a test that wants to change
// something copies the basis first.
const UniversalASTBasis& B() {
  EXPECT_FALSE(loadUniversalASTBasis());
  return uastEmbedded().Basis;
}

// Finds the index of a label that the test expects to exist. The expectation is non-fatal because
// the fatal gtest macros cannot be used in a function that returns a value; a wrong label is
// reported with its text and the index is still returned.
int64_t Row(const Names& labels, std::string_view label) {
  int64_t i = basisIndex(labels, label);
  EXPECT_GE(i, 0) << label;
  return i;
}

// Turns the nonzero cells of a row into labels. The labels must be the list that the matrix
// columns index, for example Facets for StructuralFacetSeed and Fields for StructuralField;
// another list would give wrong names or run past its end.
Names RowNames(const matrixir::SparseMatrix& m, int64_t row, const Names& labels) {
  Names out;
  for (const auto& [col, value] : m.RowCells(row)) {
    if (value != 0) out.push_back(labels[static_cast<std::size_t>(col)]);
  }
  return out;
}

// The facets a kind seeds, in facet order.
Names Seeds(std::string_view kind) {
  // The row is looked up among the kinds and the columns are named by the facets, so a kind label
  // that is not in the catalogue shows up as a failure in Row.
  const auto& b = B();
  return RowNames(b.StructuralFacetSeed, Row(b.StructuralKinds, kind), b.Facets);
}

// Crosswalk fields, the kind's fields and the fields of its facets, in field order.
Names Mask(std::string_view kind, const Names& facets) {
  const auto& b = B();
  // A set, because the three sources overlap: a field such as operands can be both a crosswalk
  // field and a field of the kind, and must be listed once.
  std::set<std::string> on(b.CrosswalkFields.begin(), b.CrosswalkFields.end());
  for (const auto& f : RowNames(b.StructuralField, Row(b.StructuralKinds, kind), b.Fields)) on.insert(f);
  for (const auto& facet : facets) {
    for (const auto& f : RowNames(b.FacetField, Row(b.Facets, facet), b.Fields)) on.insert(f);
  }
  Names out;
  // The set is sorted by name, so walking the catalogue restores field order. The expected lists
  // in StatedFacts depend on that order.
  for (const auto& f : b.Fields) {
    if (on.count(f)) out.push_back(f);
  }
  return out;
}

// A relation may start at a node: global, the kind's row, or a facet's row.
bool Allowed(std::string_view kind, const Names& facets, std::string_view relation) {
  const auto& b = B();
  // Asked first since a global relation holds for every kind and facet and needs no row in either
  // matrix.
  if (basisIndex(b.GlobalRelations, relation) >= 0) return true;
  // A relation name that is not in the concrete catalogue fails the test here, so a misspelt
  // relation is not mistaken for one that is not allowed.
  int64_t r = Row(b.ConcreteRelations, relation);
  // Just one source has to admit the relation; facets can add relations to those of the kind but
  // cannot take one away.
  if (b.StructuralConcreteRelation.At(Row(b.StructuralKinds, kind), r) != 0) return true;
  for (const auto& facet : facets) {
    if (b.FacetConcreteRelation.At(Row(b.Facets, facet), r) != 0) return true;
  }
  return false;
}

// Walks the concrete catalogue, so the result is in its order. Global relations appear too,
// because the shape check demands that each of them is also a concrete relation.
Names AllowedRelations(std::string_view kind, const Names& facets) {
  Names out;
  for (const auto& r : B().ConcreteRelations) {
    if (Allowed(kind, facets, r)) out.push_back(r);
  }
  return out;
}

// Repeated loads must return the same object, compared by address, and leave the load count at 1,
// although each call of B() in the other tests also asks for a load.
TEST(UASTBasis, LoadsOnceAndKeepsTheRecord) {
  ASSERT_FALSE(loadUniversalASTBasis()) << loadUniversalASTBasis().Text();
  const UASTEmbedded* first = &uastEmbedded();
  EXPECT_FALSE(loadUniversalASTBasis());
  EXPECT_EQ(&uastEmbedded(), first);
  EXPECT_EQ(uastBasisLoadCount(), 1);
  const std::string& id = first->BasisSHA256;
  // A SHA-256 digest has 32 bytes, which makes 64 hex digits; the next check admits lower case
  // only.
  ASSERT_EQ(id.size(), 64u);
  EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(first->Basis.Schema, "quillmorph.universal-ast-basis.v1");
}

// The record the process uses is built from the generated tables; it must
// equal the embedded text decoded and pass the shape check (a table left
// stale after the text changed, or a cell lost or rounded, fails here).
TEST(UASTBasis, GeneratedTablesEqualTheDecodedText) {
  // Both records are local objects, so the cached one is not involved: one is decoded from the
  // text, the other built from the tables, and they are then compared piece by piece.
  UASTEmbedded decoded;
  ASSERT_FALSE(loadUniversalASTBasisText(embedded::uast_basis(), decoded));
  UASTEmbedded built;
  ASSERT_FALSE(buildUniversalASTBasisFromTables(built));
  EXPECT_FALSE(validateUniversalASTBasis(built.Basis)) << validateUniversalASTBasis(built.Basis).Text();
  EXPECT_EQ(built.BasisSHA256, decoded.BasisSHA256);
  EXPECT_EQ(built.Basis.Schema, decoded.Basis.Schema);
  using B = UniversalASTBasis;
  // Pointers to members let one loop compare the same list in both records and name it on failure.
  // A list added to the basis is compared only once it is entered here.
  const std::pair<const char*, Names B::*> lists[] = {
      {"features", &B::Features},         {"facets", &B::Facets},
      {"semantic_axes", &B::SemanticAxes}, {"relation_axes", &B::RelationAxes},
      {"languages", &B::Languages},       {"structural_kinds", &B::StructuralKinds},
      {"concrete_relations", &B::ConcreteRelations}, {"fields", &B::Fields},
      {"layers", &B::Layers},             {"global_relations", &B::GlobalRelations},
      {"crosswalk_fields", &B::CrosswalkFields},
  };
  for (const auto& [name, list] : lists) EXPECT_EQ(built.Basis.*list, decoded.Basis.*list) << name;
  // The same scheme for the matrices; a new matrix needs its own entry as well.
  const std::pair<const char*, matrixir::SparseMatrix B::*> matrices[] = {
      {"feature_facet", &B::FeatureFacet},
      {"feature_signature", &B::FeatureSignature},
      {"facet_axis", &B::FacetAxis},
      {"facet_relation_axis", &B::FacetRelationAxis},
      {"language_facet", &B::LanguageFacet},
      {"coverage_lower", &B::CoverageLower},
      {"coverage_upper", &B::CoverageUpper},
      {"structural_facet_seed", &B::StructuralFacetSeed},
      {"facet_layer", &B::FacetLayer},
      {"structural_layer", &B::StructuralLayer},
      {"facet_concrete_relation", &B::FacetConcreteRelation},
      {"structural_concrete_relation", &B::StructuralConcreteRelation},
      {"facet_field", &B::FacetField},
      {"structural_field", &B::StructuralField},
  };
  using Cells = std::vector<std::tuple<int64_t, int64_t, double>>;
  // Flattens a matrix into row, column and value triples in the order in which Each visits them,
  // so that two matrices can be compared as plain vectors.
  auto cells = [](const matrixir::SparseMatrix& m) {
    Cells out;
    m.Each([&](int64_t r, int64_t c, double v) { out.emplace_back(r, c, v); });
    return out;
  };
  for (const auto& [name, matrix] : matrices) {
    const auto& got = built.Basis.*matrix;
    const auto& want = decoded.Basis.*matrix;
    // The cell list says nothing about the size: two matrices with equal cells can still differ in
    // rows or columns, so the dimensions are compared separately.
    EXPECT_EQ(got.Rows, want.Rows) << name;
    EXPECT_EQ(got.Cols, want.Cols) << name;
    EXPECT_EQ(got.has_entries(), want.has_entries()) << name;
    EXPECT_EQ(cells(got), cells(want)) << name;  // values compared exactly
  }
}

// Recomputes the identifier from the text: parse it, take the part under "basis", bring that to
// canonical JSON and hash the bytes.
TEST(UASTBasis, IdentifierIsTheDigestOfTheCanonicalCatalogue) {
  auto parsed = json::Parse(embedded::uast_basis());
  ASSERT_TRUE(parsed.ok());
  // Only this part is hashed. The digest is stored beside it under "basis_sha256" and could not be
  // part of its own input.
  const json::Value* basis = parsed->Find("basis");
  ASSERT_NE(basis, nullptr);
  // The canonical form is made from JSON text, so the subtree is written out first. The
  // indentation of the embedded text therefore has no influence on the digest.
  auto text = json::Write(*basis);
  ASSERT_TRUE(text.ok());
  auto canonical = json::CanonicalJSONBytes(*text);
  ASSERT_TRUE(canonical.ok());
  EXPECT_EQ(Sha256Hex(*canonical), uastEmbedded().BasisSHA256);
}

TEST(UASTBasis, TextLayoutIsIndentedWithSortedKeys) {
  std::string_view text = embedded::uast_basis();
  // The 14 characters are the opening brace, a newline, two spaces, "basis" in quotes, a colon, a
  // space and the next brace. In sorted order "basis" comes before "basis_sha256", which is looked
  // for at the same indentation.
  EXPECT_EQ(text.substr(0, 14), "{\n  \"basis\": {");
  EXPECT_NE(text.find("\n  \"basis_sha256\": \""), std::string_view::npos);
  EXPECT_EQ(text.back(), '\n');
}

// ------------------------------------------------------------ the check

struct BrokenCopy {
  // Printed when the case fails, to tell the rows of the table apart.
  const char* name;
  // Changes a fresh copy of the basis in place; the cached record is not touched.
  std::function<void(UniversalASTBasis&)> breakIt;
  const char* message;  // "" when the copy must pass
};

// Replaces a whole row: what was there is set to zero, then the new cells are written. An empty
// list therefore clears the row.
void SetRowCells(matrixir::SparseMatrix& m, int64_t row, const std::vector<std::pair<int64_t, double>>& cells) {
  // Copied first because Set changes the row that RowCells refers to, and the loop must not walk
  // cells that are being changed.
  std::vector<std::pair<int64_t, double>> old(m.RowCells(row).begin(), m.RowCells(row).end());
  for (const auto& [col, value] : old) m.Set(row, col, 0);
  for (const auto& [col, value] : cells) m.Set(row, col, value);
}

// The column of the first cell in the feature's row. This is the feature's facet only while the
// row is one-hot, and the row must not be empty, so it may not be asked about a row that was
// cleared before.
int64_t FacetOf(const UniversalASTBasis& b, int64_t feature) { return b.FeatureFacet.RowCells(feature).front().first; }

// Each case makes one change to an intact copy and expects the full error text, or no error where
// the message is empty. Cases with an empty message mark changes that the check has to tolerate.
TEST(UASTBasis, EachBrokenCopyFailsWithItsMessage) {
  // Static, so the lambdas below can use it without a capture. NaN makes every ordered comparison
  // false, so a test like v < 0 or v > 1 would let it through; the NaN cases make sure that it is
  // rejected.
  static const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<BrokenCopy> cases = {
      {"shipped catalogue", [](UniversalASTBasis&) {}, ""},
      {"schema", [](UniversalASTBasis& b) { b.Schema = "quillmorph.universal-ast-basis.v2"; },
       "universal AST basis dimensions differ from v1 contract"},
      {"one feature short", [](UniversalASTBasis& b) { b.Features.pop_back(); },
       "universal AST basis dimensions differ from v1 contract"},
      {"13 languages listed", [](UniversalASTBasis& b) { b.Languages.push_back("zig"); },
       "universal AST basis dimensions differ from v1 contract"},
      {"no global relation", [](UniversalASTBasis& b) { b.GlobalRelations.clear(); },
       "universal AST basis dimensions differ from v1 contract"},
      {"no crosswalk field", [](UniversalASTBasis& b) { b.CrosswalkFields.clear(); },
       "universal AST basis dimensions differ from v1 contract"},
      {"label twice in one list", [](UniversalASTBasis& b) { b.RelationAxes[1] = b.RelationAxes[0]; },
       "universal AST basis labels are not unique"},
      {"empty label", [](UniversalASTBasis& b) { b.Fields[10] = ""; }, "universal AST basis labels are not unique"},
      {"crosswalk field twice", [](UniversalASTBasis& b) { b.CrosswalkFields.push_back("id"); },
       "universal AST basis labels are not unique"},
      {"same label in two lists",
       [](UniversalASTBasis& b) {
         // This case changes nothing. It confirms that "data.flow" really is in both axis lists,
         // so that the passing check shows labels must be unique within a list but not across
         // lists.
         ASSERT_GE(basisIndex(b.SemanticAxes, "data.flow"), 0);
         ASSERT_GE(basisIndex(b.RelationAxes, "data.flow"), 0);
       },
       ""},
      {"facets skip UASF_0002",
       [](UniversalASTBasis& b) {
         // Index 0 keeps UASF_0001 and each later facet moves up by one: index 1 becomes
         // UASF_0003, index 2 becomes UASF_0004. The labels stay unique, so the label step passes
         // and the error names position 2, counted from 1.
         for (std::size_t i = 1; i < b.Facets.size(); ++i) b.Facets[i] = Sprintf("UASF_%04d", static_cast<int>(i + 2));
       },
       "canonical UASF axis is incomplete at 2: got \"UASF_0003\" want \"UASF_0002\""},
      {"global relation not concrete", [](UniversalASTBasis& b) { b.GlobalRelations.push_back("tree.edge"); },
       "global relation \"tree.edge\" is absent from concrete relation catalog"},
      {"crosswalk field not a field", [](UniversalASTBasis& b) { b.CrosswalkFields.push_back("colour"); },
       "crosswalk field \"colour\" is absent from universal field catalog"},
      {"language_facet with 13 rows", [](UniversalASTBasis& b) { b.LanguageFacet.Grow(13, 334); },
       "universal AST basis matrix dimensions differ from axes"},
      {"signature with 66 columns", [](UniversalASTBasis& b) { b.FeatureSignature = matrixir::NewSparseMatrix(553, 66); },
       "universal AST basis matrix dimensions differ from axes"},
      {"matrix missing from the text", [](UniversalASTBasis& b) { b.StructuralField = matrixir::SparseMatrix(); },
       "universal AST basis matrix dimensions differ from axes"},
      {"feature in two facets",
       [](UniversalASTBasis& b) {
         // The next facet, wrapping from 333 to 0, is certain to differ from the present one, so
         // row 5 ends up with two cells instead of one.
         int64_t other = (FacetOf(b, 5) + 1) % 334;
         b.FeatureFacet.Set(5, other, 1);
       },
       "feature quotient row 5 is not one-hot"},
      {"feature in no facet", [](UniversalASTBasis& b) { SetRowCells(b.FeatureFacet, 552, {}); },
       "feature quotient row 552 is not one-hot"},
      {"NaN counts as an entry",
       [](UniversalASTBasis& b) { b.FeatureFacet.Set(7, (FacetOf(b, 7) + 3) % 334, nan); },
       "feature quotient row 7 is not one-hot"},
      {"equal signatures, different facets",
       [](UniversalASTBasis& b) {
         // Searches for the first feature that is in another facet than feature 0. Giving it the
         // signature of feature 0 puts one signature into two facets.
         int64_t r = 0;
         while (FacetOf(b, r) == FacetOf(b, 0)) ++r;
         auto cells = b.FeatureSignature.RowCells(0);
         SetRowCells(b.FeatureSignature, r, {cells.begin(), cells.end()});
       },
       "equal feature signatures split across facets"},
      {"a facet with a second signature",
       [](UniversalASTBasis& b) {
         // Feature 0 gets ones in all 67 columns. The case relies on its facet having another
         // feature with the old signature: the facet then holds two signatures, which breaks the
         // match of 334 facets to 334 signatures.
         std::vector<std::pair<int64_t, double>> all;
         for (int64_t c = 0; c < 67; ++c) all.emplace_back(c, 1);
         SetRowCells(b.FeatureSignature, 0, all);
       },
       "semantic facet quotient does not contain 334 exact classes"},
      {"lower above upper",
       [](UniversalASTBasis& b) {
         // Both values lie between 0 and 1, so only their order, 0.75 above 0.5, can make the
         // interval invalid.
         b.CoverageLower.Set(0, 300, 0.75);
         b.CoverageUpper.Set(0, 300, 0.5);
       },
       "invalid SemanticProgram coverage interval"},
      {"upper above 1", [](UniversalASTBasis& b) { b.CoverageUpper.Set(3, 10, 1.5); },
       "invalid SemanticProgram coverage interval"},
      {"negative lower", [](UniversalASTBasis& b) { b.CoverageLower.Set(3, 10, -0.25); },
       "invalid SemanticProgram coverage interval"},
      {"NaN upper", [](UniversalASTBasis& b) { b.CoverageUpper.Set(2, 20, nan); },
       "invalid SemanticProgram coverage interval"},
      {"infinite upper and lower",
       [](UniversalASTBasis& b) {
         // The two bounds are equal, so a comparison of lower with upper finds nothing wrong; the
         // range from 0 to 1 has to catch it.
         b.CoverageLower.Set(2, 20, std::numeric_limits<double>::infinity());
         b.CoverageUpper.Set(2, 20, std::numeric_limits<double>::infinity());
       },
       "invalid SemanticProgram coverage interval"},
      {"a cell absent from both coverage matrices",
       [](UniversalASTBasis& b) {
         // An absent cell reads as zero, which gives the interval from 0 to 0, and that is valid.
         b.CoverageLower.Set(0, 0, 0);
         b.CoverageUpper.Set(0, 0, 0);
       },
       ""},
  };
  for (const auto& c : cases) {
    // A new copy for each case keeps one change from reaching the next case.
    UniversalASTBasis copy = B();
    c.breakIt(copy);
    Error err = validateUniversalASTBasis(copy);
    // Converted to a string so that the text is compared and not the pointer.
    if (std::string(c.message).empty()) {
      EXPECT_FALSE(err) << c.name << ": " << err.Text();
    } else {
      EXPECT_EQ(err.Text(), c.message) << c.name;
    }
  }
}

// With two faults the earlier step of the check reports; a step looks at
// every row before the next step starts.
TEST(UASTBasis, TheFirstFailingStepReports) {
  // Each of these faults belongs to a different step of the check; the cases below pair
  // neighbouring steps. Repeating a label in Layers leaves the size of the list unchanged, so the
  // shape step still passes.
  auto dupLabel = [](UniversalASTBasis& b) { b.Layers[2] = b.Layers[1]; };
  // Index 40 is position 41 in the message, which counts from 1. The new name is unique, so only
  // the step for facet names objects to it.
  auto skipFacet = [](UniversalASTBasis& b) { b.Facets[40] = "UASF_9999"; };
  auto foreignGlobal = [](UniversalASTBasis& b) { b.GlobalRelations.push_back("tree.edge"); };
  auto foreignCrosswalk = [](UniversalASTBasis& b) { b.CrosswalkFields.push_back("colour"); };
  // The row count fits the facets and only the column count is off, which is enough to fail the
  // dimension step.
  auto shortMatrix = [](UniversalASTBasis& b) { b.FacetField = matrixir::NewSparseMatrix(334, 56); };
  // The last row is chosen on purpose: the check must have gone through all 553 rows before it
  // looks at signatures, or the signature fault would be reported first.
  auto lastFeatureNoFacet = [](UniversalASTBasis& b) { SetRowCells(b.FeatureFacet, 552, {}); };
  auto splitSignature = [](UniversalASTBasis& b) {
    // Reads the facets of the copy through FacetOf, so it has to run while the rows it passes
    // still have a cell.
    int64_t r = 0;
    while (FacetOf(b, r) == FacetOf(b, 0)) ++r;
    auto cells = b.FeatureSignature.RowCells(0);
    SetRowCells(b.FeatureSignature, r, {cells.begin(), cells.end()});
  };
  auto badCoverage = [](UniversalASTBasis& b) { b.CoverageUpper.Set(0, 0, 2); };
  // Two faults and the one message expected. The first fault belongs to the earlier step, except
  // in the last case, where both hit the same step and the lower index wins.
  struct Case {
    const char* name;
    std::function<void(UniversalASTBasis&)> first;
    std::function<void(UniversalASTBasis&)> second;
    const char* message;
  };
  // In the last case the facets at index 300 and index 7 are both misnamed, and position 8 is
  // reported. Its lower-case name also shows that the comparison is case-sensitive.
  const std::vector<Case> cases = {
      {"shape before labels", [](UniversalASTBasis& b) { b.Schema = ""; }, dupLabel,
       "universal AST basis dimensions differ from v1 contract"},
      {"labels before facet names", dupLabel, skipFacet, "universal AST basis labels are not unique"},
      {"facet names before global relations", skipFacet, foreignGlobal,
       "canonical UASF axis is incomplete at 41: got \"UASF_9999\" want \"UASF_0041\""},
      {"global relations before crosswalk fields", foreignGlobal, foreignCrosswalk,
       "global relation \"tree.edge\" is absent from concrete relation catalog"},
      {"crosswalk fields before dimensions", foreignCrosswalk, shortMatrix,
       "crosswalk field \"colour\" is absent from universal field catalog"},
      {"dimensions before the quotient", shortMatrix, lastFeatureNoFacet,
       "universal AST basis matrix dimensions differ from axes"},
      {"every row one-hot before any signature", lastFeatureNoFacet, splitSignature,
       "feature quotient row 552 is not one-hot"},
      {"signatures before coverage", splitSignature, badCoverage, "equal feature signatures split across facets"},
      {"the first of two misnamed facets",
       [](UniversalASTBasis& b) { b.Facets[300] = "UASF_0000"; },
       [](UniversalASTBasis& b) { b.Facets[7] = "uasf_0008"; },
       "canonical UASF axis is incomplete at 8: got \"uasf_0008\" want \"UASF_0008\""},
  };
  for (const auto& c : cases) {
    UniversalASTBasis copy = B();
    // The second fault is put in first, so the order of the changes cannot explain which one is
    // reported. It also lets splitSignature read the facets before lastFeatureNoFacet clears row
    // 552.
    c.second(copy);
    c.first(copy);
    EXPECT_EQ(validateUniversalASTBasis(copy).Text(), c.message) << c.name;
  }
}

// Decoding errors come back unchanged and the check does not run.
TEST(UASTBasis, DecodingErrorsOfTheTextAreReturnedUnchanged) {
  // The cases edit the parsed document and write it back to text, so each faulty text is still
  // well-formed JSON and fails for its content, not for its syntax.
  auto parsed = json::Parse(embedded::uast_basis());
  ASSERT_TRUE(parsed.ok());
  struct Case {
    const char* name;
    std::function<void(json::Value&)> breakIt;
    const char* message;
  };
  // Returns a reference into the given document, so edits through it take effect there. The key
  // must exist, as the result of Find is not tested.
  auto matrix = [](json::Value& doc, const char* key) -> json::Value& { return *doc.Find("basis")->Find(key); };
  const std::vector<Case> cases = {
      {"duplicate cell",
       [&](json::Value& d) {
         // The repeated entry is valid in itself; only having the same row and column twice makes
         // it wrong.
         auto& entries = matrix(d, "facet_axis").Find("entries")->items();
         entries.push_back(entries.front());
       },
       "duplicate sparse COO entry"},
      {"zero value",
       [&](json::Value& d) {
         // An entry is a list of row, column and value, so index 2 is the value. A sparse matrix
         // has no use for a stored zero, and the decoder refuses it.
         matrix(d, "facet_layer").Find("entries")->items().front().items()[2] = json::Value::Int(0);
       },
       "invalid sparse COO entry"},
      {"cell outside", [&](json::Value& d) {
         // Index 1 is the column. Columns count from 0, so 17 is outside any matrix with at most
         // 17 columns.
         matrix(d, "structural_layer").Find("entries")->items().front().items()[1] = json::Value::Int(17);
       },
       "invalid sparse COO entry"},
      {"other storage", [&](json::Value& d) { matrix(d, "facet_field").Set("storage", json::Value::String("csr")); },
       "invalid sparse COO matrix"},
      {"check still runs after a clean decode",
       [&](json::Value& d) { d.Find("basis")->Set("schema", json::Value::String("other")); },
       "universal AST basis dimensions differ from v1 contract"},
  };
  // The first four messages come from the decoder. The last case changes only the schema, which
  // decodes well, so its message comes from the shape check and shows that the loader does run it.
  for (const auto& c : cases) {
    json::Value doc = *parsed;
    c.breakIt(doc);
    auto text = json::Write(doc);
    ASSERT_TRUE(text.ok()) << c.name;
    UASTEmbedded out;
    EXPECT_EQ(loadUniversalASTBasisText(*text, out).Text(), c.message) << c.name;
  }
  // One record serves a failed and then a good load. The text cut off after the opening bracket
  // must give an error, and the good load afterwards must still produce the right identifier.
  UASTEmbedded out;
  EXPECT_TRUE(loadUniversalASTBasisText("{\"basis\": [", out));
  EXPECT_FALSE(loadUniversalASTBasisText(embedded::uast_basis(), out));
  EXPECT_EQ(out.BasisSHA256, uastEmbedded().BasisSHA256);
}

// ------------------------------------------------------------ stated facts

TEST(UASTBasis, StatedFacts) {
  // Pins down contents of the catalogue as literal values. A deliberate change of the catalogue
  // that touches one of them has to be made here too.
  const auto& b = B();
  const int64_t call = Row(b.StructuralKinds, "CallExpr");
  const int64_t scope = Row(b.StructuralKinds, "Scope");
  // Counts the facets that at least one kind seeds. The break leaves the loop over the kinds, so a
  // facet seeded by three kinds still counts once.
  int seeded = 0;
  for (int64_t f = 0; f < 334; ++f) {
    for (int64_t k = 0; k < 109; ++k) {
      if (b.StructuralFacetSeed.At(k, f) != 0) {
        ++seeded;
        break;
      }
    }
  }
  // Counts the facets that no kind seeds although the language covers at least part of them. The
  // result is 0 for go and 38 for r.
  auto coveredUnseeded = [&](std::string_view language) {
    int64_t l = basisIndex(b.Languages, language);
    int n = 0;
    for (int64_t f = 0; f < 334; ++f) {
      bool isSeeded = false;
      // Stops at the first kind that seeds the facet, since one is enough to exclude it.
      for (int64_t k = 0; k < 109 && !isSeeded; ++k) isSeeded = b.StructuralFacetSeed.At(k, f) != 0;
      if (!isSeeded && b.CoverageUpper.At(l, f) > 0) ++n;
    }
    return n;
  };
  // Holds a list with its expected value. The lists are compared as vectors, so the order of the
  // names counts as well.
  struct Fact {
    const char* name;
    Names got;
    Names want;
  };
  const std::vector<Fact> facts = {
      {"CallExpr fields", RowNames(b.StructuralField, call, b.Fields),
       {"id", "kind", "source_span", "semantic_facets", "attributes", "extensions", "operation", "value", "operands",
        "results", "callee", "arguments", "effects", "evaluation_order"}},
      {"CallExpr relations", RowNames(b.StructuralConcreteRelation, call, b.ConcreteRelations),
       {"call.calls", "data.def_use", "data.operand", "data.result", "effect.has", "evaluation.before",
        "operation.kind"}},
      {"CallExpr layers", RowNames(b.StructuralLayer, call, b.Layers),
       {"structure.expression", "data.flow", "evaluation"}},
      {"CallExpr facets", Seeds("CallExpr"), {"UASF_0221"}},
      {"Scope fields", RowNames(b.StructuralField, scope, b.Fields),
       {"id", "kind", "source_span", "semantic_facets", "attributes", "extensions", "scope_id", "binding_refs"}},
      {"Scope relations", RowNames(b.StructuralConcreteRelation, scope, b.ConcreteRelations), {"scope.parent"}},
      {"Scope layers", RowNames(b.StructuralLayer, scope, b.Layers), {"binding.scope"}},
      {"Scope facets", Seeds("Scope"), {"UASF_0051"}},
      {"Scope mask without facets", Mask("Scope", {}),
       {"id", "kind", "source_span", "semantic_facets", "attributes", "extensions", "scope_id", "binding_refs",
        "name", "type_ref", "type_origin", "operation", "value", "operands", "callee", "arguments", "parameters",
        "body", "condition", "branches", "members", "dispatch", "candidates", "effects", "evaluation_order",
        "exception_model", "ownership", "lifetime", "runtime_contract", "validation", "dialect"}},
      {"CallExpr mask without facets", Mask("CallExpr", {}),
       {"id", "kind", "source_span", "semantic_facets", "attributes", "extensions", "scope_id", "binding_refs",
        "name", "type_ref", "type_origin", "operation", "value", "operands", "results", "callee", "arguments",
        "parameters", "body", "condition", "branches", "members", "dispatch", "candidates", "effects",
        "evaluation_order", "exception_model", "ownership", "lifetime", "runtime_contract", "validation",
        "dialect"}},
      {"languages (no zig)", b.Languages,
       {"python", "r", "rust", "cpp", "kotlin", "java", "csharp", "go", "c", "julia", "nim", "swift"}},
      {"global relations", b.GlobalRelations, {"syntax.child"}},
      {"first features", Names(b.Features.begin(), b.Features.begin() + 3),
       {"GEN::abi_calling_convention", "GEN::allocation", "GEN::array_list"}},
  };
  for (const auto& f : facts) EXPECT_EQ(f.got, f.want) << f.name;
  // There are 30 crosswalk fields. Scope adds one field that is not among them, which makes 31;
  // CallExpr adds that same field and "results", which makes 32.
  EXPECT_EQ(Mask("Scope", {}).size(), 31u);
  EXPECT_EQ(Mask("CallExpr", {}).size(), 32u);

  struct Count {
    const char* name;
    int64_t got;
    int64_t want;
  };
  const std::vector<Count> counts = {
      {"seeded facets", seeded, 76},
      {"unseeded facets covered by go", coveredUnseeded("go"), 0},
      {"unseeded facets covered by python", coveredUnseeded("python"), 0},
      {"unseeded facets covered by julia", coveredUnseeded("julia"), 0},
      {"unseeded facets covered by r", coveredUnseeded("r"), 38},
      {"crosswalk fields", static_cast<int64_t>(b.CrosswalkFields.size()), 30},
  };
  for (const auto& c : counts) EXPECT_EQ(c.got, c.want) << c.name;

  // Each kind seeds 1 to 4 facets with values 1, 2, 4 or 5.
  for (int64_t k = 0; k < 109; ++k) {
    // The size is the number of cells in the row, so each kind must have at least one seed.
    const auto& cells = b.StructuralFacetSeed.RowCells(k);
    EXPECT_GE(cells.size(), 1u) << b.StructuralKinds[k];
    EXPECT_LE(cells.size(), 4u) << b.StructuralKinds[k];
    for (const auto& [col, value] : cells) {
      EXPECT_TRUE(value == 1 || value == 2 || value == 4 || value == 5) << b.StructuralKinds[k];
    }
  }
  // The language facet vector holds exactly 1 where a language covers part of
  // a facet and nothing elsewhere.
  for (int64_t l = 0; l < 12; ++l) {
    for (int64_t f = 0; f < 334; ++f) {
      double v = b.LanguageFacet.At(l, f);
      EXPECT_TRUE(v == 0 || v == 1);
      // Ties the two matrices together in both directions: an upper coverage of 0.25 requires a 1
      // here, and a coverage of 0 requires a 0.
      EXPECT_EQ(v == 1, b.CoverageUpper.At(l, f) > 0);
    }
  }
  // Feature groups in their order and sizes.
  const std::vector<std::pair<std::string, int>> groups = {{"GEN", 98},    {"CPP", 74}, {"CSHARP", 78},
                                                          {"JAVA", 80},   {"KOTLIN", 82}, {"R", 42},
                                                          {"RUST", 78},   {"GO", 21}};
  // Runs on across the groups: GEN takes the indexes 0 to 97, CPP 98 to 171, and so on. The sizes
  // add up to 553, the number of features.
  std::size_t at = 0;
  for (const auto& [word, n] : groups) {
    // Finding the prefix at position 0 means that the label starts with it. The colons belong to
    // the prefix, so "R::" does not match a label that starts with "RUST::".
    for (int i = 0; i < n; ++i, ++at) EXPECT_EQ(b.Features[at].rfind(word + "::", 0), 0u) << b.Features[at];
  }
  // One label from each of the eight groups, to pin exact spellings in addition to the prefixes.
  for (const char* label : {"GEN::assignment", "CPP::c_bitfields", "CSHARP::async_await_csharp",
                            "JAVA::java.access_control", "KOTLIN::kotlin.builder_inference", "R::r.active_binding",
                            "RUST::rust.aliasing_model", "GO::go.channel"}) {
    EXPECT_GE(basisIndex(b.Features, label), 0) << label;
  }
}

// Coverage of a facet by a language is the share of its features the
// language covers: a generic feature always, a Go feature only for go, a
// dialect feature for the languages of its dialect block (cpp and c: CPP;
// rust, nim and swift: RUST; csharp, java, kotlin, r their own group).
TEST(UASTBasis, CoverageIsTheCoveredShareOfEachFacet) {
  const auto& b = B();
  // Which languages cover the features of a group. Python and julia appear only under GEN, so they
  // cover generic features and nothing else.
  const std::vector<std::pair<std::string, Names>> coveredBy = {
      {"GEN", {"python", "r", "rust", "cpp", "kotlin", "java", "csharp", "go", "c", "julia", "nim", "swift"}},
      {"GO", {"go"}},
      {"CPP", {"cpp", "c"}},
      {"CSHARP", {"csharp"}},
      {"JAVA", {"java"}},
      {"KOTLIN", {"kotlin"}},
      {"R", {"r"}},
      {"RUST", {"rust", "nim", "swift"}},
  };
  // Decides by the group prefix of the feature whether the language covers it. The first matching
  // group settles the answer.
  auto covers = [&](const std::string& language, const std::string& feature) {
    for (const auto& [group, languages] : coveredBy) {
      if (feature.rfind(group + "::", 0) == 0) {
        return std::find(languages.begin(), languages.end(), language) != languages.end();
      }
    }
    // A feature of an unknown group fails the test and counts as not covered, so a new group must
    // be added to the table above.
    ADD_FAILURE() << "feature of no group: " << feature;
    return false;
  };
  // The inverse of the feature to facet matrix: for each facet, the rows of its features. It is
  // built once, because it is needed again for every language.
  std::vector<std::vector<int64_t>> featuresOf(334);
  for (int64_t r = 0; r < 553; ++r) featuresOf[static_cast<std::size_t>(FacetOf(b, r))].push_back(r);
  for (int64_t l = 0; l < static_cast<int64_t>(b.Languages.size()); ++l) {
    const std::string& language = b.Languages[static_cast<std::size_t>(l)];
    for (int64_t f = 0; f < 334; ++f) {
      const auto& features = featuresOf[static_cast<std::size_t>(f)];
      // Fatal, because the share below divides by the number of features and an empty facet would
      // give 0 divided by 0.
      ASSERT_FALSE(features.empty()) << b.Facets[f];
      int covered = 0;
      // The bool adds 0 or 1, so this counts the covered features.
      for (int64_t r : features) covered += covers(language, b.Features[static_cast<std::size_t>(r)]);
      // If a language covers three of the four features of a facet, the share is 0.75. The casts
      // avoid integer division, which would give 0.
      const double share = static_cast<double>(covered) / static_cast<double>(features.size());
      // Both bounds must equal the share, so the intervals in the catalogue have no width. The
      // comparison allows for a tiny rounding difference.
      EXPECT_DOUBLE_EQ(b.CoverageUpper.At(l, f), share) << language << " " << b.Facets[f];
      EXPECT_DOUBLE_EQ(b.CoverageLower.At(l, f), share) << language << " " << b.Facets[f];
    }
  }
}

// ------------------------------------------------------------ applicability

TEST(UASTBasis, RelationApplicabilityOfEveryKind) {
  const auto& b = B();
  for (const auto& kind : b.StructuralKinds) {
    // The facets that the kind seeds itself, so this is what a node may do before further facets
    // are added to it.
    Names facets = Seeds(kind);
    for (const char* relation : {"data.operand", "evaluation.before", "operation.kind"}) {
      // Scope is the one kind that may not start these three relations; a new kind without them
      // would fail here.
      EXPECT_EQ(Allowed(kind, facets, relation), kind != "Scope") << kind << " " << relation;
    }
    EXPECT_FALSE(Allowed(kind, facets, "control.loop_back")) << kind;
    // Holds for all kinds because syntax.child is a global relation, which Allowed accepts before
    // it looks at a row.
    EXPECT_TRUE(Allowed(kind, facets, "syntax.child")) << kind;
  }
  EXPECT_TRUE(Allowed("IfStmt", Seeds("IfStmt"), "control.true"));
  EXPECT_TRUE(Allowed("IfStmt", Seeds("IfStmt"), "control.false"));
  EXPECT_TRUE(Allowed("CallExpr", Seeds("CallExpr"), "call.calls"));
  // Only scope.parent comes from the row of the kind and syntax.child is global, so the facet
  // seeded by Scope adds nothing.
  EXPECT_EQ(AllowedRelations("Scope", Seeds("Scope")), (Names{"scope.parent", "syntax.child"}));
  // The seven relations of the CallExpr row and the global one; its seeded facet adds no further
  // relation.
  EXPECT_EQ(AllowedRelations("CallExpr", Seeds("CallExpr")),
            (Names{"call.calls", "data.def_use", "data.operand", "data.result", "effect.has", "evaluation.before",
                   "operation.kind", "syntax.child"}));
  // No facet at all admits control.loop_back.
  int64_t loopBack = Row(b.ConcreteRelations, "control.loop_back");
  // The loop over the kinds used only their own seeds. This covers the other facets too, so adding
  // facets to a node cannot make the relation allowed.
  for (int64_t f = 0; f < 334; ++f) EXPECT_EQ(b.FacetConcreteRelation.At(f, loopBack), 0) << b.Facets[f];
}

// A node rewritten to CallExpr keeps its facets; its mask must not change.
TEST(UASTBasis, RewrittenExpressionsKeepTheirMask) {
  for (const char* kind : {"OperationExpr", "AggregateExpr", "IndexExpr"}) {
    // The facets come from the original kind and are used for both masks, just as a rewritten node
    // carries them along.
    Names facets = Seeds(kind);
    EXPECT_EQ(Mask(kind, facets), Mask("CallExpr", facets)) << kind;
    // Compared without facets as well, so that a difference between the fields of the two kinds
    // cannot be hidden by fields which the facets supply.
    EXPECT_EQ(Mask(kind, {}), Mask("CallExpr", {})) << kind;
  }
}

}  // namespace
}  // namespace qm
