/*
 * Turns an R statement tree into semantic document nodes and supplies later steps on such
 * documents: numbering, a canonical JSON text and a dialect check. TreeWriter recurses between
 * statements, expressions and argument lists with one depth counter shared by them, and the first
 * error ends the conversion. Numbering walks the finished document with the same depth limit, so
 * ids can be assigned once the tree is complete. The public functions make a fresh walker per
 * call, so no depth or id carries over from one call to the next.
 */
#include "backend/semantic/tree_document.h"

#include <cmath>
#include <memory>

#include "backend/semantic/typed_operation.h"
#include "support/format.h"
#include "support/json.h"

namespace qm {

namespace {

// The named R constants that the document writes as literals.
const char* specialLiteralKind(const std::string& name) {
  // A name outside these lists, Inf for example, gives nullptr and is written as an identifier.
  if (name == "T" || name == "F" || name == "TRUE" || name == "FALSE") return "boolean";
  if (name == "NA" || name == "NA_real_" || name == "NA_integer_" || name == "NA_complex_" || name == "NA_character_") {
    return "na";
  }
  if (name == "NaN") return "nan";
  if (name == "NULL") return "null";
  return nullptr;
}

// Nodes are built on the heap and handed up by pointer, so that each tree
// level costs a small stack frame.
class TreeWriter {
 public:
  Result<std::shared_ptr<SemanticStatement>> Statement(const Stmt* s);
  Result<std::shared_ptr<SemanticExpression>> Expression(const Expr* e);
  Result<std::vector<SemanticArgument>> Arguments(const std::vector<Arg>& arguments);

 private:
  // Counts one level for as long as the object lives. The destructor lowers the shared counter on
  // early error returns too, so siblings start from the same depth.
  struct Level {
    explicit Level(int& depth) : depth_(depth) { ++depth_; }
    ~Level() { --depth_; }
    int& depth_;
  };
  // Must run after Level has counted the current node: a node exactly at the limit passes, and one
  // a level below it fails.
  Error tooDeep() const {
    return depth_ > kSemanticTreeDepthLimit ? Errorf("semantic tree deeper than %d levels", kSemanticTreeDepthLimit)
                                            : Error();
  }
  Result<std::shared_ptr<SemanticStatement>> statementPtr(const Stmt* s) { return Statement(s); }
  Result<std::shared_ptr<SemanticExpression>> expressionPtr(const Expr* e) { return Expression(e); }
  // Adds no level of its own, since Expression has already counted the function node when it calls
  // this.
  Result<std::shared_ptr<SemanticExpression>> function(const FunctionExpr& f);

  int depth_ = 0;
};

Result<std::shared_ptr<SemanticStatement>> TreeWriter::Statement(const Stmt* s) {
  if (s == nullptr) return Error::New("nil semantic statement");
  Level level(depth_);
  QM_TRY(tooDeep());
  auto node = std::make_shared<SemanticStatement>();
  SemanticStatement& out = *node;
  switch (s->kind()) {
    case StmtKind::Expr: {
      out.Kind = "expression";
      QM_TRY_ASSIGN(out.Expression, expressionPtr(s->As<ExprStmt>()->X.get()));
      break;
    }
    case StmtKind::If: {
      const auto* x = s->As<IfStmt>();
      out.Kind = "if";
      QM_TRY_ASSIGN(out.Condition, expressionPtr(x->Cond.get()));
      QM_TRY_ASSIGN(out.Then, statementPtr(x->Then.get()));
      // Else is the one part that may be absent; a null condition or then branch comes back as an
      // error from the recursive call.
      if (x->Else) {
        QM_TRY_ASSIGN(out.Else, statementPtr(x->Else.get()));
      }
      break;
    }
    case StmtKind::Block: {
      const auto* x = s->As<BlockStmt>();
      out.Kind = "block";
      out.Statements.reserve(x->List.size());
      for (const StmtPtr& child : x->List) {
        // The child is built on the heap by the recursive call, then its content is moved into the
        // list, which holds statements by value.
        QM_TRY_ASSIGN(std::shared_ptr<SemanticStatement> converted, Statement(child.get()));
        out.Statements.push_back(std::move(*converted));
      }
      break;
    }
    case StmtKind::While: {
      const auto* x = s->As<WhileStmt>();
      out.Kind = "while";
      QM_TRY_ASSIGN(out.Condition, expressionPtr(x->Cond.get()));
      QM_TRY_ASSIGN(out.Body, statementPtr(x->Body.get()));
      break;
    }
    case StmtKind::For: {
      const auto* x = s->As<ForStmt>();
      out.Kind = "for";
      out.Name = x->Name;
      QM_TRY_ASSIGN(out.Sequence, expressionPtr(x->Seq.get()));
      QM_TRY_ASSIGN(out.Body, statementPtr(x->Body.get()));
      break;
    }
    case StmtKind::Repeat: {
      out.Kind = "repeat";
      QM_TRY_ASSIGN(out.Body, statementPtr(s->As<RepeatStmt>()->Body.get()));
      break;
    }
    // R's next is written under the kind "continue".
    case StmtKind::Next: out.Kind = "continue"; break;
    case StmtKind::Break: out.Kind = "break"; break;
    case StmtKind::Assign: {
      const auto* x = s->As<AssignStmt>();
      out.Kind = "assign";
      out.Name = x->Name;
      out.AssignOp = x->Op;
      QM_TRY_ASSIGN(out.Expression, expressionPtr(x->Value.get()));
      break;
    }
    case StmtKind::Return: {
      const auto* x = s->As<ReturnStmt>();
      out.Kind = "return";
      // A return without a value leaves Expression null, unlike an expression statement, where a
      // null expression is an error.
      if (x->X) {
        QM_TRY_ASSIGN(out.Expression, expressionPtr(x->X.get()));
      }
      break;
    }
  }
  return node;
}

Result<std::shared_ptr<SemanticExpression>> TreeWriter::function(const FunctionExpr& f) {
  auto node = std::make_shared<SemanticExpression>();
  SemanticExpression& out = *node;
  out.Kind = "function";
  auto function = std::make_shared<SemanticFunction>();
  // Copied without a check; validateSignatureContracts judges the binding, the default evaluation
  // and the modes.
  function->Binding = f.Binding;
  function->DefaultEvaluation = f.DefaultEvaluation;
  function->Parameters.reserve(f.Params.size());
  for (const Param& p : f.Params) {
    SemanticParameter& parameter = function->Parameters.emplace_back();
    parameter.Name = p.Name;
    parameter.Mode = p.Mode;
    if (p.Type) {
      parameter.Type = *p.Type;
      parameter.Passing = "value";
    }
    // Default stays null for a parameter without one, which the signature check reads as required.
    if (p.Default) {
      QM_TRY_ASSIGN(parameter.Default, expressionPtr(p.Default.get()));
    }
  }
  QM_TRY_ASSIGN(function->Body, statementPtr(f.Body.get()));
  out.Function = std::move(function);
  return node;
}

Result<std::shared_ptr<SemanticExpression>> TreeWriter::Expression(const Expr* e) {
  if (e == nullptr) return Error::New("nil semantic expression");
  Level level(depth_);
  QM_TRY(tooDeep());
  auto node = std::make_shared<SemanticExpression>();
  SemanticExpression& out = *node;
  switch (e->kind()) {
    case ExprKind::Function: return function(*e->As<FunctionExpr>());
    case ExprKind::Call: {
      const auto* x = e->As<CallExpr>();
      out.Kind = "call";
      if (x->Resolution) out.CallResolution = std::make_shared<SemanticCallResolution>(*x->Resolution);
      // For a call, Operator holds the evaluation order rather than an operator sign, and it is
      // left unset when the call is not eager.
      if (x->Eager) out.Operator = "eager_left_to_right";
      QM_TRY_ASSIGN(out.Value, expressionPtr(x->Fun.get()));
      QM_TRY_ASSIGN(out.Arguments, Arguments(x->Args));
      break;
    }
    case ExprKind::Literal: {
      const auto* x = e->As<LiteralExpr>();
      out.Kind = "literal";
      out.LiteralKind = x->Kind;
      out.Text = x->Text;
      break;
    }
    case ExprKind::Ident: {
      const auto* x = e->As<IdentExpr>();
      // R constants arrive as plain identifiers and become literals here. Text keeps the spelling,
      // so NA_integer_ and NA_real_ stay apart although both have the kind "na".
      if (const char* special = specialLiteralKind(x->Name)) {
        out.Kind = "literal";
        out.LiteralKind = special;
        out.Text = x->Name;
      } else {
        out.Kind = "identifier";
        out.Name = x->Name;
      }
      break;
    }
    case ExprKind::Operation: {
      const auto* x = e->As<OperationExpr>();
      // Runs ahead of the operands, so a refused operation is reported before an error inside one
      // of them.
      QM_TRY(validate(x->Operation, static_cast<int64_t>(x->Operands.size())));
      out.Kind = "typed_operation";
      out.TypedOperation = std::make_shared<SemanticOperation>(x->Operation);
      out.Arguments.reserve(x->Operands.size());
      // Operands get no name and cannot be marked missing; a null operand fails in Expression
      // instead.
      for (const ExprPtr& operand : x->Operands) {
        SemanticArgument argument;
        QM_TRY_ASSIGN(argument.Value, expressionPtr(operand.get()));
        out.Arguments.push_back(std::move(argument));
      }
      break;
    }
    case ExprKind::Unary: {
      const auto* x = e->As<UnaryExpr>();
      out.Kind = "unary";
      out.Operator = x->Op;
      QM_TRY_ASSIGN(out.Value, expressionPtr(x->X.get()));
      break;
    }
    case ExprKind::Iteration: {
      const auto* x = e->As<IterationExpr>();
      out.Kind = "iteration";
      out.Operator = x->Kind;
      QM_TRY_ASSIGN(out.Value, expressionPtr(x->Value.get()));
      break;
    }
    case ExprKind::Binary: {
      const auto* x = e->As<BinaryExpr>();
      out.Kind = "binary";
      out.Operator = x->Op;
      QM_TRY_ASSIGN(out.Left, expressionPtr(x->L.get()));
      QM_TRY_ASSIGN(out.Right, expressionPtr(x->R.get()));
      break;
    }
    case ExprKind::Index: {
      const auto* x = e->As<IndexExpr>();
      out.Kind = "index";
      out.DoubleIndex = x->Double;
      QM_TRY_ASSIGN(out.Value, expressionPtr(x->X.get()));
      QM_TRY_ASSIGN(out.Arguments, Arguments(x->Args));
      break;
    }
  }
  return node;
}

Result<std::vector<SemanticArgument>> TreeWriter::Arguments(const std::vector<Arg>& arguments) {
  std::vector<SemanticArgument> out;
  out.reserve(arguments.size());
  for (const Arg& arg : arguments) {
    SemanticArgument argument;
    argument.Name = arg.Name;
    argument.Missing = arg.Missing;
    // A missing argument, such as the empty first place in R's x[, 1], still takes its slot in the
    // list, so later arguments keep their positions. A null value without the Missing mark is an
    // error.
    if (!arg.Missing) {
      QM_TRY_ASSIGN(argument.Value, expressionPtr(arg.Value.get()));
    }
    out.push_back(std::move(argument));
  }
  return out;
}

// Pre-order numbering with one counter.
class Numbering {
 public:
  // Takes the node's number before its children get theirs, so a parent's id is lower than those
  // beneath it. For x <- a + b the assignment gets 0, the binary expression 1, a 2 and b 3. Absent
  // children use up no number.
  Error Statement(SemanticStatement& s) {
    // The depth is lowered on success alone, so a Numbering object is spent after an error. The
    // nodes reached by then keep their new ids.
    if (++depth_ > kSemanticTreeDepthLimit) return deep();
    s.ID = next_++;
    for (auto* e : {s.Expression.get(), s.Condition.get(), s.Sequence.get()}) {
      if (e != nullptr) QM_TRY(Expression(*e));
    }
    for (SemanticExpression& pattern : s.Patterns) QM_TRY(Expression(pattern));
    for (auto* child : {s.Then.get(), s.Else.get(), s.Body.get()}) {
      if (child != nullptr) QM_TRY(Statement(*child));
    }
    for (SemanticStatement& child : s.Statements) QM_TRY(Statement(child));
    --depth_;
    return Error();
  }
  Error Expression(SemanticExpression& e) {
    if (++depth_ > kSemanticTreeDepthLimit) return deep();
    e.ID = next_++;
    for (auto* child : {e.Left.get(), e.Right.get(), e.Value.get()}) {
      if (child != nullptr) QM_TRY(Expression(*child));
    }
    for (SemanticArgument& argument : e.Arguments) {
      if (argument.Value) QM_TRY(Expression(*argument.Value));
    }
    if (e.Function) {
      // Parameters draw from the same counter as nodes but add no depth. If the function
      // expression has id 5 and the parameters are a = 1 and b, then a gets 6, its default 7, b 8
      // and the body 9.
      for (SemanticParameter& parameter : e.Function->Parameters) {
        parameter.ID = next_++;
        if (parameter.Default) QM_TRY(Expression(*parameter.Default));
      }
      if (e.Function->Body) QM_TRY(Statement(*e.Function->Body));
    }
    --depth_;
    return Error();
  }

 private:
  static Error deep() { return Errorf("semantic tree deeper than %d levels", kSemanticTreeDepthLimit); }
  int64_t next_ = 0;
  int depth_ = 0;
};

// Sets every "scope" member to 0 and re-renders numbers; false when a number
// is out of the range of a binary float. Depth is bounded by the reader.
bool neutralize(json::Value& v) {
  switch (v.kind()) {
    case json::Kind::Number: {
      // Passing through a double gives numbers of equal value the same text. An integer beyond
      // 2^53 may be rounded by this: 9007199254740993 becomes 9007199254740992.
      const double d = v.number();
      if (!std::isfinite(d)) return false;
      v = json::Value::Number(d);
      return true;
    }
    case json::Kind::Array:
      for (json::Value& item : v.items()) {
        // On failure the items before this one are already changed, so the caller must drop the
        // value and go back to its text.
        if (!neutralize(item)) return false;
      }
      return true;
    case json::Kind::Object:
      for (json::Member& member : v.members()) {
        // The member is replaced whole, whatever its kind, and not entered, so a number out of
        // range inside it does not make the call fail.
        if (member.first == "scope") {
          member.second = json::Value::Int(0);
        } else if (!neutralize(member.second)) {
          return false;
        }
      }
      return true;
    default: return true;
  }
}

}  // namespace

Result<SemanticStatement> documentStatement(const Stmt* statement) {
  TreeWriter writer;
  QM_TRY_ASSIGN(std::shared_ptr<SemanticStatement> out, writer.Statement(statement));
  // The node has a single owner here, so its content can be moved out instead of copied.
  return std::move(*out);
}

Result<SemanticExpression> documentExpression(const Expr* expression) {
  TreeWriter writer;
  QM_TRY_ASSIGN(std::shared_ptr<SemanticExpression> out, writer.Expression(expression));
  return std::move(*out);
}

Result<std::vector<SemanticArgument>> documentArguments(const std::vector<Arg>& arguments) {
  TreeWriter writer;
  // No enclosing expression has been counted, so the argument values themselves stand at depth 1.
  return writer.Arguments(arguments);
}

Error assignDocumentIDs(SemanticStatement& root) {
  Numbering numbering;
  return numbering.Statement(root);
}

std::string canonicalizeScopeIDs(std::string_view text) {
  json::ParseOptions options;
  // Makes further text after the first value a parse error, in which case the input is handed
  // back.
  options.exactly_one = true;
  auto value = json::Parse(text, options);
  if (!value.ok()) return std::string(text);
  if (!neutralize(*value)) return std::string(text);
  json::Writer writer;
  // Sorting makes the member order irrelevant: {"scope":7,"id":1} and {"id":1,"scope":3} both
  // become {"id":1,"scope":0}.
  writer.WriteValue(*value, /*sort_keys=*/true);
  auto out = std::move(writer).Finish();
  return out.ok() ? std::move(*out) : std::string(text);
}

Error validateDialects(const std::vector<SemanticDialect>& dialects) {
  // Empty fields are the faults looked for. An empty list, a dialect without operations and
  // repeated names or ids pass.
  for (const SemanticDialect& dialect : dialects) {
    if (dialect.Name.empty()) return Error::New("semantic dialect missing name");
    for (const SemanticDialectOperation& operation : dialect.Operations) {
      if (operation.ID.empty() || operation.Kind.empty()) {
        return Errorf("semantic dialect %q has operation without id or kind", dialect.Name);
      }
    }
  }
  return Error();
}

}  // namespace qm
