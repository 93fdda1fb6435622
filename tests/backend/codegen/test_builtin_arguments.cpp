// Named arguments of R's built-in calls: where each argument goes as R binds
// it, what the call forms of the targets are given, which settings are
// refused; and Rust's print of a value whose kind is not known, compiled and
// run where rustc is installed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "backend/codegen/analysis/builtin_arguments.h"
#include "backend/codegen/native/expression_emission.h"
#include "emission_graph.h"
#include "prelude_run.h"

namespace qm {
namespace {

using testgen::EmissionGraph;

// A plan as text: the values in order ("0" the first given argument, "=1"
// R's default 1), then the settings ("na.rm@2").
std::string PlanText(const Result<builtinArgumentPlan>& plan) {
  if (!plan.ok()) return "ERROR: " + plan.error().Text();
  std::string out;
  for (const placedValue& v : plan->values) {
    if (!out.empty()) out += " ";
    out += v.given ? std::to_string(*v.given) : "=" + v.fallback;
  }
  for (const givenSetting& s : plan->settings) out += " " + s.parameter + "@" + std::to_string(s.given);
  return out;
}

TEST(BuiltinArguments, PlacedAsRBindsThem) {
  struct Row {
    std::string function;
    std::vector<givenArgument> given;  // name empty: by position
    std::string want;
  };
  const givenArgument pos{};
  auto named = [](const std::string& n) { return givenArgument{n, false}; };
  const std::vector<Row> rows = {
      {"round", {pos, pos}, "0 1"},
      {"round", {pos, named("digits")}, "0 1"},
      {"round", {named("digits"), pos}, "1 0"},
      {"round", {named("digits"), named("x")}, "1 0"},
      {"round", {pos}, "0"},
      // A value parameter left out before a given one takes R's default;
      // left out after the last one given, it is not passed at all.
      {"seq", {named("to"), named("by")}, "=1 0 1"},
      {"seq", {pos, pos, named("by")}, "0 1 2"},
      {"seq", {named("by"), pos, pos}, "1 2 0"},
      {"seq", {pos, pos, named("length.out")}, "0 1 length.out@2"},
      {"rep", {pos, named("times")}, "0 1"},
      {"rep", {pos, named("each")}, "0 each@1"},
      {"rep", {named("each"), named("x")}, "1 each@0"},
      // "..." takes every argument by position; the parameters after it
      // by name only.
      {"sum", {pos, pos, pos}, "0 1 2"},
      {"max", {pos, named("na.rm"), pos}, "0 2 na.rm@1"},
      {"mean", {pos, named("na.rm")}, "0 na.rm@1"},
      {"mean", {pos, pos}, "0 trim@1"},
      {"print", {pos, named("digits")}, "0 digits@1"},
      {"print", {pos, pos}, "0 digits@1"},
      {"cat", {pos, pos, named("sep")}, "0 1 sep@2"},
      {"log", {named("base"), pos}, "1 0"},
      // Refused.
      {"round", {pos, named("digit")}, "ERROR: round has no parameter digit"},
      {"round", {named("x"), named("x")}, "ERROR: round is given x twice"},
      {"round", {pos, pos, pos}, "ERROR: round is given more arguments than it takes (2)"},
      {"round", {pos, {"", true}}, "ERROR: round leaves argument 2 empty"},
      {"sum", {pos, named("x")}, "ERROR: sum has no parameter x"},
      {"seq", {pos, named("by")}, "0 =1 1"},
      {"log", {named("base")}, "ERROR: log leaves out x, which has no default here, before an argument given"},
  };
  for (const Row& r : rows) {
    const std::vector<builtinParameter>* parameters = builtinParameters(r.function);
    ASSERT_NE(parameters, nullptr) << r.function;
    std::string label = r.function + "(";
    for (const givenArgument& a : r.given) label += (a.missing ? "<empty>" : a.name.empty() ? "_" : a.name) + ",";
    EXPECT_EQ(PlanText(planBuiltinArguments(r.function, *parameters, r.given)), r.want) << label << ")";
  }
}

TEST(BuiltinArguments, OnlyTheListedFunctionsHaveParameters) {
  EXPECT_EQ(builtinParameters("paste"), nullptr);
  EXPECT_EQ(builtinParameters("sort"), nullptr);
  EXPECT_EQ(builtinParameters("no_such_builtin"), nullptr);
  const std::vector<builtinParameter>* seq = builtinParameters("seq");
  ASSERT_NE(seq, nullptr);
  ASSERT_GE(seq->size(), 4u);
  EXPECT_EQ((*seq)[0].name, "from");
  EXPECT_EQ((*seq)[3].name, "length.out");
  EXPECT_TRUE((*seq)[3].setting);
  const std::vector<builtinParameter>* cat = builtinParameters("cat");
  ASSERT_NE(cat, nullptr);
  ASSERT_EQ(cat->size(), 2u);
  EXPECT_EQ((*cat)[1].fallback, std::optional<std::string>("\" \""));
}

// The call `function(args)` of an R program written on `target`, each
// argument a named or positional constant or name.
struct Arg {
  std::string name;   // empty: by position
  std::string kind;   // "id", "number", "boolean", "string"
  std::string text;
};

std::string EmitCall(const std::string& target, bool native, const std::string& function,
                     const std::vector<Arg>& args, const std::string& source = "r") {
  EmissionGraph e;
  e.doc().Origin.SourceLanguage = source;
  const int64_t call = e.Node("call");
  const int64_t callee = e.Id(function);
  e.Child(call, "callee", callee);
  e.Rel(call, "call.calls", callee);
  for (const Arg& a : args) {
    const int64_t value = a.kind == "id" ? e.Id(a.text) : a.kind == "string" ? e.Str(a.text) : e.Lit(a.kind, a.text);
    e.Child(call, "argument", value, std::nullopt, a.name);
  }
  targetGen g;
  g.target = target;
  g.nativeDirect = native;
  Result<std::string> text = uastExpression(g, e.graph(), call);
  return text.ok() ? *text : "ERROR: " + text.error().Text();
}

TEST(BuiltinArguments, CallFormsTakeThePlacedArguments) {
  struct Row {
    std::string target;
    bool native;
    std::string function;
    std::vector<Arg> args;
    std::string want;  // the text, or the start of the refusal
  };
  const Arg x{"", "id", "x"};
  const std::vector<Row> rows = {
      {"go", false, "round", {{"digits", "number", "2"}, {"x", "id", "x"}},
       R"(rCall("numeric-unary", "round", []any{x, float64(2)}))"},
      {"python", false, "rep", {x, {"times", "number", "3"}}, R"(r_call("language", "rep", [x, 3]))"},
      // No runtime knows seq: its runtime form is refused once placed.
      {"python", false, "seq", {{"to", "number", "10"}, {"by", "number", "3"}},
       "ERROR: target python runtime has no function seq"},
      // A setting given R's default is dropped.
      {"python", true, "sum", {x, {"na.rm", "boolean", "FALSE"}}, "sum(x)"},
      {"go", false, "sum", {x, {"na.rm", "boolean", "F"}}, R"(rCall("reduction", "sum", []any{x}))"},
      {"go", false, "cat", {x, {"sep", "string", " "}}, R"(rCall("runtime", "cat", []any{x}))"},
      {"go", false, "mean", {x, {"trim", "number", "0.0"}}, R"(rCall("reduction", "mean", []any{x}))"},
      // Any other value has no form: refused, in the native form so that
      // the runtime form is tried.
      {"go", false, "sum", {x, {"na.rm", "boolean", "TRUE"}},
       "ERROR: target go runtime: sum with na.rm = TRUE has no form here"},
      {"python", true, "max", {x, {"", "id", "y"}, {"na.rm", "boolean", "TRUE"}},
       "ERROR: DIRECT_NATIVE_UNAVAILABLE: max with na.rm = TRUE has no form here"},
      {"java", false, "rep", {x, {"each", "number", "2"}},
       "ERROR: target java runtime: rep with each = 2 has no form here"},
      {"rust", true, "print", {x, {"digits", "number", "3"}},
       "ERROR: DIRECT_NATIVE_UNAVAILABLE: print with digits = 3 has no form here"},
      {"go", false, "print", {x, {"", "number", "3"}},
       "ERROR: target go runtime: print with digits = 3 has no form here"},
      {"go", false, "cat", {x, {"sep", "string", ""}},
       "ERROR: target go runtime: cat with sep = \"\" has no form here"},
      {"go", false, "seq", {x, {"length.out", "number", "5"}},
       "ERROR: target go runtime: seq with length.out = 5 has no form here"},
      {"go", false, "sum", {x, {"na.rm", "id", "flag"}},
       "ERROR: target go runtime: sum with na.rm = flag has no form here"},
      {"go", false, "round", {x, {"digitz", "number", "2"}}, "ERROR: target go runtime: round has no parameter digitz"},
      // R's format of one number: nsmall placed after x, the settings
      // refused but at R's defaults, and no other value than a number.
      {"go", true, "format", {{"nsmall", "number", "2"}, {"x", "number", "2.5"}},
       "uastRFormat(float64(2.5), int(2.0))"},
      {"python", true, "format", {{"", "number", "2.5"}, {"trim", "boolean", "FALSE"}}, "uast_r_format(2.5, 0)"},
      {"python", true, "format", {{"", "number", "2.5"}, {"trim", "boolean", "TRUE"}},
       "ERROR: DIRECT_NATIVE_UNAVAILABLE: format with trim = TRUE has no form here"},
      {"python", true, "format", {{"", "string", "a"}, {"nsmall", "number", "2"}},
       "ERROR: DIRECT_NATIVE_UNAVAILABLE: target python formats a single number only (format)"},
      {"zig", true, "format", {{"", "number", "2.5"}}, "ERROR: DIRECT_NATIVE_UNAVAILABLE: target zig has no form of R's format"},
  };
  for (const Row& r : rows) {
    std::string got = EmitCall(r.target, r.native, r.function, r.args);
    if (r.want.starts_with("ERROR: ")) got = got.substr(0, r.want.size());
    EXPECT_EQ(got, r.want) << r.function << " on " << r.target << (r.native ? " native" : " runtime");
  }
  // The table is R's: Python's round names its digits ndigits, which is
  // no unknown name of R's round.
  EXPECT_EQ(EmitCall("go", false, "round", {x, {"ndigits", "number", "2"}}, "python"),
            R"(rCall("numeric-unary", "round", []any{x, float64(2)}))");
}

// A Python program's keywords are Python's: each is read as the R
// parameter it names before the arguments are placed; R's own names, a
// keyword Python's built-in takes that has no R counterpart, and a keyword
// given twice are refused. Python's print keeps its own keywords.
TEST(BuiltinArguments, PythonKeywordsAreReadAsTheirRParameters) {
  EXPECT_EQ(pythonBuiltinParameter("round", "ndigits"), std::optional<std::string>("digits"));
  EXPECT_EQ(pythonBuiltinParameter("round", "number"), std::optional<std::string>("x"));
  EXPECT_EQ(pythonBuiltinParameter("round", "digits"), std::nullopt);
  EXPECT_EQ(pythonBuiltinParameter("max", "key"), std::nullopt);

  struct Row {
    std::string target;
    bool native;
    std::string function;
    std::vector<Arg> args;
    std::string want;  // the text, or the start of the refusal
  };
  const Arg x{"", "id", "x"};
  const std::vector<Row> rows = {
      {"go", false, "round", {{"ndigits", "number", "1"}, {"number", "id", "x"}},
       R"(rCall("numeric-unary", "round", []any{x, float64(1)}))"},
      {"python", false, "round", {{"ndigits", "number", "1"}, {"number", "id", "x"}},
       R"(r_call("numeric-unary", "round", [x, 1]))"},
      {"go", false, "round", {{"number", "id", "x"}}, R"(rCall("numeric-unary", "round", []any{x}))"},
      {"go", false, "round", {x, {"digits", "number", "2"}}, "ERROR: target go runtime: round has no keyword digits"},
      {"go", false, "round", {{"x", "id", "x"}}, "ERROR: target go runtime: round has no keyword x"},
      {"go", true, "max", {x, {"key", "id", "f"}}, "ERROR: DIRECT_NATIVE_UNAVAILABLE: max has no keyword key"},
      {"java", false, "max", {x, {"default", "number", "0"}},
       "ERROR: target java runtime: max has no keyword default"},
      {"go", false, "sum", {x, {"start", "number", "10"}}, "ERROR: target go runtime: sum has no keyword start"},
      {"go", false, "round", {{"ndigits", "number", "1"}, {"ndigits", "number", "2"}, {"number", "id", "x"}},
       "ERROR: target go runtime: round is given ndigits twice"},
      {"go", false, "round", {{"", "number", "2.5"}, {"number", "id", "x"}},
       "ERROR: target go runtime: round is given number twice"},
  };
  for (const Row& r : rows) {
    std::string got = EmitCall(r.target, r.native, r.function, r.args, "python");
    if (r.want.starts_with("ERROR: ")) got = got.substr(0, r.want.size());
    EXPECT_EQ(got, r.want) << r.function << " on " << r.target << (r.native ? " native" : " runtime");
  }
  for (const char* target : {"go", "java", "python"}) {
    const std::string printed = EmitCall(target, false, "print", {x, {"sep", "string", "-"}}, "python");
    EXPECT_EQ(printed.find("ERROR"), std::string::npos) << target << ": " << printed;
  }
}

// Rust's helper writing a printed value of unknown kind, compiled with a
// program printing texts (owned, borrowed, with characters Debug escapes)
// and other values. The graph names no source language, so the value is
// written by that helper alone (a source's own number form is not asked).
TEST(BuiltinArguments, RustShownWritesTextsWithoutQuotes) {
  const std::string rustc = testutil::FindTool("rustc");
  EmissionGraph e;
  const int64_t call = e.Call("print", {e.Id("w")});
  targetGen g;
  g.target = "rust";
  g.nativeDirect = true;
  Result<std::string> text = uastExpression(g, e.graph(), call);
  ASSERT_TRUE(text.ok()) << text.error().Text();
  EXPECT_EQ(*text, "println!(\"{}\", format!(\"{}\", uast_shown(&(w.clone()))));");
  ASSERT_EQ(g.helperTexts().size(), 1u);
  const std::string helper = g.helperTexts()[0];
  if (rustc.empty()) GTEST_SKIP() << "rustc is not installed";
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("qm_shown_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "m.rs") << helper << R"(
fn main() {
    let owned = "plain".to_string();
    let borrowed: &str = &owned;
    let w = "a \"quoted\" back\\slash\ttab\nline".to_string();
    println!("{}", uast_shown(&owned));
    println!("{}", uast_shown(&borrowed));
    println!("{}", uast_shown(&(&owned)));
    println!("{}", uast_shown(&w));
    println!("{}", uast_shown(&"caf\u{e9} \u{1b}"));
    println!("{}", uast_shown(&2.0f64));
    println!("{}", uast_shown(&0.5f64));
    println!("{}", uast_shown(&true));
    println!("{}", uast_shown(&vec![1.0f64, 2.5]));
}
)";
  ProcessOutcome built = testutil::RunIn(dir, rustc, {"-A", "warnings", "m.rs", "-o", "m"});
  ASSERT_TRUE(built.success()) << built.output;
  ProcessOutcome run = testutil::RunIn(dir, (dir / "m").string(), {});
  ASSERT_TRUE(run.success()) << run.output;
  EXPECT_EQ(run.output,
            "plain\nplain\nplain\na \"quoted\" back\\slash\ttab\nline\ncaf\u00e9 \x1b\n2.0\n0.5\ntrue\n[1.0, 2.5]\n");
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace qm
