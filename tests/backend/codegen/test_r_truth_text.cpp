// An R program's truth values printed, written to the standard output by cat
// or joined into a text by paste in the native forms: R's TRUE and FALSE on
// every target, where a Python program keeps True and False and a Go program
// true and false. A print of a whole vector of truth values is left to the
// runtime form.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backend/codegen/native/expression_emission.h"
#include "backend/codegen/printed/r_truth_text.h"
#include "emission_graph.h"

namespace qm {
namespace {

using testgen::EmissionGraph;

enum class Value { truthConstant, comparison, number, text, truthVector };

// The native text of `function`(value) in a program of `source`.
std::string Emit(const std::string& source, const std::string& target, const std::string& function, Value value) {
  EmissionGraph e;
  e.doc().Origin.SourceLanguage = source;
  int64_t argument = 0;
  switch (value) {
    case Value::truthConstant: argument = e.Lit("boolean", source == "python" ? "True" : "TRUE"); break;
    case Value::comparison: argument = e.Bin(">", e.Num("3"), e.Num("2")); break;
    case Value::number: argument = e.Num("3"); break;
    case Value::text: argument = e.Str("ok"); break;
    case Value::truthVector:
      argument = e.Call("c", {e.Lit("boolean", "TRUE"), e.Lit("boolean", "FALSE")});
      break;
  }
  std::vector<int64_t> args{argument};
  if (function == "paste") args.insert(args.begin(), e.Str("ok"));
  const int64_t call = e.Call(function, args);
  targetGen g;
  g.target = target;
  g.nativeDirect = true;
  Result<std::string> text = uastExpression(g, e.graph(), call);
  return text.ok() ? *text : "ERROR: " + text.error().Text();
}

TEST(RTruthText, PrintedTruthValuesFollowTheSource) {
  struct Row {
    std::string source, target, function;
    Value value;
    std::string want;  // the text, or the start of the refusal
  };
  const std::vector<Row> rows = {
      {"r", "python", "print", Value::truthConstant, R"(print(("TRUE" if True else "FALSE")))"},
      {"r", "python", "print", Value::comparison, R"(print(("TRUE" if (3 > 2) else "FALSE")))"},
      {"r", "cpp", "print", Value::truthConstant, R"(uast_print(std::string((true) ? "TRUE" : "FALSE")))"},
      {"r", "rust", "print", Value::comparison,
       R"(println!("{}", format!("{}", if (3.0 > 2.0) { "TRUE" } else { "FALSE" }));)"},
      {"r", "go", "print", Value::truthConstant, "fmt.Println(uastRTruth(true))"},
      {"r", "java", "print", Value::truthConstant, R"(System.out.println(((true) ? "TRUE" : "FALSE")))"},
      {"r", "csharp", "print", Value::truthConstant, R"(Console.WriteLine(((true) ? "TRUE" : "FALSE")))"},
      {"r", "kotlin", "print", Value::truthConstant, R"(println((if (true) "TRUE" else "FALSE")))"},
      {"r", "nim", "print", Value::truthConstant, R"(echo (if true: "TRUE" else: "FALSE"))"},
      // cat and paste write the same words.
      {"r", "rust", "paste", Value::truthConstant,
       R"(format!("{}{}{}", "ok".to_string(), " ", format!("{}", if true { "TRUE" } else { "FALSE" })))"},
      {"r", "java", "cat", Value::comparison, R"(System.out.print(UastText.paste(" ", (((3.0 > 2.0)) ? "TRUE" : "FALSE"))))"},
      // Values of other kinds are untouched.
      {"r", "python", "print", Value::text, R"(print("ok"))"},
      {"r", "java", "print", Value::number, "System.out.println(UastRDigits.text((double)(3.0)))"},
      // The other sources keep their own words: Python's True where the
      // target's print writes true.
      {"python", "python", "print", Value::truthConstant, "print(True)"},
      {"python", "java", "print", Value::truthConstant, R"(System.out.println(((true) ? "True" : "False")))"},
      {"python", "cpp", "print", Value::truthConstant, R"(uast_print(std::string((true) ? "True" : "False")))"},
      {"python", "csharp", "print", Value::truthConstant, "Console.WriteLine(true)"},
      {"go", "java", "print", Value::comparison, "System.out.println((3.0 > 2.0))"},
      // A whole vector is written in the target's own words: left to the
      // runtime form, whose print writes R's.
      {"r", "python", "print", Value::truthVector,
       "ERROR: DIRECT_NATIVE_UNAVAILABLE: target python writes a vector of truth values"},
      {"r", "kotlin", "cat", Value::truthVector,
       "ERROR: DIRECT_NATIVE_UNAVAILABLE: target kotlin writes a vector of truth values"},
  };
  for (const Row& r : rows) {
    std::string got = Emit(r.source, r.target, r.function, r.value);
    if (r.want.starts_with("ERROR: ")) got = got.substr(0, r.want.size());
    EXPECT_EQ(got, r.want) << r.source << " -> " << r.target << " " << r.function;
  }
}

TEST(RTruthText, NoWordsForRAndC) {
  for (const char* target : {"r", "c"}) {
    targetGen g;
    g.target = target;
    EXPECT_EQ(rTruthText(g, "x"), "") << target;
  }
}

}  // namespace
}  // namespace qm
