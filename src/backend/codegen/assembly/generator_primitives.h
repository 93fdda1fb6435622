// Per-target spellings of the statements and calls every generated program
// needs, and the literal and runtime-call writers. Each joins texts that are
// already generated; none looks at the UAST or fails. Targets are compared
// byte for byte with the thirteen ids; any other id takes the default form,
// while terminators and literals come from the profile the normalised id
// finds (";" and "nil" without one).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qm {

// The first assignment of a variable in the runtime form.
std::string assignSyntax(std::string_view t, std::string_view n, std::string_view e);
// n = e and the target's statement terminator.
std::string reassignSyntax(std::string_view t, std::string_view n, std::string_view e);
// An expression whose value is discarded, in the runtime form.
std::string exprStmt(std::string_view t, std::string_view e);
// A return of the target's null value.
std::string returnNull(std::string_view t);
// A call of a user function `n` (already a target name) with runtime-value
// arguments.
std::string callUser(std::string_view t, std::string_view n, const std::vector<std::string>& args);

// The target's statement terminator and null literal, by profile.
std::string statementTerminator(std::string_view t);
std::string nullLiteral(std::string_view t);

// A string constant: the quoted text inside the profile's string wrap.
std::string targetString(std::string_view t, std::string_view s);
// A number constant by the profile's number rule and wrap.
std::string targetNumber(std::string_view t, std::string_view s);
// An integer constant written in base 16, 8 or 2 ("0x", "0o", "0b", either
// case, "_" between digits) as its decimal digits, when it fits 64 bits
// without sign; any other text as it is. A double's constant is then
// decimal, as every target spells it.
std::string decimalIntegerText(std::string_view s);
// The profile's true or false ("true"/"false" without a profile).
std::string targetBool(std::string_view t, bool b);

// One call into the compatibility runtime: the kernel class (operator
// class, the R primitive table's kernel of a named function, or "runtime")
// and the full operation name, then the arguments in the target's list
// form. Exact ids only; empty for r and every other id.
std::string emitDispatch(std::string_view t, std::string_view name, const std::vector<std::string>& args);

// R's name of a function called through a module: Python's math.trunc is
// R's trunc, math.ceil R's ceiling, math.fabs R's abs; any other name as it
// is. The runtimes know R's names only.
std::string rFunctionName(std::string_view name);

// The kernel class `emitDispatch` passes for an operation name.
std::string dispatchKernel(std::string_view name);

}  // namespace qm
