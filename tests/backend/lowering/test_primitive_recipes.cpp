// Lowering recipes: proof states, the structural handler test and the
// acceptance of a recipe on a document.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "backend/lowering/primitive_recipes.h"
#include "backend/uast/construct.h"
#include "backend/uast/document.h"

namespace qm {
namespace {

// Compiles primitive specifications into lowering recipes and checks what each recipe claims and
// where it may be used. This helper builds the compiled-in recipes and indexes them by Primitive,
// a later duplicate replacing an earlier one; tests look recipes up there and edit copies. A
// recipe's ProofState follows from its id, formula and class, and the structural handler test then
// compares that state and the steps with known shapes. Applying a recipe to a document is a
// separate gate, which accepts recipes without steps or with a single RESULT of "$0" and refuses
// the multi-step ones tried here.
std::map<std::string, GeneratedLoweringRecipe> compiled() {
  auto specs = parsePrimitiveSpecs();
  // EXPECT is used because the ASSERT macros return without a value and so cannot appear in a
  // function that returns a map.
  EXPECT_TRUE(specs.ok());
  auto recipes = compilePrimitiveRecipes(*specs);
  EXPECT_TRUE(recipes.ok()) << recipes.error().Text();
  std::map<std::string, GeneratedLoweringRecipe> out;
  for (auto& r : *recipes) out[r.Primitive] = r;
  return out;
}

TEST(PrimitiveRecipes, ProofStatesOfTheCompiledInSpecifications) {
  auto specs = parsePrimitiveSpecs();
  ASSERT_TRUE(specs.ok());
  auto recipes = compilePrimitiveRecipes(*specs);
  ASSERT_TRUE(recipes.ok());
  ASSERT_EQ(recipes->size(), 1209u);
  std::map<std::string, int> states;
  for (std::size_t i = 0; i < recipes->size(); ++i) {
    const auto& r = (*recipes)[i];
    // Recipes come out in the order of their specifications, so the same index addresses both
    // lists.
    EXPECT_EQ(r.Primitive, (*specs)[i].ID);
    EXPECT_TRUE(r.Dependencies.empty());
    ++states[r.ProofState];
  }
  // Comparing the whole map also rejects an unexpected extra state. The numbers follow the
  // sources: the 6 derived primitives split into 5 exact ones and FILTER, the 625 v6 rows are
  // GENERATED, and 578 is the 98 generic atomics plus the 480 v8 rows with a specification.
  // Together they make 1209.
  EXPECT_EQ(states, (std::map<std::string, int>{
                        {"EXACT", 5}, {"CLOSURE_REACHABLE", 1}, {"GENERATED", 625}, {"CANONICAL_UAST_TERMINAL", 578}}));
  // One basis hash for all, 64 lower-case hex characters.
  const std::string& hash = recipes->front().BasisHash;
  EXPECT_EQ(hash.size(), 64u);
  EXPECT_EQ(hash.find_first_not_of("0123456789abcdef"), std::string::npos);
  for (const auto& r : *recipes) EXPECT_EQ(r.BasisHash, hash);

  auto by = compiled();
  struct Case {
    const char* primitive;
    const char* id;
    std::size_t steps;
    const char* state;
  };
  // Recipe ids are "recipe." plus the lower-cased primitive, with punctuation such as the colon
  // kept. MEAN, DIV(SUM($0),LENGTH($0)), gives three steps for its three calls, but FILTER gives
  // ten for eight calls, so a step count cannot be read off the calls alone. Terminal recipes have
  // none.
  const Case cases[] = {
      {"MEAN", "recipe.mean", 3, "EXACT"},
      {"RMS", "recipe.rms", 5, "EXACT"},
      {"ALL", "recipe.all", 1, "EXACT"},
      {"DOUBLE", "recipe.double", 1, "EXACT"},
      {"AVERAGE2", "recipe.average2", 3, "EXACT"},
      {"FILTER", "recipe.filter", 10, "CLOSURE_REACHABLE"},
      {"ADD", "recipe.add", 0, "CANONICAL_UAST_TERMINAL"},
      {"ACCESS_BEGIN", "recipe.access_begin", 1, "GENERATED"},
      {"MLIR_COMPLEX_ADD", "recipe.mlir_complex_add", 0, "CANONICAL_UAST_TERMINAL"},
      {"BINARY:ADD", "recipe.binary:add", 0, "CANONICAL_UAST_TERMINAL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.primitive);
    const auto& r = by.at(c.primitive);
    EXPECT_EQ(r.ID, c.id);
    EXPECT_EQ(r.Steps.size(), c.steps);
    EXPECT_EQ(r.ProofState, c.state);
  }
  EXPECT_EQ(by.at("ACCESS_BEGIN").Steps[0].Operation, "RESULT");
  EXPECT_EQ(by.at("ACCESS_BEGIN").Steps[0].Inputs, std::vector<std::string>{"$0"});
  // A terminal recipe writes no step list at all.
  auto text = json::Marshal(by.at("ADD"));
  ASSERT_TRUE(text.ok());
  EXPECT_NE(text->find("\"steps\":null"), std::string::npos) << *text;
  EXPECT_NE(text->find("\"guards\":[\"canonical.uast\"]"), std::string::npos) << *text;
}

TEST(PrimitiveRecipes, ProofStateDependsOnIdAndClass) {
  // Exactness is decided first, from id and formula without regard to case, which is why DOUBLE
  // stays EXACT even as ATOMIC. When that match fails, the class decides: DERIVED gives
  // CLOSURE_REACHABLE and another class with a formula gives GENERATED. MEAN shows that one
  // changed slot, $1 for $0, is enough to lose exactness.
  const std::vector<SemanticPrimitiveSpec> specs = {
      {"NOT_DOUBLE", 1, "DERIVED", "ADD($0,$0)", {}, ""},        // DOUBLE's formula, another id
      {"double", 1, "DERIVED", "add($0, $0)", {}, ""},           // case does not matter
      {"DOUBLE", 1, "ATOMIC", "ADD($0,$0)", {}, ""},             // another class, still exact
      {"MEAN", 1, "CUSTOM", "DIV(SUM($0),LENGTH($1))", {}, ""},  // other inputs
      {"T", -1, "TARGET_TERMINAL", "", {}, ""},
      {"P", -1, "PARAMETERIZED_ATOMIC", "", {}, ""},
  };
  auto recipes = compilePrimitiveRecipes(specs);
  ASSERT_TRUE(recipes.ok()) << recipes.error().Text();
  // Entries correspond to the specifications above by position, so both lists must be edited
  // together.
  const char* expected[] = {"CLOSURE_REACHABLE", "EXACT",           "EXACT",
                            "GENERATED",         "TARGET_TERMINAL", "CANONICAL_UAST_TERMINAL"};
  for (std::size_t i = 0; i < specs.size(); ++i) {
    SCOPED_TRACE(specs[i].ID);
    EXPECT_EQ((*recipes)[i].ProofState, expected[i]);
  }
  EXPECT_EQ((*recipes)[1].ID, "recipe.double");
}

TEST(PrimitiveRecipes, FormulaErrorsAtRecipeTime) {
  // A class the terminal case does not know, without a rewrite, fails on
  // its empty formula; so does a broken evidence formula.
  auto a = compilePrimitiveRecipes({{"X", 1, "OTHER", "", {}, ""}});
  ASSERT_FALSE(a.ok());
  // At this stage the message is prefixed with the bare id, unlike the table reader, which writes
  // "primitive X: " before the same kind of parse error.
  EXPECT_EQ(a.error().Text(), "X: empty formula at 0");
  auto b = compilePrimitiveRecipes({{"Y", 1, "PARAMETERIZED_ATOMIC", "RESULT($0", {}, ""}});
  ASSERT_FALSE(b.ok());
  EXPECT_EQ(b.error().Text(), "Y: unterminated RESULT");
}

TEST(PrimitiveRecipes, StructuralHandlerTest) {
  auto by = compiled();
  for (const char* id : {"MEAN", "ALL", "RMS", "DOUBLE", "AVERAGE2"}) {
    SCOPED_TRACE(id);
    EXPECT_TRUE(nativeRecipeHasStructuralHandler(by.at(id)));
  }
  EXPECT_FALSE(nativeRecipeHasStructuralHandler(by.at("FILTER")));
  EXPECT_FALSE(nativeRecipeHasStructuralHandler(by.at("ADD")));

  // Each variant below is a copy, so an edit cannot leak into the recipes used by the later
  // checks. Primitive and operation names match in any letter case.
  GeneratedLoweringRecipe mean = by.at("MEAN");
  mean.Primitive = "mean";
  mean.Steps[2].Operation = "div";
  mean.Steps[2].Output = "other";  // outputs, orders and guards are not looked at
  mean.Steps[2].Order = 42;
  mean.Guards = {"x"};
  EXPECT_TRUE(nativeRecipeHasStructuralHandler(mean));
  GeneratedLoweringRecipe inexact = by.at("MEAN");
  // ProofState, unlike the names, is compared with its letter case, so "exact" does not count as
  // EXACT.
  inexact.ProofState = "exact";
  EXPECT_FALSE(nativeRecipeHasStructuralHandler(inexact));
  GeneratedLoweringRecipe extra = by.at("ALL");
  // The number of steps must match too; a repeated valid step is enough to be refused.
  extra.Steps.push_back(extra.Steps[0]);
  EXPECT_FALSE(nativeRecipeHasStructuralHandler(extra));
  GeneratedLoweringRecipe joined = by.at("DOUBLE");
  joined.Steps[0].Inputs = {"$0,$0"};  // DOUBLE wants exactly two inputs
  EXPECT_FALSE(nativeRecipeHasStructuralHandler(joined));
  GeneratedLoweringRecipe avg = by.at("AVERAGE2");
  // The inputs of inner steps are compared as well, so a changed literal operand makes the recipe
  // a different computation.
  avg.Steps[1].Inputs = {"3"};
  EXPECT_FALSE(nativeRecipeHasStructuralHandler(avg));
}

TEST(PrimitiveRecipes, ApplyingAGeneratedRecipe) {
  auto by = compiled();
  auto made = NewUniversalASTDocument("go");
  ASSERT_TRUE(made.ok()) << made.error().Text();
  UniversalASTDocument doc = *made;
  // An Error converts to true when it holds a failure, so EXPECT_FALSE on these calls means
  // success.
  ASSERT_FALSE(validateUniversalASTDocument(&doc)) << "an empty document is valid";

  EXPECT_FALSE(applyGeneratedRecipe(doc, by.at("ADD")));
  EXPECT_FALSE(applyGeneratedRecipe(doc, by.at("ACCESS_BEGIN")));
  GeneratedLoweringRecipe lower = by.at("ACCESS_BEGIN");
  lower.Steps[0].Operation = "result";
  EXPECT_FALSE(applyGeneratedRecipe(doc, lower));
  GeneratedLoweringRecipe otherSlot = lower;
  // Only the first slot may be passed through; the same single RESULT step reading "$1" is
  // refused.
  otherSlot.Steps[0].Inputs = {"$1"};
  Error refused = applyGeneratedRecipe(doc, otherSlot);
  ASSERT_TRUE(refused);
  EXPECT_EQ(
      refused.Text(),
      "recipe \"recipe.access_begin\" requires a verified graph rewrite; disconnected recipe nodes are forbidden");

  // Refused recipes leave the document as it was, even an invalid one.
  UniversalASTDocument broken = doc;
  UniversalASTNode node;
  node.ID = 1;
  // An unknown structural kind makes the document invalid, so the checks below can tell a refusal
  // of the recipe from a validation failure.
  node.StructuralKind = "NoSuchKind";
  broken.Nodes.push_back(node);
  auto before = json::Marshal(broken);
  // The document is invalid here as well, yet the error is about the recipe: refusal comes before
  // validation.
  Error mean = applyGeneratedRecipe(broken, by.at("MEAN"));
  ASSERT_TRUE(mean);
  EXPECT_EQ(mean.Text(),
            "recipe \"recipe.mean\" requires a verified graph rewrite; disconnected recipe nodes are forbidden");
  // The documents are compared through their JSON text, taken before and after the refused call.
  EXPECT_EQ(json::Marshal(broken).value(), before.value());
  // An accepted recipe reports the document's validation error.
  EXPECT_TRUE(applyGeneratedRecipe(broken, by.at("ADD")));
}

}  // namespace
}  // namespace qm
