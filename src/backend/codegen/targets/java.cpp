// The Java target: statements in braces, runtime values of the Zdr runtime,
// its let-expression a method of an anonymous object.
#include <set>

#include "backend/codegen/assembly/generation_state.h"
#include "backend/codegen/targets/runtime_name_sets.h"
#include "backend/codegen/targets/targets.h"
#include "matrixir/lexer.h"

namespace qm::embedded {
std::string_view prelude_java();
}

namespace qm::targets {
namespace {

constexpr Words kJavaRuntimeNameSets[] = {kRuntimeCommonNames, kRuntimeTextNames};
constexpr std::string_view kJavaRuntimeClasses[] = {"replacement"};
constexpr Words kJavaRuntimeClassSets[] = {kRuntimePredicateClasses, kJavaRuntimeClasses};

// An anonymous object reads only locals never assigned again: the values it
// reads are passed to its method.
std::string javaLet(targetGen& g, const std::vector<valueBinding>& bindings, std::string_view result) {
  const std::vector<std::string> names = letCapturedNames(g, bindings, result, true, true);
  std::string out = "(new Object(){ Object eval(" + joinedNames(names, "Object ") + "){ ";
  out += letBindingText(bindings, "Object ", " = ", "; ");
  return out + "return " + std::string(result) + "; } }).eval(" + joinedNames(names, "") + ")";
}

constexpr std::string_view kJavaGoPanicHead[] = {"try {"};
constexpr std::string_view kJavaGoPanicTail[] = {
    "} catch (RuntimeException zdoPanic) {",
    "    System.out.flush();",
    "    String zdoMessage = String.valueOf(zdoPanic.getMessage());",
    "    if (zdoMessage.contains(\"by zero\")) zdoMessage = \"integer divide by zero\";",
    "    System.err.println(\"panic: runtime error: \" + zdoMessage);",
    "    System.exit(2);",
    "}"};

// An inlined call's typed expansion: an anonymous object's method. Numeric
// lets whose values read no name bound before them are its parameters,
// their values its arguments: the object then reads no local of the method
// around it, which java refuses when the method assigns that local again.
// Otherwise it takes the values it reads that are neither bound here nor
// generated (those are effectively final) as parameters, like the
// generation's own form.
Result<std::string> javaTypedLet(targetGen& g, const std::vector<valueBinding>& lets, std::string_view result,
                                 bool numeric) {
  const std::vector<std::string> names = expansionCapturedNames(g, lets, result, true);
  bool independent = numeric;
  std::set<std::string> earlier;
  for (const valueBinding& v : lets) {
    independent = independent && !v.Name.empty();
    for (const matrixir::Lexeme& lexeme : matrixir::Tokenize(g.target, v.Value)) {
      independent = independent && !(lexeme.Class == matrixir::TokenIdentifier && earlier.contains(lexeme.Text));
    }
    earlier.insert(v.Name);
  }
  if (independent) {
    std::vector<std::string> parameters, arguments;
    for (const valueBinding& v : lets) {
      parameters.push_back(v.Name);
      arguments.push_back(v.Value);
    }
    for (const std::string& name : expansionCapturedNames(g, {}, result, true)) {
      if (earlier.contains(name)) continue;
      parameters.push_back(name);
      arguments.push_back(name);
    }
    return "(new Object(){ double eval(" + joinEach(parameters, "double ", "") + "){ return " + std::string(result) +
           "; } }).eval(" + joinEach(arguments, "", "") + ")";
  }
  std::string out = "(new Object(){ double eval(" + joinEach(names, "double ", "") + "){ ";
  for (const valueBinding& v : lets) {
    out += v.Name.empty() ? v.Value + "; " : (numeric ? "double " : "var ") + v.Name + " = " + v.Value + "; ";
  }
  return out + "return " + std::string(result) + "; } }).eval(" + joinEach(names, "", "") + ")";
}

// A field the descriptor leaves out takes its default.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
constexpr TargetDescriptor kJavaTarget = {
    .id = LanguageId::Java,
    .block = {";", "{", "}", false},
    .literals = {"true", "false", "Zdr.RValue.NULL", "%s", "new Zdr.RValue((double)%s)", "wrapped"},
    .typedOperations = {"standard", "RExact.apply", "new Object[]{", "}", "true", "false"},
    .keywords = {"keyword.throw", "throw", "while", "delimited", "", ""},
    .names = {"__uast_", true},
    .prelude = {&embedded::prelude_java, nullptr, "static int printDigits = 0;"},
    .runtime = {false, true, kJavaRuntimeNameSets, kJavaRuntimeClassSets},
    .run = {"Main.java", "javac", "javac -nowarn Main.java && java -cp . Main"},
    .switches = {.temporary = SwitchTemporary::declared, .exit = SwitchExit::labelledBlock},
    .program = {.entryOpen = "public class Main { public static void main(String[] args) {",
                .entryClose = "} }",
                .goPanicHead = kJavaGoPanicHead,
                .goPanicTail = kJavaGoPanicTail,
                .nativeHead = "import java.util.Arrays;\n\n"},
    .typedLetExpression = &javaTypedLet,
    .variadicPack = {"new Object[]{", "(Object)(", ")", "}"},
    .letNamesEffects = false,
    .letExpression = &javaLet,
};
#pragma GCC diagnostic pop

}  // namespace

const TargetDescriptor& JavaTarget() { return kJavaTarget; }

}  // namespace qm::targets
