// The parse-node producer: events of a parse tree, structure kinds from field
// names, field and alias roles, producer classes, deep trees.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "matrixir/exec_ready_bundle.h"
#include "matrixir/glr_driver.h"
#include "matrixir/parse_producer.h"
#include "matrixir_test_util.h"
#include "table_bundle_util.h"

namespace qm::matrixir {
namespace {

using testutil::CommittedBundle;
using testutil::RenderRoles;

// Loaded on first use and shared by the tests that work on the sums language. The object is never
// deleted, so nothing depends on the order of destruction at exit. A failed load is recorded and
// leaves empty tables.
const RealTables& Sums() {
  static const RealTables* t = [] {
    auto r = LoadExecutionReadyTables(CommittedBundle(), "sums");
    EXPECT_TRUE(r.ok()) << r.error().Text();
    return new RealTables(r.ok() ? std::move(r).value() : RealTables{});
  }();
  return *t;
}

// Builds a node by hand. FieldChildren is left unset, so a test that wants field roles from it
// fills it in afterwards, as FieldAndAliasRoles does.
ParseNodePtr Node(int64_t symbol, int64_t production, int64_t start, int64_t end,
                  std::vector<ParseNodePtr> children = {}) {
  auto n = std::make_shared<ParseNode>();
  n->SymbolID = symbol;
  n->ProductionID = production;
  n->Start = start;
  n->End = end;
  n->Children = std::move(children);
  return n;
}

TEST(ParseProducer, OneToken) {
  ParseNodePtr token = Node(1, 0, 3, 5);
  auto events = GenericProducerEngine{}.ProduceParseNode("sums", Sums(), token.get());
  ASSERT_EQ(events.size(), 1u);
  const CanonicalSemanticEvent& e = events[0];
  EXPECT_EQ(e.ID, 0);
  EXPECT_EQ(e.ParentID, -1);
  EXPECT_EQ(e.Action, "parse_node");
  EXPECT_EQ(e.StructureKind, "OperationExpr");
  EXPECT_EQ(e.FactFamily, "");
  EXPECT_EQ(e.SourceOffset, 3);
  EXPECT_TRUE(e.Text.empty());
  EXPECT_TRUE(e.ChildIDs.empty());
  EXPECT_TRUE(e.Roles.empty());
  ASSERT_EQ(e.Semantic.size(), 48u);
  for (std::size_t i = 0; i < 48; ++i) EXPECT_EQ(e.Semantic[i], i == 5 ? 1.0 : 0.0) << i;
  EXPECT_EQ(e.Fields, (std::map<std::string, std::string>{
                          {"symbol_id", "1"}, {"production_id", "0"}, {"child_count", "0"}}));
  EXPECT_EQ(e.LanguageFacts, (std::map<std::string, std::string>{{"language", "sums"},
                                                                  {"symbol_name", "number"},
                                                                  {"symbol_kind", "terminal"},
                                                                  {"visible", "true"},
                                                                  {"named", "true"},
                                                                  {"supertype", "false"}}));
  // An error node has no symbol metadata.
  ParseNodePtr error = Node(-1, 0, 0, 1);
  auto err = GenericProducerEngine{}.ProduceParseNode("sums", Sums(), error.get());
  ASSERT_EQ(err.size(), 1u);
  EXPECT_EQ(err[0].LanguageFacts, (std::map<std::string, std::string>{{"language", "sums"}}));
  EXPECT_TRUE(GenericProducerEngine{}.ProduceParseNode("sums", Sums(), nullptr).empty());
}

TEST(ParseProducer, EventsOfAParsedSum) {
  GenericLexerLREngine engine("sums");
  RealParseResult r = engine.ParseRealNodes("1 + 2", CommittedBundle());
  ASSERT_TRUE(r.Ok) << r.Err.Text();
  auto events = GenericProducerEngine{}.ProduceParseNode("sums", Sums(), r.Root.get());
  ASSERT_EQ(events.size(), 6u);
  std::vector<std::string> symbols, kinds;
  std::vector<int64_t> parents;
  for (const auto& e : events) {
    symbols.push_back(e.LanguageFacts.at("symbol_name"));
    kinds.push_back(e.StructureKind);
    parents.push_back(e.ParentID);
  }
  EXPECT_EQ(symbols, (std::vector<std::string>{"source_file", "expression", "expression", "number", "+", "number"}));
  EXPECT_EQ(kinds, (std::vector<std::string>{"OperationExpr", "BinaryExpr", "OperationExpr", "OperationExpr",
                                              "OperationExpr", "OperationExpr"}));
  // IDs follow a preorder walk, parent before children and left to right: the outer expression is
  // 1, its left operand 2 with the number 3 below it, then "+" is 4 and the right number 5. That
  // is why the sum's children are 2, 4 and 5 and not consecutive.
  EXPECT_EQ(parents, (std::vector<int64_t>{-1, 0, 1, 2, 1, 1}));
  const CanonicalSemanticEvent& sum = events[1];
  EXPECT_EQ(sum.ChildIDs, (std::vector<int64_t>{2, 4, 5}));
  // A child has its plain child role, and a field adds a second role to the same event. Roles
  // point to event IDs, whereas Fields holds child positions: right is event 5 but position "2".
  EXPECT_EQ(RenderRoles(sum), "[child#0->2 child#1->4 child#2->5 left#0->2 operator#1->4 right#2->5]");
  EXPECT_EQ(sum.Fields.at("left"), "0");
  EXPECT_EQ(sum.Fields.at("right"), "2");
  EXPECT_EQ(sum.Fields.at("child_count"), "3");
  EXPECT_EQ(sum.Fields.at("production_id"), "2");
}

// The kind follows from the set of field names. A branch name such as consequence, alternative,
// then or else wins over body, so condition with body is a loop and adding an alternative makes it
// an if. Names are compared after trimming, lower-casing and removal of a "field_" prefix, as "
// Field_Condition " shows.
TEST(ParseProducer, StructureKinds) {
  struct Case {
    std::vector<std::string> fields;
    std::string want;
  };
  const std::vector<Case> cases = {
      {{"condition", "body"}, "LoopStmt"},
      {{" Field_Condition ", "BODY"}, "LoopStmt"},
      {{"predicate", "body"}, "LoopStmt"},
      {{"condition", "consequence"}, "IfStmt"},
      {{"condition", "body", "alternative"}, "IfStmt"},
      {{"test", "then"}, "IfStmt"},
      {{"predicate", "body", "else"}, "IfStmt"},
      {{"condition", "then", "body"}, "IfStmt"},
      {{"condition"}, "OperationExpr"},
      {{"function", "arguments"}, "CallExpr"},
      {{"target", "args"}, "CallExpr"},
      {{"left", "right"}, "BinaryExpr"},
      {{"operator", "rhs"}, "BinaryExpr"},
      {{"object", "index"}, "IndexExpr"},
      {{"value", "step"}, "SliceExpr"},
      {{"params", "block"}, "FunctionExpr"},
      {{"parameters", "body"}, "FunctionExpr"},
      {{"sequence", "body"}, "ForEachStmt"},
      {{"name", "value"}, "AssignStmt"},
      {{"target", "value"}, "AssignStmt"},
      {{"path"}, "ModuleDecl"},
      {{}, "OperationExpr"},
      {{"", "fieldx"}, "OperationExpr"},
  };
  for (const Case& c : cases) {
    RealTables t;
    for (std::size_t i = 0; i < c.fields.size(); ++i) {
      // Production 4 is the one the node below carries; that node has no children, so the answer
      // rests on the table alone.
      t.FieldMapByProduction[4].push_back({"x", 4, static_cast<int64_t>(i), static_cast<int64_t>(i + 1), c.fields[i], false});
    }
    ParseNodePtr n = Node(9, 4, 0, 0);
    std::string kind = productionStructure(t, *n);
    EXPECT_EQ(kind, c.want) << ::testing::PrintToString(c.fields);
  }
  // Every family the producer gives names a producer class.
  std::set<std::string> families;
  for (const ProducerClass& p : producerClasses()) families.insert(p.Family);
  for (const std::string kind : {"IfStmt", "LoopStmt", "CallExpr", "BinaryExpr", "IndexExpr", "SliceExpr",
                                 "FunctionExpr", "ForEachStmt", "AssignStmt", "ModuleDecl", "OperationExpr"}) {
    std::string family = ParsedFamilyForStructure(kind);
    if (!family.empty()) EXPECT_EQ(families.count(family), 1u) << kind;
  }
  EXPECT_EQ(ParsedFamilyForStructure("LoopStmt"), "ITERATION");
}

TEST(ParseProducer, FieldAndAliasRoles) {
  RealTables t;
  t.FieldMapByProduction[50] = {{"x", 50, 0, 7, "", false}, {"x", 50, 2, 7, "items", false}};
  // An alias row gives a role if it names a child that exists and a symbol other than 0: the rows
  // for child 5 and for symbol 0 are passed over, and the row without a name yields the bare role
  // "alias".
  t.Aliases[50] = {{"x", 50, 1, 30, ""}, {"x", 50, 2, 31, "word"}, {"x", 50, 0, 0, "zero"}, {"x", 50, 5, 32, "far"}};
  ParseNodePtr root = Node(20, 50, 0, 9, {Node(1, 0, 0, 1), Node(2, 0, 2, 3), Node(3, 0, 4, 9)});
  // Field 7 takes its name from the second table row, since the first has an empty one; field 8
  // has no row and becomes field_8. Child 9 does not exist, so it gets no role although Fields
  // still lists "1,9". Field 9 has no children and leaves no trace.
  root->FieldChildren = {{7, {0, 2}}, {8, {1, 9}}, {9, {}}};
  auto events = GenericProducerEngine{}.ProduceParseNode("x", t, root.get());
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(RenderRoles(events[0]),
            "[child#0->1 child#1->2 child#2->3 items#0->1 items#2->3 field_8#1->2 alias#1->2 alias:word#2->3]");
  EXPECT_EQ(events[0].Fields.at("items"), "0,2");
  EXPECT_EQ(events[0].Fields.at("field_8"), "1,9");
  EXPECT_EQ(events[0].Fields.count("field_9"), 0u);
}

// The position of a class is checked along with its contents. The numbers in the names count from
// one, so index 4 is producer_005 and index 32 is producer_033.
TEST(ParseProducer, ProducerClasses) {
  const auto& classes = producerClasses();
  ASSERT_EQ(classes.size(), 33u);
  EXPECT_EQ(classes[0].Name, "container");
  EXPECT_EQ(classes[0].RequiredRoles, (std::vector<std::string>{"element", "value"}));
  EXPECT_EQ(classes[1].Family, "ITERATION");
  EXPECT_EQ(classes[2].Family, "CLOSURE_FUNCTION_VALUE");
  EXPECT_EQ(classes[3].RequiredRoles, (std::vector<std::string>{"base"}));
  EXPECT_EQ(classes[4].Name, "producer_005");
  EXPECT_EQ(classes[32].Name, "producer_033");
  EXPECT_EQ(classes[32].Family, "MATRIX_PROFILE");
  EXPECT_EQ(classes[32].RequiredRoles, (std::vector<std::string>{"node", "fields", "children", "relations"}));
}

// Parse is expected to give what Canonicalize gives for the same language and text, down to the
// error message for a language it does not know.
TEST(ParseProducer, ParseRunsTheCanonicaliser) {
  const std::string code = "x = 1\nprint(x)\n";
  auto direct = Canonicalize("python", code);
  auto viaEngine = GenericLexerLREngine("python").Parse(code);
  ASSERT_TRUE(direct.ok() && viaEngine.ok());
  EXPECT_EQ(viaEngine->R, direct->R);
  EXPECT_EQ(viaEngine->SemanticEvents, direct->SemanticEvents);
  auto unknown = GenericLexerLREngine("cobol").Parse(code);
  ASSERT_FALSE(unknown.ok());
  EXPECT_EQ(unknown.error().Text(), Canonicalize("cobol", code).error().Text());
}

TEST(ParseProducer, DeepTreesNeedNoRecursion) {
  constexpr int kDepth = 100000;
  ParseNodePtr root = Node(1, 0, 0, 1);
  // Wraps the tree so far as the single child of a new root. With the first node this makes kDepth
  // levels, numbered 0 to 99999 from the root down, so the leaf has parent 99998, which is kDepth
  // - 2. Walking or freeing with one stack frame per level could exhaust the stack.
  for (int i = 1; i < kDepth; ++i) root = Node(4, 3, 0, 1, {root});
  auto events = GenericProducerEngine{}.ProduceParseNode("sums", Sums(), root.get());
  ASSERT_EQ(events.size(), static_cast<std::size_t>(kDepth));
  EXPECT_EQ(events.back().ParentID, kDepth - 2);
  EXPECT_EQ(events.front().ChildIDs, std::vector<int64_t>{1});
  root.reset();  // released without recursion
}

}  // namespace
}  // namespace qm::matrixir
