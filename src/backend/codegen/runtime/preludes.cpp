/*
 * Assembles the prelude text of each target once and serves it by language id or name. The shared
 * table is filled from the registered target descriptors on first use, and lookups return
 * references into it. The variant for a given source language works on its own copy, where it may
 * change one digit of the print setting.
 */
#include "backend/codegen/runtime/preludes.h"

#include <array>
#include <optional>
#include <utility>

#include "backend/codegen/targets/targets.h"
#include "lang/language.h"

namespace qm {
namespace {

// How many native_var_N / native_function_N pairs the C++ prelude declares.
constexpr int kCppPlaceholderCount = 512;

// Every prelude, assembled once from the target descriptors on first use
// and never changed afterwards; empty for a target without one.
const std::array<std::string, kLanguageCount>& preludes() {
  static const std::array<std::string, kLanguageCount> table = [] {
    std::array<std::string, kLanguageCount> t;
    for (const targets::TargetDescriptor* target : targets::RegisteredTargets()) {
      const targets::PreludeSource& prelude = target->prelude;
      std::string& text = t[static_cast<std::size_t>(target->id)];
      // A target without a text function keeps an empty string; the appended part, if there is
      // one, must come after the main text.
      if (prelude.text != nullptr) text = std::string(prelude.text());
      if (prelude.appended != nullptr) text += prelude.appended();
    }
    return t;
  }();
  return table;
}

}  // namespace

const std::string& targetPreludeExisting(LanguageId target) { return preludes()[static_cast<std::size_t>(target)]; }

const std::string& targetPreludeExisting(std::string_view target) {
  // Static because the function returns a reference, which must outlive the call for unknown names
  // too.
  static const std::string none;
  std::optional<LanguageId> id = LanguageNamed(target);
  return id ? targetPreludeExisting(*id) : none;
}

std::string_view rPrintDigitsDeclaration(LanguageId target) {
  return targets::targetDescriptor(target).prelude.printDigitsDeclaration;
}

// Returns the plain prelude when the source lacks the seven-digit trait, the target is unknown, or
// its declaration is empty or not found in the text.
std::string targetPreludeFor(std::string_view target, std::string_view source) {
  std::string text = targetPreludeExisting(target);
  std::optional<LanguageId> id = LanguageNamed(target);
  if (!LanguageHas(source, LanguageTrait::SevenDigitPrint) || !id) return text;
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
  // With three-digit numbers a generated line is 51 characters long, so 56 per pair covers the
  // loop without growing the string again.
  out.reserve(out.size() + kCppPlaceholderCount * 56);
  for (int n = 0; n < kCppPlaceholderCount; ++n) {
    const std::string index = std::to_string(n);
    out += "RValue native_var_" + index + "; RValue native_function_" + index + ";\n";
  }
  return out;
}

}  // namespace qm
