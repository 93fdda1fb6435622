// Feature profiles: attaching one for each profile language (expectations
// from the loaded basis), every refusal of the attach and of the model
// check, and the closure-matrix cache.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "backend/semantic/feature_basis.h"
#include "backend/semantic/feature_profile.h"
#include "backend/semantic/new_program.h"
#include "backend/uast/semantic_closure.h"
#include "backend/model/statement.h"
#include "support/json.h"

namespace qm {
namespace {
namespace feature_profile_test {

// The expected values in these tests come from this loaded basis, not from written-down numbers,
// so they follow a change of the weights. A load error fails the test without ending it.
const SemanticFeatureBasis& Basis() {
  EXPECT_FALSE(loadSemanticFeatureBasis());
  return semanticFeatureBasis();
}

// Copies the entries into a plain vector, so that a later attach to the same program cannot change
// what a test compares.
std::vector<double> Values(const matrixir::Vector& v) {
  std::vector<double> out;
  for (std::size_t i = 0; i < v.size(); ++i) out.push_back(v[i]);
  return out;
}

std::vector<double> RowOf(const matrixir::Matrix& m, std::size_t row) {
  std::vector<double> out;
  for (int64_t c = 0; c < m.Cols; ++c) out.push_back(m.At(static_cast<int64_t>(row), c));
  return out;
}

// v x m, summed in row order.
std::vector<double> Times(const std::vector<double>& v, const matrixir::Matrix& m) {
  std::vector<double> out(static_cast<std::size_t>(m.Cols), 0.0);
  // The row order matters to the last bits: floating-point sums depend on the order of addition,
  // and the results are compared within 1e-12.
  for (int64_t r = 0; r < m.Rows; ++r) {
    for (int64_t c = 0; c < m.Cols; ++c) out[static_cast<std::size_t>(c)] += v[static_cast<std::size_t>(r)] * m.At(r, c);
  }
  return out;
}

void ExpectNear(const std::vector<double>& got, const std::vector<double>& want, const std::string& what) {
  // Without equal lengths the loop could read past the end of want. In a helper, ASSERT leaves
  // only the helper; the calling test goes on with its next check.
  ASSERT_EQ(got.size(), want.size()) << what;
  for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-12) << what << " " << i;
}

// A new program around an empty block is enough, since the expected profile follows from the
// source name and the basis alone.
std::shared_ptr<SemanticProgram> Program() {
  return NewSemanticProgram(std::make_shared<BlockStmt>(), "eager_left_to_right");
}

TEST(FeatureProfile, AttachesEveryProfileLanguage) {
  const SemanticFeatureBasis& basis = Basis();
  const struct {
    std::string source;
    std::string profile;
  } cases[] = {
      {"go", "go"},         {"Python", "python"}, {"r", "r"},       {"rust", "rust"},
      {"c++", "clang_cpp"}, {"kotlin", "kotlin"}, {"java", "java"}, {"c#", "csharp"},
      {"c", "c"},           {"julia", "julia"},   {"nim", "nim"},   {" swift ", "swift"},
  };
  // Twelve rows for twelve languages, so a language added to the basis fails here until it gets a
  // row.
  ASSERT_EQ(std::size(cases), basis.Languages.size());
  for (const auto& c : cases) {
    auto program = Program();
    // Must succeed before the next line, which reads the model that the attach has put on the
    // program.
    ASSERT_FALSE(AttachSemanticFeatureProfile(program.get(), c.source)) << c.source;
    const SemanticFeatureModel& m = *program->SemanticFeatures;
    EXPECT_EQ(m.ProfileLanguage, c.profile);
    EXPECT_EQ(m.BasisSHA256, semanticFeatureBasisSHA256());
    // The model carries its own copy of the basis. Comparing the JSON text covers its written
    // fields in one step.
    EXPECT_EQ(*json::Marshal(m.Basis), *json::Marshal(basis)) << c.source;
    // Each profile name in the table has to be on the language axis, because the search below
    // stops only at a match.
    std::size_t row = 0;
    while (basis.Languages[row] != c.profile) ++row;
    std::vector<double> selection(basis.Languages.size(), 0.0);
    selection[row] = 1;
    EXPECT_EQ(Values(m.LanguageSelection), selection) << c.source;
    // A one-hot selection times LanguageFeature is just the selected row, so the row is the
    // expected feature demand.
    const std::vector<double> feature = RowOf(basis.LanguageFeature, row);
    ExpectNear(Values(m.FeatureDemand), feature, c.source + " feature");
    ExpectNear(Values(m.DialectDemand), RowOf(basis.LanguageDialectFeature, row), c.source + " dialect");
    // Node and relation demand are derived from the feature demand, while dialect demand comes
    // straight from the language's own row in a second matrix.
    ExpectNear(Values(m.NodeDemand), Times(feature, basis.FeatureNode), c.source + " node");
    ExpectNear(Values(m.RelationDemand), Times(feature, basis.FeatureRelation), c.source + " relation");
    double nodeSum = 0, dialectSum = 0;
    for (double x : Values(m.NodeDemand)) nodeSum += x;
    for (double x : Values(m.DialectDemand)) dialectSum += x;
    EXPECT_NEAR(nodeSum, 1, 1e-9) << c.source;
    // The observed flag doubles as the expected sum: 1 for a language with dialect weights, 0 for
    // go, python and julia. Relation demand gets no such check, since one feature may need several
    // relation kinds and the total can pass 1.
    EXPECT_NEAR(dialectSum, basis.DialectObserved[row], 1e-9) << c.source;
    EXPECT_FALSE(validateSemanticFeatureModel(&m, c.source)) << c.source;
  }
}

TEST(FeatureProfile, DialectDemandStaysInTheLanguageBlock) {
  const SemanticFeatureBasis& basis = Basis();
  auto program = Program();
  ASSERT_FALSE(AttachSemanticFeatureProfile(program.get(), "r"));
  const auto dialect = Values(program->SemanticFeatures->DialectDemand);
  // Position 2 is r on the language axis.
  EXPECT_EQ(program->SemanticFeatures->LanguageSelection[2], 1);
  for (std::size_t i = 0; i < dialect.size(); ++i) {
    // The colons keep "rust::" names from counting as part of the r block.
    if (basis.DialectFeatures[i].rfind("r::", 0) != 0) {
      EXPECT_EQ(dialect[i], 0) << basis.DialectFeatures[i];
    }
  }
  // Attaching again replaces the model on the same program. Go has no observed dialect, so weights
  // left over from r would show up as non-zero entries.
  ASSERT_FALSE(AttachSemanticFeatureProfile(program.get(), "go"));
  for (double x : Values(program->SemanticFeatures->DialectDemand)) EXPECT_EQ(x, 0);
}

TEST(FeatureProfile, AttachRefusals) {
  auto program = Program();
  // The whole program as JSON, taken as a snapshot so that a refused attach can be shown to change
  // none of its written content.
  const std::string before = *json::Marshal(*program);
  const struct {
    std::string source;
    std::string error;
  } cases[] = {
      {"zig", "no calculated semantic feature profile for \"zig\""},
      {" PY ", "no calculated semantic feature profile for \" PY \""},
      {"", "no calculated semantic feature profile for \"\""},
  };
  for (const auto& c : cases) {
    // The message quotes the name as the caller gave it, with blanks and case kept: " PY " is not
    // shown trimmed.
    EXPECT_EQ(AttachSemanticFeatureProfile(program.get(), c.source).Text(), c.error);
    EXPECT_EQ(*json::Marshal(*program), before);
  }
  ASSERT_FALSE(AttachSemanticFeatureProfile(program.get(), "java"));
  const std::string withJava = *json::Marshal(*program);
  EXPECT_TRUE(AttachSemanticFeatureProfile(program.get(), "zig"));
  EXPECT_EQ(*json::Marshal(*program), withJava);  // the earlier model stays

  EXPECT_EQ(AttachSemanticFeatureProfile(nullptr, "go").Text(), "missing semantic program");
  // A program that already has a universal AST refuses a new profile, even for a language that
  // would otherwise work. The java model attached before must survive.
  program->UniversalAST = std::make_shared<UniversalASTDocument>();
  EXPECT_EQ(AttachSemanticFeatureProfile(program.get(), "go").Text(),
            "cannot mutate the legacy semantic-feature view after canonical UAST projection");
  EXPECT_EQ(program->SemanticFeatures->ProfileLanguage, "java");

  SemanticFeatureBasis noNim = Basis();
  // Position 10 is nim. Renaming it gives a language that the profile rule knows but the basis
  // lacks, a state the loaded basis cannot produce, so the model is computed directly from the
  // altered copy.
  noNim.Languages[10] = "nimrod";
  auto missing = computeSemanticFeatureModel(noNim, "digest", "nim");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().Text(), "semantic feature profile \"nim\" missing from basis");
}

TEST(FeatureProfile, ModelCheckRefusals) {
  auto program = Program();
  ASSERT_FALSE(AttachSemanticFeatureProfile(program.get(), "kotlin"));
  const SemanticFeatureModel good = *program->SemanticFeatures;
  // The position of kotlin on the language axis; the cases below use it to break or move the
  // selection.
  const std::size_t kotlin = 5;
  // The common end of the four demand messages, which differ only in the word before it.
  const std::string product = "demand does not match matrix product";
  const struct {
    std::string name;
    std::string source;
    std::function<void(SemanticFeatureModel&)> change;
    std::string error;
  } cases[] = {
      {"unchanged", "kotlin", [](auto&) {}, ""},
      {"within 1e-12", "kotlin", [](auto& m) { m.FeatureDemand.Mutable()[3] += 5e-13; }, ""},
      {"foreign digest", "kotlin", [](auto& m) { m.BasisSHA256[0] = m.BasisSHA256[0] == 'a' ? 'b' : 'a'; },
       "semantic feature basis differs from authoritative basis"},
      {"changed provenance", "kotlin", [](auto& m) { m.Basis.Provenance["go"] = "x"; },
       "semantic feature basis differs from authoritative basis"},
      {"changed weight", "kotlin", [](auto& m) { m.Basis.FeatureNode.Data.Mutable()[0] += 1; },
       "semantic feature basis differs from authoritative basis"},
      {"another language", "java", [](auto&) {}, "semantic feature profile does not match source language"},
      {"no profile for the source", "zig", [](auto&) {}, "semantic feature profile does not match source language"},
      {"selection too short", "kotlin", [](auto& m) { m.LanguageSelection.Mutable().pop_back(); },
       "semantic language selection dimension mismatch"},
      {"selection not binary", "kotlin", [=](auto& m) { m.LanguageSelection.Mutable()[kotlin] = 0.5; },
       "semantic language selection must be one-hot"},
      {"two languages selected", "kotlin", [](auto& m) { m.LanguageSelection.Mutable()[0] = 1; },
       "semantic language selection does not select profile"},
      {"none selected", "kotlin", [=](auto& m) { m.LanguageSelection.Mutable()[kotlin] = 0; },
       "semantic language selection does not select profile"},
      {"another position selected", "kotlin",
       [=](auto& m) {
         // Moves the single 1 from kotlin to java at position 6. The vector is still one-hot, so
         // only a comparison with the profile name can catch it.
         m.LanguageSelection.Mutable()[kotlin] = 0;
         m.LanguageSelection.Mutable()[6] = 1;
       },
       "semantic language selection does not select profile"},
      {"feature demand", "kotlin", [](auto& m) { m.FeatureDemand.Mutable()[3] += 2e-12; },
       "semantic feature " + product},
      {"dialect demand", "kotlin", [](auto& m) { m.DialectDemand.Mutable()[0] -= 1e-6; },
       "semantic dialect " + product},
      {"node demand length", "kotlin", [](auto& m) { m.NodeDemand.Mutable().push_back(0); },
       "semantic node " + product},
      {"relation demand", "kotlin", [](auto& m) { m.RelationDemand.Mutable()[1] = NAN; },
       "semantic relation " + product},
      {"several demands: feature is named first", "kotlin",
       [](auto& m) {
         // Breaks three demands at once. The expected message names the feature demand, so it must
         // be checked before node and relation, even though the change to it comes last here.
         m.RelationDemand.Mutable()[1] += 1;
         m.NodeDemand.Mutable()[1] += 1;
         m.FeatureDemand.Mutable()[1] += 1;
       },
       "semantic feature " + product},
  };
  for (const auto& c : cases) {
    SemanticFeatureModel m = good;
    // Rebuilds the selection from plain values, so the cases that edit it work on a vector made
    // for this pass and not on the one in good.
    m.LanguageSelection = matrixir::Vector(Values(good.LanguageSelection));
    c.change(m);
    // The demand tolerance is 1e-12 per entry: a shift of 5e-13 passes, one of 2e-12 does not. NAN
    // must be refused too, although it compares false with everything, so a test written only as
    // "difference greater than tolerance" would let it through.
    EXPECT_EQ(validateSemanticFeatureModel(&m, c.source).Text(), c.error) << c.name;
  }
  // A missing model is accepted for any source name, so a program without a profile passes this
  // check.
  EXPECT_FALSE(validateSemanticFeatureModel(nullptr, "anything"));
}

TEST(SemanticClosureCache, KeepsTheFirstResult) {
  auto [first, error] = SemanticClosureMatrices();
  auto [second, again] = SemanticClosureMatrices();
  // The same pointer, not merely equal contents: the second call must hand back the cached object.
  EXPECT_EQ(first, second);
  EXPECT_EQ(error.Text(), again.Text());
  // One build after two calls. A failed build is cached as well and not tried again.
  EXPECT_EQ(semanticClosureMatricesBuildCount(), 1);
  // Holds whether or not the build succeeds. On an error both calls must share that error, and the
  // result is still a valid object to read, only with no languages in it.
  if (error) {
    EXPECT_TRUE(error.Is(again));
    EXPECT_TRUE(first->Languages.empty());
  }
}

}  // namespace feature_profile_test
}  // namespace
}  // namespace qm
