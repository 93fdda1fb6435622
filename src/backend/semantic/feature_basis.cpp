/*
 * Decodes the embedded feature basis and refuses it unless its axes, matrices and weights agree.
 * The accessors share one function-local catalogue, whose loader runs the same decode and check
 * that loadSemanticFeatureBasisText offers for any text. Validation goes from axes to matrix
 * shapes to weights to row sums, and each stage relies on the one before: the row sums index cells
 * that the shape check has proved to exist.
 */
#include "backend/semantic/feature_basis.h"

#include "support/lazy_catalogue.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <unordered_set>
#include <vector>

namespace qm::embedded {
std::string_view feature_basis();
}  // namespace qm::embedded

namespace qm {

namespace {

// An axis needs at least one name, and its names must be non-empty and distinct, so that a name
// stands for exactly one row or column. The set holds views into the vector's strings and copies
// nothing.
bool axisValid(const std::vector<std::string>& names) {
  if (names.empty()) return false;
  std::unordered_set<std::string_view> seen;
  for (const auto& name : names) {
    if (name.empty() || !seen.insert(name).second) return false;
  }
  return true;
}

// Rows and columns non-negative, their product representable and equal to
// the number of cells, and equal to the axis lengths.
bool dimsValid(const matrixir::Matrix& m, std::size_t rows, std::size_t cols) {
  // Negative sizes go first: -2 by -3 would otherwise multiply to 6 and match six cells.
  if (m.Rows < 0 || m.Cols < 0) return false;
  // Dividing the limit instead of multiplying the sizes avoids signed overflow in the product
  // below. A zero column count is skipped because it cannot be a divisor, and its product is zero
  // anyway.
  if (m.Cols != 0 && m.Rows > std::numeric_limits<int64_t>::max() / m.Cols) return false;
  if (static_cast<uint64_t>(m.Rows * m.Cols) != m.Data.size()) return false;
  return static_cast<uint64_t>(m.Rows) == rows && static_cast<uint64_t>(m.Cols) == cols;
}

bool weightsValid(const matrixir::Matrix& m) {
  for (double w : m.Data) {
    if (!std::isfinite(w) || w < 0) return false;
  }
  return true;
}

// Cells are stored row by row, so with 5 columns row 2 starts at index 10. The row must be within
// the matrix, as no bound is checked here.
double rowSum(const matrixir::Matrix& m, int64_t row) {
  double sum = 0;
  for (int64_t c = 0; c < m.Cols; ++c) sum += m.Data[static_cast<std::size_t>(row * m.Cols + c)];
  return sum;
}

LazyCatalogue<SemanticFeatureBasisText>& catalogue() {
  static LazyCatalogue<SemanticFeatureBasisText> c([](auto& record) { return loadSemanticFeatureBasisText(embedded::feature_basis(), record); });
  return c;
}

}  // namespace

Error validateFeatureBasis(const SemanticFeatureBasis& b) {
  if (b.Schema != kSemanticFeatureBasisSchema || !axisValid(b.Languages) || !axisValid(b.Features) ||
      !axisValid(b.DialectFeatures) || !axisValid(b.NodeKinds) || !axisValid(b.RelationKinds)) {
    return Error::New("invalid semantic feature basis axes");
  }
  struct Dims {
    const matrixir::Matrix* m;
    std::size_t rows;
    std::size_t cols;
  };
  // The column counts here tie the matrices together: both feature matrices use the feature axis
  // for their rows, the same axis that gives LanguageFeature its columns, so the demand products
  // can be formed.
  const Dims matrices[] = {
      {&b.LanguageFeature, b.Languages.size(), b.Features.size()},
      {&b.LanguageDialectFeature, b.Languages.size(), b.DialectFeatures.size()},
      {&b.FeatureNode, b.Features.size(), b.NodeKinds.size()},
      {&b.FeatureRelation, b.Features.size(), b.RelationKinds.size()},
  };
  for (const auto& d : matrices) {
    if (!dimsValid(*d.m, d.rows, d.cols)) {
      return Error::New("semantic feature basis matrix dimensions differ from axes");
    }
    if (!weightsValid(*d.m)) return Error::New("semantic feature basis contains invalid weight");
  }
  if (b.DialectObserved.size() != b.Languages.size()) {
    return Error::New("semantic dialect observation vector dimension mismatch");
  }
  for (std::size_t l = 0; l < b.Languages.size(); ++l) {
    double observed = b.DialectObserved[l];
    // A NaN is refused here too, since it compares unequal to both 0 and 1.
    if (observed != 0 && observed != 1) return Error::New("semantic dialect observation vector must be binary");
    const auto row = static_cast<int64_t>(l);
    if (std::fabs(rowSum(b.LanguageFeature, row) - 1) > 1e-9) {
      return Error::New("generic language feature row is not normalized");
    }
    // A language marked 0 has no sum requirement on its dialect row, so a row of zeros passes. For
    // one marked 1, weights 0.25 and 0.75 pass, while a sum of 0.999 is off by far more than 1e-9.
    if (observed == 1 && std::fabs(rowSum(b.LanguageDialectFeature, row) - 1) > 1e-9) {
      return Error::New("dialect language feature row is not normalized");
    }
  }
  return {};
}

Error loadSemanticFeatureBasisText(std::string_view text, SemanticFeatureBasisText& out) {
  // A decode error returns here, before the check. A basis that decodes but fails the check has
  // already been written to the output, so callers must go by the returned error.
  QM_TRY(json::Unmarshal(text, out, json::DecodeMode::Lenient));
  return validateFeatureBasis(out.Basis);
}

Error loadSemanticFeatureBasis() {
  return catalogue().Load();
}

const SemanticFeatureBasis& semanticFeatureBasis() {
  return catalogue().Get().Basis;
}

const std::string& semanticFeatureBasisSHA256() {
  return catalogue().Get().BasisSHA256;
}

int semanticFeatureBasisLoadCount() { return catalogue().loads(); }

}  // namespace qm
