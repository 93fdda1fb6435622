// Bracket structure, literal protection, index and list rewrites, token helpers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <random>
#include <string>

#include "matrixir/analyze.h"
#include "matrixir/text.h"
#include "matrixir/token_structure.h"

namespace qm::matrixir {
namespace {

// Checks the passes that work on token lists: bracket pairing, replacing literals by placeholders
// and putting them back, rewriting indexes and lists, and the keyword helpers. Most tests tokenize
// a short source and compare the outcome with a written table. The index rewrite is also compared
// with a recursive reference on random texts, which uses the same tokens and bracket pairs, and is
// then run on very deep nesting.
TEST(TokenStructure, PairsClassesAndCode) {
  auto tokens = Tokenize("r", "f(a[1]) \"s\" # c");
  auto st = AnalyzeTokenStructure(tokens);
  ASSERT_TRUE(st.ok()) << st.error().Text();
  // f ( a [ 1 ] ) "s" #c
  EXPECT_EQ(st->Pairs.At(1, 6), 1);
  EXPECT_EQ(st->Pairs.At(3, 5), 1);
  // Each pair is stored once, at the opening token's row and the closing token's column. Counting
  // tokens from 0, "(" is 1 and ")" is 6, "[" is 3 and "]" is 5, which makes two entries.
  EXPECT_EQ(st->Pairs.NonZeros(), 2);
  EXPECT_EQ(st->Classes.Rows, 9);
  EXPECT_EQ(st->Classes.Cols, 7);
  EXPECT_EQ(st->Classes.At(7, TokenString), 1);
  EXPECT_EQ(st->Code.values(), (std::vector<double>{1, 1, 1, 1, 1, 1, 1, 0, 0}));
}

// Positions count characters, not bytes: in the go case the accented letter takes two bytes, yet
// the quote after it is at 2. A closer is checked against the innermost open bracket, so "( [ )"
// fails at the ")". Of several brackets left open, the innermost is reported, as "{ [" shows.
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
    // An empty expected error stands for success, so the last two cases require a structure to be
    // returned.
    EXPECT_EQ(st.ok() ? "" : st.error().Text(), c.error) << c.code;
  }
}

TEST(ProtectLiterals, PlaceholdersAndRestore) {
  auto p = protectLiterals("python", "print(\"a\") # note");
  // The placeholder's number is the literal's token index: print is 0, "(" is 1 and the string is
  // 2. Comments are dropped for good, so restoring brings back the string but not the note.
  EXPECT_EQ(p.text, "print(__matrix_literal_2) ");
  EXPECT_EQ(p.restore(p.text), "print(\"a\") ");
  EXPECT_EQ(p.restore("f(__matrix_literal_2, __matrix_literal_2)"), "f(\"a\", \"a\")");
  // Not a whole token: inside a string, a comment, or glued to a name.
  EXPECT_EQ(p.restore("'__matrix_literal_2' # __matrix_literal_2"), "'__matrix_literal_2' # __matrix_literal_2");
  EXPECT_EQ(p.restore("__matrix_literal_2.x"), "__matrix_literal_2.x");

  auto taken = protectLiterals("r", "__matrix_literal_0 + 'x'");
  // The source already uses a name with the usual prefix, so the placeholder gets one more
  // underscore. Without it, a name of the program could be taken for a literal on restore.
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
    // Points at one of the profiles above, which must outlive the table.
    const Vector* profile;
    std::string source;
    std::string text;
    std::string want;
  };
  // A plain integer index is folded, so -1 becomes 0; other expressions are wrapped in parentheses
  // before 1 is added. The largest 64-bit integer cannot be raised by 1 and is wrapped too. A key
  // that is just a string stays as it is, and text with an unclosed bracket comes back unchanged.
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
      {&python, "python", "d[\"k\"]", "d[\"k\"]"},
      {&python, "python", "d[ 'k' ]", "d[ 'k' ]"},
      {&python, "python", "d[\"k\" + s]", "d[(\"k\" + s) + 1]"},
      {&python, "python", "a[d[\"k\"]]", "a[(d[\"k\"]) + 1]"},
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

// The index and list rewrite read plainly (recursively) from its rules, for
// comparing with the rewrite on many small texts.
std::string ReferenceRewrite(const std::vector<Lexeme>& tokens, const TokenStructure& st, const RuneText& runes,
                             int first, int last, int left, int right, bool one_based) {
  std::string out;
  for (int e = first; e < last; ++e) {
    const Lexeme& t = tokens[static_cast<std::size_t>(e)];
    // Other tokens are not copied one by one; they reach the output with the next slice of source
    // text.
    if (t.Class != TokenDelimiter || t.Text != "[") continue;
    int k = -1;
    for (int j = e + 1; j < last; ++j) {
      if (st.Pairs.At(e, j) != 0) {
        k = j;
        break;
      }
    }
    if (k < 0) continue;
    out += runes.Slice(left, t.Start);
    const Lexeme& close = tokens[static_cast<std::size_t>(k)];
    // The inner call sees just the tokens between the brackets, and its text runs from the end of
    // "[" to the start of "]".
    std::string inside = ReferenceRewrite(tokens, st, runes, e + 1, k, t.End, close.Start, one_based);
    int p = e - 1;
    while (p >= 0 && (tokens[static_cast<std::size_t>(p)].Class == TokenNewline ||
                      tokens[static_cast<std::size_t>(p)].Class == TokenComment)) {
      --p;
    }
    bool index = false;
    // The walk back can leave the current range. In "[[1], [2]]" the token before the inner "[" is
    // the outer "[", which lies before first, so the inner bracket is read as a list.
    if (p >= first) {
      const Lexeme& prev = tokens[static_cast<std::size_t>(p)];
      index = prev.Class == TokenIdentifier ||
              (prev.Class == TokenDelimiter && (prev.Text == ")" || prev.Text == "]"));
    }
    if (!index) {
      out += "c(" + inside + ")";
    } else if (one_based) {
      out += "[" + inside + "]";
    } else {
      std::string trimmed(Trim(inside));
      bool integer = !trimmed.empty();
      for (std::size_t i = 0; i < trimmed.size(); ++i) {
        const char c = trimmed[i];
        // A sign counts only in first place and with something after it, so a lone "-" is not an
        // integer.
        integer = integer && ((c >= '0' && c <= '9') || (i == 0 && (c == '+' || c == '-') && trimmed.size() > 1));
      }
      // strtoll reports overflow through errno but does not clear it on success, so an old value
      // would look like a failure. LLONG_MAX is excluded below because adding 1 would overflow.
      errno = 0;
      const long long value = integer ? std::strtoll(trimmed.c_str(), nullptr, 10) : 0;
      if (integer && errno == 0 && value < LLONG_MAX) {
        out += "[" + std::to_string(value + 1) + "]";
      } else {
        out += "[(" + inside + ") + 1]";
      }
    }
    left = close.End;
    // The inner tokens are already rewritten, so the loop goes on after the closing bracket.
    e = k;
  }
  out += runes.Slice(left, right);
  return out;
}

TEST(NormalizeIndexes, AgreesWithAPlainReadingOfTheRules) {
  const std::vector<std::string> pieces = {"a", "[", "]", "(", ")", "{", "}", "0", "-1", "+2", " ", "\n", "# c\n",
                                           ",", "x", "'s]'", "9223372036854775807", "\xC3\xA9", ":", "f(x)"};
  // The fixed seed repeats the same texts on each run with a given standard library; how the
  // distributions map the generator's output may differ between libraries.
  std::mt19937 rng(7);
  std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
  std::uniform_int_distribution<int> length(0, 16);
  int checked = 0;
  for (const char* source : {"python", "r"}) {
    const Vector profile = GrammarProfile(source).value();
    for (int round = 0; round < 4000; ++round) {
      std::string text;
      for (int k = length(rng); k > 0; --k) text += pieces[pick(rng)];
      const std::vector<Lexeme> tokens = Tokenize(source, text);
      auto st = AnalyzeTokenStructure(tokens);
      if (!st.ok()) {
        // Text whose brackets or strings do not balance must come back untouched, and it does not
        // count as checked.
        ASSERT_EQ(normalizeIndexes(source, text, profile), text);
        continue;
      }
      const RuneText runes(text);
      const std::string want = ReferenceRewrite(tokens, *st, runes, 0, static_cast<int>(tokens.size()), 0,
                                                static_cast<int>(runes.size()), profile[GrammarOneBasedIndex] != 0);
      ASSERT_EQ(normalizeIndexes(source, text, profile), want) << source << ": " << ::testing::PrintToString(text);
      ++checked;
    }
  }
  // Keeps the test from passing when nearly all of the 8000 texts were skipped as unbalanced.
  EXPECT_GT(checked, 1000);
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
  // A zero-based language rewrites every level.
  std::string python = "a";
  for (int i = 0; i < 5000; ++i) python += "[b";
  // The innermost index is the plain 0 and becomes 1. The 5000 levels around it hold expressions,
  // so each is wrapped, which gives the repeated "]) + 1" at the end.
  python += "[0" + std::string(5001, ']');
  std::string shifted = normalizeIndexes("python", python, GrammarProfile("python").value());
  EXPECT_EQ(shifted.substr(0, 8), "a[(b[(b[");
  EXPECT_EQ(shifted.substr(shifted.size() - 13), "]) + 1]) + 1]");
}

TEST(TokenHelpers, SignificantStartsKeywordFunctionWord) {
  auto toks = Tokenize("r", "# c\n  IF (x)\n");
  auto sig = significant(toks);
  ASSERT_EQ(sig.size(), 4u);
  EXPECT_EQ(sig[0].Text, "IF");
  // The match ignores case and looks past the leading comment and newline.
  EXPECT_TRUE(startsKeyword(toks, "if"));
  EXPECT_FALSE(startsKeyword(toks, "while"));
  EXPECT_FALSE(startsKeyword(Tokenize("r", "( 1 )"), "if"));
  // A name outside the language table takes every language's function
  // keywords; each language only its own.
  for (const char* w : {"fn", "DEF", "fun", "pub", "Func", "proc", "static", "function"}) {
    EXPECT_TRUE(isFunctionWord("", w)) << w;
  }
  EXPECT_FALSE(isFunctionWord("", "lambda"));
  // The trailing blank must make the word fail: the input is not trimmed.
  EXPECT_FALSE(isFunctionWord("", "fn "));
  const std::pair<const char*, std::vector<std::string>> keywords[] = {
      {"r", {"function"}},      {"python", {"def"}},      {"go", {"func"}},          {"rust", {"fn"}},
      {"zig", {"fn"}},          {"julia", {"function"}},  {"nim", {"proc", "func"}}, {"kotlin", {"fun"}},
      {"swift", {"func"}},      {"c", {}},                {"cpp", {}},               {"java", {}},
      {"csharp", {}}};
  for (const auto& [language, own] : keywords) {
    for (std::string w : {"fn", "def", "fun", "func", "proc", "function"}) {
      // The two functions and the two marks on the lexeme below must all agree with this table, so
      // a keyword added to one of them has to reach the others.
      const bool keyword = std::find(own.begin(), own.end(), w) != own.end();
      EXPECT_EQ(isFunctionWord(language, w), keyword) << language << " " << w;
      EXPECT_EQ(IsFunctionKeyword(language, w), keyword) << language << " " << w;
      const auto lx = Tokenize(language, w);
      ASSERT_EQ(lx.size(), 1u);
      EXPECT_EQ(lx[0].Axes[LexFunction] != 0, keyword) << language << " " << w;
      EXPECT_EQ(lx[0].Semantic[SemFunction] != 0, keyword) << language << " " << w;
    }
    // "pub" is in none of the lists above, yet it passes for each language here, so isFunctionWord
    // accepts more than a language's own function keywords.
    EXPECT_TRUE(isFunctionWord(language, "pub")) << language;
  }
}

}  // namespace
}  // namespace qm::matrixir
