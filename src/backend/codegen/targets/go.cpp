// The Go target: statements in braces, runtime values of type any, the exact
// integer run time after its prelude, its let-expression a function literal
// called in place.
#include "backend/codegen/assembly/generation_state.h"
#include "backend/codegen/targets/runtime_name_sets.h"
#include "backend/codegen/native/format_writers.h"
#include "backend/codegen/targets/targets.h"
#include "backend/semantic/exact_integer.h"
#include "support/format.h"

namespace qm::embedded {
std::string_view prelude_go();
}

namespace qm::targets {
namespace {

constexpr Words kGoRuntimeNameSets[] = {kRuntimeCommonNames, kRuntimeTextNames, kRuntimeGoPythonNames};
constexpr Words kGoRuntimeClassSets[] = {kRuntimePredicateClasses, kRuntimeGoPythonClasses};

std::string goPreludeTail() { return integerGoPrelude(); }

// A binding is declared and marked used: Go refuses a local never read.
std::string goLet(targetGen&, const std::vector<valueBinding>& bindings, std::string_view result) {
  std::string out = "func() any { ";
  for (const valueBinding& v : bindings) {
    out += v.Name.empty() ? v.Value + "; " : "var " + v.Name + " any = " + v.Value + "; _ = " + v.Name + "; ";
  }
  return out + "return " + std::string(result) + " }()";
}

// The head of a native Go text: Go refuses an unused import, so each
// package is imported only when the text uses it.
std::string goNativePrefix(std::string_view body, const std::vector<std::string>& helpers) {
  const std::string scanned = std::string(body) + Join(helpers, "\n");
  std::string imports;
  for (std::string_view package : {"fmt", "math", "sort", "strconv", "strings"}) {
    if (scanned.find(std::string(package) + ".") != std::string::npos) {
      imports += "    \"" + std::string(package) + "\"\n";
    }
  }
  if (imports.empty()) return "package main\n\n";
  return "package main\n\nimport (\n" + imports + ")\n\n";
}

// An inlined call's typed expansion: numbers are float64.
Result<std::string> goTypedLet(targetGen&, const std::vector<valueBinding>& lets, std::string_view result,
                               bool numeric) {
  std::string out = "func() float64 { ";
  for (const valueBinding& v : lets) {
    if (v.Name.empty()) {
      out += v.Value + "; ";
      continue;
    }
    out += "var " + v.Name + (numeric ? " float64 = " : " = ") + v.Value + "; _ = " + v.Name + "; ";
  }
  return out + "return " + std::string(result) + " }()";
}

// A parameter holding a function of numbers.
std::string goFunctionType(std::size_t arity) { return "func(" + Join(std::vector<std::string>(arity, "float64"), ", ") + ") float64"; }

// A field the descriptor leaves out takes its default.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
constexpr TargetDescriptor kGoTarget = {
    .id = LanguageId::Go,
    .block = {";", "{", "}", false},
    .literals = {"true", "false", "nil", "%s", "%s", "go_float64_integer"},
    .typedOperations = {"standard", "rExact", "[]any{", "}", "true", "false"},
    .keywords = {"keyword.panic", "panic", "for", "", "loop.iterator", "range"},
    .names = {"__uast_", true},
    .prelude = {&embedded::prelude_go, &goPreludeTail, "var rPrintDigits = 0"},
    .runtime = {false, true, kGoRuntimeNameSets, kGoRuntimeClassSets},
    .run = {"program.go", "go", "go build -o prog program.go && ./prog"},
    .switches = {.temporary = SwitchTemporary::declared,
                 .jumpEnd = "",
                 .elseOnClosingLine = true,
                 .markUnreadTemporary = true},
    .nativeTypes = {.expansionsBindNumbersOnly = true},
    .program = {.entryOpen = "func main() {", .entryClose = "}", .nativePrefix = &goNativePrefix},
    .typedLetExpression = &goTypedLet,
    .typedFlowConditional = true,
    .variadicPack = {"[]any{", "", "", "}"},
    .closures = {.runtimeLoopClosure = true},
    .letNamesEffects = false,
    .letExpression = &goLet,
    .functions = {.markLocalsRead = true, .declaredFirst = DeclaredFirst::aheadOrRecursive, .functionType = &goFunctionType, .textType = "string", .truthType = "bool"},
    .arithmetic = {.flooredModuloFloor = "math.Floor",
                   .power = "math.Pow($1, $2)",
                   .flooredDivision = "math.Floor($1 / $2)",
                   .truncatedRemainder = "math.Mod($1, $2)",
                   .index = "$1[int($2) - 1]",
                   .truncation = "math.Trunc($1)"},
    .formatWriter = &formatWriters::Go,
    .statements = {.loopForeverOpen = "for {"},
    .runtimeForms = {.declaration = "var $1 any = $2", .effect = "_ = any($1);", .effectAsIs = "fmt.Println(", .dispatch = "rCall($1, $2, []any{$3})", .truth = "rTruth($1)"},
    .goMath = {.ceil = "math.Ceil($1)",
               .pow = "math.Pow($1, $2)",
               .max = "math.Max($1, $2)",
               .min = "math.Min($1, $2)",
               .mod = "math.Mod($1, $2)",
               .copysign = "math.Copysign($1, $2)",
               .inf = "math.Inf($1)",
               .isInf = "math.IsInf($1, $2)",
               .isNaN = "math.IsNaN($1)",
               .nan = "math.NaN()",
               .truthPrintsAsGo = true},
};
#pragma GCC diagnostic pop

}  // namespace

const TargetDescriptor& GoTarget() { return kGoTarget; }

}  // namespace qm::targets
