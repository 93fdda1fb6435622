// The format operation written natively: sprintf(format, values...) with a
// constant format in C's vocabulary (support/format_spec.h), written with
// each target's own facility so that it gives the text C gives: snprintf
// (c, cpp, nim), Python's "%", Go's fmt.Sprintf, R's sprintf, Rust's
// format!, and on java, kotlin and csharp a small helper that formats the
// exact binary64 value (ties to even, as C does). A conversion a target
// cannot write exactly is refused with its name.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "backend/codegen/assembly/generation_state.h"
#include "support/result.h"

namespace qm {

struct FormatSpec;

// `args`: the target texts of sprintf's arguments, the format first (a
// double-quoted literal). Registers the helpers it calls in `g`.
Result<std::string> nativeFormat(targetGen& g, const std::vector<std::string>& args);

// Whether the runtime form of `target` writes the format operation.
bool runtimeFormats(std::string_view target);

// The format operation in a runtime form: `args` are the runtime texts of
// sprintf's arguments (the format first, a text constant); each value is
// read from its runtime value as its conversion reads it (an exact
// integer's value for a whole number) and the text is formatted as the
// native form formats it, the result a runtime text.
Result<std::string> runtimeFormat(targetGen& g, const std::vector<std::string>& args);

// R's sprintf arguments for the format operation's (the format first):
// the conversions R's sprintf lacks (%c, %u) rewritten and whole-number
// values truncated as C's conversions read them.
Result<std::vector<std::string>> rFormatArguments(const std::vector<std::string>& args);

// The format operation of each target that writes it, over the target
// texts of its values; the target descriptors point at them.
namespace formatWriters {
Result<std::string> C(targetGen& g, const FormatSpec& spec, const std::vector<std::string>& values);
Result<std::string> Cpp(targetGen& g, const FormatSpec& spec, const std::vector<std::string>& values);
Result<std::string> Python(targetGen& g, const FormatSpec& spec, const std::vector<std::string>& values);
Result<std::string> R(targetGen& g, const FormatSpec& spec, const std::vector<std::string>& values);
Result<std::string> Go(targetGen& g, const FormatSpec& spec, const std::vector<std::string>& values);
Result<std::string> Rust(targetGen& g, const FormatSpec& spec, const std::vector<std::string>& values);
Result<std::string> Nim(targetGen& g, const FormatSpec& spec, const std::vector<std::string>& values);
Result<std::string> Java(targetGen& g, const FormatSpec& spec, const std::vector<std::string>& values);
Result<std::string> Kotlin(targetGen& g, const FormatSpec& spec, const std::vector<std::string>& values);
Result<std::string> CSharp(targetGen& g, const FormatSpec& spec, const std::vector<std::string>& values);
}  // namespace formatWriters

// Whether the constant format `literal` (as the targets write a text) has
// a conversion with a mark beyond C's (a width of bits, an unsigned zero),
// which another language's program lowered to R text carries.
bool markedFormat(std::string_view literal);

}  // namespace qm
