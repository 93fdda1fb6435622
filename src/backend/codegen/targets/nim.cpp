// The Nim target: indented blocks, style-insensitive names (generated names
// are encoded), runtime values built by r* calls, its let-expression a
// procedure called in place.
#include "backend/codegen/assembly/generation_state.h"
#include "backend/codegen/targets/runtime_name_sets.h"
#include "backend/codegen/native/format_writers.h"
#include "backend/codegen/targets/targets.h"
#include "support/format.h"

namespace qm::embedded {
std::string_view prelude_nim();
}

namespace qm::targets {
namespace {

constexpr Words kNimRuntimeNameSets[] = {kRuntimeCommonNames, kRuntimeTextNames, kRuntimeNullTestNames};

// A procedure binds names only, each binding one parameter.
std::string nimLet(targetGen&, const std::vector<valueBinding>& bindings, std::string_view result) {
  std::string text(result);
  for (auto v = bindings.rbegin(); v != bindings.rend(); ++v) {
    text = "(proc (" + v->Name + ": RValue): RValue = " + text + ")(" + v->Value + ")";
  }
  return text;
}

// Nim runs its statements at the top level: an exception nothing handles
// reaches the hook, which stops the program as Go does.
constexpr std::string_view kNimGoPanic =
    "proc zdoPanic(message: string) {.nimcall, gcsafe.} =\n"
    "  stdout.flushFile()\n"
    "  var text = getCurrentExceptionMsg()\n"
    "  if text.len >= 7 and text[text.len - 7 .. ^1] == \"by zero\": text = \"integer divide by zero\"\n"
    "  stderr.write(\"panic: runtime error: \" & text & \"\\n\")\n"
    "  quit(2)\n"
    "onUnhandledException = zdoPanic\n";

// An inlined call's typed expansion: numbers are float64. A block opens a
// scope of its own, so that a later expansion may bind the same names
// again.
Result<std::string> nimTypedLet(targetGen&, const std::vector<valueBinding>& lets, std::string_view result,
                                bool numeric) {
  std::string out = "(block: (";
  for (const valueBinding& v : lets) {
    out += v.Name.empty() ? v.Value + "; " : "let " + v.Name + (numeric ? ": float64 = " : " = ") + v.Value + "; ";
  }
  return out + std::string(result) + "))";
}

// A parameter holding a function of numbers, its parameters named.
std::string nimFunctionType(std::size_t arity) {
  std::vector<std::string> params;
  for (std::size_t i = 0; i < arity; ++i) params.push_back("a" + std::to_string(i) + ": float64");
  return "proc (" + Join(params, ", ") + "): float64";
}

// The calls whose text needs the math module imported.
constexpr std::string_view kNimMathCalls[] = {"floorMod(", "floor(", "pow(", "trunc(", " mod ", "ceil(", "sqrt(",
                                             "ln(",       "log10(", "exp(",  "sin(",   "cos(",  "tan("};

// The functions the Go math forms call where the target's own answer
// differs from Go's.
constexpr std::string_view kNimGoMath = R"nim(import std/math
proc goMathMax(x, y: float64): float64 =
  if x == Inf or y == Inf: return Inf
  if x != x or y != y: return NaN
  if x == 0 and y == 0: return (if signbit(x): y else: x)
  if x > y: x else: y
proc goMathMin(x, y: float64): float64 =
  if x == NegInf or y == NegInf: return NegInf
  if x != x or y != y: return NaN
  if x == 0 and y == 0: return (if signbit(x): x else: y)
  if x < y: x else: y
proc goMathIsInf(f, s: float64): bool =
  (s >= 0 and f == Inf) or (s <= 0 and f == NegInf)
)nim";

// The iteration snapshot helper: $1 its name.
constexpr std::string_view kNimSnapshot =
    "proc $1"
    "(value: RValue): RValue =\n"
    "    let source = rIter(value)\n"
    "    var copied = newSeq[RValue](source.len)\n"
    "    for i in 0..<source.len: copied[i] = source[i]\n"
    "    return rVec(copied)\n";

// Nim chooses the overload by the value's type.
constexpr std::string_view kNimPaste =
    "proc uastText(v: float): string =\n"
    "  if abs(v) < 1e15 and v == float(int64(v)): $int64(v) else: $v\n"
    "proc uastText(v: int): string = $v\n"
    "proc uastText(v: string): string = v\n"
    "proc uastText(v: bool): string = (if v: \"TRUE\" else: \"FALSE\")\n";

constexpr std::string_view kNimSequences =
    "proc uastSeqBy(start, stop, by: float): seq[float] =\n"
    "  if by == 0.0 and start == stop: return @[start]\n"
    "  if by == 0.0 or (stop - start) / by < 0.0:\n"
    "    raise newException(ValueError, \"wrong sign in 'by' argument\")\n"
    "  let n = int(floor((stop - start) / by + 1e-10))\n"
    "  for i in 0 .. n:\n"
    "    let x = start + float(i) * by\n"
    "    result.add(if by > 0.0: min(x, stop) else: max(x, stop))\n"
    "\n"
    "proc uastSeqTo(start, stop: float): seq[float] =\n"
    "  uastSeqBy(start, stop, if start <= stop: 1.0 else: -1.0)\n"
    "\n"
    "proc uastSeqLength(start, stop, length: float): seq[float] =\n"
    "  if length < 0.0:\n"
    "    raise newException(ValueError, \"'length.out' must be a non-negative number\")\n"
    "  let n = int(ceil(length))\n"
    "  let by = (stop - start) / float(n - 1)\n"
    "  for i in 0 ..< n:\n"
    "    result.add(if i == 0: start elif i == n - 1: stop else: start + float(i) * by)\n"
    "\n"
    "proc uastSeqLen(n: float): seq[float] =\n"
    "  for i in 1 .. int(floor(n)):\n"
    "    result.add(float(i))\n"
    "\n"
    "proc uastRep[T](x: seq[T], times, each, length: float): seq[T] =\n"
    "  let e = int(each)\n"
    "  let base = x.len * e\n"
    "  let count = (if length >= 0.0: (if base > 0: int(length) else: 0) else: base * int(times))\n"
    "  for i in 0 ..< count:\n"
    "    result.add(x[(i mod base) div e])\n";

// Nim's natural logarithm is ln; its log takes a base.
constexpr MathName kNimMathNames[] = {{"log", "ln", ""}, {"ceiling", "ceil", ""}};

// What the runtime form's format operation calls to read a value as its
// conversion reads it, where the runtime has no reader of its own.
constexpr std::string_view kNimFormatReaders = R"nim(proc uastRuntimeWhole(v: RValue): int64 =
  case v.kind
  of rkInt: result = rExactValue(v)
  of rkStr: result = (if v.text.len == 0: 0'i64 else: int64(ord(v.text[0])))
  else: result = int64(rNumber(v))
)nim";

// A field the descriptor leaves out takes its default.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
// How Nim writes its statements.
constexpr StatementForms kNimStatements = {
    .ifOpen = "if $1:",
    .elseLine = "else:",
    .close = "",
    .whileOpen = "while $1:",
    .continueLine = "continue",
    .forEach = "for $2 in $1:",
    .forEachIndexed = "for $3, $2 in $1:",
    .runtimeIteration = "rIter($1)",
    .indexNative = "var $1 = float64($2)",
    .indexRuntime = "var $1 = $2",
    .indexNumber = "rNum(float64($1))",
    .indexExactText = "$$1",
    .nativeEmptyReturn = "return 0.0",
    .nativeNull = "nil",
    .wholeNumberPoint = true,
    .declaration = "var $1 = $2",
    // Nim refuses a value left unused (a call's proc is discardable).
    .effect = "discard $1",
    .callEffect = "$1",
    .strictConditions = true,
    .integerDigits = "int($1)",
};
// R's print shows a text between quotes, its quotes, backslashes and control
// characters escaped (`a\"b`, `\\`, `\n`, `\001`): the helper writes R's escapes
// byte by byte, a character past ASCII as it is.
constexpr std::string_view kNimRShown = R"uast(proc uastRShown(s: string): string =
  for c in s:
    case c
    of '"': result.add("\\\"")
    of '\\': result.add("\\\\")
    of '\n': result.add("\\n")
    of '\t': result.add("\\t")
    of '\r': result.add("\\r")
    of '\a': result.add("\\a")
    of '\b': result.add("\\b")
    of '\f': result.add("\\f")
    of '\v': result.add("\\v")
    else:
      if ord(c) < 32 or ord(c) == 127:
        result.add('\\')
        result.add(char(ord('0') + (ord(c) shr 6)))
        result.add(char(ord('0') + ((ord(c) shr 3) and 7)))
        result.add(char(ord('0') + (ord(c) and 7)))
      else:
        result.add(c)
)uast";

constexpr ExpressionForms kNimExpressions = {
    .nativeInfinity = "Inf",
    .nativeNaN = "NaN",
    .runtimeInfinity = "rNum(Inf)",
    .runtimeNaN = "rNum(NaN)",
    .numberOfRuntime = "rNumber($1)",
    .runtimeOfNumber = "rNum(float64($1))",
    .rShown = {"uastRShown($1)", "helper.native.r_shown", kNimRShown},
};
// The runtime form's print of a Python list: the runtime's vector, one value
// alone or its null (an empty list), each item by the native helper's text,
// on a line of its own, giving the runtime's null.
constexpr std::string_view kNimPyListRuntimePrint = R"nim(proc uastPyItem(x: RValue, kind: string): string =
  case x.kind
  of rkNum: uastPyItem(x.number, kind)
  of rkBool: uastPyItem(x.boolean, kind)
  of rkStr: uastPyRepr(x.text)
  else: raise newException(ValueError, "an item of a Python list of unknown kind")

proc uastPyRuntimeListPrint(v: RValue, kind: string): RValue {.discardable.} =
  case v.kind
  of rkNull: echo "[]"
  of rkVec: echo uastPyListText(v.values, kind)
  else: echo uastPyListText([v], kind)
  rNull()
)nim";

// The runtime form's Arrays.toString of a Java array: the runtime's vector,
// one value alone or its null (an empty array) as a list of items, each by
// the native helper, given back as the runtime's text.
constexpr std::string_view kNimJavaArrayRuntimeText = R"nim(proc uastJavaItem(x: RValue, kind: string): string =
  case x.kind
  of rkNum: uastJavaItem(x.number, kind)
  of rkBool: uastJavaItem(x.boolean, kind)
  of rkStr: x.text
  else: raise newException(ValueError, "an item of a Java array of unknown kind")

proc uastJavaRuntimeArrayText(v: RValue, kind: string): RValue =
  case v.kind
  of rkNull: rStr("[]")
  of rkVec: rStr(uastJavaListText(v.values, kind))
  else: rStr(uastJavaListText([v], kind))
)nim";
// C's strcmp: the difference of the first two bytes (taken as unsigned)
// that differ, a missing byte counting as 0.
constexpr std::string_view kNimTextCompare = R"uast(proc uastStrcmp(a, b: string): float =
  let n = min(a.len, b.len)
  for i in 0 ..< n:
    if a[i] != b[i]:
      return float(ord(a[i]) - ord(b[i]))
  if a.len > n:
    return float(ord(a[n]))
  if b.len > n:
    return -float(ord(b[n]))
  return 0.0
)uast";

constexpr NamedCallForm kNimNamedCalls[] = {
    {"strcmp", 2, "uastStrcmp($1, $2)", false, "helper.native.nim.strcmp", kNimTextCompare},
};

constexpr TargetDescriptor kNimTarget = {
    .id = LanguageId::Nim,
    .block = {"", ":", "", true},
    .literals = {"rBool(true)", "rBool(false)", "rNull()", "rStr(%s)", "rNum(float64(%s))", "wrapped"},
    .typedOperations = {"standard", "rExact", "@[", "]", "true", "false"},
    .keywords = {"keyword.panic", "panic", "while", "indent", "", ""},
    // A Nim name cannot begin with an underscore.
    .names = {"__uast_", false},
    .prelude = {&embedded::prelude_nim, nullptr, "var rPrintDigits = 0"},
    .runtime = {false, true, kNimRuntimeNameSets, {}},
    .run = {"program.nim", "nim", "nim c --hints:off --warnings:off -o:prog program.nim && ./prog"},
    .switches = {.temporary = SwitchTemporary::declared,
                 .unblocked = true,
                 .keywords = true,
                 .emptyBody = "discard",
                 .exit = SwitchExit::namedBlock},
    .nativeTypes = {.expansionsBindNumbersOnly = true},
    .program = {.entryCallBefore = "discard ",
                .goPanicHookID = "helper.go.panic.nim",
                .goPanicHook = kNimGoPanic},
    .typedLetExpression = &nimTypedLet,
    .letNamesEffects = true,
    .letExpression = &nimLet,
    .functions = {.returnStatement = "return %s", .immutableParameters = true, .declaredFirst = DeclaredFirst::ahead, .functionType = &nimFunctionType, .textType = "string", .truthType = "bool"},
    // Nim names may not begin with an underscore; user names are mangled to
    // "zdos...", so "zdoargs" meets none of them. The default lets the entry
    // call pass nothing; the result may be dropped by a statement.
    .runtimeFunctions = {.header = "proc $1(zdoargs: seq[RValue] = @[]): RValue {.discardable.} =",
                         .binding = "var $1 = (if zdoargs.len > $3: zdoargs[$3] else: $4)",
                         .nullReturn = "return rNull()",
                         .nullReturnAtEnd = NullReturnAtEnd::unlessEndingInReturn},
    // A forward declaration: the same header without a body.
    .aheadDeclarations = {.runtime = "proc $1(zdoargs: seq[RValue] = @[]): RValue {.discardable.}",
                          .native = "proc $1($2): $3 {.discardable.}",
                          .parameter = "$1: $2",
                          .number = "float64",
                          .text = "string",
                          .truth = "bool"},
    .arithmetic = {.flooredModulo = "floorMod($1, $2)",
                   .power = "pow($1, $2)",
                   .flooredDivision = "floor($1 / $2)",
                   .truncatedRemainder = "($1 mod $2)",
                   .index = "$1[int($2) - 1]",
                   .truncation = "trunc($1)",
                   .mathImport = "import math\n",
                   .mathCalls = kNimMathCalls},
    .slices = {.plain = "$1[$2 ..< $3]", .boundsNeeded = true},
    .formatWriter = &formatWriters::Nim,
    .formats = {.unsignedZero = "uastUnsignedZero($1, $2)",
                .unsignedZeroHelper = "proc uastUnsignedZero(x: float, t: float): float =\n"
                                      "  (if x < t and x > -t: 0.0 else: x)\n",
                .readWhole = "uastRuntimeWhole(",
                .readReal = "rNumber(",
                .readText = "rFormat(",
                .readersHelper = kNimFormatReaders},
    .runtimeText = "rStr($1)",
    .statements = {.emptyBody = "discard", .loopForeverOpen = "while true:", .loopForeverClose = "", .scopeOpen = "block:", .scopeClose = ""},
    .statementForms = kNimStatements,
    .runtimeForms = {.declaration = "var $1 = $2", .effect = "discard $1", .call = "$1(@[$2])", .dispatch = "rCall($1, $2, @[$3])", .truth = "rTruth($1)"},
    .goMath = {.helper = kNimGoMath,
               .asFloat = "float64($1)",
               .ceil = "ceil($1)",
               .pow = "pow($1, $2)",
               .max = "goMathMax($1, $2)",
               .min = "goMathMin($1, $2)",
               .mod = "($1 mod $2)",
               .copysign = "copySign($1, $2)",
               .inf = "(if $1 >= 0: Inf else: NegInf)",
               .isInf = "goMathIsInf($1, $2)",
               .isNaN = "($1 != $1)",
               .nan = "NaN",
               .truthPrintsAsGo = true},
    .operators = {.boolean = "rBool($1)",
                  .logicalNot = "not ",
                  .logicalAnd = "and",
                  .logicalOr = "or",
                  .conditional = "(if $1: $2 else: $3)",
                  .snapshotHelper = kNimSnapshot},
    .ordering = {.sorted = {"sorted($1)", "helper.native.import_algorithm", "import algorithm\n"},
                 .sortedDecreasing = {"sorted($1, Descending)", "helper.native.import_algorithm", "import algorithm\n"},
                 .reversed = {"reversed($1)", "helper.native.import_algorithm", "import algorithm\n"},
                 .upper = {"toUpperAscii($1)", "helper.native.import_strutils", "import strutils\n"},
                 .lower = {"toLowerAscii($1)", "helper.native.import_strutils", "import strutils\n"}},
    .text = {.style = PasteStyle::textOfEach,
             .helper = kNimPaste,
             .runtimeJoinsTexts = true},
    .vectors = {.sum = "sum($1)",
                .sumHelper = "import math\n",
                .member = "($1 in $2)",
                .length = "float(len($1))"},
    .sequences = {.helper = kNimSequences,
                  .import = "import math\n",
                  .to = "uastSeqTo",
                  .by = "uastSeqBy",
                  .length = "uastSeqLength",
                  .len = "uastSeqLen",
                  .rep = "uastRep",
                  .asDouble = "float($1)",
                  .singleNumber = "@[$1]",
                  .singleText = "@[$1]"},
    .nativeCalls = {.named = kNimNamedCalls,
                    .pasteEach = {.map = "mapIt($1, $3)",
                                  .element = "it",
                                  .mapHelperID = "helper.native.import_sequtils",
                                  .mapHelper = "import sequtils\n",
                                  .collapse = "join($1, $2)",
                                  .collapseHelperID = "helper.native.import_strutils",
                                  .collapseHelper = "import strutils\n"}},
    .operations = {.logicalAnd = "($1 and $2)",
                   .logicalOr = "($1 or $2)",
                   .logicalNot = "(not $1)",
                   .math = "$1($2)",
                   .mathNames = kNimMathNames,
                   .vector = "@[$1]",
                   .emptyVector = "newSeq[float]()",
                   .emptyTruthVector = "newSeq[bool]()",
                   .combinedValues = "@[$1]",
                   .combinedFold = "$1 & $2",
                   .combined = "($1)",
                   .printLine = "echo $1",
                   .printCat = "stdout.write $1",
                   .printLineMany = "echo $2",
                   .printCatMany = "stdout.write $2",
                   .indexStore = "($1[int($2) - 1] = $3)",
                   .zeros = "newSeq[float64]($1)",
                   .nullReturn = "return $1",
                   // A call whose value the program drops is a statement of
                   // its own, which Nim refuses for a value unless the proc
                   // allows it.
                   .nativeFunctions = {.numbersOnly = true,
                                       .singleParameters = true,
                                       .header = "proc $1($2): $3 {.discardable.} =",
                                       .parameter = "$1: $2",
                                       .number = "float64",
                                       .resultNumber = "float64",
                                       .resultText = "string",
                                       .resultTruth = "bool",
                                       .closedByIndentation = true}},
    .expressions = kNimExpressions,
    .runtimePrints = {.pythonListPrint = {kNimPyListRuntimePrint, "uastPyRuntimeListPrint($1)"},
                      .javaArrayText = {kNimJavaArrayRuntimeText, "uastJavaRuntimeArrayText($1)"},
                      .joinedNumbers = {.digitsName = "uastJoinedDigits",
                                        .floatName = "uastJoinedFloat",
                                        .singleName = "uastJoinedSingle",
                                        .open = "proc $1(v: RValue): RValue =\n"
                                                "  if v.kind != rkNum: return v\n"
                                                "  let x = v.number\n",
                                        .whole = "  if not (abs(x) < 9.2e18): return v\n",
                                        .close = "  rStr($1)\n",
                                        .digits = "$(int64(x))"}},
    .signedZero = {.integerZero = "($1 + 0.0)"},
};
#pragma GCC diagnostic pop

}  // namespace

const TargetDescriptor& NimTarget() { return kNimTarget; }

}  // namespace qm::targets
