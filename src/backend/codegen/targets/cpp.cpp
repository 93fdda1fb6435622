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
std::string_view prelude_cpp();
}

namespace qm::targets {
namespace {

constexpr Words kCppRuntimeNameSets[] = {kRuntimeCommonNames, kRuntimeTextNames};
constexpr std::string_view kCppRuntimeClasses[] = {"combine", "matrix", "logical-reduction", "datetime", "replacement"};
constexpr Words kCppRuntimeClassSets[] = {kRuntimePredicateClasses, kCppRuntimeClasses};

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

bool cppCats(std::string_view body) { return body.find("uast_cat(") != std::string_view::npos; }

// The head of a native C++ text: the standard headers and the print
// templates (and cat's where the text calls it).
std::string cppNativePrefix(std::string_view body, const std::vector<std::string>&) {
  std::string out;
  for (const char* header : {"iostream", "functional", "vector", "any", "sstream", "string", "iomanip", "cctype",
                             "typeinfo", "cmath", "stdexcept", "cstdint", "cstdio"}) {
    out += "#include <";
    out += header;
    out += ">\n";
  }
  out += "\n";
  out += kCppPrintTemplates;
  if (cppCats(body)) out += kCppCatTemplate;
  return out;
}

// The native statements of a hybrid C++ text print through the print
// templates of native output, which the prelude does not hold.
std::string cppHybridHead(std::string_view body) {
  if (body.find("uast_print(") == std::string_view::npos && !cppCats(body)) return "";
  std::string head(kCppPrintTemplates);
  if (cppCats(body)) head += kCppCatTemplate;
  return head;
}

constexpr std::string_view kCppGoPanicHead[] = {"try {"};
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
  std::string out = "[&]() -> double { ";
  for (const valueBinding& v : lets) {
    out += v.Name.empty() ? v.Value + "; " : (numeric ? "double " : "auto ") + v.Name + " = " + v.Value + "; ";
  }
  return out + "return " + std::string(result) + "; }()";
}

// A parameter holding a function of numbers.
std::string cppFunctionType(std::size_t arity) {
  return "std::function<double(" + Join(std::vector<std::string>(arity, "double"), ", ") + ")>";
}

// A field the descriptor leaves out takes its default.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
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
    .arithmetic = {.flooredModuloFloor = "std::floor",
                   .power = "std::pow($1, $2)",
                   .flooredDivision = "std::floor($1 / $2)",
                   .truncatedRemainder = "std::fmod($1, $2)",
                   .index = "$1[static_cast<size_t>($2 - 1)]",
                   .truncation = "std::trunc($1)"},
    .formatWriter = &formatWriters::Cpp,
    .runtimeForms = {.declaration = "auto $1 = $2;", .call = "$1({$2})", .dispatch = "r_call($1, $2, {$3})"},
};
#pragma GCC diagnostic pop

}  // namespace

const TargetDescriptor& CppTarget() { return kCppTarget; }

}  // namespace qm::targets
