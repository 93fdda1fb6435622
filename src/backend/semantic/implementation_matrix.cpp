/*
 * Builds a table of operations against stages from a fixed list of stage names, then answers from
 * it which stages lack the operations a caller needs. Building fixes a column order (two leading
 * stages, then frontends, then targets) that the route computation later indexes by arithmetic.
 * Queries turn the required names into a 0/1 row and multiply it by the unsupported plane, so each
 * column of the product counts the gaps of one stage.
 */
#include "backend/semantic/implementation_matrix.h"

#include <algorithm>
#include <array>

#include "backend/semantic/exact_integer.h"
#include "lang/registry.h"
#include "support/format.h"

namespace qm {

namespace {

// Implementation is declared per stage, not per operation: a stage named here counts for every
// operation, and a registered stage absent here counts for none.
constexpr std::array<std::string_view, 10> kImplementedStages = {
    "semantic_json", "runtime",     "frontend.go",   "target.c",     "target.go",
    "target.cpp",    "target.java", "target.rust",   "target.csharp", "target.python",
};

bool implementedStage(std::string_view stage) {
  return std::find(kImplementedStages.begin(), kImplementedStages.end(), stage) != kImplementedStages.end();
}

}  // namespace

ImplementationMatrix TypedImplementationMatrix() {
  ImplementationMatrix m;
  m.Stages = {"semantic_json", "runtime"};
  m.Evidence = "Implementation declarations; external execution is verified separately by native integer differential "
               "tests.";
  for (const FrontendSpec& frontend : frontendRegistry()) {
    m.Stages.push_back("frontend." + frontend.ID);
    m.Languages.push_back(frontend.ID);
  }
  for (const auto& [name, rule] : integerRules()) m.Operations.push_back(name);
  // Reject finds names by binary search, so the list must be sorted before row numbers are given
  // out.
  std::sort(m.Operations.begin(), m.Operations.end());
  for (const BackendSpec& target : backendRegistry()) m.Stages.push_back("target." + target.ID);

  const auto O = static_cast<int64_t>(m.Operations.size());
  const auto S = static_cast<int64_t>(m.Stages.size());
  m.Implemented = matrixir::NewSparseMatrix(O, S);
  m.Unsupported = matrixir::NewSparseMatrix(O, S);
  std::vector<double> arity;
  for (int64_t o = 0; o < O; ++o) {
    const integerRule* rule = findIntegerRule(m.Operations[static_cast<std::size_t>(o)]);
    arity.push_back(rule->arity);
    m.Results.push_back(rule->result);
    for (int64_t s = 0; s < S; ++s) {
      (implementedStage(m.Stages[static_cast<std::size_t>(s)]) ? m.Implemented : m.Unsupported).Set(o, s, 1);
    }
  }
  m.Arity = matrixir::Vector(std::move(arity));

  // A language is a route's source when its frontend stage misses nothing,
  // and its target when its target stage misses nothing; the target registry
  // is the frontend registry's copy in the same order.
  const matrixir::SparseMatrix missing = *m.Reject(m.Operations);
  const auto L = static_cast<int64_t>(m.Languages.size());
  matrixir::SparseMatrix source = matrixir::NewSparseMatrix(1, L);
  matrixir::SparseMatrix target = matrixir::NewSparseMatrix(1, L);
  for (int64_t i = 0; i < L; ++i) {
    // Frontend i is column 2 + i and target i is column 2 + L + i; with 13 languages, language 0
    // has columns 2 and 15. The bound check covers a target list shorter than the language list.
    if (missing.At(0, 2 + i) == 0) source.Set(0, i, 1);
    if (2 + L + i < S && missing.At(0, 2 + L + i) == 0) target.Set(0, i, 1);
  }
  // Column times row: cell (s, t) is 1 just when source s and target t are both 1.
  m.Routes = *source.Transpose().Multiply(target);
  return m;
}

Result<matrixir::SparseMatrix> ImplementationMatrix::Reject(const std::vector<std::string>& required) const {
  matrixir::SparseMatrix demand = matrixir::NewSparseMatrix(1, static_cast<int64_t>(Operations.size()));
  for (const std::string& name : required) {
    auto it = std::lower_bound(Operations.begin(), Operations.end(), name);
    if (it == Operations.end() || *it != name) return Errorf("operation %q missing from implementation matrix", name);
    // Setting 1 rather than adding makes a repeated name count once.
    demand.Set(0, it - Operations.begin(), 1);
  }
  return demand.Multiply(Unsupported);
}

Error ImplementationMatrix::Check(const std::vector<std::string>& required, std::string_view stage) const {
  auto rejected = Reject(required);
  if (!rejected.ok()) return rejected.error();
  auto it = std::find(Stages.begin(), Stages.end(), stage);
  if (it == Stages.end()) return Errorf("unregistered implementation stage %q", stage);
  const double count = rejected->At(0, it - Stages.begin());
  if (count > 0) return Errorf("%s: %.0f operations lack an implementation", stage, count);
  return {};
}

const ImplementationMatrix& SharedTypedImplementationMatrix() {
  static const ImplementationMatrix matrix = TypedImplementationMatrix();
  return matrix;
}

}  // namespace qm
