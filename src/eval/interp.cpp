/*
 * Lowers a parsed program into a tree of nodes and then runs it by walking that tree. Lowering
 * gives each name a dense number, turns fixed names into constants and prepares callees, while
 * constructs that cannot run become nodes that fail only when they are reached. During the run,
 * statements answer with a signal and expressions with a bool, and the value travels in an out
 * parameter; a failure stores its error in the run state and unwinds through these returns. Scopes
 * and closures are reference counted, and the live scopes are also linked in a list so that the
 * state can break cycles when it is destroyed. Limits on nesting, length, text, output and memory
 * are checked along the way.
 */
#include "eval/interp.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "eval/builtins.h"
#include "eval/parser.h"
#include "eval/text.h"
#include "support/format.h"

namespace qm::eval {

// ---- small helpers ----

int64_t Truncate(double d) {
  // Casting NaN or an out-of-range double to an integer is undefined behaviour, so these cases
  // leave before the cast. The upper constant rounds to 2^63 as a double, which is the first value
  // that does not fit, hence >= rather than >. NaN becomes the minimum, which runSubset then
  // rejects as an index below 1.
  if (std::isnan(d)) return std::numeric_limits<int64_t>::min();
  if (d >= 9223372036854775807.0) return std::numeric_limits<int64_t>::max();
  if (d <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(d);
}

const char* TypeWord(const Value& v) {
  switch (v.kind()) {
    case VKind::Logical: return "logical";
    case VKind::Number: return "double";
    case VKind::String: return "character";
    case VKind::List: return "list";
    case VKind::Closure: return "closure";
    case VKind::Null: return "NULL";
    default: return "unknown";
  }
}

// Some spellings share a code: "^" and "**" both give Pow, "::" and ":::" both give NsJoin.
// Unknown text gives Other rather than an error, because the node also keeps the operator text and
// elementOp reports it if the operator is ever applied to elements.
BinOp BinOpOf(std::string_view op) {
  static const std::pair<std::string_view, BinOp> table[] = {
      {"+", BinOp::Add},     {"-", BinOp::Sub},      {"*", BinOp::Mul},    {"/", BinOp::Div},
      {"^", BinOp::Pow},     {"**", BinOp::Pow},     {"<", BinOp::Lt},     {">", BinOp::Gt},
      {"<=", BinOp::Le},     {">=", BinOp::Ge},      {"==", BinOp::Eq},    {"!=", BinOp::Ne},
      {"&", BinOp::And},     {"&&", BinOp::AndAnd},  {"|", BinOp::Or},     {"||", BinOp::OrOr},
      {"%%", BinOp::Mod},    {"%/%", BinOp::IntDiv}, {"::", BinOp::NsJoin}, {":::", BinOp::NsJoin},
      {"$", BinOp::Dollar},  {"@", BinOp::At},       {"%in%", BinOp::In},  {":", BinOp::Colon}};
  for (const auto& [text, code] : table) {
    if (text == op) return code;
  }
  return BinOp::Other;
}

// ---- runtime objects ----

void DestroyRuntimeObject(Obj* obj) {
  switch (obj->type) {
    case ObjType::Closure: {
      auto* c = static_cast<runFunction*>(obj);
      // This gives back what evalFunction charged, by the same formula, so the capacity of
      // defaults must not change during the life of the closure or the byte count drifts.
      ChargeBytes(-static_cast<int64_t>(sizeof(runFunction) + c->defaults.capacity() * sizeof(Value)));
      if (c->env) Release(c->env);
      delete c;
      break;
    }
    case ObjType::KeyMap: {
      auto* m = static_cast<KeyMapObj*>(obj);
      ChargeBytes(-static_cast<int64_t>(sizeof(KeyMapObj)));
      delete m;
      break;
    }
    case ObjType::Env: {
      auto* e = static_cast<runEnv*>(obj);
      ChargeBytes(-static_cast<int64_t>(sizeof(runEnv)));
      // A null owner means that the run state is being destroyed and has already emptied this
      // scope. Its list and counters must then be left alone.
      if (e->owner) {
        runState* st = e->owner;
        st->unlinkEnv(e);
        if (e->dense) {
          // Each symbol bound here was counted once in bindCount_, by setSlow for instance, so
          // each one is taken off once. A dense scope marks its symbols in bound, a small one
          // lists them in names.
          for (size_t s = 0; s < e->bound.size(); ++s) {
            if (e->bound[s]) --st->bindCount_[s];
          }
        } else {
          for (Sym s : e->names) --st->bindCount_[s];
        }
      }
      // The scope held a reference to its parent from newEnv. Dropping it can destroy the parent
      // too, and so on up the chain.
      if (e->parent) Release(e->parent);
      delete e;
      break;
    }
    default:
      break;
  }
}

// Only parameter names are shown, without defaults or body, so a closure with parameters x and y =
// 2 reads "function(x, y)". The value must hold a closure, as the cast is unchecked.
std::string ClosureText(const Value& v) {
  const auto* c = static_cast<const runFunction*>(v.obj());
  std::string out = "function(";
  if (c->fn) {
    for (size_t i = 0; i < c->fn->params.size(); ++i) {
      if (i > 0) out += ", ";
      out += c->fn->params[i].name;
    }
  }
  out += ")";
  return out;
}

// The reference points into the map object itself, so it is valid only while some value keeps that
// object alive. The kind is not checked here.
const std::vector<std::pair<std::string, Value>>& KeyMapEntries(const Value& v) {
  return static_cast<const KeyMapObj*>(v.obj())->entries;
}

// ---- the lowered program ----

Sym Program::intern(std::string_view name) {
  // A symbol is the index of its name in names_, so numbering is dense from 0 and repeated names
  // give the same number. Dense scopes and bindCount_ are indexed by it and are sized when a run
  // state is built, so names must be interned before that.
  auto it = symbols_.find(std::string(name));
  if (it != symbols_.end()) return it->second;
  Sym s = static_cast<Sym>(names_.size());
  names_.emplace_back(name);
  symbols_.emplace(std::string(name), s);
  return s;
}

Node* Program::newNode(NK k) {
  // The program owns each node through its own heap allocation, so the plain pointers between
  // nodes stay valid when the vector grows.
  nodes_.push_back(std::make_unique<Node>());
  nodes_.back()->k = k;
  return nodes_.back().get();
}

FunctionInfo* Program::newFunction() {
  functions_.push_back(std::make_unique<FunctionInfo>());
  return functions_.back().get();
}

CalleeInfo* Program::callee(std::string_view name) {
  // Call sites with the same name share one CalleeInfo, so ResolveCallee runs once per distinct
  // name and not once per call.
  auto it = callees_.find(std::string(name));
  if (it != callees_.end()) return it->second.get();
  auto info = std::make_unique<CalleeInfo>();
  info->name = std::string(name);
  info->sym = intern(name);
  ResolveCallee(*info);
  CalleeInfo* raw = info.get();
  callees_.emplace(std::string(name), std::move(info));
  return raw;
}

namespace {

// Constants that identifiers name before any lookup.
bool namedConstant(std::string_view name, Value* out) {
  // The lowerer asks this before it makes a variable node. A script may assign to T or pi, but
  // reading the name still gives the constant, as no lookup takes place.
  if (name == "T" || name == "TRUE") {
    *out = Value::Logical(true);
  } else if (name == "F" || name == "FALSE") {
    *out = Value::Logical(false);
  } else if (name == "NA" || name == "NaN" || name == "NA_real_" || name == "NA_integer_" ||
             name == "NA_complex_") {
    *out = Value::Number(NA());
  } else if (name == "Inf") {
    *out = Value::Number(HUGE_VAL);
  } else if (name == "pi") {
    *out = Value::Number(3.141592653589793);
  } else if (name == "NULL" || name == "NA_character_") {
    *out = Value::Null();
  } else {
    return false;
  }
  return true;
}

class Lowerer {
 public:
  explicit Lowerer(Program& p) : p_(p) {}

  Result<const Node*> lowerStmt(const Stmt* s) {
    // Statements and expressions share this counter, which is why the bound is twice the tree
    // depth named in the message. An error inside stmtInner still comes back through here, so the
    // counter is lowered on that path as well.
    if (++depth_ > 2 * kMaxTreeDepth) return tooDeep();
    Result<const Node*> r = stmtInner(s);
    --depth_;
    return r;
  }

  Result<const Node*> lowerExpr(const Expr* e) {
    if (++depth_ > 2 * kMaxTreeDepth) return tooDeep();
    Result<const Node*> r = exprInner(e);
    --depth_;
    return r;
  }

 private:
  Error tooDeep() {
    // The callers return at once on this path and skip their own decrement, so it is done here.
    --depth_;
    return Errorf("program nested too deeply: more than %d levels", kMaxTreeDepth);
  }

  // Lowering goes on after this. The message is raised only if the node is evaluated, so such a
  // construct in a branch that is not taken does not stop the program.
  const Node* unsupported(const char* what, const char* typeName) {
    Node* n = p_.newNode(NK::Unsupported);
    n->text = Sprintf("embedded runtime: unsupported %s %s", what, typeName);
    return n;
  }

  Result<const Node*> stmtInner(const Stmt* s) {
    if (s == nullptr) return unsupported("statement", "<nil>");
    switch (s->kind()) {
      case StmtKind::Block: {
        Node* n = p_.newNode(NK::Block);
        for (const StmtPtr& child : s->As<BlockStmt>()->List) {
          QM_TRY_ASSIGN(const Node* c, lowerStmt(child.get()));
          n->kids.push_back(c);
        }
        return n;
      }
      case StmtKind::Assign: {
        const auto* a = s->As<AssignStmt>();
        Node* n = p_.newNode(NK::Assign);
        n->sym = p_.intern(a->Name);
        QM_TRY_ASSIGN(n->a, lowerExpr(a->Value.get()));
        return n;
      }
      case StmtKind::Expr: {
        Node* n = p_.newNode(NK::ExprS);
        QM_TRY_ASSIGN(n->a, lowerExpr(s->As<ExprStmt>()->X.get()));
        return n;
      }
      case StmtKind::If: {
        const auto* i = s->As<IfStmt>();
        Node* n = p_.newNode(NK::If);
        QM_TRY_ASSIGN(n->a, lowerExpr(i->Cond.get()));
        QM_TRY_ASSIGN(n->b, lowerStmt(i->Then.get()));
        // Without an else branch n->c stays null, and stmt then yields an empty value when the
        // condition is false.
        if (i->Else) {
          QM_TRY_ASSIGN(n->c, lowerStmt(i->Else.get()));
        }
        return n;
      }
      case StmtKind::While: {
        const auto* w = s->As<WhileStmt>();
        Node* n = p_.newNode(NK::While);
        QM_TRY_ASSIGN(n->a, lowerExpr(w->Cond.get()));
        QM_TRY_ASSIGN(n->b, lowerStmt(w->Body.get()));
        return n;
      }
      case StmtKind::For: {
        const auto* f = s->As<ForStmt>();
        Node* n = p_.newNode(NK::For);
        n->sym = p_.intern(f->Name);
        QM_TRY_ASSIGN(n->a, lowerExpr(f->Seq.get()));
        QM_TRY_ASSIGN(n->b, lowerStmt(f->Body.get()));
        return n;
      }
      case StmtKind::Repeat: {
        Node* n = p_.newNode(NK::Repeat);
        QM_TRY_ASSIGN(n->b, lowerStmt(s->As<RepeatStmt>()->Body.get()));
        return n;
      }
      case StmtKind::Break: return p_.newNode(NK::Break);
      case StmtKind::Next: return p_.newNode(NK::Next);
      case StmtKind::Return: {
        Node* n = p_.newNode(NK::Return);
        const auto* r = s->As<ReturnStmt>();
        if (r->X) {
          QM_TRY_ASSIGN(n->a, lowerExpr(r->X.get()));
        }
        return n;
      }
    }
    return unsupported("statement", s->TypeName());
  }

  Result<const Node*> literal(const LiteralExpr* lit) {
    Node* n = p_.newNode(NK::Const);
    if (lit->Kind == "string") {
      n->constant = Value::String(unquote(lit->Text));
      return n;
    }
    std::string_view text = lit->Text;
    // The integer suffix is dropped and the number stays a double, so 5L lowers to the same
    // constant as 5.
    if (!text.empty() && text.back() == 'L') text.remove_suffix(1);
    if (!text.empty() && text.back() == 'i') {
      text.remove_suffix(1);
      std::optional<double> im = ReadNumber(text);
      n->constant = Value::Complex(0, im ? *im : 0);
      return n;
    }
    bool overflow = false;
    std::optional<double> v = ReadNumber(text, &overflow);
    if (!v || overflow) {
      // The node changes kind instead of failing the lowering, so a bad number is reported only
      // when the expression that holds it is evaluated.
      n->k = NK::BadLiteral;
      n->text = Sprintf("parsing %q: %s", text, overflow ? "value out of range" : "invalid syntax");
      return n;
    }
    n->constant = Value::Number(*v);
    return n;
  }

  Result<const Node*> exprInner(const Expr* e) {
    if (e == nullptr) return unsupported("expression", "<nil>");
    switch (e->kind()) {
      case ExprKind::Literal: return literal(e->As<LiteralExpr>());
      case ExprKind::Ident: {
        const auto* id = e->As<IdentExpr>();
        Value c;
        if (namedConstant(id->Name, &c)) {
          Node* n = p_.newNode(NK::Const);
          n->constant = std::move(c);
          return n;
        }
        Node* n = p_.newNode(NK::Var);
        n->sym = p_.intern(id->Name);
        n->text = id->Name;
        return n;
      }
      case ExprKind::Unary: {
        const auto* u = e->As<UnaryExpr>();
        NK k = u->Op == "-"   ? NK::Neg
               : u->Op == "+" ? NK::Pos
               : u->Op == "!" ? NK::Not
               : u->Op == "~" ? NK::Tilde
                              : NK::Unsupported;
        Node* n = p_.newNode(k);
        // The operand of an unknown operator is not lowered, because evaluation stops at this node
        // before it could be used.
        if (k == NK::Unsupported) {
          n->text = Sprintf("unsupported operator %q", u->Op);
          return n;
        }
        QM_TRY_ASSIGN(n->a, lowerExpr(u->X.get()));
        return n;
      }
      case ExprKind::Binary: {
        const auto* b = e->As<BinaryExpr>();
        Node* n = p_.newNode(NK::Bin);
        // The code drives the dispatch; the text is kept beside it for error messages, which must
        // still name operators that map to Other.
        n->op = BinOpOf(b->Op);
        n->text = b->Op;
        QM_TRY_ASSIGN(n->a, lowerExpr(b->L.get()));
        QM_TRY_ASSIGN(n->b, lowerExpr(b->R.get()));
        return n;
      }
      case ExprKind::Call: return call(e->As<CallExpr>());
      case ExprKind::Index: {
        const auto* ix = e->As<IndexExpr>();
        Node* n = p_.newNode(NK::Index);
        n->dbl = ix->Double;
        QM_TRY_ASSIGN(n->a, lowerExpr(ix->X.get()));
        if (!ix->Args.empty()) {
          const Arg& first = ix->Args.front();
          if (first.Missing || !first.Value) {
            // This flag tells an index left blank apart from no index at all. evalIndex fails on
            // the first and returns the indexed value unchanged for the second, although n->b is
            // null in both.
            n->missingIndex = true;
          } else {
            QM_TRY_ASSIGN(n->b, lowerExpr(first.Value.get()));
          }
        }
        return n;
      }
      case ExprKind::Function: return function(e->As<FunctionExpr>());
      case ExprKind::Operation: {
        const auto* op = e->As<OperationExpr>();
        Node* n = p_.newNode(NK::Operation);
        n->operation = op;
        for (const ExprPtr& operand : op->Operands) {
          QM_TRY_ASSIGN(const Node* c, lowerExpr(operand.get()));
          n->kids.push_back(c);
        }
        return n;
      }
      case ExprKind::Iteration: break;
    }
    return unsupported("expression", e->TypeName());
  }

  Result<const Node*> call(const CallExpr* c) {
    Node* n = p_.newNode(NK::Call);
    const Expr* fun = c->Fun.get();
    std::string resolved;
    bool hasResolved = false;
    // A resolved candidate wins over the name written in the source. The selected position is
    // checked against the candidate list first; if it is out of range, the call is lowered as if
    // nothing had been resolved.
    if (c->Resolution && c->Resolution->Selected) {
      int64_t sel = *c->Resolution->Selected;
      if (sel >= 0 && static_cast<size_t>(sel) < c->Resolution->Candidates.size()) {
        const SemanticCallCandidate& cand = c->Resolution->Candidates[static_cast<size_t>(sel)];
        resolved = cand.Declaration.empty() ? cand.Name : cand.Declaration;
        hasResolved = true;
      }
    }
    // A call node gets either a callee, looked up by name, or an expression in n->a that computes
    // the function. evalCall tests callee first and needs n->a only when it is null.
    if (hasResolved) {
      n->callee = p_.callee(resolved);
    } else if (fun != nullptr && fun->kind() == ExprKind::Ident) {
      n->callee = p_.callee(fun->As<IdentExpr>()->Name);
    } else {
      QM_TRY_ASSIGN(n->a, lowerExpr(fun));
    }
    // The four vectors run in parallel, one entry per written argument, and must stay the same
    // length. For f(1, , k = 2) kids holds a node, null and a node, argMissing holds 0, 1, 0, and
    // argNames holds kNoSym, kNoSym and the symbol of k.
    for (const Arg& arg : c->Args) {
      if (arg.Missing || !arg.Value) {
        n->kids.push_back(nullptr);
        n->argMissing.push_back(1);
      } else {
        QM_TRY_ASSIGN(const Node* v, lowerExpr(arg.Value.get()));
        n->kids.push_back(v);
        n->argMissing.push_back(0);
      }
      n->argNames.push_back(arg.Name.empty() ? kNoSym : p_.intern(arg.Name));
      n->argNameTexts.push_back(arg.Name);
    }
    return n;
  }

  Result<const Node*> function(const FunctionExpr* f) {
    Node* n = p_.newNode(NK::Func);
    FunctionInfo* fn = p_.newFunction();
    // This and the type and operation pointers set elsewhere in the lowerer refer to the parsed
    // tree without owning it.
    fn->source = f;
    fn->exact = f->Binding == "exact_v1";
    fn->definitionDefaults = f->DefaultEvaluation == "definition";
    for (const Param& param : f->Params) {
      ParamInfo info;
      info.sym = p_.intern(param.Name);
      info.name = param.Name;
      info.mode = param.Mode;
      info.type = param.Type.get();
      if (param.Default) {
        QM_TRY_ASSIGN(info.def, lowerExpr(param.Default.get()));
      }
      fn->params.push_back(std::move(info));
    }
    if (f->Body) {
      QM_TRY_ASSIGN(fn->body, lowerStmt(f->Body.get()));
    } else {
      // An absent body becomes an empty block, so fn->body is never null and such a function
      // yields an empty value.
      fn->body = p_.newNode(NK::Block);
    }
    n->fn = fn;
    return n;
  }

  Program& p_;
  int depth_ = 0;
};

}  // namespace

// The program keeps plain pointers into the parsed tree, so the tree behind block must live at
// least as long as the returned program.
Result<std::shared_ptr<Program>> Lower(const BlockStmt& block) {
  auto program = std::make_shared<Program>();
  Lowerer lowerer(*program);
  QM_TRY_ASSIGN(program->root, lowerer.lowerStmt(&block));
  return program;
}

// ---- the interpreter ----

runState::runState(std::shared_ptr<Program> program, RunOptions options)
    : program_(std::move(program)), options_(options), rng_(1) {
  // The baseline is read before the global scope is created, so that scope counts towards this run
  // while anything allocated earlier does not. The random generator starts from a fixed seed of 1.
  memoryBase_ = LiveBytes();
  bindCount_.assign(program_->symbolCount(), 0);
  // The global scope is dense, with one slot for each symbol of the program, so its variables are
  // found by index. Scopes for calls use the small form with a linear search.
  global_ = newEnv(nullptr, true);
}

runState::~runState() {
  // Closures and scopes may refer to each other in cycles: empty every scope
  // still alive, then let go of them.
  std::vector<runEnv*> live;
  // The extra reference keeps each scope alive while others are emptied. Without it, dropping one
  // scope's closures could delete a scope that is still waiting in this list.
  for (runEnv* e = liveEnvs_; e != nullptr; e = e->nextLive) {
    Retain(e);
    live.push_back(e);
  }
  for (runEnv* e : live) {
    // With the owner cleared, the later destruction neither unlinks the scope nor touches the
    // counters of a state that is going away.
    e->owner = nullptr;
    std::vector<Value> drop;
    // The values are moved to a local first, so that the scope is already empty when their
    // destructors run and release closures, which may lead back to this same scope.
    drop.swap(e->slots);
    std::vector<Value> dropSmall;
    dropSmall.swap(e->values);
    e->bound.clear();
    e->names.clear();
  }
  liveEnvs_ = nullptr;
  Release(global_);
  // The cycles are broken by now, so dropping these last references lets the scopes be destroyed
  // in any order.
  for (runEnv* e : live) Release(e);
}

runEnv* runState::newEnv(runEnv* parent, bool dense) {
  auto* e = new runEnv();
  ChargeBytes(static_cast<int64_t>(sizeof(runEnv)));
  e->owner = this;
  e->parent = parent;
  if (parent) Retain(parent);
  // In a dense scope slots and bound are indexed by symbol. In a small one names and values grow
  // together, entry for entry.
  if (dense) {
    e->dense = true;
    e->slots.resize(program_->symbolCount());
    e->bound.assign(program_->symbolCount(), 0);
  }
  // New scopes go to the front of the doubly linked list, which lets unlinkEnv remove any of them
  // without a search.
  e->nextLive = liveEnvs_;
  if (liveEnvs_) liveEnvs_->prevLive = e;
  liveEnvs_ = e;
  return e;
}

void runState::unlinkEnv(runEnv* e) {
  if (e->prevLive) {
    e->prevLive->nextLive = e->nextLive;
  } else if (liveEnvs_ == e) {
    liveEnvs_ = e->nextLive;
  }
  if (e->nextLive) e->nextLive->prevLive = e->prevLive;
  e->prevLive = e->nextLive = nullptr;
}

// bindCount_[sym] is the number of live scopes that bind the symbol. It goes up only on the first
// binding in a scope, never on a later assignment, because DestroyRuntimeObject takes it down once
// per bound symbol.
void runState::setSlow(runEnv* env, Sym sym, Value value) {
  if (env->dense) {
    if (!env->bound[sym]) {
      env->bound[sym] = 1;
      ++bindCount_[sym];
    }
    env->slots[sym] = std::move(value);
    return;
  }
  for (size_t i = 0; i < env->names.size(); ++i) {
    if (env->names[i] == sym) {
      env->values[i] = std::move(value);
      return;
    }
  }
  env->names.push_back(sym);
  env->values.push_back(std::move(value));
  ++bindCount_[sym];
}

bool runState::failSteps() {
  return fail(Errorf("embedded R runtime stopped after %d evaluation steps", limits().steps));
}

bool runState::failMemory() {
  // The shift turns bytes into MiB, so 268435456 bytes are shown as 256.
  return fail(Errorf("embedded R runtime: memory limit of %d MiB exceeded", limits().memoryBytes >> 20));
}

bool runState::failTime() {
  return fail(Errorf("embedded R runtime stopped after %d seconds", options_.stopSeconds));
}

bool runState::failUnbound(const Node* n) { return fail(Errorf("object %q not found", n->text)); }

bool runState::failTooLongText() {
  return fail(Errorf("embedded R runtime: text longer than %d bytes", static_cast<int64_t>(limits().textBytes)));
}

bool runState::failTooMuchText() {
  return fail(Errorf("embedded R runtime: texts of one operation together longer than %d bytes",
                     static_cast<int64_t>(limits().textBytes)));
}

bool runState::failTooLong(double) {
  return fail(Errorf("result would be too long a vector (limit %d elements)", limits().listLength));
}

bool runState::checkLength(double count) {
  // The test is written as a negated <= so that a NaN count fails too; a plain > would let it
  // through.
  if (!(count <= static_cast<double>(limits().listLength))) return failTooLong(count);
  return true;
}

bool runState::appendOut(std::string_view text) {
  // The size is tested before anything is added, so a text that does not fit is refused whole and
  // earlier output stays as it was.
  if (out_.size() + text.size() > limits().outputBytes) {
    return fail(Errorf("embedded R runtime: output longer than %d bytes", static_cast<int64_t>(limits().outputBytes)));
  }
  out_.append(text);
  return true;
}

bool runState::text(const Value& v, std::string& out) {
  out.clear();
  // A string is copied as it stands, without a length test. Other values are rendered piece by
  // piece under the text limit. The buffer is cleared first, so callers may reuse it.
  if (v.isString()) {
    out = v.str();
    return true;
  }
  if (!AppendText(v, out, limits().textBytes)) return failTooLongText();
  return true;
}

// A return at top level ends the program normally and the final value is discarded. A break or
// next that reaches this point had no loop around it, so it becomes an error.
Error runState::runProgram() {
  Value result;
  runSignal s = stmt(program_->root, global_, result);
  if (s == runSignal::runError) return err_;
  if (s == runSignal::runBreak || s == runSignal::runNext) return Error::New("loop control used outside loop");
  return {};
}

namespace {

// Arguments of one call, on the machine stack when there are few.
class ArgBuffer {
 public:
  // Up to 6 arguments stay in the inline array; a seventh moves all of them to the heap vector.
  // Neither store is resized afterwards, so the pointer from data() holds for the life of the
  // buffer.
  explicit ArgBuffer(size_t n) : n_(n) {
    if (n > kInline) heap_.resize(n);
  }
  Value* data() { return n_ > kInline ? heap_.data() : inline_; }
  size_t size() const { return n_; }

 private:
  static constexpr size_t kInline = 6;
  size_t n_;
  Value inline_[kInline];
  std::vector<Value> heap_;
};

// A false return means "not decided here", not "false": out is then untouched and the caller must
// use runTruth. NaN needs its own test because NaN != 0 is true, yet it counts as false here.
inline bool quickTruth(const Value& v, bool* out) {
  if (v.isLogical()) {
    *out = v.logical();
    return true;
  }
  if (v.isNumber()) {
    *out = v.num() != 0 && !std::isnan(v.num());
    return true;
  }
  return false;
}

}  // namespace

runSignal runState::stmt(const Node* n, runEnv* env, Value& out) {
  if (++depth_ > limits().evalDepth) {
    // The guard below does not exist yet on this path, so the increment is undone by hand. The
    // counter is shared with exprDeep, which makes the limit cover statements and expressions
    // together.
    --depth_;
    fail(Errorf("evaluation nested too deeply: more than %d nested evaluations (infinite recursion?)",
                limits().evalDepth));
    return runSignal::runError;
  }
  struct Depth {
    int& d;
    ~Depth() { --d; }
  } guard{depth_};

  switch (n->k) {
    case NK::Block: {
      // A block takes the value of its last statement, and an empty block keeps this empty value.
      // Any signal other than normal leaves at once, which is how break, next and return pass
      // through nested blocks.
      out = Value();
      for (const Node* s : n->kids) {
        if (!tick()) return runSignal::runError;
        runSignal sig = stmt(s, env, out);
        if (sig != runSignal::runNormal) return sig;
      }
      return runSignal::runNormal;
    }
    case NK::Assign: {
      // The value is bound before it is moved to out. In the other order the variable would
      // receive what the move left behind.
      Value v;
      if (!evalAssigned(n->a, env, v)) return runSignal::runError;
      set(env, n->sym, v);
      out = std::move(v);
      return runSignal::runNormal;
    }
    case NK::ExprS:
      return expr(n->a, env, out) ? runSignal::runNormal : runSignal::runError;
    case NK::If: {
      Value c;
      if (!expr(n->a, env, c)) return runSignal::runError;
      bool truth;
      if (!quickTruth(c, &truth)) {
        Result<bool> t = runTruth(c);
        if (!t.ok()) {
          fail(t.error());
          return runSignal::runError;
        }
        truth = *t;
      }
      if (truth) return stmt(n->b, env, out);
      if (n->c) return stmt(n->c, env, out);
      out = Value();
      return runSignal::runNormal;
    }
    case NK::While: {
      out = Value();
      for (;;) {
        // A step is counted on each pass, even when the body is empty, so an endless loop cannot
        // escape the step limit.
        if (!tick()) return runSignal::runError;
        Value c;
        if (!expr(n->a, env, c)) return runSignal::runError;
        bool truth;
        if (!quickTruth(c, &truth)) {
          Result<bool> t = runTruth(c);
          if (!t.ok()) {
            fail(t.error());
            return runSignal::runError;
          }
          truth = *t;
        }
        if (!truth) return runSignal::runNormal;
        runSignal sig = stmt(n->b, env, out);
        // Next is not tested for: it falls through to the following pass like a normal end. A
        // break ends the loop normally with an empty value, while errors and returns go on to the
        // caller.
        if (sig == runSignal::runError || sig == runSignal::runReturn) return sig;
        if (sig == runSignal::runBreak) {
          out = Value();
          return runSignal::runNormal;
        }
      }
    }
    case NK::For: {
      Value seq;
      if (!expr(n->a, env, seq)) return runSignal::runError;
      out = Value();
      // The count is fixed here and seq is a local value, so a body that assigns to the variable
      // it loops over does not change the number of passes.
      size_t count = ElementCount(seq);
      for (size_t i = 0; i < count; ++i) {
        if (seq.isList()) {
          const ListObj& l = seq.list();
          // Once the loop variable is bound in a dense scope its slot can be overwritten directly,
          // as the binding counters do not change. The first pass may find it unbound and then
          // goes through set.
          if (l.packed && env->dense && env->bound[n->sym]) {
            env->slots[n->sym] = Value::Number(l.nums[i]);
          } else {
            set(env, n->sym, l.packed ? Value::Number(l.nums[i]) : l.items[i]);
          }
        } else {
          set(env, n->sym, seq);
        }
        if (n->b->k == NK::Assign) {
          // The common unbraced body `name <- value`, without a dispatch level.
          Value v;
          // This mirrors the Assign case of stmt, but leaves out its entry in the depth count. It
          // ends with its own memory check because continue skips the one at the end of the loop.
          if (!evalAssigned(n->b->a, env, v)) return runSignal::runError;
          set(env, n->b->sym, v);
          out = std::move(v);
          if (!checkMemory()) return runSignal::runError;
          continue;
        }
        runSignal sig = stmt(n->b, env, out);
        if (sig == runSignal::runError || sig == runSignal::runReturn) return sig;
        if (sig == runSignal::runBreak) {
          out = Value();
          return runSignal::runNormal;
        }
        if (!checkMemory()) return runSignal::runError;
      }
      return runSignal::runNormal;
    }
    case NK::Repeat: {
      // Only a break, a return or an error ends this loop. Counting a step on each pass stops one
      // that never breaks.
      for (;;) {
        if (!tick()) return runSignal::runError;
        runSignal sig = stmt(n->b, env, out);
        if (sig == runSignal::runError || sig == runSignal::runReturn) return sig;
        if (sig == runSignal::runBreak) {
          out = Value();
          return runSignal::runNormal;
        }
      }
    }
    case NK::Break:
      out = Value();
      return runSignal::runBreak;
    case NK::Next:
      out = Value();
      return runSignal::runNext;
    case NK::Return:
      if (n->a == nullptr) {
        out = Value();
        return runSignal::runReturn;
      }
      return expr(n->a, env, out) ? runSignal::runReturn : runSignal::runError;
    case NK::Unsupported:
      failText(n->text);
      return runSignal::runError;
    default:
      // Lowering never puts another expression node where a statement belongs.
      fail(Error::New("embedded runtime: unsupported statement"));
      return runSignal::runError;
  }
}

bool runState::exprDeep(const Node* n, runEnv* env, Value& out) {
  // Evaluation recurses on the machine stack, so this bound turns runaway recursion in a script
  // into an ordinary error before the stack runs out.
  if (++depth_ > limits().evalDepth) {
    --depth_;
    return fail(Errorf("evaluation nested too deeply: more than %d nested evaluations (infinite recursion?)",
                       limits().evalDepth));
  }
  struct Depth {
    int& d;
    ~Depth() { --d; }
  } guard{depth_};

  switch (n->k) {
    case NK::Const:
      out = n->constant;
      return true;
    case NK::Var: {
      const Value* v = get(env, n->sym);
      if (v == nullptr) return fail(Errorf("object %q not found", n->text));
      out = *v;
      return true;
    }
    case NK::Neg: {
      Value x;
      if (!expr(n->a, env, x)) return false;
      if (x.isNumber()) {
        out = Value::Number(-x.num());
      } else if (x.isList() && x.list().packed) {
        const ListObj& l = x.list();
        double* d;
        out = NewNumberList(l.size(), &d);
        for (size_t i = 0; i < l.size(); ++i) d[i] = -l.nums[i];
      } else {
        out = runMap(x, [](const Value& e) { return Value::Number(-runNumber(e)); });
      }
      return true;
    }
    case NK::Pos: {
      Value x;
      if (!expr(n->a, env, x)) return false;
      out = runMap(x, [](const Value& e) { return Value::Number(runNumber(e)); });
      return true;
    }
    case NK::Not: {
      Value x;
      if (!expr(n->a, env, x)) return false;
      out = runMap(x, [](const Value& e) { return Value::Logical(!TruthOrFalse(e)); });
      return true;
    }
    // The tilde has no effect of its own: the result is the operand's value.
    case NK::Tilde:
      return expr(n->a, env, out);
    case NK::Bin:
      return evalBinary(n, env, out);
    case NK::Call:
      return evalCall(n, env, out);
    case NK::Index:
      return evalIndex(n, env, out);
    case NK::Func:
      return evalFunction(n, env, out);
    case NK::Operation:
      return evalOperation(n, env, out);
    case NK::Unsupported:
    case NK::BadLiteral:
      return failText(n->text);
    default:
      return failText("embedded runtime: unsupported expression");
  }
}

// Variables and constants are returned by pointer to where they live, which saves a copy; tmp is
// filled only for other expressions. A pointer to a variable is good only until some code assigns
// in that scope. Null means that the failure has already been recorded.
const Value* runState::operand(const Node* n, runEnv* env, Value& tmp) {
  if (n->k == NK::Var) {
    const Value* v = get(env, n->sym);
    if (v == nullptr) failUnbound(n);
    return v;
  }
  if (n->k == NK::Const) return &n->constant;
  return exprDeep(n, env, tmp) ? &tmp : nullptr;
}

bool runState::evalBinary(const Node* n, runEnv* env, Value& out) {
  Value lt, rt;
  const Value* lp = operand(n->a, env, lt);
  if (lp == nullptr) return false;
  // The right operand may run arbitrary code: keep the left value first.
  if (lp != &lt && n->b->k != NK::Var && n->b->k != NK::Const) {
    lt = *lp;
    lp = &lt;
  }
  const Value& l = *lp;
  // Only a logical left side can skip the right one. For FALSE && f() the function is not called,
  // but for 0 && f() it is, because 0 is a number; elementOp then combines both truths.
  if (l.isLogical()) {
    if (n->op == BinOp::AndAnd && !l.logical()) {
      out = Value::Logical(false);
      return true;
    }
    if (n->op == BinOp::OrOr && l.logical()) {
      out = Value::Logical(true);
      return true;
    }
  }
  const Value* rp = operand(n->b, env, rt);
  if (rp == nullptr) return false;
  const Value& r = *rp;
  // Two plain numbers take the short way for common operators. Equality is not among them, because
  // elementOp compares the texts of its operands and both routes would have to agree.
  if (l.isNumber() && r.isNumber()) {
    double x = l.num(), y = r.num();
    switch (n->op) {
      case BinOp::Add: out = Value::Number(x + y); return true;
      case BinOp::Sub: out = Value::Number(x - y); return true;
      case BinOp::Mul: out = Value::Number(x * y); return true;
      case BinOp::Div: out = Value::Number(x / y); return true;
      case BinOp::Lt: out = Value::Logical(x < y); return true;
      case BinOp::Gt: out = Value::Logical(x > y); return true;
      case BinOp::Le: out = Value::Logical(x <= y); return true;
      case BinOp::Ge: out = Value::Logical(x >= y); return true;
      default: break;
    }
  }
  return runBinary(n->op, n->text, l, r, out);
}

bool runState::evalIndex(const Node* n, runEnv* env, Value& out) {
  Value x;
  // The indexed value is computed before the index is looked at, so its errors come first, even
  // when the index is blank.
  if (!expr(n->a, env, x)) return false;
  if (n->missingIndex) return failText("embedded runtime: unsupported expression <nil>");
  if (n->b == nullptr) {
    out = std::move(x);
    return true;
  }
  Value idx;
  if (!expr(n->b, env, idx)) return false;
  out = runSubset(x, idx, n->dbl);
  return true;
}

bool runState::evalFunction(const Node* n, runEnv* env, Value& out) {
  auto* c = new runFunction();
  c->fn = n->fn;
  c->env = env;
  // The closure keeps its defining scope alive. If it is then stored in that same scope the two
  // refer to each other, a cycle that the destructor of the state has to break.
  Retain(env);
  c->defaults.resize(n->fn->params.size());
  ChargeBytes(static_cast<int64_t>(sizeof(runFunction) + c->defaults.capacity() * sizeof(Value)));
  // From here the local value owns the object, so a default that fails below frees it, and the
  // bytes charged just above are given back.
  Value closure = Value::Adopt(VKind::Closure, c);
  // These defaults are computed once, in the defining scope, when the function is created. For
  // functions that are not exact, callFunction evaluates a default at each call that needs it.
  if (n->fn->exact && n->fn->definitionDefaults) {
    for (size_t i = 0; i < n->fn->params.size(); ++i) {
      const ParamInfo& p = n->fn->params[i];
      if (p.def == nullptr) continue;
      if (!expr(p.def, env, c->defaults[i])) return false;
    }
  }
  out = std::move(closure);
  return true;
}

bool runState::evalCall(const Node* n, runEnv* env, Value& out) {
  if (options_.exactCalls) return exactCall(n, env, out);
  const size_t count = n->kids.size();
  ArgBuffer args(count);
  Value* a = args.data();
  // Arguments are evaluated from left to right before the function is looked up, so their effects
  // and errors come before any error about the function itself.
  for (size_t i = 0; i < count; ++i) {
    if (n->kids[i] == nullptr) continue;  // a missing argument is NULL
    if (!expr(n->kids[i], env, a[i])) return false;
  }
  if (n->callee != nullptr) {
    const Value* bound = get(env, n->callee->sym);
    // A closure bound to the name hides the primitive, but any other value does not: after c <- 3
    // the call c(1, 2) still goes to the callee c.
    if (bound != nullptr && bound->isClosure()) {
      // The value is copied because bound points into a scope, and the call may assign to that
      // very name while the closure is running.
      Value fn = *bound;
      return callFunction(fn, a, n->argNames.data(), n->argNameTexts.data(), count, out);
    }
    if (!primitive(*n->callee, a, count, out)) return false;
    return checkMemory();
  }
  Value fn;
  if (!expr(n->a, env, fn)) return false;
  if (!fn.isClosure()) return failText("attempt to call non-function");
  return callFunction(fn, a, n->argNames.data(), n->argNameTexts.data(), count, out);
}

// Each parameter looks first for an unused argument with its name, then for an unused unnamed
// argument at its own index, then for its default; failing these it is bound to an empty value.
// For parameters a, b and the call f(1, b = 2), a takes argument 0 by position and b takes
// argument 1 by name. Exact functions follow their own route.
bool runState::callFunction(const Value& closure, const Value* args, const Sym* names, const std::string* nameTexts,
                            size_t n, Value& out) {
  const auto* c = static_cast<const runFunction*>(closure.obj());
  const FunctionInfo* fn = c->fn;
  if (fn->exact) return callExactFunction(closure, args, nameTexts, n, out);
  // The parent is the scope where the closure was made, not that of the caller, so free names
  // resolve where the function was written.
  runEnv* local = newEnv(c->env, false);
  EnvRef hold(local);
  const size_t np = fn->params.size();
  local->names.reserve(np);
  local->values.reserve(np);
  // One flag per argument stops it from being given to two parameters. Calls with more than 16
  // arguments keep their flags on the heap.
  uint8_t usedInline[16] = {};
  std::vector<uint8_t> usedHeap;
  uint8_t* used = usedInline;
  if (n > 16) {
    usedHeap.assign(n, 0);
    used = usedHeap.data();
  }
  for (size_t i = 0; i < np; ++i) {
    const ParamInfo& p = fn->params[i];
    Value v;
    bool taken = false;
    for (size_t j = 0; j < n; ++j) {
      if (!used[j] && names[j] == p.sym) {
        used[j] = 1;
        v = args[j];
        taken = true;
        break;
      }
    }
    if (!taken && i < n && !used[i] && names[i] == kNoSym) {
      used[i] = 1;
      v = args[i];
      taken = true;
    }
    if (!taken && p.def != nullptr) {
      // The default runs in the new scope, where only earlier parameters are bound so far. With
      // function(x, y = x * 2) and the argument 5, x is already 5 and y becomes 10.
      if (!expr(p.def, local, v)) return false;
    }
    if (!bindParameter(local, p, std::move(v))) return false;
  }
  return runBody(fn, local, out);
}

bool runState::checkParameterType(const ParamInfo& p, const Value& value) {
  // The type is dereferenced without a test, so this may be called only for a parameter that
  // declares one.
  Error e = CheckTypedValue(value, *p.type);
  if (e) return fail(Errorf("parameter %s: %w", p.name, e));
  return true;
}

// ---- binary operators ----

namespace {

bool elementOp(runState& st, BinOp op, const std::string& opText, const Value& x, const Value& y, Value& out) {
  switch (op) {
    case BinOp::Eq:
    case BinOp::Ne: {
      // Values are compared as texts. The flag must be read before the result, which means nothing
      // when a text passed the limit.
      bool tooLong = false;
      bool eq = TextEqual(x, y, st.limits().textBytes, &tooLong);
      if (tooLong) return st.failTooLongText();
      out = Value::Logical(op == BinOp::Eq ? eq : !eq);
      return true;
    }
    case BinOp::And:
    // Both operands have been evaluated by now, so the single and double forms give the same
    // result here. Skipping the right side happens earlier, in evalBinary.
    case BinOp::AndAnd:
      out = Value::Logical(TruthOrFalse(x) && TruthOrFalse(y));
      return true;
    case BinOp::Or:
    case BinOp::OrOr:
      out = Value::Logical(TruthOrFalse(x) || TruthOrFalse(y));
      return true;
    case BinOp::NsJoin: {
      std::string a, b;
      if (!st.text(x, a) || !st.text(y, b)) return false;
      // The 2 stands for the "::" between the parts. Each part may fit alone while the joined text
      // does not, and the test comes before the text is built.
      if (a.size() + b.size() + 2 > st.limits().textBytes) return st.failTooLongText();
      out = Value::String(a + "::" + b);
      return true;
    }
    case BinOp::Dollar:
    case BinOp::At:
      return st.fail(Errorf("%s access requires structured object", opText));
    case BinOp::Other:
    // runBinary handles these two operators itself and returns, so an operator that arrives here
    // is in practice Other.
    case BinOp::In:
    case BinOp::Colon:
      return st.fail(Errorf("unsupported operator %q", opText));
    default:
      break;
  }
  double a = runNumber(x), b = runNumber(y);
  switch (op) {
    case BinOp::Add: out = Value::Number(a + b); break;
    case BinOp::Sub: out = Value::Number(a - b); break;
    case BinOp::Mul: out = Value::Number(a * b); break;
    case BinOp::Div: out = Value::Number(a / b); break;
    case BinOp::Pow: out = Value::Number(std::pow(a, b)); break;
    case BinOp::Lt: out = Value::Logical(a < b); break;
    case BinOp::Gt: out = Value::Logical(a > b); break;
    case BinOp::Le: out = Value::Logical(a <= b); break;
    case BinOp::Ge: out = Value::Logical(a >= b); break;
    // Rounding down gives the remainder the sign of the divisor: for -5 %% 3, floor(-5 / 3) is -2
    // and -5 + 6 is 1, while 5 %% -3 gives -1. A zero divisor gives NA.
    case BinOp::Mod: out = Value::Number(b == 0 ? NA() : a - std::floor(a / b) * b); break;
    case BinOp::IntDiv: out = Value::Number(std::floor(a / b)); break;
    default: return st.fail(Errorf("unsupported operator %q", opText));
  }
  return true;
}

// Arithmetic on two numbers; false for operators that are not arithmetic.
inline bool numericOp(BinOp op, double a, double b, double* r) {
  // These formulas must match those in elementOp. Otherwise the same operator would give different
  // numbers for packed and unpacked lists.
  switch (op) {
    case BinOp::Add: *r = a + b; return true;
    case BinOp::Sub: *r = a - b; return true;
    case BinOp::Mul: *r = a * b; return true;
    case BinOp::Div: *r = a / b; return true;
    case BinOp::Pow: *r = std::pow(a, b); return true;
    case BinOp::Mod: *r = b == 0 ? NA() : a - std::floor(a / b) * b; return true;
    case BinOp::IntDiv: *r = std::floor(a / b); return true;
    default: return false;
  }
}

template <class F>
void numericLoop(const double* a, size_t la, const double* b, size_t lb, double* out, size_t n, F f) {
  // The shorter operand is repeated: with lengths 4 and 2 the second is read at 0, 1, 0, 1. Equal
  // lengths and a single number on one side have their own loops, which avoid the modulo. Neither
  // length may be 0 when the last loop runs, which runBinary ensures.
  if (la == n && lb == n) {
    for (size_t i = 0; i < n; ++i) out[i] = f(a[i], b[i]);
  } else if (lb == 1 && la == n) {
    double y = b[0];
    for (size_t i = 0; i < n; ++i) out[i] = f(a[i], y);
  } else if (la == 1 && lb == n) {
    double x = a[0];
    for (size_t i = 0; i < n; ++i) out[i] = f(x, b[i]);
  } else {
    for (size_t i = 0; i < n; ++i) out[i] = f(a[i % la], b[i % lb]);
  }
}

// Vectorised arithmetic over packed operands.
bool packedArithmetic(BinOp op, const double* a, size_t la, const double* b, size_t lb, Value& out) {
  // False means that the operator is not arithmetic; out is then untouched and runBinary goes on
  // to its loop over elements.
  size_t n = std::max(la, lb);
  double* d;
  switch (op) {
    case BinOp::Add:
      out = NewNumberList(n, &d);
      numericLoop(a, la, b, lb, d, n, [](double x, double y) { return x + y; });
      return true;
    case BinOp::Sub:
      out = NewNumberList(n, &d);
      numericLoop(a, la, b, lb, d, n, [](double x, double y) { return x - y; });
      return true;
    case BinOp::Mul:
      out = NewNumberList(n, &d);
      numericLoop(a, la, b, lb, d, n, [](double x, double y) { return x * y; });
      return true;
    case BinOp::Div:
      out = NewNumberList(n, &d);
      numericLoop(a, la, b, lb, d, n, [](double x, double y) { return x / y; });
      return true;
    case BinOp::Pow:
    case BinOp::Mod:
    case BinOp::IntDiv:
      out = NewNumberList(n, &d);
      // These operators are chosen again for each element, through numericOp. It accepts all
      // three, so r is set on every call.
      numericLoop(a, la, b, lb, d, n, [op](double x, double y) {
        double r = 0;
        numericOp(op, x, y, &r);
        return r;
      });
      return true;
    default:
      return false;
  }
}

}  // namespace

bool runState::runBinary(BinOp op, const std::string& opText, const Value& a, const Value& b, Value& out) {
  // Membership and ranges treat their operands as wholes, so they come before the rules on empty
  // operands and on repeating the shorter one.
  if (op == BinOp::In) {
    std::vector<std::string> table;
    size_t total = 0;
    size_t nb = ElementCount(b);
    table.reserve(nb);
    for (size_t i = 0; i < nb; ++i) {
      std::string t;
      if (!text(ElementAt(b, i), t)) return false;
      total += t.size();
      // The limit applies to the sum of the texts, as many short elements could together use far
      // more memory than one long text.
      if (total > limits().textBytes) return failTooMuchText();
      table.push_back(std::move(t));
    }
    // Sorting once lets each element on the left be found by binary search instead of a scan of
    // the whole table.
    std::sort(table.begin(), table.end());
    bool ok = true;
    out = runMap(a, [&](const Value& e) {
      std::string t;
      // The mapping goes on after a failed conversion, so the flag makes the remaining elements
      // return at once. The list built that way is given up, since false is returned to the
      // caller.
      if (!ok || !text(e, t)) {
        ok = false;
        return Value::Logical(false);
      }
      return Value::Logical(std::binary_search(table.begin(), table.end(), t));
    });
    return ok;
  }
  if (op == BinOp::Colon) {
    double fa = runNumber(a), fb = runNumber(b);
    if (std::isnan(fa) || std::isnan(fb)) return failText("NA/NaN argument");
    // Infinities must leave before the subtraction, because the difference of two equal ones is
    // NaN.
    if (std::isinf(fa) || std::isinf(fb)) return failTooLong(HUGE_VAL);
    double from = std::trunc(fa), to = std::trunc(fb);
    // Both ends are cut towards zero and both are included: 2.7:5 runs from 2 to 5 and has 4
    // elements, and 5:3 has |3 - 5| + 1 = 3, counting down. The length is checked while still a
    // double, before the cast and the allocation.
    double count = std::fabs(to - from) + 1;
    if (!checkLength(count)) return false;
    size_t n = static_cast<size_t>(count);
    double* d;
    out = NewNumberList(n, &d);
    double step = to >= from ? 1 : -1;
    for (size_t i = 0; i < n; ++i) d[i] = from + step * static_cast<double>(i);
    return true;
  }
  const size_t la = ElementCount(a), lb = ElementCount(b);
  // An empty operand makes the whole result empty. It also keeps zero out of the modulo operations
  // below.
  if (la == 0 || lb == 0) {
    out = EmptyList();
    return true;
  }
  // Two single values give a single value, not a list of one.
  if (!a.isList() && !b.isList()) return elementOp(*this, op, opText, a, b, out);
  const size_t n = std::max(la, lb);
  // Packed fast path.
  const bool pa = a.isNumber() || (a.isList() && a.list().packed);
  const bool pb = b.isNumber() || (b.isList() && b.list().packed);
  if (pa && pb) {
    // A lone number is held in a local and passed by address, so the loops see it as an array of
    // length 1.
    double sa = a.isNumber() ? a.num() : 0, sb = b.isNumber() ? b.num() : 0;
    const double* da = a.isNumber() ? &sa : a.list().nums;
    const double* db = b.isNumber() ? &sb : b.list().nums;
    // A comparison or logical operator is refused here even on packed operands and carries on
    // below, element by element.
    if (packedArithmetic(op, da, la, db, lb, out)) return true;
  }
  ListBuilder builder;
  builder.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    Value e;
    if (!elementOp(*this, op, opText, ElementAt(a, i % la), ElementAt(b, i % lb), e)) return false;
    builder.push(std::move(e));
    // Elements may be new texts ("::"): keep the budget within one operation.
    if (!checkMemory()) return false;
  }
  out = builder.finish();
  return true;
}

// Positions count from 1 and those outside the value are dropped without an error. For three
// elements and the indexes 0, 2, 7 only the second is picked.
Value runSubset(const Value& v, const Value& idx, bool dbl) {
  const size_t nv = ElementCount(v);
  auto pick = [&](const Value& i, size_t* pos) {
    int64_t k = Truncate(runNumber(i));
    // The test for k < 1 comes first, so a negative number is never cast to unsigned, where it
    // would look huge. A NaN index also ends here, as Truncate makes it the minimum.
    if (k < 1 || static_cast<uint64_t>(k) > nv) return false;
    *pos = static_cast<size_t>(k - 1);
    return true;
  };
  if (!idx.isList()) {
    size_t pos;
    // A single index that matches nothing gives an empty list in both forms, even where dbl would
    // otherwise return the bare element.
    if (!pick(idx, &pos)) return EmptyList();
    Value el = ElementAt(v, pos);
    if (dbl) return el;
    std::vector<Value> one;
    one.push_back(std::move(el));
    return MakeList(std::move(one));
  }
  const ListObj& il = idx.list();
  ListBuilder b;
  for (size_t j = 0; j < il.size(); ++j) {
    size_t pos;
    if (!pick(il.at(j), &pos)) continue;
    Value el = ElementAt(v, pos);
    // With dbl a list of indexes does not gather elements: the first one within range decides and
    // the rest are not read.
    if (dbl) return el;
    b.push(std::move(el));
  }
  return b.finish();
}

}  // namespace qm::eval
