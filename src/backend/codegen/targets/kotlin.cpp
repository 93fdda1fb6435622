// The Kotlin target: statements without terminator, runtime values of class
// RValue, its let-expression a run block.
#include "backend/codegen/assembly/generation_state.h"
#include "backend/codegen/targets/runtime_name_sets.h"
#include "backend/codegen/native/format_writers.h"
#include "backend/codegen/targets/targets.h"
#include "support/format.h"

namespace qm::embedded {
// Describes Kotlin output as a constant table of templates, helper sources and small callbacks,
// returned by reference from one accessor. Two kinds of value run through it: native ones, typed
// as Double, String, Boolean or List, and runtime ones, typed as Any? and often wrapped in RValue.
// Many operations therefore have a native and a runtime template, and conversions such as rNum and
// RValue.Num lead from one kind to the other. Helper functions are held as Kotlin source text, and
// the templates call them by name, so text and template must be changed together.
std::string_view prelude_kotlin();
}

namespace qm::targets {
namespace {

// Kotlin takes two shared name lists, the common names and the text names, where the Julia target
// supplies a shorter list of its own. A name added to either shared list therefore applies here as
// well.
constexpr Words kKotlinRuntimeNameSets[] = {kRuntimeCommonNames, kRuntimeTextNames};
// The same predicate classes as in the Julia target, again wrapped because the runtime entry takes
// a list of lists.
constexpr Words kKotlinRuntimeClassSets[] = {kRuntimePredicateClasses};

// Gives text such as `run { val a = 1; a + 2 }`. The value of a `run` block is its last
// expression, so the result must come last and be an expression. Each name is a `val`, which later
// code in the block can read but not assign. The result is appended directly to the binding text,
// so any separator between them has to come from that text. The generator argument is not needed
// and stays unnamed.
std::string kotlinLet(targetGen&, const std::vector<valueBinding>& bindings, std::string_view result) {
  return "run { " + letBindingText(bindings, "val ", " = ", "; ") + std::string(result) + " }";
}

// Opens the try block that the first line of the tail closes, so the two must be written as a pair
// around the guarded code; either one alone leaves the braces unbalanced.
constexpr std::string_view kKotlinGoPanicHead[] = {"try {"};
// Turns an exception into Go's way of ending: a panic line on standard error and exit status 2.
// Standard output is flushed first, so that what the program printed earlier is not lost or shown
// after the panic. A JVM integer division by zero carries the message "/ by zero", which is
// replaced to give `panic: runtime error: integer divide by zero`. A null message becomes empty
// text. Only Exception is caught, so a JVM Error such as a stack overflow passes through.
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

// The iteration snapshot helper: $1 its name.
constexpr std::string_view kKotlinSnapshot =
    "fun $1"
    "(value: Any?): Any { if (value == null || value === RValue.Null) return emptyArray<Any?>(); if (value "
    "is Array<*>) return value.copyOf(); return arrayOf(value) }\n";

constexpr std::string_view kKotlinPaste =
    "fun uastText(v: Any?): String = when (v) {\n"
    "    is Double -> if (v.isNaN()) \"NaN\" else if (v.isInfinite()) (if (v > 0) \"Inf\" else \"-Inf\")\n"
    "        else if (v == 0.0) \"0\"\n"
    "        else java.math.BigDecimal(v).round(java.math.MathContext(15)).stripTrailingZeros().toPlainString()\n"
    "    is Boolean -> if (v) \"TRUE\" else \"FALSE\"\n"
    "    else -> v.toString()\n"
    "}\n"
    "\n"
    "fun uastPaste(sep: String, vararg values: Any?): String = values.joinToString(sep) { uastText(it) }\n";

// The 1e-10 in uastSeqBy makes up for rounding: 0.3 / 0.1 falls just below 3, yet from 0 to 0.3 by
// 0.1 gives four items, and the clamp keeps the last at 0.3 instead of 0.30000000000000004.
// uastSeqLength returns both ends exactly; for length 1 it returns `from` without using the step,
// which was divided by zero. In uastRep a negative length means none was given. For items 1, 2
// with times 2 and each 2, base is 4, count is 8 and the result is 1 1 2 2 1 1 2 2. Empty input
// gives count 0, avoiding a remainder by zero.
constexpr std::string_view kKotlinSequences =
    "fun uastSeqBy(from: Double, to: Double, by: Double): List<Double> {\n"
    "    if (by == 0.0 && from == to) return listOf(from)\n"
    "    if (by == 0.0 || (to - from) / by < 0.0) throw IllegalArgumentException(\"wrong sign in 'by' argument\")\n"
    "    val n = Math.floor((to - from) / by + 1e-10).toInt()\n"
    "    return List(n + 1) { val x = from + it * by; if (by > 0) Math.min(x, to) else Math.max(x, to) }\n"
    "}\n"
    "\n"
    "fun uastSeqTo(from: Double, to: Double): List<Double> = uastSeqBy(from, to, if (from <= to) 1.0 else -1.0)\n"
    "\n"
    "fun uastSeqLength(from: Double, to: Double, length: Double): List<Double> {\n"
    "    if (length < 0) throw IllegalArgumentException(\"'length.out' must be a non-negative number\")\n"
    "    val n = Math.ceil(length).toInt()\n"
    "    val by = (to - from) / (n - 1)\n"
    "    return List(n) { if (it == 0) from else if (it == n - 1) to else from + it * by }\n"
    "}\n"
    "\n"
    "fun uastSeqLen(n: Double): List<Double> = List(Math.max(0, Math.floor(n).toInt())) { it + 1.0 }\n"
    "\n"
    "fun <T> uastRep(x: List<T>, times: Double, each: Double, length: Double): List<T> {\n"
    "    val e = each.toInt()\n"
    "    val base = x.size * e\n"
    "    val count = if (length >= 0) (if (base > 0) length.toInt() else 0) else base * times.toInt()\n"
    "    return List(count) { x[(it % base) / e] }\n"
    "}\n";

// The math template puts `Math.` before the name, and Java's Math class calls this function
// `ceil`. Without the entry the output would name a method that does not exist.
constexpr MathName kKotlinMathNames[] = {{"ceiling", "ceil", ""}};

// What the runtime form's format operation calls to read a value as its
// conversion reads it, where the runtime has no reader of its own.
constexpr std::string_view kKotlinFormatReaders = R"kt(fun uastRuntimeWhole(v: Any?): Long = when (v) {
    is RExact -> v.value().toLong()
    is String -> if (v.isEmpty()) 0L else v.codePointAt(0).toLong()
    else -> rNum(v).toLong()
}
)kt";

// A field the descriptor leaves out takes its default.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
// How Kotlin writes its statements: a list is read-only, so a store into
// an element gives the name a copy with the element replaced.
constexpr StatementForms kKotlinStatements = {
    .forEach = "for ($2 in $1) {",
    .forEachIndexed = "for (($3, $2) in $1.withIndex()) {",
    .runtimeIteration = "rIter($1)",
    .underscoreReserved = true,
    .indexNative = "var $1 = $2.toDouble()",
    .indexRuntime = "var $1: Any? = $2",
    .indexNumber = "RValue.Num($1.toDouble())",
    .indexExactText = "$1.toString()",
    .nativeEmptyReturn = "return 0.0",
    .elementStore = "$1 = $1.toMutableList().also { $4 = $3 }",
    .wholeNumberPoint = true,
    .declaration = "var $1 = $2",
    .strictConditions = true,
    .integerDigits = "($1).toLong()",
};
// R's print shows a text between quotes, its quotes, backslashes and control
// characters escaped (`a\"b`, `\\`, `\n`, `\001`): the helper writes R's escapes
// byte by byte, a character past ASCII as it is.
constexpr std::string_view kKotlinRShown = R"uast(fun uastRShown(s: String): String {
    val out = StringBuilder()
    for (c in s) {
        when (c) {
            '"' -> out.append("\\\"")
            '\\' -> out.append("\\\\")
            '\n' -> out.append("\\n")
            '\t' -> out.append("\\t")
            '\r' -> out.append("\\r")
            '\u0007' -> out.append("\\a")
            '\b' -> out.append("\\b")
            '\u000C' -> out.append("\\f")
            '\u000B' -> out.append("\\v")
            else -> if (c.toInt() < 32 || c.toInt() == 127) out.append("\\" + c.toInt().toString(8).padStart(3, '0')) else out.append(c)
        }
    }
    return out.toString()
}
)uast";

// Native and runtime forms of infinity and NaN differ only in the RValue.Num wrapper.
// heldValueCall needs its cast because a function held in a runtime value has static type Any?,
// which Kotlin does not let one call; its arguments travel in one array, matching the function
// type used for runtime functions. doubleText goes through Number, so an Int is accepted too and 3
// gives "3.0". rShown keeps the call, a key and the helper source together, and the call must name
// the function that source defines.
constexpr ExpressionForms kKotlinExpressions = {
    .nativeInfinity = "Double.POSITIVE_INFINITY",
    .nativeNaN = "Double.NaN",
    .runtimeInfinity = "RValue.Num(Double.POSITIVE_INFINITY)",
    .runtimeNaN = "RValue.Num(Double.NaN)",
    .heldValueCall = "($1 as (Array<Any?>) -> Any?)(arrayOf($2))",
    .numberOfRuntime = "rNum($1)",
    .runtimeOfNumber = "RValue.Num($1)",
    .rShown = {"uastRShown($1)", "helper.native.r_shown", kKotlinRShown},
    .doubleText = "($1 as Number).toDouble().toString()",
    .functionReference = "::$1",
};
// The runtime form's print of a Python list: the runtime's vector, one value
// alone or its null (an empty list), each item by the native helper's text,
// on a line of its own, giving the runtime's null.
constexpr std::string_view kKotlinPyListRuntimePrint = R"kt(fun uastPyRuntimeListPrint(v: Any?, kind: String): Any? {
    val items = if (v == null || v == RValue.Null) listOf<Any?>() else rIter(v)
    println(uastPyListText(items.map { if (it is RValue.Num) it.v else it }, kind))
    return null
}
)kt";

// The runtime form's Arrays.toString of a Java array: the runtime's vector,
// one value alone or its null (an empty array) as a list of items, each by
// the native helper, given back as the runtime's text.
constexpr std::string_view kKotlinJavaArrayRuntimeText = R"kt(fun uastJavaRuntimeArrayText(v: Any?, kind: String): Any? {
    val items = if (v == null || v == RValue.Null) listOf<Any?>() else rIter(v)
    return uastJavaListText(items.map { if (it is RValue.Num) it.v else it }, kind)
}
)kt";
// C's strcmp: the difference of the first two bytes (taken as unsigned)
// that differ, a missing byte counting as 0.
constexpr std::string_view kKotlinTextCompare = R"uast(fun uastStrcmp(a: String, b: String): Double {
    val x = a.toByteArray()
    val y = b.toByteArray()
    val n = minOf(x.size, y.size)
    for (i in 0 until n) {
        if (x[i] != y[i]) return ((x[i].toInt() and 0xff) - (y[i].toInt() and 0xff)).toDouble()
    }
    if (x.size > n) return (x[n].toInt() and 0xff).toDouble()
    if (y.size > n) return (-(y[n].toInt() and 0xff)).toDouble()
    return 0.0
}
)uast";

// Maps a two-argument strcmp to the helper above, which returns a Double so that the result fits
// native arithmetic. "abc" against "abd" gives 99 - 100 = -1, and "ab" against "abc" gives -99,
// the negated extra byte. Kotlin bytes are signed, so the mask with 0xff matters: "é" starts with
// byte 195 in UTF-8 and gives 73 against "z" (122), where the unmasked byte -61 would reverse the
// order.
constexpr NamedCallForm kKotlinNamedCalls[] = {
    {"strcmp", 2, "uastStrcmp($1, $2)", false, "helper.native.kotlin.strcmp", kKotlinTextCompare},
};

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
    // An anonymous function rather than a lambda: a return in its body then
    // leaves the function, as the source's return does.
    .runtimeFunctions = {.header = "val $1: (Array<Any?>) -> Any? = fun(__args: Array<Any?>): Any? {",
                         .assignedHeader = "$1 = fun(__args: Array<Any?>): Any? {",
                         .binding = "val $1 = if (__args.size > $3) __args[$3] else $4",
                         .reassignedBinding = "var $1 = if (__args.size > $3) __args[$3] else $4",
                         .nullReturn = "return null",
                         .nullReturnAtEnd = NullReturnAtEnd::unlessEndingInReturn,
                         .close = "}"},
    // A local fun is read as a value through a reference.
    .functionLiterals = {.localValue = "::$1"},
    .aheadDeclarations = {.runtime = "lateinit var $1: (Array<Any?>) -> Any?",
                          .native = "lateinit var $1: ($2) -> $3",
                          .number = "Double",
                          .text = "String",
                          .truth = "Boolean"},
    .arithmetic = {.flooredModuloFloor = "Math.floor",
                   .power = "Math.pow($1, $2)",
                   .flooredDivision = "kotlin.math.floor($1 / $2)",
                   .index = "$1[($2).toInt() - 1]",
                   .truncation = "kotlin.math.truncate($1)"},
    .slices = {.plain = "$1.slice($2 until $3)", .boundsNeeded = true},
    .formatWriter = &formatWriters::Kotlin,
    .formats = {.readWhole = "uastRuntimeWhole(",
                .readReal = "rNum(",
                .readText = "rText(",
                .readersHelper = kKotlinFormatReaders},
    .statements = {.loopForeverOpen = "while (true) {", .scopeOpen = "run {"},
    .statementForms = kKotlinStatements,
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
    .operators = {.conditional = "(if ($1) $2 else $3)",
                  .snapshotHelper = kKotlinSnapshot},
    .ordering = {.sorted = {"($1).sorted()"},
                 .sortedDecreasing = {"($1).sortedDescending()"},
                 .reversed = {"($1).reversed()"},
                 .upper = {"($1).toUpperCase()"},
                 .lower = {"($1).toLowerCase()"}},
    .text = {.helper = kKotlinPaste,
             .paste = "uastPaste(\"\"$1)",
             .catPrint = "print(uastPaste(\" \"$1))",
             .runtimeJoinsTexts = true},
    .vectors = {.sum = "$1.sum()",
                .member = "($1 in $2)",
                .length = "$1.size.toDouble()",
                .elementwise = "$1.map { it $2 $3 }"},
    .sequences = {.helper = kKotlinSequences,
                  .to = "uastSeqTo",
                  .by = "uastSeqBy",
                  .length = "uastSeqLength",
                  .len = "uastSeqLen",
                  .rep = "uastRep",
                  .asDouble = "($1).toDouble()",
                  .singleNumber = "listOf($1)",
                  .singleText = "listOf($1)"},
    .nativeCalls = {.named = kKotlinNamedCalls,
                    .pasteEach = {.map = "($1).map { $2 -> $3 }", .collapse = "$1.joinToString($2)"}},
    .operations = {.math = "Math.$1($2)",
                   .mathNames = kKotlinMathNames,
                   .evenRounding = "Math.rint($1)",
                   .vector = "listOf($1)",
                   .emptyVector = "listOf<Double>()",
                   .emptyTruthVector = "listOf<Boolean>()",
                   .combinedValues = "listOf($1)",
                   .combinedFold = "$1 + $2",
                   .combined = "($1)",
                   .printLine = "println($1)",
                   .printCat = "print($1)",
                   .printLineMany = "println(listOf($1).joinToString(\" \"))",
                   .printCatMany = "print(listOf($1).joinToString(\" \"))",
                   .indexStore = "($1[($2).toInt() - 1] = $3)",
                   .zeros = "MutableList($1) { 0.0 }",
                   .nullReturn = "return $1",
                   .nativeFunctions = {.numbersOnly = true,
                                       .singleParameters = true,
                                       .header = "fun $1($2): $3 {",
                                       .assignedHeader = "$1 = fun($2): $3 {",
                                       .parameter = "$1: $2",
                                       .number = "Double",
                                       .resultNumber = "Double",
                                       .resultText = "String",
                                       .resultTruth = "Boolean",
                                       .fallbackNumber = "return 0.0",
                                       .fallbackText = "return \"\""}},
    .expressions = kKotlinExpressions,
    .runtimePrints = {.pythonListPrint = {kKotlinPyListRuntimePrint, "uastPyRuntimeListPrint($1)"},
                      .javaArrayText = {kKotlinJavaArrayRuntimeText, "uastJavaRuntimeArrayText($1)"},
                      .joinedNumbers = {.digitsName = "uastJoinedDigits",
                                        .floatName = "uastJoinedFloat",
                                        .singleName = "uastJoinedSingle",
                                        .open = "fun $1(v: Any?): Any? {\n"
                                                "    val x = when (v) {\n"
                                                "        is RValue.Num -> v.v\n"
                                                "        is Double -> v\n"
                                                "        else -> return v\n"
                                                "    }\n",
                                        .whole = "    if (!(Math.abs(x) < 9.2e18)) return v\n",
                                        .close = "    return $1\n"
                                                 "}\n",
                                        .digits = "x.toLong().toString()",
                                        .javaText = "($1).toString()"}},
    .signedZero = {.integerZero = "($1 + 0.0)"},
};
#pragma GCC diagnostic pop

}  // namespace

// The one function here with external linkage that is defined in this namespace; the tables and
// helpers stay private to the unnamed namespace. It returns the constant itself, not a copy, so
// callers may keep the reference.
const TargetDescriptor& KotlinTarget() { return kKotlinTarget; }

}  // namespace qm::targets
