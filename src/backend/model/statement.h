// The program statement tree: the directly executable form of a program.
//
// Two families of plain records, statements (`Stmt`) and expressions (`Expr`),
// each behind one base class that only marks the family. Producers build the
// records directly; consumers tell them apart by `kind()` (or `As<T>()`), and
// `TypeName()` names the record type for diagnostics. A tree owns its nodes
// (no node is shared between trees) and nothing changes a tree once built.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "backend/model/document.h"

namespace qm {

// The kinds, one per record (statement_kinds.def).
enum class StmtKind {
#define QM_STMT_KIND(kind) kind,
#include "backend/model/statement_kinds.def"
};

enum class ExprKind {
#define QM_EXPR_KIND(kind) kind,
#include "backend/model/statement_kinds.def"
};

inline constexpr int kStmtKindCount = 0
#define QM_STMT_KIND(kind) +1
#include "backend/model/statement_kinds.def"
    ;
inline constexpr int kExprKindCount = 0
#define QM_EXPR_KIND(kind) +1
#include "backend/model/statement_kinds.def"
    ;

class Stmt {
 public:
  virtual ~Stmt() = default;
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;

  StmtKind kind() const { return kind_; }
  // The record type's name, such as "AssignStmt".
  const char* TypeName() const;

  template <class T>
  const T* As() const {
    return kind_ == T::kKind ? static_cast<const T*>(this) : nullptr;
  }
  template <class T>
  T* As() {
    return kind_ == T::kKind ? static_cast<T*>(this) : nullptr;
  }

 protected:
  explicit Stmt(StmtKind kind) : kind_(kind) {}

 private:
  StmtKind kind_;
};

class Expr {
 public:
  virtual ~Expr() = default;
  Expr(const Expr&) = delete;
  Expr& operator=(const Expr&) = delete;

  ExprKind kind() const { return kind_; }
  // The record type's name, such as "CallExpr".
  const char* TypeName() const;

  template <class T>
  const T* As() const {
    return kind_ == T::kKind ? static_cast<const T*>(this) : nullptr;
  }
  template <class T>
  T* As() {
    return kind_ == T::kKind ? static_cast<T*>(this) : nullptr;
  }

 protected:
  explicit Expr(ExprKind kind) : kind_(kind) {}

 private:
  ExprKind kind_;
};

using StmtPtr = std::unique_ptr<Stmt>;
using ExprPtr = std::unique_ptr<Expr>;

// ---- Companion records ----

// One argument of a call or an index. `Name` is the keyword of a named
// argument (empty when positional); `Missing` marks an empty slot, and then
// `Value` is empty.
struct Arg {
  std::string Name;
  ExprPtr Value;
  bool Missing = false;
};

// One parameter of a function: binding mode (empty or one of the signature
// modes), name, default expression (may be empty) and, for a typed parameter
// passed by value, its declared type.
struct Param {
  std::string Mode;
  std::string Name;
  ExprPtr Default;
  std::shared_ptr<const SemanticType> Type;
};

// ---- Statements ----

struct AssignStmt final : Stmt {
  static constexpr StmtKind kKind = StmtKind::Assign;
  AssignStmt() : Stmt(kKind) {}
  AssignStmt(std::string name, std::string op, ExprPtr value)
      : Stmt(kKind), Name(std::move(name)), Op(std::move(op)), Value(std::move(value)) {}
  std::string Name;
  std::string Op;
  ExprPtr Value;
};

struct BlockStmt final : Stmt {
  static constexpr StmtKind kKind = StmtKind::Block;
  BlockStmt() : Stmt(kKind) {}
  std::vector<StmtPtr> List;
};

struct BreakStmt final : Stmt {
  static constexpr StmtKind kKind = StmtKind::Break;
  BreakStmt() : Stmt(kKind) {}
};

struct ExprStmt final : Stmt {
  static constexpr StmtKind kKind = StmtKind::Expr;
  ExprStmt() : Stmt(kKind) {}
  explicit ExprStmt(ExprPtr x) : Stmt(kKind), X(std::move(x)) {}
  ExprPtr X;
};

struct ForStmt final : Stmt {
  static constexpr StmtKind kKind = StmtKind::For;
  ForStmt() : Stmt(kKind) {}
  std::string Name;
  ExprPtr Seq;
  StmtPtr Body;
};

struct IfStmt final : Stmt {
  static constexpr StmtKind kKind = StmtKind::If;
  IfStmt() : Stmt(kKind) {}
  ExprPtr Cond;
  StmtPtr Then;
  StmtPtr Else;  // empty when there is no else branch
};

struct NextStmt final : Stmt {
  static constexpr StmtKind kKind = StmtKind::Next;
  NextStmt() : Stmt(kKind) {}
};

struct RepeatStmt final : Stmt {
  static constexpr StmtKind kKind = StmtKind::Repeat;
  RepeatStmt() : Stmt(kKind) {}
  StmtPtr Body;
};

struct ReturnStmt final : Stmt {
  static constexpr StmtKind kKind = StmtKind::Return;
  ReturnStmt() : Stmt(kKind) {}
  explicit ReturnStmt(ExprPtr x) : Stmt(kKind), X(std::move(x)) {}
  ExprPtr X;  // empty for a return without a value
};

struct WhileStmt final : Stmt {
  static constexpr StmtKind kKind = StmtKind::While;
  WhileStmt() : Stmt(kKind) {}
  ExprPtr Cond;
  StmtPtr Body;
};

// ---- Expressions ----

struct BinaryExpr final : Expr {
  static constexpr ExprKind kKind = ExprKind::Binary;
  BinaryExpr() : Expr(kKind) {}
  BinaryExpr(std::string op, ExprPtr l, ExprPtr r)
      : Expr(kKind), Op(std::move(op)), L(std::move(l)), R(std::move(r)) {}
  std::string Op;
  ExprPtr L;
  ExprPtr R;
};

struct CallExpr final : Expr {
  static constexpr ExprKind kKind = ExprKind::Call;
  CallExpr() : Expr(kKind) {}
  ExprPtr Fun;
  std::vector<Arg> Args;
  bool Eager = false;
  std::shared_ptr<const SemanticCallResolution> Resolution;  // none when absent
};

struct FunctionExpr final : Expr {
  static constexpr ExprKind kKind = ExprKind::Function;
  FunctionExpr() : Expr(kKind) {}
  std::string Binding;            // "" or "exact_v1"
  std::string DefaultEvaluation;  // "", "definition" or "call"
  std::vector<Param> Params;
  std::unique_ptr<BlockStmt> Body;
};

struct IdentExpr final : Expr {
  static constexpr ExprKind kKind = ExprKind::Ident;
  IdentExpr() : Expr(kKind) {}
  explicit IdentExpr(std::string name) : Expr(kKind), Name(std::move(name)) {}
  std::string Name;
};

struct IndexExpr final : Expr {
  static constexpr ExprKind kKind = ExprKind::Index;
  IndexExpr() : Expr(kKind) {}
  ExprPtr X;
  std::vector<Arg> Args;
  bool Double = false;
};

struct IterationExpr final : Expr {
  static constexpr ExprKind kKind = ExprKind::Iteration;
  IterationExpr() : Expr(kKind) {}
  std::string Kind;  // "snapshot" or "size"
  ExprPtr Value;
};

struct LiteralExpr final : Expr {
  static constexpr ExprKind kKind = ExprKind::Literal;
  LiteralExpr() : Expr(kKind) {}
  LiteralExpr(std::string kind, std::string text)
      : Expr(kKind), Kind(std::move(kind)), Text(std::move(text)) {}
  std::string Kind;  // "number", "string", "integer", ...
  std::string Text;  // exactly as written: quotes, escapes and suffixes kept
};

struct OperationExpr final : Expr {
  static constexpr ExprKind kKind = ExprKind::Operation;
  OperationExpr() : Expr(kKind) {}
  SemanticOperation Operation;
  std::vector<ExprPtr> Operands;
};

struct UnaryExpr final : Expr {
  static constexpr ExprKind kKind = ExprKind::Unary;
  UnaryExpr() : Expr(kKind) {}
  UnaryExpr(std::string op, ExprPtr x) : Expr(kKind), Op(std::move(op)), X(std::move(x)) {}
  std::string Op;
  ExprPtr X;
};

}  // namespace qm
