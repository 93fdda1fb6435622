#include "backend/codegen/runtime/preludes.h"

#include <array>
#include <optional>
#include <utility>

#include "backend/semantic/exact_integer.h"
#include "lang/language.h"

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
  LanguageId id;
  std::string text;
};

// Every prelude, assembled once on first use and never changed afterwards.
const std::array<Prelude, 12>& preludes() {
  static const std::array<Prelude, 12> table = [] {
    auto own = [](std::string_view text) { return std::string(text); };
    std::array<Prelude, 12> t = {{
        {LanguageId::C, own(embedded::prelude_c())},
        {LanguageId::Go, own(embedded::prelude_go()) + integerGoPrelude()},
        {LanguageId::Cpp, own(embedded::prelude_cpp()) + cppGeneratedPlaceholders()},
        {LanguageId::Nim, own(embedded::prelude_nim())},
        {LanguageId::Zig, own(embedded::prelude_zig())},
        {LanguageId::Java, own(embedded::prelude_java())},
        {LanguageId::Rust, own(embedded::prelude_rust())},
        {LanguageId::Julia, own(embedded::prelude_julia())},
        {LanguageId::Swift, own(embedded::prelude_swift())},
        {LanguageId::CSharp, own(embedded::prelude_csharp())},
        {LanguageId::Kotlin, own(embedded::prelude_kotlin())},
        {LanguageId::Python, own(embedded::prelude_python())},
    }};
    return t;
  }();
  return table;
}

}  // namespace

const std::string& targetPreludeExisting(LanguageId target) {
  static const std::string none;
  for (const Prelude& p : preludes()) {
    if (p.id == target) return p.text;
  }
  return none;
}

const std::string& targetPreludeExisting(std::string_view target) {
  static const std::string none;
  std::optional<LanguageId> id = LanguageNamed(target);
  return id ? targetPreludeExisting(*id) : none;
}

std::string_view rPrintDigitsDeclaration(LanguageId target) {
  switch (target) {
    case LanguageId::C:
    case LanguageId::Cpp: return "static int r_print_digits = 0;";
    case LanguageId::Go:
    case LanguageId::Kotlin:
    case LanguageId::Nim: return "var rPrintDigits = 0";
    case LanguageId::Python: return "_r_print_digits = 0";
    case LanguageId::Rust:
      return "static R_PRINT_DIGITS: std::sync::atomic::AtomicUsize = std::sync::atomic::AtomicUsize::new(0);";
    case LanguageId::Java: return "static int printDigits = 0;";
    case LanguageId::CSharp: return "public static int PrintDigits = 0;";
    default: return "";
  }
}

std::string targetPreludeFor(std::string_view target, std::string_view source) {
  std::string text = targetPreludeExisting(target);
  std::optional<LanguageId> id = LanguageNamed(target);
  if (!IsLanguage(source, LanguageId::R) || !id) return text;
  const std::string_view declaration = rPrintDigitsDeclaration(*id);
  const std::size_t at = declaration.empty() ? std::string::npos : text.find(declaration);
  if (at == std::string::npos) return text;
  // The declaration's only 0 is its value.
  text[at + declaration.find('0')] = '7';
  return text;
}

std::string cppGeneratedPlaceholders() {
  std::string out =
      "\nRValue native_symbol_nil, native_symbol_uintptr, native_symbol_monitorEnumContext, "
      "binary_LittleEndian;\n";
  out.reserve(out.size() + kCppPlaceholderCount * 56);
  for (int n = 0; n < kCppPlaceholderCount; ++n) {
    const std::string index = std::to_string(n);
    out += "RValue native_var_" + index + "; RValue native_function_" + index + ";\n";
  }
  return out;
}

}  // namespace qm
