// The copy of a semantic program that a stage may write without the original
// seeing it: every record held by pointer is copied, the written form stays.
#include <gtest/gtest.h>

#include <memory>

#include "backend/model/program.h"
#include "backend/model/program_copy.h"
#include "backend/model/statement.h"
#include "support/json.h"

namespace qm {
namespace {

// Gives the JSON text by which two programs are compared. A marshalling error fails the test and
// yields an empty string.
std::string Written(const SemanticProgram& program) {
  auto text = json::Marshal(program);
  EXPECT_TRUE(text.ok()) << text.error().Text();
  return text.ok() ? *text : std::string();
}

// Builds a program with records behind pointers at several depths: directly in the program, in the
// document, in a node, and in a type inside the type table. The body is an empty block, since a
// body with statements cannot be copied.
std::shared_ptr<SemanticProgram> Sample() {
  auto program = std::make_shared<SemanticProgram>();
  program->Evaluation = "eager_left_to_right";
  program->Body = std::make_shared<BlockStmt>();
  program->SemanticFeatures = std::make_shared<SemanticFeatureModel>();
  program->SemanticFeatures->ProfileLanguage = "python";
  auto document = std::make_shared<UniversalASTDocument>();
  document->SchemaVersion = 1;
  document->TypeRelations = std::make_shared<SemanticTypeRelations>();
  document->TypeRelations->Occurrences = {"int"};
  document->Surface = std::make_shared<UniversalASTSurface>();
  document->Surface->Language = "python";
  UniversalASTNode node;
  node.ID = 4;
  node.StructuralKind = "Call";
  node.Fields["kind"] = json::Value::String("call");
  node.Source = std::make_shared<SemanticSourceSpan>();
  node.Source->StartLine = 2;
  document->Nodes.push_back(node);
  // The relation points at 5 although the document holds node 4 alone; copying and writing do not
  // need the target to exist.
  document->Relations.push_back({"syntax.child", 4, {"node", "5"}, {}});
  // The program and the local variable share one document, so the type added below still reaches
  // the program.
  program->UniversalAST = document;
  SemanticType element;
  element.Kind = "int";
  SemanticTypeDefinition definition;
  definition.ID = 1;
  definition.Type.Kind = "list";
  // This pointer sits inside a definition held by value. Copying the type table member by member
  // would leave both programs sharing the element.
  definition.Type.Element = std::make_shared<SemanticType>(element);
  document->TypeTable.push_back(definition);
  return program;
}

// Tests independence in two ways: the pointers must differ, and writing through the copy must
// leave the original's text unchanged.
TEST(SemanticProgramCopy, WritesAsTheOriginalAndSharesNoRecord) {
  std::shared_ptr<SemanticProgram> original = Sample();
  // Taken before the copy is made, this text serves twice: the copy must match it, and so must the
  // original after the copy has been altered.
  const std::string before = Written(*original);
  std::shared_ptr<SemanticProgram> copy = CopySemanticProgram(*original);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(Written(*copy), before);

  // Every record reached through a pointer is the copy's own.
  EXPECT_NE(copy->UniversalAST, original->UniversalAST);
  EXPECT_NE(copy->SemanticFeatures, original->SemanticFeatures);
  EXPECT_NE(copy->Body, original->Body);
  UniversalASTDocument& document = *copy->UniversalAST;
  EXPECT_NE(document.TypeRelations, original->UniversalAST->TypeRelations);
  EXPECT_NE(document.Surface, original->UniversalAST->Surface);
  EXPECT_NE(document.Nodes[0].Source, original->UniversalAST->Nodes[0].Source);
  EXPECT_NE(document.TypeTable[0].Type.Element, original->UniversalAST->TypeTable[0].Type.Element);

  // What a stage writes into the copy stays there.
  document.Nodes[0].Fields["name"] = json::Value::String("f");
  document.Nodes[0].Source->StartLine = 9;
  document.Nodes.emplace_back();
  document.Relations.clear();
  document.TypeRelations->Occurrences.push_back("str");
  document.Surface->Language = "r";
  document.TypeTable[0].Type.Element->Kind = "str";
  copy->SemanticFeatures->ProfileLanguage = "r";
  // The writes above go through each record whose pointer was compared, apart from the body, so
  // one shared record would show up here as a changed text.
  EXPECT_EQ(Written(*original), before);
}

// One statement in the body is enough for the copy to give null, so a caller has to check the
// result before using it.
TEST(SemanticProgramCopy, RefusesAProgramWithAStatementTree) {
  std::shared_ptr<SemanticProgram> program = Sample();
  program->Body->List.push_back(std::make_unique<BreakStmt>());
  EXPECT_EQ(CopySemanticProgram(*program), nullptr);
}

// The walk over nested records has a depth limit, and going past it gives null rather than a
// partly copied program.
TEST(SemanticProgramCopy, RefusesRecordsNestedPastTheWalk) {
  auto program = std::make_shared<SemanticProgram>();
  program->UniversalAST = std::make_shared<UniversalASTDocument>();
  SemanticTypeDefinition definition;
  // Points at the innermost type so far. After the loop, 600 element types hang below the
  // definition's own type.
  SemanticType* type = &definition.Type;
  for (int i = 0; i < 600; ++i) {
    type->Element = std::make_shared<SemanticType>();
    type = type->Element.get();
  }
  program->UniversalAST->TypeTable.push_back(definition);
  EXPECT_EQ(CopySemanticProgram(*program), nullptr);
  // Clearing the table is the one change between the two calls, which shows that the nesting
  // caused the refusal. It also shows that a program without a body can be copied.
  program->UniversalAST->TypeTable.clear();
  EXPECT_NE(CopySemanticProgram(*program), nullptr);
}

}  // namespace
}  // namespace qm
