// The Kotlin target: statements without terminator, runtime values of class
// RValue, its let-expression a run block.
#include "backend/codegen/assembly/generation_state.h"
#include "backend/codegen/targets/runtime_name_sets.h"
#include "backend/codegen/native/format_writers.h"
#include "backend/codegen/targets/targets.h"
#include "support/format.h"

namespace qm::embedded {
std::string_view prelude_kotlin();
}

namespace qm::targets {
namespace {

constexpr Words kKotlinRuntimeNameSets[] = {kRuntimeCommonNames, kRuntimeTextNames};
constexpr Words kKotlinRuntimeClassSets[] = {kRuntimePredicateClasses};

std::string kotlinLet(targetGen&, const std::vector<valueBinding>& bindings, std::string_view result) {
  return "run { " + letBindingText(bindings, "val ", " = ", "; ") + std::string(result) + " }";
}

constexpr std::string_view kKotlinGoPanicHead[] = {"try {"};
constexpr std::string_view kKotlinGoPanicTail[] = {
    "} catch (zdoPanic: Exception) {",
    "    System.out.flush()",
    "    var zdoMessage = zdoPanic.message ?: \"\"",
    "    if (zdoMessage.contains(\"by zero\")) zdoMessage = \"integer divide by zero\"",
    "    System.err.println(\"panic: runtime error: \" + zdoMessage)",
    "    kotlin.system.exitProcess(2)",
    "}"};

// A parameter holding a function of numbers.
std::string kotlinFunctionType(std::size_t arity) { return "(" + Join(std::vector<std::string>(arity, "Double"), ", ") + ") -> Double"; }

// The functions the Go math forms call where the target's own answer
// differs from Go's.
constexpr std::string_view kKotlinGoMath = R"kt(fun goMathMax(x: Double, y: Double): Double {
    if (x == Double.POSITIVE_INFINITY || y == Double.POSITIVE_INFINITY) return Double.POSITIVE_INFINITY
    if (x.isNaN() || y.isNaN()) return Double.NaN
    if (x == 0.0 && y == 0.0) return if (1.0 / x < 0) y else x
    return if (x > y) x else y
}
fun goMathMin(x: Double, y: Double): Double {
    if (x == Double.NEGATIVE_INFINITY || y == Double.NEGATIVE_INFINITY) return Double.NEGATIVE_INFINITY
    if (x.isNaN() || y.isNaN()) return Double.NaN
    if (x == 0.0 && y == 0.0) return if (1.0 / x < 0) x else y
    return if (x < y) x else y
}
fun goMathIsInf(f: Double, s: Double): Boolean =
    (s >= 0 && f == Double.POSITIVE_INFINITY) || (s <= 0 && f == Double.NEGATIVE_INFINITY)
fun goMathPow(x: Double, y: Double): Double {
    if (x == 1.0 || y == 0.0) return 1.0
    if (x == -1.0 && y.isInfinite()) return 1.0
    return Math.pow(x, y)
}
)kt";

// A field the descriptor leaves out takes its default.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
constexpr TargetDescriptor kKotlinTarget = {
    .id = LanguageId::Kotlin,
    .block = {"", "{", "}", false},
    .literals = {"true", "false", "RValue.Null", "%s", "RValue.Num(%s)", "kotlin_number"},
    .typedOperations = {"standard", "rExact", "arrayOf(", ")", "true", "false"},
    .keywords = {"keyword.throw", "throw", "while", "delimited", "", ""},
    .names = {"__uast_", true},
    .prelude = {&embedded::prelude_kotlin, nullptr, "var rPrintDigits = 0"},
    .runtime = {false, true, kKotlinRuntimeNameSets, kKotlinRuntimeClassSets},
    .run = {"program.kt", "kotlinc",
            "kotlinc -nowarn program.kt -include-runtime -d prog.jar && java -jar prog.jar"},
    .switches = {.temporary = SwitchTemporary::declared,
                 .unblocked = true,
                 .exit = SwitchExit::lambdaReturn,
                 .closingElse = true},
    .program = {.entryOpen = "fun main() {",
                .entryClose = "}",
                .goPanicHead = kKotlinGoPanicHead,
                .goPanicTail = kKotlinGoPanicTail},
    .variadicPack = {"arrayOf<Any>(", "", "", ")"},
    .letNamesEffects = false,
    .letExpression = &kotlinLet,
    .functions = {.returnStatement = "return %s", .immutableParameters = true, .declaredFirst = DeclaredFirst::aheadOrRuntimeRecursive, .functionType = &kotlinFunctionType, .textType = "String", .truthType = "Boolean"},
    .arithmetic = {.flooredModuloFloor = "Math.floor",
                   .power = "Math.pow($1, $2)",
                   .flooredDivision = "kotlin.math.floor($1 / $2)",
                   .index = "$1[($2).toInt() - 1]",
                   .truncation = "kotlin.math.truncate($1)"},
    .formatWriter = &formatWriters::Kotlin,
    .statements = {.loopForeverOpen = "while (true) {", .scopeOpen = "run {"},
    .runtimeForms = {.declaration = "var $1: Any? = $2", .call = "$1(arrayOf($2))", .dispatch = "rCall($1, $2, arrayOf($3))", .truth = "rTruth($1)"},
    .goMath = {.helper = kKotlinGoMath,
               .asFloat = "($1).toDouble()",
               .ceil = "Math.ceil($1)",
               .pow = "goMathPow($1, $2)",
               .max = "goMathMax($1, $2)",
               .min = "goMathMin($1, $2)",
               .mod = "($1 % $2)",
               .copysign = "Math.copySign($1, $2)",
               .inf = "(if ($1 >= 0) Double.POSITIVE_INFINITY else Double.NEGATIVE_INFINITY)",
               .isInf = "goMathIsInf($1, $2)",
               .isNaN = "$1.isNaN()",
               .nan = "Double.NaN",
               .truthPrintsAsGo = true},
};
#pragma GCC diagnostic pop

}  // namespace

const TargetDescriptor& KotlinTarget() { return kKotlinTarget; }

}  // namespace qm::targets
