// The call-resolution check: records whose evidence is malformed, whose
// winner is not unique or does not match the selection, in the order of the
// checks, and the walk over a document.
#include "backend/semantic/call_resolution.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace qm {
namespace {
namespace call_resolution_test {

matrixir::Matrix M(int64_t rows, int64_t cols, std::vector<double> data) {
  matrixir::Matrix m;
  m.Rows = rows;
  m.Cols = cols;
  m.Data = matrixir::Vector(std::move(data));
  return m;
}

// Two candidates "f"/"a" and "f"/"b", obligations "o1" and "o2" (both
// satisfied by both), two arguments; candidate 1 costs less and is selected.
SemanticCallResolution Two() {
  SemanticCallResolution r;
  r.Candidates = {{"f", "a", {}}, {"f", "b", {}}};
  r.Obligations = {"o1", "o2"};
  r.Required = M(2, 2, {1, 1, 1, 0});
  r.Satisfied = M(2, 2, {1, 1, 1, 0});
  r.ConversionCost = M(2, 2, {1, 2, 0, 1});
  r.Priority = {0, 0};
  r.Selected = 1;
  return r;
}

const char kNoSelection[] = "call resolution has no valid selected candidate";
const char kDimensions[] = "call resolution matrix dimensions do not match candidates, obligations, and arguments";
const char kObligations[] = "call resolution obligation names must be unique and nonempty";
const char kCandidates[] = "call resolution candidates must be unique and named";
const char kPriority[] = "call resolution priority must be finite and nonnegative";
const char kPlanes[] = "call resolution obligation planes must be binary and satisfied implies required";
const char kCosts[] = "call resolution conversion costs must be finite and nonnegative";
const char kAmbiguous[] = "call resolution is ambiguous at the minimum matrix score";

TEST(CallResolution, EachFaultInCheckOrder) {
  const double nan = std::nan("");
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    std::function<void(SemanticCallResolution&)> change;
    std::string error;  // "" accepts
  };
  const std::vector<Case> cases = {
      {"valid", [](auto&) {}, ""},
      {"no selection", [](auto& r) { r.Selected.reset(); }, kNoSelection},
      {"negative selection", [](auto& r) { r.Selected = -1; }, kNoSelection},
      {"selection equal to C", [](auto& r) { r.Selected = 2; }, kNoSelection},
      {"selection checked before malformed matrices",
       [](auto& r) {
         r.Selected = 5;
         r.Required = M(2, 2, {1});
       },
       kNoSelection},
      {"no candidates", [](auto& r) { r.Candidates.clear(); r.Selected = 0; }, kNoSelection},
      {"three entries for 2 x 2", [](auto& r) { r.Required = M(2, 2, {1, 1, 1}); }, kDimensions},
      {"negative rows", [](auto& r) { r.Satisfied = M(-2, -2, {1, 1, 1, 1}); }, kDimensions},
      {"overflowing product, no data",
       [](auto& r) { r.ConversionCost = M(int64_t{1} << 40, int64_t{1} << 40, {}); }, kDimensions},
      {"product wrapping to the data length",
       [](auto& r) { r.ConversionCost = M(int64_t{1} << 62, 4, {}); }, kDimensions},
      {"cost not C x A", [](auto& r) { r.ConversionCost = M(2, 3, {0, 0, 0, 0, 0, 0}); }, kDimensions},
      {"required not C x O", [](auto& r) { r.Required = M(1, 4, {1, 1, 1, 0}); }, kDimensions},
      {"priority length", [](auto& r) { r.Priority = {0}; }, kDimensions},
      {"empty obligation", [](auto& r) { r.Obligations[1] = ""; }, kObligations},
      {"repeated obligation", [](auto& r) { r.Obligations[1] = "o1"; }, kObligations},
      {"same name and declaration", [](auto& r) { r.Candidates[1].Declaration = "a"; }, kCandidates},
      {"unnamed candidate", [](auto& r) { r.Candidates[0].Name = ""; }, kCandidates},
      // "f\0a" + NUL + "" and "f" + NUL + "a" are two identities.
      {"NUL inside a name",
       [](auto& r) {
         r.Candidates[0] = {std::string("f\0a", 3), "", {}};
         r.Candidates[1] = {"f", "a", {}};
       },
       ""},
      {"NaN priority", [nan](auto& r) { r.Priority[0] = nan; }, kPriority},
      {"infinite priority", [inf](auto& r) { r.Priority[1] = inf; }, kPriority},
      {"negative priority", [](auto& r) { r.Priority[0] = -1; }, kPriority},
      {"negative zero priority", [](auto& r) { r.Priority = {-0.0, -0.0}; }, ""},
      {"satisfied without required", [](auto& r) { r.Satisfied = M(2, 2, {1, 1, 1, 1}); }, kPlanes},
      {"half an obligation", [](auto& r) { r.Required = M(2, 2, {0.5, 1, 1, 0}); }, kPlanes},
      {"NaN cost", [nan](auto& r) { r.ConversionCost = M(2, 2, {nan, 0, 0, 0}); }, kCosts},
      {"negative cost", [](auto& r) { r.ConversionCost = M(2, 2, {0, 0, 0, -1}); }, kCosts},
      // Candidate 0 passes all three checks before candidate 1 is looked at.
      {"earlier candidate's cost first",
       [inf](auto& r) {
         r.ConversionCost = M(2, 2, {inf, 0, 0, 0});
         r.Priority[1] = -1;
       },
       kCosts},
      {"earlier candidate's priority before later planes",
       [](auto& r) {
         r.Required = M(2, 2, {1, 1, 1, 2});
         r.Priority[0] = -1;
       },
       kPriority},
      {"equal everything", [](auto& r) { r.ConversionCost = M(2, 2, {1, 0, 0, 1}); }, kAmbiguous},
      {"mismatch", [](auto& r) { r.Selected = 0; }, "selected call candidate 0 does not match matrix result 1"},
  };
  for (const Case& c : cases) {
    SemanticCallResolution r = Two();
    c.change(r);
    EXPECT_EQ(validateCallResolution(r, 2).Text(), c.error) << c.name;
  }
}

TEST(CallResolution, WinnerByMissingThenCostThenPriority) {
  // One candidate, nothing else: 1 x 0 matrices without data.
  SemanticCallResolution one;
  one.Candidates = {{"f", "", {}}};
  one.Required = M(1, 0, {});
  one.Satisfied = M(1, 0, {});
  one.ConversionCost = M(1, 0, {});
  one.Priority = {0};
  one.Selected = 0;
  EXPECT_FALSE(validateCallResolution(one, 0)) << validateCallResolution(one, 0).Text();

  // Candidate 0 misses one obligation at cost 0, candidate 1 misses none at
  // cost 9: missing obligations count first.
  SemanticCallResolution r;
  r.Candidates = {{"f", "a", {}}, {"f", "b", {}}};
  r.Obligations = {"o"};
  r.Required = M(2, 1, {1, 1});
  r.Satisfied = M(2, 1, {0, 1});
  r.ConversionCost = M(2, 1, {0, 9});
  r.Priority = {0, 0};
  r.Selected = 1;
  EXPECT_FALSE(validateCallResolution(r, 1));
  r.Selected = 0;
  EXPECT_EQ(validateCallResolution(r, 1).Text(), "selected call candidate 0 does not match matrix result 1");

  // Equal missing and cost: priority decides, and a tie is ambiguous
  // whatever the selection says.
  r.Satisfied = M(2, 1, {1, 1});
  r.ConversionCost = M(2, 1, {3, 3});
  r.Priority = {2, 1};
  r.Selected = 1;
  EXPECT_FALSE(validateCallResolution(r, 1));
  r.Priority = {1, 1};
  EXPECT_EQ(validateCallResolution(r, 1).Text(), kAmbiguous);
  r.Selected = 0;
  EXPECT_EQ(validateCallResolution(r, 1).Text(), kAmbiguous);

  // The first two tie, the third is better: the tie count starts over.
  SemanticCallResolution three;
  three.Candidates = {{"f", "a", {}}, {"f", "b", {}}, {"f", "c", {}}};
  three.Required = M(3, 0, {});
  three.Satisfied = M(3, 0, {});
  three.ConversionCost = M(3, 1, {5, 5, 4});
  three.Priority = {0, 0, 0};
  three.Selected = 2;
  EXPECT_FALSE(validateCallResolution(three, 1));
  // A later tie with a worse candidate does not make the best ambiguous,
  // a tie at the best does.
  three.ConversionCost = M(3, 1, {4, 5, 5});
  three.Selected = 0;
  EXPECT_FALSE(validateCallResolution(three, 1));
  three.ConversionCost = M(3, 1, {5, 4, 4});
  three.Selected = 1;
  EXPECT_EQ(validateCallResolution(three, 1).Text(), kAmbiguous);
}

std::shared_ptr<SemanticExpression> Expr(std::string kind, std::shared_ptr<SemanticCallResolution> resolution = {}) {
  auto e = std::make_shared<SemanticExpression>();
  e->Kind = std::move(kind);
  e->CallResolution = std::move(resolution);
  return e;
}

TEST(CallResolution, TheDocumentWalk) {
  SemanticDocumentWire doc;
  doc.Root.Kind = "block";
  SemanticStatement statement;
  statement.Kind = "expression";
  statement.Expression = Expr("call");
  doc.Root.Statements.push_back(statement);
  auto plain = validateCallResolutions(doc);
  ASSERT_TRUE(plain.ok());
  EXPECT_FALSE(*plain);

  // A valid resolution deep inside an argument.
  auto resolution = std::make_shared<SemanticCallResolution>(Two());
  auto inner = Expr("call", resolution);
  inner->Arguments = {{"", false, Expr("identifier")}, {"", false, Expr("identifier")}};
  doc.Root.Statements[0].Expression->Arguments = {{"", false, inner}};
  auto exact = validateCallResolutions(doc);
  ASSERT_TRUE(exact.ok()) << exact.error().Text();
  EXPECT_TRUE(*exact);

  // The argument count is the call's: one argument fewer than the cost
  // matrix has columns.
  inner->Arguments.pop_back();
  EXPECT_EQ(validateCallResolutions(doc).error().Text(), kDimensions);

  // On an identifier the content is never looked at.
  auto broken = std::make_shared<SemanticCallResolution>();
  doc.Root.Statements[0].Expression->Arguments = {{"", false, Expr("identifier", broken)}};
  EXPECT_EQ(validateCallResolutions(doc).error().Text(), "call resolution attached to non-call expression");
}

}  // namespace call_resolution_test
}  // namespace
}  // namespace qm
