// Bracket structure, literal protection, index and list rewrites, token helpers.
#include <gtest/gtest.h>

#include <string>

#include "matrixir/analyze.h"
#include "matrixir/token_structure.h"

namespace qm::matrixir {
namespace {

TEST(TokenStructure, PairsClassesAndCode) {
  auto tokens = Tokenize("r", "f(a[1]) \"s\" # c");
  auto st = AnalyzeTokenStructure(tokens);
  ASSERT_TRUE(st.ok()) << st.error().Text();
  // f ( a [ 1 ] ) "s" #c
  EXPECT_EQ(st->Pairs.At(1, 6), 1);
  EXPECT_EQ(st->Pairs.At(3, 5), 1);
  EXPECT_EQ(st->Pairs.NonZeros(), 2);
  EXPECT_EQ(st->Classes.Rows, 9);
  EXPECT_EQ(st->Classes.Cols, 7);
  EXPECT_EQ(st->Classes.At(7, TokenString), 1);
  EXPECT_EQ(st->Code.values(), (std::vector<double>{1, 1, 1, 1, 1, 1, 1, 0, 0}));
}

TEST(TokenStructure, Errors) {
  struct Case {
    std::string source;
    std::string code;
    std::string error;
  };
  const Case cases[] = {
      {"r", "( ]", "unmatched delimiter \"]\" at 2"},
      {"r", "( [ )", "unmatched delimiter \")\" at 4"},
      {"r", ")", "unmatched delimiter \")\" at 0"},
      {"r", "( ( x )", "unclosed delimiter \"(\" at 0"},
      {"r", "{ [", "unclosed delimiter \"[\" at 2"},
      {"r", "x \"", "unterminated string at 2"},
      {"r", "'abc\"", "unterminated string at 0"},
      {"go", "\xC3\xA9 \"ab\\", "unterminated string at 2"},
      {"python", "\"\"\"doc\"\"\" ()", ""},
      {"r", "", ""},
  };
  for (const auto& c : cases) {
    auto st = AnalyzeTokenStructure(Tokenize(c.source, c.code));
    EXPECT_EQ(st.ok() ? "" : st.error().Text(), c.error) << c.code;
  }
}

TEST(ProtectLiterals, PlaceholdersAndRestore) {
  auto p = protectLiterals("python", "print(\"a\") # note");
  EXPECT_EQ(p.text, "print(__matrix_literal_2) ");
  EXPECT_EQ(p.restore(p.text), "print(\"a\") ");
  EXPECT_EQ(p.restore("f(__matrix_literal_2, __matrix_literal_2)"), "f(\"a\", \"a\")");
  // Not a whole token: inside a string, a comment, or glued to a name.
  EXPECT_EQ(p.restore("'__matrix_literal_2' # __matrix_literal_2"), "'__matrix_literal_2' # __matrix_literal_2");
  EXPECT_EQ(p.restore("__matrix_literal_2.x"), "__matrix_literal_2.x");

  auto taken = protectLiterals("r", "__matrix_literal_0 + 'x'");
  EXPECT_EQ(taken.text, "__matrix_literal_0 + ___matrix_literal_2");
  EXPECT_EQ(taken.restore(taken.text), "__matrix_literal_0 + 'x'");

  auto multi = protectLiterals("go", "s := \"\xE2\x82\xAC\" + t // c\nu");
  EXPECT_EQ(multi.text, "s := __matrix_literal_2 + t \nu");
  EXPECT_EQ(multi.restore("\xC3\xA9 __matrix_literal_2"), "\xC3\xA9 \"\xE2\x82\xAC\"");
}

TEST(NormalizeIndexes, Cases) {
  const Vector python = GrammarProfile("python").value();
  const Vector r = GrammarProfile("r").value();
  const Vector julia = GrammarProfile("julia").value();
  struct Case {
    const Vector* profile;
    std::string source;
    std::string text;
    std::string want;
  };
  const Case cases[] = {
      {&python, "python", "a[i]", "a[(i) + 1]"},
      {&python, "python", "a[0]", "a[1]"},
      {&python, "python", "a[-1]", "a[0]"},
      {&python, "python", "a[ 2 ]", "a[3]"},
      {&python, "python", "a[+4]", "a[5]"},
      {&python, "python", "a[i][j]", "a[(i) + 1][(j) + 1]"},
      {&python, "python", "f(x)[0]", "f(x)[1]"},
      {&python, "python", "[1, 2]", "c(1, 2)"},
      {&python, "python", "x = [a[0], 2]", "x = c(a[1], 2)"},
      {&python, "python", "a[1:3]", "a[(1:3) + 1]"},
      {&python, "python", "a[b[0]]", "a[(b[1]) + 1]"},
      {&python, "python", "a[9223372036854775807]", "a[(9223372036854775807) + 1]"},
      {&python, "python", "a[99999999999999999999]", "a[(99999999999999999999) + 1]"},
      {&python, "python", "a [0]", "a [1]"},
      {&python, "python", "[[1], [2]]", "c(c(1), c(2))"},
      {&r, "r", "a[i]", "a[i]"},
      {&r, "r", "[1, 2]", "c(1, 2)"},
      {&julia, "julia", "a[i]", "a[i]"},
      {&python, "python", "a[0", "a[0"},
      {&python, "python", "\xC3\xA9[0] + '[x]'", "\xC3\xA9[1] + '[x]'"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(normalizeIndexes(c.source, c.text, *c.profile), c.want) << c.text;
  }
}

TEST(NormalizeIndexes, DeepNestingDoesNotRecurse) {
  std::string text = "a";
  for (int i = 0; i < 20000; ++i) text += "[b";
  text += std::string(20000, ']');
  std::string out = normalizeIndexes("r", text, GrammarProfile("r").value());
  EXPECT_EQ(out, text);
  std::string list(20000, '[');
  list += std::string(20000, ']');
  std::string rewritten = normalizeIndexes("r", list, GrammarProfile("r").value());
  EXPECT_EQ(rewritten.substr(0, 4), "c(c(");
}

TEST(TokenHelpers, SignificantStartsKeywordFunctionWord) {
  auto toks = Tokenize("r", "# c\n  IF (x)\n");
  auto sig = significant(toks);
  ASSERT_EQ(sig.size(), 4u);
  EXPECT_EQ(sig[0].Text, "IF");
  EXPECT_TRUE(startsKeyword(toks, "if"));
  EXPECT_FALSE(startsKeyword(toks, "while"));
  EXPECT_FALSE(startsKeyword(Tokenize("r", "( 1 )"), "if"));
  for (const char* w : {"fn", "DEF", "fun", "pub", "Func", "proc", "static", "function"}) {
    EXPECT_TRUE(isFunctionWord(w)) << w;
  }
  EXPECT_FALSE(isFunctionWord("lambda"));
  EXPECT_FALSE(isFunctionWord("fn "));
}

}  // namespace
}  // namespace qm::matrixir
