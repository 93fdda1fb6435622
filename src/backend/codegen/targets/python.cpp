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

// The functions the Go math forms call where the target's own answer
// differs from Go's.
constexpr std::string_view kPythonGoMath = R"py(import math
def go_math_max(x, y):
    x, y = float(x), float(y)
    if x == math.inf or y == math.inf:
        return math.inf
    if x != x or y != y:
        return math.nan
    if x == 0 and y == 0:
        return y if math.copysign(1, x) < 0 else x
    return x if x > y else y
def go_math_min(x, y):
    x, y = float(x), float(y)
    if x == -math.inf or y == -math.inf:
        return -math.inf
    if x != x or y != y:
        return math.nan
    if x == 0 and y == 0:
        return x if math.copysign(1, x) < 0 else y
    return x if x < y else y
def go_math_isinf(f, s):
    return (s >= 0 and f == math.inf) or (s <= 0 and f == -math.inf)
def go_math_ceil(x):
    x = float(x)
    if x != x or x in (math.inf, -math.inf):
        return x
    return math.copysign(float(math.ceil(x)), x)
def go_math_mod(x, y):
    x, y = float(x), float(y)
    if x != x or y != y or x in (math.inf, -math.inf) or y == 0:
        return math.nan
    if y in (math.inf, -math.inf):
        return x
    return math.fmod(x, y)
def go_math_pow(x, y):
    x, y = float(x), float(y)
    odd = y == int(y) and int(y) % 2 == 1 if y == y and y not in (math.inf, -math.inf) else False
    if x == 0 and y < 0:
        return math.copysign(math.inf, x) if odd else math.inf
    try:
        return math.pow(x, y)
    except OverflowError:
        return -math.inf if x < 0 and odd else math.inf
    except ValueError:
        return math.nan
)py";

// The iteration snapshot helper: $1 its name.
constexpr std::string_view kPythonSnapshot =
    "def $1"
    "(value):\n"
    "    if value is None: return []\n"
    "    if isinstance(value, list): return list(value)\n"
    "    return [value]\n";

// The paste helpers write a number the same way: a finite whole number below
// 1e15 in magnitude without a fraction, any other number with up to fifteen
// significant digits.
constexpr std::string_view kPythonPaste =
    "def uast_text(v):\n"
    "    if isinstance(v, bool):\n"
    "        return \"TRUE\" if v else \"FALSE\"\n"
    "    if isinstance(v, float):\n"
    "        if v == v and abs(v) < 1e15 and v == int(v):\n"
    "            return str(int(v))\n"
    "        return \"%.15g\" % v\n"
    "    return str(v)\n"
    "\n"
    "def uast_paste(sep, *values):\n"
    "    return sep.join(uast_text(v) for v in values)\n";

// Python: a whole number is held as an int, as a whole number of c() is
// written, so that it prints as R prints it (9, not 9.0).
constexpr std::string_view kPythonSequences =
    "def uast_number(v):\n"
    "    return int(v) if float(v).is_integer() else float(v)\n"
    "\n"
    "def uast_seq_by(start, end, by):\n"
    "    if by == 0 and start == end:\n"
    "        return [uast_number(start)]\n"
    "    if by == 0 or (end - start) / by < 0:\n"
    "        raise ValueError(\"wrong sign in 'by' argument\")\n"
    "    n = int((end - start) / by + 1e-10)\n"
    "    return [uast_number(min(start + i * by, end) if by > 0 else max(start + i * by, end)) for i in range(n + 1)]\n"
    "\n"
    "def uast_seq_to(start, end):\n"
    "    return uast_seq_by(start, end, 1 if start <= end else -1)\n"
    "\n"
    "def uast_seq_length(start, end, length):\n"
    "    if length < 0:\n"
    "        raise ValueError(\"'length.out' must be a non-negative number\")\n"
    "    n = int(length) + (1 if int(length) < length else 0)\n"
    "    if n < 2:\n"
    "        return [uast_number(start)][:n]\n"
    "    by = (end - start) / (n - 1)\n"
    "    return [uast_number(start)] + [uast_number(start + i * by) for i in range(1, n - 1)] + [uast_number(end)]\n"
    "\n"
    "def uast_seq_len(n):\n"
    "    return list(range(1, int(n) + 1))\n"
    "\n"
    "def uast_rep(x, times, each, length):\n"
    "    each = int(each)\n"
    "    base = len(x) * each\n"
    "    count = (int(length) if base > 0 else 0) if length >= 0 else base * int(times)\n"
    "    return [x[(i % base) // each] for i in range(count)]\n";

// Python's abs is built in; the other math functions live in its math
// module.
constexpr MathName kPythonMathNames[] = {{"abs", "", "abs($1)"}, {"ceiling", "ceil", ""}};

// A field the descriptor leaves out takes its default.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
// How Python writes its statements.
constexpr StatementForms kPythonStatements = {
    .ifOpen = "if $1:",
    .elseLine = "else:",
    .close = "",
    .whileOpen = "while $1:",
    .continueLine = "continue",
    .forEach = "for $2 in $1:",
    .forEachIndexed = "for $3, $2 in enumerate($1):",
    .runtimeIteration = "r_iter($1)",
    .indexNative = "$1 = $2",
    .indexRuntime = "$1 = $2",
    .indexNumber = "float($1)",
    .indexExactText = "str($1)",
    .nativeNull = "None",
    .nativeTrue = "True",
    .nativeFalse = "False",
    .textEmpty = "",
    .textNotEmpty = "",
    .integerDigits = "int($1)",
};
// R's print shows a text between quotes, its quotes, backslashes and control
// characters escaped (`a\"b`, `\\`, `\n`, `\001`): the helper writes R's escapes
// byte by byte, a character past ASCII as it is.
// The readers of runtime values a format operation of the runtime form
// calls: one value (a vector of several stops the program, where R would
// give one text each), its whole number (a text's first character code for
// %c) and its number.
constexpr std::string_view kPythonFormatReaders = R"py(def uast_runtime_one(v):
    if isinstance(v, list):
        if len(v) != 1:
            raise ValueError("unsupported runtime operation: sprintf of a vector")
        return v[0]
    return v


def uast_runtime_whole(v):
    v = uast_runtime_one(v)
    if isinstance(v, str):
        return ord(v[0]) if v else 0
    return int(r_num(v))


def uast_runtime_real(v):
    return r_num(uast_runtime_one(v))
)py";

constexpr std::string_view kPythonRShown = R"uast(def uast_r_shown(s):
    named = {'"': '\\"', '\\': '\\\\', '\n': '\\n', '\t': '\\t', '\r': '\\r', '\a': '\\a', '\b': '\\b', '\f': '\\f', '\v': '\\v'}
    return "".join(named.get(c, "\\%03o" % ord(c) if ord(c) < 32 or ord(c) == 127 else c) for c in s)
)uast";

constexpr ExpressionForms kPythonExpressions = {
    .nativeInfinity = "float('inf')",
    .nativeNaN = "float('nan')",
    .runtimeInfinity = "float('inf')",
    .runtimeNaN = "float('nan')",
    .rShown = {"uast_r_shown($1)", "helper.native.r_shown", kPythonRShown},
    .zeroDivisionStops = true,
    .runtimeIndexesBySequence = true,
};

// The values element by element, each vector recycled to the longest; a
// vector without elements takes no part (R leaves it out).
constexpr std::string_view kPythonEach =
    "def uast_paste_each(sep, *values):\n"
    "    lists = [v if isinstance(v, list) else [v] for v in values]\n"
    "    lists = [items for items in lists if items]\n"
    "    n = max((len(items) for items in lists), default=0)\n"
    "    return [uast_paste(sep, *(items[i % len(items)] for items in lists)) for i in range(n)]\n";

// The runtime form's print of a Python list: the runtime holds a list as a
// list of its values (a single value where it has one, None where none).
constexpr std::string_view kPythonPyListRuntimePrint = R"py(def uast_py_list_text(v, kind):
    if v is None:
        v = []
    elif not isinstance(v, list):
        v = [v]
    def item(x):
        if isinstance(x, bool):
            return "True" if x else "False"
        if isinstance(x, str):
            return repr(x)
        if kind == "integer":
            return str(int(x))
        return repr(float(x))
    return "[" + ", ".join(item(x) for x in v) + "]"
)py";

// The runtime form's Arrays.toString of a Java array: the runtime's vector,
// one value alone or its null (an empty array) as a list of items, each by
// the native helper, given back as the runtime's text.
constexpr std::string_view kPythonJavaArrayRuntimeText = R"py(def java_runtime_array_text(v, kind):
    if v is None:
        v = []
    elif not isinstance(v, list):
        v = [v]
    return java_list_text(v, kind)
)py";
// C's strcmp: the difference of the first two bytes (taken as unsigned)
// that differ, a missing byte counting as 0.
constexpr std::string_view kPythonTextCompare = R"uast(def uast_strcmp(a, b):
    x, y = a.encode(), b.encode()
    for p, q in zip(x, y):
        if p != q:
            return p - q
    if len(x) > len(y):
        return x[len(y)]
    if len(y) > len(x):
        return -y[len(x)]
    return 0
)uast";

constexpr NamedCallForm kPythonNamedCalls[] = {
    {"strcmp", 2, "uast_strcmp($1, $2)", false, "helper.native.python.strcmp", kPythonTextCompare},
};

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
    .runtimeFunctions = {.header = "def $1(*__args):",
                         .binding = "$1 = r_bind(__args, $3, $4)",
                         .nullReturn = "return None"},
    .arithmetic = {.flooredModulo = "($1 % $2)",
                   .power = "($1 ** $2)",
                   .flooredDivision = "($1 // $2)",
                   .truncatedRemainder = "math.fmod($1, $2)",
                   .index = "$1[int($2) - 1]",
                   .truncation = "math.trunc($1)",
                   .mathImport = "import math\n",
                   .mathCalls = kPythonMathCalls},
    .slices = {.plain = "$1[$2:$3]", .stepped = "$1[$2:$3:$4]"},
    .formatWriter = &formatWriters::Python,
    .formats = {.unsignedZero = "(lambda uast_z: 0.0 if -$2 < uast_z < $2 else uast_z)($1)",
                .readWhole = "uast_runtime_whole(",
                .readReal = "uast_runtime_real(",
                .readText = "uast_runtime_one(",
                .readersHelper = kPythonFormatReaders},
    .statements = {.blockScopes = false, .emptyBody = "pass", .loopForeverOpen = "while True:", .loopForeverClose = "", .flatBlocks = true},
    .statementForms = kPythonStatements,
    .runtimeForms = {.dispatch = "r_call($1, $2, [$3])"},
    .goMath = {.helper = kPythonGoMath,
               .ceil = "go_math_ceil($1)",
               .pow = "go_math_pow($1, $2)",
               .max = "go_math_max($1, $2)",
               .min = "go_math_min($1, $2)",
               .mod = "go_math_mod($1, $2)",
               .copysign = "math.copysign($1, $2)",
               .inf = "(math.inf if $1 >= 0 else -math.inf)",
               .isInf = "go_math_isinf($1, $2)",
               .isNaN = "math.isnan($1)",
               .nan = "math.nan"},
    .operators = {.logicalNot = "not ",
                  .logicalAnd = "and",
                  .logicalOr = "or",
                  .conditional = "($2 if $1 else $3)",
                  .snapshotHelper = kPythonSnapshot},
    .ordering = {.sorted = {"sorted($1)"},
                 .sortedDecreasing = {"sorted($1, reverse=True)"},
                 .reversed = {"list(reversed($1))"},
                 .upper = {"($1).upper()"},
                 .lower = {"($1).lower()"}},
    .text = {.helper = kPythonPaste,
             .paste = "uast_paste(\"\"$1)",
             .catPrint = "print(uast_paste(\" \"$1), end=\"\")",
             .runtimeJoinsTexts = true,
             .runtimeCombinesElementwise = true},
    .vectors = {.sum = "sum($1)",
                .member = "($1 in $2)",
                .length = "len($1)",
                .elementwise = "[v $2 $3 for v in $1]"},
    .sequences = {.helper = kPythonSequences,
                  .to = "uast_seq_to",
                  .by = "uast_seq_by",
                  .length = "uast_seq_length",
                  .len = "uast_seq_len",
                  .rep = "uast_rep",
                  .singleNumber = "[$1]",
                  .singleText = "[$1]"},
    .nativeCalls = {.named = kPythonNamedCalls,
                    .pasteEach = {.all = "uast_paste_each($1$2)",
                                  .allHelper = kPythonEach,
                                  .collapse = "($2).join($1)"}},
    .operations = {.logicalAnd = "($1 and $2)",
                   .logicalOr = "($1 or $2)",
                   .logicalNot = "(not $1)",
                   .nativeBitwise = true,
                   .math = "math.$1($2)",
                   .mathNames = kPythonMathNames,
                   .evenRounding = "round($1)",
                   .vector = "[$1]",
                   .combinedVector = "*$1",
                   .combined = "[$1]",
                   .printLine = "print($1)",
                   .printCat = "print($1, end=\"\")",
                   // An assignment is a statement in Python: in parentheses
                   // it does not parse.
                   .indexStore = "$1[int($2) - 1] = $3",
                   .zeros = "[0.0] * int($1)",
                   .nullReturn = "return None",
                   .nativeFunctions = {.givesVectors = true, .header = "def $1($2):", .closedByIndentation = true}},
    .expressions = kPythonExpressions,
    .runtimePrints = {.pythonListPrint = {kPythonPyListRuntimePrint, "print(uast_py_list_text($1))"},
                      .pythonListItemsOwn = true,
                      .javaArrayText = {kPythonJavaArrayRuntimeText, "java_runtime_array_text($1)"},
                      // A Python int is exact at any size; a float holding a whole number has
                      // its digits below 2^63.
                      .joinedNumbers = {.digitsName = "uast_joined_digits",
                                        .floatName = "uast_joined_float",
                                        .singleName = "uast_joined_single",
                                        .open = "def $1(v):\n"
                                                "    w = v[0] if isinstance(v, list) and len(v) == 1 else v\n"
                                                "    if isinstance(w, bool) or not isinstance(w, (int, float)):\n"
                                                "        return v\n"
                                                "    x = w\n",
                                        .whole = "    if isinstance(x, float) and not abs(x) < 9.2e18:\n"
                                                 "        return v\n",
                                        .close = "    return $1\n\n",
                                        .digits = "str(int(x))",
                                        .pythonText = "repr(float($1))"}},
};
#pragma GCC diagnostic pop

}  // namespace

const TargetDescriptor& PythonTarget() { return kPythonTarget; }

}  // namespace qm::targets
