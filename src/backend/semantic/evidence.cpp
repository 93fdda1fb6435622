/*
 * Walks a statement tree once and records what is known about each node as rows of sparse
 * matrices: types, effects, syntax, order, scopes, bindings and data links. The walk uses its own
 * task stack instead of recursion; each step numbers a node, notes its facts as coordinates and
 * queues its children, followed by a link task that joins them to the parent. Only when the stack
 * is empty does assemble size the matrices, fill them and resolve identifiers to bindings, because
 * the row, type and scope counts are not final before then.
 */
#include "backend/semantic/evidence.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "backend/semantic/evidence_axes.h"
#include "backend/model/program.h"
#include "backend/model/statement.h"
#include "backend/semantic/typed_operation.h"

namespace qm {

namespace {

using matrixir::NewSparseMatrix;
using matrixir::SparseMatrix;

using Coord = std::pair<int64_t, int64_t>;

// Marks a node with no slot, a slot whose child is missing and the parent of the root scope. Tests
// for it are written as comparisons with zero, so it has to stay negative.
constexpr int64_t kNone = -1;

// The effect of a call by the callee's exact name.
EvidenceEffectAxis callEffect(std::string_view callee) {
  static const std::unordered_map<std::string_view, EvidenceEffectAxis> table = {
      {"cat", EvidenceEffectAxis::IOWrite},
      {"show", EvidenceEffectAxis::IOWrite},
      {"print", EvidenceEffectAxis::IOWrite},
      {"message", EvidenceEffectAxis::IOWrite},
      {"warning", EvidenceEffectAxis::IOWrite},
      {"scan", EvidenceEffectAxis::FilesystemRead},
      {"read.csv", EvidenceEffectAxis::FilesystemRead},
      {"readLines", EvidenceEffectAxis::FilesystemRead},
      {"read.table", EvidenceEffectAxis::FilesystemRead},
      {"write.csv", EvidenceEffectAxis::FilesystemWrite},
      {"writeLines", EvidenceEffectAxis::FilesystemWrite},
      {"write.table", EvidenceEffectAxis::FilesystemWrite},
      {"stop", EvidenceEffectAxis::ExceptionThrow},
      {"panic", EvidenceEffectAxis::ExceptionThrow},
      {"throw", EvidenceEffectAxis::ExceptionThrow},
      {".C", EvidenceEffectAxis::FFI},
      {"ffi", EvidenceEffectAxis::FFI},
      {".Call", EvidenceEffectAxis::FFI},
      {".External", EvidenceEffectAxis::FFI},
      {"time", EvidenceEffectAxis::Time},
      {"Sys.time", EvidenceEffectAxis::Time},
      {"rand", EvidenceEffectAxis::Random},
      {"rnorm", EvidenceEffectAxis::Random},
      {"runif", EvidenceEffectAxis::Random},
      {"random", EvidenceEffectAxis::Random},
      {"sample", EvidenceEffectAxis::Random},
  };
  // The match is on the whole name and is case-sensitive. A name outside the table is not treated
  // as free of effects but gets CallUnknown.
  auto it = table.find(callee);
  return it == table.end() ? EvidenceEffectAxis::CallUnknown : it->second;
}

// The fixed type axis of an identifier that names a constant, if it does.
std::optional<EvidenceTypeAxis> constantAxis(std::string_view name) {
  static const std::unordered_map<std::string_view, EvidenceTypeAxis> table = {
      {"T", EvidenceTypeAxis::Boolean},     {"F", EvidenceTypeAxis::Boolean},
      {"TRUE", EvidenceTypeAxis::Boolean},  {"FALSE", EvidenceTypeAxis::Boolean},
      {"NULL", EvidenceTypeAxis::Null},     {"NA", EvidenceTypeAxis::NA},
      {"NA_real_", EvidenceTypeAxis::NA},   {"NA_integer_", EvidenceTypeAxis::NA},
      {"NA_complex_", EvidenceTypeAxis::NA}, {"NA_character_", EvidenceTypeAxis::NA},
      {"NaN", EvidenceTypeAxis::NaN},
  };
  auto it = table.find(name);
  // An empty result means an ordinary name, which the caller records as a read of unknown type.
  if (it == table.end()) return std::nullopt;
  return it->second;
}

// A child of a node as the walk sees it.
struct Child {
  enum class Kind : uint8_t { Statement, Expression, Parameter };
  Kind kind;
  // Keeping a null entry instead of dropping it preserves the positions of the other children,
  // which link uses to find neighbours.
  const void* node;  // null for a missing child
};

// One parent waiting for its children's ids.
struct PendingLink {
  int64_t parent;
  // Slots are addressed by index, not by pointer, since slots_ can be reallocated while the link
  // is still waiting.
  std::size_t first;  // first slot in Analyzer::slots_
  std::size_t count;
  bool ordered;
};

// One step of the walk.
struct Task {
  enum class Kind : uint8_t { Statement, Expression, Parameter, Link };
  Kind kind;
  // Points into the caller's tree, which must stay alive and unchanged until the walk ends. It is
  // null for a Link task.
  const void* node;
  int64_t scope;
  int64_t defaultScope;  // parameters: the scope of the default expression
  // For a Link task this holds an index into links_ instead of a slot.
  int64_t slot;          // where the node's id goes (kNone: nowhere)
};

// Entry and exit numbers of the scopes in a walk of the scope tree given by
// each scope's parent (-1 for the root, scope 0). The walk keeps its own
// stack, so a nesting of any depth is numbered without recursion.
class ScopeIntervals {
 public:
  // Each scope takes one clock tick on entry and one on exit, so a nested scope's interval lies
  // inside its parent's. Parents {-1, 0, 1, 0} give scope 0 the interval 0 to 7, scope 1 the
  // interval 1 to 4, scope 2 the interval 2 to 3 and scope 3 the interval 5 to 6.
  explicit ScopeIntervals(const std::vector<int64_t>& parents)
      : enter_(parents.size(), 0), exit_(parents.size(), 0) {
    const std::size_t n = parents.size();
    std::vector<std::vector<std::size_t>> children(n);
    for (std::size_t s = 0; s < n; ++s) {
      if (parents[s] >= 0) children[static_cast<std::size_t>(parents[s])].push_back(s);
    }
    int64_t clock = 0;
    std::vector<std::pair<std::size_t, std::size_t>> stack;  // scope, next child
    for (std::size_t root = 0; root < n; ++root) {
      if (parents[root] >= 0) continue;
      enter_[root] = clock++;
      stack.emplace_back(root, 0);
      while (!stack.empty()) {
        auto& [scope, next] = stack.back();
        if (next < children[scope].size()) {
          // The child is read and next is advanced before the push below, because growing the
          // stack can invalidate both references. Neither is used after the push.
          const std::size_t child = children[scope][next++];
          enter_[child] = clock++;
          stack.emplace_back(child, 0);
        } else {
          exit_[scope] = clock++;
          stack.pop_back();
        }
      }
    }
  }

  // Whether `outer` is `inner` or one of the scopes on its chain of parents.
  bool Encloses(int64_t outer, int64_t inner) const {
    // Both ids must be valid scope numbers, as nothing is range-checked. With the intervals 1 to
    // 4, 2 to 3 and 5 to 6 for scopes 1, 2 and 3, scope 1 encloses scope 2 but not scope 3. The
    // comparisons allow equality so that a scope encloses itself.
    const auto o = static_cast<std::size_t>(outer);
    const auto i = static_cast<std::size_t>(inner);
    return enter_[o] <= enter_[i] && exit_[i] <= exit_[o];
  }

 private:
  std::vector<int64_t> enter_, exit_;
};

// Holds the state of a single walk. Facts are gathered as coordinate lists in the members and
// turned into matrices at the end, which also empties nodes_, so an instance is good for one Run.
class Analyzer {
 public:
  explicit Analyzer(std::string_view evaluation) : evaluation_(evaluation) {
    // The fixed names go in first so that they take the leading columns. Types found during the
    // walk are appended after them and do not shift a column already recorded.
    for (const auto& name : kEvidenceTypeAxisNames) addTypeAxis(std::string(name));
  }

  SemanticEvidence Run(const BlockStmt* root) {
    // A null root gives evidence with no node rows, but scope 0 is still listed.
    if (root != nullptr) {
      // The cast to Stmt matters because the pointer is stored as void and read back as a Stmt; it
      // has to go in as the same type it comes out as.
      tasks_.push_back({Task::Kind::Statement, static_cast<const Stmt*>(root), 0, 0, kNone});
      while (!tasks_.empty()) {
        // Taken by value because the step pushes new tasks, and a reference into the vector could
        // dangle after it grows.
        Task task = tasks_.back();
        tasks_.pop_back();
        step(task);
      }
    }
    return assemble();
  }

 private:
  int64_t addTypeAxis(const std::string& name) {
    // emplace leaves an existing entry alone and returns its column, so two nodes with the same
    // type name share one column. typeAxes_ grows only when the index did, which keeps the two in
    // step.
    auto [it, added] = typeAxisIndex_.emplace(name, static_cast<int64_t>(typeAxes_.size()));
    if (added) typeAxes_.push_back(name);
    return it->second;
  }

  int64_t addNode(std::string kind, std::string symbol, int64_t scope, int64_t typeAxis,
                  std::optional<EvidenceEffectAxis> effect) {
    // The id is the node's position in nodes_, and assemble depends on this when it indexes nodes_
    // by id. Each node gets exactly one type cell and at most one effect cell.
    const auto id = static_cast<int64_t>(nodes_.size());
    nodes_.push_back({id, std::move(kind), std::move(symbol), scope});
    types_.emplace_back(id, typeAxis);
    if (effect) effects_.emplace_back(id, Column(*effect));
    return id;
  }

  // Queues the children of `parent` and the link that follows them. The
  // children are pushed last-first so that they are numbered first-first.
  void queueChildren(int64_t parent, const std::vector<Child>& children, bool ordered, int64_t scope) {
    if (children.empty()) return;
    const std::size_t first = slots_.size();
    // All slots start as kNone and are filled when the children are visited. A null child is never
    // queued, so its slot keeps that value.
    slots_.resize(first + children.size(), kNone);
    links_.push_back({parent, first, children.size(), ordered});
    // Pushed before the children and therefore popped after them and all their descendants, by
    // which time each visited child has stored its id.
    tasks_.push_back({Task::Kind::Link, nullptr, 0, 0, static_cast<int64_t>(links_.size() - 1)});
    for (std::size_t i = children.size(); i-- > 0;) {
      const Child& child = children[i];
      if (child.node == nullptr) continue;
      const auto slot = static_cast<int64_t>(first + i);
      switch (child.kind) {
        case Child::Kind::Statement:
          tasks_.push_back({Task::Kind::Statement, child.node, scope, scope, slot});
          break;
        case Child::Kind::Expression:
          tasks_.push_back({Task::Kind::Expression, child.node, scope, scope, slot});
          break;
        case Child::Kind::Parameter:
          break;  // parameters are queued by the function step
      }
    }
  }

  void step(const Task& task) {
    switch (task.kind) {
      case Task::Kind::Statement:
        statement(static_cast<const Stmt*>(task.node), task.scope, task.slot);
        return;
      case Task::Kind::Expression:
        expression(static_cast<const Expr*>(task.node), task.scope, task.slot);
        return;
      case Task::Kind::Parameter:
        parameter(static_cast<const Param*>(task.node), task.scope, task.defaultScope, task.slot);
        return;
      case Task::Kind::Link:
        // Here the slot field selects the pending link, as set when the task was queued.
        link(links_[static_cast<std::size_t>(task.slot)]);
        return;
    }
  }

  // Links the parent to each child that is present and, for ordered parents, each child to the one
  // directly before it. Child ids 1, 5 and 9 give order cells (1, 5) and (5, 9). If the middle
  // slot is empty, the outer two get no order cell between them.
  void link(const PendingLink& pending) {
    for (std::size_t i = 0; i < pending.count; ++i) {
      const int64_t child = slots_[pending.first + i];
      if (child < 0) continue;
      syntax_.emplace_back(pending.parent, child);
      if (pending.ordered && i > 0) {
        const int64_t previous = slots_[pending.first + i - 1];
        if (previous >= 0) order_.emplace_back(previous, child);
      }
    }
  }

  void setSlot(int64_t slot, int64_t id) {
    // The root is queued with kNone, so its id is not stored anywhere.
    if (slot >= 0) slots_[static_cast<std::size_t>(slot)] = id;
  }

  static Child S(const Stmt* s) { return {Child::Kind::Statement, s}; }
  static Child E(const Expr* e) { return {Child::Kind::Expression, e}; }

  // Numbers the statement, then queues its children in source order. A block is the only statement
  // that sets ordered; the parts of an if or a loop get syntax links but no order cells.
  void statement(const Stmt* s, int64_t scope, int64_t slot) {
    const int64_t unknown = Column(EvidenceTypeAxis::Unknown);
    const auto control = EvidenceEffectAxis::Control;
    std::vector<Child> children;
    bool ordered = false;
    int64_t id = kNone;
    switch (s->kind()) {
      case StmtKind::Expr:
        id = addNode("expression", "", scope, unknown, control);
        children = {E(s->As<ExprStmt>()->X.get())};
        break;
      case StmtKind::If: {
        const auto* n = s->As<IfStmt>();
        id = addNode("if", "", scope, unknown, control);
        // An if without an else passes a null third child, which is skipped when the children are
        // queued.
        children = {E(n->Cond.get()), S(n->Then.get()), S(n->Else.get())};
        break;
      }
      case StmtKind::Block: {
        id = addNode("block", "", scope, unknown, control);
        for (const auto& item : s->As<BlockStmt>()->List) children.push_back(S(item.get()));
        ordered = true;
        break;
      }
      case StmtKind::While: {
        const auto* n = s->As<WhileStmt>();
        id = addNode("while", "", scope, unknown, control);
        children = {E(n->Cond.get()), S(n->Body.get())};
        break;
      }
      case StmtKind::For: {
        const auto* n = s->As<ForStmt>();
        id = addNode("for", n->Name, scope, unknown, control);
        children = {E(n->Seq.get()), S(n->Body.get())};
        break;
      }
      case StmtKind::Repeat:
        id = addNode("repeat", "", scope, unknown, control);
        children = {S(s->As<RepeatStmt>()->Body.get())};
        break;
      case StmtKind::Next:
        id = addNode("continue", "", scope, unknown, control);
        break;
      case StmtKind::Break:
        id = addNode("break", "", scope, unknown, control);
        break;
      case StmtKind::Assign: {
        const auto* n = s->As<AssignStmt>();
        // Differs from the other statements in its effect, a local write instead of control. The
        // name stored as the symbol is what later becomes the binding's name.
        id = addNode("assign", n->Name, scope, unknown, EvidenceEffectAxis::LocalWrite);
        children = {E(n->Value.get())};
        break;
      }
      case StmtKind::Return:
        id = addNode("return", "", scope, unknown, control);
        children = {E(s->As<ReturnStmt>()->X.get())};
        break;
    }
    setSlot(slot, id);
    queueChildren(id, children, ordered, scope);
  }

  void expression(const Expr* e, int64_t scope, int64_t slot) {
    const int64_t unknown = Column(EvidenceTypeAxis::Unknown);
    std::vector<Child> children;
    bool ordered = false;
    int64_t id = kNone;
    switch (e->kind()) {
      case ExprKind::Function:
        // Returns early because the function step stores its own slot and queues its own children;
        // falling through would do both again with no id.
        function(e->As<FunctionExpr>(), scope, slot);
        return;
      case ExprKind::Call: {
        const auto* n = e->As<CallExpr>();
        // Only a callee that is a plain identifier has a name to look up. In f(x)(y) the outer
        // call's callee is itself a call, so its symbol is empty and its effect is CallUnknown.
        const auto* callee = n->Fun ? n->Fun->As<IdentExpr>() : nullptr;
        const std::string name = callee != nullptr ? callee->Name : std::string();
        const auto effect = callee != nullptr ? callEffect(name) : EvidenceEffectAxis::CallUnknown;
        id = addNode("call", name, scope, unknown, effect);
        // Either the evaluation setting of the whole walk or the call's own flag is enough to make
        // it eager. A call's flag cannot turn off an eager setting.
        const bool eager = evaluation_ == "eager_left_to_right" || n->Eager;
        callModes_.emplace_back(id, Column(eager ? EvidenceCallMode::EagerLeftToRight : EvidenceCallMode::LazyDemand));
        children.push_back(E(n->Fun.get()));
        for (const auto& arg : n->Args) children.push_back(E(arg.Value.get()));
        // The callee is the first child, so an eager call orders the callee before the first
        // argument and then each argument before the next. A lazy call promises no order, so none
        // is recorded.
        ordered = eager;
        break;
      }
      case ExprKind::Literal: {
        const auto* n = e->As<LiteralExpr>();
        // Anything but a string is typed as Binary64. Boolean, null, NA and NaN literals converted
        // from a document arrive as identifiers and get their type in the next case instead.
        const auto axis = n->Kind == "string" ? EvidenceTypeAxis::String : EvidenceTypeAxis::Binary64;
        id = addNode("literal", n->Text, scope, Column(axis), std::nullopt);
        break;
      }
      case ExprKind::Ident: {
        const auto* n = e->As<IdentExpr>();
        // A known constant gets a fixed type and no effect, while any other name counts as a local
        // read of unknown type. Both are stored as "identifier", so both take part in the binding
        // lookup in assemble.
        if (auto constant = constantAxis(n->Name)) {
          id = addNode("identifier", n->Name, scope, Column(*constant), std::nullopt);
        } else {
          id = addNode("identifier", n->Name, scope, unknown, EvidenceEffectAxis::LocalRead);
        }
        break;
      }
      case ExprKind::Operation: {
        const auto* n = e->As<OperationExpr>();
        const SemanticType result = resultType(n->Operation);
        int64_t axis;
        if (result.Kind == "boolean") {
          axis = Column(EvidenceTypeAxis::Boolean);
        } else if (result.Kind == "string") {
          axis = Column(EvidenceTypeAxis::String);
        } else {
          // Every other result type is named by its integer feature, which can add a new column to
          // the type matrix while the walk is running.
          axis = addTypeAxis(integerFeature(result));
        }
        std::optional<EvidenceEffectAxis> effect;
        // An integer literal is the one typed operation recorded without an effect; all others are
        // marked as able to throw.
        if (n->Operation.Name != "integer.literal") effect = EvidenceEffectAxis::ExceptionThrow;
        id = addNode("typed_operation", n->Operation.Name, scope, axis, effect);
        for (const auto& operand : n->Operands) children.push_back(E(operand.get()));
        ordered = true;
        break;
      }
      case ExprKind::Unary: {
        const auto* n = e->As<UnaryExpr>();
        id = addNode("unary", n->Op, scope, unknown, std::nullopt);
        children = {E(n->X.get())};
        ordered = true;
        break;
      }
      case ExprKind::Iteration: {
        const auto* n = e->As<IterationExpr>();
        id = addNode("iteration", n->Kind, scope, unknown, std::nullopt);
        children = {E(n->Value.get())};
        ordered = true;
        break;
      }
      case ExprKind::Binary: {
        const auto* n = e->As<BinaryExpr>();
        id = addNode("binary", n->Op, scope, unknown, std::nullopt);
        children = {E(n->L.get()), E(n->R.get())};
        // The right side of && or || may not be evaluated at all, so no order between the operands
        // is recorded. Other binary operators run left before right.
        ordered = n->Op != "&&" && n->Op != "||";
        break;
      }
      case ExprKind::Index: {
        const auto* n = e->As<IndexExpr>();
        id = addNode("index", "", scope, unknown, std::nullopt);
        children.push_back(E(n->X.get()));
        for (const auto& arg : n->Args) children.push_back(E(arg.Value.get()));
        ordered = true;
        break;
      }
    }
    setSlot(slot, id);
    queueChildren(id, children, ordered, scope);
  }

  // A function opens a scope: its parameters live there, their defaults in
  // the enclosing scope when evaluated at definition under exact binding,
  // and its body is walked there.
  void function(const FunctionExpr* f, int64_t scope, int64_t slot) {
    // The function node itself belongs to the scope it is written in, so it is added before the
    // inner scope exists.
    const int64_t id = addNode("function", "", scope, Column(EvidenceTypeAxis::Function), std::nullopt);
    setSlot(slot, id);
    // A scope's id is its index in scopeParents_. For the first function in the program, inner is
    // 1 with parent 0: its parameters and body use scope 1, and its defaults use scope 0 when
    // definitionDefaults holds and scope 1 otherwise.
    const auto inner = static_cast<int64_t>(scopeParents_.size());
    scopeParents_.push_back(scope);
    const bool definitionDefaults = f->Binding == "exact_v1" && f->DefaultEvaluation == "definition";
    const int64_t defaultScope = definitionDefaults ? scope : inner;

    // One slot per parameter plus a last one for the body. This repeats the work of queueChildren
    // because a parameter task has to carry two scopes, which that method cannot pass.
    const std::size_t count = f->Params.size() + 1;
    const std::size_t first = slots_.size();
    slots_.resize(first + count, kNone);
    links_.push_back({id, first, count, false});
    tasks_.push_back({Task::Kind::Link, nullptr, 0, 0, static_cast<int64_t>(links_.size() - 1)});
    // The body is pushed before the parameters so that it is popped after them. Parameters and
    // their defaults therefore get lower ids than anything in the body; without a body the last
    // slot stays empty.
    if (f->Body) {
      tasks_.push_back({Task::Kind::Statement, static_cast<const Stmt*>(f->Body.get()), inner, inner,
                        static_cast<int64_t>(first + f->Params.size())});
    }
    for (std::size_t i = f->Params.size(); i-- > 0;) {
      tasks_.push_back({Task::Kind::Parameter, &f->Params[i], inner, defaultScope, static_cast<int64_t>(first + i)});
    }
  }

  void parameter(const Param* p, int64_t scope, int64_t defaultScope, int64_t slot) {
    const int64_t axis = p->Type ? addTypeAxis(integerFeature(*p->Type)) : Column(EvidenceTypeAxis::Unknown);
    const int64_t id = addNode("parameter", p->Name, scope, axis, EvidenceEffectAxis::LocalWrite);
    setSlot(slot, id);
    // The default is walked in defaultScope, not in the parameter's own scope, and this decides
    // which bindings the names inside it can reach.
    queueChildren(id, {E(p->Default.get())}, false, defaultScope);
  }

  SemanticEvidence assemble() {
    SemanticEvidence ev;
    const auto n = static_cast<int64_t>(nodes_.size());
    const auto scopes = static_cast<int64_t>(scopeParents_.size());
    ev.TypeAxes = typeAxes_;
    ev.EffectAxes = evidenceEffectAxes();
    // Sized only now because typed operations and parameters may have added columns during the
    // walk.
    ev.Types = NewSparseMatrix(n, static_cast<int64_t>(typeAxes_.size()));
    ev.Effects = NewSparseMatrix(n, static_cast<int64_t>(kEvidenceEffectAxisNames.size()));
    ev.Syntax = NewSparseMatrix(n, n);
    ev.Control = NewSparseMatrix(n, n);
    ev.Data = NewSparseMatrix(n, n);
    ev.Order = NewSparseMatrix(n, n);
    ev.CallModeAxes = evidenceCallModeAxes();
    ev.CallModes = NewSparseMatrix(n, static_cast<int64_t>(kEvidenceCallModeNames.size()));
    for (const auto& [r, c] : callModes_) ev.CallModes.Set(r, c, 1);
    ev.Scope = NewSparseMatrix(n, scopes);
    // Scope 0 is the program and has parent -1; every later entry was opened by a function.
    for (int64_t s = 0; s < scopes; ++s) {
      ev.Scopes.push_back({s, s == 0 ? "program" : "function", scopeParents_[static_cast<std::size_t>(s)], nullptr});
    }
    for (const auto& [r, c] : types_) ev.Types.Set(r, c, 1);
    for (const auto& [r, c] : effects_) ev.Effects.Set(r, c, 1);
    for (const auto& [parent, child] : syntax_) {
      ev.Syntax.Set(parent, child, 1);
      const std::string& kind = nodes_[static_cast<std::size_t>(parent)].Kind;
      // Control cells are a subset of the syntax cells, limited to branching, looping and block
      // parents. They cover all children of such a parent, so an if links to its condition as well
      // as to its branches.
      if (kind == "if" || kind == "for" || kind == "block" || kind == "while" || kind == "repeat") {
        ev.Control.Set(parent, child, 1);
      }
    }
    for (const auto& [r, c] : order_) ev.Order.Set(r, c, 1);
    for (const auto& node : nodes_) ev.Scope.Set(node.ID, node.Scope, 1);

    std::unordered_map<std::string_view, std::vector<int64_t>> bindingsByName;
    for (const auto& node : nodes_) {
      const bool assign = node.Kind == "assign";
      // Assignments and parameters are the nodes that create bindings. Each one creates its own,
      // so two assignments to x give two bindings, numbered in node order.
      if (!assign && node.Kind != "parameter") continue;
      const auto bindingID = static_cast<int64_t>(ev.Bindings.size());
      ev.Bindings.push_back({bindingID, node.Symbol, node.Scope, assign, node.ID, "unknown", nullptr});
    }
    // Filled in a second loop because the keys are views into the names held by ev.Bindings. While
    // that vector was still growing, a reallocation could move the strings and leave the views
    // dangling.
    for (const auto& binding : ev.Bindings) bindingsByName[binding.Name].push_back(binding.ID);
    ev.Binding = NewSparseMatrix(n, static_cast<int64_t>(ev.Bindings.size()));

    // A scope encloses another when it lies on the other's chain of parents.
    // Scope ids do not follow the nesting (a function in a parameter default
    // walked in the enclosing scope gets its id after the function whose
    // default it is), so the chains are numbered by one walk over the scope
    // tree: s encloses t exactly when t's entry and exit lie within s's.
    const ScopeIntervals intervals(scopeParents_);
    for (const auto& node : nodes_) {
      if (node.Kind != "identifier") continue;
      auto it = bindingsByName.find(node.Symbol);
      if (it == bindingsByName.end()) continue;
      // Every binding of that name in an enclosing scope is linked, not just the nearest, and
      // wherever it stands relative to the use. With x assigned in scope 0 and a parameter x in
      // scope 1, a use in scope 1 links to both, while a use in scope 0 links only to the
      // assignment.
      for (int64_t j : it->second) {
        const SemanticBinding& binding = ev.Bindings[static_cast<std::size_t>(j)];
        if (intervals.Encloses(binding.Scope, node.Scope)) {
          ev.Binding.Set(node.ID, j, 1);
          // The data link points from the use to the node that defines the binding, so both
          // coordinates are node ids, unlike the cell above, whose column is a binding id.
          ev.Data.Set(node.ID, binding.Definition, 1);
        }
      }
    }
    ev.Contract = evidenceContractVector(evaluation_);
    ev.ContractAxes = evidenceContractAxes();
    // Moved last because the loops above still read nodes_.
    ev.Nodes = std::move(nodes_);
    return ev;
  }

  std::string evaluation_;
  std::vector<SemanticNode> nodes_;
  std::vector<std::string> typeAxes_;
  std::unordered_map<std::string, int64_t> typeAxisIndex_;
  std::vector<Coord> types_, effects_, syntax_, order_, callModes_;
  // Starts with the root scope already present, so the first function gets id 1.
  std::vector<int64_t> scopeParents_{kNone};
  std::vector<Task> tasks_;
  std::vector<PendingLink> links_;
  // Grows only at the end and is never trimmed, so an index handed to a task stays valid for the
  // whole walk.
  std::vector<int64_t> slots_;
};

}  // namespace

SemanticEvidence analyzeStatementTree(const BlockStmt* root, std::string_view evaluation) {
  // A new Analyzer for each call keeps walks independent of one another. It copies the evaluation
  // text, so the view only has to last for the call.
  return Analyzer(evaluation).Run(root);
}

SemanticEvidence analyze(const SemanticProgram& program) {
  return analyzeStatementTree(program.Body.get(), program.Evaluation);
}

}  // namespace qm
