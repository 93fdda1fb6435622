// The rewrite-formula language: grammar, error positions, nesting bound and
// the steps a parsed formula turns into.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backend/lowering/formula.h"

namespace qm {
namespace {

// "OP [in,in] out" per step, "|" between steps, then "=> ref".
std::string describe(std::string_view text) {
  // A parse failure becomes part of the returned text, so a table case that stops parsing shows
  // its message in the comparison and *f is not read without a value.
  auto f = formulaOf(text);
  if (!f.ok()) return "error: " + f.error().Text();
  std::vector<LoweringRecipeStep> steps;
  // Step orders and value names are counted apart, because a SEQUENCE step takes an order but no
  // output name. In the FOREACH case below the orders run to 10 while the result is named v8.
  int64_t seq = 0, names = 0;
  std::string ref = formulaSteps(*f, steps, seq, names);
  std::string out;
  for (const auto& s : steps) {
    std::string inputs;
    for (std::size_t i = 0; i < s.Inputs.size(); ++i) inputs += (i ? "," : "") + s.Inputs[i];
    out += s.Operation + " [" + inputs + "] " + s.Output + "#" + std::to_string(s.Order) + " | ";
  }
  return out + "=> " + ref;
}

TEST(Formula, GrammarErrorsNameTheirPosition) {
  struct Case {
    const char* formula;
    const char* error;
  };
  // Positions count characters from zero: in "F(a b)" the b stands at 4. Blanks are skipped before
  // a term is looked for, so five characters of white space report 5, the end of the text. An
  // unterminated call names the function and gives no position.
  const Case cases[] = {
      {"F(", "empty formula at 2"},
      {"F(a", "unterminated F"},
      {"F(a b)", "expected comma at 4"},
      {"F(a,)", "empty formula at 4"},
      {"ADD($0,$0) X", "trailing formula input at 11"},
      {"", "empty formula at 0"},
      {"   \t\n", "empty formula at 5"},
      {"$out(1)", "trailing formula input at 4"},
      {"(a)", "empty formula at 0"},
      {"F(a,(b))", "empty formula at 4"},
      {"F(a;b)", "expected comma at 3"},
      {"F(G(a)", "unterminated F"},
      {"F(a) )", "trailing formula input at 5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formula);
    auto f = formulaOf(c.formula);
    ASSERT_FALSE(f.ok());
    EXPECT_EQ(f.error().Text(), c.error);
  }
}

TEST(Formula, TermShapes) {
  auto slot = formulaOf(" $007 ");
  ASSERT_TRUE(slot.ok());
  EXPECT_EQ(slot->Slot, 7);
  EXPECT_TRUE(slot->Name.empty() && slot->Literal.empty() && slot->Args.empty());

  // Words that do not read as "$" and a slot number keep Slot at -1 and appear in both Name and
  // Literal. The last one has twenty digits, more than a 64-bit integer holds, and falls back to a
  // plain word instead of failing.
  for (const char* word : {"$out", "$", "a$b", "2", "x", "$99999999999999999999"}) {
    SCOPED_TRACE(word);
    auto f = formulaOf(word);
    ASSERT_TRUE(f.ok());
    EXPECT_EQ(f->Slot, -1);
    EXPECT_EQ(f->Name, word);
    EXPECT_EQ(f->Literal, word);
  }

  // Blanks may stand between a name and its parenthesis. An empty Literal marks F as a call, which
  // matters because a call without arguments and a bare word both have no Args.
  auto call = formulaOf("F ( a , G() )");
  ASSERT_TRUE(call.ok());
  EXPECT_EQ(call->Name, "F");
  EXPECT_TRUE(call->Literal.empty());
  ASSERT_EQ(call->Args.size(), 2u);
  EXPECT_EQ(call->Args[1].Name, "G");
  EXPECT_TRUE(call->Args[1].Args.empty());
}

TEST(Formula, StepsOfTheTableFormulas) {
  struct Case {
    const char* formula;
    const char* steps;
  };
  // Operands give their steps before the operation that uses them, left to right, and operation
  // names come out in upper case. SEQ first emits the steps of its terms and then one SEQUENCE
  // step for each term, without an output.
  const Case cases[] = {
      {"DIV(SUM($0),LENGTH($0))", "SUM [$0] v1#1 | LENGTH [$0] v2#2 | DIV [v1,v2] v3#3 | => v3"},
      {"REDUCE_AND($0)", "REDUCE_AND [$0] v1#1 | => v1"},
      {"SEQ(LET($out,EMPTY_LIKE($0)),FOREACH($item,$0,IF(CALL($1,$item),APPEND($out,$item))),RESULT($out))",
       "EMPTY_LIKE [$0] v1#1 | LET [$out,v1] v2#2 | CALL [$1,$item] v3#3 | APPEND [$out,$item] v4#4 | "
       "IF [v3,v4] v5#5 | FOREACH [$item,$0,v5] v6#6 | RESULT [$out] v7#7 | SEQUENCE [v2] #8 | SEQUENCE [v6] #9 | "
       "SEQUENCE [v7] #10 | => v8"},
      {"SQRT(DIV(SUM(MUL($0,$0)),LENGTH($0)))",
       "MUL [$0,$0] v1#1 | SUM [v1] v2#2 | LENGTH [$0] v3#3 | DIV [v2,v3] v4#4 | SQRT [v4] v5#5 | => v5"},
      {"ADD($0,$0)", "ADD [$0,$0] v1#1 | => v1"},
      {"DIV(ADD($0,$1),CONST(2))", "ADD [$0,$1] v1#1 | CONST [2] v2#2 | DIV [v1,v2] v3#3 | => v3"},
      {"RESULT($0)", "RESULT [$0] v1#1 | => v1"},
      // Edge cases: calls without arguments, a bare word, a lower-case SEQ,
      // a zero-padded slot.
      {"F()", "F [] v1#1 | => v1"},
      {"F ( )", "F [] v1#1 | => v1"},
      {"x", "=> x"},
      {"seq(a(),b())", "A [] v1#1 | B [] v2#2 | SEQUENCE [v1] #3 | SEQUENCE [v2] #4 | => v3"},
      {"g($007)", "G [$7] v1#1 | => v1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formula);
    EXPECT_EQ(describe(c.formula), c.steps);
  }
}

TEST(Formula, DependenciesAreTheKnownNamesBelowTheTerm) {
  auto f = formulaOf("MEAN(ADD($0, RMS(x)), mean)");
  ASSERT_TRUE(f.ok());
  std::set<std::string, std::less<>> out;
  // The set of known names is the filter. ADD occurs in the formula but is not listed, and ADD_ is
  // listed but does not occur, so neither is reported; MEAN counts although it is the outermost
  // term.
  formulaDependencies(*f, {"MEAN", "RMS", "x", "ADD_"}, out);
  // Case-sensitive; the bare word "x" is a name too; "mean" is not MEAN.
  EXPECT_EQ(out, (std::set<std::string, std::less<>>{"MEAN", "RMS", "x"}));
}

TEST(Formula, NestingIsBounded) {
  // Builds depth calls around one word. Each "F(" takes two characters, so after 1000 of them the
  // next term starts at position 2000, the number in both errors below.
  auto nested = [](int depth) {
    std::string s;
    for (int i = 0; i < depth; ++i) s += "F(";
    s += "x";
    s += std::string(static_cast<std::size_t>(depth), ')');
    return s;
  };
  // kMaxFormulaDepth levels hold (1000 calls and the word inside them is
  // level 1001, so 999 calls is the deepest accepted nesting of a word).
  auto ok = formulaOf(nested(kMaxFormulaDepth - 1));
  ASSERT_TRUE(ok.ok()) << ok.error().Text();
  auto deep = formulaOf(nested(kMaxFormulaDepth));
  ASSERT_FALSE(deep.ok());
  EXPECT_EQ(deep.error().Text(), "formula nested too deeply at 2000");
  // Far deeper input ends at the same place, without running deeper.
  auto huge = formulaOf(nested(100000));
  ASSERT_FALSE(huge.ok());
  EXPECT_EQ(huge.error().Text(), "formula nested too deeply at 2000");
}

}  // namespace
}  // namespace qm
