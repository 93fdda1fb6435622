#include "backend/model/statement.h"

namespace qm {

const char* Stmt::TypeName() const {
  switch (kind_) {
    case StmtKind::Assign: return "AssignStmt";
    case StmtKind::Block: return "BlockStmt";
    case StmtKind::Break: return "BreakStmt";
    case StmtKind::Expr: return "ExprStmt";
    case StmtKind::For: return "ForStmt";
    case StmtKind::If: return "IfStmt";
    case StmtKind::Next: return "NextStmt";
    case StmtKind::Repeat: return "RepeatStmt";
    case StmtKind::Return: return "ReturnStmt";
    case StmtKind::While: return "WhileStmt";
  }
  return "Stmt";
}

const char* Expr::TypeName() const {
  switch (kind_) {
    case ExprKind::Binary: return "BinaryExpr";
    case ExprKind::Call: return "CallExpr";
    case ExprKind::Function: return "FunctionExpr";
    case ExprKind::Ident: return "IdentExpr";
    case ExprKind::Index: return "IndexExpr";
    case ExprKind::Iteration: return "IterationExpr";
    case ExprKind::Literal: return "LiteralExpr";
    case ExprKind::Operation: return "OperationExpr";
    case ExprKind::Unary: return "UnaryExpr";
  }
  return "Expr";
}

}  // namespace qm
