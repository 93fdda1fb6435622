/*
 * Fills one process-wide record of label lists and sparse matrices from generated tables, and can
 * also decode the same record from JSON text. The table path copies its entries without checking
 * them, while the text path decodes first and validates afterwards. Load, access and load count
 * share one lazily filled catalogue. Validation goes from list sizes to labels, then to matrix
 * dimensions and finally to cells, because each later stage relies on the sizes settled before it.
 */
#include "backend/uast/basis.h"

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "support/lazy_catalogue.h"
#include "support/format.h"

namespace qm::embedded {
std::string_view uast_basis();
}  // namespace qm::embedded

namespace qm {

namespace {

constexpr int64_t kFeatures = 553;
constexpr int64_t kFacets = 334;
constexpr int64_t kStructuralKinds = 109;
constexpr int64_t kSemanticAxes = 44;
constexpr int64_t kRelationAxes = 23;
constexpr int64_t kConcreteRelations = 55;
constexpr int64_t kFields = 57;
constexpr int64_t kLayers = 17;
constexpr int64_t kLanguages = 12;
// A signature row spans both axis lists: 44 + 23 = 67 columns.
constexpr int64_t kSignatureColumns = kSemanticAxes + kRelationAxes;

int64_t size(const std::vector<std::string>& v) { return static_cast<int64_t>(v.size()); }

bool labelsUnique(const std::vector<std::string>& labels) {
  // The set holds views into `labels`, which stay valid because the vector is not changed during
  // the call. An empty label fails just like a repeated one.
  std::unordered_set<std::string_view> seen;
  seen.reserve(labels.size());
  for (const auto& label : labels) {
    if (label.empty() || !seen.insert(label).second) return false;
  }
  return true;
}

bool contains(const std::vector<std::string>& labels, const std::string& label) {
  return basisIndex(labels, label) >= 0;
}

bool hasDims(const matrixir::SparseMatrix& m, int64_t rows, int64_t cols) {
  return m.Rows == rows && m.Cols == cols;
}

LazyCatalogue<UASTEmbedded>& catalogue() {
  // The function-local static is constructed on the first call, so the load, the record and the
  // count below all refer to the same object.
  static LazyCatalogue<UASTEmbedded> c([](auto& record) { return buildUniversalASTBasisFromTables(record); });
  return c;
}

}  // namespace

int64_t basisIndex(const std::vector<std::string>& labels, std::string_view label) {
  // If a label were repeated, the lowest position would win.
  for (std::size_t i = 0; i < labels.size(); ++i) {
    if (labels[i] == label) return static_cast<int64_t>(i);
  }
  return -1;
}

Error validateUniversalASTBasis(const UniversalASTBasis& b) {
  // 1. Shape of the lists.
  if (b.Schema != kUniversalASTBasisSchema || size(b.Features) != kFeatures || size(b.Facets) != kFacets ||
      size(b.StructuralKinds) != kStructuralKinds || size(b.SemanticAxes) != kSemanticAxes ||
      size(b.RelationAxes) != kRelationAxes || size(b.ConcreteRelations) != kConcreteRelations ||
      size(b.Fields) != kFields || size(b.Layers) != kLayers || size(b.Languages) != kLanguages ||
      b.GlobalRelations.empty() || b.CrosswalkFields.empty()) {
    return Error::New("universal AST basis dimensions differ from v1 contract");
  }
  // 2. Labels, list by list.
  for (const auto* list : {&b.Features, &b.Facets, &b.SemanticAxes, &b.RelationAxes, &b.Languages,
                           &b.StructuralKinds, &b.ConcreteRelations, &b.Fields, &b.Layers, &b.GlobalRelations,
                           &b.CrosswalkFields}) {
    if (!labelsUnique(*list)) return Error::New("universal AST basis labels are not unique");
  }
  // 3. Facet names.
  for (std::size_t i = 0; i < b.Facets.size(); ++i) {
    // Names count from 1 while positions count from 0: position 0 must hold UASF_0001 and position
    // 333 UASF_0334. A facet's number therefore follows from its column.
    std::string want = Sprintf("UASF_%04d", static_cast<int>(i + 1));
    if (b.Facets[i] != want) {
      return Errorf("canonical UASF axis is incomplete at %d: got %q want %q", static_cast<int64_t>(i + 1),
                    b.Facets[i], want);
    }
  }
  // 4, 5. Global relations and crosswalk fields.
  for (const auto& g : b.GlobalRelations) {
    // The index build looks these labels up with at(), which throws for a missing key, so it
    // relies on this membership and on the matching one for crosswalk fields.
    if (!contains(b.ConcreteRelations, g)) {
      return Errorf("global relation %q is absent from concrete relation catalog", g);
    }
  }
  for (const auto& c : b.CrosswalkFields) {
    if (!contains(b.Fields, c)) return Errorf("crosswalk field %q is absent from universal field catalog", c);
  }
  // 6. Matrix dimensions.
  const int64_t languages = size(b.Languages);
  if (!hasDims(b.FeatureFacet, kFeatures, kFacets) || !hasDims(b.FeatureSignature, kFeatures, kSignatureColumns) ||
      !hasDims(b.FacetAxis, kFacets, kSemanticAxes) || !hasDims(b.FacetRelationAxis, kFacets, kRelationAxes) ||
      !hasDims(b.LanguageFacet, languages, kFacets) || !hasDims(b.CoverageLower, languages, kFacets) ||
      !hasDims(b.CoverageUpper, languages, kFacets) || !hasDims(b.StructuralFacetSeed, kStructuralKinds, kFacets) ||
      !hasDims(b.FacetLayer, kFacets, kLayers) || !hasDims(b.StructuralLayer, kStructuralKinds, kLayers) ||
      !hasDims(b.FacetConcreteRelation, kFacets, kConcreteRelations) ||
      !hasDims(b.StructuralConcreteRelation, kStructuralKinds, kConcreteRelations) ||
      !hasDims(b.FacetField, kFacets, kFields) || !hasDims(b.StructuralField, kStructuralKinds, kFields)) {
    return Error::New("universal AST basis matrix dimensions differ from axes");
  }
  // 7. Every feature lies in exactly one facet. Stored cells are never 0
  // (a NaN counts as a value other than 0).
  for (int64_t r = 0; r < kFeatures; ++r) {
    int64_t nonzero = 0;
    // Only the number of nonzero cells is tested, not their value: a row with none or with two
    // fails.
    for (const auto& [col, value] : b.FeatureFacet.RowCells(r)) {
      if (col < kFacets && value != 0) ++nonzero;
    }
    if (nonzero != 1) return Errorf("feature quotient row %d is not one-hot", r);
  }
  // 8. Equal signatures never split across facets; 334 classes.
  std::unordered_map<std::string, int64_t> facetOf;
  facetOf.reserve(kFacets * 2);
  for (int64_t r = 0; r < kFeatures; ++r) {
    std::string signature;
    // The key lists the nonzero columns and drops their values: columns 3 and 50 give ",3,50". The
    // comma keeps columns 3 and 50 apart from column 350. A row without nonzero cells gets the
    // empty key, which counts as a class of its own.
    for (const auto& [col, value] : b.FeatureSignature.RowCells(r)) {
      if (col < kSignatureColumns && value != 0) {
        signature.push_back(',');
        signature += std::to_string(col);
      }
    }
    int64_t facet = -1;
    // The one-hot check has already passed for this row, so the first nonzero column is the only
    // one and `facet` cannot stay -1.
    for (const auto& [col, value] : b.FeatureFacet.RowCells(r)) {
      if (col < kFacets && value != 0) {
        facet = col;
        break;
      }
    }
    // emplace leaves an existing entry alone, so on a repeat `it` shows the facet of the first
    // feature with this signature, and the two must agree.
    auto [it, inserted] = facetOf.emplace(std::move(signature), facet);
    if (!inserted && it->second != facet) return Error::New("equal feature signatures split across facets");
  }
  // Features with equal signatures share one entry, so the 553 rows have to reduce to exactly 334
  // distinct signatures.
  if (static_cast<int64_t>(facetOf.size()) != kFacets) {
    return Error::New("semantic facet quotient does not contain 334 exact classes");
  }
  // 9. Coverage intervals; an absent cell reads 0.
  for (int64_t l = 0; l < languages; ++l) {
    for (int64_t c = 0; c < kFacets; ++c) {
      double lower = b.CoverageLower.At(l, c);
      double upper = b.CoverageUpper.At(l, c);
      // NaN has to be rejected explicitly, since each of the range comparisons is false for it.
      // Bounds 0.25 and 0.75 pass, 0.75 and 0.25 fail, and two absent cells pass as the interval 0
      // to 0.
      if (std::isnan(lower) || std::isnan(upper) || !std::isfinite(lower) || !std::isfinite(upper) || lower < 0 ||
          upper > 1 || lower > upper) {
        return Error::New("invalid SemanticProgram coverage interval");
      }
    }
  }
  return {};
}

Error loadUniversalASTBasisText(std::string_view text, UASTEmbedded& out) {
  // `out` is filled before the check runs, so a validation error leaves the decoded record in it.
  QM_TRY(json::Unmarshal(text, out, json::DecodeMode::Lenient));
  return validateUniversalASTBasis(out.Basis);
}

namespace {

struct basisTableCell {
  int64_t row;
  int64_t col;
  double value;
};

matrixir::SparseMatrix basisTableMatrix(int64_t rows, int64_t cols, std::initializer_list<basisTableCell> cells) {
  matrixir::SparseMatrix m = matrixir::NewSparseMatrix(rows, cols);
  // A cell touches one row, so the rows in use cannot exceed the number of cells: 3 cells in a
  // matrix of 553 rows reserve 3.
  m.ReserveRows(cells.size() < static_cast<std::size_t>(rows) ? cells.size() : static_cast<std::size_t>(rows));
  for (const basisTableCell& cell : cells) m.Set(cell.row, cell.col, cell.value);
  return m;
}

}  // namespace

// The generator writes the tables from the JSON text after checking the
// catalogue; the tests hold this record equal to the decoded text and check
// it with validateUniversalASTBasis.
Error buildUniversalASTBasisFromTables(UASTEmbedded& out) {
// The included table file expands inside this function body through these three macros, so they
// must be defined before the include and work on the local name `out`. They are undefined
// afterwards to keep them out of the rest of the file.
#define QM_UAST_BASIS_TEXT(member, text) out.member = text;
// The braces give each list its own scope, so the name `labels` can be used again for the next
// one.
#define QM_UAST_BASIS_LIST(member, ...) \
  {                                      \
    static constexpr std::string_view labels[] = {__VA_ARGS__}; \
    out.Basis.member.assign(std::begin(labels), std::end(labels)); \
  }
// The preprocessor splits the braced cells at their commas, and __VA_ARGS__ puts them back
// together as one initializer list.
#define QM_UAST_BASIS_MATRIX(member, rows, cols, ...) out.Basis.member = basisTableMatrix(rows, cols, {__VA_ARGS__});
#include "generated/uast_basis_tables.def"
#undef QM_UAST_BASIS_TEXT
#undef QM_UAST_BASIS_LIST
#undef QM_UAST_BASIS_MATRIX
  return {};
}

Error loadUniversalASTBasis() {
  return catalogue().Load();
}

const UASTEmbedded& uastEmbedded() {
  return catalogue().Get();
}

// Decoding through loadUniversalASTBasisText bypasses the catalogue and does not change this
// count.
int uastBasisLoadCount() { return catalogue().loads(); }

}  // namespace qm
