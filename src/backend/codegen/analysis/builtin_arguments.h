// The arguments of a call of one of R's built-in functions, placed as R
// binds them. The native and runtime call forms take their arguments by
// position only: a named argument is moved to its parameter's position (a
// value parameter left out before it takes R's default), and a setting the
// target's call has no form of is checked against R's default instead of
// being passed as one more value. The parameters come from the table
// data/r_builtin_parameters.csv. A Python program's call of a built-in read
// as R's names its arguments by Python's keywords, each the R parameter
// data/python_builtin_keywords.csv gives.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backend/codegen/assembly/generation_state.h"
#include "backend/exec/execution_graph.h"
#include "support/result.h"

namespace qm {

struct builtinParameter {
  std::string name;  // "..." takes the arguments given by position
  bool setting = false;
  std::optional<std::string> fallback;  // R's default as an R constant
};

// The parameters of R's built-in `function` in R's order; null for a
// function the table does not list.
const std::vector<builtinParameter>* builtinParameters(std::string_view function);

// The R parameter that Python's `keyword` names in its built-in `function`
// read as R's; none for a keyword the function does not take.
std::optional<std::string> pythonBuiltinParameter(std::string_view function, std::string_view keyword);

// One argument of a call as the source gives it: by name (`name` not empty)
// or by position; `missing` for an argument left empty (`f(x, )`).
struct givenArgument {
  std::string name;
  bool missing = false;
};

// Where a call's arguments go. `values`: the arguments the target's call
// takes, in order, each the index of a given argument or, where a value
// parameter before a given one is left out, R's default. `settings`: the
// given arguments that are settings, each with its parameter and R's
// default (none when R has no constant one). The value parameters after
// the last one given are left out.
struct placedValue {
  std::optional<std::size_t> given;
  std::string fallback;  // when `given` is empty
};
struct givenSetting {
  std::size_t given = 0;
  std::string parameter;
  std::optional<std::string> fallback;
};
struct builtinArgumentPlan {
  std::vector<placedValue> values;
  std::vector<givenSetting> settings;
};

// Binds `given` to `parameters` as R does, names exactly (no partial
// matching): the named ones first, then the others by position into the
// parameters left, up to "..." which takes the rest. Refused: a name no
// parameter has, a parameter given twice, an argument left empty, more
// arguments by position than the parameters take, and a value parameter
// left out before a given one without a constant default.
Result<builtinArgumentPlan> planBuiltinArguments(std::string_view function,
                                                 const std::vector<builtinParameter>& parameters,
                                                 const std::vector<givenArgument>& given);

// The arguments of call node `id` of R's built-in `function` for the
// target's call form, `args` the texts of the given arguments: no value
// when the call gives every argument by position in the order the target
// takes them (nothing to move), else the texts in that order. In a Python
// program a keyword is first read as its R parameter; a keyword the
// function does not take, or one given twice, is refused. A setting
// given another value than R's default is refused ("sum with na.rm = TRUE
// has no form here"); in the native form as DIRECT_NATIVE_UNAVAILABLE, so
// that the runtime form is tried.
Result<std::optional<std::vector<std::string>>> placeBuiltinArguments(targetGen& g, const uastExecutionGraph& graph,
                                                                      int64_t id, std::string_view function,
                                                                      const std::vector<std::string>& args);

}  // namespace qm
