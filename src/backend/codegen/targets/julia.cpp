// The Julia target: blocks closed by `end`, its let-expression Julia's own
// let, which binds names only.
#include "backend/codegen/assembly/generation_state.h"
#include "backend/codegen/targets/runtime_name_sets.h"
#include "backend/codegen/targets/targets.h"

namespace qm::embedded {
// Fills a constant descriptor with the Julia text for loops, calls, arithmetic, vectors and
// printing, and hands it out by reference. Most entries are templates whose $1, $2 and so on stand
// for operands; a few are plain words, flags or pointers to functions. Longer Julia helpers are
// kept as source strings beside the templates that call them, so a helper's name must change in
// both places. The smaller tables are built first, because the descriptor copies or refers to them
// as compile-time constants.
std::string_view prelude_julia();
}

namespace qm::targets {
namespace {

// Julia's runtime has no prod and, of the texts and orderings, sort alone;
// it indexes elsewhere than in its call.
constexpr std::string_view kJuliaRuntimeNames[] = {"c",        "list",      "print", "cat", "length", "nchar",
                                                   "identity", "invisible", "force", "sum", "mean",   "min",
                                                   "max",      "sort"};
// The runtime entry takes a list of name lists, so a single list of Julia's own still needs this
// wrapper.
constexpr Words kJuliaRuntimeNameSets[] = {kJuliaRuntimeNames};
// Predicate classes come from the shared set, unlike the names above.
constexpr Words kJuliaRuntimeClassSets[] = {kRuntimePredicateClasses};

// Gives text such as `(let a = 1; a + 2 end)`, whose value is the last expression. The parentheses
// let it stand as an operand. Nothing is put between bindings and result, so any separator there
// has to come from the binding text.
std::string juliaLet(targetGen&, const std::vector<valueBinding>& bindings, std::string_view result) {
  return "(let " + letBindingText(bindings, "", " = ", "; ") + std::string(result) + " end)";
}

// The iteration snapshot helper: $1 its name.
constexpr std::string_view kJuliaSnapshot =
    "function $1"
    "(value)\n"
    "    value === nothing && return Any[]\n"
    "    value isa AbstractArray && return Any[item for item in value]\n"
    "    return Any[value]\n"
    "end\n";

constexpr std::string_view kJuliaPaste =
    "uast_text(v::AbstractFloat) = isfinite(v) && abs(v) < 1e15 && v == round(v) ? string(Int64(v)) : string(v)\n"
    "uast_text(v::Bool) = v ? \"TRUE\" : \"FALSE\"\n"
    "uast_text(v) = string(v)\n"
    "uast_paste(sep, values...) = join(map(uast_text, values), sep)\n";

// Julia has `ceil` but no `ceiling`, and the math template `$1($2)` writes the name as a call.
constexpr MathName kJuliaMathNames[] = {{"ceiling", "ceil", ""}};

// A field the descriptor leaves out takes its default.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
// How Julia writes its statements; its loop counter counts from 1.
constexpr StatementForms kJuliaStatements = {
    .ifOpen = "if $1",
    .elseLine = "else",
    .close = "end",
    .whileOpen = "while $1",
    .continueLine = "continue",
    .forEach = "for $2 in $1",
    .forEachIndexed = "for ($3, $2) in enumerate($1)",
    .runtimeIteration = "r_iter($1)",
    .indexNative = "$1 = Float64($2 - 1)",
    .indexRuntime = "$1 = $2",
    .indexNumber = "Float64($1 - 1)",
    .indexExactText = "string($1 - 1)",
    .nativeNull = "nothing",
    .strictConditions = true,
};
// Both are Float64 constants in Julia, so they fit into native arithmetic without conversion.
constexpr ExpressionForms kJuliaExpressions = {
    .nativeInfinity = "Inf",
    .nativeNaN = "NaN",
};
// Julia counts elements from 1, so index and indexStore only turn the position into an Int, and
// firstPosition is 1. Its ranges include their end and put the step in the middle, hence
// `$2:$4:$3` with the end in $3. `mod` takes the divisor's sign and `rem` the dividend's: for -7
// and 3 they give 2 and -1. In the paste templates $1 directly follows the separator text, so it
// must bring its own leading comma. Adding 0.0 turns -0.0 into 0.0.
constexpr TargetDescriptor kJuliaTarget = {
    .id = LanguageId::Julia,
    .block = {"", "", "end", false},
    .literals = {"true", "false", "nothing", "%s", "%s", "plain"},
    .typedOperations = {"standard", "r_exact", "Any[", "]", "true", "false"},
    .keywords = {"keyword.panic", "panic", "while", "indent", "", ""},
    .names = {"__uast_", true},
    .prelude = {&embedded::prelude_julia, nullptr, ""},
    .runtime = {false, true, kJuliaRuntimeNameSets, kJuliaRuntimeClassSets},
    .run = {"program.jl", "julia", "julia program.jl"},
    .variadicPack = {"Any[", "", "", "]"},
    .closures = {.runtimeLoopClosure = true},
    .letNamesEffects = true,
    .letExpression = &juliaLet,
    .functions = {.returnStatement = "return %s"},
    .runtimeFunctions = {.header = "function $1(__args...)",
                         .binding = "$1 = r_bind(__args, $3, $4)",
                         .firstPosition = 1,
                         .nullReturn = "return nothing",
                         .close = "end"},
    .arithmetic = {.flooredModulo = "mod($1, $2)",
                   .power = "($1 ^ $2)",
                   .flooredDivision = "floor($1 / $2)",
                   .truncatedRemainder = "rem($1, $2)",
                   .index = "$1[Int($2)]",
                   .truncation = "trunc($1)"},
    .slices = {.plain = "$1[$2:$3]", .stepped = "$1[$2:$4:$3]"},
    .statements = {.blockScopes = false, .loopForeverOpen = "while true", .loopForeverClose = "end", .scopeOpen = "begin", .scopeClose = "end"},
    .statementForms = kJuliaStatements,
    .runtimeForms = {.dispatch = "r_call($1, $2, Any[$3])"},
    .operators = {.snapshotHelper = kJuliaSnapshot},
    .ordering = {.sorted = {"sort($1)"},
                 .sortedDecreasing = {"sort($1, rev=true)"},
                 .reversed = {"reverse($1)"},
                 .upper = {"uppercase($1)"},
                 .lower = {"lowercase($1)"}},
    .text = {.helper = kJuliaPaste,
             .paste = "uast_paste(\"\"$1)",
             .catPrint = "print(uast_paste(\" \"$1))"},
    .vectors = {.sum = "sum($1)",
                .member = "($1 in $2)",
                .length = "length($1)"},
    .operations = {.math = "$1($2)",
                   .mathNames = kJuliaMathNames,
                   .evenRounding = "round($1)",
                   .vector = "[$1]",
                   .emptyVector = "Float64[]",
                   .combined = "vcat($1)",
                   .printLine = "println($1)",
                   .printCat = "print($1)",
                   .printLineMany = "println($2)",
                   .printCatMany = "print($2)",
                   .indexStore = "($1[Int($2)] = $3)",
                   .zeros = "zeros(Float64, $1)",
                   .nullReturn = "return nothing",
                   .nativeFunctions = {.givesVectors = true, .header = "function $1($2)", .close = "end"}},
    .expressions = kJuliaExpressions,
    .signedZero = {.integerZero = "($1 + 0.0)"},
};
#pragma GCC diagnostic pop

}  // namespace

// The descriptor has static storage, so the reference stays valid for the whole run and every
// caller shares one object.
const TargetDescriptor& JuliaTarget() { return kJuliaTarget; }

}  // namespace qm::targets
