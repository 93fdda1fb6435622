// Short builders of statement trees for tests.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "backend/model/statement.h"

namespace qm::treebuild {

// The children of a node come in by value and are moved into it, so a caller hands subtrees over
// with std::move and nested calls build a tree from the leaves up.
inline ExprPtr Id(std::string name) { return std::make_unique<IdentExpr>(std::move(name)); }
// The number stays as text and is not parsed here: Num("1") stores "1" under the kind "number".
inline ExprPtr Num(std::string text) { return std::make_unique<LiteralExpr>("number", std::move(text)); }
inline ExprPtr Str(std::string text) { return std::make_unique<LiteralExpr>("string", std::move(text)); }
inline ExprPtr Bin(std::string op, ExprPtr l, ExprPtr r) {
  return std::make_unique<BinaryExpr>(std::move(op), std::move(l), std::move(r));
}

// A call; a null argument is an argument slot without a value.
template <class... A>
ExprPtr Call(ExprPtr fun, bool eager, A... args) {
  // Built field by field because Eager and the missing flag of each argument have to be set one at
  // a time.
  auto call = std::make_unique<CallExpr>();
  call->Fun = std::move(fun);
  call->Eager = eager;
  // The fold below runs left to right, so Args keeps the order of the call. With no arguments the
  // lambda is never used, hence the cast to void after it.
  auto add = [&](ExprPtr value) {
    // Read before the move in the next statement, which may leave value null and would make a
    // present argument look missing.
    const bool missing = value == nullptr;
    call->Args.push_back(Arg{"", std::move(value), missing});
  };
  (add(std::move(args)), ...);
  (void)add;
  return call;
}

inline ExprPtr Op(SemanticOperation operation, std::vector<ExprPtr> operands = {}) {
  auto op = std::make_unique<OperationExpr>();
  op->Operation = std::move(operation);
  op->Operands = std::move(operands);
  return op;
}

// Sets four fields only; the others keep the defaults of SemanticType.
inline SemanticType IntType(int64_t bits, bool isSigned) {
  SemanticType t;
  t.Kind = "integer";
  t.Bits = bits;
  t.Signed = isSigned;
  t.TypeOrigin = "explicit";
  return t;
}

inline StmtPtr Assign(std::string name, ExprPtr value) {
  return std::make_unique<AssignStmt>(std::move(name), "<-", std::move(value));
}
inline StmtPtr Do(ExprPtr x) { return std::make_unique<ExprStmt>(std::move(x)); }
inline StmtPtr Ret(ExprPtr x) { return std::make_unique<ReturnStmt>(std::move(x)); }

// Without a third argument Else stays null, which is how an if without an else is built.
inline StmtPtr If(ExprPtr cond, StmtPtr then, StmtPtr otherwise = nullptr) {
  auto s = std::make_unique<IfStmt>();
  s->Cond = std::move(cond);
  s->Then = std::move(then);
  s->Else = std::move(otherwise);
  return s;
}

inline StmtPtr For(std::string name, ExprPtr seq, StmtPtr body) {
  auto s = std::make_unique<ForStmt>();
  s->Name = std::move(name);
  s->Seq = std::move(seq);
  s->Body = std::move(body);
  return s;
}

// A block; null entries are missing statements.
template <class... S>
std::unique_ptr<BlockStmt> Block(S... items) {
  // A null item is pushed, not skipped, so the later statements keep their positions in List.
  auto b = std::make_unique<BlockStmt>();
  (b->List.push_back(std::move(items)), ...);
  return b;
}

// With only a name given, def and type stay null: a parameter without default or type.
struct P {
  std::string name;
  ExprPtr def = nullptr;
  std::shared_ptr<const SemanticType> type = nullptr;
};

// A function of the given parameters and body (null: no body).
inline ExprPtr Fn(std::vector<P> params, std::unique_ptr<BlockStmt> body, std::string binding = "",
                  std::string defaults = "") {
  auto f = std::make_unique<FunctionExpr>();
  f->Binding = std::move(binding);
  f->DefaultEvaluation = std::move(defaults);
  // The loop variable is a non-const reference because the default is moved out of it; the type is
  // a shared pointer and is copied, so several parameters may share one type.
  for (auto& p : params) {
    Param param;
    param.Name = p.name;
    param.Default = std::move(p.def);
    param.Type = p.type;
    f->Params.push_back(std::move(param));
  }
  f->Body = std::move(body);
  return f;
}

}  // namespace qm::treebuild
