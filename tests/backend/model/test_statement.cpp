/*
 * Checks the statement and expression tree in three steps: the type name and checked cast of the
 * node kinds, the meaning of empty fields, and the building of a nested tree. Nodes own their
 * children through unique pointers, so a tree is built from the inside out and each finished part
 * is moved into its parent. Reading goes the other way, from the root down, with As giving the
 * concrete node or null when the kind differs.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "backend/model/statement.h"

namespace qm {
namespace {

TEST(StatementTree, KindsAndNames) {
  std::unique_ptr<Stmt> stmts[] = {
      std::make_unique<AssignStmt>(), std::make_unique<BlockStmt>(),  std::make_unique<BreakStmt>(),
      std::make_unique<ExprStmt>(),   std::make_unique<ForStmt>(),    std::make_unique<IfStmt>(),
      std::make_unique<NextStmt>(),   std::make_unique<RepeatStmt>(), std::make_unique<ReturnStmt>(),
      std::make_unique<WhileStmt>()};
  // Names are matched to the objects above by position, so a new kind must go into the same place
  // in both arrays.
  const char* stmtNames[] = {"AssignStmt", "BlockStmt",  "BreakStmt",  "ExprStmt",   "ForStmt",
                             "IfStmt",     "NextStmt",   "RepeatStmt", "ReturnStmt", "WhileStmt"};
  for (size_t i = 0; i < std::size(stmts); ++i) EXPECT_STREQ(stmts[i]->TypeName(), stmtNames[i]);

  std::unique_ptr<Expr> exprs[] = {
      std::make_unique<BinaryExpr>(),    std::make_unique<CallExpr>(),     std::make_unique<FunctionExpr>(),
      std::make_unique<IdentExpr>(),     std::make_unique<IndexExpr>(),    std::make_unique<IterationExpr>(),
      std::make_unique<LiteralExpr>(),   std::make_unique<OperationExpr>(), std::make_unique<UnaryExpr>()};
  const char* exprNames[] = {"BinaryExpr",    "CallExpr",    "FunctionExpr",  "IdentExpr", "IndexExpr",
                             "IterationExpr", "LiteralExpr", "OperationExpr", "UnaryExpr"};
  for (size_t i = 0; i < std::size(exprs); ++i) EXPECT_STREQ(exprs[i]->TypeName(), exprNames[i]);

  EXPECT_NE(stmts[0]->As<AssignStmt>(), nullptr);
  EXPECT_EQ(stmts[0]->As<BlockStmt>(), nullptr);
  // Index 3 is the IdentExpr in the array above; a cast to another kind must give null, not a
  // wrong pointer.
  EXPECT_NE(exprs[3]->As<IdentExpr>(), nullptr);
  EXPECT_EQ(exprs[3]->As<LiteralExpr>(), nullptr);
}

// Absence is a null pointer here. An omitted argument carries a flag as well as its null value.
TEST(StatementTree, EmptyFieldsMeanAbsent) {
  IfStmt noElse;
  EXPECT_EQ(noElse.Else, nullptr);
  ReturnStmt bare;
  EXPECT_EQ(bare.X, nullptr);
  Arg missing;
  missing.Missing = true;
  EXPECT_EQ(missing.Value, nullptr);
  CallExpr call;
  EXPECT_FALSE(call.Eager);
  EXPECT_EQ(call.Resolution, nullptr);
  Param param;
  EXPECT_EQ(param.Type, nullptr);
  EXPECT_EQ(param.Default, nullptr);
  LiteralExpr text("string", "'it''s'");
  EXPECT_EQ(text.Text, "'it''s'");  // kept exactly as written
}

TEST(StatementTree, BuildsNestedTrees) {
  auto fn = std::make_unique<FunctionExpr>();
  fn->Binding = "exact_v1";
  fn->DefaultEvaluation = "definition";
  Param p;
  p.Mode = "positional_or_keyword";
  p.Name = "a";
  p.Default = std::make_unique<LiteralExpr>("number", "1");
  fn->Params.push_back(std::move(p));
  fn->Body = std::make_unique<BlockStmt>();
  fn->Body->List.push_back(std::make_unique<ReturnStmt>(std::make_unique<IdentExpr>("a")));
  BlockStmt program;
  // Moving the function leaves fn empty; from here on it is reached through the program.
  program.List.push_back(std::make_unique<AssignStmt>("f", "<-", std::move(fn)));
  const auto* assign = program.List[0]->As<AssignStmt>();
  ASSERT_NE(assign, nullptr);
  const auto* f = assign->Value->As<FunctionExpr>();
  // The cast result is asserted before the parameters and body are read through it.
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->Params[0].Default->As<LiteralExpr>()->Text, "1");
  EXPECT_EQ(f->Body->List[0]->As<ReturnStmt>()->X->As<IdentExpr>()->Name, "a");
}

}  // namespace
}  // namespace qm
