// The Zig target: statements in braces, runtime values of union RValue, its
// let-expression a labelled block.
#include <cctype>

#include "backend/codegen/assembly/generation_state.h"
#include "backend/codegen/native/native_text.h"
#include "backend/codegen/targets/targets.h"
#include "support/format.h"

namespace qm::embedded {
std::string_view prelude_zig();
}

namespace qm::targets {
namespace {

// Zig's runtime knows few functions, of the numeric functions of one
// argument these alone.
constexpr std::string_view kZigRuntimeNames[] = {
    "c",     "list",  "print",   "cat",  "length", "[",     "[[",   "nchar",  "round",  "signif",   "log",  "log10",
    "log2",  "abs",   "floor",   "ceiling", "sqrt", "sign", "trunc", "exp",   "sin",    "cos",      "gamma", "lgamma",
    "digamma", "trigamma"};
constexpr Words kZigRuntimeNameSets[] = {kZigRuntimeNames};

// Zig refuses a local never read: a binding that no later value and not the
// result read is discarded (an effect, an argument the body ignores).
std::string zigLet(targetGen& g, const std::vector<valueBinding>& bindings, std::string_view result) {
  const std::string label = g.freshName("block");
  std::string out = label + ": { ";
  for (std::size_t i = 0; i < bindings.size(); ++i) {
    const valueBinding& v = bindings[i];
    bool read = false;
    auto reads = [&](std::string_view text) {
      for (std::size_t at = text.find(v.Name); !read && at != std::string_view::npos; at = text.find(v.Name, at + 1)) {
        auto word = [](char ch) { return std::isalnum(static_cast<unsigned char>(ch)) || ch == '_'; };
        const std::size_t end = at + v.Name.size();
        read = (at == 0 || !word(text[at - 1])) && (end == text.size() || !word(text[end]));
      }
    };
    reads(result);
    for (std::size_t k = i + 1; k < bindings.size(); ++k) reads(bindings[k].Value);
    if (v.Name.empty() || !read) {
      out += "_ = " + v.Value + "; ";
    } else {
      out += "const " + v.Name + " = " + v.Value + "; ";
    }
  }
  return out + "break :" + label + " " + std::string(result) + "; }";
}

// A parameter holding a function of numbers.
std::string zigFunctionType(std::size_t arity) { return "fn (" + Join(std::vector<std::string>(arity, "f64"), ", ") + ") f64"; }

// A field the descriptor leaves out takes its default.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
constexpr TargetDescriptor kZigTarget = {
    .id = LanguageId::Zig,
    .block = {";", "{", "}", false},
    .literals = {"RValue{ .boolean = true }", "RValue{ .boolean = false }", "RValue.null", "RValue{ .str = %s }",
                 "RValue{ .num = %s }", "wrapped"},
    .typedOperations = {"standard", "rExact", "&[_]RValue{", "}", "true", "false"},
    .keywords = {"keyword.panic", "panic", "while", "delimited", "", ""},
    .names = {"__uast_", true},
    .prelude = {&embedded::prelude_zig, nullptr, ""},
    .runtime = {false, false, kZigRuntimeNameSets, {}},
    .run = {"program.zig", "zig", "zig run program.zig"},
    .program = {.entryOpen = "pub fn main() !void {",
                .entryClose = "}",
                .finish = &zigDiscardUnused,
                .nativeHead = "const std = @import(\"std\");\n\n"},
    .letNamesEffects = true,
    .letExpression = &zigLet,
    .functions = {.noShadowing = true, .immutableParameters = true, .selfCallsStayLocal = true, .functionType = &zigFunctionType, .textType = "[]const u8", .truthType = "bool"},
    .arithmetic = {.flooredModuloFloor = "@floor",
                   .power = "std.math.pow(f64, $1, $2)",
                   .flooredDivision = "std.math.floor($1 / $2)",
                   .truncatedRemainder = "@rem($1, $2)",
                   .index = "$1[int($2) - 1]",
                   .truncation = "@trunc(@as(f64, $1))"},
    .statements = {.loopForeverOpen = "while (true) {"},
    .runtimeForms = {.declaration = "var $1 = $2;", .effect = "_ = $1;", .dispatch = "rCall($1, $2, &[_]RValue{$3})", .truth = "rTruth($1)"},
};
#pragma GCC diagnostic pop

}  // namespace

const TargetDescriptor& ZigTarget() { return kZigTarget; }

}  // namespace qm::targets
