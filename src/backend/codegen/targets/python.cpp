// The Python target: indented blocks, native values, its let-expression a
// lambda called in place.
#include "backend/codegen/native/exact_integer_forms.h"
#include "backend/codegen/assembly/generation_state.h"
#include "backend/codegen/targets/runtime_name_sets.h"
#include "backend/codegen/native/format_writers.h"
#include "backend/codegen/targets/targets.h"

namespace qm::embedded {
std::string_view prelude_python();
}

namespace qm::targets {
namespace {

constexpr Words kPythonRuntimeNameSets[] = {kRuntimeCommonNames, kRuntimeTextNames, kRuntimeGoPythonNames};
constexpr Words kPythonRuntimeClassSets[] = {kRuntimePredicateClasses, kRuntimeGoPythonClasses};

// A lambda binds names only, each binding one parameter.
std::string pythonLet(targetGen&, const std::vector<valueBinding>& bindings, std::string_view result) {
  std::string text(result);
  for (auto v = bindings.rbegin(); v != bindings.rend(); ++v) {
    text = "(lambda " + v->Name + ": " + text + ")(" + v->Value + ")";
  }
  return text;
}

// The calls whose text needs the math module imported.
constexpr std::string_view kPythonMathCalls[] = {"math."};

// A field the descriptor leaves out takes its default.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
constexpr TargetDescriptor kPythonTarget = {
    .id = LanguageId::Python,
    .block = {"", ":", "", false},
    .literals = {"True", "False", "None", "%s", "%s", "plain"},
    .typedOperations = {"standard", "r_exact", "[", "]", "True", "False"},
    .keywords = {"keyword.panic", "panic", "while", "indent", "", ""},
    .names = {"__uast_", true},
    .prelude = {&embedded::prelude_python, nullptr, "_r_print_digits = 0"},
    .runtime = {false, true, kPythonRuntimeNameSets, kPythonRuntimeClassSets},
    .run = {"program.py", "python3", "python3 program.py"},
    .switches = {.temporary = SwitchTemporary::bare,
                 .nativeOnly = true,
                 .keywords = true,
                 .emptyBody = "pass",
                 .exit = SwitchExit::loop},
    .exactIntegers = &exactIntegerPythonForm,
    .program = {.wrapOpen = "def main():", .wrapCall = "main()"},
    .variadicPack = {"[", "", "", "]"},
    .closures = {.runtimeLoopClosure = true},
    .letNamesEffects = true,
    .letExpression = &pythonLet,
    .functions = {.returnStatement = "return %s"},
    .arithmetic = {.flooredModulo = "($1 % $2)",
                   .power = "($1 ** $2)",
                   .flooredDivision = "($1 // $2)",
                   .truncatedRemainder = "math.fmod($1, $2)",
                   .index = "$1[int($2) - 1]",
                   .truncation = "math.trunc($1)",
                   .mathImport = "import math\n",
                   .mathCalls = kPythonMathCalls},
    .formatWriter = &formatWriters::Python,
    .statements = {.blockScopes = false, .emptyBody = "pass", .loopForeverOpen = "while True:", .loopForeverClose = "", .flatBlocks = true},
    .runtimeForms = {.dispatch = "r_call($1, $2, [$3])"},
};
#pragma GCC diagnostic pop

}  // namespace

const TargetDescriptor& PythonTarget() { return kPythonTarget; }

}  // namespace qm::targets
