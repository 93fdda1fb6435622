// The profile language of a source-language name: the language of the
// feature basis whose profile a program of that source carries.
#pragma once

#include <string>
#include <string_view>

namespace qm {

// Trims and lower-cases the name, then maps it: "c" -> "c"; "c#", "cs",
// "csharp" -> "csharp"; "c++", "cpp", "clang", "clang_cpp" -> "clang_cpp"; the
// names r, go, nim, java, rust, julia, swift, kotlin, python to themselves;
// anything else (py, rs, zig, the empty name) to the empty text.
std::string semanticProfileLanguage(std::string_view name);

}  // namespace qm
