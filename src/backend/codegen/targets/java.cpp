// The Java target: statements in braces, runtime values of the Zdr runtime,
// its let-expression a method of an anonymous object.
#include <set>

#include "backend/codegen/assembly/generation_state.h"
#include "backend/codegen/targets/runtime_name_sets.h"
#include "backend/codegen/native/format_writers.h"
#include "backend/codegen/targets/targets.h"
#include "support/format.h"
#include "matrixir/lexer.h"

namespace qm::embedded {
std::string_view prelude_java();
}

namespace qm::targets {
namespace {

constexpr Words kJavaRuntimeNameSets[] = {kRuntimeCommonNames, kRuntimeTextNames};
constexpr std::string_view kJavaRuntimeClasses[] = {"replacement"};
constexpr Words kJavaRuntimeClassSets[] = {kRuntimePredicateClasses, kJavaRuntimeClasses};

// An anonymous object reads only locals never assigned again: the values it
// reads are passed to its method.
std::string javaLet(targetGen& g, const std::vector<valueBinding>& bindings, std::string_view result) {
  const std::vector<std::string> names = letCapturedNames(g, bindings, result, true, true);
  std::string out = "(new Object(){ Object eval(" + joinedNames(names, "Object ") + "){ ";
  out += letBindingText(bindings, "Object ", " = ", "; ");
  return out + "return " + std::string(result) + "; } }).eval(" + joinedNames(names, "") + ")";
}

constexpr std::string_view kJavaGoPanicHead[] = {"try {"};
constexpr std::string_view kJavaGoPanicTail[] = {
    "} catch (RuntimeException zdoPanic) {",
    "    System.out.flush();",
    "    String zdoMessage = String.valueOf(zdoPanic.getMessage());",
    "    if (zdoMessage.contains(\"by zero\")) zdoMessage = \"integer divide by zero\";",
    "    System.err.println(\"panic: runtime error: \" + zdoMessage);",
    "    System.exit(2);",
    "}"};

// An inlined call's typed expansion: an anonymous object's method. Numeric
// lets whose values read no name bound before them are its parameters,
// their values its arguments: the object then reads no local of the method
// around it, which java refuses when the method assigns that local again.
// Otherwise it takes the values it reads that are neither bound here nor
// generated (those are effectively final) as parameters, like the
// generation's own form.
Result<std::string> javaTypedLet(targetGen& g, const std::vector<valueBinding>& lets, std::string_view result,
                                 bool numeric) {
  const std::vector<std::string> names = expansionCapturedNames(g, lets, result, true);
  bool independent = numeric;
  std::set<std::string> earlier;
  for (const valueBinding& v : lets) {
    independent = independent && !v.Name.empty();
    for (const matrixir::Lexeme& lexeme : matrixir::Tokenize(g.target, v.Value)) {
      independent = independent && !(lexeme.Class == matrixir::TokenIdentifier && earlier.contains(lexeme.Text));
    }
    earlier.insert(v.Name);
  }
  if (independent) {
    std::vector<std::string> parameters, arguments;
    for (const valueBinding& v : lets) {
      parameters.push_back(v.Name);
      arguments.push_back(v.Value);
    }
    for (const std::string& name : expansionCapturedNames(g, {}, result, true)) {
      if (earlier.contains(name)) continue;
      parameters.push_back(name);
      arguments.push_back(name);
    }
    return "(new Object(){ double eval(" + joinEach(parameters, "double ", "") + "){ return " + std::string(result) +
           "; } }).eval(" + joinEach(arguments, "", "") + ")";
  }
  std::string out = "(new Object(){ double eval(" + joinEach(names, "double ", "") + "){ ";
  for (const valueBinding& v : lets) {
    out += v.Name.empty() ? v.Value + "; " : (numeric ? "double " : "var ") + v.Name + " = " + v.Value + "; ";
  }
  return out + "return " + std::string(result) + "; } }).eval(" + joinEach(names, "", "") + ")";
}

// A parameter holding a function of numbers: Java's function types take
// one or two arguments through `apply`.
std::string javaFunctionType(std::size_t arity) {
  if (arity == 1) return "java.util.function.Function<Double, Double>";
  if (arity == 2) return "java.util.function.BiFunction<Double, Double, Double>";
  return "";
}

// A cell holding `value`: of the value's own type in the native form, of
// any runtime value in the runtime form (the cell is later set to values of
// other runtime types).
std::string javaCellDeclaration(const targetGen& g, std::string_view cell, std::string_view value) {
  return "var " + std::string(cell) + " = new java.util.concurrent.atomic.AtomicReference<" +
         std::string(g.nativeDirect ? "" : "Object") + ">(" + std::string(value) + ");";
}

std::string javaCellStore(targetGen&, std::string_view cell, std::string_view value) {
  return std::string(cell) + ".set(" + std::string(value) + ");";
}

// The functions the Go math forms call where the target's own answer
// differs from Go's.
constexpr std::string_view kJavaGoMath = R"java(final class GoMath {
    static double max(double x, double y) {
        if (x == Double.POSITIVE_INFINITY || y == Double.POSITIVE_INFINITY) return Double.POSITIVE_INFINITY;
        if (Double.isNaN(x) || Double.isNaN(y)) return Double.NaN;
        if (x == 0 && y == 0) return 1 / x < 0 ? y : x;
        return x > y ? x : y;
    }
    static double min(double x, double y) {
        if (x == Double.NEGATIVE_INFINITY || y == Double.NEGATIVE_INFINITY) return Double.NEGATIVE_INFINITY;
        if (Double.isNaN(x) || Double.isNaN(y)) return Double.NaN;
        if (x == 0 && y == 0) return 1 / x < 0 ? x : y;
        return x < y ? x : y;
    }
    static boolean isInf(double f, double s) {
        return (s >= 0 && f == Double.POSITIVE_INFINITY) || (s <= 0 && f == Double.NEGATIVE_INFINITY);
    }
    static double pow(double x, double y) {
        if (x == 1 || y == 0) return 1;
        if (x == -1 && Double.isInfinite(y)) return 1;
        return Math.pow(x, y);
    }
}
)java";

// A field the descriptor leaves out takes its default.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
constexpr TargetDescriptor kJavaTarget = {
    .id = LanguageId::Java,
    .block = {";", "{", "}", false},
    .literals = {"true", "false", "Zdr.RValue.NULL", "%s", "new Zdr.RValue((double)%s)", "wrapped"},
    .typedOperations = {"standard", "RExact.apply", "new Object[]{", "}", "true", "false"},
    .keywords = {"keyword.throw", "throw", "while", "delimited", "", ""},
    .names = {"__uast_", true},
    .prelude = {&embedded::prelude_java, nullptr, "static int printDigits = 0;"},
    .runtime = {false, true, kJavaRuntimeNameSets, kJavaRuntimeClassSets},
    .run = {"Main.java", "javac", "javac -nowarn Main.java && java -cp . Main"},
    .switches = {.temporary = SwitchTemporary::declared, .exit = SwitchExit::labelledBlock},
    .nativeTypes = {.expansionsBindNumbersOnly = true},
    .program = {.entryOpen = "public class Main { public static void main(String[] args) {",
                .entryClose = "} }",
                .goPanicHead = kJavaGoPanicHead,
                .goPanicTail = kJavaGoPanicTail,
                .nativeHead = "import java.util.Arrays;\n\n"},
    .typedLetExpression = &javaTypedLet,
    .variadicPack = {"new Object[]{", "(Object)(", ")", "}"},
    .letNamesEffects = false,
    .letExpression = &javaLet,
    .functions = {.noShadowing = true, .declaredFirst = DeclaredFirst::aheadOrRuntimeRecursive, .runtimeHeldInArray = true, .functionType = &javaFunctionType, .textType = "String", .truthType = "Boolean", .cells = {&javaCellDeclaration, &javaCellStore, "%s.get()"}},
    .arithmetic = {.flooredModuloFloor = "Math.floor",
                   .power = "Math.pow($1, $2)",
                   .flooredDivision = "Math.floor($1 / $2)",
                   .index = "$1[(int)($2 - 1)]",
                   .truncation = "($1 < 0 ? Math.ceil($1) : Math.floor($1))"},
    .formatWriter = &formatWriters::Java,
    .runtimeForms = {.declaration = "Object $1 = $2;", .effect = "Zdr.discard($1);", .call = "$1.apply(new Object[]{$2})", .dispatch = "Zdr.rCall($1, $2, new Object[]{$3})", .truth = "Zdr.rTruth($1)"},
    .goMath = {.helper = kJavaGoMath,
               .asFloat = "(double)($1)",
               .ceil = "Math.ceil($1)",
               .pow = "GoMath.pow($1, $2)",
               .max = "GoMath.max($1, $2)",
               .min = "GoMath.min($1, $2)",
               .mod = "($1 % $2)",
               .copysign = "Math.copySign($1, $2)",
               .inf = "($1 >= 0 ? Double.POSITIVE_INFINITY : Double.NEGATIVE_INFINITY)",
               .isInf = "GoMath.isInf($1, $2)",
               .isNaN = "Double.isNaN($1)",
               .nan = "Double.NaN",
               .truthPrintsAsGo = true},
};
#pragma GCC diagnostic pop

}  // namespace

const TargetDescriptor& JavaTarget() { return kJavaTarget; }

}  // namespace qm::targets
