// The R target: R is its own runtime (no prelude, every function known); a
// name cannot begin with an underscore; its let-expression a local
// environment.
#include "backend/codegen/assembly/generation_state.h"
#include "backend/codegen/native/format_writers.h"
#include "backend/codegen/targets/targets.h"

namespace qm::targets {
namespace {

// The bindings live in an environment of their own, so they neither outlive
// the expression nor touch a name of the program.
std::string rLet(targetGen&, const std::vector<valueBinding>& bindings, std::string_view result) {
  return "local({ " + letBindingText(bindings, "", " <- ", "; ") + std::string(result) + " })";
}

// A field the descriptor leaves out takes its default.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
// How R writes its statements (its loops over values are refused).
constexpr StatementForms kRStatements = {
    .elseLine = "} else {",
    .continueLine = "next",
    .emptyReturn = "return(NULL)",
    .nativeNull = "NULL",
    .nativeTrue = "TRUE",
    .nativeFalse = "FALSE",
    .textEmpty = "",
    .textNotEmpty = "",
};
constexpr ExpressionForms kRExpressions = {
    .nativeInfinity = "Inf",
    .nativeNaN = "NaN",
    .runtimeIndexesBySequence = true,
    .rCalls = true,
};
constexpr TargetDescriptor kRTarget = {
    .id = LanguageId::R,
    .block = {";", "{", "}", false},
    .literals = {"true", "false", "nil", "%s", "%s", "plain"},
    .typedOperations = {"standard", "r_exact", "list(", ")", "TRUE", "FALSE"},
    .keywords = {"keyword.throw", "stop", "while", "delimited", "", ""},
    .names = {"uast_", false},
    .prelude = {nullptr, nullptr, ""},
    .runtime = {true, true, {}, {}},
    .run = {"program.R", "Rscript", "Rscript program.R"},
    .nativeTypes = {.vectorsAreValues = true},
    .program = {.entryCallBefore = "invisible(", .entryCallAfter = ")"},
    .letNamesEffects = false,
    .letExpression = &rLet,
    .functions = {.returnStatement = "return(%s)"},
    .arithmetic = {.flooredModulo = "($1 %% $2)",
                   .power = "($1 ^ $2)",
                   .truncatedRemainder = "($1 - $2 * trunc($1 / $2))",
                   .index = "$1[$2]",
                   .truncation = "trunc($1)"},
    .slices = {.stepped = "$1[seq($2, $3, by=$4)]"},
    .formatWriter = &formatWriters::R,
    .statements = {.blockScopes = false, .loopForeverOpen = "repeat {"},
    .statementForms = kRStatements,
    .operators = {.complement = "bitwNot(as.integer($1))"},
    .ordering = {.sorted = {"sort($1)"},
                 .sortedDecreasing = {"sort($1, decreasing = TRUE)"},
                 .reversed = {"rev($1)"},
                 .upper = {"toupper($1)"},
                 .lower = {"tolower($1)"}},
    .text = {.paste = "paste0($2)",
             .runtimeJoinsTexts = true,
             .runtimeCombinesElementwise = true},
    .vectors = {.sum = "sum($1)",
                .member = "($1 %in% $2)",
                .length = "length($1)"},
    .operations = {.math = "$1($2)",
                   .evenRounding = "round($1)",
                   .vector = "c($1)",
                   .combined = "c($1)",
                   .printLine = "print($1)",
                   .printCat = "cat($1)",
                   .typedNative = TypedNativeForms::always,
                   .callsByName = true,
                   .nativeFunctions = {.givesVectors = true, .header = "$1 <- function($2) {"}},
    .expressions = kRExpressions,
    .signedZero = {.integerZero = "($1 + 0)"},
};
#pragma GCC diagnostic pop

}  // namespace

const TargetDescriptor& RTarget() { return kRTarget; }

}  // namespace qm::targets
