// The C target: statements in braces, runtime values built by r_* calls,
// its let-expression a generated helper function.
#include "backend/codegen/native/exact_integer_forms.h"
#include "backend/codegen/assembly/generation_state.h"
#include "backend/codegen/targets/runtime_name_sets.h"
#include "backend/codegen/native/format_writers.h"
#include "backend/codegen/targets/targets.h"
#include "support/format.h"

namespace qm::embedded {
std::string_view prelude_c();
}

namespace qm::targets {
namespace {

constexpr Words kCRuntimeNameSets[] = {kRuntimeCommonNames, kRuntimeTextNames, kRuntimeTruthReductionNames};
constexpr std::string_view kCRuntimeClasses[] = {"replacement", "datetime"};
constexpr Words kCRuntimeClassSets[] = {kRuntimePredicateClasses, kCRuntimeClasses};

// A helper function of its own, passed the runtime values it reads: C has no
// expression that binds a name. The helper sees no local of the function it
// is called in, so the runtime form passes the program's locals too.
std::string cLet(targetGen& g, const std::vector<valueBinding>& bindings, std::string_view result) {
  const std::vector<std::string> names = letCapturedNames(g, bindings, result, true, false);
  const std::string helper = g.freshName("bind");
  std::string source =
      "static RValue " + helper + "(" + (names.empty() ? "void" : joinedNames(names, "RValue ")) + ") { ";
  for (const valueBinding& v : bindings) {
    source += v.Name.empty() ? v.Value + "; " : "RValue " + v.Name + " = " + v.Value + "; ";
  }
  source += "return " + std::string(result) + "; }";
  g.requireHelper("helper.binding.capture." + helper, std::move(source));
  return helper + "(" + joinedNames(names, "") + ")";
}

// The head of a native C text: the standard headers, and those of the
// fixed-width integers, their print formats and the helpers that stop the
// program where the text uses them.
std::string cNativePrefix(std::string_view body, const std::vector<std::string>& helpers) {
  std::string prefix = "#include <stdio.h>\n#include <stdbool.h>\n#include <math.h>\n";
  const std::string scanned = std::string(body) + Join(helpers, "\n");
  for (std::string_view mark : {"int8_t", "int16_t", "int32_t", "int64_t", "INT64_C"}) {
    if (scanned.find(mark) != std::string::npos) {
      prefix += "#include <stdint.h>\n#include <inttypes.h>\n#include <stdlib.h>\n";
      break;
    }
  }
  return prefix + "\n";
}

// An inlined call's typed expansion: c has no nested functions, so a
// file-level helper takes the values it reads from outside. Each parameter
// has the type of the value it takes: a vector is a pointer to its first
// element (whose count sizeof no longer gives), a value declared with
// another type keeps it.
Result<std::string> cTypedLet(targetGen& g, const std::vector<valueBinding>& lets, std::string_view result,
                              bool) {
  const std::vector<std::string> names = expansionCapturedNames(g, lets, result, false);
  std::string joined(result);
  for (const valueBinding& v : lets) joined += " " + v.Value;
  std::vector<std::string> parameters;
  for (const std::string& name : names) {
    const bool vector = g.vectorNames.contains(name) || g.directVectors.contains(name) ||
                        g.cArrayElements.contains(name) || g.cVectorLengths.contains(name);
    if (!vector) {
      auto typed = g.cTypes.find(name);
      parameters.push_back((typed != g.cTypes.end() ? typed->second : std::string("double")) + " " + name);
      continue;
    }
    if (joined.find("sizeof(" + name + ")") != std::string::npos) {
      return Errorf("DIRECT_NATIVE_UNAVAILABLE: target c counts the vector %s where an inlined call's helper "
                    "takes it as a pointer", name);
    }
    auto element = g.cArrayElements.find(name);
    parameters.push_back((element != g.cArrayElements.end() ? element->second : std::string("double")) + "* " + name);
  }
  const std::string helper = g.freshName("bind");
  std::string source = "static double " + helper + "(" + (parameters.empty() ? "void" : Join(parameters, ", ")) + ") { ";
  for (const valueBinding& v : lets) {
    source += v.Name.empty() ? v.Value + "; " : "double " + v.Name + " = " + v.Value + "; ";
  }
  source += "return " + std::string(result) + "; }";
  g.requireHelper("helper.binding.capture." + helper, std::move(source));
  return helper + "(" + joinEach(names, "", "") + ")";
}

// The functions the Go math forms call where the target's own answer
// differs from Go's.
constexpr std::string_view kCGoMath = R"c(#include <math.h>
static inline double go_math_max(double x, double y) {
    if (x == INFINITY || y == INFINITY) return INFINITY;
    if (isnan(x) || isnan(y)) return NAN;
    if (x == 0 && y == 0) return signbit(x) ? y : x;
    return x > y ? x : y;
}
static inline double go_math_min(double x, double y) {
    if (x == -INFINITY || y == -INFINITY) return -INFINITY;
    if (isnan(x) || isnan(y)) return NAN;
    if (x == 0 && y == 0) return signbit(x) ? x : y;
    return x < y ? x : y;
}
static inline int go_math_isinf(double f, double s) {
    return (s >= 0 && f == INFINITY) || (s <= 0 && f == -INFINITY);
}
)c";

// A double as a source language writes it (see FloatTextStyle): the shortest
// digits found by printing the value with 1 to 17 significant digits and
// trying the neighbours of the last one, written into the caller's buffer of
// 40 characters. $1 the name, $2 to $6 the words of NaN, the infinities and
// the zeros, $7 the first exponent written in exponent form, $8 the lines
// writing the fraction of a number in fixed form.
constexpr std::string_view kCFloatText = R"c(#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <math.h>
static const char* $1(char* out, double v) {
    if (v != v) return "$2";
    if (isinf(v)) return v > 0 ? "$3" : "$4";
    if (v == 0) return signbit(v) ? "$5" : "$6";
    const double a = fabs(v);
    char digits[24] = "0";
    int exp = 0;
    for (int p = 1; p <= 17; ++p) {
        char buf[48];
        snprintf(buf, sizeof buf, "%.*e", p - 1, a);
        unsigned long long m = 0;
        const char* q = buf;
        for (; *q != 'e'; ++q) {
            if (*q != '.') m = m * 10 + (unsigned long long)(*q - '0');
        }
        const int e = atoi(q + 1) - (p - 1);
        const unsigned long long tries[3] = {m, m - 1, m + 1};
        int found = 0;
        for (int k = 0; k < 3 && !found; ++k) {
            if (tries[k] == 0) continue;
            snprintf(buf, sizeof buf, "%llue%d", tries[k], e);
            if (strtod(buf, NULL) == a) {
                int n = snprintf(digits, sizeof digits, "%llu", tries[k]);
                exp = e + n - 1;
                while (n > 1 && digits[n - 1] == '0') digits[--n] = '\0';
                found = 1;
            }
        }
        if (found) break;
    }
    const int n = (int)strlen(digits);
    char* w = out;
    if (v < 0) *w++ = '-';
    if (exp < -4 || exp >= $7) {
        *w++ = digits[0];
        if (n > 1) {
            *w++ = '.';
            memcpy(w, digits + 1, (size_t)(n - 1));
            w += n - 1;
        }
        sprintf(w, "e%c%02d", exp < 0 ? '-' : '+', exp < 0 ? -exp : exp);
        return out;
    }
    if (exp < 0) {
        *w++ = '0';
        *w++ = '.';
        for (int i = 0; i < -exp - 1; ++i) *w++ = '0';
        memcpy(w, digits, (size_t)n + 1);
        return out;
    }
    for (int i = 0; i <= exp; ++i) *w++ = i < n ? digits[i] : '0';
$8    *w = '\0';
    return out;
}
)c";

// The fraction of a number in fixed form: written when it has digits, or
// ".0" after a whole number.
constexpr std::string_view kCFloatTextFraction = R"c(    if (n > exp + 1) {
        *w++ = '.';
        memcpy(w, digits + exp + 1, (size_t)(n - exp - 1));
        w += n - exp - 1;
    }
)c";
constexpr std::string_view kCFloatTextPointFraction = R"c(    *w++ = '.';
    if (n > exp + 1) {
        memcpy(w, digits + exp + 1, (size_t)(n - exp - 1));
        w += n - exp - 1;
    } else {
        *w++ = '0';
    }
)c";

// The iteration snapshot helper: $1 its name.
constexpr std::string_view kCSnapshot =
    "static RValue $1"
    "(RValue value) {\n"
    "    size_t count = value.t == R_NULL ? 0 : (value.t == R_VEC ? value.len : 1);\n"
    "    if (count > (size_t)-1 / sizeof(RValue)) { fprintf(stderr, \"iteration snapshot size "
    "overflow\\n\"); exit(1); }\n"
    "    if (value.t == R_VEC && count && !value.v) { fprintf(stderr, \"invalid iteration vector\\n\"); "
    "exit(1); }\n"
    "    RValue* items = count ? (RValue*)malloc(count * sizeof(RValue)) : NULL;\n"
    "    if (count && !items) { fprintf(stderr, \"iteration snapshot allocation failed\\n\"); exit(1); }\n"
    "    if (count) { if (value.t == R_VEC) memcpy(items, value.v, count * sizeof(RValue)); else items[0] = "
    "value; }\n"
    "    RValue result = {R_VEC, 0, NULL, items, count}; return result;\n"
    "}\n";

// C has no values that know their type: the call passes one letter per
// value ('s' a text, 'o' a text that comes with a hold the join takes over,
// 'g' a number). The joined text comes with one hold.
constexpr std::string_view kCPaste =
    "#include <stdarg.h>\n"
    "static const char* uast_number_text(double v, char out[32]) {\n"
    "    if (v != v) return \"NaN\";\n"
    "    if (v > 1.7976931348623157e308) return \"Inf\";\n"
    "    if (v < -1.7976931348623157e308) return \"-Inf\";\n"
    "    snprintf(out, 32, \"%.15g\", v);\n"
    "    return out;\n"
    "}\n"
    "static const char* uast_paste(const char* sep, const char* kinds, ...) {\n"
    "    const size_t sep_size = strlen(sep);\n"
    "    size_t total = 0;\n"
    "    va_list ap;\n"
    "    va_start(ap, kinds);\n"
    "    va_list again;\n"
    "    va_copy(again, ap);\n"
    "    for (size_t i = 0; kinds[i] != '\\0'; ++i) {\n"
    "        char number[32];\n"
    "        const char* part = kinds[i] == 'g' ? uast_number_text(va_arg(ap, double), number) : va_arg(ap, const char*);\n"
    "        total += (i > 0 ? sep_size : 0) + strlen(part);\n"
    "    }\n"
    "    va_end(ap);\n"
    "    struct uast_text_block* b = uast_text_new(total + 1);\n"
    "    size_t used = 0;\n"
    "    for (size_t i = 0; kinds[i] != '\\0'; ++i) {\n"
    "        char number[32];\n"
    "        const char* part = kinds[i] == 'g' ? uast_number_text(va_arg(again, double), number) : va_arg(again, const char*);\n"
    "        if (i > 0) {\n"
    "            memcpy(b->text + used, sep, sep_size);\n"
    "            used += sep_size;\n"
    "        }\n"
    "        const size_t n = strlen(part);\n"
    "        memcpy(b->text + used, part, n);\n"
    "        used += n;\n"
    "        if (kinds[i] == 'o') uast_text_release(part);\n"
    "    }\n"
    "    va_end(again);\n"
    "    b->text[used] = '\\0';\n"
    "    return b->text;\n"
    "}\n";

// The sum and membership helpers over `n` doubles from `v`.
constexpr std::string_view kCSum =
    "static double uast_sum_f64(const double* v, size_t n) { double s=0; for(size_t i=0;i<n;++i) s+=v[i]; "
    "return s; }\n";
constexpr std::string_view kCMember =
    "static bool uast_in_f64(double x, const double* v, size_t n) { for (size_t i=0;i<n;++i) if (v[i]==x) "
    "return true; return false; }\n";

constexpr MathName kCMathNames[] = {{"abs", "fabs", ""}, {"ceiling", "ceil", ""}};

// A field the descriptor leaves out takes its default.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
// How C writes its statements: an iterable loop walks an array by its
// length (the C writer's own lines).
constexpr StatementForms kCStatements = {
    .declaredTypes = DeclaredTypes::c,
    .walksArrays = true,
    .indexNative = "double $1 = (double)$2;",
    .indexNativeExact = "$3 $1 = ($3)$2;",
    .indexRuntime = "RValue $1 = $2;",
    .indexNumber = "r_num((double)$1)",
    .indexExactText = "$1_text",
    .indexExactSetup = "char $1_text[24];\nsnprintf($1_text, sizeof $1_text, \"%zu\", $1);",
    .voidReturn = "return;",
    .nativeEmptyReturnOmitted = true,
    .nativeNull = "NULL",
    .wholeNumberPoint = true,
    .effect = "$1;",
    .keepsTerminator = true,
    .textEmpty = "($1[0] == '\\0')",
    .textNotEmpty = "($1[0] != '\\0')",
    .integerDigits = "(long long)($1)",
};
constexpr ExpressionForms kCExpressions = {
    .nativeInfinity = "INFINITY",
    .nativeNaN = "NAN",
    .runtimeInfinity = "r_num(INFINITY)",
    .runtimeNaN = "r_num(NAN)",
    .runtimeHoldsFunctions = false,
    .numberCast = "((double)($1))",
    .integerCast = "((long long)($1))",
    .truthCast = "((bool)($1))",
    .anonymousFunctions = AnonymousFunctions::fileLevel,
    .nativeLength = "$1.size()",
    .infixDoubles = true,
    .cTypedValues = true,
};
// The runtime form's print of a Python list: each item written straight to
// the output, a truth value in the words given.
constexpr std::string_view kCPyListRuntimePrint = R"c(static RValue py_runtime_list_print(RValue x, const char* kind, const char* yes, const char* no) {
    const RValue* items = x.t == R_VEC ? x.v : &x;
    const size_t n = x.t == R_VEC ? x.len : x.t == R_NULL ? 0 : 1;
    fputc('[', stdout);
    for (size_t i = 0; i < n; ++i) {
        if (i > 0) fputs(", ", stdout);
        const RValue item = items[i];
        if (item.t == R_BOOL) {
            fputs(item.n != 0 ? yes : no, stdout);
            continue;
        }
        if (item.t != R_STR && item.t != R_NUM) {
            fflush(stdout);
            fputs("an item of a Python list of unknown kind\n", stderr);
            exit(1);
        }
        const size_t size = item.t == R_STR ? py_list_repr(NULL, item.s) : py_list_number(NULL, item.n, kind);
        char* text = malloc(size);
        if (text == NULL) {
            fflush(stdout);
            fputs("allocation failed\n", stderr);
            exit(1);
        }
        if (item.t == R_STR) py_list_repr(text, item.s);
        else py_list_number(text, item.n, kind);
        fwrite(text, 1, size, stdout);
        free(text);
    }
    fputs("]\n", stdout);
    return r_null();
}
)c";

// The runtime form's Arrays.toString of a Java array: the text measured
// first and written after into a block the runtime's text keeps.
constexpr std::string_view kCJavaArrayRuntimeText = R"c(static size_t java_runtime_item(char* out, RValue item, const char* kind) {
    if (item.t == R_BOOL) return java_list_plain(out, item.n != 0 ? "true" : "false");
    if (item.t == R_STR) return java_list_plain(out, item.s);
    if (item.t == R_NUM) return java_list_number(out, item.n, kind);
    fflush(stdout);
    fputs("an item of a Java array of unknown kind\n", stderr);
    exit(1);
}
static RValue java_runtime_array_text(RValue x, const char* kind) {
    const RValue* items = x.t == R_VEC ? x.v : &x;
    const size_t n = x.t == R_VEC ? x.len : x.t == R_NULL ? 0 : 1;
    size_t size = 3;
    for (size_t i = 0; i < n; ++i) size += java_runtime_item(NULL, items[i], kind) + 2;
    char* out = (char*)r_alloc(size, 1);
    size_t at = 0;
    out[at++] = '[';
    for (size_t i = 0; i < n; ++i) {
        if (i > 0) {
            out[at++] = ',';
            out[at++] = ' ';
        }
        at += java_runtime_item(out + at, items[i], kind);
    }
    out[at++] = ']';
    out[at] = 0;
    return r_str(out);
}
)c";
constexpr NamedCallForm kCNamedCalls[] = {
    {"strcmp", 2, "strcmp($1, $2)"},
};

constexpr TargetDescriptor kCTarget = {
    .id = LanguageId::C,
    .block = {";", "{", "}", false},
    .literals = {"r_bool(1)", "r_bool(0)", "r_null()", "r_str(%s)", "r_num((double)%s)", "wrapped"},
    .typedOperations = {"c", "r_exact", "", "", "1", "0"},
    .keywords = {"keyword.throw", "throw", "while", "delimited", "", ""},
    .names = {"__uast_", true},
    .prelude = {&embedded::prelude_c, nullptr, "static int r_print_digits = 0;"},
    .runtime = {false, true, kCRuntimeNameSets, kCRuntimeClassSets},
    .run = {"program.c", "gcc", "gcc -std=gnu11 -w program.c -o prog -lm && ./prog"},
    .switches = {.temporary = SwitchTemporary::typed, .nativeOnly = true, .textByCharacters = true},
    .exactIntegers = &exactIntegerCForm,
    .nativeTypes = {.textElementsAsPointers = true,
                    .functionValuesAsPointers = true,
                    .typedFunctions = true,
                    .expansionsBindNumbersOnly = true},
    .program = {.entryOpen = "int main(void) {",
                .entryClose = "}",
                .entryReturnsZero = true,
                .nativePrefix = &cNativePrefix},
    .typedLetExpression = &cTypedLet,
    .letNamesEffects = false,
    .letExpression = &cLet,
    .functions = {.textType = "const char*", .truthType = "bool"},
    .runtimeFunctions = {.fileLevel = true},
    .functionLiterals = {.pointer = true, .fileLevel = true},
    .arithmetic = {.flooredModuloFloor = "floor",
                   .power = "pow($1, $2)",
                   .flooredDivision = "floor($1 / $2)",
                   .truncatedRemainder = "fmod($1, $2)",
                   .index = "$1[(size_t)((int)$2 - 1)]",
                   .truncation = "trunc($1)"},
    .slices = {.address = "(&$1)", .dereference = "(*$1)"},
    .formatWriter = &formatWriters::C,
    .formats = {.unsignedZero = "({ double uast_z = $1; uast_z < $2 && uast_z > -$2 ? 0.0 : uast_z; })"},
    .statementForms = kCStatements,
    .runtimeForms = {.declaration = "RValue $1 = $2;", .call = "$1((RValue[]){$2}, $3)", .callWithoutArguments = "$1(NULL, 0)", .dispatch = "r_call($1, $2, (RValue[]){$3}, $4)", .dispatchWithoutArguments = "r_call($1, $2, NULL, 0)"},
    .goMath = cMathGoForms(kCGoMath, "isnan($1)"),
    .floatText = {.form = kCFloatText,
                  .pointTail = kCFloatTextPointFraction,
                  .plainTail = kCFloatTextFraction,
                  .call = "$1((char[40]){0}, (double)($2))"},
    .operators = {.boolean = "r_bool($1)",
                  .snapshotHelper = kCSnapshot},
    .text = {.style = PasteStyle::typedArguments,
             .helper = kCPaste,
             .runtimeJoinsTexts = true},
    .vectors = {.sum = "uast_sum_f64($1, sizeof($1)/sizeof(double))",
                .sumCounted = "uast_sum_f64($1, $2)",
                .sumHelper = kCSum,
                .member = "uast_in_f64($1, $2, sizeof($2)/sizeof(double))",
                .memberCounted = "uast_in_f64($1, $2, $3)",
                .memberHelper = kCMember,
                .length = "(double)(sizeof($1) / sizeof(double))",
                .lengthCounted = "(double)$2",
                .emptyMark = "(double*)0"},
    .sequences = {.constantArrays = true},
    // A vector of string constants is an array of texts; one mixing texts
    // with other values has no native form, nor has a vector combined of
    // vectors (an array of fixed length).
    .nativeCalls = {.named = kCNamedCalls},
    .operations = {.math = "$1($2)",
                   .mathNames = kCMathNames,
                   .evenRounding = "nearbyint($1)",
                   .vector = "(double[]){$1}",
                   .emptyVector = "((double*)0)",
                   .textVector = "(const char*[]){$1}",
                   // And one of truth constants an array of bools.
                   .truthVector = "(bool[]){$1}",
                   .mixedRefused = true,
                   .printStyle = PrintStyle::cFormat,
                   .indexStore = "($1[(int)($2) - 1] = $3)",
                   .nativeFunctions = {.style = NativeFunctionStyle::fileLevel}},
    .expressions = kCExpressions,
    .runtimePrints = {.pythonListPrint = {kCPyListRuntimePrint, "py_runtime_list_print($1)"},
                      .pythonListTruthWords = true,
                      .javaArrayText = {kCJavaArrayRuntimeText, "java_runtime_array_text($1)"},
                      .nativeTextHelpers = true,
                      // The runtime's text values point at their characters for as long as the
                      // program runs.
                      .joinedNumbers = {.digitsName = "uast_joined_digits",
                                        .floatName = "uast_joined_float",
                                        .singleName = "uast_joined_single",
                                        .open = "static RValue $1(RValue v) {\n"
                                                "    if (v.t == R_VEC && v.len == 1 && v.v[0].t == R_NUM) v = v.v[0];\n"
                                                "    if (v.t != R_NUM) return v;\n"
                                                "    const double x = v.n;\n"
                                                "    char digits[32];\n",
                                        .whole = "    if (!(fabs(x) < 9.2e18)) return v;\n",
                                        .close = "    const char* t = $1;\n"
                                                 "    char* out = (char*)r_alloc(strlen(t) + 1, 1);\n"
                                                 "    strcpy(out, t);\n"
                                                 "    return r_str(out);\n"
                                                 "}\n",
                                        .digits = "(snprintf(digits, sizeof digits, \"%lld\", (long long)x), digits)"}},
    .signedZero = {.integerZero = "($1 + 0.0)"},
};
#pragma GCC diagnostic pop

}  // namespace

const TargetDescriptor& CTarget() { return kCTarget; }

}  // namespace qm::targets
