/*
 * Assembles the support text of each target language on first use and looks it up by id. The
 * embedded functions supply the raw text as views; preludes() copies them into one static table,
 * adding the integer helpers for Go and a run of generated declarations for C++.
 * targetPreludeExisting then searches that table, so its callers share the same strings.
 */
#include "backend/codegen/preludes.h"

#include <array>
#include <utility>

#include "backend/semantic/exact_integer.h"

namespace qm::embedded {
std::string_view prelude_c();
std::string_view prelude_cpp();
std::string_view prelude_go();
std::string_view prelude_python();
std::string_view prelude_rust();
std::string_view prelude_java();
std::string_view prelude_csharp();
std::string_view prelude_kotlin();
std::string_view prelude_nim();
std::string_view prelude_zig();
std::string_view prelude_julia();
std::string_view prelude_swift();
}  // namespace qm::embedded

namespace qm {
namespace {

// How many native_var_N / native_function_N pairs the C++ prelude declares.
constexpr int kCppPlaceholderCount = 512;

struct Prelude {
  std::string_view id;
  std::string text;
};

// Every prelude, assembled once on first use and never changed afterwards.
const std::array<Prelude, 12>& preludes() {
  static const std::array<Prelude, 12> table = [] {
    auto own = [](std::string_view text) { return std::string(text); };
    std::array<Prelude, 12> t = {{
        {"c", own(embedded::prelude_c())},
        {"go", own(embedded::prelude_go()) + integerGoPrelude()},
        {"cpp", own(embedded::prelude_cpp()) + cppGeneratedPlaceholders()},
        {"nim", own(embedded::prelude_nim())},
        {"zig", own(embedded::prelude_zig())},
        {"java", own(embedded::prelude_java())},
        {"rust", own(embedded::prelude_rust())},
        {"julia", own(embedded::prelude_julia())},
        {"swift", own(embedded::prelude_swift())},
        {"csharp", own(embedded::prelude_csharp())},
        {"kotlin", own(embedded::prelude_kotlin())},
        {"python", own(embedded::prelude_python())},
    }};
    return t;
  }();
  return table;
}

}  // namespace

// The id must match exactly. An unknown target gets the static empty string, not a temporary, so
// the returned reference outlives the call just as it does for a prelude that is found.
const std::string& targetPreludeExisting(std::string_view target) {
  static const std::string none;
  for (const Prelude& p : preludes()) {
    if (p.id == target) return p.text;
  }
  return none;
}

std::string cppGeneratedPlaceholders() {
  std::string out =
      "\nRValue native_symbol_nil, native_symbol_uintptr, native_symbol_monitorEnumContext, "
      "binary_LittleEndian;\n";
  // A line with a three-digit index takes 51 characters (18 + 3 + 25 + 3 + 2), so 56 a line keeps
  // `out` from growing inside the loop. Raise it if the declared names get longer.
  out.reserve(out.size() + kCppPlaceholderCount * 56);
  for (int n = 0; n < kCppPlaceholderCount; ++n) {
    const std::string index = std::to_string(n);
    out += "RValue native_var_" + index + "; RValue native_function_" + index + ";\n";
  }
  return out;
}

}  // namespace qm
