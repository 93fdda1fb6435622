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

// The functions the Go math forms call where the target's own answer
// differs from Go's.
constexpr std::string_view kCSharpGoMath = R"cs(static double GoMathMax(double x, double y) {
    if (double.IsPositiveInfinity(x) || double.IsPositiveInfinity(y)) return double.PositiveInfinity;
    if (double.IsNaN(x) || double.IsNaN(y)) return double.NaN;
    if (x == 0 && y == 0) return System.BitConverter.DoubleToInt64Bits(x) < 0 ? y : x;
    return x > y ? x : y;
}
static double GoMathMin(double x, double y) {
    if (double.IsNegativeInfinity(x) || double.IsNegativeInfinity(y)) return double.NegativeInfinity;
    if (double.IsNaN(x) || double.IsNaN(y)) return double.NaN;
    if (x == 0 && y == 0) return System.BitConverter.DoubleToInt64Bits(x) < 0 ? x : y;
    return x < y ? x : y;
}
static bool GoMathIsInf(double f, double s) {
    return (s >= 0 && double.IsPositiveInfinity(f)) || (s <= 0 && double.IsNegativeInfinity(f));
}
static double GoMathPow(double x, double y) {
    if (x == 1 || y == 0) return 1;
    if (x == -1 && double.IsInfinity(y)) return 1;
    return System.Math.Pow(x, y);
}
static double GoMathCopysign(double x, double y) {
    double a = System.Math.Abs(x);
    return System.BitConverter.DoubleToInt64Bits(y) < 0 ? -a : a;
}
)cs";

// A double as a source language writes it (see FloatTextStyle): the shortest
// digits found by writing the value with 1 to 17 significant digits and
// trying the neighbours of the last one. $1 the name, $2 to $6 the words of
// NaN, the infinities and the zeros, $7 the first exponent written in
// exponent form, $8 what follows a whole number in fixed form.
constexpr std::string_view kCSharpFloatText = R"cs(static string $1(double v) {
    if (double.IsNaN(v)) return "$2";
    if (double.IsInfinity(v)) return v > 0 ? "$3" : "$4";
    if (v == 0) return 1 / v < 0 ? "$5" : "$6";
    var invariant = System.Globalization.CultureInfo.InvariantCulture;
    double a = Math.Abs(v);
    string digits = null;
    int exp = 0;
    for (int p = 1; p <= 17 && digits == null; ++p) {
        string s = a.ToString("E" + (p - 1), invariant);
        int at = s.IndexOf('E');
        ulong m = ulong.Parse(s.Substring(0, at).Replace(".", ""), invariant);
        int e = int.Parse(s.Substring(at + 1), invariant) - (p - 1);
        foreach (ulong c in new ulong[] {m, m - 1, m + 1}) {
            double back;
            if (c == 0 || !double.TryParse(c.ToString(invariant) + "E" + e.ToString(invariant),
                                           System.Globalization.NumberStyles.Float, invariant, out back) || back != a) continue;
            digits = c.ToString(invariant).TrimEnd('0');
            exp = e + c.ToString(invariant).Length - 1;
            break;
        }
    }
    if (digits == null) return v.ToString("R", invariant);
    string sign = v < 0 ? "-" : "";
    int n = digits.Length;
    if (exp < -4 || exp >= $7) {
        string head = n > 1 ? digits.Substring(0, 1) + "." + digits.Substring(1) : digits;
        return sign + head + "e" + (exp < 0 ? "-" : "+") + Math.Abs(exp).ToString("00", invariant);
    }
    if (exp < 0) return sign + "0." + new string('0', -exp - 1) + digits;
    if (n <= exp + 1) return sign + digits + new string('0', exp + 1 - n)$8;
    return sign + digits.Substring(0, exp + 1) + "." + digits.Substring(exp + 1);
}
)cs";

// The iteration snapshot helper: $1 its name.
constexpr std::string_view kCSharpSnapshot =
    "static class $1"
    " { public static object Call(object value) { if (value == null) return new object[0]; if (value is "
    "object[] items) return (object[])items.Clone(); return new object[]{value}; } }\n";

constexpr std::string_view kCSharpPaste =
    "static string UastText(object v) {\n"
    "    if (v is double) return ((double)v).ToString(\"G15\", System.Globalization.CultureInfo.InvariantCulture);\n"
    "    if (v is bool) return (bool)v ? \"TRUE\" : \"FALSE\";\n"
    "    return System.Convert.ToString(v, System.Globalization.CultureInfo.InvariantCulture);\n"
    "}\n"
    "static string UastPaste(string sep, params object[] values) {\n"
    "    return string.Join(sep, System.Linq.Enumerable.Select(values, UastText));\n"
    "}\n";

// A C# vector is an object array: the sum takes any sequence of numbers;
// membership compares numbers as numbers, anything else by Equals.
constexpr std::string_view kCSharpSum =
    "static double uast_sum_f64(System.Collections.IEnumerable v) { double s=0; foreach(var x in v) "
    "s+=System.Convert.ToDouble(x); return s; }\n";
constexpr std::string_view kCSharpMember =
    "static bool uast_in(object x, System.Collections.IEnumerable v) { foreach (var y in v) { if (x is "
    "string || y is string) { if (object.Equals(x, y)) return true; } else if "
    "(System.Convert.ToDouble(x) == System.Convert.ToDouble(y)) return true; } return false; }\n";

// C#: the helpers sit inside the program's class; a vector is an object
// array of boxed doubles.
constexpr std::string_view kCSharpSequences =
    "static object[] UastSeqBy(double from, double to, double by) {\n"
    "    if (by == 0 && from == to) return new object[]{from};\n"
    "    if (by == 0 || (to - from) / by < 0) throw new System.ArgumentException(\"wrong sign in 'by' argument\");\n"
    "    int n = (int)System.Math.Floor((to - from) / by + 1e-10);\n"
    "    object[] output = new object[n + 1];\n"
    "    for (int i = 0; i <= n; i++) {\n"
    "        double x = from + i * by;\n"
    "        output[i] = by > 0 ? System.Math.Min(x, to) : System.Math.Max(x, to);\n"
    "    }\n"
    "    return output;\n"
    "}\n"
    "static object[] UastSeqTo(double from, double to) {\n"
    "    return UastSeqBy(from, to, from <= to ? 1 : -1);\n"
    "}\n"
    "static object[] UastSeqLength(double from, double to, double length) {\n"
    "    if (length < 0) throw new System.ArgumentException(\"'length.out' must be a non-negative number\");\n"
    "    int n = (int)System.Math.Ceiling(length);\n"
    "    object[] output = new object[n];\n"
    "    double by = (to - from) / (n - 1);\n"
    "    for (int i = 0; i < n; i++) output[i] = i == 0 ? from : i == n - 1 ? to : from + i * by;\n"
    "    return output;\n"
    "}\n"
    "static object[] UastSeqLen(double n) {\n"
    "    object[] output = new object[System.Math.Max(0, (int)System.Math.Floor(n))];\n"
    "    for (int i = 0; i < output.Length; i++) output[i] = (double)(i + 1);\n"
    "    return output;\n"
    "}\n"
    "static object[] UastRep(object[] x, double times, double each, double length) {\n"
    "    int e = (int)each;\n"
    "    int width = x.Length * e;\n"
    "    int count = length >= 0 ? (width > 0 ? (int)length : 0) : width * (int)times;\n"
    "    object[] output = new object[count];\n"
    "    for (int i = 0; i < count; i++) output[i] = x[(i % width) / e];\n"
    "    return output;\n"
    "}\n";

constexpr MathName kCSharpMathNames[] = {{"abs", "Abs", ""},     {"cos", "Cos", ""},     {"exp", "Exp", ""},
                                         {"log", "Log", ""},     {"sin", "Sin", ""},     {"tan", "Tan", ""},
                                         {"sqrt", "Sqrt", ""},   {"floor", "Floor", ""}, {"log10", "Log10", ""},
                                         {"ceiling", "Ceiling", ""}};

// Runtime helper giving a printed truth value of a Go program as Go writes
// it.
constexpr std::string_view kCSharpGoPrinted =
    "static object GoPrinted(object v) { return v is bool ? ((bool)v ? \"true\" : \"false\") : v; }\n";

// What the runtime form's format operation calls to read a value as its
// conversion reads it, where the runtime has no reader of its own.
constexpr std::string_view kCSharpFormatReaders = R"cs(static long UastRuntimeWhole(object v) {
    RExact x = v as RExact;
    if (x != null) return x.signed ? (long)x.Signed() : unchecked((long)(ulong)x.raw);
    if (v is string) return ((string)v).Length == 0 ? 0 : char.ConvertToUtf32((string)v, 0);
    return (long)Zdr.Num(v);
}
)cs";

// A field the descriptor leaves out takes its default.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
// How C# writes its statements: a native vector of texts is an object
// array holding only texts (foreach casts each), one of numbers holds boxed
// numbers (of c(), as written: 2 is an int), each read as a double. An
// element reads through a conversion, no place to store: the store writes
// the element itself.
constexpr StatementForms kCSharpStatements = {
    .forEach = "foreach (var $2 in Zdr.Iter($1)) {",
    .forEachTexts = "foreach (string $2 in $1) {",
    .forEachNumbers = "foreach (double $2 in System.Linq.Enumerable.Select($1, $4 => System.Convert.ToDouble($4))) {",
    .freshStem = "boxed",
    .indexBefore = "int $3 = -1;",
    .indexStep = "$3++;",
    .indexNative = "double $1 = $2;",
    .indexRuntime = "object $1 = $2;",
    .indexNumber = "new Zdr.Value((double)$1)",
    .indexExactText = "$1.ToString()",
    .elementStore = "$1[(int)($2) - 1] = $3;",
    .wholeNumberPoint = true,
    .declaration = "var $1 = $2;",
    .effect = "object $2 = $1;",
    .callEffect = "$1;",
    .unbracketsCalls = true,
    .strictConditions = true,
    .integerDigits = "(long)($1)",
};
// R's print shows a text between quotes, its quotes, backslashes and control
// characters escaped (`a\"b`, `\\`, `\n`, `\001`): the helper writes R's escapes
// byte by byte, a character past ASCII as it is.
constexpr std::string_view kCSharpRShown = R"uast(static string UastRShown(string s) {
    var shown = new System.Text.StringBuilder();
    foreach (char c in s) {
        switch (c) {
            case '"': shown.Append("\\\""); break;
            case '\\': shown.Append("\\\\"); break;
            case '\n': shown.Append("\\n"); break;
            case '\t': shown.Append("\\t"); break;
            case '\r': shown.Append("\\r"); break;
            case '\a': shown.Append("\\a"); break;
            case '\b': shown.Append("\\b"); break;
            case '\f': shown.Append("\\f"); break;
            case '\v': shown.Append("\\v"); break;
            default:
                if (c < 32 || c == 127) shown.Append("\\" + System.Convert.ToString((int)c, 8).PadLeft(3, '0'));
                else shown.Append(c);
                break;
        }
    }
    return shown.ToString();
}
)uast";

constexpr ExpressionForms kCSharpExpressions = {
    .nativeInfinity = "double.PositiveInfinity",
    .nativeNaN = "double.NaN",
    .runtimeInfinity = "new Zdr.Value(double.PositiveInfinity)",
    .runtimeNaN = "new Zdr.Value(double.NaN)",
    .heldValueCall = "((System.Func<object[], object>) (object) $1)(new object[]{$2})",
    .numberOfRuntime = "Zdr.Num($1)",
    .runtimeOfNumber = "new Zdr.Value((double)$1)",
    .rShown = {"UastRShown($1)", "helper.native.r_shown", kCSharpRShown},
    .anonymousFunctions = AnonymousFunctions::lambda,
    .positiveZero = "System.BitConverter.Int64BitsToDouble(0L)",
    .negativeZero = "System.BitConverter.Int64BitsToDouble(long.MinValue)",
};
// C's strcmp: the difference of the first two bytes (taken as unsigned)
// that differ, a missing byte counting as 0.
constexpr std::string_view kCSharpTextCompare = R"uast(static int UastStrcmp(string a, string b) {
    byte[] x = System.Text.Encoding.UTF8.GetBytes(a);
    byte[] y = System.Text.Encoding.UTF8.GetBytes(b);
    int n = System.Math.Min(x.Length, y.Length);
    for (int i = 0; i < n; i++) {
        if (x[i] != y[i]) return x[i] - y[i];
    }
    if (x.Length > n) return x[n];
    if (y.Length > n) return -y[n];
    return 0;
}
)uast";

constexpr NamedCallForm kCSharpNamedCalls[] = {
    {"strcmp", 2, "UastStrcmp($1, $2)", false, "helper.native.csharp.strcmp", kCSharpTextCompare},
    {"sort.Slice", 2, "Zdr.SortSlice($1, $2)"},
    {"Slice", 2, "Zdr.SortSlice($1, $2)"},
    {"__member_get", 2, "Zdr.Member($1, $2)"},
    {"__member_set", 3, "Zdr.SetMember($1, $2, $3)"},
};

// The runtime form's print of a Python list: the runtime's vector, one value
// alone or its null (an empty list), each item by the native helper's text,
// on a line of its own, giving the runtime's null.
constexpr std::string_view kCSharpPyListRuntimePrint = R"cs(static object PyRuntimeListPrint(object v, string kind) {
    var items = new System.Collections.Generic.List<object>();
    if (v != null) {
        foreach (object x in (v is object[] ? (object[])v : new object[] {v})) items.Add(x is Zdr.Value ? (object)Zdr.Num(x) : x);
    }
    Console.WriteLine(PyListText(items, kind));
    return null;
}
)cs";

// The runtime form's Arrays.toString of a Java array: the runtime's vector,
// one value alone or its null (an empty array) as a list of items, each by
// the native helper, given back as the runtime's text.
constexpr std::string_view kCSharpJavaArrayRuntimeText = R"cs(static object JavaRuntimeArrayText(object v, string kind) {
    var items = new System.Collections.Generic.List<object>();
    if (v != null) {
        foreach (object x in (v is object[] ? (object[])v : new object[] {v})) items.Add(x is Zdr.Value ? (object)Zdr.Num(x) : x);
    }
    return JavaListText(items, kind);
}
)cs";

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
    .runtimeFunctions = {.header = "System.Func<object[], object> $1 = ($2) => {",
                         .assignedHeader = "$1 = ($2) => {",
                         .argumentsByDepth = true,
                         .binding = "dynamic $1 = $2.Length > $3 ? $2[$3] : $4;",
                         .nullReturn = "return null;",
                         .close = "};"},
    .functionLiterals = {.header = "new $2(($1) => {", .close = "})", .nullReturn = "return null;"},
    .aheadDeclarations = {.runtime = "System.Func<object[], object> $1 = null;",
                          .native = "$3 $1 = null;",
                          .signature = AheadSignature::arityDelegate},
    .arithmetic = {.flooredModuloFloor = "Math.Floor",
                   .power = "Math.Pow($1, $2)",
                   .flooredDivision = "Math.Floor($1 / $2)",
                   .index = "Zdr.Index($1, (int)$2 - 1)",
                   .truncation = "Math.Truncate($1)"},
    .memberAccess = "Zdr.Member($1, $3)",
    .slices = {.plain = "Zdr.Slice($1, $2, $3, $5, $6, null)",
               .stepped = "Zdr.Slice($1, $2, $3, $5, $6, $4)",
               .absentStart = "null",
               .absentEnd = "null",
               .address = "Zdr.Address($1)",
               .dereference = "Zdr.Deref($1)"},
    .formatWriter = &formatWriters::CSharp,
    .formats = {.readWhole = "UastRuntimeWhole(",
                .readReal = "Zdr.Num(",
                .readText = "Zdr.Text(",
                .readersHelper = kCSharpFormatReaders},
    .statementForms = kCSharpStatements,
    .runtimeForms = {.declaration = "object $1 = $2;", .effect = "Zdr.Discard($1);", .call = "$1(new object[]{$2})", .dispatch = "Zdr.Call($1, $2, new object[]{$3})", .truth = "Zdr.Truth($1)"},
    .goMath = {.helper = kCSharpGoMath,
               .asFloat = "(double)($1)",
               .ceil = "System.Math.Ceiling($1)",
               .pow = "GoMathPow($1, $2)",
               .max = "GoMathMax($1, $2)",
               .min = "GoMathMin($1, $2)",
               .mod = "($1 % $2)",
               .copysign = "GoMathCopysign($1, $2)",
               .inf = "($1 >= 0 ? double.PositiveInfinity : double.NegativeInfinity)",
               .isInf = "GoMathIsInf($1, $2)",
               .isNaN = "double.IsNaN($1)",
               .nan = "double.NaN"},
    .floatText = {.form = kCSharpFloatText, .pointTail = " + \".0\"", .pascalNames = true},
    .operators = {.snapshotHelper = kCSharpSnapshot,
                  .snapshotCall = "$1.Call($2)"},
    .ordering = {.sorted = {"System.Linq.Enumerable.ToArray(System.Linq.Enumerable.OrderBy($1, v => v, System.Collections.Generic.Comparer<object>.Create((a, b) => a is string s && b is string t ? string.CompareOrdinal(s, t) : System.Collections.Generic.Comparer<object>.Default.Compare(a, b))))"},
                 .sortedDecreasing = {"System.Linq.Enumerable.ToArray(System.Linq.Enumerable.OrderByDescending($1, v => v, System.Collections.Generic.Comparer<object>.Create((a, b) => a is string s && b is string t ? string.CompareOrdinal(s, t) : System.Collections.Generic.Comparer<object>.Default.Compare(a, b))))"},
                 .reversed = {"System.Linq.Enumerable.ToArray(System.Linq.Enumerable.Reverse($1))"},
                 .upper = {"System.Convert.ToString($1).ToUpperInvariant()"},
                 .lower = {"System.Convert.ToString($1).ToLowerInvariant()"}},
    .text = {.helper = kCSharpPaste,
             .paste = "UastPaste(\"\"$1)",
             .runtimeJoinsTexts = true},
    .vectors = {.sum = "uast_sum_f64($1)",
                .sumHelper = kCSharpSum,
                .member = "uast_in($1, $2)",
                .memberHelper = kCSharpMember,
                .length = "(double)$1.Length",
                .elementwise = "$1.Select(v => v $2 $3).ToArray()"},
    .sequences = {.helper = kCSharpSequences,
                  .to = "UastSeqTo",
                  .by = "UastSeqBy",
                  .length = "UastSeqLength",
                  .len = "UastSeqLen",
                  .rep = "UastRep",
                  .asDouble = "System.Convert.ToDouble($1)",
                  .singleNumber = "new object[]{$1}",
                  .singleText = "new object[]{$1}"},
    // A native vector is an object array: the element is cast to its kind
    // (a number through Convert, which takes any boxed number).
    .nativeCalls = {.named = kCSharpNamedCalls,
                    .textElement = "((string)($1)[(int)($2) - 1])",
                    .numberElement = "System.Convert.ToDouble(($1)[(int)($2) - 1])",
                    .runtimeRemainder = true,
                    .pasteEach = {.map = "System.Linq.Enumerable.ToArray(System.Linq.Enumerable.Select($1, $2 => "
                                         "(object)$3))",
                                  .collapse = "string.Join($2, $1)"}},
    // Mono's compiler folds Math.Round of a constant half away from zero;
    // the named mode is kept.
    .operations = {.math = "Math.$1($2)",
                   .mathNames = kCSharpMathNames,
                   .evenRounding = "Math.Round($1, MidpointRounding.ToEven)",
                   .vector = "new object[]{$1}",
                   .combinedValues = "new object[]{$1}",
                   .combinedFold = "System.Linq.Enumerable.Concat($1, $2)",
                   .combined = "System.Linq.Enumerable.ToArray($1)",
                   .printLine = "Console.WriteLine($1)",
                   .printCat = "Console.Write($1)",
                   .printLineMany = "Console.WriteLine(string.Join(\" \", new object[]{$1}))",
                   .printCatMany = "Console.Write(string.Join(\" \", new object[]{$1}))",
                   .indexStore = "($1[(int)($2) - 1] = $3)",
                   .zeros = "new double[$1]",
                   .goPrinted = {"GoPrinted($1)", "helper.go.printed.csharp", kCSharpGoPrinted},
                   // A lambda cannot read the variable its own declaration
                   // assigns: a function that calls itself is declared first
                   // and assigned after.
                   .nativeFunctions = {.header = "$4 $1 = ($2) => {",
                                       .assignedHeader = "$1 = ($2) => {",
                                       .bodyEnd = "return null;",
                                       .lambda = "($1) => {\n$2}",
                                       .lambdaSingle = "$1 => {\n$2}"}},
    .expressions = kCSharpExpressions,
    .runtimePrints = {.pythonListPrint = {kCSharpPyListRuntimePrint, "PyRuntimeListPrint($1)"},
                      .javaArrayText = {kCSharpJavaArrayRuntimeText, "JavaRuntimeArrayText($1)"},
                      .joinedNumbers = {.digitsName = "UastJoinedDigits",
                                        .floatName = "UastJoinedFloat",
                                        .singleName = "UastJoinedSingle",
                                        .open = "static object $1(object v) {\n"
                                                "    double x;\n"
                                                "    if (v is Zdr.Value) x = ((Zdr.Value)v).N;\n"
                                                "    else if (v is double) x = (double)v;\n"
                                                "    else return v;\n",
                                        .whole = "    if (!(Math.Abs(x) < 9.2e18)) return v;\n",
                                        .close = "    return $1;\n"
                                                 "}\n",
                                        .digits = "((long)x).ToString(System.Globalization.CultureInfo.InvariantCulture)"}},
    // Mono's JIT takes x + 0.0 for x: a zero it cannot see as a constant.
    .signedZero = {.integerZero = "($1 + System.BitConverter.Int64BitsToDouble(0L))"},
};
#pragma GCC diagnostic pop

}  // namespace

const TargetDescriptor& CSharpTarget() { return kCSharpTarget; }

}  // namespace qm::targets
