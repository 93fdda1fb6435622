// The verified rewrite fixed point: recipe order, one rewrite per pass at
// the lowest matching node, the iteration and growth bounds, the proofs and
// their digests, the single step and the recipes without a graph rewrite.
#include "backend/lowering/rewrite_fixed_point.h"

#include <gtest/gtest.h>

#include "backend/exec/canonical.h"
#include "backend/lowering/lowering_clone.h"
#include "rewrite_fixtures.h"

namespace qm {
namespace {

using namespace rewritefix;
// Registration happens while statics are initialised, before the test runner starts, which is what
// lets the environment's set-up run ahead of the first test. Googletest takes ownership of the
// pointer, so nothing here may delete it.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new ExecutionCheck);

// Takes the document by value and moves it into storage of its own. A caller that passes a named
// document therefore copies it, and the same start can feed several runs without one run's changes
// reaching the next.
std::shared_ptr<SemanticProgram> ProgramOf(UniversalASTDocument document) {
  return programAroundUniversalAST(std::make_shared<UniversalASTDocument>(std::move(document)));
}

// x <- 2; y <- 5; print(x); print(y).
SemanticDocument TwoPrints() { return Prints({{"x", "2"}, {"y", "5"}}); }

// The program is null in the first two calls, so the bound has to be checked before the program is
// touched. Zero and negative bounds get the same message; the bound of 1 used further down is the
// smallest one accepted.
TEST(RewriteFixedPoint, BoundAndEmptyRecipeLists) {
  EXPECT_EQ(RewriteNativeFixedPoint(nullptr, AllRecipes(), "go", 0).error().Text(),
            "native rewrite requires a positive iteration bound");
  EXPECT_EQ(RewriteNativeFixedPoint(nullptr, AllRecipes(), "go", -3).error().Text(),
            "native rewrite requires a positive iteration bound");

  // Recipes that never apply: none, a lower-case proof state, a step more.
  GeneratedLoweringRecipe lower = RecipeOf("DOUBLE");
  // DOUBLE normally carries EXACT. The comparison is case-sensitive, so the lower-case spelling
  // turns the recipe off instead of raising an error.
  lower.ProofState = "exact";
  GeneratedLoweringRecipe longer = RecipeOf("DOUBLE");
  // Repeating the step breaks the one-step shape that the DOUBLE rewrite demands. The run passes
  // over such a recipe without listing it as unresolved, even though two DOUBLE calls are present.
  longer.Steps.push_back(longer.Steps.front());
  const std::vector<std::vector<GeneratedLoweringRecipe>> lists = {{}, {lower}, {longer}};
  for (const auto& list : lists) {
    auto program = ProgramOf(WithDerived(TwoPrints(), "double", {2, 3}));
    // A bound of 1 is enough because the single pass finds nothing to rewrite and no further pass
    // is needed to confirm that.
    auto run = RewriteNativeFixedPoint(program, list, "go", 1);
    ASSERT_TRUE(run.ok()) << run.error().Text();
    // This compares pointers: a run that changes nothing hands back the caller's own program, not
    // an equal copy.
    EXPECT_EQ(run->Program, program);
    EXPECT_TRUE(run->Proofs.empty());
    EXPECT_EQ(run->Iterations, 0);
    EXPECT_TRUE(run->ReachedFixedPoint);
    EXPECT_TRUE(run->Unresolved.empty());
  }
}

TEST(RewriteFixedPoint, LowestNodeFirstAndTheBoundCountsPasses) {
  const UniversalASTDocument start = WithDerived(TwoPrints(), "double", {2, 3});
  const std::vector<int64_t> calls = nativeRecipeMatches(start, RecipeOf("DOUBLE"));
  ASSERT_EQ(calls.size(), 2u);
  // A bound B allows B-1 rewrites.
  EXPECT_EQ(RewriteNativeFixedPoint(ProgramOf(start), AllRecipes(), "go", 2).error().Text(),
            "native rewrite did not reach a fixed point within 2 iterations");
  // Two calls need two rewriting passes and a third that finds nothing, so 3 is the smallest bound
  // that succeeds. Iterations counts the rewrites and not the closing pass, hence 2 below.
  auto run = RewriteNativeFixedPoint(ProgramOf(start), AllRecipes(), "go", 3);
  ASSERT_TRUE(run.ok()) << run.error().Text();
  ASSERT_EQ(run->Iterations, 2);
  ASSERT_EQ(run->Proofs.size(), 2u);
  EXPECT_EQ(run->Proofs[0].RecipeID, "recipe.double");
  EXPECT_EQ(run->Proofs[0].MatchNodeID, calls[0]);
  // The pre digest is that of the program's canonical document.
  auto canonical = ProgramOf(start);
  // The call works on the program it is given, so a separate program is built for it and its
  // document is digested afterwards. Digesting the start document directly would skip that step
  // and could give another value.
  ASSERT_TRUE(canonicalUniversalAST(canonical.get()).ok());
  EXPECT_EQ(run->Proofs[0].PreDigest, nativeUASTDigest(*canonical->UniversalAST).value_or(""));
  for (const NativeRewriteProof& proof : run->Proofs) {
    EXPECT_NE(proof.PreDigest, proof.PostDigest);
    EXPECT_EQ(proof.PreDigest.size(), 64u);
    EXPECT_TRUE(proof.EvaluationOrderPreserved && proof.EffectsPreserved && proof.ValueContractPreserved);
  }
  // Proofs form a chain: the second rewrite starts from exactly the document the first one left. A
  // change made between two rewrites without a proof would break this equality.
  EXPECT_EQ(run->Proofs[1].PreDigest, run->Proofs[0].PostDigest);
  const UniversalASTDocument& end = *run->Program->UniversalAST;
  EXPECT_TRUE(nativeRecipeMatches(end, RecipeOf("DOUBLE")).empty());
  // The chain also has to end at the returned document, so nothing may alter that document after
  // the last proof is written.
  EXPECT_EQ(run->Proofs[1].PostDigest, nativeUASTDigest(end).value_or(""));
  // The recipe stamp belongs to the document's metadata; the program's own metadata stays empty.
  EXPECT_TRUE(run->Program->Metadata.empty());
  EXPECT_EQ(end.Metadata.at("lowering.recipe"), "recipe.double");
  // Two runs give equal proofs and documents.
  auto again = RewriteNativeFixedPoint(ProgramOf(start), AllRecipes(), "go", 3);
  ASSERT_TRUE(again.ok());
  ASSERT_EQ(again->Proofs.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(again->Proofs[i].PreDigest, run->Proofs[i].PreDigest);
    EXPECT_EQ(again->Proofs[i].PostDigest, run->Proofs[i].PostDigest);
  }
}

TEST(RewriteFixedPoint, RecipesInIdOrderEveryPassFromTheFirst) {
  // print(mean(x)) then print(all(y)): ALL sorts before MEAN and goes first.
  SemanticDocument document = TwoPrints();
  PrintedOf(document, 2) = Derived("mean", {PrintedOf(document, 2)});
  PrintedOf(document, 3) = Derived("all", {PrintedOf(document, 3)});
  UniversalASTDocument u = Project(document);
  u.Projection = "frontend_facts.v1";
  const int64_t all = nativeRecipeMatches(u, RecipeOf("ALL")).at(0);
  const int64_t mean = nativeRecipeMatches(u, RecipeOf("MEAN")).at(0);
  // Guards the meaning of the test. MEAN sits at the lower node id, so choosing by node id across
  // recipes would rewrite it first; only with this order do the proofs below show that recipe
  // order outranks node order.
  ASSERT_LT(mean, all);
  // The list is passed backwards so that the expected order cannot come from the caller's order.
  // It has to come from sorting by id inside the run.
  std::vector<GeneratedLoweringRecipe> reversed(AllRecipes().rbegin(), AllRecipes().rend());
  auto run = RewriteNativeFixedPoint(ProgramOf(u), reversed, "go", 10);
  ASSERT_TRUE(run.ok()) << run.error().Text();
  ASSERT_EQ(run->Proofs.size(), 2u);
  EXPECT_EQ(run->Proofs[0].RecipeID, "recipe.all");
  EXPECT_EQ(run->Proofs[0].MatchNodeID, all);
  EXPECT_EQ(run->Proofs[1].RecipeID, "recipe.mean");
  // The id was read before the ALL rewrite and is still right in the second proof, so the first
  // rewrite must leave the ids of nodes it does not touch alone.
  EXPECT_EQ(run->Proofs[1].MatchNodeID, mean);
  // The caller's list keeps its order.
  EXPECT_EQ(reversed.front().ID, AllRecipes().back().ID);
}

TEST(RewriteFixedPoint, GrowthPastTheNodeBoundStopsTheRun) {
  // print(double(double(x))) as pure unary operations: the outer one is
  // rewritten first and copies the one below it. A bound one node short of
  // the document the run ends with stops it at its last step.
  SemanticDocument document = TwoPrints();
  // Each round wraps the value printed so far, so two rounds give double(double(x)).
  for (int depth = 0; depth < 2; ++depth) PrintedOf(document, 2) = UnaryDerived("double", PrintedOf(document, 2));
  const UniversalASTDocument start = Project(document);
  auto run = RewriteNativeFixedPoint(ProgramOf(start), AllRecipes(), "go", 10);
  ASSERT_TRUE(run.ok()) << run.error().Text();
  // The outer rewrite turns double(double(x)) into double(x) + double(x). That leaves two DOUBLE
  // calls where there was one, so the total is 1 + 2 = 3 rewrites.
  ASSERT_EQ(run->Proofs.size(), 3u);
  const int64_t end = static_cast<int64_t>(run->Program->UniversalAST->Nodes.size());
  // The last argument is the node bound. A document of `end` nodes is one over a bound of end - 1,
  // and the message reports the bound, not the size that was reached.
  auto stopped = RewriteNativeFixedPoint(ProgramOf(start), AllRecipes(), "go", 10, end - 1);
  ASSERT_FALSE(stopped.ok());
  EXPECT_EQ(stopped.error().Text(), "native rewrite grew the document past " + std::to_string(end - 1) + " nodes");
}

TEST(RewriteFixedPoint, Matching) {
  UniversalASTDocument u = WithDerived(TwoPrints(), "double", {2, 3});
  std::vector<int64_t> calls = nativeRecipeMatches(u, RecipeOf("DOUBLE"));
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_LT(calls[0], calls[1]);
  // By the operation's semantic id or semantics operation, ignoring case; a
  // node whose fields do not decode is no call.
  const int64_t x = OfKind(u, "identifier").at(0);
  for (auto& node : u.Nodes) {
    // The node stays an identifier by kind; the semantic id alone makes it a MEAN match, and its
    // capital M shows that case is ignored.
    if (node.ID == x) node.Fields["operation"] = json::Parse(R"({"semantic_id":"Mean"})").value();
    if (node.ID == calls[0]) node.Fields["kind"] = json::Value::String("mean");
    // A plain string is no valid type, so this node stops decoding. It then drops out of both
    // lists: it is no MEAN despite its new kind, and no longer a DOUBLE.
    if (node.ID == calls[0]) node.Fields["type_ref"] = json::Value::String("not a type");
  }
  EXPECT_EQ(nativeRecipeMatches(u, RecipeOf("MEAN")), std::vector<int64_t>{x});
  EXPECT_EQ(nativeRecipeMatches(u, RecipeOf("DOUBLE")), std::vector<int64_t>{calls[1]});
  EXPECT_TRUE(nativeRecipeMatches(u, RecipeOf("RMS")).empty());
}

TEST(RewriteFixedPoint, SingleStep) {
  const UniversalASTDocument start = WithDerived(TwoPrints(), "double", {2, 3});
  const std::vector<int64_t> calls = nativeRecipeMatches(start, RecipeOf("DOUBLE"));
  GeneratedLoweringRecipe unproven = RecipeOf("DOUBLE");
  unproven.ProofState.clear();
  struct Case {
    std::string name;
    std::vector<int64_t> match;
    GeneratedLoweringRecipe recipe;
    std::string error;
  };
  // The texts show how far each case gets. The step itself turns down an empty match, a missing
  // proof state and ids that name no node. Two valid ids get past those checks and are refused by
  // the DOUBLE rewrite, which wants exactly one node.
  const std::vector<Case> cases = {
      {"empty match", {}, RecipeOf("DOUBLE"), "empty verified UAST match for recipe \"recipe.double\""},
      {"no proof state", calls, unproven, "recipe \"recipe.double\" has no proof state"},
      {"no listed node", {9999, 10000}, RecipeOf("DOUBLE"), "verified UAST match does not reference a node"},
      {"two nodes pass the step, not the rewrite", calls, RecipeOf("DOUBLE"),
       "recipe \"recipe.double\" is not the exact DOUBLE=ADD($0,$0) rewrite"},
      {"a recipe with steps and no graph rewrite", {calls[0]}, RecipeOf("FILTER"),
       "recipe \"recipe.filter\" requires a verified graph rewrite; disconnected recipe nodes are forbidden"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto program = ProgramOf(start);
    auto step = ApplyVerifiedGraphRewrite(program.get(), c.match, c.recipe, "go");
    ASSERT_FALSE(step.ok());
    EXPECT_EQ(step.error().Text(), c.error);
  }
  // A recipe without steps is executed on a copy and stamped.
  auto program = ProgramOf(start);
  // The matched node is a DOUBLE call while the recipe is ACCESS_BEGIN. For a recipe without steps
  // the node only has to exist; its identity is not compared with the recipe.
  auto step = ApplyVerifiedGraphRewrite(program.get(), {calls[0]}, RecipeOf("ACCESS_BEGIN"), "C++");
  ASSERT_TRUE(step.ok()) << step.error().Text();
  const UniversalASTDocument& stamped = *(*step)->UniversalAST;
  EXPECT_EQ(stamped.Metadata.at("lowering.recipe"), "recipe.access_begin");
  EXPECT_EQ(stamped.Metadata.at("lowering.target"), "cpp");
  EXPECT_EQ(stamped.Metadata.at("lowering.proof"), "GENERATED");
  EXPECT_EQ(stamped.Nodes.size(), program->UniversalAST->Nodes.size());
  // The input program must stay unstamped, which shows that the stamps went onto a copy.
  EXPECT_TRUE(program->UniversalAST->Metadata.count("lowering.recipe") == 0);
  EXPECT_TRUE((*step)->Metadata.empty());
  // The evaluation data is held by both the program and its document, and the two have to agree
  // after a step.
  EXPECT_EQ((*step)->Evaluation, stamped.Evaluation);
}

}  // namespace
}  // namespace qm
