/*
 * Turns a profile language into demand vectors by matrix products over the feature basis, attaches
 * the result to a program, and checks such a model later by computing the products again. The
 * selection picks one row of each language matrix; the resulting feature demand, not the
 * selection, is then multiplied into the node and relation matrices. Computing and validating
 * share the same demands helper, so a change to the formula reaches both. Attaching and validating
 * load the cached basis before reading it.
 */
#include "backend/semantic/feature_profile.h"

#include <cmath>
#include <utility>

#include "backend/semantic/feature_basis.h"
#include "backend/semantic/profile_language.h"
#include "backend/model/program.h"
#include "support/format.h"

namespace qm {

namespace {

struct Demands {
  matrixir::Vector feature, dialect, node, relation;
};

// The product of a row vector and a matrix, as a vector.
Result<matrixir::Vector> times(const matrixir::Vector& row, const matrixir::Matrix& m) {
  // The vector becomes a matrix of one row so that the ordinary matrix product can be used. Its
  // length must equal the row count of the other matrix; an error from the product is passed on.
  matrixir::Matrix left = matrixir::NewMatrix(1, static_cast<int64_t>(row.size()));
  for (std::size_t i = 0; i < row.size(); ++i) left.Set(0, static_cast<int64_t>(i), row[i]);
  QM_TRY_ASSIGN(matrixir::Matrix product, left.Multiply(m));
  return product.Row(0);
}

// The feature demand must be computed first, since the last two products take it as input. For
// example, a feature demand of {0.5, 0.5} over node rows {1, 0} and {1, 1} gives a node demand of
// {1, 0.5}.
Result<Demands> demands(const SemanticFeatureBasis& basis, const matrixir::Vector& selection) {
  Demands d;
  QM_TRY_ASSIGN(d.feature, times(selection, basis.LanguageFeature));
  QM_TRY_ASSIGN(d.dialect, times(selection, basis.LanguageDialectFeature));
  QM_TRY_ASSIGN(d.node, times(d.feature, basis.FeatureNode));
  QM_TRY_ASSIGN(d.relation, times(d.feature, basis.FeatureRelation));
  return d;
}

// Cells are compared exactly, without the tolerance used for demands, because a model's basis is
// meant to be a copy of the compiled-in one and not a recomputed value.
bool sameMatrix(const matrixir::Matrix& a, const matrixir::Matrix& b) {
  return a.Rows == b.Rows && a.Cols == b.Cols && a.Data == b.Data;
}

// Compares field by field, so a field added to the basis must be added here as well or a
// difference in it goes unnoticed.
bool sameBasis(const SemanticFeatureBasis& a, const SemanticFeatureBasis& b) {
  return a.Schema == b.Schema && a.Languages == b.Languages && a.Features == b.Features &&
         sameMatrix(a.LanguageFeature, b.LanguageFeature) && a.DialectFeatures == b.DialectFeatures &&
         sameMatrix(a.LanguageDialectFeature, b.LanguageDialectFeature) && a.DialectObserved == b.DialectObserved &&
         a.NodeKinds == b.NodeKinds && sameMatrix(a.FeatureNode, b.FeatureNode) &&
         a.RelationKinds == b.RelationKinds && sameMatrix(a.FeatureRelation, b.FeatureRelation) &&
         a.Provenance == b.Provenance;
}

bool close(const matrixir::Vector& stored, const matrixir::Vector& product) {
  if (stored.size() != product.size()) return false;
  for (std::size_t i = 0; i < stored.size(); ++i) {
    // Written as a negated "within tolerance" so that a NaN on either side fails; a plain "greater
    // than" test would let it through.
    if (!(std::fabs(stored[i] - product[i]) <= 1e-12)) return false;
  }
  return true;
}

}  // namespace

Result<SemanticFeatureModel> computeSemanticFeatureModel(const SemanticFeatureBasis& basis,
                                                         const std::string& basisSHA256,
                                                         const std::string& profileLanguage) {
  // The model keeps its own copy of the basis; its vectors share their
  // cells with the basis until one side writes them.
  SemanticFeatureModel model;
  model.Basis = basis;
  matrixir::Vector selection(model.Basis.Languages.size());
  bool selected = false;
  for (std::size_t i = 0; i < model.Basis.Languages.size(); ++i) {
    // The scan does not stop at a match. The vector stays one-hot because a validated basis has
    // distinct language names; a repeated name would set several entries and add their rows
    // together.
    if (model.Basis.Languages[i] == profileLanguage) {
      selection.Mutable()[i] = 1;
      selected = true;
    }
  }
  // Without this check an all-zero selection would give all-zero demands instead of an error.
  if (!selected) return Errorf("semantic feature profile %q missing from basis", profileLanguage);
  QM_TRY_ASSIGN(Demands d, demands(model.Basis, selection));
  model.BasisSHA256 = basisSHA256;
  model.ProfileLanguage = profileLanguage;
  model.LanguageSelection = std::move(selection);
  model.FeatureDemand = std::move(d.feature);
  model.DialectDemand = std::move(d.dialect);
  model.NodeDemand = std::move(d.node);
  model.RelationDemand = std::move(d.relation);
  return model;
}

Error AttachSemanticFeatureProfile(SemanticProgram* program, std::string_view sourceLanguage) {
  if (program == nullptr) return Error::New("missing semantic program");
  if (program->UniversalAST) {
    return Error::New("cannot mutate the legacy semantic-feature view after canonical UAST projection");
  }
  const std::string profile = semanticProfileLanguage(sourceLanguage);
  if (profile.empty()) return Errorf("no calculated semantic feature profile for %q", sourceLanguage);
  // The load result is checked before the accessors are used, because they give an empty basis
  // after a failed load.
  QM_TRY(loadSemanticFeatureBasis());
  QM_TRY_ASSIGN(SemanticFeatureModel model,
                computeSemanticFeatureModel(semanticFeatureBasis(), semanticFeatureBasisSHA256(), profile));
  // The pointer is replaced only after every fallible step. Holders of the earlier shared model
  // keep that model unchanged.
  program->SemanticFeatures = std::make_shared<SemanticFeatureModel>(std::move(model));
  return {};
}

Error validateSemanticFeatureModel(const SemanticFeatureModel* model, std::string_view sourceLanguage) {
  if (model == nullptr) return {};
  QM_TRY(loadSemanticFeatureBasis());
  // The digest alone is not enough, since it is a stored text that could be kept while the
  // matrices changed. Passing this test also means the model's basis has the shapes already
  // validated at load, which the products below depend on.
  if (model->BasisSHA256 != semanticFeatureBasisSHA256() || !sameBasis(model->Basis, semanticFeatureBasis())) {
    return Error::New("semantic feature basis differs from authoritative basis");
  }
  // If no profile exists for the source language and the model's profile is empty too, this
  // comparison passes, but the selection check below still refuses the model because no basis
  // language has an empty name.
  if (semanticProfileLanguage(sourceLanguage) != model->ProfileLanguage) {
    return Error::New("semantic feature profile does not match source language");
  }
  const auto& languages = model->Basis.Languages;
  const matrixir::Vector& selection = model->LanguageSelection;
  if (selection.size() != languages.size()) return Error::New("semantic language selection dimension mismatch");
  for (std::size_t i = 0; i < selection.size(); ++i) {
    if (selection[i] != 0 && selection[i] != 1) return Error::New("semantic language selection must be one-hot");
  }
  std::size_t ones = 0;
  bool atProfile = false;
  for (std::size_t i = 0; i < selection.size(); ++i) {
    if (selection[i] == 1) {
      ++ones;
      // Overwritten at each selected entry, so it describes the last one. That is enough because
      // the test below also demands exactly one.
      atProfile = languages[i] == model->ProfileLanguage;
    }
  }
  if (ones != 1 || !atProfile) return Error::New("semantic language selection does not select profile");
  // Recomputed from the model's own selection, which is now known to be one-hot, so stored demands
  // are never used as input to the check.
  QM_TRY_ASSIGN(Demands d, demands(model->Basis, selection));
  const std::pair<const char*, std::pair<const matrixir::Vector*, const matrixir::Vector*>> checks[] = {
      {"feature", {&model->FeatureDemand, &d.feature}},
      {"dialect", {&model->DialectDemand, &d.dialect}},
      {"node", {&model->NodeDemand, &d.node}},
      {"relation", {&model->RelationDemand, &d.relation}},
  };
  for (const auto& [name, pair] : checks) {
    // Checks run in table order, so the name in the error is that of the first demand that
    // differs. A wrong feature demand is therefore reported before the node and relation demands
    // derived from it.
    if (!close(*pair.first, *pair.second)) return Errorf("semantic %s demand does not match matrix product", name);
  }
  return {};
}

}  // namespace qm
