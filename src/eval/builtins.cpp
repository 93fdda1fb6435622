/*
 * Resolves a callee's name once and later runs the call from what was found. The names, the ids
 * and the handler table are all generated from the same list, so an id found by name indexes its
 * own handler. A call tries the integer conversion first, then the built-in, then the fallback
 * primitive, and fails if none was found.
 */
#include "eval/builtins.h"

#include <array>
#include <unordered_map>

#include "eval/builtin_call.h"
#include "eval/primitive_table.h"
#include "support/format.h"

namespace qm::eval {

namespace {

const std::unordered_map<std::string_view, Builtin>& builtinNames() {
  static const std::unordered_map<std::string_view, Builtin> names = {
#define QM_EVAL_BUILTIN(id, name, handler) {name, Builtin::id},
#include "eval/builtins.def"
#undef QM_EVAL_BUILTIN
  };
  return names;
}

// The handler of each built-in, indexed by its id.
constexpr std::array<BuiltinHandler, static_cast<size_t>(Builtin::kCount)> kHandlers = {
#define QM_EVAL_BUILTIN(id, name, handler) &handler,
#include "eval/builtins.def"
#undef QM_EVAL_BUILTIN
};

}  // namespace

// An unknown name gives kNoBuiltin, which `primitive` tests before it dispatches.
int16_t BuiltinId(std::string_view name) {
  const auto& names = builtinNames();
  auto it = names.find(name);
  return it == names.end() ? kNoBuiltin : static_cast<int16_t>(it->second);
}

// Counts distinct names, since the map holds a name once.
size_t BuiltinCount() { return builtinNames().size(); }

// The conversion flag is set here but not cleared, so `info` must arrive with it unset. The other
// two fields are filled even for a conversion; the order of tests in `primitive` decides which one
// wins.
void ResolveCallee(CalleeInfo& info) {
  const std::string& name = info.name;
  static constexpr std::string_view kPrefix = "native_symbol_";
  // The prefix has 14 characters, so shorter names are turned away by length alone. The rest of
  // the name must denote an integer type, otherwise the name is looked up like any other.
  if (name.size() > 13 && std::string_view(name).substr(0, kPrefix.size()) == kPrefix) {
    std::optional<SemanticType> type = nativeIntegerConversionType(std::string_view(name).substr(kPrefix.size()));
    if (type) {
      info.conversion = true;
      info.conversionType = *type;
    }
  }
  info.builtin = BuiltinId(name);
  info.fallback = primitiveByName(name);
}

bool runState::primitive(const CalleeInfo& callee, const Value* args, size_t n, Value& out) {
  if (callee.conversion) {
    // This also guards the read of args[0] below when there are no arguments.
    if (n != 1) return fail(Errorf("%s requires exactly one argument", callee.name));
    SemanticOperation op;
    op.Name = "integer.convert";
    op.Type = callee.conversionType;
    Result<Value> r = EvaluateIntegerValues(op, std::vector<Value>{args[0]});
    if (!r.ok()) return fail(r.error());
    out = std::move(r).value();
    return true;
  }
  if (callee.builtin != kNoBuiltin) return runBuiltin(callee.builtin, args, n, out);
  if (callee.fallback != nullptr) {
    out = kernelFallback(callee.fallback->Kernel, callee.name, args, n);
    // The fallback itself never fails; only the evaluator's own bounds can
    // stop it (a flattened list beyond the list-length bound).
    return !err_;
  }
  return fail(Errorf("could not find function %q", callee.name));
}

bool runState::runBuiltin(int16_t id, const Value* args, size_t n, Value& out) {
  // The sign is tested first because a negative id would turn into a huge index.
  if (id < 0 || static_cast<size_t>(id) >= kHandlers.size()) {
    return fail(Error::New("embedded runtime: unknown built-in"));
  }
  // Must outlive the handler call, because `call` holds references to it. With n = 1, `second` and
  // `third` both refer to this value, and `n` tells an omitted argument from a null one.
  const Value null;
  BuiltinCall call{
      *this, static_cast<Builtin>(id), args, n, n > 0 ? args[0] : null, n > 1 ? args[1] : null, n > 2 ? args[2] : null};
  return kHandlers[static_cast<size_t>(id)](call, out);
}

}  // namespace qm::eval
