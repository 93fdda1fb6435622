// The program constructor: its defaults, the exact JSON of a new program,
// the switch to fixed-width integers, and what the JSON never holds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backend/projection/rsource.h"
#include "backend/semantic/new_program.h"
#include "support/json.h"
#include "tree_builders.h"

namespace qm {
namespace {

using namespace treebuild;

// Hands a tree from the builders over to shared ownership, the form in which the constructor takes
// a body. The program then holds that very tree rather than a copy, which a later test checks by
// comparing pointers.
std::shared_ptr<BlockStmt> Shared(std::unique_ptr<BlockStmt> b) { return std::shared_ptr<BlockStmt>(b.release()); }

// The evidence of a lone block with id 0. Entries read as row, column, value: [0,7,1] marks the
// block's type as "unknown", the last of 8 type axes, and [0,17,1] marks "control", the last of 18
// effect axes. The contract [0,1,1,1,0] follows contract_axes, so it says eager, binary64 and
// one-based, and would change under another evaluation.
const char kEmptyBlockEvidence[] =
    R"({"nodes":[{"id":0,"kind":"block","scope":0}],)"
    R"("type_axes":["binary64","string","boolean","null","na","nan","function","unknown"],)"
    R"("effect_axes":["local.read","local.write","io.read","io.write","memory.allocate","global.read",)"
    R"("global.write","filesystem.read","filesystem.write","network","exception.throw","thread.spawn",)"
    R"("synchronization","ffi","time","random","call.unknown","control"],)"
    R"("types":{"rows":1,"cols":8,"storage":"coo","entries":[[0,7,1]]},)"
    R"("effects":{"rows":1,"cols":18,"storage":"coo","entries":[[0,17,1]]},)"
    R"("syntax":{"rows":1,"cols":1,"storage":"coo","entries":[]},)"
    R"("control":{"rows":1,"cols":1,"storage":"coo","entries":[]},)"
    R"("data":{"rows":1,"cols":1,"storage":"coo","entries":[]},)"
    R"("binding":{"rows":1,"cols":0,"storage":"coo","entries":[]},)"
    R"("evaluation_order":{"rows":1,"cols":1,"storage":"coo","entries":[]},)"
    R"("call_modes":{"rows":1,"cols":2,"storage":"coo","entries":[]},)"
    R"("call_mode_axes":["lazy_demand","eager_left_to_right"],)"
    R"("scope_membership":{"rows":1,"cols":1,"storage":"coo","entries":[[0,0,1]]},)"
    R"("scopes":[{"id":0,"kind":"program","parent":-1}],"bindings":null,"contract":[0,1,1,1,0],)"
    R"("contract_axes":["lazy_demand","eager_left_to_right","binary64","one_based_index",)"
    R"("full_source_type_equivalence"]})";

// The whole text is compared, so field order and the way empty values are written are fixed too:
// modules and bindings come out as null, contracts as {}.
TEST(NewSemanticProgram, EmptyBlockWritesExactly) {
  auto program = NewSemanticProgram(Shared(Block()), "eager_left_to_right");
  auto text = json::Marshal(*program);
  ASSERT_TRUE(text.ok()) << text.error().Text();
  EXPECT_EQ(*text, std::string(R"({"evaluation":"eager_left_to_right","value_model":"tagged_dynamic_binary64",)"
                               R"("index_base":1,"type_contract":{"schema_version":1,"numeric":"binary64",)"
                               R"("integer_width":"unknown","text":"utf8","truth":"r_compatible","null":"explicit",)"
                               R"("collection":"dynamic_vector","pointer":"unknown","ownership":"unknown",)"
                               R"("abi":"unknown"},"origin":{"source_language":"semantic","entry_point":"main",)"
                               R"("modules":null},"contracts":{},"evidence":)") +
                       kEmptyBlockEvidence + "}");
}

// One typed operation at any depth is enough to change the value model and the two integer fields
// together; the other contract fields must stay as they were.
TEST(NewSemanticProgram, TypedOperationAnywhereSelectsFixedWidthIntegers) {
  const struct {
    std::string name;
    // Each row holds a function that builds its tree, because a unique_ptr cannot be copied out of
    // a const table.
    std::function<std::unique_ptr<BlockStmt>()> tree;
    bool exact;
  } cases[] = {
      {"no typed operation", [] { return Block(Assign("x", Bin("+", Num("1"), Num("2")))); }, false},
      {"at the top", [] { return Block(Do(Op({"integer.literal", IntType(32, true), "1"}))); }, true},
      {"deep in a function default",
       [] {
         // Places the typed literal as deep as the builders allow without strain: in a call
         // argument, in a parameter default, in a function returned by another function, under an
         // if. A search that skipped any of these would leave exact false.
         std::vector<P> params;
         params.push_back({"p", Call(Id("f"), false, Op({"integer.literal", IntType(8, false), "1"}))});
         return Block(If(Id("c"), Block(Do(Fn({}, Block(Ret(Fn(std::move(params), Block()))))))));
       },
       true},
  };
  for (const auto& c : cases) {
    auto program = NewSemanticProgram(Shared(c.tree()), "lazy_demand");
    EXPECT_EQ(program->ValueModel, c.exact ? "tagged_exact_scalars_v1" : "tagged_dynamic_binary64") << c.name;
    EXPECT_EQ(program->Types.Numeric, c.exact ? "binary64_and_fixed_width_integer" : "binary64") << c.name;
    EXPECT_EQ(program->Types.IntegerWidth, c.exact ? "per_operation" : "unknown") << c.name;
    // These fields do not depend on the switch, so they are compared with the same values in every
    // case.
    const SemanticTypeContract& t = program->Types;
    EXPECT_EQ(std::vector<std::string>({t.Text, t.Truth, t.Null, t.Collection, t.Pointer, t.Ownership, t.ABI}),
              std::vector<std::string>(
                  {"utf8", "r_compatible", "explicit", "dynamic_vector", "unknown", "unknown", "unknown"}))
        << c.name;
    EXPECT_EQ(t.SchemaVersion, 1);
  }
}

TEST(NewSemanticProgram, KeepsEvaluationAndTreeButNeverWritesThem) {
  // The single quotes are part of the literal's text, so the searches below include them.
  auto body = Shared(Block(Do(Call(Id("print"), false, Str("'secret-text'")))));
  // An empty or unknown evaluation name is kept as given and not refused.
  for (const std::string evaluation : {"", "call_by_name", "lazy_demand"}) {
    auto program = NewSemanticProgram(body, evaluation);
    EXPECT_EQ(program->Evaluation, evaluation);
    // Pointer equality shows that the body is shared, not copied, which also lets the three rounds
    // use one tree.
    EXPECT_EQ(program->Body, body);
    // Five nodes for the block, the expression statement, the call, the identifier and the string.
    EXPECT_EQ(program->Evidence.Nodes.size(), 5u);
    // Contract[0] is the lazy_demand axis. It is 1 for that exact name and 0 for the other two.
    EXPECT_EQ(program->Evidence.Contract[0], evaluation == "lazy_demand" ? 1 : 0);
    // Fills fields that must stay out of the JSON with texts found nowhere else, so a leak shows
    // up in a plain search.
    program->CompatibilityR = "compat-r-view";
    program->nodeSources[0] = SemanticSourceSpan{.File = "stored-span.R"};
    program->sourceTree = "stored-tree";
    auto text = json::Marshal(*program);
    ASSERT_TRUE(text.ok());
    // The literal's text reaches the JSON only as an evidence symbol.
    EXPECT_EQ(text->find("'secret-text'"), text->rfind("'secret-text'"));
    EXPECT_NE(text->find(R"("symbol":"'secret-text'")"), std::string::npos);
    for (const char* absent : {"compat-r-view", "stored-span.R", "stored-tree", "\"metadata\"", "\"extensions\"",
                               "\"dialects\"", "\"semantic_features\"", "\"universal_ast\"", "\"contract_schema\"", "\"contract_table\"",
                               "\"contract_refs\""}) {
      EXPECT_EQ(text->find(absent), std::string::npos) << absent;
    }
  }
}

// A null body is accepted: the evidence has no nodes, the value model falls to the binary64
// default, and the result can still be written as JSON.
TEST(NewSemanticProgram, NullBodyGivesEvidenceWithoutNodes) {
  auto program = NewSemanticProgram(nullptr, "eager_left_to_right");
  EXPECT_TRUE(program->Evidence.Nodes.empty());
  EXPECT_EQ(program->ValueModel, "tagged_dynamic_binary64");
  EXPECT_TRUE(json::Marshal(*program).ok());
}

TEST(NewSemanticProgram, RSourceNeedsAUniversalAST) {
  // The constructor alone attaches no universal AST, and RSource returns an error for such a
  // program instead of building text from Body. A null program gives a different message.
  auto program = NewSemanticProgram(Shared(Block(Assign("x", Num("1")))), "eager_left_to_right");
  auto r = RSource(program.get(), false);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().Text(), "semantic program has no canonical UniversalASTDocument");
  auto none = RSource(nullptr, false);
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.error().Text(), "missing semantic program");
}

}  // namespace
}  // namespace qm
