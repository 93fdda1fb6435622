// The compiled-in feature basis and the profile-language rule: load and
// cache, the stated contents, one broken copy per check message, and an
// exact JSON round trip of the basis.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "backend/semantic/feature_basis.h"
#include "backend/semantic/profile_language.h"
#include "support/hash.h"
#include "support/json.h"

namespace qm::embedded {
// The JSON text built into the program. The tests below parse it themselves to recompute the
// digest and to feed the text loader.
std::string_view feature_basis();
}  // namespace qm::embedded

namespace qm {
namespace {

using Names = std::vector<std::string>;

// A failed load marks the test as failed but does not stop it. The reference is to the one shared
// basis, so a test that wants to change something must copy it first.
const SemanticFeatureBasis& FB() {
  EXPECT_FALSE(loadSemanticFeatureBasis());
  return semanticFeatureBasis();
}

std::size_t Index(const Names& names, std::string_view name) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == name) return i;
  }
  // An unknown name fails the test but still yields row 0, so the caller goes on with a valid
  // index as long as the list is not empty.
  ADD_FAILURE() << name;
  return 0;
}

// Row `row` of a dense matrix as a list.
std::vector<double> RowOf(const matrixir::Matrix& m, std::size_t row) {
  std::vector<double> out;
  for (int64_t c = 0; c < m.Cols; ++c) out.push_back(m.At(static_cast<int64_t>(row), c));
  return out;
}

// v x m for a row vector v.
std::vector<double> Times(const std::vector<double>& v, const matrixir::Matrix& m) {
  std::vector<double> out(static_cast<std::size_t>(m.Cols), 0.0);
  // Needs one entry of v per row of m; nothing here checks it. With v = {0.5, 0.5} and rows {1, 0}
  // and {1, 1} the result is {1, 0.5}. A v with a single 1 picks out that row unchanged.
  for (int64_t r = 0; r < m.Rows; ++r) {
    for (int64_t c = 0; c < m.Cols; ++c) out[static_cast<std::size_t>(c)] += v[static_cast<std::size_t>(r)] * m.At(r, c);
  }
  return out;
}

double Sum(const std::vector<double>& v) {
  // Adds from left to right in plain doubles, so sums of fractional weights carry rounding and are
  // compared with a tolerance below.
  double s = 0;
  for (double x : v) s += x;
  return s;
}

TEST(ProfileLanguage, MapsSourceNames) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"  C++ ", "clang_cpp"}, {"cpp", "clang_cpp"}, {"clang", "clang_cpp"}, {"clang_cpp", "clang_cpp"},
      {"c", "c"},              {"C", "c"},           {"c#", "csharp"},       {"cs", "csharp"},
      {"CSharp", "csharp"},    {"Kotlin", "kotlin"}, {"python", "python"},   {"r", "r"},
      {"go", "go"},            {"nim", "nim"},       {"java", "java"},       {"rust", "rust"},
      {"julia", "julia"},      {"swift", "swift"},   {"PY", ""},             {"py", ""},
      {"rs", ""},              {"zig", ""},          {"", ""},               {"   ", ""},
      {"semantic", ""},        {"c ++", ""},
  };
  // Outer blanks and letter case do not matter, so "  C++ " is looked up as "c++". Blanks inside a
  // name do, which is why "c ++" finds nothing. Aliases are single entries, not a general rule:
  // "cs" is known, "py" and "rs" are not. An empty result means that there is no profile.
  for (const auto& [name, want] : cases) EXPECT_EQ(semanticProfileLanguage(name), want) << "\"" << name << "\"";
}

TEST(FeatureBasis, LoadsOnceAndKeepsTheRecord) {
  ASSERT_FALSE(loadSemanticFeatureBasis()) << loadSemanticFeatureBasis().Text();
  // The address is kept to show that a second load leaves the same object in place, so references
  // handed out earlier stay good.
  const SemanticFeatureBasis* first = &semanticFeatureBasis();
  EXPECT_FALSE(loadSemanticFeatureBasis());
  EXPECT_EQ(&semanticFeatureBasis(), first);
  // The count covers the whole process, so it must be 1 even if other tests loaded the basis
  // before this one.
  EXPECT_EQ(semanticFeatureBasisLoadCount(), 1);
  const std::string& digest = semanticFeatureBasisSHA256();
  // SHA-256 gives 32 bytes, written as two lower-case hex digits each.
  ASSERT_EQ(digest.size(), 64u);
  EXPECT_EQ(digest.find_first_not_of("0123456789abcdef"), std::string::npos);

  auto parsed = json::Parse(embedded::feature_basis());
  ASSERT_TRUE(parsed.ok());
  // The digest covers only the "basis" member, not the whole embedded document. The member is
  // written out again and brought to canonical form before hashing, so layout and key order in the
  // embedded text do not affect it.
  auto text = json::Write(*parsed->Find("basis"));
  ASSERT_TRUE(text.ok());
  EXPECT_EQ(Sha256Hex(json::CanonicalJSONBytes(*text).value()), digest);
}

TEST(FeatureBasis, StatedContents) {
  const auto& b = FB();
  // The schema name is compared exactly; a basis with another version suffix is refused, as the
  // broken copies below show.
  EXPECT_EQ(b.Schema, "quillmorph.semantic-feature-basis.v1");
  // The order is part of the contract, because a language's position is its row in the matrices
  // and its slot in DialectObserved. Tests here and in the profile tests use fixed positions: go
  // 0, python 1, r 2, kotlin 5, java 6, nim 10.
  EXPECT_EQ(b.Languages,
            (Names{"go", "python", "r", "rust", "clang_cpp", "kotlin", "java", "csharp", "c", "julia", "nim", "swift"}));
  ASSERT_EQ(b.Features.size(), 98u);
  // The binary searches below give meaningful answers only on a sorted list, so this must hold
  // first.
  EXPECT_TRUE(std::is_sorted(b.Features.begin(), b.Features.end()));
  EXPECT_EQ(Names(b.Features.begin(), b.Features.begin() + 3),
            (Names{"abi_calling_convention", "allocation", "array_list"}));
  EXPECT_EQ(Names(b.Features.end() - 2, b.Features.end()), (Names{"while", "yield"}));
  for (const char* f : {"assignment", "call", "closure_lambda", "exception_try", "generic", "pattern", "pointer",
                        "task_async", "type_inference", "union_sum"}) {
    EXPECT_TRUE(std::binary_search(b.Features.begin(), b.Features.end(), f)) << f;
  }
  ASSERT_EQ(b.DialectFeatures.size(), 434u);
  EXPECT_EQ(b.DialectFeatures.front(), "clang_cpp::c_array_decay");
  const std::vector<std::pair<std::string, int>> prefixes = {{"kotlin", 82}, {"java", 80},      {"csharp", 78},
                                                            {"rust", 78},   {"clang_cpp", 74}, {"r", 42}};
  // The six counts add up to 82 + 80 + 78 + 78 + 74 + 42 = 434, the whole list, so no dialect
  // feature lies outside these blocks.
  for (const auto& [prefix, n] : prefixes) {
    int got = 0;
    // Adds 1 for each name that starts with the prefix. The "::" belongs to the match: without it
    // "r" would also count the names of rust.
    for (const auto& d : b.DialectFeatures) got += d.rfind(prefix + "::", 0) == 0;
    EXPECT_EQ(got, n) << prefix;
  }
  ASSERT_EQ(b.NodeKinds.size(), 82u);
  EXPECT_TRUE(std::is_sorted(b.NodeKinds.begin(), b.NodeKinds.end()));
  EXPECT_EQ(Names(b.NodeKinds.begin(), b.NodeKinds.begin() + 3), (Names{"ABIContract", "AggregateExpr", "Annotation"}));
  EXPECT_EQ(Names(b.NodeKinds.end() - 3, b.NodeKinds.end()), (Names{"VariantTypeDecl", "Visibility", "YieldExpr"}));
  ASSERT_EQ(b.RelationKinds.size(), 23u);
  EXPECT_EQ(Names(b.RelationKinds.begin(), b.RelationKinds.begin() + 3),
            (Names{"abi.graph", "annotation.graph", "binding.graph"}));
  EXPECT_EQ(Names(b.RelationKinds.end() - 2, b.RelationKinds.end()), (Names{"scope.graph", "types.graph"}));
  for (const char* r : {"control.flow", "data.flow", "dialect.extension", "scope.binding"}) {
    EXPECT_TRUE(std::binary_search(b.RelationKinds.begin(), b.RelationKinds.end(), r)) << r;
  }
  // One flag per language in axis order. The zeros stand at 0, 1 and 9, which are go, python and
  // julia.
  EXPECT_EQ(b.DialectObserved.values(), (std::vector<double>{0, 0, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1}));
  Names provenance;
  for (const auto& [key, digest] : b.Provenance) {
    provenance.push_back(key);
    EXPECT_EQ(digest.size(), 64u) << key;
  }
  // The keys are collected in iteration order, so the map must yield them sorted. Not every
  // language has an entry: c, julia, nim and swift have none.
  EXPECT_EQ(provenance, (Names{"clang_cpp", "csharp", "go", "java", "kotlin", "python", "r", "rust"}));
}

TEST(FeatureBasis, WeightsAndNeeds) {
  const auto& b = FB();
  // Each observed language spreads its dialect weight over one prefix block.
  const std::vector<std::pair<std::string, std::string>> blocks = {
      {"r", "r"},           {"rust", "rust"},   {"clang_cpp", "clang_cpp"}, {"kotlin", "kotlin"}, {"java", "java"},
      {"csharp", "csharp"}, {"c", "clang_cpp"}, {"nim", "rust"},            {"swift", "rust"},   {"go", ""},
      {"python", ""},       {"julia", ""}};
  // A block need not carry the language's own name: c uses the clang_cpp block, nim and swift use
  // rust's. An empty block marks the languages without dialect observation, whose row must sum to
  // 0.
  for (const auto& [language, block] : blocks) {
    std::size_t l = Index(b.Languages, language);
    auto generic = RowOf(b.LanguageFeature, l);
    EXPECT_NEAR(Sum(generic), 1, 1e-9) << language;
    // The floor means that no generic feature has zero weight in any language.
    for (double w : generic) EXPECT_GE(w, 0.000001) << language;
    auto dialect = RowOf(b.LanguageDialectFeature, l);
    EXPECT_NEAR(Sum(dialect), block.empty() ? 0 : 1, 1e-9) << language;
    for (std::size_t c = 0; c < dialect.size(); ++c) {
      // Zero cells are skipped because a row spans the dialect features of all blocks; only the
      // cells with weight must lie in the expected one.
      if (dialect[c] != 0) {
        EXPECT_EQ(b.DialectFeatures[c].rfind(block + "::", 0), 0u) << language;
      }
    }
  }
  // One node kind and one to four relation kinds per feature; so every
  // language's node demand sums to 1.
  for (std::size_t f = 0; f < b.Features.size(); ++f) {
    auto nodes = RowOf(b.FeatureNode, f);
    auto relations = RowOf(b.FeatureRelation, f);
    // Compared exactly, without a tolerance: the cells are 0 or 1, and small whole numbers add
    // without rounding in a double.
    EXPECT_EQ(Sum(nodes), 1) << b.Features[f];
    EXPECT_GE(Sum(relations), 1) << b.Features[f];
    EXPECT_LE(Sum(relations), 4) << b.Features[f];
    for (double x : nodes) EXPECT_TRUE(x == 0 || x == 1);
    for (double x : relations) EXPECT_TRUE(x == 0 || x == 1);
  }
  for (std::size_t l = 0; l < b.Languages.size(); ++l) {
    std::vector<double> selection(b.Languages.size(), 0.0);
    selection[l] = 1;
    // Walks the same path as a profile: the selection picks the language's row, and that row times
    // FeatureNode gives the node demand. Each feature hands its full weight to its one node kind,
    // so weights 0.7 and 0.3 on two features still total 1, whether they meet in one node kind or
    // two.
    auto features = Times(selection, b.LanguageFeature);
    EXPECT_NEAR(Sum(Times(features, b.FeatureNode)), 1, 1e-12) << b.Languages[l];
  }
  EXPECT_EQ(Sum(RowOf(b.LanguageDialectFeature, Index(b.Languages, "go"))), 0);
}

// The basis travels inside every feature model through a JSON write and
// read; the copy must equal the original in every weight.
TEST(FeatureBasis, JSONRoundTripIsExact) {
  const auto& b = FB();
  auto text = json::Marshal(b);
  ASSERT_TRUE(text.ok()) << text.error().Text();
  SemanticFeatureBasis back;
  // Unmarshal returns an Error, so false means that the text was read.
  ASSERT_FALSE(json::Unmarshal(*text, back));
  EXPECT_EQ(back.Schema, b.Schema);
  EXPECT_EQ(back.Languages, b.Languages);
  EXPECT_EQ(back.Features, b.Features);
  EXPECT_EQ(back.DialectFeatures, b.DialectFeatures);
  EXPECT_EQ(back.NodeKinds, b.NodeKinds);
  EXPECT_EQ(back.RelationKinds, b.RelationKinds);
  EXPECT_EQ(back.Provenance, b.Provenance);
  EXPECT_EQ(back.DialectObserved, b.DialectObserved);
  // Pairs of pointers, so that the loop does not copy the matrices.
  for (auto [x, y] : {std::pair{&back.LanguageFeature, &b.LanguageFeature},
                      std::pair{&back.LanguageDialectFeature, &b.LanguageDialectFeature},
                      std::pair{&back.FeatureNode, &b.FeatureNode}, std::pair{&back.FeatureRelation, &b.FeatureRelation}}) {
    EXPECT_EQ(x->Rows, y->Rows);
    EXPECT_EQ(x->Cols, y->Cols);
    // Exact equality of doubles: a writer that dropped even the last digit needed to restore a
    // weight would fail here.
    EXPECT_EQ(x->Data, y->Data);
  }
  EXPECT_FALSE(validateFeatureBasis(back));
}

// One row of the broken-copy table: breakIt changes a fresh copy of the basis, and message is the
// full error text expected afterwards. An empty message means that the changed copy must still
// pass.
struct BrokenCopy {
  const char* name;
  std::function<void(SemanticFeatureBasis&)> breakIt;
  const char* message;
};

TEST(FeatureBasis, EachBrokenCopyFailsWithItsMessage) {
  const double inf = std::numeric_limits<double>::infinity();
  // Scales the row instead of setting its sum. The rows it is used on sum to 1, so a scale of 0.9
  // gives a sum of 0.9.
  auto setRowSum = [](matrixir::Matrix& m, int64_t row, double scale) {
    for (int64_t c = 0; c < m.Cols; ++c) m.Set(row, c, m.At(row, c) * scale);
  };
  const std::vector<BrokenCopy> cases = {
      {"shipped basis", [](SemanticFeatureBasis&) {}, ""},
      {"schema", [](SemanticFeatureBasis& b) { b.Schema = "quillmorph.semantic-feature-basis.v2"; },
       "invalid semantic feature basis axes"},
      {"go listed twice", [](SemanticFeatureBasis& b) { b.Languages[1] = "go"; }, "invalid semantic feature basis axes"},
      {"empty feature name", [](SemanticFeatureBasis& b) { b.Features[4] = ""; },
       "invalid semantic feature basis axes"},
      {"no node kinds", [](SemanticFeatureBasis& b) { b.NodeKinds.clear(); }, "invalid semantic feature basis axes"},
      {"relation kind twice", [](SemanticFeatureBasis& b) { b.RelationKinds.push_back("data.flow"); },
       "invalid semantic feature basis axes"},
      {"cells short of rows x cols",
       [](SemanticFeatureBasis& b) { b.LanguageDialectFeature.Data.Mutable().pop_back(); },
       "semantic feature basis matrix dimensions differ from axes"},
      {"feature_node against another axis", [](SemanticFeatureBasis& b) { b.NodeKinds.push_back("Extra"); },
       "semantic feature basis matrix dimensions differ from axes"},
      {"negative rows",
       [](SemanticFeatureBasis& b) {
         // Two negatives give -98 * -23 = 2254, the same as 98 features by 23 relation kinds. A
         // check of the product against the cell count alone would accept this.
         b.FeatureRelation.Rows = -98;
         b.FeatureRelation.Cols = -23;
       },
       "semantic feature basis matrix dimensions differ from axes"},
      {"overflowing product",
       [](SemanticFeatureBasis& b) {
         // The product is 2^80, far beyond int64_t, so the check must refuse these dimensions
         // without relying on a plain multiplication.
         b.FeatureRelation.Rows = int64_t{1} << 40;
         b.FeatureRelation.Cols = int64_t{1} << 40;
       },
       "semantic feature basis matrix dimensions differ from axes"},
      {"negative weight", [](SemanticFeatureBasis& b) { b.FeatureNode.Set(0, 0, -1); },
       "semantic feature basis contains invalid weight"},
      {"infinite weight", [&](SemanticFeatureBasis& b) { b.LanguageFeature.Set(3, 3, inf); },
       "semantic feature basis contains invalid weight"},
      {"observation vector short", [](SemanticFeatureBasis& b) { b.DialectObserved.Mutable().pop_back(); },
       "semantic dialect observation vector dimension mismatch"},
      {"observation not binary", [](SemanticFeatureBasis& b) { b.DialectObserved.Set(4, 0.5); },
       "semantic dialect observation vector must be binary"},
      {"go row sums to 0.9", [&](SemanticFeatureBasis& b) { setRowSum(b.LanguageFeature, 0, 0.9); },
       "generic language feature row is not normalized"},
      {"r dialect row sums to 0.9", [&](SemanticFeatureBasis& b) { setRowSum(b.LanguageDialectFeature, 2, 0.9); },
       "dialect language feature row is not normalized"},
      {"unobserved dialect row is not checked",
       [&](SemanticFeatureBasis& b) { b.LanguageDialectFeature.Set(1, 7, 0.5); }, ""},
      {"rounding inside 1e-9 passes",
       [&](SemanticFeatureBasis& b) { b.LanguageFeature.Set(5, 0, b.LanguageFeature.At(5, 0) + 5e-10); }, ""},
  };
  for (const auto& c : cases) {
    // A new copy for each row, so that changes do not pile up and the shared basis stays as it was
    // loaded.
    SemanticFeatureBasis copy = FB();
    c.breakIt(copy);
    Error err = validateFeatureBasis(copy);
    // The accepted rows mark the limits of the check: the python dialect row (1) may hold any
    // valid weight because python is unobserved, and a row sum may be off by 5e-10, inside the
    // tolerance of 1e-9.
    if (std::string(c.message).empty()) {
      EXPECT_FALSE(err) << c.name << ": " << err.Text();
    } else {
      // The texts also fix the order of the checks. A repeated relation kind makes the axis 24
      // long against 23 matrix columns, yet the axes message is expected, so axes are checked
      // before dimensions.
      EXPECT_EQ(err.Text(), c.message) << c.name;
    }
  }
  SemanticFeatureBasisText out;
  // Text that does not parse must come back as an error. The same out object then serves for the
  // good text, so a failed load must not spoil it for a later one.
  EXPECT_TRUE(loadSemanticFeatureBasisText("not json", out));
  EXPECT_FALSE(loadSemanticFeatureBasisText(embedded::feature_basis(), out));
}

}  // namespace
}  // namespace qm
