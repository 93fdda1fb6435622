// The C++ target: statements in braces, runtime values of class RValue, its
// let-expression a lambda called in place.
#include "backend/codegen/native/exact_integer_forms.h"
#include "backend/codegen/assembly/generation_state.h"
#include "backend/codegen/runtime/preludes.h"
#include "backend/codegen/targets/runtime_name_sets.h"
#include "backend/codegen/native/format_writers.h"
#include "backend/codegen/targets/targets.h"
#include "support/format.h"

namespace qm::embedded {
// Declared here by hand, so the namespace, name and return type must match the definition
// elsewhere or the link fails. kCppTarget stores the address of this function rather than its
// text, which means the prelude is fetched when a generator calls through the descriptor, not when
// the descriptor is built.
std::string_view prelude_cpp();
}

namespace qm::targets {
namespace {

// Two shared lists joined side by side, so a name added to either reaches this target without an
// edit here. The array has static storage because kCppTarget, which lives as long as the program,
// refers to it in its runtime field.
constexpr Words kCppRuntimeNameSets[] = {kRuntimeCommonNames, kRuntimeTextNames};
// The classes this target adds to the shared kRuntimePredicateClasses. They are matched as plain
// text, so a spelling has to agree exactly with the one used where classes are assigned.
constexpr std::string_view kCppRuntimeClasses[] = {"combine", "matrix", "logical-reduction", "datetime", "replacement"};
// Pairs the shared classes with this target's own. A class meant for C++ alone goes in
// kCppRuntimeClasses and is picked up through this array; putting it in the shared set would also
// touch whatever else reads that set.
constexpr Words kCppRuntimeClassSets[] = {kRuntimePredicateClasses, kCppRuntimeClasses};

// Builds an expression, not a statement, so that it can stand inside a larger expression: the
// final () runs the lambda where it is written. Capture by reference lets the bound values and the
// result use the surrounding variables without copying them. The stated return type turns a plain
// number or text result into an RValue; with a deduced type the caller would get the bare value.
// Unlike cppTypedLet, the bindings are written by the shared letBindingText, which is given the
// C++ words to put before, inside and after each one.
std::string cppLet(targetGen&, const std::vector<valueBinding>& bindings, std::string_view result) {
  return "[&]() -> RValue { " + letBindingText(bindings, "RValue ", " = ", "; ") + "return " + std::string(result) +
         "; }()";
}

// The printing templates of native C++ output: one value, a number as R
// writes it (fifteen significant digits, a whole number below 1e15 in full),
// a one-byte integer as a number rather than a character, a vector of
// values, and the variadic print that separates its arguments with one blank
// and ends the line.
constexpr std::string_view kCppPrintTemplates =
    "template <typename T>\n"
    "void uast_print_one(const T& value) { std::cout << value; }\n"
    "\n"
    "inline void uast_print_one(double value) {\n"
    "    if (value != value) { std::cout << \"NaN\"; return; }\n"
    "    if (value > 1.7976931348623157e308 || value < -1.7976931348623157e308) {\n"
    "        std::cout << (value > 0 ? \"Inf\" : \"-Inf\");\n"
    "        return;\n"
    "    }\n"
    "    char text[32];\n"
    "    std::snprintf(text, sizeof text, \"%.15g\", value == 0 ? 0.0 : value);\n"
    "    std::cout << text;\n"
    "}\n"
    "inline void uast_print_one(signed char value) { std::cout << static_cast<int>(value); }\n"
    "inline void uast_print_one(unsigned char value) { std::cout << static_cast<unsigned>(value); }\n"
    "\n"
    "template <typename T>\n"
    "void uast_print_one(const std::vector<T>& values) {\n"
    "    std::cout << \"[\";\n"
    "    for (size_t i = 0; i < values.size(); ++i) {\n"
    "        if (i > 0) std::cout << \", \";\n"
    "        uast_print_one(values[i]);\n"
    "    }\n"
    "    std::cout << \"]\";\n"
    "}\n"
    "\n"
    "template <typename... Args>\n"
    "void uast_print(const Args&... args) {\n"
    "    bool first = true;\n"
    "    ((std::cout << (first ? \"\" : \" \"), uast_print_one(args), first = false), ...);\n"
    "    std::cout << std::endl;\n"
    "}\n"
    "\n";

// R's cat in native C++: the values as the print templates write them, one
// blank between two, and no line end.
constexpr std::string_view kCppCatTemplate =
    "template <typename... Args>\n"
    "void uast_cat(const Args&... args) {\n"
    "    bool first = true;\n"
    "    ((std::cout << (first ? \"\" : \" \"), uast_print_one(args), first = false), ...);\n"
    "}\n"
    "\n";

// A plain search of the finished statements, shared by cppNativePrefix and cppHybridHead so that
// both decide alike. The searched name has to stay the same as the one in kCppCatTemplate and in
// the printCat form of kCppTarget. A match inside a string constant merely adds a template that
// nobody calls. The body must be searched before the template is put in front of it, since the
// template contains the name itself.
bool cppCats(std::string_view body) { return body.find("uast_cat(") != std::string_view::npos; }

// The head of a native C++ text: the standard headers and the print
// templates (and cat's where the text calls it).
std::string cppNativePrefix(std::string_view body, const std::vector<std::string>&) {
  // The pieces are laid down in the order C++ needs them: headers first, as the templates name
  // std::cout and std::vector, then the print templates, then cat's. The unnamed second parameter
  // is not used; it is there to fit the function pointer held in the nativePrefix field.
  std::string out;
  // The list serves more than the print templates. Several helper texts bring no headers of their
  // own: kCppCase needs cctype for std::toupper, kCppPaste needs sstream for std::ostringstream,
  // and kCppCollapse needs string and vector. Dropping a name because the print templates do not
  // use it would break programs that contain those helpers.
  for (const char* header : {"iostream", "functional", "vector", "any", "sstream", "string", "iomanip", "cctype",
                             "typeinfo", "cmath", "stdexcept", "cstdint", "cstdio"}) {
    out += "#include <";
    out += header;
    out += ">\n";
  }
  out += "\n";
  // Added whether or not the body prints, unlike in cppHybridHead. Unused templates and inline
  // functions cost the program nothing.
  out += kCppPrintTemplates;
  // Cat's template has to follow the print templates. It calls uast_print_one on arguments of its
  // own template type, and for a built-in type such as double the compiler considers just the
  // overloads declared before the template, so in the other order the double overload would not be
  // found.
  if (cppCats(body)) out += kCppCatTemplate;
  return out;
}

// The native statements of a hybrid C++ text print through the print
// templates of native output, which the prelude does not hold.
std::string cppHybridHead(std::string_view body) {
  // Gives no text when the body calls neither function, which leaves such a hybrid program
  // unchanged. The opening bracket in the searched text matters: a call of uast_print_one does not
  // count as a call of uast_print. No headers are added here, so they have to come from the rest
  // of the program text.
  if (body.find("uast_print(") == std::string_view::npos && !cppCats(body)) return "";
  // The print templates go in even when the body calls uast_cat and never uast_print, because cat
  // writes each of its values through uast_print_one.
  std::string head(kCppPrintTemplates);
  if (cppCats(body)) head += kCppCatTemplate;
  return head;
}

// Opens a block that the first line of kCppGoPanicTail closes, so the two must be used together.
// Variables declared between them live inside the try block and are out of reach after it.
constexpr std::string_view kCppGoPanicHead[] = {"try {"};
// Gives a failing program the ending of a Go panic. Standard output is flushed first, so what was
// printed before the failure comes out ahead of the message on standard error. A message
// containing "by zero" is replaced by Go's wording: "division by zero" ends as "panic: runtime
// error: integer divide by zero", while other messages are kept. The return of 2, Go's exit status
// for a panic, works because the text stands directly in main. Only exceptions derived from
// std::exception are caught here.
constexpr std::string_view kCppGoPanicTail[] = {
    "} catch (const std::exception& zdo_panic) {",
    "    std::cout.flush();",
    "    std::string zdo_message = zdo_panic.what();",
    "    if (zdo_message.find(\"by zero\") != std::string::npos) zdo_message = \"integer divide by zero\";",
    "    std::cerr << \"panic: runtime error: \" << zdo_message << std::endl;",
    "    return 2;",
    "}"};

// An inlined call's typed expansion: numbers are double.
Result<std::string> cppTypedLet(targetGen&, const std::vector<valueBinding>& lets, std::string_view result,
                                bool numeric) {
  // The result type is fixed as double even when numeric is false: that flag governs the bindings
  // alone, so the result expression must convert to double in either case.
  std::string out = "[&]() -> double { ";
  for (const valueBinding& v : lets) {
    // A binding without a name is kept as a statement for its effect. With numeric set, a name is
    // declared double so that whole constants do not turn arithmetic into integer arithmetic: for
    // x bound to 1, "double x = 1;" makes x / 2 give 0.5, where auto would make x an int and give
    // 0. Without it, auto lets a text or vector keep its own type. The statements follow the order
    // of the list, so a value may use names bound earlier.
    out += v.Name.empty() ? v.Value + "; " : (numeric ? "double " : "auto ") + v.Name + " = " + v.Value + "; ";
  }
  // The closing () calls the lambda at once. For x bound to 2, an unnamed f() and the result x +
  // 1, with numeric set, the whole text is "[&]() -> double { double x = 2; f(); return x + 1;
  // }()".
  return out + "return " + std::string(result) + "; }()";
}

// A parameter holding a function of numbers.
std::string cppFunctionType(std::size_t arity) {
  // Repeats the word double once for each parameter and joins the copies: arity 2 gives
  // "std::function<double(double, double)>", and arity 0 gives "std::function<double()>", a
  // function without parameters.
  return "std::function<double(" + Join(std::vector<std::string>(arity, "double"), ", ") + ")>";
}

// The functions the Go math forms call where the target's own answer
// differs from Go's.
constexpr std::string_view kCppGoMath = R"cpp(#include <cmath>
inline double go_math_max(double x, double y) {
    if (x == INFINITY || y == INFINITY) return INFINITY;
    if (std::isnan(x) || std::isnan(y)) return NAN;
    if (x == 0 && y == 0) return std::signbit(x) ? y : x;
    return x > y ? x : y;
}
inline double go_math_min(double x, double y) {
    if (x == -INFINITY || y == -INFINITY) return -INFINITY;
    if (std::isnan(x) || std::isnan(y)) return NAN;
    if (x == 0 && y == 0) return std::signbit(x) ? x : y;
    return x < y ? x : y;
}
inline bool go_math_isinf(double f, double s) {
    return (s >= 0 && f == INFINITY) || (s <= 0 && f == -INFINITY);
}
)cpp";

// A double as a source language writes it (see FloatTextStyle): the shortest
// digits are those of to_chars. $1 the name, $2 to $6 the words of NaN, the
// infinities and the zeros, $7 the first exponent written in exponent form,
// $8 what follows a whole number in fixed form.
constexpr std::string_view kCppFloatText = R"cpp(#include <charconv>
#include <cmath>
#include <string>
inline std::string $1(double v) {
    if (v != v) return "$2";
    if (std::isinf(v)) return v > 0 ? "$3" : "$4";
    if (v == 0) return std::signbit(v) ? "$5" : "$6";
    char buf[48];
    const auto written = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific);
    const std::string s(buf, written.ptr);
    const std::size_t e = s.find('e');
    std::string digits;
    for (std::size_t i = 0; i < e; ++i) {
        if (s[i] != '.') digits += s[i];
    }
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    const int exp = std::stoi(s.substr(e + 1));
    const int n = static_cast<int>(digits.size());
    std::string out = v < 0 ? "-" : "";
    if (exp < -4 || exp >= $7) {
        out += digits[0];
        if (n > 1) out += "." + digits.substr(1);
        const int magnitude = exp < 0 ? -exp : exp;
        return out + "e" + (exp < 0 ? "-" : "+") + (magnitude < 10 ? "0" : "") + std::to_string(magnitude);
    }
    if (exp < 0) return out + "0." + std::string(static_cast<std::size_t>(-exp - 1), '0') + digits;
    if (n <= exp + 1) return out + digits + std::string(static_cast<std::size_t>(exp + 1 - n), '0')$8;
    return out + digits.substr(0, static_cast<std::size_t>(exp + 1)) + "." + digits.substr(static_cast<std::size_t>(exp + 1));
}
)cpp";

// The iteration snapshot helper: $1 its name.
constexpr std::string_view kCppSnapshot =
    "static RValue $1"
    "(const RValue& value) { if (std::holds_alternative<std::monostate>(value.v)) return "
    "RValue(std::vector<RValue>{}); if (auto items = std::get_if<std::vector<RValue>>(&value.v)) return "
    "RValue(*items); return RValue(std::vector<RValue>{value}); }\n";

// C++: a vector of doubles or of texts, copied. Texts compare by their
// bytes taken as unsigned (std::string's own order), which for UTF-8 is the
// order of the code points; a NaN, which R's sort leaves out, stays in.
constexpr std::string_view kCppOrder =
    "#include <algorithm>\n"
    "template <typename T>\n"
    "static std::vector<T> uast_sorted(std::vector<T> v, bool decreasing) {\n"
    "    std::stable_sort(v.begin(), v.end(), [&](const T& a, const T& b) { return decreasing ? b < a : a < b; });\n"
    "    return v;\n"
    "}\n"
    "template <typename T>\n"
    "static std::vector<T> uast_reversed(const std::vector<T>& v) {\n"
    "    return std::vector<T>(v.rbegin(), v.rend());\n"
    "}\n";

// C++: the letters of ASCII only, as C's toupper and tolower change them.
constexpr std::string_view kCppCase =
    "static std::string uast_text_case(std::string s, bool upper) {\n"
    "    for (char& c : s) {\n"
    "        const unsigned char u = static_cast<unsigned char>(c);\n"
    "        c = static_cast<char>(upper ? std::toupper(u) : std::tolower(u));\n"
    "    }\n"
    "    return s;\n"
    "}\n";

// Each value becomes text by overload, then uast_paste joins the texts. The plain overloads take
// double and bool exactly; the template takes everything else by its stream output. The template
// is needed for string constants too: without it a character pointer would convert to bool and
// print as TRUE. The fold runs from left to right, and the first flag holds the separator back
// before the first value: with separator "-", the values 1.0, true and "a" give "1-TRUE-a". No
// values give an empty text.
constexpr std::string_view kCppPaste =
    "#include <cstdio>\n"
    "static std::string uast_text(double v) {\n"
    "    char out[64];\n"
    "    std::snprintf(out, sizeof out, \"%.15g\", v);\n"
    "    return out;\n"
    "}\n"
    "static std::string uast_text(bool v) { return v ? \"TRUE\" : \"FALSE\"; }\n"
    "template <typename T>\n"
    "std::string uast_text(const T& v) {\n"
    "    std::ostringstream out;\n"
    "    out << v;\n"
    "    return out.str();\n"
    "}\n"
    "template <typename... Args>\n"
    "std::string uast_paste(const std::string& sep, const Args&... args) {\n"
    "    std::string out;\n"
    "    bool first = true;\n"
    "    ((out += first ? std::string() : sep, out += uast_text(args), first = false), ...);\n"
    "    return out;\n"
    "}\n";

// The steps are counted first and each element computed from its index, so rounding errors do not
// add up. The 1e-10 guards the count: 0 to 0.3 by 0.1 divides to just under 3, yet must give four
// elements, and the last, 0.30000000000000004, is clamped to 0.3. In uast_rep a negative length
// means none was given, otherwise length overrides times. For {1, 2} with each 2 and times 2, base
// is 4 and index 5 reads x[(5 % 4) / 2], which is 1. An empty base gives count 0, so the remainder
// never divides by zero.
constexpr std::string_view kCppSequences =
    "#include <cmath>\n"
    "#include <algorithm>\n"
    "#include <stdexcept>\n"
    "[[maybe_unused]] static std::vector<double> uast_seq_by(double from, double to, double by) {\n"
    "    if (by == 0 && from == to) return {from};\n"
    "    if (by == 0 || (to - from) / by < 0) throw std::runtime_error(\"wrong sign in 'by' argument\");\n"
    "    const long n = static_cast<long>(std::floor((to - from) / by + 1e-10));\n"
    "    std::vector<double> out;\n"
    "    for (long i = 0; i <= n; ++i) {\n"
    "        const double x = from + static_cast<double>(i) * by;\n"
    "        out.push_back(by > 0 ? std::min(x, to) : std::max(x, to));\n"
    "    }\n"
    "    return out;\n"
    "}\n"
    "[[maybe_unused]] static std::vector<double> uast_seq_to(double from, double to) {\n"
    "    return uast_seq_by(from, to, from <= to ? 1 : -1);\n"
    "}\n"
    "[[maybe_unused]] static std::vector<double> uast_seq_length(double from, double to, double length) {\n"
    "    if (length < 0) throw std::runtime_error(\"'length.out' must be a non-negative number\");\n"
    "    const long n = static_cast<long>(std::ceil(length));\n"
    "    const double by = (to - from) / static_cast<double>(n - 1);\n"
    "    std::vector<double> out;\n"
    "    for (long i = 0; i < n; ++i) out.push_back(i == 0 ? from : i == n - 1 ? to : from + static_cast<double>(i) * by);\n"
    "    return out;\n"
    "}\n"
    "[[maybe_unused]] static std::vector<double> uast_seq_len(double n) {\n"
    "    std::vector<double> out;\n"
    "    for (double i = 1; i <= n; ++i) out.push_back(i);\n"
    "    return out;\n"
    "}\n"
    "template <typename T>\n"
    "[[maybe_unused]] static std::vector<T> uast_rep(const std::vector<T>& x, double times, double each, double length) {\n"
    "    const size_t e = static_cast<size_t>(each);\n"
    "    const size_t base = x.size() * e;\n"
    "    const size_t count = length >= 0 ? (base > 0 ? static_cast<size_t>(length) : 0) : base * static_cast<size_t>(times);\n"
    "    std::vector<T> out;\n"
    "    for (size_t i = 0; i < count; ++i) out.push_back(x[(i % base) / e]);\n"
    "    return out;\n"
    "}\n";

// Pairs a source name with the C++ function that replaces it in the math form "$1($2)", so
// ceiling(x) becomes ceil(x). Using fabs keeps the work in doubles: an unqualified abs can resolve
// to C's integer function, which would turn -2.7 into 2 instead of 2.7.
constexpr MathName kCppMathNames[] = {{"abs", "fabs", ""}, {"ceiling", "ceil", ""}};

// Runtime helper giving a printed truth value of a Go program as Go writes
// it.
constexpr std::string_view kCppGoPrinted =
    "static RValue go_printed(const RValue& v) {\n"
    "    if (auto b = std::get_if<bool>(&v.v)) return RValue(std::string(*b ? \"true\" : \"false\"));\n"
    "    return v;\n"
    "}\n";

// A field the descriptor leaves out takes its default.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
// How C++ writes its statements: an indexed loop holds its sequence for
// the whole loop (an element read from a temporary would not outlive its
// statement); a vector of texts or of numbers keeps the type it is written
// with.
constexpr std::string_view kCppTypedVectors[] = {"std::vector<double>{", "std::vector<std::string>{"};
// $3 is the index and $4 the held sequence. The native form binds a const reference, which keeps a
// temporary alive; the runtime form takes a copy. The index counts from 0 as a size_t, and
// indexNative turns it into a double before the body uses it, since 0 - 1 in size_t wraps to a
// huge number instead of -1. The text tests build a std::string first: two string constants
// compared directly would compare addresses, not characters. Designated initializers must keep the
// order in which StatementForms declares its fields.
constexpr StatementForms kCppStatements = {
    .forEach = "for (const auto& $2 : $1) {",
    .forEachIndexed = "const auto& $4 = $1;\nfor (size_t $3 = 0; $3 < $4.size(); ++$3) {",
    .forEachIndexedRuntime = "auto $4 = $1;\nfor (size_t $3 = 0; $3 < $4.size(); ++$3) {",
    .freshStem = "sequence",
    .indexStep = "auto $2 = $4[$3];",
    .runtimeIteration = "r_iter($1)",
    .walksOnlyVectorNames = true,
    .indexNative = "double $1 = static_cast<double>($2);",
    .indexRuntime = "RValue $1 = $2;",
    .indexNumber = "RValue(static_cast<double>($1))",
    .indexExactText = "std::to_string($1)",
    .voidReturn = "return;",
    .nativeEmptyReturn = "return 0.0;",
    .vectorDeclaration = "RValue $1 = $2;",
    .typedVectorPrefixes = kCppTypedVectors,
    .typedVectorDeclaration = "auto $1 = $2;",
    .nativeNull = "nullptr",
    .wholeNumberPoint = true,
    .declaration = "auto $1 = $2;",
    .textDeclaration = "std::string $1 = $2;",
    .effect = "$1;",
    .keepsTerminator = true,
    .textEmpty = "(std::string($1) == \"\")",
    .textNotEmpty = "(std::string($1) != \"\")",
    .integerDigits = "(long long)($1)",
};
// R's print shows a text between quotes, its quotes, backslashes and control
// characters escaped (`a\"b`, `\\`, `\n`, `\001`): the helper writes R's escapes
// byte by byte, a character past ASCII as it is.
constexpr std::string_view kCppRShown = R"uast(static std::string uast_r_shown(const std::string& s) {
    std::string out;
    for (const char ch : s) {
        const unsigned char c = static_cast<unsigned char>(ch);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            case '\a': out += "\\a"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\v': out += "\\v"; break;
            default:
                if (c < 32 || c == 127) {
                    out += '\\';
                    out += static_cast<char>('0' + (c >> 6));
                    out += static_cast<char>('0' + ((c >> 3) & 7));
                    out += static_cast<char>('0' + (c & 7));
                } else {
                    out += ch;
                }
        }
    }
    return out;
}
)uast";

// The casts put brackets around their operand so that the whole expression is converted: with x at
// 2.7, (long long)(x + 0.5) is 3, whereas without the inner brackets x alone would be cut to 2 and
// the sum would be 2.5. textConstantComparison makes its left side a std::string so that $2, the
// operator, compares characters and not addresses. rShown carries its form, the id of its helper
// and the helper's text together, so a change of the function name has to be made in both the form
// and kCppRShown.
constexpr ExpressionForms kCppExpressions = {
    .nativeInfinity = "INFINITY",
    .nativeNaN = "NAN",
    .runtimeInfinity = "RValue(std::numeric_limits<double>::infinity())",
    .runtimeNaN = "RValue(std::numeric_limits<double>::quiet_NaN())",
    .numberOfRuntime = "r_num($1)",
    .runtimeOfNumber = "RValue((double)$1)",
    .rShown = {"uast_r_shown($1)", "helper.native.r_shown", kCppRShown},
    .numberCast = "((double)($1))",
    .integerCast = "((long long)($1))",
    .truthCast = "((bool)($1))",
    .anonymousFunctions = AnonymousFunctions::lambda,
    .nativeLength = "$1.size()",
    .infixDoubles = true,
    .textConstantComparison = "(std::string($1) $2 $3)",
};

// The separator is written before every element but the first, so a single text comes back
// unchanged and an empty vector gives an empty text. The collapse form in kCppTarget passes its
// arguments the other way round, as uast_collapse($2, $1): there $1 is the vector and $2 the
// separator.
constexpr std::string_view kCppCollapse =
    "static std::string uast_collapse(const std::string& sep, const std::vector<std::string>& texts) {\n"
    "    std::string out;\n"
    "    for (size_t i = 0; i < texts.size(); ++i) {\n"
    "        if (i > 0) out += sep;\n"
    "        out += texts[i];\n"
    "    }\n"
    "    return out;\n"
    "}\n";

// A call of Go's fmt.Sprintf: each verb writes its value's text (%q quoted).
constexpr std::string_view kCppFmtSprintf =
    "#include <any>\n"
    "#include <string>\n"
    "#include <vector>\n"
    "static std::string uast_any_string(const std::any& value) {\n"
    "    if (auto p = std::any_cast<std::string>(&value)) return *p;\n"
    "    if (auto p = std::any_cast<const char*>(&value)) return *p ? std::string(*p) : std::string();\n"
    "    if (auto p = std::any_cast<char*>(&value)) return *p ? std::string(*p) : std::string();\n"
    "    if (auto p = std::any_cast<bool>(&value)) return *p ? \"true\" : \"false\";\n"
    "    if (auto p = std::any_cast<int>(&value)) return std::to_string(*p);\n"
    "    if (auto p = std::any_cast<unsigned>(&value)) return std::to_string(*p);\n"
    "    if (auto p = std::any_cast<long>(&value)) return std::to_string(*p);\n"
    "    if (auto p = std::any_cast<unsigned long>(&value)) return std::to_string(*p);\n"
    "    if (auto p = std::any_cast<long long>(&value)) return std::to_string(*p);\n"
    "    if (auto p = std::any_cast<unsigned long long>(&value)) return std::to_string(*p);\n"
    "    if (auto p = std::any_cast<float>(&value)) return std::to_string(*p);\n"
    "    if (auto p = std::any_cast<double>(&value)) return std::to_string(*p);\n"
    "    return \"<unsupported>\";\n"
    "}\n"
    "static std::string uast_fmt_sprintf(const std::string& format, const std::vector<std::any>& values) {\n"
    "    std::string out;\n"
    "    size_t next = 0;\n"
    "    for (size_t i = 0; i < format.size(); ++i) {\n"
    "        if (format[i] != '%') { out += format[i]; continue; }\n"
    "        if (i + 1 < format.size() && format[i + 1] == '%') { out += '%'; ++i; continue; }\n"
    "        size_t j = i + 1;\n"
    "        while (j < format.size() && !((format[j] >= 'a' && format[j] <= 'z') || (format[j] >= 'A' && "
    "format[j] <= 'Z'))) ++j;\n"
    "        if (j >= format.size()) { out += format.substr(i); break; }\n"
    "        const char verb = format[j];\n"
    "        i = j;\n"
    "        if (next >= values.size()) { out += \"%!\"; out += verb; continue; }\n"
    "        const std::string text = uast_any_string(values[next++]);\n"
    "        if (verb != 'q') { out += text; continue; }\n"
    "        out += '\"';\n"
    "        for (char c : text) {\n"
    "            if (c == '\"' || c == '\\\\') out += '\\\\';\n"
    "            out += c;\n"
    "        }\n"
    "        out += '\"';\n"
    "    }\n"
    "    return out;\n"
    "}\n";

// C's strcmp: the difference of the first two bytes (taken as unsigned)
// that differ, a missing byte counting as 0.
constexpr std::string_view kCppTextCompare = R"uast(static int uast_strcmp(const std::string& a, const std::string& b) {
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        const int x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x != y) return x - y;
    }
    if (a.size() > n) return static_cast<unsigned char>(a[n]);
    if (b.size() > n) return -static_cast<unsigned char>(b[n]);
    return 0;
}
)uast";

// Each row carries the helper text that its form calls. For strcmp, "ab" against "abc" agrees over
// two bytes, then the extra c gives -99. For fmt.Sprintf, $2 must be a std::vector<std::any>, the
// shape that variadicPack in kCppTarget writes. The format "%d of %q" with 3 and a"b gives 3 of
// "a\"b". A verb with no value left writes %! and the verb's letter, and a percent sign with no
// letter after it is copied with the rest of the format.
constexpr NamedCallForm kCppNamedCalls[] = {
    {"strcmp", 2, "uast_strcmp($1, $2)", false, "helper.native.cpp.strcmp", kCppTextCompare},
    {"fmt.Sprintf", 2, "uast_fmt_sprintf($1, $2)", true, "helper.native.cpp.fmt_sprintf.v1", kCppFmtSprintf},
};

// The runtime form's print of a Python list: the runtime's vector, one value
// alone or its null (an empty list), each item by the native helper's text,
// on a line of its own, giving the runtime's null.
constexpr std::string_view kCppPyListRuntimePrint = R"cpp(inline std::string py_item_text(const RValue& x, const std::string& kind) {
    if (auto d = std::get_if<double>(&x.v)) return py_item_text(*d, kind);
    if (auto b = std::get_if<bool>(&x.v)) return py_item_text(*b, kind);
    if (auto s = std::get_if<std::string>(&x.v)) return py_repr_text(*s);
    throw std::logic_error("an item of a Python list of unknown kind");
}
inline RValue py_runtime_list_print(const RValue& x, const std::string& kind) {
    std::vector<RValue> items;
    if (auto all = std::get_if<std::vector<RValue>>(&x.v)) items = *all;
    else if (!std::holds_alternative<std::monostate>(x.v)) items.push_back(x);
    std::cout << py_list_text(items, kind) << "\n";
    return RValue();
}
)cpp";

// The runtime form's Arrays.toString of a Java array: the runtime's vector,
// one value alone or its null (an empty array) as a list of items, each by
// the native helper, given back as the runtime's text.
constexpr std::string_view kCppJavaArrayRuntimeText = R"cpp(inline std::string java_item_text(const RValue& x, const std::string& kind) {
    if (auto d = std::get_if<double>(&x.v)) return java_item_text(*d, kind);
    if (auto b = std::get_if<bool>(&x.v)) return java_item_text(*b, kind);
    if (auto s = std::get_if<std::string>(&x.v)) return *s;
    throw std::logic_error("an item of a Java array of unknown kind");
}
inline RValue java_runtime_array_text(const RValue& x, const std::string& kind) {
    std::vector<RValue> items;
    if (auto all = std::get_if<std::vector<RValue>>(&x.v)) items = *all;
    else if (!std::holds_alternative<std::monostate>(x.v)) items.push_back(x);
    return RValue(java_list_text(items, kind));
}
)cpp";

// Forms that share a helper id, such as the three under "helper.native.order", must also share the
// helper text. Source positions count from 1, so index and indexStore subtract 1: position 3 reads
// element 2. Ahead declarations name a std::function first and assignedHeader fills it later, so
// functions can call each other. evenRounding relies on the default rounding mode, where 2.5 gives
// 2 and 3.5 gives 4. In joinedNumbers a vector of one number counts as that number; the negated
// test against 9.2e18 returns NaN and large values unchanged before the cast to long long. Adding
// 0.0 turns -0.0 into 0.0.
constexpr TargetDescriptor kCppTarget = {
    .id = LanguageId::Cpp,
    .block = {";", "{", "}", false},
    .literals = {"RValue(true)", "RValue(false)", "RValue::null()", "RValue(%s)", "RValue((double)%s)", "wrapped"},
    .typedOperations = {"standard", "r_exact", "{", "}", "true", "false"},
    .keywords = {"keyword.throw", "throw", "while", "delimited", "", ""},
    .names = {"__uast_", true},
    .prelude = {&embedded::prelude_cpp, &cppGeneratedPlaceholders, "static int r_print_digits = 0;"},
    .runtime = {false, true, kCppRuntimeNameSets, kCppRuntimeClassSets},
    .run = {"program.cpp", "g++", "g++ -std=c++17 -w program.cpp -o prog && ./prog"},
    .switches = {.temporary = SwitchTemporary::automatic,
                 .textByCharacters = true,
                 .typeTests = SwitchTypeTest::refusedAtPattern},
    .exactIntegers = &exactIntegerCppForm,
    .nativeTypes = {.typedFunctions = true, .expansionsBindNumbersOnly = true},
    .program = {.entryOpen = "int main() {",
                .entryClose = "}",
                .entryReturnsZero = true,
                .goPanicHead = kCppGoPanicHead,
                .goPanicTail = kCppGoPanicTail,
                .nativePrefix = &cppNativePrefix,
                .hybridHead = &cppHybridHead},
    .typedLetExpression = &cppTypedLet,
    .variadicPack = {"std::vector<std::any>{", "std::any{", "}", "}", true},
    .closures = {.nativeLoopClosure = true, .runtimeLoopClosure = true},
    .letNamesEffects = false,
    .letExpression = &cppLet,
    .functions = {.declaredFirst = DeclaredFirst::ahead, .functionType = &cppFunctionType, .textType = "std::string", .truthType = "bool"},
    .runtimeFunctions = {.header = "std::function<RValue(std::vector<RValue>)> $1 = [&](std::vector<RValue> __args)->RValue {",
                         .assignedHeader = "$1 = [&](std::vector<RValue> __args)->RValue {",
                         .binding = "RValue $1 = r_bind(__args, $3, $4);",
                         .nullReturn = "return RValue::null();",
                         .close = "};"},
    .functionLiterals = {.header = "[&]($1) -> double {",
                         .parameter = "$2 $1",
                         .number = "double",
                         .nullReturn = "return 0.0;"},
    .aheadDeclarations = {.runtime = "std::function<RValue(std::vector<RValue>)> $1;",
                          .native = "std::function<$3($2)> $1;",
                          .signature = AheadSignature::typedHeader,
                          .number = "double"},
    .arithmetic = {.flooredModuloFloor = "std::floor",
                   .power = "std::pow($1, $2)",
                   .flooredDivision = "std::floor($1 / $2)",
                   .truncatedRemainder = "std::fmod($1, $2)",
                   .index = "$1[static_cast<size_t>($2 - 1)]",
                   .truncation = "std::trunc($1)"},
    .slices = {.steppedLoop = true, .address = "(&$1)", .dereference = "(*$1)"},
    .formatWriter = &formatWriters::Cpp,
    .formats = {.unsignedZero = "[](double uast_z) { return uast_z < $2 && uast_z > -$2 ? 0.0 : uast_z; }($1)"},
    .statementForms = kCppStatements,
    .runtimeForms = {.declaration = "auto $1 = $2;", .call = "$1({$2})", .dispatch = "r_call($1, $2, {$3})"},
    .goMath = cMathGoForms(kCppGoMath, "std::isnan($1)"),
    .floatText = {.form = kCppFloatText, .pointTail = " + \".0\""},
    .operators = {.boolean = "RValue($1)",
                  .snapshotHelper = kCppSnapshot},
    .ordering = {.sorted = {"uast_sorted($1, false)", "helper.native.order", kCppOrder},
                 .sortedDecreasing = {"uast_sorted($1, true)", "helper.native.order", kCppOrder},
                 .reversed = {"uast_reversed($1)", "helper.native.order", kCppOrder},
                 .upper = {"uast_text_case($1, true)", "helper.native.text_case", kCppCase},
                 .lower = {"uast_text_case($1, false)", "helper.native.text_case", kCppCase}},
    .text = {.helper = kCppPaste,
             .paste = "uast_paste(std::string()$1)",
             .runtimeJoinsTexts = true},
    .vectors = {.sum = "uast_sum_f64($1)",
                .sumHelper = "static double uast_sum_f64(const std::vector<double>& v) { double s=0; for (double x : v) s += x; "
                             "return s; }\n",
                .member = "uast_in($1, $2)",
                .memberHelper = "template <typename T, typename U> static bool uast_in(const T& x, const std::vector<U>& v) { for "
                                "(const auto& y : v) if (y == x) return true; return false; }\n",
                .length = "static_cast<double>($1.size())",
                .elementwise = "[&](){ std::vector<double> out = $1; for (double& v : out) v = v $2 $3; return out; }()",
                .runtimeTestsMembership = true},
    .sequences = {.helper = kCppSequences,
                  .to = "uast_seq_to",
                  .by = "uast_seq_by",
                  .length = "uast_seq_length",
                  .len = "uast_seq_len",
                  .rep = "uast_rep",
                  .singleNumber = "std::vector<double>{$1}",
                  .singleText = "std::vector<std::string>{$1}",
                  .typedElements = true},
    .nativeCalls = {.named = kCppNamedCalls,
                    .printsVectorsAsPythonLists = true,
                    .pasteEach = {.map = "[&] { std::vector<std::string> out; for (const auto& $2 : $1) "
                                         "out.push_back($3); return out; }()",
                                  .collapse = "uast_collapse($2, $1)",
                                  .collapseHelperID = "helper.native.collapse",
                                  .collapseHelper = kCppCollapse}},
    // A vector of string constants holds texts, one of numbers doubles;
    // any other mix stays a vector of runtime values, and so does one
    // combined of vectors.
    .operations = {.math = "$1($2)",
                   .mathNames = kCppMathNames,
                   .evenRounding = "std::nearbyint($1)",
                   .vector = "std::vector<double>{$1}",
                   .emptyVector = "std::vector<RValue>{}",
                   .textVector = "std::vector<std::string>{$1}",
                   .truthVector = "std::vector<bool>{$1}",
                   .mixedVector = "std::vector<RValue>{$1}",
                   .printLine = "uast_print($1)",
                   .printCat = "uast_cat($1)",
                   .indexStore = "($1[int($2) - 1] = $3)",
                   .zeros = "std::vector<double>($1)",
                   .typedNative = TypedNativeForms::whereFormed,
                   .goPrinted = {"go_printed($1)", "helper.go.printed.cpp", kCppGoPrinted},
                   .nativeFunctions = {.style = NativeFunctionStyle::cppLambda,
                                       .givesVectors = true,
                                       .singleParameters = true,
                                       .lambda = "[&]($1) {\n$2}",
                                       .lambdaParameter = "auto $1"}},
    .expressions = kCppExpressions,
    .runtimePrints = {.pythonListPrint = {kCppPyListRuntimePrint, "py_runtime_list_print($1)"},
                      .javaArrayText = {kCppJavaArrayRuntimeText, "java_runtime_array_text($1)"},
                      .joinedNumbers = {.digitsName = "uast_joined_digits",
                                        .floatName = "uast_joined_float",
                                        .singleName = "uast_joined_single",
                                        .open = "static RValue $1(const RValue& v) {\n"
                                                "    const double* p = std::get_if<double>(&v.v);\n"
                                                "    if (auto items = std::get_if<std::vector<RValue>>(&v.v)) {\n"
                                                "        if (items->size() == 1) p = std::get_if<double>(&(*items)[0].v);\n"
                                                "    }\n"
                                                "    if (p == nullptr) return v;\n"
                                                "    const double x = *p;\n",
                                        .whole = "    if (!(std::fabs(x) < 9.2e18)) return v;\n",
                                        .close = "    return RValue(std::string($1));\n"
                                                 "}\n",
                                        .digits = "std::to_string(static_cast<long long>(x))"}},
    .signedZero = {.integerZero = "($1 + 0.0)"},
};
#pragma GCC diagnostic pop

}  // namespace

// The one name here with external linkage, since the tables, helper texts and functions above sit
// in an unnamed namespace. It returns a reference to a constant built at compile time, so callers
// may keep the reference for the whole run, may call this during static initialization, and always
// see the same object.
const TargetDescriptor& CppTarget() { return kCppTarget; }

}  // namespace qm::targets
