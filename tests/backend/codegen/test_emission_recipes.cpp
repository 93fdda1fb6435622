// Emission recipes: the stored seeds compiled against the shipped cover,
// one hand-made seed table per compile failure, and the layout documents a
// recipe makes of a node's rendered children (order, block, terminator).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backend/codegen/assembly/emission_recipes.h"
#include "backend/codegen/assembly/layout.h"

namespace qm {
namespace {

TEST(EmissionRecipes, ShippedSeedsCompile) {
  auto registry = UniversalEmissionRecipeRegistry();
  ASSERT_TRUE(registry.ok()) << registry.error().Text();
  // This number has to equal the contract count checked below, because compiling refuses a seed
  // table whose size differs from the number of contracts. A new contract therefore changes both.
  EXPECT_EQ((*registry)->Recipes.size(), 19u);
  // The list names each handler once and in sorted order, however many atoms use it.
  EXPECT_EQ((*registry)->HandlerClasses,
            (std::vector<std::string>{"apply_target_parameter", "emit_ordered_child", "validate_contract_input"}));
  auto contracts = UniversalEmissionContractAnalysis();
  ASSERT_TRUE(contracts.ok());
  EXPECT_EQ(contracts->Contracts.size(), 19u);
  EXPECT_EQ(contracts->Operations.size(), 38u);

  // What each compiled recipe writes: the child roles, a block, a terminator.
  TargetSpec spec;
  // The separator has no space and the block marks differ from it, so the expected texts show
  // exactly where children are joined and where a block begins.
  spec.ChildSeparator = ",";
  spec.BlockOpen = "{";
  spec.BlockClose = "}";
  spec.Indent = "  ";
  spec.StatementTerminator = ";";
  // Each child's text is its own role name, so the output reads as the list of roles a recipe asks
  // for. A role that the recipe does not name is left out.
  const std::vector<std::string> roles = {"branches", "candidates", "condition", "dispatch", "members",
                                          "name",     "operands",   "operation", "value"};
  struct Row {
    std::string id, text;
  };
  const std::vector<Row> rows = {
      {"PRIM_001", ";"},
      {"PRIM_002", "operands;"},
      {"PRIM_006", "{\nbranches,condition\n};"},
      {"PRIM_011", "members;"},
      {"PRIM_015", "members,name;"},
      {"PRIM_016", "operands,operation,value"},
      {"PRIM_017", "candidates,dispatch,operands,operation"},
      {"PRIM_019", "{\nbranches,condition\n};"},
  };
  EmissionRecipeInput input;
  for (std::size_t i = 0; i < roles.size(); ++i) {
    // All ordinals are 0, so the order falls to the role name: PRIM_016 gives
    // operands,operation,value.
    input.Children.push_back(EmissionRecipeChild{roles[i], 0, DocText{roles[i]}});
  }
  for (const Row& row : rows) {
    const EmissionRecipe& recipe = (*registry)->Recipes.at(row.id);
    auto doc = ExecuteEmissionRecipe(recipe, input, spec);
    ASSERT_TRUE(doc.ok()) << doc.error().Text();
    EXPECT_EQ(UniversalFormatter{}.Format(*doc), row.text) << row.id;
  }
}

// Rows ARCH_001 {block=NONE, child=x} and ARCH_002 {child=x} factor into
// PRIM_001 = ARCH_001,ARCH_002 x child=x and PRIM_002 = ARCH_001 x
// block=NONE,child=x.
ProjectionObligationAnalysis SmallAnalysis(const std::string& odd = "") {
  // The key is a contract and the set holds its atoms. An atom shared by the same contracts ends
  // up in one primitive, which is why child=x stands apart from block=NONE.
  std::map<std::string, std::set<std::string>> rows = {{"ARCH_001", {"block=NONE", "child=x"}},
                                                       {"ARCH_002", {"child=x"}}};
  // The extra row has an atom of its own and so becomes a third primitive. The table of seeds then
  // needs a third entry to get past the count check.
  if (!odd.empty()) rows["ARCH_003"] = {odd};
  auto analysis = projectionObligationAnalysisFromRows(rows);
  // ASSERT cannot be used in a function that returns a value. A failure is recorded here, and the
  // empty analysis returned below lets the caller carry on to its own comparison.
  EXPECT_TRUE(analysis.ok()) << analysis.error().Text();
  return analysis.ok() ? *analysis : ProjectionObligationAnalysis{};
}

TEST(EmissionRecipes, CompileFailures) {
  // A seed is an id, its contracts and its atoms. Both lists here are in another order than the
  // factorization gives, so the first case also shows that they are compared without regard to
  // order.
  const emissionRecipeSeed one = {"PRIM_001", {"ARCH_002", "ARCH_001"}, {"child=x"}};
  const emissionRecipeSeed two = {"PRIM_002", {"ARCH_001"}, {"child=x", "block=NONE"}};
  struct Case {
    std::vector<emissionRecipeSeed> seeds;
    std::string odd;
    std::string error;
  };
  // The cases depend on the order of the checks. Three seeds with a repeated one stop at the
  // count, so the duplicate is reached with {one, one}, where the count of 2 is right. The stale
  // cases keep a known id and change one side each: an atom missing, then a contract too many.
  const std::vector<Case> cases = {
      {{one, two}, "", ""},
      {{one}, "", "generated emission recipe count 1 differs from exact contract count 2"},
      {{one, two, two}, "", "generated emission recipe count 3 differs from exact contract count 2"},
      {{one, {"PRIM_009", {"ARCH_001"}, {"child=x"}}},
       "",
       "generated emission recipe \"PRIM_009\" has no matrix primitive"},
      {{one, {"PRIM_002", {"ARCH_001"}, {"child=x"}}},
       "",
       "generated emission recipe \"PRIM_002\" is stale against the exact factorization"},
      {{one, {"PRIM_002", {"ARCH_001", "ARCH_002"}, {"child=x", "block=NONE"}}},
       "",
       "generated emission recipe \"PRIM_002\" is stale against the exact factorization"},
      {{one, one}, "", "duplicate generated emission recipe \"PRIM_001\""},
      {{one, two, {"PRIM_003", {"ARCH_003"}, {"weird=1"}}}, "weird=1", "unknown atomic emission operation \"weird=1\""},
  };
  for (const Case& c : cases) {
    auto compiled = compileEmissionRecipesFrom(c.seeds, SmallAnalysis(c.odd));
    // Success is turned into an empty text, so one comparison covers both the case that compiles
    // and those that fail.
    EXPECT_EQ(compiled.ok() ? std::string() : compiled.error().Text(), c.error);
  }
  // Atoms in another order than the cover's compile and keep the seed order.
  auto compiled = compileEmissionRecipesFrom({one, two}, SmallAnalysis());
  ASSERT_TRUE(compiled.ok());
  const EmissionRecipe& recipe = compiled->Recipes.at("PRIM_002");
  ASSERT_EQ(recipe.Operations.size(), 2u);
  // The seed lists child=x before block=NONE, and the operations run in that order. The handler
  // list checked below is sorted by name and so comes out the other way round.
  EXPECT_EQ(recipe.Operations[0].Handler, "emit_ordered_child");
  EXPECT_EQ(recipe.Operations[0].Slot, "x");
  EXPECT_EQ(recipe.Operations[1].Handler, "apply_target_parameter");
  EXPECT_EQ(recipe.Operations[1].Slot, "block=NONE");
  EXPECT_EQ(compiled->HandlerClasses, (std::vector<std::string>{"apply_target_parameter", "emit_ordered_child"}));
}

TEST(EmissionRecipes, HandlerOfEachAtom) {
  struct Case {
    std::string atom, handler, slot;
  };
  // The part before the equals sign picks the handler. A child atom keeps only the role after it
  // as its slot, and that may be empty. A target parameter keeps the whole atom, since its handler
  // still has to tell block from terminator. The input checks need no slot.
  const std::vector<Case> cases = {
      {"child=operands", "emit_ordered_child", "operands"},
      {"child=", "emit_ordered_child", ""},
      {"category=a+b", "validate_contract_input", ""},
      {"field_role=X", "validate_contract_input", ""},
      {"relation_role=Y", "validate_contract_input", ""},
      {"precedence=EXPRESSION", "apply_target_parameter", "precedence=EXPRESSION"},
      {"block=NONE", "apply_target_parameter", "block=NONE"},
      {"terminator=TARGET_SPEC", "apply_target_parameter", "terminator=TARGET_SPEC"},
  };
  for (const Case& c : cases) {
    auto h = emissionHandlerForAtomic(c.atom);
    ASSERT_TRUE(h.ok()) << c.atom;
    EXPECT_EQ(h->first, c.handler);
    EXPECT_EQ(h->second, c.slot);
  }
  // The equals sign belongs to the prefix, so a word that merely starts with child is refused.
  EXPECT_EQ(emissionHandlerForAtomic("childx").error().Text(), "unknown atomic emission operation \"childx\"");
  // Order is ignored but repeats count: two a and one b do not match one a and two b, although
  // both hold the same distinct strings.
  EXPECT_TRUE(sameStringSet({"a", "b", "a"}, {"a", "a", "b"}));
  EXPECT_FALSE(sameStringSet({"a", "b", "a"}, {"a", "b", "b"}));
}

// Builds a recipe straight from atoms, without seeds or an analysis, so that execution can be
// tested with combinations no shipped recipe has. The atoms must be ones that
// emissionHandlerForAtomic knows, because its result is read unchecked.
EmissionRecipe Recipe(const std::vector<std::string>& atoms) {
  EmissionRecipe r;
  r.ID = "PRIM_T";
  for (const std::string& atom : atoms) {
    auto h = emissionHandlerForAtomic(atom);
    r.Operations.push_back(EmissionRecipeOperation{atom, h->first, h->second});
  }
  return r;
}

EmissionRecipeChild Child(std::string role, int64_t ordinal, std::string text) {
  return EmissionRecipeChild{std::move(role), ordinal, DocText{std::move(text)}};
}

TEST(EmissionRecipes, ExecutionOrderBlockAndTerminator) {
  TargetSpec spec;
  spec.ChildSeparator = ", ";
  spec.BlockOpen = " {";
  spec.BlockClose = "}";
  spec.Indent = "    ";
  spec.StatementTerminator = ";";
  // The two variants each empty one field of the same spec, so a difference in output can come
  // from that field alone.
  TargetSpec noClose = spec;
  noClose.BlockClose = "";
  TargetSpec noTerminator = spec;
  noTerminator.StatementTerminator = "";
  // The atoms stand in another order than the expected output, which shows that the children's
  // ordinals decide the order and not the recipe's.
  const std::vector<std::string> values = {"child=value", "child=operands", "child=operation"};

  EmissionRecipeInput ordered;
  // Operands and operation share ordinal 1 and are ordered by role, then value follows with 2: a,
  // op, v. No atom asks for the role skipped. The empty operands child has the lowest ordinal but
  // writes nothing, not even a separator.
  ordered.Children = {Child("value", 2, "v"), Child("operands", 1, "a"), Child("operation", 1, "op"),
                      Child("skipped", 0, "s"), EmissionRecipeChild{"operands", 0, Doc()}};
  // Role and ordinal are both equal here, so only the input order is left to decide. A sort that
  // is not stable could swap the two.
  EmissionRecipeInput ties;
  ties.Children = {Child("operands", 1, "first"), Child("operands", 1, "second")};
  EmissionRecipeInput lines;
  lines.Children = {Child("value", 0, "x = 1;"), Child("operands", 1, "y = 2;")};
  // With no children the block is not opened at all, while the terminator is still written.
  EmissionRecipeInput nothing;
  EmissionRecipeInput emptyRole;
  emptyRole.Children = {Child("", 0, "bare")};

  // The input and spec are pointers to the locals above, which must outlive the table. Several
  // rows share them.
  struct Case {
    std::string name;
    std::vector<std::string> atoms;
    const EmissionRecipeInput* input;
    const TargetSpec* spec;
    std::string text;
  };
  // The block's indent shows only at line breaks inside its children: the
  // children themselves start at the enclosing prefix.
  const std::vector<Case> cases = {
      {"ordinal then role", values, &ordered, &spec, "a, op, v"},
      {"ties keep input order", values, &ties, &spec, "first, second"},
      {"terminator", {"child=value", "terminator=TARGET_SPEC"}, &ordered, &spec, "v;"},
      {"expression drops terminator",
       {"terminator=TARGET_SPEC", "child=value", "precedence=EXPRESSION"},
       &ordered,
       &spec,
       "v"},
      {"block",
       {"child=value", "child=operands", "block=CHILD_BLOCK", "terminator=TARGET_SPEC"},
       &lines,
       &spec,
       " {\nx = 1;, y = 2;\n};"},
      {"block without closer", {"child=value", "block=CHILD_BLOCK"}, &lines, &noClose, " {\nx = 1;"},
      {"empty block writes only the terminator",
       {"child=value", "block=CHILD_BLOCK", "terminator=TARGET_SPEC"},
       &nothing,
       &spec,
       ";"},
      {"no-op parameters", {"child=value", "block=NONE", "precedence=TARGET_SPEC", "category=x"}, &ordered, &spec, "v"},
      {"empty terminator", {"child=value", "terminator=TARGET_SPEC"}, &ordered, &noTerminator, "v"},
      {"empty role", {"child="}, &emptyRole, &spec, "bare"},
  };
  for (const Case& c : cases) {
    // Parameters act on the joined children wherever they stand in the recipe:
    // precedence=EXPRESSION drops a terminator named before it. A block wraps the text after
    // joining, so the separator stays between the two lines inside it. Without a closing mark the
    // line break before it goes too.
    auto doc = ExecuteEmissionRecipe(Recipe(c.atoms), *c.input, *c.spec);
    ASSERT_TRUE(doc.ok()) << c.name << ": " << doc.error().Text();
    EXPECT_EQ(UniversalFormatter{}.Format(*doc), c.text) << c.name;
  }
  // Without a terminator there is no extra concatenation level.
  auto flat = ExecuteEmissionRecipe(Recipe({"child=value", "terminator=TARGET_SPEC"}), ordered, noTerminator);
  ASSERT_TRUE(flat.ok());
  // The formatted text would be v with or without an extra level, so the document's structure is
  // examined instead: one part, which is the child's text itself.
  ASSERT_NE(flat->concat(), nullptr);
  ASSERT_EQ(flat->concat()->Parts.size(), 1u);
  EXPECT_NE(flat->concat()->Parts[0].text(), nullptr);

  // The operation is added by hand, because looking up an unknown atom fails before a recipe could
  // hold it.
  EmissionRecipe odd = Recipe({"child=value"});
  odd.Operations.push_back(EmissionRecipeOperation{"zap=1", "zap_handler", ""});
  auto refused = ExecuteEmissionRecipe(odd, ordered, spec);
  // The first operation is a valid child, yet the result is an error and not a partial document.
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().Text(), "recipe PRIM_T has unsupported handler \"zap_handler\"");
}

}  // namespace
}  // namespace qm
