// R's seq, seq_len, seq_along and rep: the elements R gives over constants
// (C's fixed arrays), and the native call forms each target writes, with
// the settings R binds by name read where they stand.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "backend/codegen/native/expression_emission.h"
#include "backend/codegen/native/native_sequences.h"
#include "backend/codegen/analysis/native_value_kinds.h"
#include "emission_graph.h"

namespace qm {
namespace {

using testgen::EmissionGraph;

std::string Elements(const Result<std::vector<double>>& values) {
  if (!values.ok()) return "ERROR: " + values.error().Text();
  std::string out;
  for (double v : *values) {
    if (!out.empty()) out += " ";
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.15g", v);
    out += buffer;
  }
  return out;
}

TEST(NativeSequences, ConstantsGiveRsElements) {
  struct Row {
    double from, to;
    std::optional<double> by, length;
    std::string want;  // R's elements, or the start of its refusal
  };
  const std::vector<Row> rows = {
      {1, 10, 2, std::nullopt, "1 3 5 7 9"},
      {10, 1, -3, std::nullopt, "10 7 4 1"},
      // Without by: steps of one either way, from a fraction too.
      {2, 5, std::nullopt, std::nullopt, "2 3 4 5"},
      {5, 2, std::nullopt, std::nullopt, "5 4 3 2"},
      {1.5, 4, std::nullopt, std::nullopt, "1.5 2.5 3.5"},
      // The last step lands on `to` though 0.1 has no exact double.
      {0, 0.3, 0.1, std::nullopt, "0 0.1 0.2 0.3"},
      {1, 2, 0.3, std::nullopt, "1 1.3 1.6 1.9"},
      {3, 3, 0, std::nullopt, "3"},
      {1, 5, -1, std::nullopt, "ERROR: wrong sign in 'by' argument"},
      {1, 5, 0, std::nullopt, "ERROR: wrong sign in 'by' argument"},
      // length.out: the first `from`, the last `to`, a fraction rounded up.
      {0, 1, std::nullopt, 5, "0 0.25 0.5 0.75 1"},
      {1, 6, std::nullopt, 4, "1 2.66666666666667 4.33333333333333 6"},
      {2, 7, std::nullopt, 1, "2"},
      {2, 7, std::nullopt, 2.5, "2 4.5 7"},
      {2, 7, std::nullopt, 0, ""},
      {2, 7, std::nullopt, -1, "ERROR: 'length.out' must be a non-negative number"},
  };
  for (const Row& r : rows) {
    std::string got = Elements(constantSequence(r.from, r.to, r.by, r.length));
    if (r.want.starts_with("ERROR: ")) got = got.substr(0, r.want.size());
    EXPECT_EQ(got, r.want) << r.from << " to " << r.to;
  }
}

TEST(NativeSequences, RepetitionsGiveRsElements) {
  struct Row {
    std::vector<double> x;
    double times, each;
    std::optional<double> length;
    std::string want;
  };
  const std::vector<Row> rows = {
      {{1, 2}, 2, 1, std::nullopt, "1 2 1 2"},
      {{1, 2}, 1, 2, std::nullopt, "1 1 2 2"},
      {{1, 2}, 2, 2, std::nullopt, "1 1 2 2 1 1 2 2"},
      {{7}, 3, 1, std::nullopt, "7 7 7"},
      {{1, 2, 3}, 1, 1, 5, "1 2 3 1 2"},
      {{1, 2, 3}, 1, 2, 4, "1 1 2 2"},
      // length.out decides the count whatever times says.
      {{1, 2}, 4, 1, 3, "1 2 1"},
      {{1, 2}, 0, 1, std::nullopt, ""},
      {{}, 3, 1, 4, ""},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(Elements(constantRepetition(r.x, r.times, r.each, r.length)), r.want);
  }
}

// An argument of the call: by position (name empty) or by name, a number
// constant, a name, or c() of number constants.
struct Arg {
  std::string name;
  std::string kind;  // "number", "id", "vector"
  std::string text;  // for "vector" blank-separated numbers
};

struct Emitted {
  std::string text;
  std::string helpers;
  bool vector = false;
  nativeKind element = nativeKind::unknown;
};

Emitted EmitCall(const std::string& target, bool native, const std::string& function, const std::vector<Arg>& args) {
  EmissionGraph e;
  e.doc().Origin.SourceLanguage = "r";
  const int64_t call = e.Node("call");
  const int64_t callee = e.Id(function);
  e.Child(call, "callee", callee);
  e.Rel(call, "call.calls", callee);
  for (const Arg& a : args) {
    int64_t value = 0;
    if (a.kind == "id") {
      value = e.Id(a.text);
    } else if (a.kind == "vector") {
      std::vector<int64_t> items;
      std::string rest = a.text;
      for (std::size_t at = rest.find(' '); !rest.empty(); at = rest.find(' ')) {
        items.push_back(e.Num(rest.substr(0, at)));
        rest = at == std::string::npos ? "" : rest.substr(at + 1);
      }
      value = e.Call("c", items);
    } else if (a.text.starts_with("-")) {
      value = e.Unary("-", e.Num(a.text.substr(1)));
    } else {
      value = e.Num(a.text);
    }
    e.Child(call, "argument", value, std::nullopt, a.name);
  }
  targetGen g;
  g.target = target;
  g.nativeDirect = native;
  Emitted out;
  Result<std::string> text = uastExpression(g, e.graph(), call);
  out.text = text.ok() ? *text : "ERROR: " + text.error().Text();
  for (const std::string& h : g.helperTexts()) out.helpers += h;
  out.vector = uastVectorValued(g, e.graph(), call);
  out.element = nativeElementKind(g, e.graph(), call);
  return out;
}

TEST(NativeSequences, CallsTakeTheirSettingsWhereRBindsThem) {
  struct Row {
    std::string target;
    std::string function;
    std::vector<Arg> args;
    std::string want;  // the text, or the start of the refusal
  };
  const Arg n{"", "id", "n"};
  const Arg v{"", "id", "v"};
  const std::vector<Row> rows = {
      {"python", "seq", {{"", "number", "1"}, {"", "number", "10"}, {"by", "number", "2"}},
       "uast_seq_by(1, 10, 2)"},
      // by given by name before from and to: still the step.
      {"go", "seq", {{"by", "number", "2"}, {"", "number", "1"}, {"", "number", "9"}}, "uastSeqBy(1.0, 9.0, 2.0)"},
      {"go", "seq", {{"", "number", "1"}, {"", "number", "9"}, {"", "number", "2"}}, "uastSeqBy(1.0, 9.0, 2.0)"},
      {"java", "seq", {{"to", "number", "0"}, {"from", "number", "1"}, {"length.out", "number", "3"}},
       "UastSeq.length(1.0, 0.0, 3.0)"},
      {"kotlin", "seq", {{"", "number", "2"}, {"", "number", "5"}}, "uastSeqTo((2.0).toDouble(), (5.0).toDouble())"},
      // seq(n) is 1:n; seq(v) of a vector 1 to its length.
      {"rust", "seq", {n}, "uast_seq_to(((1) as f64), ((n.clone()) as f64))"},
      {"nim", "seq_len", {{"", "number", "4"}}, "uastSeqLen(float(4.0))"},
      {"csharp", "rep", {{"", "vector", "1 2"}, {"each", "number", "2"}},
       "UastRep(new object[]{1.0, 2.0}, System.Convert.ToDouble(1), System.Convert.ToDouble(2.0), "
       "System.Convert.ToDouble(-1))"},
      // A single value repeated is a vector of one element first.
      {"cpp", "rep", {{"", "number", "7"}, {"", "number", "3"}}, "uast_rep(std::vector<double>{7.0}, 3.0, 1, -1)"},
      {"python", "rep", {{"", "vector", "1 2 3"}, {"length.out", "number", "5"}},
       "uast_rep([1, 2, 3], 1, 1, 5)"},
      // C: a fixed array of constants only.
      {"c", "seq", {{"", "number", "10"}, {"", "number", "1"}, {"by", "number", "-3"}}, "(double[]){10, 7, 4, 1}"},
      {"c", "rep", {{"", "vector", "1 2"}, {"times", "number", "2"}, {"each", "number", "2"}},
       "(double[]){1, 1, 2, 2, 1, 1, 2, 2}"},
      {"c", "seq_along", {{"", "vector", "4 5 6"}}, "(double[]){1, 2, 3}"},
      {"c", "seq_len", {n}, "ERROR: DIRECT_NATIVE_UNAVAILABLE: target c has no native form of seq_len of other"},
      {"c", "seq", {{"", "number", "1"}, {"", "number", "5"}, {"by", "number", "-1"}},
       "ERROR: DIRECT_NATIVE_UNAVAILABLE: target c has no native form of seq over these constants (wrong sign"},
      // Forms without a native one.
      {"go", "rep", {v, {"times", "vector", "1 2"}},
       "ERROR: DIRECT_NATIVE_UNAVAILABLE: target go has no native form of rep with a vector times"},
      {"go", "seq", {{"", "number", "1"}, {"by", "number", "2"}},
       "ERROR: DIRECT_NATIVE_UNAVAILABLE: target go has no native form of seq without both from and to"},
      {"python", "seq", {{"", "number", "1"}, {"", "number", "2"}, {"by", "number", "1"}, {"length.out", "number", "2"}},
       "ERROR: DIRECT_NATIVE_UNAVAILABLE: target python has no native form of seq with both by and length.out"},
      {"zig", "seq_len", {n}, "ERROR: DIRECT_NATIVE_UNAVAILABLE: target zig has no native form of seq_len"},
      {"python", "seq", {n, {"lenght.out", "number", "2"}}, "ERROR: DIRECT_NATIVE_UNAVAILABLE: seq has no parameter"},
  };
  for (const Row& r : rows) {
    const Emitted got = EmitCall(r.target, true, r.function, r.args);
    const std::string text = r.want.starts_with("ERROR: ") ? got.text.substr(0, r.want.size()) : got.text;
    EXPECT_EQ(text, r.want) << r.function << " on " << r.target;
    // Every form is a vector of numbers for the code around it.
    EXPECT_TRUE(got.vector) << r.function;
    if (r.function != "rep" || r.args[0].kind != "id") EXPECT_EQ(got.element, nativeKind::number) << r.function;
    if (!r.want.starts_with("ERROR: ") && r.target != "c") {
      const std::string helper = r.want.substr(0, r.want.find('('));
      const std::string defined = helper.substr(helper.rfind('.') == std::string::npos ? 0 : helper.rfind('.') + 1);
      EXPECT_NE(got.helpers.find(defined + "("), std::string::npos) << r.target << " lacks " << defined;
    }
  }
}

TEST(NativeSequences, RepetitionOfTextsKeepsTheirKind) {
  EmissionGraph e;
  e.doc().Origin.SourceLanguage = "r";
  const int64_t call = e.Call("rep", {e.Call("c", {e.Str("a"), e.Str("b")}), e.Num("2")});
  targetGen g;
  g.target = "java";
  g.nativeDirect = true;
  Result<std::string> text = uastExpression(g, e.graph(), call);
  ASSERT_TRUE(text.ok()) << text.error().Text();
  EXPECT_EQ(*text, "UastSeq.rep(new String[]{\"a\", \"b\"}, 2.0, 1, -1)");
  EXPECT_EQ(nativeElementKind(g, e.graph(), call), nativeKind::text);
}

// The runtime forms of these calls: only the go and python runtimes know
// rep, seq_len and seq_along, and none knows seq, so the others refuse the
// call rather than write one that stops the program.
TEST(NativeSequences, RuntimeFormsOnlyWhereTheRuntimeKnowsTheFunction) {
  struct Row {
    std::string target;
    std::string function;
    std::string want;
  };
  const std::vector<Row> rows = {
      {"go", "seq_len", R"(rCall("runtime", "seq_len", []any{n}))"},
      {"python", "rep", R"(r_call("language", "rep", [n]))"},
      {"go", "seq", "ERROR: target go runtime has no function seq"},
      {"python", "seq", "ERROR: target python runtime has no function seq"},
      {"nim", "seq_len", "ERROR: target nim runtime has no function seq_len"},
      {"java", "rep", "ERROR: target java runtime has no function rep"},
      {"c", "seq_along", "ERROR: target c runtime has no function seq_along"},
      {"rust", "mean", R"(r_call("reduction", "mean", vec![n.clone()]))"},
      {"c", "mean", R"(r_call("reduction", "mean", (RValue[]){n}, 1))"},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(EmitCall(r.target, false, r.function, {{"", "id", "n"}}).text, r.want) << r.function << " on "
                                                                                        << r.target;
  }
}

}  // namespace
}  // namespace qm
