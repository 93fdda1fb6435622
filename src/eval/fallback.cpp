// The kernel fallback, typed conversions and typed operations, and the exact
// calling mode.
#include <chrono>
#include <cmath>
#include <map>

#include "backend/semantic/exact_integer.h"
#include "backend/semantic/signature.h"
#include "backend/semantic/typed_operation.h"
#include "eval/builtins.h"
#include "eval/text.h"
#include "support/format.h"
#include "support/unicode.h"

namespace qm::eval {
namespace {

// Turns a value into an operand for the exact integer code. Exact integers and doubles carry their
// value; every other kind carries only a word that names it.
ExactOperand operandOf(const Value& v) {
  switch (v.kind()) {
    case VKind::Exact: return ExactOperand::Exact(v.exact());
    case VKind::Number: return ExactOperand::Float64(v.num(), "double");
    case VKind::Complex: return ExactOperand::Other("complex");
    case VKind::KeyMap: return ExactOperand::Other("keyword map");
    default: return ExactOperand::Other(TypeWord(v));
  }
}

}  // namespace

// Ignores case and outer blanks, so " UInt8 " gives 8 bits, unsigned. int, uint and uintptr are 64
// bits wide whatever the platform. An unknown name gives no type.
std::optional<SemanticType> nativeIntegerConversionType(std::string_view name) {
  std::string key = unicode::ToLower(unicode::TrimSpace(name));
  static const std::map<std::string, std::pair<int, bool>, std::less<>> types = {
      {"int", {64, true}},    {"int8", {8, true}},     {"int16", {16, true}},   {"int32", {32, true}},
      {"int64", {64, true}},  {"uint", {64, false}},   {"uint8", {8, false}},   {"uint16", {16, false}},
      {"uint32", {32, false}}, {"uint64", {64, false}}, {"uintptr", {64, false}}, {"byte", {8, false}}};
  auto it = types.find(key);
  if (it == types.end()) return std::nullopt;
  SemanticType t;
  t.Kind = "integer";
  t.Bits = it->second.first;
  t.Signed = it->second.second;
  t.TypeOrigin = "explicit";
  return t;
}

// Converts the operands in order, runs the operation and wraps its result. An error from
// evaluateInteger is returned from here straight away.
Result<Value> EvaluateIntegerValues(const SemanticOperation& operation, const std::vector<Value>& values) {
  std::vector<ExactOperand> operands;
  operands.reserve(values.size());
  for (const Value& v : values) operands.push_back(operandOf(v));
  QM_TRY_ASSIGN(ExactValue result, evaluateInteger(operands, operation));
  if (const auto* e = std::get_if<exactInteger>(&result)) return Value::Exact(*e);
  if (const auto* b = std::get_if<bool>(&result)) return Value::Logical(*b);
  // Anything that is neither an integer nor a flag must be a text, since std::get throws on
  // another alternative. A new kind of result needs its own branch before this line.
  return Value::String(std::get<std::string>(result));
}

// Runs the "integer.value" operation on the value and keeps only its error, so parameters follow
// the same rules as typed operations. An empty Error means the value fits.
Error CheckTypedValue(const Value& value, const SemanticType& type) {
  SemanticOperation op;
  op.Name = "integer.value";
  op.Type = type;
  Result<Value> r = EvaluateIntegerValues(op, std::vector<Value>{value});
  return r.ok() ? Error() : r.error();
}

// Evaluates all operands from left to right before the operation starts, and stops at the first
// one that fails.
bool runState::evalOperation(const Node* n, runEnv* env, Value& out) {
  std::vector<Value> values(n->kids.size());
  for (size_t i = 0; i < n->kids.size(); ++i) {
    if (!expr(n->kids[i], env, values[i])) return false;
  }
  Result<Value> r = EvaluateIntegerValues(n->operation->Operation, values);
  if (!r.ok()) return fail(r.error());
  out = std::move(r).value();
  return true;
}

// Picks a generic result by the kernel word alone; `name` matters only to the cumulative and the
// binary kernels. There is no bool result, so when a limit is exceeded the error is left in the
// run state and null is returned.
Value runState::kernelFallback(const std::string& kernel, const std::string& name, const Value* args, size_t n) {
  // Stands in for a missing first argument, so `first` can be a reference in every branch. It must
  // live as long as the function body.
  const Value null;
  const Value& first = n > 0 ? args[0] : null;
  if (kernel == "matrix" || kernel == "combine") {
    // Both kernels flatten their arguments into one list. The total is checked before anything is
    // built, and it is summed as a double so that it cannot wrap.
    double total = 0;
    for (size_t i = 0; i < n; ++i) total += static_cast<double>(ElementCount(args[i]));
    if (!checkLength(total)) return Value();
    ListBuilder b;
    for (size_t i = 0; i < n; ++i) {
      size_t count = ElementCount(args[i]);
      for (size_t j = 0; j < count; ++j) b.push(ElementAt(args[i], j));
    }
    return b.finish();
  }
  if (kernel == "random") return Value::Number(rng().Float64());
  if (kernel == "subset") return n >= 2 ? runSubset(first, args[1], false) : first;
  if (kernel == "character") {
    std::string t;
    if (!AppendText(first, t, limits().textBytes)) {
      failTooLongText();
      return Value();
    }
    return Value::String(std::move(t));
  }
  if (kernel == "predicate" || kernel == "missingness" || kernel == "numeric-predicate") {
    // One false per element of the first argument, whatever the elements hold.
    return runMap(first, [](const Value&) { return Value::Logical(false); });
  }
  if (kernel == "logical-reduction" || kernel == "logical-short-circuit") {
    return Value::Logical(TruthOrFalse(first));
  }
  if (kernel == "datetime") {
    auto secs = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
    return Value::Number(static_cast<double>(secs.count()));
  }
  if (kernel == "matching") {
    if (n < 2) return EmptyList();
    Value out;
    if (!runBuiltin(BuiltinId("match"), args, n, out)) {
      // Clears the error that the failed match recorded; otherwise the run would stop although
      // this branch answers with an empty list.
      err_ = Error();
      return EmptyList();
    }
    return out;
  }
  if (kernel == "cumulative") {
    std::vector<double> xs;
    size_t count = ElementCount(first);
    xs.reserve(count);
    for (size_t i = 0; i < count; ++i) xs.push_back(runNumber(ElementAt(first, i)));
    double* d;
    Value out = NewNumberList(xs.size(), &d);
    // The start value matters to cumsum and cumprod only. cummax and cummin replace it with the
    // first element, so 3, 1, 5 gives 3, 3, 5 for cummax.
    double acc = name == "cumprod" ? 1 : 0;
    for (size_t i = 0; i < xs.size(); ++i) {
      double x = xs[i];
      if (name == "cumsum") {
        acc += x;
      } else if (name == "cumprod") {
        acc *= x;
      } else if (name == "cummax") {
        if (i == 0 || x > acc) acc = x;
      } else if (name == "cummin") {
        if (i == 0 || x < acc) acc = x;
      } else {
        acc = 0;
      }
      d[i] = acc;
    }
    return out;
  }
  // In a replacement call the new value is the last argument, and that is what comes back.
  if (kernel == "replacement") return n > 0 ? args[n - 1] : Value();
  if (kernel == "arithmetic" || kernel == "relational" || kernel == "logical" || kernel == "numeric-binary") {
    if (n < 2) return first;
    Value out;
    // The same operator code as for ordinary expressions; a failure is cleared and turned into
    // null so that the run goes on.
    if (!runBinary(BinOpOf(name), name, first, args[1], out)) {
      err_ = Error();
      return Value();
    }
    return out;
  }
  return first;
}

// ---- the exact calling mode ----

bool runState::exactCall(const Node* n, runEnv* env, Value& out) {
  // Finds the callee first: a name bound in the environment wins over a built-in of the same name,
  // and a callee that is not a plain name is evaluated as an expression.
  Value fn;
  bool builtin = false;
  if (n->callee != nullptr) {
    const Value* bound = get(env, n->callee->sym);
    if (bound != nullptr) {
      // Copied rather than kept as a pointer, because evaluating the arguments may rebind the name
      // or move the binding.
      fn = *bound;
    } else {
      builtin = true;
    }
  } else if (!expr(n->a, env, fn)) {
    return false;
  }
  const size_t count = n->kids.size();
  std::vector<Value> args(count);
  for (size_t i = 0; i < count; ++i) {
    // A null child marks a missing or spread argument. Arguments before it have already been
    // evaluated by then.
    if (n->kids[i] == nullptr) {
      return failText("missing/spread arguments require explicit expansion before exact call");
    }
    if (!expr(n->kids[i], env, args[i])) return false;
  }
  if (builtin) {
    if (!primitive(*n->callee, args.data(), count, out)) return false;
    return checkMemory();
  }
  // Tested only after the arguments, so their errors and effects come before this one.
  if (!fn.isClosure()) return failText("attempt to call non-function");
  return callFunction(fn, args.data(), n->argNames.data(), n->argNameTexts.data(), count, out);
}

// Binds the arguments through BindSignature, then runs the body in a new environment. `closure`
// must really be a closure, since the cast is unchecked.
bool runState::callExactFunction(const Value& closure, const Value* args, const std::string* nameTexts, size_t n,
                                 Value& out) {
  const auto* c = static_cast<const runFunction*>(closure.obj());
  const FunctionInfo* fn = c->fn;
  std::vector<SignatureParameter> params;
  params.reserve(fn->params.size());
  for (const ParamInfo& p : fn->params) params.push_back({p.name, p.mode, p.def != nullptr});
  std::vector<SignatureArgument> arguments;
  arguments.reserve(n);
  for (size_t j = 0; j < n; ++j) arguments.push_back({nameTexts[j], false});
  Result<SignatureBinding> bound = BindSignature(params, arguments);
  if (!bound.ok()) return fail(bound.error());
  const SignatureBinding& binding = *bound;

  runEnv* local = newEnv(c->env, false);
  // Keeps the new environment alive until this function returns, on the early error exits as well.
  EnvRef hold(local);
  // Parameters are bound in declaration order, so a default such as b = a + 1 can read the a bound
  // just before it.
  for (size_t i = 0; i < fn->params.size(); ++i) {
    const ParamInfo& p = fn->params[i];
    const bool positional = p.mode == "variadic_positional";
    const bool keyword = p.mode == "variadic_keyword";
    ListBuilder rest;
    std::map<std::string, Value> keywords;
    Value v;
    // Row i of the matrix lists the arguments given to parameter i. A variadic parameter may have
    // many cells; a plain one takes the value of its cell.
    for (const auto& [col, weight] : binding.ParameterArguments.RowCells(static_cast<int64_t>(i))) {
      if (weight == 0 || col < 0 || static_cast<size_t>(col) >= n) continue;
      const Value& arg = args[static_cast<size_t>(col)];
      if (positional) {
        rest.push(arg);
      } else if (keyword) {
        // The map orders the entries by name, not by their place in the call.
        keywords[nameTexts[static_cast<size_t>(col)]] = arg;
      } else {
        v = arg;
      }
    }
    if (positional) {
      v = rest.finish();
    } else if (keyword) {
      auto* map = new KeyMapObj();
      ChargeBytes(static_cast<int64_t>(sizeof(KeyMapObj)));
      for (auto& [k, val] : keywords) map->entries.emplace_back(k, std::move(val));
      // Adopt takes over the object made with new, so nothing here deletes it.
      v = Value::Adopt(VKind::KeyMap, map);
    }
    if (i < binding.UseDefaults.size() && binding.UseDefaults[i] != 0) {
      // Defaults fixed at definition are read from the closure, in the same order as the
      // parameters. Others are evaluated now, in the new environment and not in the caller's.
      if (fn->definitionDefaults) {
        v = c->defaults[i];
      } else if (p.def != nullptr) {
        if (!expr(p.def, local, v)) return false;
      }
    }
    if (!bindParameter(local, p, std::move(v))) return false;
  }
  return runBody(fn, local, out);
}

}  // namespace qm::eval
