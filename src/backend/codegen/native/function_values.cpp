#include "backend/codegen/native/function_values.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <unordered_set>
#include <utility>

#include "backend/codegen/native/exact_integer_forms.h"
#include "backend/codegen/assembly/generator_primitives.h"
#include "backend/codegen/native/expression_emission.h"
#include "backend/codegen/native/native_fast_paths.h"
#include "backend/codegen/native/native_text.h"
#include "backend/codegen/analysis/native_value_kinds.h"
#include "backend/codegen/native/statement_emission.h"
#include "backend/codegen/targets/targets.h"
#include "backend/exec/function_flow.h"
#include "lang/language.h"
#include "support/format.h"

namespace qm {
namespace {

using L = LanguageId;

// How the generation's target writes functions (the defaults for a target
// with no descriptor).
const targets::FunctionSyntax& functionSyntaxOf(const targetGen& g) {
  static const targets::FunctionSyntax none;
  const targets::TargetDescriptor* descriptor = targets::targetDescriptor(g.target);
  return descriptor == nullptr ? none : descriptor->functions;
}

constexpr std::string_view kDeferredSlot = "__defer_result_";

// Every distinct deferred-result slot name of the graph, in node-list order.
std::vector<std::string> deferredSlots(const uastExecutionGraph& graph) {
  std::vector<std::string> out;
  std::set<std::string> seen;
  for (int64_t id : graph.order) {
    const universalDecodedCommon* d = graph.decoded(id);
    if (d == nullptr || !d->Name.starts_with(kDeferredSlot)) continue;
    if (seen.insert(d->Name).second) out.push_back(d->Name);
  }
  return out;
}

// The preorder of the body of function `functionID`, not entering a
// function nested in it.
std::vector<int64_t> ownStatements(const uastExecutionGraph& graph, int64_t functionID) {
  std::vector<int64_t> out;
  Result<std::optional<int64_t>> body = graph.one(functionID, "body", false);
  if (!body.ok() || !body->has_value()) return out;
  std::set<int64_t> seen;
  std::vector<int64_t> stack{**body};
  while (!stack.empty()) {
    const int64_t n = stack.back();
    stack.pop_back();
    if (!seen.insert(n).second) continue;
    out.push_back(n);
    if (graph.kindOf(n) == "function") continue;
    const std::vector<universalChild> children = graph.orderedChildren(n);
    for (auto c = children.rbegin(); c != children.rend(); ++c) {
      if (!c->Meta.Missing) stack.push_back(c->ID);
    }
  }
  return out;
}

// Whether the body of the function is a scope of its own in the document:
// there a name the body assigns is a local of the function, whatever the
// names around it.
bool bodyOwnsItsNames(const uastExecutionGraph& graph, int64_t functionID) {
  Result<std::optional<int64_t>> body = graph.one(functionID, "body", false);
  if (!body.ok() || !body->has_value()) return false;
  const universalDecodedCommon* function = graph.decoded(functionID);
  const universalDecodedCommon* block = graph.decoded(**body);
  return function != nullptr && block != nullptr && graph.kindOf(**body) == "block" && block->Scope != function->Scope;
}

// The names of a function as its text writes them. `header` holds the
// parameters in the order of the function's header; `bound` maps the
// target name of a parameter or local the body reads or assigns to the name
// written for it; `copies` are the fresh locals (and the parameters they
// copy) that a body assigning a parameter the target keeps immutable
// (Rust, Kotlin, Nim, Swift, Zig) declares first.
struct functionNames {
  std::vector<std::string> header;
  std::map<std::string, std::string> bound;
  std::vector<std::pair<std::string, std::string>> copies;
  // Parameters held in shared cells (see `uastClosureCells`): the cell's
  // name and the renamed parameter it is made from, first in the body.
  std::vector<std::pair<std::string, std::string>> cells;
};

// A function's own names, renamed where the target would not take them:
// a local of a body that owns its names (a Python, R or Julia function) that
// the enclosing code declares already would otherwise assign that outer
// name; Java and C# also refuse a lambda's parameter or local named like a
// local around the lambda; a parameter the body assigns is copied into a
// mutable local where parameters are immutable (native form only).
functionNames ownNames(targetGen& g, const uastExecutionGraph& graph, int64_t functionID, bool runtime) {
  functionNames out;
  out.header = uastParameterNames(g, graph, functionID);
  const targets::FunctionSyntax& syntax = targets::targetDescriptor(g.target)->functions;
  const bool owns = bodyOwnsItsNames(graph, functionID);
  const bool noShadowing = syntax.noShadowing;
  const bool immutableParameters = !runtime && syntax.immutableParameters;
  const std::vector<int64_t> own = ownStatements(graph, functionID);
  std::set<std::string> assigned;
  for (int64_t n : own) {
    const universalDecodedCommon* c = graph.decoded(n);
    if (c != nullptr && c->Kind == "assign" && !c->Name.empty()) assigned.insert(g.name(c->Name));
  }
  // The names bound outside the function: declared so far, root functions
  // and, for the targets that refuse shadowing, every name the program
  // assigns or defines outside this function's body.
  std::set<std::string> outside;
  if (noShadowing) {
    std::set<int64_t> inside(own.begin(), own.end());
    for (const universalChild& p : graph.many(functionID, "parameter")) inside.insert(p.ID);
    for (int64_t id : graph.order) {
      const universalDecodedCommon* c = graph.decoded(id);
      if (c == nullptr || c->Name.empty() || inside.contains(id)) continue;
      if (c->Kind == "assign" || c->Kind == "function") outside.insert(g.name(c->Name));
    }
  }
  auto taken = [&](const std::string& n) {
    if (g.uastFunctions.contains(n) || outside.contains(n)) return true;
    for (const nameSet& scope : g.declared) {
      if (scope.contains(n)) return true;
    }
    return false;
  };
  auto fresh = [&] {
    std::string n = g.freshName("local");
    g.renamedLocals.insert(n);
    return n;
  };
  std::set<std::string> parameters;
  for (std::string& p : out.header) {
    parameters.insert(p);
    // A parameter that a function defined in the body reads and that the
    // body assigns again lives in a cell of its name, made from the
    // parameter under a fresh name.
    if (g.cells.contains(p)) {
      const std::string renamed = fresh();
      out.cells.emplace_back(p, renamed);
      p = renamed;
      continue;
    }
    // A parameter is the function's own in every document.
    if (noShadowing && taken(p)) {
      const std::string renamed = fresh();
      out.bound[p] = renamed;
      // A renamed parameter the body assigns is copied too (Zig).
      if (immutableParameters && assigned.contains(p)) {
        const std::string copy = fresh();
        out.bound[p] = copy;
        out.copies.emplace_back(copy, renamed);
      }
      p = renamed;
    } else if (immutableParameters && assigned.contains(p)) {
      const std::string copy = fresh();
      out.bound[p] = copy;
      out.copies.emplace_back(copy, p);
    }
  }
  // A Java or C# method reaches no local of another method: a name its
  // body assigns is its own, and is renamed where the target refuses it
  // beside a local of the code around the lambda (C#'s CS0136).
  const bool methodLocals =
      graph.document != nullptr && LanguageHas(graph.document->Origin.SourceLanguage, LanguageTrait::MethodLocals);
  if (owns || (noShadowing && methodLocals)) {
    for (const std::string& n : assigned) {
      if (!parameters.contains(n) && taken(n)) out.bound[n] = fresh();
    }
  } else if (graph.document != nullptr &&
             LanguageHas(graph.document->Origin.SourceLanguage, LanguageTrait::LocalsBesideFunctions)) {
    // A function's local named like a function of the program is no
    // function of the target's text, where both are bound by one name.
    for (const std::string& n : assigned) {
      if (!parameters.contains(n) && g.uastFunctions.contains(n)) out.bound[n] = fresh();
    }
  }
  return out;
}

// The body of a function with its parameters bound and, so that names the
// body assigns stay inside the function, in a scope of its own that
// already declares the parameters.
class functionScope {
 public:
  // `read` is how the body reads a parameter: the name itself, or in Rust's
  // runtime form a clone of it, since a runtime value moves when passed.
  functionScope(targetGen& g, const functionNames& names, std::string_view read = "") : g_(g) {
    std::map<std::string, std::string> bound;
    for (const std::string& p : names.header) bound[p] = p + std::string(read);
    // A renamed parameter is read like the others, a renamed local like
    // any local (a clone in Rust, whose values move when read).
    for (const auto& [from, to] : names.bound) {
      const bool parameter = std::find(names.header.begin(), names.header.end(), to) != names.header.end();
      bound[from] = parameter ? to + std::string(read) : to + std::string(functionSyntaxOf(g).movedRead);
    }
    g_.bindings.push_back(std::move(bound));
    g_.declared.emplace_back(names.header.begin(), names.header.end());
  }
  ~functionScope() {
    g_.bindings.pop_back();
    g_.declared.pop_back();
  }
  functionScope(const functionScope&) = delete;
  functionScope& operator=(const functionScope&) = delete;

 private:
  targetGen& g_;
};

// The line returning `e` in the current form.
void writeReturn(targetGen& g, const std::string& e) { g.line(Sprintf(functionSyntaxOf(g).returnStatement, e)); }

// Whether a function's value is the value of its body's last expression
// (a lambda, a function of R's): it has no return, and its body is an
// expression or a block ending with an expression statement.
bool givesLastValue(const uastExecutionGraph& graph, int64_t functionID) {
  if (uastFunctionHasExplicitReturn(graph, functionID)) return false;
  Result<std::optional<int64_t>> body = graph.one(functionID, "body", false);
  if (!body.ok() || !body->has_value()) return false;
  if (graph.kindOf(**body) != "block") return true;
  const std::vector<universalChild>& statements = graph.many(**body, "statement");
  return !statements.empty() && !statements.back().Meta.Missing &&
         graph.kindOf(statements.back().ID) == "expression";
}

// The statements of a function's body; with `lastValue` (see
// `givesLastValue`) its last expression is returned.
Error writeStatements(targetGen& g, const uastExecutionGraph& graph, int64_t body, bool lastValue) {
  if (!lastValue) return uastStatementBody(g, graph, body);
  EmissionDepthGuard guard(g, body);
  if (guard.error()) return guard.error();
  int64_t value = body;
  if (graph.kindOf(body) == "block") {
    std::vector<universalChild> statements = graph.many(body, "statement");
    if (statements.empty()) return Errorf("function body node %d gives no value", body);
    const int64_t last = statements.back().ID;
    statements.pop_back();
    QM_TRY(uastStatementSequence(g, graph, statements));
    QM_TRY_ASSIGN(std::optional<int64_t> expression, graph.firstChild(last, {"expression", "value", "operand"}));
    if (!expression) return Errorf("universal node %d lacks a structured expression child", last);
    value = *expression;
  }
  QM_TRY_ASSIGN(std::string e, uastExpression(g, graph, value));
  writeReturn(g, e);
  return Error();
}

Error writeBody(targetGen& g, const uastExecutionGraph& graph, int64_t functionID, const functionNames& names,
                bool runtime, bool lastValue = false) {
  QM_TRY_ASSIGN(std::optional<int64_t> body, graph.one(functionID, "body", true));
  const targets::FunctionSyntax& syntax = functionSyntaxOf(g);
  functionScope scope(g, names, runtime ? syntax.movedRead : "");
  for (const auto& [copy, parameter] : names.copies) g.line(nativeAssignment(g, copy, parameter));
  // The cell is declared here, whatever an enclosing scope declares.
  for (const auto& [cell, parameter] : names.cells) {
    g.line(syntax.cells.declare(g, cell, parameter));
    g.declared.back().insert(cell);
  }
  const std::string null = nullLiteral(g.target);
  for (const std::string& slot : deferredSlots(graph)) {
    const std::string n = g.name(slot);
    if (runtime) {
      g.line(g.assignment(n, null));
      g.declared.back().insert(n);
    } else {
      g.line(nativeAssignment(g, n, null));
    }
    // A target that refuses a local never read: a body without deferred
    // calls declares the slot too.
    if (syntax.markLocalsRead) g.line("_ = " + n);
  }
  // Returns in the body leave the function, not the program's entry.
  const bool entry = std::exchange(g.entryWrapper, false);
  Error written = writeStatements(g, graph, *body, lastValue);
  g.entryWrapper = entry;
  return written;
}

// Whether the last statement of the function's body is a return, so that
// nothing after it is reached.
bool endsWithReturn(const uastExecutionGraph& graph, int64_t functionID) {
  Result<std::optional<int64_t>> body = graph.one(functionID, "body", false);
  if (!body.ok() || !body->has_value()) return false;
  const std::vector<universalChild>& statements = graph.many(**body, "statement");
  if (statements.empty()) return false;
  const std::string_view kind = graph.kindOf(statements.back().ID);
  return kind == "return" || kind == "ReturnStmt";
}

// The names the body of a function assigns (its parameters among them,
// where the body assigns one again).
std::set<std::string> assignedNames(const uastExecutionGraph& graph, int64_t functionID) {
  std::set<std::string> out;
  Result<std::optional<int64_t>> body = graph.one(functionID, "body", false);
  if (!body.ok() || !body->has_value()) return out;
  for (int64_t n : uastSubtreePreorder(graph, **body, false)) {
    const universalDecodedCommon* d = graph.decoded(n);
    if (d == nullptr || d->Kind != "assign") continue;
    if (!d->Name.empty()) {
      out.insert(d->Name);
      continue;
    }
    // A store into an element of a named vector binds that name again in
    // the runtime form (R's copy with the element replaced).
    Result<std::optional<int64_t>> store = graph.one(n, "target", false);
    if (!store.ok() || !*store || graph.kindOf(**store) != "index") continue;
    Result<std::optional<int64_t>> base = graph.one(**store, "value", false);
    const universalDecodedCommon* b = base.ok() && *base ? graph.decoded(**base) : nullptr;
    if (b != nullptr && b->Kind == "identifier" && !b->Name.empty()) out.insert(b->Name);
  }
  return out;
}

// Whether root function `n` reaches itself through a callee other than
// itself (a cycle of several functions).
bool reachesItselfThroughOthers(const targetGen& g, const std::string& n) {
  auto first = g.uastCallees.find(n);
  if (first == g.uastCallees.end()) return false;
  std::set<std::string> seen;
  std::vector<std::string> stack;
  for (const std::string& c : first->second) {
    if (c != n) stack.push_back(c);
  }
  while (!stack.empty()) {
    const std::string name = std::move(stack.back());
    stack.pop_back();
    if (name == n) return true;
    if (!seen.insert(name).second) continue;
    auto next = g.uastCallees.find(name);
    if (next != g.uastCallees.end()) stack.insert(stack.end(), next->second.begin(), next->second.end());
  }
  return false;
}

// The root functions Rust and Zig write as functions of their own rather
// than as values bound to a local name: those that are called before their
// binding would be in scope (by themselves or by a function written
// earlier), and whatever such a function calls, since it cannot read the
// locals of the enclosing function. Zig keeps a function that only calls
// itself in its struct form.
std::set<std::string> hoistedFunctions(const targetGen& g, L target) {
  std::vector<std::string> stack;
  for (const std::string& n : g.uastRecursive) {
    if (!targets::targetDescriptor(target).functions.selfCallsStayLocal || g.uastAhead.contains(n) ||
        reachesItselfThroughOthers(g, n)) {
      stack.push_back(n);
    }
  }
  stack.insert(stack.end(), g.uastAhead.begin(), g.uastAhead.end());
  std::set<std::string> out;
  while (!stack.empty()) {
    const std::string name = std::move(stack.back());
    stack.pop_back();
    if (!out.insert(name).second) continue;
    auto next = g.uastCallees.find(name);
    if (next != g.uastCallees.end()) stack.insert(stack.end(), next->second.begin(), next->second.end());
  }
  return out;
}

// Whether the target declares root function `n` first and assigns its
// value after: the value calls `n` (directly or through others) where the
// target does not yet bind the name inside its own initializer, or a
// function written earlier calls it. C++ binds a std::function inside its
// own initializer, and Kotlin's and Java's native forms name themselves.
bool declaredFirst(const targetGen& g, const std::string& n, L target, bool runtime) {
  const bool ahead = g.uastAhead.contains(n);
  const bool recursive = g.uastRecursive.contains(n);
  switch (targets::targetDescriptor(target).functions.declaredFirst) {
    case targets::DeclaredFirst::aheadOrRecursive: return ahead || recursive;
    case targets::DeclaredFirst::aheadOrRuntimeRecursive: return ahead || (runtime && recursive);
    case targets::DeclaredFirst::ahead: return ahead;
    case targets::DeclaredFirst::never: return false;
  }
  return false;
}

// The runtime form of some targets holds a function declared first in a
// one-element array: a lambda reads only locals that are never assigned
// again.
bool javaHeld(const targetGen& g, const std::string& n) {
  return !g.nativeDirect && functionSyntaxOf(g).runtimeHeldInArray &&
         (g.uastAhead.contains(n) || g.uastRecursive.contains(n));
}

// The parameters of a function that its body calls (a call whose callee is
// the parameter's name, outside the functions nested in the body), or
// passes on to a root function whose parameter in that place is such a
// parameter, by position, each with the number of arguments it is called
// with: the native forms type such a parameter as a function of that many
// numbers giving a number. `conflict` names a parameter called with
// different numbers of arguments, or one the body also assigns: it holds no
// single function type.
struct calledParameters {
  std::map<std::size_t, std::size_t> arity;
  std::string conflict;
};

namespace calledDetail {

// What one function's own statements do with its parameters.
struct uses {
  std::map<std::string, std::size_t> position;  // parameter name -> place
  calledParameters called;
  std::set<std::string> assigned;
  // (parameter place, callee's source name, argument place)
  std::vector<std::tuple<std::size_t, std::string, std::size_t>> passed;
};

uses usesOf(const uastExecutionGraph& graph, int64_t functionID) {
  uses out;
  const std::vector<universalChild>& params = graph.many(functionID, "parameter");
  for (std::size_t i = 0; i < params.size(); ++i) {
    const universalDecodedCommon* p = graph.decoded(params[i].ID);
    if (p != nullptr && !p->Name.empty()) out.position.emplace(p->Name, i);
  }
  if (out.position.empty()) return out;
  for (int64_t n : ownStatements(graph, functionID)) {
    const universalDecodedCommon* d = graph.decoded(n);
    if (d == nullptr) continue;
    if (d->Kind == "assign") {
      out.assigned.insert(d->Name);
      continue;
    }
    if (d->Kind != "call") continue;
    Result<std::optional<int64_t>> callee = graph.oneRelationNode(n, "call.calls", false);
    if (!callee.ok() || !callee->has_value()) continue;
    const universalDecodedCommon* c = graph.decoded(**callee);
    if (c == nullptr || c->Kind != "identifier") continue;
    const std::vector<universalChild>& args = graph.many(n, "argument");
    std::size_t arity = 0;
    for (std::size_t a = 0; a < args.size(); ++a) {
      if (args[a].Meta.Missing) continue;
      const universalDecodedCommon* arg = graph.decoded(args[a].ID);
      if (arg != nullptr && arg->Kind == "identifier") {
        if (auto p = out.position.find(arg->Name); p != out.position.end()) {
          out.passed.emplace_back(p->second, c->Name, a);
        }
      }
      ++arity;
    }
    auto found = out.position.find(c->Name);
    if (found == out.position.end()) continue;
    auto [known, inserted] = out.called.arity.emplace(found->second, arity);
    if (!inserted && known->second != arity && out.called.conflict.empty()) out.called.conflict = c->Name;
  }
  return out;
}

}  // namespace calledDetail

namespace calledDetail {

// A parameter passed on where a called parameter is expected is called
// too; each round adds at least one parameter, so the rounds end.
void passOnCalls(std::map<int64_t, uses>& all, const std::map<std::string, int64_t>& roots) {
  for (bool grew = true; grew;) {
    grew = false;
    for (auto& [id, own] : all) {
      for (const auto& [place, callee, argument] : own.passed) {
        auto root = roots.find(callee);
        // A parameter of the same name shadows the root function.
        if (root == roots.end() || own.position.contains(callee)) continue;
        const calledParameters& theirs = all.at(root->second).called;
        auto arity = theirs.arity.find(argument);
        if (arity == theirs.arity.end()) continue;
        auto [known, inserted] = own.called.arity.emplace(place, arity->second);
        grew = grew || inserted;
        if (!inserted && known->second != arity->second && own.called.conflict.empty()) {
          for (const auto& [n, i] : own.position) {
            if (i == place) own.called.conflict = n;
          }
        }
      }
    }
  }
}

// A parameter the body also assigns holds no single function type.
calledParameters finished(uses& own) {
  for (const auto& [name, i] : own.position) {
    if (own.called.arity.contains(i) && own.assigned.contains(name) && own.called.conflict.empty()) {
      own.called.conflict = name;
    }
  }
  return own.called;
}

// The answers for one graph. The root functions pass calls on among
// themselves only, so one run over them answers every root function; a
// function that is not a root (nested, or a root definition a later one of
// the same name replaces) joins a run of its own over the roots' first uses.
struct calledMemo {
  std::map<std::string, int64_t> roots;
  std::map<int64_t, uses> rootUses;  // before passing calls on
  std::map<int64_t, calledParameters> answers;
};

calledMemo& memoFor(const uastExecutionGraph& graph) {
  std::shared_ptr<void>& slot = graph.derived["calledParameters"];
  if (slot) return *static_cast<calledMemo*>(slot.get());
  auto memo = std::make_shared<calledMemo>();
  // The root functions by source name (the last definition counts) and
  // what each does with its parameters.
  for (const universalChild& child : graph.many(graph.root, "statement")) {
    const universalDecodedCommon* c = graph.decoded(child.ID);
    if (c == nullptr || c->Name.empty()) continue;
    if (c->Kind == "function") {
      memo->roots[c->Name] = child.ID;
    } else if (c->Kind == "assign") {
      Result<std::optional<int64_t>> value = graph.one(child.ID, "expression", false);
      if (!value.ok() || !value->has_value()) value = graph.one(child.ID, "value", false);
      if (value.ok() && value->has_value() && graph.kindOf(**value) == "function") memo->roots[c->Name] = **value;
    }
  }
  for (const auto& [name, id] : memo->roots) {
    if (!memo->rootUses.contains(id)) memo->rootUses.emplace(id, usesOf(graph, id));
  }
  std::map<int64_t, uses> all = memo->rootUses;
  passOnCalls(all, memo->roots);
  for (auto& [id, own] : all) memo->answers.emplace(id, finished(own));
  slot = memo;
  return *memo;
}

}  // namespace calledDetail

calledParameters parametersCalled(const uastExecutionGraph& graph, int64_t functionID) {
  calledDetail::calledMemo& memo = calledDetail::memoFor(graph);
  if (auto known = memo.answers.find(functionID); known != memo.answers.end()) return known->second;
  std::map<int64_t, calledDetail::uses> all = memo.rootUses;
  all.emplace(functionID, calledDetail::usesOf(graph, functionID));
  calledDetail::passOnCalls(all, memo.roots);
  calledParameters answer = calledDetail::finished(all.at(functionID));
  memo.answers.emplace(functionID, answer);
  return answer;
}

// The native type of a parameter holding a function of `arity` numbers
// giving a number; empty where the target has none here (C writes the
// pointer's declarator itself, C# passes its function values as dynamic,
// Java's function types take one or two arguments through `apply`).
std::string functionParameterType(L target, std::size_t arity) {
  const targets::FunctionSyntax& syntax = targets::targetDescriptor(target).functions;
  return syntax.functionType == nullptr ? "" : syntax.functionType(arity);
}

// The native type of a parameter every call passes a text or a truth value
// (see nativeParameterKind); empty for a number, a value of unknown kind or
// a target that types it otherwise (C# passes dynamic values).
std::string parameterKindType(L target, nativeKind kind) {
  if (kind != nativeKind::text && kind != nativeKind::truth) return "";
  const targets::FunctionSyntax& syntax = targets::targetDescriptor(target).functions;
  return std::string(kind == nativeKind::text ? syntax.textType : syntax.truthType);
}

// The types of a native function's parameters in the target's own words:
// the function type for one the body calls, the text or truth type for one
// every call passes such a value, else `number`.
std::vector<std::string> nativeParameterTypes(const targetGen& g, const uastExecutionGraph& graph, int64_t id,
                                              L target, const std::string& number) {
  const calledParameters called = parametersCalled(graph, id);
  std::vector<std::string> out;
  const std::size_t count = graph.many(id, "parameter").size();
  for (std::size_t i = 0; i < count; ++i) {
    auto found = called.arity.find(i);
    std::string type = found == called.arity.end() ? parameterKindType(target, nativeParameterKind(g, graph, id, i))
                                                   : functionParameterType(target, found->second);
    out.push_back(type.empty() ? number : std::move(type));
  }
  return out;
}

}  // namespace

std::string cVectorParameterElement(const uastExecutionGraph& graph, int64_t functionID, std::size_t i) {
  const std::vector<universalChild>& declared = graph.many(functionID, "parameter");
  const universalDecodedCommon* p = i < declared.size() ? graph.decoded(declared[i].ID) : nullptr;
  if (p == nullptr || p->Type.Kind != "slice" || p->Type.Element == nullptr) return "";
  const SemanticType& element = *p->Type.Element;
  if ((element.Kind == "floating" || element.Kind == "float") && element.Bits == 64) return "double";
  const std::string type = cDeclaredType(element);
  return type == "const char*" || type == "bool" ? std::string() : type;
}

Result<std::vector<std::string>> cVectorArguments(const targetGen& g, const uastExecutionGraph& graph,
                                                  int64_t functionID, std::vector<std::string> args) {
  static constexpr std::string_view kLiteral = "(double[])";
  static constexpr std::string_view kEmpty = "((double*)0)";
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string element = cVectorParameterElement(graph, functionID, i);
    if (element.empty()) continue;
    std::string& arg = args[i];
    auto elementOf = [&](const std::string& array) {
      auto typed = g.cArrayElements.find(array);
      return typed == g.cArrayElements.end() ? std::string("double") : typed->second;
    };
    std::string count = cVectorCount(g, arg);
    if (arg == kEmpty) {
      arg = "((" + element + "*)0)";
      count = "0";
    } else if (arg.starts_with(kLiteral)) {
      arg = "(" + element + "[])" + arg.substr(kLiteral.size());
      count = "sizeof(" + arg + ") / sizeof(" + element + ")";
    } else if (count.empty() && !(g.vectorNames.contains(arg) || g.directVectors.contains(arg))) {
      return Errorf("DIRECT_NATIVE_UNAVAILABLE: target c passes a vector parameter only an array or a vector "
                    "parameter (argument %d: %s)",
                    static_cast<int64_t>(i) + 1, arg);
    }
    if (elementOf(arg) != element && !arg.starts_with("(")) {
      return Errorf("DIRECT_NATIVE_UNAVAILABLE: target c passes an array of %s where a vector parameter holds %s",
                    elementOf(arg), element);
    }
    if (count.empty()) count = "sizeof(" + arg + ") / sizeof(" + element + ")";
    arg += ", " + count;
  }
  return args;
}

namespace {

// The name of the count beside vector parameter `name` of a C function.
std::string cVectorLengthName(const std::string& name) { return name + "_len"; }

// The C declaration of parameter `name` of function `id` at position `i`:
// a pointer to a function of doubles giving a double where the body calls
// it, a pointer to the first element and the count of a vector of numbers,
// else its fixed-width integer or text type where the record gives one,
// else the text or truth type every call passes, else double.
std::string cParameterDeclaration(const targetGen& g, const uastExecutionGraph& graph, int64_t id, std::size_t i,
                                  const std::string& name) {
  const calledParameters called = parametersCalled(graph, id);
  if (auto found = called.arity.find(i); found != called.arity.end()) {
    const std::string args =
        found->second == 0 ? std::string("void") : Join(std::vector<std::string>(found->second, "double"), ", ");
    return "double (*" + name + ")(" + args + ")";
  }
  if (const std::string element = cVectorParameterElement(graph, id, i); !element.empty()) {
    if (name.empty()) return element + " *, size_t";
    return element + " *" + name + ", size_t " + cVectorLengthName(name);
  }
  const std::vector<universalChild>& declared = graph.many(id, "parameter");
  const universalDecodedCommon* p = i < declared.size() ? graph.decoded(declared[i].ID) : nullptr;
  std::string type = p != nullptr ? cDeclaredType(p->Type) : std::string();
  if (type.empty()) type = parameterKindType(L::C, nativeParameterKind(g, graph, id, i));
  return (type.empty() ? std::string("double") : type) + (name.empty() ? "" : " " + name);
}

// The C++ types of a native function's first `arity` parameters and of its
// result: the fixed-width integer, text or truth type the function's record
// gives, double for a parameter it gives none; the result is empty when the
// record gives none.
struct cppSignature {
  std::vector<std::string> parameters;
  std::string result;
};

cppSignature cppFunctionSignature(const targetGen& g, const uastExecutionGraph& graph, int64_t id, std::size_t arity) {
  cppSignature sig;
  const calledParameters called = parametersCalled(graph, id);
  const std::vector<universalChild>& declared = graph.many(id, "parameter");
  for (std::size_t i = 0; i < arity; ++i) {
    const universalDecodedCommon* p = i < declared.size() ? graph.decoded(declared[i].ID) : nullptr;
    std::string type = p != nullptr ? cppDeclaredType(p->Type) : std::string();
    if (type.empty()) type = parameterKindType(L::Cpp, nativeParameterKind(g, graph, id, i));
    if (auto found = called.arity.find(i); found != called.arity.end()) {
      type = functionParameterType(L::Cpp, found->second);
    }
    sig.parameters.push_back(type.empty() ? "double" : std::move(type));
  }
  const universalDecodedCommon* f = graph.decoded(id);
  if (f != nullptr && f->Type.Result) sig.result = cppResultType(*f->Type.Result);
  if (givesInferredText(g, graph, id)) sig.result = "std::string";
  return sig;
}

// Whether every return of function `id`, which declares no result type of
// its own, gives a truth value: Go, Kotlin, Nim and Java declare its result
// as their truth type, which the conditions calling it test.
bool givesInferredTruth(const targetGen& g, const uastExecutionGraph& graph, int64_t id) {
  const universalDecodedCommon* f = graph.decoded(id);
  return f != nullptr && !f->Type.Result && nativeFunctionResultKind(g, graph, id) == nativeKind::truth;
}

// The declaration of root function `n` without its value, in the current
// form; empty where the target writes none.
std::string declarationFirst(targetGen& g, const uastExecutionGraph& graph, const std::string& n, L target,
                             bool runtime) {
  auto found = g.uastFunctions.find(n);
  const std::size_t arity = found == g.uastFunctions.end() ? 0 : graph.many(found->second, "parameter").size();
  auto repeated = [&](const std::string& type) {
    if (found == g.uastFunctions.end()) return Join(std::vector<std::string>(arity, type), ", ");
    return Join(nativeParameterTypes(g, graph, found->second, target, type), ", ");
  };
  const bool text = found != g.uastFunctions.end() && givesInferredText(g, graph, found->second);
  const bool truth = found != g.uastFunctions.end() && givesInferredTruth(g, graph, found->second);
  const targets::AheadDeclarationForms& forms = targets::targetDescriptor(target).aheadDeclarations;
  if (runtime) return forms.runtime.empty() ? std::string() : targets::fillForm(forms.runtime, {n});
  if (forms.native.empty()) return "";
  switch (forms.signature) {
    case targets::AheadSignature::arityDelegate: {
      Result<std::string> type = csharpFunctionType(static_cast<int64_t>(arity));
      return type.ok() ? targets::fillForm(forms.native, {n, "", *type}) : std::string();
    }
    case targets::AheadSignature::typedHeader: {
      if (found == g.uastFunctions.end()) {
        return targets::fillForm(forms.native, {n, repeated(std::string(forms.number)), forms.number});
      }
      // The same types as the value's own header.
      const cppSignature sig = cppFunctionSignature(g, graph, found->second, arity);
      return targets::fillForm(forms.native, {n, Join(sig.parameters, ", "),
                                              sig.result.empty() ? std::string(forms.number) : sig.result});
    }
    case targets::AheadSignature::forms: break;
  }
  const std::string_view result = text ? forms.text : truth ? forms.truth : forms.number;
  if (forms.parameter.empty()) return targets::fillForm(forms.native, {n, repeated(std::string(forms.number)), result});
  if (found == g.uastFunctions.end()) return "";
  std::vector<std::string> params;
  const std::vector<std::string> types =
      nativeParameterTypes(g, graph, found->second, target, std::string(forms.number));
  const std::vector<std::string> names = uastParameterNames(g, graph, found->second);
  for (std::size_t i = 0; i < names.size(); ++i) params.push_back(targets::fillForm(forms.parameter, {names[i], types[i]}));
  return targets::fillForm(forms.native, {n, Join(params, ", "), result});
}

// Writes, before the value of root function `n`, the declarations it needs:
// its own where the target declares it first, and those of the functions
// it calls that are declared first and not yet declared. True when `n`
// itself is declared, so that its value is assigned.
bool writeDeclarationsFirst(targetGen& g, const uastExecutionGraph& graph, const std::string& n, L target,
                            bool runtime) {
  if (!g.uastFunctions.contains(n)) return false;
  std::vector<std::string> names{n};
  if (auto callees = g.uastCallees.find(n); callees != g.uastCallees.end()) {
    for (const std::string& c : callees->second) {
      if (c != n && g.uastAhead.contains(c)) names.push_back(c);
    }
  }
  for (const std::string& name : names) {
    if (!declaredFirst(g, name, target, runtime) || g.uastDeclaredAhead.contains(name)) continue;
    const std::string line = declarationFirst(g, graph, name, target, runtime);
    if (line.empty()) continue;
    g.line(line);
    g.uastDeclaredAhead.insert(name);
  }
  return g.uastDeclaredAhead.contains(n);
}

// Defined below with the other capture tests.
bool cFileLevelCapture(const targetGen& g, const uastExecutionGraph& graph, int64_t functionID,
                       const std::vector<std::string>& names);

// The generation state of a C function written at file level (C has no
// nested functions): its parameters declared and bound to themselves, the
// program's names and functions those of `g`.
targetGen cFileLevelGen(const targetGen& g, const std::vector<std::string>& names, bool native) {
  targetGen nested;
  nested.evaluation = g.evaluation;
  nested.target = "c";
  nested.nativeDirect = native;
  nested.declared = {std::set<std::string>(names.begin(), names.end())};
  std::map<std::string, std::string> bound;
  for (const std::string& p : names) bound[p] = p;
  nested.bindings = {bound};
  nested.inlineFunctions = g.inlineFunctions;
  nested.entryBinding = g.entryBinding;
  shareNativeKinds(g, nested);
  return nested;
}

// The program-wide sets of `g` a file-level C function's state reads (the
// program's bindings and root functions) and adds to (the names a
// generated name must avoid), lent to that state while it writes and given
// back after: a copy per function would make a program of many functions
// quadratic. `g` is not used while they are lent. The names the function
// took stay taken once `keep` is called; otherwise they are taken out again,
// as if the function had not been written.
class lentProgramSets {
 public:
  lentProgramSets(targetGen& g, targetGen& nested) : g_(g), nested_(nested), mark_(g.usedNames.mark()) {
    nameSet own = std::move(nested.usedNames);
    nested.usedNames = std::move(g.usedNames);
    nested.usedNames.insert(own.begin(), own.end());
    nested.programBindings = std::move(g.programBindings);
    nested.funcs = std::move(g.funcs);
    nested.uastFunctions = std::move(g.uastFunctions);
    nested.uastInline = std::move(g.uastInline);
  }
  lentProgramSets(const lentProgramSets&) = delete;
  lentProgramSets& operator=(const lentProgramSets&) = delete;
  ~lentProgramSets() { giveBack(); }

  void keep() { keep_ = true; }

  void giveBack() {
    if (returned_) return;
    returned_ = true;
    if (!keep_) nested_.usedNames.rollback(mark_);
    g_.usedNames = std::move(nested_.usedNames);
    g_.programBindings = std::move(nested_.programBindings);
    g_.funcs = std::move(nested_.funcs);
    g_.uastFunctions = std::move(nested_.uastFunctions);
    g_.uastInline = std::move(nested_.uastInline);
  }

 private:
  targetGen& g_;
  targetGen& nested_;
  std::size_t mark_;
  bool keep_ = false;
  bool returned_ = false;
};

// C's runtime form of a program function: a file-level function over the
// runtime's values, taking them as one array and its length, as every
// runtime call of a program function passes them. C has no closures: a
// function reading a name of the enclosing function has no such form.
Error cRuntimeFunction(targetGen& g, const uastExecutionGraph& graph, const std::string& n, int64_t id) {
  const std::vector<std::string> names = uastParameterNames(g, graph, id);
  if (cFileLevelCapture(g, graph, id, names)) {
    return Errorf("target c has no runtime form for function %s: it reads names of the enclosing function", n);
  }
  QM_TRY_ASSIGN(std::optional<int64_t> body, graph.one(id, "body", true));
  // Every runtime function has the same signature: one prototype each lets
  // any of them call any other, wherever it is written.
  const std::string signature = "static RValue " + n + "(RValue* __args, size_t __count)";
  for (const auto& [root, rootID] : g.uastFunctions) {
    g.requireHelper("helper.runtime.prototype." + root,
                    "static RValue " + root + "(RValue* __args, size_t __count);\n");
  }
  targetGen nested = cFileLevelGen(g, names, false);
  nested.cells = g.cells;
  nested.indent = 1;
  lentProgramSets lent(g, nested);
  const std::vector<universalChild>& params = graph.many(id, "parameter");
  for (std::size_t i = 0; i < names.size() && i < params.size(); ++i) {
    std::string fallback = nullLiteral("c");
    Result<std::optional<int64_t>> def = graph.one(params[i].ID, "default", false);
    if (def.ok() && def->has_value()) {
      QM_TRY_ASSIGN(fallback, uastExpression(nested, graph, **def));
    }
    const long long position = static_cast<long long>(i);
    nested.line(Sprintf("RValue %s = __count > %d ? __args[%d] : %s;", names[i], position, position, fallback));
    nested.line("(void)" + names[i] + ";");
    // A value helper written at file level takes the parameter as its own.
    nested.cValues.insert(names[i]);
  }
  QM_TRY(writeStatements(nested, graph, *body, false));
  nested.line("return r_null();");
  lent.keep();
  lent.giveBack();
  for (const std::string& helper : nested.helperRequirements) g.requireHelper(helper, nested.helperSources[helper]);
  g.requireHelper("helper.runtime.function." + n, signature + " {\n" + nested.b + "}\n");
  return {};
}

// The runtime form: a closure over one list of runtime values.
Error runtimeFunction(targetGen& g, const uastExecutionGraph& graph, const std::string& n, int64_t id) {
  std::optional<L> target = LanguageNamed(g.target);
  if (!target) return {};
  const targets::TargetDescriptor& d = targets::targetDescriptor(*target);
  const targets::RuntimeFunctionForms& forms = d.runtimeFunctions;
  if (forms.fileLevel) return cRuntimeFunction(g, graph, n, id);
  if (forms.refused) {
    // Calls of the name would still be written; writing nothing here would
    // leave them calling an undefined value.
    return Errorf("target %s has no runtime function-value form", g.target);
  }
  if (forms.header.empty()) return {};
  const bool hasReturn = uastFunctionHasExplicitReturn(graph, id);
  // A function value that calls itself, or that a function written earlier
  // calls, is declared first where the target would not yet see its name.
  const bool assigned = writeDeclarationsFirst(g, graph, n, *target, true);
  // A function called before its binding would be in scope is hoisted where
  // the target can (Rust: a closure cannot call itself, and a later closure
  // is not in scope yet; a nested fn is visible in the whole block).
  const bool hoisted = !forms.hoistedHeader.empty() && hoistedFunctions(g, *target).contains(n);
  if (hoisted && uastFunctionHasExternalCapture(g, graph, id, uastParameterNames(g, graph, id))) {
    return Errorf("target %s has no runtime form for function %s: it is called before its binding and reads names "
                  "of the enclosing function",
                  g.target, n);
  }
  // A function written inside another function's body takes its values
  // under a name of its own depth.
  std::string args = "__args";
  if (forms.argumentsByDepth && !g.bindings.empty()) args += std::to_string(g.bindings.size());
  const std::string_view header = hoisted                                     ? forms.hoistedHeader
                                  : assigned && !forms.assignedHeader.empty() ? forms.assignedHeader
                                                                              : forms.header;
  const std::vector<universalChild>& params = graph.many(id, "parameter");
  const functionNames own = ownNames(g, graph, id, true);
  // A parameter the body assigns again is bound as a variable where the
  // target binds the others as constants.
  const std::set<std::string> reassigned =
      forms.reassignedBinding.empty() ? std::set<std::string>() : assignedNames(graph, id);
  g.line(targets::fillForm(header, {n, args}));
  ++g.indent;
  for (std::size_t i = 0; i < params.size(); ++i) {
    const universalDecodedCommon* p = graph.decoded(params[i].ID);
    const std::string pn = i < own.header.size() && p != nullptr && !p->Name.empty() ? own.header[i] : g.name("");
    const std::string_view binding =
        p != nullptr && reassigned.contains(p->Name) ? forms.reassignedBinding : forms.binding;
    std::string fallback = nullLiteral(g.target);
    Result<std::optional<int64_t>> def = graph.one(params[i].ID, "default", false);
    if (def.ok() && def->has_value()) {
      Result<std::string> text = uastExpression(g, graph, **def);
      if (text.ok()) fallback = *text;
    }
    const std::string position = std::to_string(static_cast<long long>(i) + forms.firstPosition);
    g.line(targets::fillForm(binding, {pn, args, position, fallback}));
    // A target refusing a local never read reads each parameter once.
    if (d.functions.markLocalsRead) g.line("_ = " + pn);
  }
  QM_TRY(writeBody(g, graph, id, own, true));
  bool nullReturn = !forms.nullReturn.empty();
  switch (forms.nullReturnAtEnd) {
    case targets::NullReturnAtEnd::always: break;
    case targets::NullReturnAtEnd::withoutReturn: nullReturn = nullReturn && !hasReturn; break;
    case targets::NullReturnAtEnd::unlessEndingInReturn: nullReturn = nullReturn && !endsWithReturn(graph, id); break;
  }
  if (nullReturn) g.line(std::string(forms.nullReturn));
  --g.indent;
  const std::string_view close = hoisted ? forms.hoistedClose : forms.close;
  if (!close.empty()) g.line(std::string(close));
  if (d.functions.markLocalsRead) g.line("_ = " + n);
  return {};
}

// The C result type of a function: the type its record gives (void
// without results), else double.
std::string cFunctionResult(targetGen& g, const uastExecutionGraph& graph, int64_t id) {
  std::string result;
  const universalDecodedCommon* f = graph.decoded(id);
  if (f != nullptr && f->Type.Result) result = cResultType(g, *f->Type.Result);
  if (f != nullptr && cWithoutResults(*f)) result = "void";
  if (result.empty() && givesInferredText(g, graph, id)) result = "const char*";
  return result.empty() ? "double" : result;
}

// "static <result> n(<parameters>)": parameters take their fixed-width
// integer or text type where the function's record gives one, else double.
std::string cFunctionSignature(targetGen& g, const uastExecutionGraph& graph, const std::string& n, int64_t id,
                               const std::vector<std::string>& names) {
  std::vector<std::string> params;
  for (std::size_t i = 0; i < names.size(); ++i) params.push_back(cParameterDeclaration(g, graph, id, i, names[i]));
  return "static " + cFunctionResult(g, graph, id) + " " + n + "(" + Join(params, ", ") + ")";
}

// C has no nested functions: a file-level helper written by a generation
// state of its own. A function it calls that is written after it is
// declared first by a prototype.
Error cFunction(targetGen& g, const uastExecutionGraph& graph, const std::string& n, int64_t id,
                const std::vector<std::string>& names, bool lastValue = false) {
  // The program's functions stand at file level beside this one: reading
  // one as a value captures nothing.
  if (cFileLevelCapture(g, graph, id, names)) {
    return Error::New("DIRECT_NATIVE_UNAVAILABLE: target c closure captures require runtime");
  }
  QM_TRY_ASSIGN(std::optional<int64_t> body, graph.one(id, "body", true));
  if (auto callees = g.uastCallees.find(n); callees != g.uastCallees.end()) {
    for (const std::string& callee : callees->second) {
      auto found = g.uastFunctions.find(callee);
      if (callee == n || !g.uastAhead.contains(callee) || found == g.uastFunctions.end()) continue;
      g.requireHelper("helper.native.prototype." + callee,
                      cFunctionSignature(g, graph, callee, found->second, uastParameterNames(g, graph, found->second)) +
                          ";\n");
    }
  }
  targetGen nested = cFileLevelGen(g, names, true);
  const std::vector<universalChild>& declared = graph.many(id, "parameter");
  // A vector parameter is a pointer beside its count: the body reads the
  // count where it measures the vector. A body that assigns the parameter
  // another vector would leave the count behind: refused.
  std::set<std::string> assigned;
  for (int64_t n : ownStatements(graph, id)) {
    const universalDecodedCommon* d = graph.decoded(n);
    if (d != nullptr && d->Kind == "assign") assigned.insert(d->Name);
  }
  for (std::size_t i = 0; i < names.size() && i < declared.size(); ++i) {
    const std::string element = cVectorParameterElement(graph, id, i);
    if (element.empty()) continue;
    const universalDecodedCommon* p = graph.decoded(declared[i].ID);
    if (p != nullptr && assigned.contains(p->Name)) {
      return Errorf("DIRECT_NATIVE_UNAVAILABLE: target c: function %s assigns its vector parameter %s", n, p->Name);
    }
    nested.cVectorLengths[names[i]] = cVectorLengthName(names[i]);
    nested.usedNames.insert(cVectorLengthName(names[i]));
    nested.vectorNames.insert(names[i]);
    if (element != "double") nested.cArrayElements[names[i]] = element;
  }
  for (std::size_t i = 0; i < names.size() && i < declared.size(); ++i) {
    if (nested.cVectorLengths.contains(names[i])) continue;
    const universalDecodedCommon* p = graph.decoded(declared[i].ID);
    std::string type = p != nullptr ? cDeclaredType(p->Type) : std::string();
    if (type.empty()) type = parameterKindType(L::C, nativeParameterKind(g, graph, id, i));
    if (type == "const char*") nested.cTextParameters.insert(names[i]);
    if (!type.empty()) nested.cTypes[names[i]] = std::move(type);
  }
  {
    const universalDecodedCommon* f = graph.decoded(id);
    if (f != nullptr && f->Type.Result) nested.cResultType = cResultType(g, *f->Type.Result);
    if (f != nullptr && cWithoutResults(*f)) nested.cResultType = "void";
    if (givesInferredText(g, graph, id)) nested.cResultType = "const char*";
  }
  lentProgramSets lent(g, nested);
  QM_TRY(writeStatements(nested, graph, *body, lastValue));
  // sizeof measures the pointer of a vector parameter, not its elements.
  for (const auto& [pointer, count] : nested.cVectorLengths) {
    if (nested.b.find("sizeof(" + pointer + ")") != std::string::npos) {
      return Errorf("DIRECT_NATIVE_UNAVAILABLE: target c measures vector parameter %s of function %s by sizeof",
                    pointer, n);
    }
  }
  // A text parameter the body assigns holds its text from the start, and
  // releases the text it holds last as the function leaves.
  std::string guards;
  for (const std::string& p : nested.cHeldParameters) {
    guards += "UAST_HELD_AT const char** " + nested.freshName("held") + " = uast_text_hold_at(&" + p + ");\n";
  }
  nested.b = guards + nested.b;
  // Helpers the body registered live at file level beside the caller's, and
  // the names they and the body took must not be drawn again.
  lent.keep();
  lent.giveBack();
  for (const std::string& helper : nested.helperRequirements) g.requireHelper(helper, nested.helperSources[helper]);
  g.requireHelper("helper.native.function." + n, cFunctionSignature(g, graph, n, id, names) + " {\n" + nested.b + "}\n");
  return {};
}

Error nativeFunction(targetGen& g, const uastExecutionGraph& graph, const std::string& n, int64_t id,
                     bool lastValue = false) {
  const std::vector<std::string> sourceNames = uastParameterNames(g, graph, id);
  std::optional<L> target = LanguageNamed(g.target);
  if (!target) return Errorf("DIRECT_NATIVE_UNAVAILABLE: target %s lacks a native function-value form", g.target);
  const targets::NativeFunctionForms& forms = targets::targetDescriptor(*target).operations.nativeFunctions;
  using Style = targets::NativeFunctionStyle;
  // The typed targets write a native function's result as one number: a
  // function giving a vector has the runtime form only (C++ writes its
  // result type from the values it returns).
  if (!forms.givesVectors && uastFunctionGivesVector(graph, id)) {
    return Errorf("DIRECT_NATIVE_UNAVAILABLE: target %s writes a native function's result as one number; %s gives a "
                  "vector",
                  g.target, n);
  }
  // A parameter the body calls is typed as a function of numbers: one
  // called with several numbers of arguments, or assigned too, has no such
  // type; nor, in Java, one called with no argument or more than two.
  const calledParameters called = parametersCalled(graph, id);
  if (!called.conflict.empty()) {
    return Errorf("DIRECT_NATIVE_UNAVAILABLE: target %s: parameter %s of function %s is called with different "
                  "numbers of arguments or assigned",
                  g.target, called.conflict, n);
  }
  if (forms.style == Style::javaFunctional) {
    for (const auto& [position, arity] : called.arity) {
      if (functionParameterType(*target, arity).empty()) {
        return Errorf("DIRECT_NATIVE_UNAVAILABLE: target java has no native type for parameter %d of function %s, "
                      "a function called with %d arguments",
                      static_cast<int64_t>(position) + 1, n, static_cast<int64_t>(arity));
      }
    }
  }
  // A C function stands at file level, apart from every other function.
  if (forms.style == Style::fileLevel) return cFunction(g, graph, n, id, sourceNames);
  const functionNames own = ownNames(g, graph, id, false);
  const std::vector<std::string>& names = own.header;
  auto list = [&](std::string_view pattern) {
    std::vector<std::string> out;
    for (const std::string& p : names) out.push_back(pattern.empty() ? p : Sprintf(pattern, p));
    return Join(out, ", ");
  };
  // Each parameter with its type: `pattern` takes the name ($1) and the
  // type ($2), `number` is the type of a parameter holding a number.
  auto typed = [&](std::string_view pattern, const std::string& number) {
    const std::vector<std::string> types = nativeParameterTypes(g, graph, id, *target, number);
    std::vector<std::string> out;
    for (std::size_t i = 0; i < names.size(); ++i) {
      const std::string& type = i < types.size() ? types[i] : number;
      std::string one = targets::fillForm(pattern, {names[i], type});
      if (called.arity.contains(i)) one = targets::fillForm(forms.calledParameter, {one});
      out.push_back(std::move(one));
    }
    return Join(out, ", ");
  };
  const std::string close = "}" + statementTerminator(g.target);
  const bool recursive = g.uastRecursive.contains(n);
  // A function called before its binding would be in scope is written as a
  // function of its own, which reads nothing of the enclosing function,
  // where the target has such a form.
  const bool hoisted = !forms.hoistedHeader.empty() && hoistedFunctions(g, *target).contains(n);
  if (hoisted && uastFunctionHasExternalCapture(graph, id, sourceNames)) {
    return Errorf("DIRECT_NATIVE_UNAVAILABLE: target %s function %s is called before its binding and reads names of "
                  "the enclosing function",
                  g.target, n);
  }
  // Java's native function values are read by name through `apply`: one
  // written after the function calling it is not in scope there.
  if (forms.style == Style::javaFunctional) {
    if (auto callees = g.uastCallees.find(n); callees != g.uastCallees.end()) {
      for (const std::string& callee : callees->second) {
        if (g.uastAhead.contains(callee) && !g.uastDeclaredAhead.contains(callee)) {
          return Errorf("DIRECT_NATIVE_UNAVAILABLE: target java function %s calls %s before its declaration", n, callee);
        }
      }
    }
  }
  // A target writing every parameter and result of a native function as a
  // number gives a function taking or giving a text the runtime form only.
  if (forms.numbersOnly) {
    const universalDecodedCommon* f = graph.decoded(id);
    bool text = false;
    if (f != nullptr && f->Type.Result) {
      const SemanticType& result = *f->Type.Result;
      text = result.Kind == "string";
      if (result.Kind == "tuple") {
        for (const SemanticType& one : result.Parameters) text = text || one.Kind == "string";
      }
    }
    for (const universalChild& p : graph.many(id, "parameter")) {
      const universalDecodedCommon* c = graph.decoded(p.ID);
      if (c != nullptr && c->Type.Kind == "string") text = true;
    }
    if (text) return Errorf("DIRECT_NATIVE_UNAVAILABLE: target %s writes native functions over numbers only", g.target);
  }
  // A function whose returns all give texts declares its result as a text.
  const bool text = givesInferredText(g, graph, id);
  const bool truth = !text && givesInferredTruth(g, graph, id);
  auto result = [&](std::string_view number, std::string_view words, std::string_view truthWord = {}) {
    return std::string(text ? words : truth && !truthWord.empty() ? truthWord : number);
  };
  // Go, C#, C++ and Kotlin declare such a function first and assign it
  // after: `:=`, `var` and `val` do not bind the name inside their own value.
  const bool assigned = writeDeclarationsFirst(g, graph, n, *target, false);
  std::string header;
  std::string end = close;
  // C++: the declared result of the function being written ("void" lets a
  // bare return leave it).
  std::string cppResult;
  if (forms.style == Style::cppLambda) {
    const cppSignature sig = cppFunctionSignature(g, graph, id, names.size());
    const std::vector<std::string>& types = sig.parameters;
    std::vector<std::string> params;
    for (std::size_t i = 0; i < names.size(); ++i) params.push_back(types[i] + " " + names[i]);
    cppResult = sig.result;
    const std::string result = sig.result.empty() ? "double" : sig.result;
    // `auto` cannot name the lambda inside itself; a std::function can.
    if (assigned) {
      header = n + " = [&](" + Join(params, ", ") + ") -> " + result + " {";
    } else if (recursive) {
      header = "std::function<" + result + "(" + Join(types, ", ") + ")> " + n + " = [&](" + Join(params, ", ") +
               ") -> " + result + " {";
    } else {
      header = "auto " + n + " = [&](" + Join(params, ", ") + ")" +
               (cppResult.empty() ? std::string() : " -> " + result) + " {";
    }
  } else if (forms.style == Style::javaFunctional) {
    // Called through `apply` whatever the arity: Function for one
    // parameter, BiFunction for two, a local interface of its own
    // otherwise (a one-argument Function does not take two).
    const std::vector<std::string> types = nativeParameterTypes(g, graph, id, *target, "Double");
    std::string type;
    const std::string given = result("Double", "String", "Boolean");
    if (names.size() == 1) {
      type = "java.util.function.Function<" + types[0] + ", " + given + ">";
    } else if (names.size() == 2) {
      type = "java.util.function.BiFunction<" + types[0] + ", " + types[1] + ", " + given + ">";
    } else {
      type = g.freshName("closure");
      g.line("interface " + type + " { " + given + " apply(" + typed("$2 $1", "Double") + "); }");
    }
    if (!recursive) {
      header = type + " " + n + " = (" + list("") + ") -> {";
    } else {
      // A lambda cannot name the variable it initializes; an anonymous
      // class can, through a field of the same name holding itself.
      g.line(type + " " + n + " = new " + type + "() {");
      ++g.indent;
      g.line("final " + type + " " + n + " = this;");
      header = "public " + given + " apply(" + typed("$2 $1", "Double") + ") {";
      end = "}";
    }
  } else {
    const std::string parameters = forms.number.empty() ? list("") : typed(forms.parameter, std::string(forms.number));
    // The function type of its arity, where the header names it.
    std::string type;
    if (forms.header.find("$4") != std::string_view::npos) {
      QM_TRY_ASSIGN(type, csharpFunctionType(static_cast<int64_t>(names.size())));
    }
    const std::string given = result(forms.resultNumber, forms.resultText, forms.resultTruth);
    const std::string_view form = hoisted                                      ? forms.hoistedHeader
                                  : assigned && !forms.assignedHeader.empty() ? forms.assignedHeader
                                                                               : forms.header;
    header = targets::fillForm(form, {n, parameters, given, type});
    if (hoisted) {
      end = forms.hoistedClose;
    } else if (forms.closedByIndentation) {
      end.clear();
    } else if (!forms.close.empty()) {
      end = forms.close;
    }
  }
  // A hoisted function may be written at file level, among the helpers.
  const bool zigFileLevel = forms.hoistedAtFileLevel && hoisted;
  const std::size_t start = g.b.size();
  const int enclosing = g.indent;
  if (zigFileLevel) g.indent = 0;
  g.line(header);
  ++g.indent;
  // Where a local is not in scope inside its own value, the function calls
  // itself by another name there.
  const bool zigSelf = !forms.selfName.empty() && recursive && !hoisted;
  if (zigSelf) g.bindings.push_back({{n, std::string(forms.selfName)}});
  std::string outerResult = g.cResultType;
  if (forms.style == Style::cppLambda) g.cResultType = cppResult;
  Error body = writeBody(g, graph, id, own, false, lastValue);
  g.cResultType = std::move(outerResult);
  if (zigSelf) g.bindings.pop_back();
  if (zigFileLevel && body) {
    g.b.resize(start);
    g.indent = enclosing;
  }
  QM_TRY(body);
  if (!forms.bodyEnd.empty()) g.line(std::string(forms.bodyEnd));
  // A function without results still has a number result here: a body
  // that does not end with a return gives zero, which no caller reads.
  if (!lastValue && !endsWithReturn(graph, id) && !forms.fallbackNumber.empty()) {
    g.line(result(forms.fallbackNumber, forms.fallbackText));
  }
  --g.indent;
  if (!end.empty()) g.line(end);
  if (forms.style == Style::javaFunctional && recursive) {
    --g.indent;
    g.line("};");
  }
  if (!forms.markRead.empty()) g.line(targets::fillForm(forms.markRead, {n}));
  if (zigFileLevel) {
    g.requireHelper("helper.native.function." + n, zigDiscardUnused(g.b.substr(start)));
    g.b.resize(start);
    g.indent = enclosing;
  }
  return {};
}

bool anyKind(const uastExecutionGraph& graph, int64_t id, bool withMissing,
             std::initializer_list<std::string_view> kinds) {
  for (int64_t n : uastSubtreePreorder(graph, id, withMissing)) {
    std::string_view kind = graph.kindOf(n);
    if (std::find(kinds.begin(), kinds.end(), kind) != kinds.end()) return true;
  }
  return false;
}

}  // namespace

std::vector<int64_t> uastSubtreePreorder(const uastExecutionGraph& graph, int64_t id, bool withMissing) {
  std::vector<int64_t> out;
  std::unordered_set<int64_t> seen;
  std::vector<int64_t> stack{id};
  while (!stack.empty()) {
    const int64_t n = stack.back();
    stack.pop_back();
    if (!seen.insert(n).second) continue;
    out.push_back(n);
    const std::vector<universalChild> children = graph.orderedChildren(n);
    for (auto c = children.rbegin(); c != children.rend(); ++c) {
      if (!withMissing && c->Meta.Missing) continue;
      if (!seen.contains(c->ID)) stack.push_back(c->ID);
    }
  }
  return out;
}

bool uastFunctionContainsLoop(const uastExecutionGraph& graph, int64_t id) {
  return anyKind(graph, id, true, {"while", "for", "repeat"});
}

bool uastFunctionRequiresStatementClosure(const uastExecutionGraph& graph, int64_t id) {
  return anyKind(graph, id, true, {"while", "for", "repeat", "switch", "switchstmt", "SwitchMatchStmt"});
}

bool uastFunctionHasExplicitReturn(const uastExecutionGraph& graph, int64_t id) {
  return anyKind(graph, id, false, {"return"});
}

namespace {

// Whether the body reads a name outside `allowed`, each name as `written`
// spells it.
template <class Written>
bool readsOutside(const uastExecutionGraph& graph, int64_t functionID, std::set<std::string, std::less<>> allowed,
                  const Written& written, const std::map<std::string, int64_t>* alsoAllowed = nullptr) {
  for (std::string_view constant : {"TRUE", "FALSE", "T", "F", "NULL", "NA", "NaN", "Inf", "pi"}) {
    allowed.insert(written(constant));
  }
  Result<std::optional<int64_t>> body = graph.one(functionID, "body", false);
  if (!body.ok() || !body->has_value()) return false;
  const std::vector<int64_t> walk = uastSubtreePreorder(graph, **body, false);
  std::unordered_set<int64_t> callees;
  for (int64_t n : walk) {
    if (graph.kindOf(n) != "call") continue;
    Result<std::optional<int64_t>> callee = graph.oneRelationNode(n, "call.calls", false);
    if (callee.ok() && callee->has_value()) callees.insert(**callee);
  }
  for (int64_t n : walk) {
    const universalDecodedCommon* d = graph.decoded(n);
    if (d == nullptr || d->Name.empty()) continue;
    if (d->Kind == "assign") {
      allowed.insert(written(d->Name));
    } else if (d->Kind == "identifier" && !callees.contains(n)) {
      const std::string name = written(d->Name);
      if (!allowed.contains(name) && (alsoAllowed == nullptr || !alsoAllowed->contains(name))) return true;
    }
  }
  return false;
}

// Whether a function C writes at file level reads a name other than its
// parameters `names` and the program's root functions, which stand at file
// level beside it (read from `g`, not copied per function).
bool cFileLevelCapture(const targetGen& g, const uastExecutionGraph& graph, int64_t functionID,
                       const std::vector<std::string>& names) {
  return readsOutside(graph, functionID, {names.begin(), names.end()}, [&](std::string_view n) { return g.name(n); },
                      &g.uastFunctions);
}

}  // namespace

bool uastFunctionHasExternalCapture(const uastExecutionGraph& graph, int64_t functionID,
                                    const std::vector<std::string>& parameters) {
  return readsOutside(graph, functionID, {parameters.begin(), parameters.end()},
                      [](std::string_view n) { return std::string(n); });
}

bool uastFunctionHasExternalCapture(const targetGen& g, const uastExecutionGraph& graph, int64_t functionID,
                                    const std::vector<std::string>& visible) {
  return readsOutside(graph, functionID, {visible.begin(), visible.end()},
                      [&](std::string_view n) { return g.name(n); });
}

std::set<std::string> uastClosureCells(targetGen& g, const uastExecutionGraph& graph) {
  std::set<std::string> out;
  if (functionSyntaxOf(g).cells.declare == nullptr) return out;
  // Each scope: the program's root block and every function's body. A
  // scope's own nodes leave out the bodies of the functions inside it.
  std::vector<int64_t> scopes{graph.root};
  for (int64_t id : graph.order) {
    if (graph.kindOf(id) == "function") scopes.push_back(id);
  }
  for (int64_t scope : scopes) {
    std::vector<int64_t> own;
    if (scope == graph.root) {
      std::set<int64_t> seen;
      std::vector<int64_t> stack{graph.root};
      while (!stack.empty()) {
        const int64_t n = stack.back();
        stack.pop_back();
        if (!seen.insert(n).second) continue;
        own.push_back(n);
        if (graph.kindOf(n) == "function") continue;
        for (const universalChild& c : graph.orderedChildren(n)) {
          if (!c.Meta.Missing) stack.push_back(c.ID);
        }
      }
    } else {
      own = ownStatements(graph, scope);
    }
    std::map<std::string, int> assignments;
    // A parameter is assigned once when the function is called.
    if (scope != graph.root) {
      for (const std::string& p : uastParameterNames(g, graph, scope)) ++assignments[p];
    }
    std::vector<int64_t> closures;
    for (int64_t n : own) {
      const universalDecodedCommon* c = graph.decoded(n);
      if (c == nullptr) continue;
      if (c->Kind == "assign" && !c->Name.empty()) ++assignments[g.name(c->Name)];
      if (c->Kind == "function" && n != scope) closures.push_back(n);
    }
    for (int64_t closure : closures) {
      std::set<std::string> inside;
      for (const std::string& p : uastParameterNames(g, graph, closure)) inside.insert(p);
      for (int64_t n : ownStatements(graph, closure)) {
        const universalDecodedCommon* c = graph.decoded(n);
        if (c != nullptr && c->Kind == "assign" && !c->Name.empty()) inside.insert(g.name(c->Name));
      }
      Result<std::optional<int64_t>> body = graph.one(closure, "body", false);
      if (!body.ok() || !body->has_value()) continue;
      // Reads anywhere below, nested closures included: they read the
      // same cell.
      for (int64_t n : uastSubtreePreorder(graph, **body, false)) {
        const universalDecodedCommon* c = graph.decoded(n);
        if (c == nullptr || c->Kind != "identifier" || c->Name.empty()) continue;
        const std::string name = g.name(c->Name);
        auto count = assignments.find(name);
        if (!inside.contains(name) && count != assignments.end() && count->second > 1) out.insert(name);
      }
    }
  }
  return out;
}

std::optional<std::string> uastCellAssignment(targetGen& g, const std::string& n, const std::string& e) {
  if (!g.cells.contains(n)) return std::nullopt;
  const targets::CellForms& cells = functionSyntaxOf(g).cells;
  for (const nameSet& scope : g.declared) {
    if (scope.contains(n)) return cells.store(g, n, e);
  }
  if (g.declared.empty()) g.declared.emplace_back();
  g.declared.back().insert(n);
  return cells.declare(g, n, e);
}

std::optional<std::string> uastCellRead(const targetGen& g, const std::string& n) {
  if (!g.cells.contains(n)) return std::nullopt;
  return Sprintf(functionSyntaxOf(g).cells.read, n);
}

std::string cFunctionPointerType(targetGen& g, const uastExecutionGraph& graph, const std::string& n) {
  auto found = g.uastFunctions.find(n);
  if (found == g.uastFunctions.end()) return "";
  const std::vector<std::string> names = uastParameterNames(g, graph, found->second);
  // The signature's text without the name: "static <result> n(<parameters>)"
  // gives the result and the parameter list of the pointer's type.
  const std::string signature = cFunctionSignature(g, graph, n, found->second, names);
  const std::string head = "static ";
  const std::size_t open = signature.find(" " + n + "(");
  if (!signature.starts_with(head) || open == std::string::npos) return "";
  const std::string result = signature.substr(head.size(), open - head.size());
  std::vector<std::string> types;
  for (std::size_t i = 0; i < names.size(); ++i) types.push_back(cParameterDeclaration(g, graph, found->second, i, ""));
  const std::string type = "uast_function_" + n;
  g.requireHelper("helper.native.function_type." + n,
                  "typedef " + result + " (*" + type + ")(" + (types.empty() ? std::string("void") : Join(types, ", ")) +
                      ");\n");
  // The value may be read before the function's own text: its prototype.
  g.requireHelper("helper.native.prototype." + n, signature + ";\n");
  return type;
}

std::string uastFunctionValueName(const targetGen& g, const std::string& n) {
  return javaHeld(g, n) ? n + "[0]" : n;
}

Result<std::string> csharpFunctionType(int64_t arity) {
  if (arity > kCSharpMaxFunctionArity) {
    return Errorf("C# function-value arity %d is outside the CLR Func contract", arity);
  }
  std::string out = "System.Func<";
  for (int64_t i = 0; i <= arity; ++i) {
    if (i > 0) out += ", ";
    out += "dynamic";
  }
  return out + ">";
}


std::map<std::size_t, std::size_t> uastFunctionParameters(const uastExecutionGraph& graph, int64_t functionID) {
  return parametersCalled(graph, functionID).arity;
}

std::vector<std::string> uastParameterNames(targetGen& g, const uastExecutionGraph& graph, int64_t functionID) {
  std::vector<std::string> out;
  const std::vector<universalChild>& params = graph.many(functionID, "parameter");
  for (std::size_t i = 0; i < params.size(); ++i) {
    const universalDecodedCommon* p = graph.decoded(params[i].ID);
    std::string n = (p == nullptr || p->Name.empty()) ? std::string() : g.name(p->Name);
    if (n.empty()) n = "arg" + std::to_string(i);
    out.push_back(std::move(n));
  }
  return out;
}

Error uastFunctionAssign(targetGen& g, const uastExecutionGraph& graph, const std::string& name, int64_t id) {
  if (!g.nativeDirect) {
    Result<uastFunctionFlow> flow = buildUASTFunctionFlow(&graph, id);
    if (!flow.ok() && flow.error().Text().find("path without explicit return") == std::string::npos) {
      return flow.error();
    }
  }
  if (g.entryWrapper && !g.entryBinding.empty() && name == g.entryBinding && graph.many(id, "parameter").empty()) {
    QM_TRY_ASSIGN(std::optional<int64_t> body, graph.one(id, "body", true));
    return uastStatementBody(g, graph, *body);
  }
  if (!g.nativeDirect) {
    g.nativeNumberFunctions.erase(name);
    return runtimeFunction(g, graph, name, id);
  }
  QM_TRY(nativeFunction(g, graph, name, id));
  const std::vector<std::string> types = nativeParameterTypes(g, graph, id, L::Java, "Double");
  if (!givesInferredText(g, graph, id) && !givesInferredTruth(g, graph, id) &&
      std::all_of(types.begin(), types.end(), [](const std::string& t) { return t == "Double"; })) {
    g.nativeNumberFunctions.insert(name);
  } else {
    g.nativeNumberFunctions.erase(name);
  }
  return Error();
}

Result<std::string> uastLambdaValueExpression(targetGen& g, const uastExecutionGraph& graph, int64_t functionID) {
  const std::vector<std::string> names = uastParameterNames(g, graph, functionID);
  QM_TRY_ASSIGN(std::optional<int64_t> body, graph.one(functionID, "body", true));
  std::string saved_b;
  saved_b.swap(g.b);
  const int saved_indent = g.indent;
  const std::vector<nameSet> saved_declared = g.declared;
  const std::vector<std::map<std::string, std::string>> saved_bindings = g.bindings;
  g.indent = 1;
  std::map<std::string, std::string> bound;
  for (const std::string& p : names) bound[p] = p;
  g.bindings.push_back(std::move(bound));
  g.declared.emplace_back(names.begin(), names.end());
  const bool entry = std::exchange(g.entryWrapper, false);
  Error err = uastStatementBody(g, graph, *body);
  g.entryWrapper = entry;
  std::string text;
  text.swap(g.b);
  g.b.swap(saved_b);
  g.indent = saved_indent;
  g.declared = saved_declared;
  g.bindings = saved_bindings;
  if (err) return err;
  const targets::TargetDescriptor* descriptor = targets::targetDescriptor(g.target);
  if (descriptor != nullptr && !descriptor->operations.nativeFunctions.lambda.empty()) {
    const targets::NativeFunctionForms& forms = descriptor->operations.nativeFunctions;
    if (names.size() == 1 && !forms.lambdaSingle.empty()) return targets::fillForm(forms.lambdaSingle, {names[0], text});
    std::vector<std::string> params;
    for (const std::string& p : names) params.push_back(targets::fillForm(forms.lambdaParameter, {p}));
    return targets::fillForm(forms.lambda, {Join(params, ", "), text});
  }
  return Errorf("DIRECT_NATIVE_UNAVAILABLE: target %s has no closure value syntax", g.target);
}


namespace {

// The place of the parameter that argument `a` of call `call` binds in
// function `function`: its position among the positional arguments, or
// the parameter of its name; nullopt for a name no parameter has.
std::optional<std::size_t> parameterPlace(const uastExecutionGraph& graph, int64_t function, int64_t call,
                                          std::size_t a) {
  const std::vector<universalChild>& given = graph.many(call, "argument");
  if (given[a].Meta.Name.empty()) {
    std::size_t place = 0;
    for (std::size_t i = 0; i < a; ++i) place += given[i].Meta.Name.empty() ? 1 : 0;
    return place;
  }
  const std::vector<universalChild>& params = graph.many(function, "parameter");
  for (std::size_t k = 0; k < params.size(); ++k) {
    const universalDecodedCommon* p = graph.decoded(params[k].ID);
    if (p != nullptr && p->Name == given[a].Meta.Name) return k;
  }
  return std::nullopt;
}

// Whether the function value `id` is an argument of a call of a root
// function whose body calls the parameter it binds with as many arguments
// as the value takes.
bool passedAsCalledParameter(const targetGen& g, const uastExecutionGraph& graph, int64_t id) {
  const std::size_t arity = graph.many(id, "parameter").size();
  for (int64_t n : graph.order) {
    if (graph.kindOf(n) != "call") continue;
    const std::vector<universalChild>& given = graph.many(n, "argument");
    for (std::size_t a = 0; a < given.size(); ++a) {
      if (given[a].ID != id || given[a].Meta.Missing) continue;
      Result<std::optional<int64_t>> callee = graph.oneRelationNode(n, "call.calls", false);
      if (!callee.ok() || !callee->has_value()) return false;
      const universalDecodedCommon* named = graph.decoded(**callee);
      if (named == nullptr || named->Kind != "identifier") return false;
      auto root = g.uastFunctions.find(g.name(named->Name));
      if (root == g.uastFunctions.end()) return false;
      const std::optional<std::size_t> place = parameterPlace(graph, root->second, n, a);
      if (!place) return false;
      const std::map<std::size_t, std::size_t> called = parametersCalled(graph, root->second).arity;
      auto found = called.find(*place);
      return found != called.end() && found->second == arity;
    }
  }
  return false;
}

}  // namespace

Result<std::optional<std::string>> uastFunctionLiteral(targetGen& g, const uastExecutionGraph& graph,
                                                       int64_t functionID) {
  const std::optional<L> target = LanguageNamed(g.target);
  if (!g.nativeDirect || !target || !passedAsCalledParameter(g, graph, functionID)) {
    return std::optional<std::string>();
  }
  const bool lastValue = givesLastValue(graph, functionID);
  if (uastFunctionGivesVector(graph, functionID)) {
    return Errorf("DIRECT_NATIVE_UNAVAILABLE: target %s: function value node %d gives a vector where a function of "
                  "numbers is taken",
                  g.target, functionID);
  }
  const calledParameters called = parametersCalled(graph, functionID);
  if (!called.conflict.empty()) {
    return Errorf("DIRECT_NATIVE_UNAVAILABLE: target %s: parameter %s of function value node %d is called with "
                  "different numbers of arguments or assigned",
                  g.target, called.conflict, functionID);
  }
  const targets::NativeFunctionStyle style = targets::targetDescriptor(*target).operations.nativeFunctions.style;
  if (style == targets::NativeFunctionStyle::javaFunctional) {
    for (const auto& [position, arity] : called.arity) {
      if (functionParameterType(*target, arity).empty()) {
        return Errorf("DIRECT_NATIVE_UNAVAILABLE: target java has no native type for parameter %d of function value "
                      "node %d, a function called with %d arguments",
                      static_cast<int64_t>(position) + 1, functionID, static_cast<int64_t>(arity));
      }
    }
  }
  const std::vector<std::string> sourceNames = uastParameterNames(g, graph, functionID);
  const targets::FunctionLiteralForms& literal = targets::targetDescriptor(*target).functionLiterals;
  // A pointer to a function holds nothing of the code around it; the
  // program's functions are reachable by name.
  if (literal.pointer) {
    std::vector<std::string> visible = sourceNames;
    for (const auto& [root, rootID] : g.uastFunctions) visible.push_back(root);
    if (uastFunctionHasExternalCapture(g, graph, functionID, visible)) {
      return Errorf("DIRECT_NATIVE_UNAVAILABLE: target %s: function value node %d reads a name of the enclosing "
                    "code, which a function pointer cannot hold",
                    g.target, functionID);
    }
  }
  if (literal.fileLevel) {
    std::string f = g.freshName("closure");
    QM_TRY(cFunction(g, graph, f, functionID, sourceNames, lastValue));
    return std::optional<std::string>(std::move(f));
  }
  // The other targets without a literal write it as a local function of its
  // own, just before the statement that passes it (Python's lambda holds no
  // statements; Nim's anonymous proc stands on lines of its own).
  if (literal.header.empty()) {
    std::string f = g.freshName("closure");
    QM_TRY(nativeFunction(g, graph, f, functionID, lastValue));
    return std::optional<std::string>(targets::fillForm(literal.localValue, {f}));
  }
  const functionNames own = ownNames(g, graph, functionID, false);
  const std::string number(literal.number);
  const std::vector<std::string> types = nativeParameterTypes(g, graph, functionID, *target, number);
  std::vector<std::string> params;
  for (std::size_t i = 0; i < own.header.size(); ++i) {
    const std::string& type = i < types.size() ? types[i] : number;
    params.push_back(targets::fillForm(literal.parameter, {own.header[i], type}));
  }
  // The function type of the parameters' count, where the header names it.
  std::string type;
  if (literal.header.find("$2") != std::string_view::npos) {
    QM_TRY_ASSIGN(type, csharpFunctionType(static_cast<int64_t>(params.size())));
  }
  const std::string header = targets::fillForm(literal.header, {Join(params, ", "), type});
  const std::string close(literal.close);
  // The body is written apart, one level in from the line that takes the
  // literal, and put back in place.
  std::string enclosing;
  enclosing.swap(g.b);
  const int indent = g.indent;
  ++g.indent;
  Error body = writeBody(g, graph, functionID, own, false, lastValue);
  if (!body && !lastValue && !endsWithReturn(graph, functionID)) {
    // A path that leaves without a value gives zero (null in C#), which no
    // caller reads.
    if (!literal.nullReturn.empty()) g.line(literal.nullReturn);
  }
  std::string text;
  text.swap(g.b);
  g.b.swap(enclosing);
  g.indent = indent;
  QM_TRY(body);
  return std::optional<std::string>(header + "\n" + text + std::string(static_cast<std::size_t>(4 * indent), ' ') +
                                    close);
}

}  // namespace qm
