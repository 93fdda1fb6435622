// The Swift target: statements without terminator, runtime values of enum
// RValue, its let-expression a closure called in place.
#include "backend/codegen/assembly/generation_state.h"
#include "backend/codegen/targets/runtime_name_sets.h"
#include "backend/codegen/targets/targets.h"
#include "support/format.h"

namespace qm::embedded {
// Declared by hand, so the signature has to match the definition and `PreludeSource::text`, a
// function without arguments giving a `string_view`. The descriptor below stores its address; the
// text is fetched only when that pointer is called.
std::string_view prelude_swift();
}

namespace qm::targets {
namespace {

// Swift's runtime has neither the texts nor the orderings, and indexes
// elsewhere than in its call.
constexpr std::string_view kSwiftRuntimeNames[] = {"c",     "list", "print", "cat", "length", "nchar", "identity",
                                                   "invisible", "force", "sum", "prod", "mean", "min", "max"};
// `RuntimeVocabulary` takes a span of word sets, hence this second level around the list. Spans
// hold no copy: both arrays must stay at namespace scope, or the descriptor would point at dead
// storage.
constexpr Words kSwiftRuntimeNameSets[] = {kSwiftRuntimeNames};
// Classes come second to names: a class set answers only functions that the runtime does not know
// by name.
constexpr Words kSwiftRuntimeClassSets[] = {kRuntimePredicateClasses};

// Swift has no let-expression, so the bindings become statements of a closure that the trailing
// `()` runs at once, in their given order. The value comes out typed `Any`, whatever type `result`
// has. As `letNamesEffects` is false, a binding may arrive without a name and is then written as
// its bare value.
std::string swiftLet(targetGen&, const std::vector<valueBinding>& bindings, std::string_view result) {
  // The text stays on one line, so "; " must separate the statements. A binding x of 1.0 with the
  // result `x + 2.0` gives `{ () -> Any in let x = 1.0; return x + 2.0 }()`.
  return "{ () -> Any in " + letBindingText(bindings, "let ", " = ", "; ") + "return " + std::string(result) +
         " }()";
}

// A parameter holding a function of numbers.
std::string swiftFunctionType(std::size_t arity) { return "(" + Join(std::vector<std::string>(arity, "Double"), ", ") + ") -> Double"; }

// The iteration snapshot helper: $1 its name.
constexpr std::string_view kSwiftSnapshot =
    "func $1"
    "(_ value: Any) -> Any { if case RValue.null = value { return [Any]() }; if let items = value as? [Any] "
    "{ return Array(items) }; return [value] }\n";

// Numbers print as R prints whole ones: 3.0 gives "3", 2.5 stays "2.5". The finite and 1e15 tests
// must precede `Int64(d)`, which traps on NaN, infinities and values out of its range. The `paste`
// form puts ", " before the values only when there are some, so no values still give a valid call,
// `uastPaste("")`.
constexpr std::string_view kSwiftPaste =
    "func uastText(_ v: Any) -> String {\n"
    "    if let d = v as? Double {\n"
    "        if d.isFinite && abs(d) < 1e15 && d == d.rounded() { return String(Int64(d)) }\n"
    "        return String(d)\n"
    "    }\n"
    "    if let b = v as? Bool { return b ? \"TRUE\" : \"FALSE\" }\n"
    "    return \"\\(v)\"\n"
    "}\n"
    "func uastPaste(_ sep: String, _ values: Any...) -> String { values.map { uastText($0) }.joined(separator: sep) }\n";

// R's `ceiling` is `ceil` in Swift; through the `math` form `$1($2)` the call reads `ceil(x)`.
constexpr MathName kSwiftMathNames[] = {{"ceiling", "ceil", ""}};

// A field the descriptor leaves out takes its default.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
// How Swift writes its statements.
constexpr StatementForms kSwiftStatements = {
    .forEach = "for $2 in $1 {",
    .forEachIndexed = "for ($3, $2) in $1.enumerated() {",
    .runtimeIteration = "rIter($1)",
    .indexNative = "var $1 = Double($2)",
    .indexRuntime = "var $1: Any = $2",
    .indexNumber = "RValue.num(Double($1))",
    .indexExactText = "String($1)",
    .nativeEmptyReturn = "return 0.0",
    .nativeNull = "nil",
    .wholeNumberPoint = true,
    .declaration = "var $1 = $2",
    .strictConditions = true,
};
// The runtime constants carry the same `RValue.num` wrapper as number literals. Swift cannot call
// a value of type `Any`, so `heldValueCall` casts it first, to the closure type that the
// `runtimeFunctions` header declares; the forced cast traps on a value of another type.
constexpr ExpressionForms kSwiftExpressions = {
    .nativeInfinity = "Double.infinity",
    .nativeNaN = "Double.nan",
    .runtimeInfinity = "RValue.num(Double.infinity)",
    .runtimeNaN = "RValue.num(Double.nan)",
    .heldValueCall = "($1 as! ([Any]) -> Any)([$2])",
};
// Designated fields must follow the declaration order of `TargetDescriptor`, and the unnamed inner
// lists depend on their members' order. Omitted parts keep their defaults: `switches`, for one,
// means no native switch. Positions are 1-based doubles, so element 3.0 reads `[Int(3.0) - 1]`,
// index 2. Floored modulo goes through `floor`: -7 and 3 give -7 - (-3 * 3) = 2, where
// `truncatingRemainder` gives -1. The `__args.count` test keeps a parameter not passed from
// indexing past the array, which would trap.
constexpr TargetDescriptor kSwiftTarget = {
    .id = LanguageId::Swift,
    .block = {"", "{", "}", false},
    .literals = {"true", "false", "RValue.null", "%s", "RValue.num(%s)", "plain"},
    .typedOperations = {"standard", "rExact", "[", "]", "true", "false"},
    .keywords = {"keyword.throw", "throw", "while", "delimited", "", ""},
    .names = {"__uast_", true},
    .prelude = {&embedded::prelude_swift, nullptr, ""},
    .runtime = {false, true, kSwiftRuntimeNameSets, kSwiftRuntimeClassSets},
    .run = {"program.swift", "swiftc", "swiftc program.swift -o prog && ./prog"},
    .variadicPack = {"[Any](", "", "", ")"},
    .letNamesEffects = false,
    .letExpression = &swiftLet,
    .functions = {.returnStatement = "return %s", .immutableParameters = true, .functionType = &swiftFunctionType, .textType = "String", .truthType = "Bool"},
    .runtimeFunctions = {.header = "let $1: ([Any]) -> Any = { __args in",
                         .binding = "let $1: Any = __args.count > $3 ? __args[$3] : $4",
                         .nullReturn = "return NSNull()",
                         .nullReturnAtEnd = NullReturnAtEnd::withoutReturn,
                         .close = "}"},
    .arithmetic = {.flooredModuloFloor = "floor",
                   .power = "pow($1, $2)",
                   .flooredDivision = "($1 / $2).rounded(.down)",
                   .truncatedRemainder = "($1).truncatingRemainder(dividingBy: $2)",
                   .index = "$1[Int($2) - 1]",
                   .truncation = "($1).rounded(.towardZero)"},
    .slices = {.plain = "$1[$2..<$3]", .boundsNeeded = true},
    .statements = {.loopForeverOpen = "while true {", .scopeOpen = "do {"},
    .statementForms = kSwiftStatements,
    .runtimeForms = {.declaration = "var $1: Any = $2", .call = "$1([$2])", .dispatch = "rCall($1, $2, [$3])", .truth = "rTruth($1)"},
    .operators = {.snapshotHelper = kSwiftSnapshot},
    .ordering = {.sorted = {"($1).sorted()"},
                 .sortedDecreasing = {"($1).sorted(by: >)"},
                 .reversed = {"Array(($1).reversed())"},
                 .upper = {"($1).uppercased()"},
                 .lower = {"($1).lowercased()"}},
    .text = {.helper = kSwiftPaste,
             .paste = "uastPaste(\"\"$1)",
             .catPrint = "print(uastPaste(\" \"$1), terminator: \"\")"},
    .vectors = {.sum = "$1.reduce(0, +)",
                .member = "$2.contains($1)",
                .length = "Double($1.count)",
                .elementwise = "$1.map { $0 $2 $3 }"},
    .operations = {.math = "$1($2)",
                   .mathNames = kSwiftMathNames,
                   .evenRounding = "($1).rounded(.toNearestOrEven)",
                   .vector = "[$1]",
                   .emptyVector = "[Double]()",
                   .combinedValues = "[$1]",
                   .combinedFold = "$1 + $2",
                   .combined = "($1)",
                   .printLine = "print($1)",
                   .printCat = "print($1, terminator: \"\")",
                   .indexStore = "($1[Int($2) - 1] = $3)",
                   .zeros = "Array(repeating: 0.0, count: $1)",
                   .nullReturn = "return $1",
                   .nativeFunctions = {.numbersOnly = true,
                                       .singleParameters = true,
                                       .header = "func $1($2) -> $3 {",
                                       .parameter = "_ $1: $2",
                                       .number = "Double",
                                       .resultNumber = "Double",
                                       .resultText = "String",
                                       .fallbackNumber = "return 0.0",
                                       .fallbackText = "return \"\""}},
    .expressions = kSwiftExpressions,
    .signedZero = {.integerZero = "($1 + 0.0)"},
};
#pragma GCC diagnostic pop

}  // namespace

// The descriptor has internal linkage, so other files reach it through this reference. It is
// constant-initialized and can be read even during another file's static initialization.
const TargetDescriptor& SwiftTarget() { return kSwiftTarget; }

}  // namespace qm::targets
