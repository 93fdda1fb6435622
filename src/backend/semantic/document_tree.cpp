/*
 * Turns the nodes of a semantic document into owned statement and expression objects. Each public
 * function starts a fresh reader, whose Statement and Expression methods choose a branch by the
 * node's kind string and call each other for nested nodes, so control follows the shape of the
 * document. The state those calls share is a depth counter that bounds the recursion. An error
 * returns at once through the QM_TRY macros, and the unique_ptr locals on the way up free whatever
 * was already built.
 */
#include "backend/semantic/document_tree.h"

#include <memory>
#include <string>

#include "backend/semantic/typed_operation.h"
#include "support/format.h"

namespace qm {

namespace {

// One reader serves one conversion. Statements, expressions and nested function bodies all count
// against the same depth_, so mixing node types does not give a document extra levels.
class TreeReader {
 public:
  Result<StmtPtr> Statement(const SemanticStatement& statement);
  // Adds no level of its own: the count goes up in Statement, so a body reached through a pointer
  // costs one level, not two.
  Result<StmtPtr> StatementPointer(const SemanticStatement* statement) {
    if (statement == nullptr) return Error::New("semantic statement missing body");
    return Statement(*statement);
  }
  Result<ExprPtr> Expression(const SemanticExpression* expression);
  Result<std::vector<Arg>> Arguments(const std::vector<SemanticArgument>& arguments);

 private:
  // Counts one level on entry and one off on every exit.
  struct Level {
    // The count rises before the limit is tested, and the destructor takes it back on early error
    // returns too, so siblings start from the same depth.
    explicit Level(int& depth) : depth_(depth) { ++depth_; }
    ~Level() { --depth_; }
    int& depth_;
  };
  // Must run after a Level has been created. The comparison is strict: with a limit of 1000, the
  // node that raises depth_ to 1000 is accepted and the one that raises it to 1001 is refused.
  Error tooDeep() const {
    return depth_ > kSemanticTreeDepthLimit ? Errorf("semantic tree deeper than %d levels", kSemanticTreeDepthLimit)
                                            : Error();
  }

  Result<ExprPtr> function(const SemanticExpression& expression);
  Result<ExprPtr> literal(const SemanticExpression& expression);
  Result<ExprPtr> typedOperation(const SemanticExpression& expression);

  int depth_ = 0;
};

// The declared type of a by-value parameter must be a valid fixed-width
// integer type. Kept out of the recursive readers' frames.
[[gnu::noinline]] Error checkValueParameter(const SemanticParameter& p) {
  // Borrows the typed-operation validator by wrapping the type in a one-operand "integer.value"
  // operation. The wrapper is thrown away; only its error is used, with the parameter's name put
  // in front.
  SemanticOperation check;
  check.Name = "integer.value";
  check.Type = p.Type;
  if (Error err = validate(check, 1)) return Errorf("parameter %s: %w", p.Name, err);
  return Error();
}

// Like the check above, this stays out of line so that its temporaries do not enlarge the stack
// frame of every recursive call.
[[gnu::noinline]] Error checkOperation(const SemanticOperation& operation, std::size_t arity) {
  return validate(operation, static_cast<int64_t>(arity));
}

// Literal kinds that the statement tree represents as identifiers carrying the exact text, not as
// literal nodes.
bool isSpecialLiteral(const std::string& kind) {
  return kind == "na" || kind == "nan" || kind == "null" || kind == "boolean";
}

Result<StmtPtr> TreeReader::Statement(const SemanticStatement& s) {
  Level level(depth_);
  QM_TRY(tooDeep());
  const std::string& kind = s.Kind;
  if (kind == "if" || kind == "ifstmt") {
    auto out = std::make_unique<IfStmt>();
    QM_TRY_ASSIGN(out->Cond, Expression(s.Condition.get()));
    QM_TRY_ASSIGN(out->Then, StatementPointer(s.Then.get()));
    // The else branch is the optional part of an if. A null Then goes through StatementPointer and
    // is an error, while a null Else just leaves out->Else empty.
    if (s.Else) {
      QM_TRY_ASSIGN(out->Else, Statement(*s.Else));
    }
    return StmtPtr(std::move(out));
  }
  if (kind == "for" || kind == "forstmt") {
    if (s.Name.empty()) return Error::New("semantic for missing name");
    auto out = std::make_unique<ForStmt>();
    out->Name = s.Name;
    QM_TRY_ASSIGN(out->Seq, Expression(s.Sequence.get()));
    QM_TRY_ASSIGN(out->Body, StatementPointer(s.Body.get()));
    return StmtPtr(std::move(out));
  }
  if (kind == "block") {
    auto out = std::make_unique<BlockStmt>();
    out->List.reserve(s.Statements.size());
    for (const SemanticStatement& child : s.Statements) {
      QM_TRY_ASSIGN(StmtPtr converted, Statement(child));
      out->List.push_back(std::move(converted));
    }
    return StmtPtr(std::move(out));
  }
  if (kind == "break") return StmtPtr(std::make_unique<BreakStmt>());
  if (kind == "while" || kind == "whilestmt") {
    auto out = std::make_unique<WhileStmt>();
    QM_TRY_ASSIGN(out->Cond, Expression(s.Condition.get()));
    QM_TRY_ASSIGN(out->Body, StatementPointer(s.Body.get()));
    return StmtPtr(std::move(out));
  }
  if (kind == "repeat" || kind == "repeatstmt") {
    auto out = std::make_unique<RepeatStmt>();
    QM_TRY_ASSIGN(out->Body, StatementPointer(s.Body.get()));
    return StmtPtr(std::move(out));
  }
  if (kind == "return") {
    auto out = std::make_unique<ReturnStmt>();
    // A return without a value is valid and leaves X null, so readers of the tree have to test X
    // before using it.
    if (s.Expression) {
      QM_TRY_ASSIGN(out->X, Expression(s.Expression.get()));
    }
    return StmtPtr(std::move(out));
  }
  if (kind == "assign") {
    if (s.Name.empty()) return Error::New("semantic assignment missing name");
    auto out = std::make_unique<AssignStmt>();
    out->Name = s.Name;
    out->Op = s.AssignOp;
    QM_TRY_ASSIGN(out->Value, Expression(s.Expression.get()));
    return StmtPtr(std::move(out));
  }
  if (kind == "continue") return StmtPtr(std::make_unique<NextStmt>());
  if (kind == "expression") {
    auto out = std::make_unique<ExprStmt>();
    QM_TRY_ASSIGN(out->X, Expression(s.Expression.get()));
    return StmtPtr(std::move(out));
  }
  return Errorf("unknown semantic statement kind %q", kind);
}

Result<ExprPtr> TreeReader::Expression(const SemanticExpression* e) {
  // Tested before the level is counted, because the reference to Kind below would already
  // dereference the pointer.
  if (e == nullptr) return Error::New("semantic expression missing");
  Level level(depth_);
  QM_TRY(tooDeep());
  const std::string& kind = e->Kind;
  if (kind == "call") {
    auto out = std::make_unique<CallExpr>();
    QM_TRY_ASSIGN(out->Fun, Expression(e->Value.get()));
    QM_TRY_ASSIGN(out->Args, Arguments(e->Arguments));
    // An empty operator is accepted and leaves Eager false. The test comes after the callee and
    // arguments are converted, so an error inside an argument is reported ahead of an unknown call
    // mode.
    if (!e->Operator.empty() && e->Operator != "eager_left_to_right") {
      return Errorf("unknown semantic call mode %q", e->Operator);
    }
    out->Eager = e->Operator == "eager_left_to_right";
    out->Resolution = e->CallResolution;
    return ExprPtr(std::move(out));
  }
  if (kind == "index") {
    auto out = std::make_unique<IndexExpr>();
    QM_TRY_ASSIGN(out->X, Expression(e->Value.get()));
    QM_TRY_ASSIGN(out->Args, Arguments(e->Arguments));
    out->Double = e->DoubleIndex;
    return ExprPtr(std::move(out));
  }
  if (kind == "unary") {
    auto out = std::make_unique<UnaryExpr>();
    QM_TRY_ASSIGN(out->X, Expression(e->Value.get()));
    // The operand is converted first, so when both the operand and the operator are bad, the
    // operand's error is the one returned.
    if (e->Operator.empty()) return Error::New("semantic unary missing operator");
    out->Op = e->Operator;
    return ExprPtr(std::move(out));
  }
  if (kind == "binary") {
    auto out = std::make_unique<BinaryExpr>();
    QM_TRY_ASSIGN(out->L, Expression(e->Left.get()));
    QM_TRY_ASSIGN(out->R, Expression(e->Right.get()));
    if (e->Operator.empty()) return Error::New("semantic binary missing operator");
    out->Op = e->Operator;
    return ExprPtr(std::move(out));
  }
  // The literal, function and typedOperation helpers rely on the Level held here and count nothing
  // themselves, so calling them from elsewhere would bypass the depth check.
  if (kind == "literal") return literal(*e);
  if (kind == "function") return function(*e);
  if (kind == "iteration") {
    auto out = std::make_unique<IterationExpr>();
    QM_TRY_ASSIGN(out->Value, Expression(e->Value.get()));
    if (e->Operator != "snapshot" && e->Operator != "size") {
      return Errorf("unknown semantic iteration intrinsic %q", e->Operator);
    }
    out->Kind = e->Operator;
    return ExprPtr(std::move(out));
  }
  if (kind == "identifier") {
    if (e->Name.empty()) return Error::New("semantic identifier missing name");
    return ExprPtr(std::make_unique<IdentExpr>(e->Name));
  }
  if (kind == "typed_operation") return typedOperation(*e);
  return Errorf("unknown semantic expression kind %q", kind);
}

Result<ExprPtr> TreeReader::literal(const SemanticExpression& e) {
  if (e.LiteralKind.empty()) return Error::New("semantic literal missing kind");
  // A literal of kind "boolean" with text "TRUE" becomes an identifier named TRUE. The text is the
  // only thing kept, which is why it must not be empty here, while ordinary literals below keep
  // their kind and are not tested for empty text.
  if (isSpecialLiteral(e.LiteralKind)) {
    if (e.Text.empty()) return Error::New("semantic special literal missing exact text");
    return ExprPtr(std::make_unique<IdentExpr>(e.Text));
  }
  return ExprPtr(std::make_unique<LiteralExpr>(e.LiteralKind, e.Text));
}

Result<ExprPtr> TreeReader::function(const SemanticExpression& e) {
  if (!e.Function) return Error::New("semantic function missing body");
  const SemanticFunction& f = *e.Function;
  auto out = std::make_unique<FunctionExpr>();
  out->Binding = f.Binding;
  out->DefaultEvaluation = f.DefaultEvaluation;
  out->Params.reserve(f.Parameters.size());
  for (const SemanticParameter& p : f.Parameters) {
    if (p.Name.empty()) return Error::New("semantic parameter missing name");
    Param param;
    param.Mode = p.Mode;
    param.Name = p.Name;
    // Type is set for by-value parameters only; for any other passing mode it stays null, and that
    // null is how later code tells an untyped parameter from a typed one.
    if (p.Passing == "value") {
      QM_TRY(checkValueParameter(p));
      param.Type = std::make_shared<const SemanticType>(p.Type);
    }
    if (p.Default) {
      QM_TRY_ASSIGN(param.Default, Expression(p.Default.get()));
    }
    out->Params.push_back(std::move(param));
  }
  QM_TRY_ASSIGN(StmtPtr body, StatementPointer(f.Body.get()));
  // The kind test has to come before the static_cast below, which does no checking of its own.
  // release() then hands the same object to out->Body, so ownership moves without a copy.
  if (body->kind() != StmtKind::Block) return Error::New("semantic function body must be block");
  out->Body.reset(static_cast<BlockStmt*>(body.release()));
  return ExprPtr(std::move(out));
}

Result<ExprPtr> TreeReader::typedOperation(const SemanticExpression& e) {
  if (!e.TypedOperation) return Error::New("missing typed operation");
  // Validation sees the operand count before any operand is converted, so an operation with the
  // wrong arity fails here without descending into its arguments.
  QM_TRY(checkOperation(*e.TypedOperation, e.Arguments.size()));
  // Operands are stored as bare expressions with no room for a name or a missing mark, so either
  // would be lost if it were let through.
  for (const SemanticArgument& argument : e.Arguments) {
    if (!argument.Name.empty() || argument.Missing) return Error::New("typed operands must be positional and present");
  }
  auto out = std::make_unique<OperationExpr>();
  out->Operation = *e.TypedOperation;
  out->Operands.reserve(e.Arguments.size());
  for (const SemanticArgument& argument : e.Arguments) {
    QM_TRY_ASSIGN(ExprPtr operand, Expression(argument.Value.get()));
    out->Operands.push_back(std::move(operand));
  }
  return ExprPtr(std::move(out));
}

Result<std::vector<Arg>> TreeReader::Arguments(const std::vector<SemanticArgument>& arguments) {
  std::vector<Arg> out;
  out.reserve(arguments.size());
  for (const SemanticArgument& argument : arguments) {
    Arg arg;
    arg.Name = argument.Name;
    arg.Missing = argument.Missing;
    // A missing argument still takes its place in the list. Two arguments with the first one
    // missing give two entries, the first with a null Value, so the second keeps its position.
    if (argument.Missing) {
      if (argument.Value) return Error::New("missing semantic argument has value");
    } else {
      QM_TRY_ASSIGN(arg.Value, Expression(argument.Value.get()));
    }
    out.push_back(std::move(arg));
  }
  return out;
}

}  // namespace

// Depth starts at zero for each call, so converting a subtree on its own gives that subtree the
// full limit.
Result<StmtPtr> documentStatementAST(const SemanticStatement& statement) {
  TreeReader reader;
  return reader.Statement(statement);
}

Result<StmtPtr> documentStatementPointerAST(const SemanticStatement* statement) {
  TreeReader reader;
  return reader.StatementPointer(statement);
}

Result<ExprPtr> documentExpressionAST(const SemanticExpression* expression) {
  TreeReader reader;
  return reader.Expression(expression);
}

// The list itself is not a level: each argument's top expression is counted as level 1.
Result<std::vector<Arg>> documentArgumentsAST(const std::vector<SemanticArgument>& arguments) {
  TreeReader reader;
  return reader.Arguments(arguments);
}

}  // namespace qm
