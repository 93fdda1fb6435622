// The C target: statements in braces, runtime values built by r_* calls,
// its let-expression a generated helper function.
#include "backend/codegen/native/exact_integer_forms.h"
#include "backend/codegen/assembly/generation_state.h"
#include "backend/codegen/targets/runtime_name_sets.h"
#include "backend/codegen/native/format_writers.h"
#include "backend/codegen/targets/targets.h"
#include "support/format.h"

namespace qm::embedded {
std::string_view prelude_c();
}

namespace qm::targets {
namespace {

constexpr Words kCRuntimeNameSets[] = {kRuntimeCommonNames, kRuntimeTextNames};
constexpr std::string_view kCRuntimeClasses[] = {"replacement", "datetime"};
constexpr Words kCRuntimeClassSets[] = {kRuntimePredicateClasses, kCRuntimeClasses};

// A helper function of its own, passed the runtime values it reads: C has no
// expression that binds a name. The helper sees no local of the function it
// is called in, so the runtime form passes the program's locals too.
std::string cLet(targetGen& g, const std::vector<valueBinding>& bindings, std::string_view result) {
  const std::vector<std::string> names = letCapturedNames(g, bindings, result, true, false);
  const std::string helper = g.freshName("bind");
  std::string source =
      "static RValue " + helper + "(" + (names.empty() ? "void" : joinedNames(names, "RValue ")) + ") { ";
  for (const valueBinding& v : bindings) {
    source += v.Name.empty() ? v.Value + "; " : "RValue " + v.Name + " = " + v.Value + "; ";
  }
  source += "return " + std::string(result) + "; }";
  g.requireHelper("helper.binding.capture." + helper, std::move(source));
  return helper + "(" + joinedNames(names, "") + ")";
}

// The head of a native C text: the standard headers, and those of the
// fixed-width integers, their print formats and the helpers that stop the
// program where the text uses them.
std::string cNativePrefix(std::string_view body, const std::vector<std::string>& helpers) {
  std::string prefix = "#include <stdio.h>\n#include <stdbool.h>\n#include <math.h>\n";
  const std::string scanned = std::string(body) + Join(helpers, "\n");
  for (std::string_view mark : {"int8_t", "int16_t", "int32_t", "int64_t", "INT64_C"}) {
    if (scanned.find(mark) != std::string::npos) {
      prefix += "#include <stdint.h>\n#include <inttypes.h>\n#include <stdlib.h>\n";
      break;
    }
  }
  return prefix + "\n";
}

// An inlined call's typed expansion: c has no nested functions, so a
// file-level helper takes the values it reads from outside. Each parameter
// has the type of the value it takes: a vector is a pointer to its first
// element (whose count sizeof no longer gives), a value declared with
// another type keeps it.
Result<std::string> cTypedLet(targetGen& g, const std::vector<valueBinding>& lets, std::string_view result,
                              bool) {
  const std::vector<std::string> names = expansionCapturedNames(g, lets, result, false);
  std::string joined(result);
  for (const valueBinding& v : lets) joined += " " + v.Value;
  std::vector<std::string> parameters;
  for (const std::string& name : names) {
    const bool vector = g.vectorNames.contains(name) || g.directVectors.contains(name) ||
                        g.cArrayElements.contains(name) || g.cVectorLengths.contains(name);
    if (!vector) {
      auto typed = g.cTypes.find(name);
      parameters.push_back((typed != g.cTypes.end() ? typed->second : std::string("double")) + " " + name);
      continue;
    }
    if (joined.find("sizeof(" + name + ")") != std::string::npos) {
      return Errorf("DIRECT_NATIVE_UNAVAILABLE: target c counts the vector %s where an inlined call's helper "
                    "takes it as a pointer", name);
    }
    auto element = g.cArrayElements.find(name);
    parameters.push_back((element != g.cArrayElements.end() ? element->second : std::string("double")) + "* " + name);
  }
  const std::string helper = g.freshName("bind");
  std::string source = "static double " + helper + "(" + (parameters.empty() ? "void" : Join(parameters, ", ")) + ") { ";
  for (const valueBinding& v : lets) {
    source += v.Name.empty() ? v.Value + "; " : "double " + v.Name + " = " + v.Value + "; ";
  }
  source += "return " + std::string(result) + "; }";
  g.requireHelper("helper.binding.capture." + helper, std::move(source));
  return helper + "(" + joinEach(names, "", "") + ")";
}

// A field the descriptor leaves out takes its default.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
constexpr TargetDescriptor kCTarget = {
    .id = LanguageId::C,
    .block = {";", "{", "}", false},
    .literals = {"r_bool(1)", "r_bool(0)", "r_null()", "r_str(%s)", "r_num((double)%s)", "wrapped"},
    .typedOperations = {"c", "r_exact", "", "", "1", "0"},
    .keywords = {"keyword.throw", "throw", "while", "delimited", "", ""},
    .names = {"__uast_", true},
    .prelude = {&embedded::prelude_c, nullptr, "static int r_print_digits = 0;"},
    .runtime = {false, true, kCRuntimeNameSets, kCRuntimeClassSets},
    .run = {"program.c", "gcc", "gcc -std=gnu11 -w program.c -o prog -lm && ./prog"},
    .switches = {.temporary = SwitchTemporary::typed, .nativeOnly = true, .textByCharacters = true},
    .exactIntegers = &exactIntegerCForm,
    .nativeTypes = {.textElementsAsPointers = true,
                    .functionValuesAsPointers = true,
                    .typedFunctions = true,
                    .expansionsBindNumbersOnly = true},
    .program = {.entryOpen = "int main(void) {",
                .entryClose = "}",
                .entryReturnsZero = true,
                .nativePrefix = &cNativePrefix},
    .typedLetExpression = &cTypedLet,
    .letNamesEffects = false,
    .letExpression = &cLet,
    .functions = {.textType = "const char*", .truthType = "bool"},
    .arithmetic = {.flooredModuloFloor = "floor",
                   .power = "pow($1, $2)",
                   .flooredDivision = "floor($1 / $2)",
                   .truncatedRemainder = "fmod($1, $2)",
                   .index = "$1[(size_t)((int)$2 - 1)]",
                   .truncation = "trunc($1)"},
    .formatWriter = &formatWriters::C,
    .runtimeForms = {.declaration = "RValue $1 = $2;", .call = "$1((RValue[]){$2}, $3)", .callWithoutArguments = "$1(NULL, 0)", .dispatch = "r_call($1, $2, (RValue[]){$3}, $4)", .dispatchWithoutArguments = "r_call($1, $2, NULL, 0)"},
};
#pragma GCC diagnostic pop

}  // namespace

const TargetDescriptor& CTarget() { return kCTarget; }

}  // namespace qm::targets
