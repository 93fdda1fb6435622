// The C# target: statements in braces, runtime values of the Zdr runtime,
// its let-expression a delegate called in place.
#include "backend/codegen/assembly/generation_state.h"
#include "backend/codegen/targets/runtime_name_sets.h"
#include "backend/codegen/native/format_writers.h"
#include "backend/codegen/targets/targets.h"

namespace qm::embedded {
std::string_view prelude_csharp();
}

namespace qm::targets {
namespace {

// Only C#'s runtime answers the generated element and member stores.
constexpr Words kCSharpRuntimeNameSets[] = {kRuntimeCommonNames, kRuntimeTextNames, kRuntimeStoreNames};
constexpr std::string_view kCSharpRuntimeClasses[] = {"subset"};
constexpr Words kCSharpRuntimeClassSets[] = {kRuntimePredicateClasses, kCSharpRuntimeClasses};

// Native values meet C#'s own operators, which an object does not take:
// there the bindings are dynamic.
std::string csharpLet(targetGen& g, const std::vector<valueBinding>& bindings, std::string_view result) {
  std::string out = g.nativeDirect ? "((Func<dynamic>)(() => { " : "((Func<object>)(() => { ";
  out += letBindingText(bindings, g.nativeDirect ? "dynamic " : "object ", " = ", "; ");
  return out + "return " + std::string(result) + "; }))()";
}

constexpr std::string_view kCSharpGoPanicHead[] = {"try {"};
constexpr std::string_view kCSharpGoPanicTail[] = {
    "} catch (System.Exception zdoPanic) {",
    "    System.Console.Out.Flush();",
    "    string zdoMessage = zdoPanic.Message;",
    "    if (zdoMessage.Contains(\"by zero\")) zdoMessage = \"integer divide by zero\";",
    "    System.Console.Error.WriteLine(\"panic: runtime error: \" + zdoMessage);",
    "    System.Environment.Exit(2);",
    "}"};

// A field the descriptor leaves out takes its default.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
constexpr TargetDescriptor kCSharpTarget = {
    .id = LanguageId::CSharp,
    .block = {";", "{", "}", false},
    .literals = {"true", "false", "Zdr.Null", "%s", "new Zdr.Value((double)%s)", "wrapped"},
    .typedOperations = {"standard", "RExact.Apply", "new object[]{", "}", "true", "false"},
    .keywords = {"keyword.throw", "throw", "while", "", "keyword.foreach", "foreach"},
    .names = {"__uast_", true},
    .prelude = {&embedded::prelude_csharp, nullptr, "public static int PrintDigits = 0;"},
    .runtime = {false, true, kCSharpRuntimeNameSets, kCSharpRuntimeClassSets},
    .run = {"program.cs", "mcs",
            "mcs -r:System.Numerics -nowarn:219,162,168 -out:prog.exe program.cs && mono prog.exe"},
    .switches = {.temporary = SwitchTemporary::var, .typeTests = SwitchTypeTest::isTest},
    // C# has no functions outside a class.
    .program = {.entryOpen = "class Program { static void Main() {",
                .entryClose = "} }",
                .goPanicHead = kCSharpGoPanicHead,
                .goPanicTail = kCSharpGoPanicTail,
                .helpersInClass = true,
                .nativeHead = "using System;\nusing System.Linq;\n\n"},
    .variadicPack = {"new object[]{", "(object)(", ")", "}"},
    .letNamesEffects = false,
    .letExpression = &csharpLet,
    .functions = {.noShadowing = true, .declaredFirst = DeclaredFirst::aheadOrRecursive},
    .arithmetic = {.flooredModuloFloor = "Math.Floor",
                   .power = "Math.Pow($1, $2)",
                   .flooredDivision = "Math.Floor($1 / $2)",
                   .index = "Zdr.Index($1, (int)$2 - 1)",
                   .truncation = "Math.Truncate($1)"},
    .memberAccess = "Zdr.Member($1, $3)",
    .formatWriter = &formatWriters::CSharp,
    .runtimeForms = {.declaration = "object $1 = $2;", .effect = "Zdr.Discard($1);", .call = "$1(new object[]{$2})", .dispatch = "Zdr.Call($1, $2, new object[]{$3})", .truth = "Zdr.Truth($1)"},
};
#pragma GCC diagnostic pop

}  // namespace

const TargetDescriptor& CSharpTarget() { return kCSharpTarget; }

}  // namespace qm::targets
