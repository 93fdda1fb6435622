// Signature binding: which argument goes to which parameter, defaults, and
// every refusal of the parameter modes, as one table of calls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backend/semantic/signature.h"

namespace qm {
namespace {

constexpr const char* PO = "positional_only";
constexpr const char* PK = "positional_or_keyword";
constexpr const char* VP = "variadic_positional";
constexpr const char* KO = "keyword_only";
constexpr const char* VK = "variadic_keyword";

SignatureParameter P(const char* name, const char* mode, bool hasDefault = false) {
  return {name, mode, hasDefault};
}
SignatureArgument Pos() { return {"", false}; }
SignatureArgument Kw(const char* name) { return {name, false}; }
SignatureArgument Spread() { return {"", true}; }

struct Call {
  std::string label;
  std::vector<SignatureParameter> parameters;
  std::vector<SignatureArgument> arguments;
  // Either an error text, or the binding written as
  // "p<row>=a<col>,... | defaults | counts".
  std::string want;
};

std::string Show(const Result<SignatureBinding>& result) {
  if (!result.ok()) return "error:" + result.error().Text();
  const SignatureBinding& b = result.value();
  std::string out = std::to_string(b.ParameterArguments.Rows) + "x" +
                    std::to_string(b.ParameterArguments.Cols) + ":";
  b.ParameterArguments.Each([&](int64_t r, int64_t c, double v) {
    out += " p" + std::to_string(r) + "=a" + std::to_string(c);
    if (v != 1) out += "(" + std::to_string(v) + ")";
  });
  out += " | defaults";
  for (int d : b.UseDefaults) out += " " + std::to_string(d);
  out += " | counts";
  for (int c : b.ArgumentCounts) out += " " + std::to_string(c);
  return out;
}

TEST(Signature, BindingTable) {
  const std::vector<Call> calls = {
      {"positional then keyword to default",
       {P("a", PK), P("b", PK, true)},
       {Pos(), Kw("b")},
       "2x2: p0=a0 p1=a1 | defaults 0 0 | counts 1 1"},
      {"default taken",
       {P("a", PK), P("b", PK, true)},
       {Pos()},
       "2x1: p0=a0 | defaults 0 1 | counts 1 0"},
      {"keyword before positional",
       {P("a", PK), P("b", KO)},
       {Kw("b"), Pos()},
       "2x2: p0=a1 p1=a0 | defaults 0 0 | counts 1 1"},
      {"positional and keyword for one parameter",
       {P("a", PK)},
       {Pos(), Kw("a")},
       "error:parameter \"a\" supplied more than once"},
      {"keyword for positional-only parameter",
       {P("a", PO)},
       {Kw("a")},
       "error:argument 0 has no accepting parameter"},
      {"keyword for positional-only goes to variadic keyword",
       {P("a", PO, true), P("kw", VK)},
       {Kw("a")},
       "2x1: p1=a0 | defaults 1 0 | counts 0 1"},
      {"variadics collect the rest",
       {P("args", VP), P("kw", VK)},
       {Pos(), Pos(), Pos(), Kw("x"), Kw("y")},
       "2x5: p0=a0 p0=a1 p0=a2 p1=a3 p1=a4 | defaults 0 0 | counts 3 2"},
      {"variadic positional after positional",
       {P("a", PK), P("rest", VP)},
       {Pos(), Pos(), Pos()},
       "2x3: p0=a0 p1=a1 p1=a2 | defaults 0 0 | counts 1 2"},
      {"empty variadics",
       {P("rest", VP), P("kw", VK)},
       {},
       "2x0: | defaults 0 0 | counts 0 0"},
      {"no parameters, no arguments", {}, {}, "0x0: | defaults | counts"},
      {"keyword-only by name",
       {P("a", PO), P("k", KO, true), P("m", KO)},
       {Pos(), Kw("m")},
       "3x2: p0=a0 p2=a1 | defaults 0 1 0 | counts 1 0 1"},
      {"unknown keyword without variadic keyword",
       {P("a", PK)},
       {Kw("z")},
       "error:argument 0 has no accepting parameter"},
      {"too many positionals",
       {P("a", PK)},
       {Pos(), Pos()},
       "error:argument 1 has no accepting parameter"},
      {"missing required", {P("a", PK), P("rest", VP)}, {}, "error:missing required parameter \"a\""},
      {"missing keyword-only", {P("k", KO)}, {}, "error:missing required parameter \"k\""},
      {"duplicate keyword",
       {P("a", PK), P("kw", VK)},
       {Kw("x"), Kw("x")},
       "error:duplicate keyword \"x\""},
      {"spread argument",
       {P("rest", VP)},
       {Pos(), Spread()},
       "error:argument 1 requires runtime spread expansion"},
      {"spread checked before keyword duplication",
       {P("kw", VK)},
       {Kw("x"), {"x", true}},
       "error:argument 1 requires runtime spread expansion"},
      {"mode order", {P("a", KO), P("b", PO)}, {}, "error:parameter \"b\" has invalid mode order"},
      {"rank check before required-after-default",
       {P("a", PK, true), P("b", PO)},
       {},
       "error:parameter \"b\" has invalid mode order"},
      {"required after default",
       {P("a", PO, true), P("b", PK)},
       {},
       "error:required positional parameter after default"},
      {"keyword-only without default after a default is fine",
       {P("a", PK, true), P("k", KO)},
       {Kw("k")},
       "2x1: p1=a0 | defaults 1 0 | counts 0 1"},
      {"unknown mode", {P("a", PK), P("b", "positional")}, {}, "error:invalid signature parameter 1"},
      {"empty mode", {P("a", "")}, {}, "error:invalid signature parameter 0"},
      {"empty name", {P("", PK)}, {}, "error:invalid signature parameter 0"},
      {"duplicate parameter", {P("a", PO), P("a", PK)}, {}, "error:duplicate parameter \"a\""},
      {"second variadic positional",
       {P("r", VP), P("s", VP)},
       {},
       "error:invalid variadic positional parameter"},
      {"variadic positional with default",
       {P("r", VP, true)},
       {},
       "error:invalid variadic positional parameter"},
      {"second variadic keyword",
       {P("k", VK), P("l", VK)},
       {},
       "error:invalid variadic keyword parameter"},
      {"variadic keyword with default",
       {P("k", VK, true)},
       {},
       "error:invalid variadic keyword parameter"},
      {"mode names are exact", {P("a", "Positional_Only")}, {}, "error:invalid signature parameter 0"},
      {"quoted names are escaped",
       {P("a\"b", PK)},
       {},
       "error:missing required parameter \"a\\\"b\""},
  };
  for (const Call& call : calls) {
    EXPECT_EQ(Show(BindSignature(call.parameters, call.arguments)), call.want) << call.label;
  }
}

TEST(Signature, ModeRanks) {
  EXPECT_EQ(SignatureModeRank(PO), 0);
  EXPECT_EQ(SignatureModeRank(PK), 1);
  EXPECT_EQ(SignatureModeRank(VP), 2);
  EXPECT_EQ(SignatureModeRank(KO), 3);
  EXPECT_EQ(SignatureModeRank(VK), 4);
  EXPECT_EQ(SignatureModeRank("value"), -1);
  EXPECT_EQ(SignatureModeRank(""), -1);
}

}  // namespace
}  // namespace qm
