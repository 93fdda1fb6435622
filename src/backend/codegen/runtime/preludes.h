// The runtime preludes: the fixed source text that heads every runtime-form or
// hybrid program of a target and defines the runtime value form and the entry
// points that generated code calls (runtime call, truth, numeric projection,
// iteration, argument binding, printing, statement discard, exact integers).
#pragma once

#include <string>
#include <string_view>

#include "lang/language.h"

namespace qm {

// The prelude of the target with exactly this id (c, go, cpp, nim, zig, java,
// rust, julia, swift, csharp, kotlin, python; no alias is recognised). The Go
// text is followed by the exact-integer run time, the C++ text by
// `cppGeneratedPlaceholders()`. Empty for "r", whose programs need no runtime,
// and for any other id. The text lives as long as the process.
const std::string& targetPreludeExisting(std::string_view target);
const std::string& targetPreludeExisting(LanguageId target);

// The declaration in the prelude of `target` of the setting that makes
// print and cat write numbers as R does (with at most seven significant
// digits) when its value is 7; its value there is 0 (the runtime's own
// writing). Empty for a target whose prelude has none.
std::string_view rPrintDigitsDeclaration(LanguageId target);

// The prelude of `target` for a program written in `source`: an R program's
// prelude has the setting of rPrintDigitsDeclaration at 7.
std::string targetPreludeFor(std::string_view target, std::string_view source);

// The global declarations appended to the C++ prelude so that text naming the
// placeholder identifiers of the native Go frontend compiles: the four fixed
// names, then native_var_N and native_function_N for N from 0 to 511.
std::string cppGeneratedPlaceholders();

}  // namespace qm
