#include "backend/codegen/native/inline_calls.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>

#include "backend/codegen/assembly/generator_primitives.h"
#include "backend/codegen/native/expression_emission.h"
#include "backend/codegen/native/function_values.h"
#include "backend/codegen/native/statement_emission.h"
#include "backend/codegen/runtime/operator_lowering.h"
#include "backend/codegen/targets/targets.h"
#include "lang/language.h"
#include "matrixir/lexer.h"
#include "support/format.h"

namespace qm {
namespace {

using L = LanguageId;

std::optional<int64_t> child(const uastExecutionGraph& graph, int64_t id, std::string_view role) {
  Result<std::optional<int64_t>> c = graph.one(id, role, false);
  if (!c.ok()) return std::nullopt;
  return *c;
}

using targets::joinEach;

// Native expansions are typed like the native function values (float64 in
// go and nim, double in c, cpp and java): parameters bound as runtime values
// (any, Object, RValue) would leave the body's arithmetic uncompilable or
// the text calling a runtime the native form does not carry. Parameters and
// results are numbers; locals and effects take the type of their value
// (numbers too in c, which has no inferred declaration).
bool typedExpansion(const targetGen& g) {
  if (!g.nativeDirect) return false;
  const targets::TargetDescriptor* descriptor = targets::targetDescriptor(g.target);
  return descriptor != nullptr && descriptor->typedLetExpression != nullptr;
}

// The let form of an expansion: `numeric` lets are parameters. Outside a
// typed expansion the generation's own let form.
Result<std::string> expansionLet(targetGen& g, const std::vector<valueBinding>& lets, std::string_view result,
                                 bool numeric) {
  if (lets.empty() || !typedExpansion(g)) return g.letExpression(lets, result);
  return targets::targetDescriptor(g.target)->typedLetExpression(g, lets, result, numeric);
}

// An "if" of a lowered flow: in a typed go expansion both branches are
// numbers, so the value is one too.
std::string flowConditional(const targetGen& g, std::string_view condition, std::string_view yes,
                            std::string_view no) {
  if (typedExpansion(g) && targets::targetDescriptor(g.target)->typedFlowConditional) {
    return "func() float64 { if " + std::string(condition) + " { return " + std::string(yes) + " }; return " +
           std::string(no) + " }()";
  }
  return conditionalValue(g, condition, yes, no);
}

// Puts `g.bindings` back to its depth on every way out.
class bindingsDepth {
 public:
  explicit bindingsDepth(targetGen& g) : g_(g), size_(g.bindings.size()) {}
  ~bindingsDepth() {
    if (g_.bindings.size() > size_) g_.bindings.resize(size_);
  }
  bindingsDepth(const bindingsDepth&) = delete;
  bindingsDepth& operator=(const bindingsDepth&) = delete;

 private:
  targetGen& g_;
  std::size_t size_;
};

// Marks a function as being inlined for the duration of one call, and gives
// the outermost expansion the flow budget every nested lowering shares.
class activeInline {
 public:
  activeInline(targetGen& g, int64_t id) : g_(g), id_(id), outermost_(g.flowBudget < 0) {
    g_.uastActiveInline.insert(id_);
    if (outermost_) g_.flowBudget = kFunctionFlowBudget;
  }
  ~activeInline() {
    g_.uastActiveInline.erase(id_);
    if (outermost_) g_.flowBudget = -1;
  }
  activeInline(const activeInline&) = delete;
  activeInline& operator=(const activeInline&) = delete;

 private:
  targetGen& g_;
  int64_t id_;
  bool outermost_;
};

// A runtime value bound twice is cloned where values move into calls.
std::string rustClone(const targetGen& g, std::string text) {
  const targets::TargetDescriptor* descriptor = targets::targetDescriptor(g.target);
  if (descriptor != nullptr && descriptor->nativeTypes.valuesMove) text += ".clone()";
  return text;
}

std::string trimLower(std::string_view s) {
  constexpr std::string_view ws = " \t\n\r\f\v";
  const std::size_t begin = s.find_first_not_of(ws);
  if (begin == std::string_view::npos) return "";
  std::string out(s.substr(begin, s.find_last_not_of(ws) - begin + 1));
  for (char& ch : out) {
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  }
  return out;
}

const universalDecodedCommon& decodedOf(const uastExecutionGraph& graph, int64_t id) {
  static const universalDecodedCommon none;
  const universalDecodedCommon* d = graph.decoded(id);
  return d ? *d : none;
}

// "inline function %d %q (%s %s -> %s) at %s: %w" around a flow failure.
Error flowFailure(const uastExecutionGraph& graph, int64_t functionID, const Error& err) {
  const universalDecodedCommon& f = decodedOf(graph, functionID);
  std::string result = "unspecified";
  if (f.Type.Result) result = f.Type.Result->Kind + ":" + f.Type.Result->Name;
  std::string at = "unknown";
  auto node = graph.nodes.find(functionID);
  if (node != graph.nodes.end() && node->second->Source) {
    const SemanticSourceSpan& s = *node->second->Source;
    at = Sprintf("%s:%d:%d", s.File, s.StartLine, s.StartColumn);
  }
  return Errorf("inline function %d %q (%s %s -> %s) at %s: %w", functionID, f.Name, f.Type.Kind, f.Type.Name, result,
                at, err);
}

}  // namespace

matrixir::SparseMatrix uastParameterDemand(const uastExecutionGraph& graph, int64_t functionID) {
  const std::vector<universalChild>& parameters = graph.many(functionID, "parameter");
  const int64_t n = static_cast<int64_t>(parameters.size());
  std::map<std::string, int64_t, std::less<>> index;
  for (int64_t i = 0; i < n; ++i) {
    const universalDecodedCommon* p = graph.decoded(parameters[static_cast<std::size_t>(i)].ID);
    index[p ? p->Name : std::string()] = i;
  }
  std::optional<int64_t> body = child(graph, functionID, "body");
  if (!body) return matrixir::NewSparseMatrix(0, n);
  std::vector<int64_t> columns;
  for (int64_t node : uastSubtreePreorder(graph, *body, true)) {
    const universalDecodedCommon* d = graph.decoded(node);
    if (d == nullptr || d->Kind != "identifier") continue;
    auto it = index.find(d->Name);
    if (it != index.end()) columns.push_back(it->second);
  }
  if (columns.empty()) return matrixir::NewSparseMatrix(0, 0);
  matrixir::SparseMatrix demand = matrixir::NewSparseMatrix(static_cast<int64_t>(columns.size()), n);
  demand.ReserveRows(columns.size());
  for (std::size_t r = 0; r < columns.size(); ++r) demand.Set(static_cast<int64_t>(r), columns[r], 1);
  return demand;
}

bool uastStrictReturn(const uastExecutionGraph& graph, int64_t functionID) {
  std::optional<int64_t> body = child(graph, functionID, "body");
  if (!body) return false;
  const std::vector<universalChild>& statements = graph.many(*body, "statement");
  if (statements.size() != 1) return false;
  if (graph.kindOf(statements[0].ID) != "return") return false;
  std::optional<int64_t> expression = child(graph, statements[0].ID, "expression");
  return expression && uastStrictExpression(graph, *expression);
}

bool uastStrictExpression(const uastExecutionGraph& graph, int64_t id) {
  std::vector<int64_t> pending{id};
  std::size_t visited = 0;
  while (!pending.empty()) {
    const int64_t n = pending.back();
    pending.pop_back();
    // A tree is visited once per node; more visits than nodes means a
    // shared or cyclic operand, which is not a plain expression.
    if (++visited > graph.nodes.size() + 1) return false;
    const std::string_view kind = graph.kindOf(n);
    if (kind == "literal" || kind == "identifier") continue;
    if (kind == "unary") {
      std::optional<int64_t> value = child(graph, n, "value");
      if (!value) return false;
      pending.push_back(*value);
      continue;
    }
    if (kind == "binary") {
      const universalDecodedCommon* d = graph.decoded(n);
      if (d->Operation.Operator == "&&" || d->Operation.Operator == "||") return false;
      std::optional<int64_t> left = child(graph, n, "left");
      std::optional<int64_t> right = child(graph, n, "right");
      if (!left || !right) return false;
      pending.push_back(*right);
      pending.push_back(*left);
      continue;
    }
    return false;
  }
  return true;
}

Result<std::string> uastVariadicPack(targetGen& g, const SemanticType& typ, const std::vector<std::string>& values) {
  const std::string& target = g.target;
  const targets::TargetDescriptor* descriptor = targets::targetDescriptor(target);
  if (descriptor != nullptr && !descriptor->variadicPack.open.empty()) {
    const targets::VariadicPack& pack = descriptor->variadicPack;
    if (pack.aggregatesOnly && typ.Kind != "slice" && typ.Kind != "array" && typ.Kind != "vector" &&
        typ.Kind != "list") {
      return Errorf("variadic parameter type %q is not an aggregate", typ.Kind);
    }
    return std::string(pack.open) + joinEach(values, pack.before, pack.after) + std::string(pack.close);
  }
  return Errorf("target %q has no native variadic aggregate representation", target);
}

bool uastEffectfulCall(const targetGen& g, const uastExecutionGraph& graph, int64_t id) {
  for (const universalChild& argument : graph.many(id, "argument")) {
    if (!argument.Meta.Missing && !uastEffectFree(g, graph, argument.ID)) return true;
  }
  return false;
}

Result<std::string> uastNativeLoopClosure(targetGen& g, const uastExecutionGraph& graph, int64_t functionID) {
  const targets::TargetDescriptor* descriptor = targets::targetDescriptor(g.target);
  if (descriptor == nullptr || !descriptor->closures.nativeLoopClosure) {
    return Errorf("DIRECT_NATIVE_UNAVAILABLE: target %s has no native statement-closure template", g.target);
  }
  QM_TRY_ASSIGN(std::optional<int64_t> body, graph.one(functionID, "body", true));
  std::string saved_b;
  saved_b.swap(g.b);
  const int saved_indent = g.indent;
  const std::vector<nameSet> saved_declared = g.declared;
  g.indent = 1;
  // The parameters become locals of the closure, copied from what the
  // inline call binds them to, so that the body's assignments to them
  // (a loop counting one down) change the value the body reads next.
  std::map<std::string, std::string> locals;
  nameSet declared;
  for (const universalChild& p : graph.many(functionID, "parameter")) {
    const universalDecodedCommon* d = graph.decoded(p.ID);
    const std::string k = g.name(d ? d->Name : "");
    if (k.empty() || locals.contains(k)) continue;
    for (auto scope = g.bindings.rbegin(); scope != g.bindings.rend(); ++scope) {
      auto bound = scope->find(k);
      if (bound == scope->end()) continue;
      g.line("auto " + k + " = " + bound->second + ";");
      locals[k] = k;
      declared.insert(k);
      break;
    }
  }
  g.declared.push_back(std::move(declared));
  g.bindings.push_back(std::move(locals));
  Error err = uastStatementBody(g, graph, *body);
  g.bindings.pop_back();
  std::string text;
  text.swap(g.b);
  g.b.swap(saved_b);
  g.indent = saved_indent;
  g.declared = saved_declared;
  if (err) return err;
  return "([&]() -> auto {\n" + text + "}())";
}

Result<std::string> uastInlineCall(targetGen& g, const uastExecutionGraph& graph, int64_t functionID, int64_t callID,
                                   const std::vector<std::string>& args) {
  if (g.uastActiveInline.contains(functionID)) {
    return Error::New("recursive inline call requires a recursive function representation");
  }
  activeInline guard(g, functionID);
  const std::vector<universalChild>& params = graph.many(functionID, "parameter");
  const std::vector<universalChild>& arguments = graph.many(callID, "argument");
  const std::size_t n = params.size();
  const std::size_t m = arguments.size();
  if (args.size() != m) {
    return Errorf("inline call %d has %d argument texts for %d arguments", callID, static_cast<int64_t>(args.size()),
                  static_cast<int64_t>(m));
  }
  const universalDecodedCommon& function = decodedOf(graph, functionID);

  // The variadic parameter, which must be the last one.
  int64_t variadic = -1;
  for (std::size_t i = 0; i < n; ++i) {
    const std::string mode = trimLower(decodedOf(graph, params[i].ID).Operation.ParameterMode);
    if (mode != "variadic" && mode != "variadic_positional") continue;
    if (variadic >= 0 || i + 1 != n) return Errorf("invalid variadic parameter contract on closure %d", functionID);
    variadic = static_cast<int64_t>(i);
  }

  // Binding: the parameter each argument takes (-1 for an empty slot).
  std::vector<int64_t> boundTo(m, -1);
  std::vector<bool> used(n, false);
  std::size_t position = 0;
  for (std::size_t j = 0; j < m; ++j) {
    const universalChild& argument = arguments[j];
    int64_t taken = -1;
    if (!argument.Meta.Name.empty()) {
      for (std::size_t i = 0; i < n; ++i) {
        if (decodedOf(graph, params[i].ID).Name == argument.Meta.Name) {
          taken = static_cast<int64_t>(i);
          break;
        }
      }
    } else {
      while (position < n && used[position] && static_cast<int64_t>(position) != variadic) ++position;
      if (variadic < 0 || static_cast<int64_t>(position) < variadic) {
        if (position < n) taken = static_cast<int64_t>(position++);
      } else {
        taken = variadic;
      }
    }
    if (taken < 0) {
      std::vector<std::string> parameterList;
      for (const universalChild& p : params) {
        const universalDecodedCommon& d = decodedOf(graph, p.ID);
        parameterList.push_back(Sprintf("%d:%s:%s", p.ID, d.Name, d.Type.Kind));
      }
      std::vector<std::string> actual;
      for (const universalChild& a : arguments) {
        actual.push_back(Sprintf("%d:%s:%s:%s", a.ID, a.Meta.Role, decodedOf(graph, a.ID).Kind, a.Meta.Name));
      }
      return Errorf(
          "arity or unknown named argument %q at UAST call %d to function %d %q (argument %d of %d; parameters=%d %v; "
          "actual=%v)",
          argument.Meta.Name, callID, functionID, function.Name, static_cast<int64_t>(j), static_cast<int64_t>(m),
          static_cast<int64_t>(n), parameterList, actual);
    }
    const universalDecodedCommon& parameter = decodedOf(graph, params[static_cast<std::size_t>(taken)].ID);
    if (taken != variadic) {
      if (used[static_cast<std::size_t>(taken)]) return Errorf("duplicate argument %q", parameter.Name);
      used[static_cast<std::size_t>(taken)] = true;
    }
    if (argument.Meta.Missing) {
      QM_TRY_ASSIGN(std::optional<int64_t> fallback,
                    graph.one(params[static_cast<std::size_t>(taken)].ID, "default", false));
      if (!fallback) return Errorf("missing argument %s", parameter.Name);
      continue;
    }
    boundTo[j] = taken;
  }
  std::vector<bool> bound(n, false);
  for (int64_t i : boundTo) {
    if (i >= 0) bound[static_cast<std::size_t>(i)] = true;
  }
  for (std::size_t i = 0; i < n; ++i) {
    if (static_cast<int64_t>(i) == variadic || bound[i]) continue;
    QM_TRY_ASSIGN(std::optional<int64_t> fallback, graph.one(params[i].ID, "default", false));
    if (!fallback) return Errorf("arity: missing argument %s", decodedOf(graph, params[i].ID).Name);
  }

  // Demand and effects: which arguments feed each parameter read.
  const matrixir::SparseMatrix demand = uastParameterDemand(graph, functionID);
  matrixir::SparseMatrix binding = matrixir::NewSparseMatrix(static_cast<int64_t>(n), static_cast<int64_t>(m));
  for (std::size_t j = 0; j < m; ++j) {
    if (boundTo[j] >= 0) binding.Set(boundTo[j], static_cast<int64_t>(j), 1);
  }
  matrixir::SparseMatrix effects = matrixir::NewSparseMatrix(static_cast<int64_t>(m), 1);
  for (std::size_t j = 0; j < m; ++j) {
    if (!arguments[j].Meta.Missing && !uastEffectFree(g, graph, arguments[j].ID)) effects.Set(static_cast<int64_t>(j), 0, 1);
  }
  matrixir::SparseMatrix actualDemand = matrixir::NewSparseMatrix(demand.Rows, static_cast<int64_t>(m));
  if (demand.Rows > 0 && demand.Cols > 0 && n > 0 && m > 0) {
    QM_TRY_ASSIGN(actualDemand, demand.Multiply(binding));
  }
  matrixir::SparseMatrix effectUses = matrixir::NewSparseMatrix(actualDemand.Rows, actualDemand.Rows > 0 ? 1 : 0);
  if (actualDemand.Rows > 0 && actualDemand.Cols > 0) {
    QM_TRY_ASSIGN(effectUses, actualDemand.Multiply(effects));
  }
  const bool lazy = g.evaluation == "lazy_demand";
  if (lazy && !uastStrictReturn(graph, functionID) && effectUses.NonZeros() > 0) {
    return Error::New("lazy effectful argument requires a promise in this function body");
  }

  // Evaluation order, then one let per evaluated argument.
  std::vector<std::size_t> order;
  if (lazy) {
    std::vector<bool> taken(m, false);
    actualDemand.Each([&](int64_t, int64_t j, double v) {
      if (v == 0 || taken[static_cast<std::size_t>(j)]) return;
      taken[static_cast<std::size_t>(j)] = true;
      order.push_back(static_cast<std::size_t>(j));
    });
  } else {
    for (std::size_t j = 0; j < m; ++j) {
      if (!arguments[j].Meta.Missing) order.push_back(j);
    }
  }
  std::vector<std::string> values(m);
  std::vector<valueBinding> lets;
  for (std::size_t j : order) {
    values[j] = g.freshName("arg");
    g.cValues.insert(values[j]);
    lets.push_back({values[j], args[j]});
  }

  // What each parameter stands for inside the body.
  const std::string null = nullLiteral(g.target);
  std::map<std::string, std::string> scope;
  for (std::size_t i = 0; i < n; ++i) {
    const universalDecodedCommon& parameter = decodedOf(graph, params[i].ID);
    const std::string k = g.name(parameter.Name);
    if (static_cast<int64_t>(i) == variadic) {
      std::vector<std::string> packed;
      for (std::size_t j = 0; j < m; ++j) {
        if (boundTo[j] == variadic && !values[j].empty()) packed.push_back(values[j]);
      }
      Result<std::string> pack = uastVariadicPack(g, parameter.Type, packed);
      if (!pack.ok()) return Errorf("closure %d variadic parameter %q: %w", functionID, parameter.Name, pack.error());
      scope[k] = *pack;
      continue;
    }
    for (std::size_t j = 0; j < m; ++j) {
      if (boundTo[j] != static_cast<int64_t>(i)) continue;
      scope[k] = values[j].empty() ? null : rustClone(g, values[j]);
      break;
    }
  }
  bindingsDepth restoreBindings(g);
  g.bindings.push_back(scope);

  // Defaults, evaluated after every argument and able to read the
  // parameters bound before them.
  for (std::size_t i = 0; i < n; ++i) {
    const universalDecodedCommon& parameter = decodedOf(graph, params[i].ID);
    const std::string k = g.name(parameter.Name);
    if (g.bindings.back().contains(k)) continue;
    QM_TRY_ASSIGN(std::optional<int64_t> fallback, graph.one(params[i].ID, "default", false));
    if (!fallback) return Errorf("arity: missing argument %s", parameter.Name);
    QM_TRY_ASSIGN(std::string text, uastExpression(g, graph, *fallback));
    const std::string name = g.freshName("default");
    g.cValues.insert(name);
    lets.push_back({name, text});
    g.bindings.back()[k] = rustClone(g, name);
  }

  if (uastFunctionRequiresStatementClosure(graph, functionID)) {
    if (g.nativeDirect) {
      QM_TRY_ASSIGN(std::string closure, uastNativeLoopClosure(g, graph, functionID));
      return expansionLet(g, lets, closure, true);
    }
    const targets::TargetDescriptor* descriptor = targets::targetDescriptor(g.target);
    if (descriptor != nullptr && descriptor->closures.runtimeLoopClosure) {
      const std::string closure = g.freshName("closure");
      const std::size_t body_length = g.b.size();
      const int indent = g.indent;
      Error err = uastFunctionAssign(g, graph, closure, functionID);
      if (!err) {
        // The closure binds by position: the let names in their places, the
        // null literal for an argument lazy evaluation left out.
        std::vector<std::string> callArgs;
        for (std::size_t j = 0; j < m; ++j) callArgs.push_back(values[j].empty() ? null : values[j]);
        return g.letExpression(lets, callUser(g.target, closure, callArgs));
      }
      // A definition that failed half way leaves no lines behind.
      g.b.resize(body_length);
      g.indent = indent;
    }
    return Errorf("DIRECT_NATIVE_UNAVAILABLE: function %d holds a loop or switch, which %s cannot expand in place",
                  functionID, g.target);
  }

  Result<uastFunctionFlow> flow = buildUASTFunctionFlow(&graph, functionID);
  if (!flow.ok()) return flowFailure(graph, functionID, flow.error());
  const std::map<std::string, std::string> bodyScope = g.bindings.back();
  QM_TRY_ASSIGN(std::string body, uastLowerFunctionFlow(g, *flow, bodyScope));
  return expansionLet(g, lets, body, true);
}

Result<std::string> uastLowerFunctionFlow(targetGen& g, const uastFunctionFlow& flow,
                                          const std::map<std::string, std::string>& scope) {
  if (flow.stateMachine) return Error::New("state-machine function requires a target closure lowering");
  if (flow.graph == nullptr) return Error::New("function flow without a graph");
  const uastExecutionGraph& graph = *flow.graph;
  // A lowering outside an inline expansion has a budget of its own.
  const bool ownBudget = g.flowBudget < 0;
  if (ownBudget) g.flowBudget = kFunctionFlowBudget;
  struct budgetOwner {
    targetGen& g;
    bool own;
    ~budgetOwner() {
      if (own) g.flowBudget = -1;
    }
  } owner{g, ownBudget};
  bindingsDepth restoreBindings(g);
  const std::string null = nullLiteral(g.target);

  // One frame per flow node being lowered; its local name map is the top of
  // `g.bindings` while its successors are lowered.
  enum class Phase { Enter, AfterLet, AfterTrue, AfterFalse };
  struct Frame {
    int64_t node = 0;
    Phase phase = Phase::Enter;
    std::string name;  // the let name (assign, expression)
    std::string value; // the let value, or the condition (if)
    std::string yes;   // the lowered true branch (if)
    int64_t whenFalse = 0;
  };
  std::vector<Frame> frames;
  frames.emplace_back().node = flow.entry;
  g.bindings.push_back(scope);
  std::string result;  // the text of the frame that finished last
  auto finish = [&](std::string text) {
    result = std::move(text);
    frames.pop_back();
    g.bindings.pop_back();
  };
  auto descend = [&](int64_t successor) {
    std::map<std::string, std::string> local = g.bindings.back();
    frames.emplace_back().node = successor;
    g.bindings.push_back(std::move(local));
  };
  while (!frames.empty()) {
    Frame& f = frames.back();
    if (f.phase == Phase::AfterLet) {
      QM_TRY_ASSIGN(std::string let, expansionLet(g, {{f.name, f.value}}, result, false));
      finish(std::move(let));
      continue;
    }
    if (f.phase == Phase::AfterTrue) {
      f.yes = std::move(result);
      f.phase = Phase::AfterFalse;
      descend(f.whenFalse);
      continue;
    }
    if (f.phase == Phase::AfterFalse) {
      finish(flowConditional(g, f.value, f.yes, result));
      continue;
    }
    if (--g.flowBudget < 0) return Errorf("function flow expansion exceeds %d nodes", kFunctionFlowBudget);
    if (f.node == 0) {
      if (!flow.implicitVoidReturn) return Error::New("function flow reached implicit fallthrough");
      finish(null);
      continue;
    }
    if (f.node < 0 || f.node >= static_cast<int64_t>(flow.ids.size())) {
      return Errorf("missing flow edge at %d", f.node);
    }
    const int64_t id = flow.ids[static_cast<std::size_t>(f.node)];
    const std::string kind(graph.kindOf(id));
    if (kind == "assign" || kind == "expression") {
      // An assignment holds its value as "expression" or, as the
      // canonicaliser writes it, "value".
      QM_TRY_ASSIGN(std::optional<int64_t> child, graph.one(id, "expression", kind == "expression"));
      if (!child) {
        QM_TRY_ASSIGN(child, graph.one(id, "value", true));
      }
      QM_TRY_ASSIGN(f.value, uastExpression(g, graph, *child));
      f.name = g.freshName(kind == "assign" ? "local" : "effect");
      g.cValues.insert(f.name);
      if (kind == "assign") g.bindings.back()[g.name(decodedOf(graph, id).Name)] = rustClone(g, f.name);
      QM_TRY_ASSIGN(int64_t next, flowSuccessor(flow.A, f.node));
      f.phase = Phase::AfterLet;
      descend(next);
      continue;
    }
    if (kind == "call") {
      // A call standing as a statement (Python's print(x) in a body) runs
      // for its effect, as an expression statement does: its result, void
      // or several values in some targets, is bound to no name.
      QM_TRY_ASSIGN(f.value, uastExpression(g, graph, id));
      f.name.clear();
      QM_TRY_ASSIGN(int64_t next, flowSuccessor(flow.A, f.node));
      f.phase = Phase::AfterLet;
      descend(next);
      continue;
    }
    if (kind == "return") {
      QM_TRY_ASSIGN(std::optional<int64_t> child, graph.one(id, "expression", false));
      if (!child) {
        finish(null);
        continue;
      }
      QM_TRY_ASSIGN(std::string text, uastExpression(g, graph, *child));
      finish(std::move(text));
      continue;
    }
    if (kind == "if") {
      QM_TRY_ASSIGN(std::optional<int64_t> condition, graph.one(id, "condition", true));
      QM_TRY_ASSIGN(f.value, uastExpression(g, graph, *condition));
      QM_TRY_ASSIGN(int64_t whenTrue, flowSuccessor(flow.T, f.node));
      QM_TRY_ASSIGN(f.whenFalse, flowSuccessor(flow.F, f.node));
      f.phase = Phase::AfterTrue;
      descend(whenTrue);
      continue;
    }
    return Errorf("invalid direct function flow node %d kind %q", id, kind);
  }
  return result;
}

namespace targets {

std::string joinEach(const std::vector<std::string>& values, std::string_view before, std::string_view after) {
  std::string out;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) out += ", ";
    out += before;
    out += values[i];
    out += after;
  }
  return out;
}

// The names a java or c let text reads that are native values bound outside
// it (neither bound by the lets nor, in java, generated): an anonymous
// object's method or a c helper takes them as parameters. A c helper stands
// outside the function whose variables it reads, so those count too.
std::vector<std::string> expansionCapturedNames(const targetGen& g, const std::vector<valueBinding>& lets,
                                                std::string_view result, bool java) {
  std::string joined(result);
  std::set<std::string> bound;
  for (const valueBinding& v : lets) {
    joined += ' ';
    joined += v.Value;
    bound.insert(v.Name);
  }
  std::set<std::string> captured;
  for (const matrixir::Lexeme& lexeme : matrixir::Tokenize(g.target, joined)) {
    if (lexeme.Class != matrixir::TokenIdentifier) continue;
    bool outside = g.cValues.contains(lexeme.Text);
    for (const nameSet& scope : g.declared) outside = outside || (!java && scope.contains(lexeme.Text));
    if (!outside || bound.contains(lexeme.Text) || (java && g.generatedAt.contains(lexeme.Text))) continue;
    // A program function is a file-level function in c and a local never
    // assigned again in java: read where it stands.
    bool local = false;
    for (const nameSet& scope : g.declared) local = local || scope.contains(lexeme.Text);
    if (g.uastFunctions.contains(lexeme.Text) && (java || !local)) continue;
    captured.insert(lexeme.Text);
  }
  return std::vector<std::string>(captured.begin(), captured.end());
}

}  // namespace targets
}  // namespace qm
