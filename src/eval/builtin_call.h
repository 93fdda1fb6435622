// What a built-in function's handler receives, and the handlers themselves
// (internal to the evaluator). `runState::runBuiltin` calls the handler of a
// built-in's row through a table indexed by its id.
#pragma once

#include <cstddef>
#include <cstdint>

#include "eval/interp.h"

namespace qm::eval {

enum class Builtin : int16_t {
#define QM_EVAL_BUILTIN(id, name, handler) id,
#include "eval/builtins.def"
#undef QM_EVAL_BUILTIN
  kCount
};

// One call of a built-in: its id, the evaluator and the evaluated arguments
// (`first`, `second` and `third` are null where not given).
struct BuiltinCall {
  runState& st;
  Builtin id;
  const Value* args;
  size_t n;
  const Value& first;
  const Value& second;
  const Value& third;
};

// Sets `out`, or records the error on the evaluator and returns false.
using BuiltinHandler = bool (*)(BuiltinCall& call, Value& out);

#define QM_EVAL_BUILTIN(id, name, handler) bool handler(BuiltinCall& call, Value& out);
#include "eval/builtins.def"
#undef QM_EVAL_BUILTIN

}  // namespace qm::eval
