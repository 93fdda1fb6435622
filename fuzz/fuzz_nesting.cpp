// Deep nesting in every source language: the input picks a language, a way
// of nesting (parentheses, square brackets, braces, or the language's blocks
// of lines), a depth up to 65,535 and a fragment put at the innermost level.
// The canonicaliser and the language's frontend answer with a program or an
// error, never a fault; a program nested past the shared bound is refused
// with the nesting error, and never read further.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "backend/frontend/lower_source.h"
#include "lang/language.h"
#include "matrixir/canonicalize.h"
#include "matrixir/lexer.h"

namespace {

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// The program: `depth` levels of the shape around the fragment.
std::string Nested(qm::LanguageId language, unsigned shape, int depth, std::string_view fragment) {
  std::string out;
  if (shape < 3) {
    const char open = "([{"[shape];
    const char close = ")]}"[shape];
    out = "x = ";
    out.append(static_cast<std::size_t>(depth), open);
    out += fragment.empty() ? std::string_view("1") : fragment;
    out.append(static_cast<std::size_t>(depth), close);
    out += "\n";
    return out;
  }
  // Blocks of lines: indentation where the language closes blocks so, "end"
  // where it closes them with a word, braces elsewhere.
  const bool indent = qm::Info(language).HasGrammar(qm::GrammarAxis::Indent);
  const bool word = qm::Info(language).HasGrammar(qm::GrammarAxis::End);
  for (int i = 0; i < depth; ++i) {
    if (indent) {
      out.append(static_cast<std::size_t>(i), ' ');
      out += "if x:\n";
    } else if (word) {
      out += "if x\n";
    } else {
      out += "if (x) {\n";
    }
  }
  if (indent) out.append(static_cast<std::size_t>(depth), ' ');
  out += fragment.empty() ? std::string_view("y = 1") : fragment;
  out += "\n";
  for (int i = 0; i < depth && !indent; ++i) out += word ? "end\n" : "}\n";
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const qm::LanguageId language = qm::kMatrixOrder[data[0] % qm::kLanguageCount];
  const unsigned shape = data[1] % 4;
  // Indentation costs depth squared bytes: blocks stay within a few times
  // the bound, brackets go to 65,535 levels.
  int depth = (data[2] << 8) | data[3];
  if (shape == 3) depth %= 3 * qm::matrixir::kMaxSourceNesting;
  const std::string_view fragment(reinterpret_cast<const char*>(data) + 4, size - 4);
  const std::string program = Nested(language, shape, depth, fragment);
  const std::string_view name = qm::Info(language).name;

  auto canonical = qm::matrixir::Canonicalize(name, program);
  auto lowered = qm::LowerSource(name, "fuzz", program);
  // Past the bound, brackets are refused by the nesting check whatever the
  // fragment holds (an unclosed comment or string in it comes later in the
  // text, so the bracket levels before it are already counted).
  if (shape < 3 && depth > qm::matrixir::kMaxSourceNesting) {
    constexpr std::string_view kTooDeep = "program nested too deeply: ";
    if (canonical.ok() || !StartsWith(canonical.error().Text(), kTooDeep)) __builtin_trap();
    if (lowered.ok() || !StartsWith(lowered.error().Text(), kTooDeep)) __builtin_trap();
  }
  return 0;
}
