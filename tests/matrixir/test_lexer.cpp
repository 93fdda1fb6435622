// The universal tokenizer: rules, positions, depths and axes.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "matrixir/lexer.h"
#include "support/unicode.h"

namespace qm::matrixir {
namespace {
namespace lexer_test {

// Pins down how Tokenize cuts source text of several languages into lexemes with code-point
// positions, bracket depths and feature vectors. Hand-written tables fix single rules, going
// through Toks where only class and text matter. ReferenceTokenize, a second and simpler
// tokenizer, is compared with Tokenize on pseudo-random texts, so a rule changed in the lexer must
// be changed there as well. Large texts are checked against Tokenize's own results for their small
// parts, and CountLexemes has to match the number of lexemes Tokenize returns.
struct Tok {
  TokenClass cls;
  std::string text;
  bool operator==(const Tok& o) const { return cls == o.cls && text == o.text; }
};

// GoogleTest prints values through this operator when a comparison fails; without it the message
// would show the raw bytes of the struct.
std::ostream& operator<<(std::ostream& os, const Tok& t) { return os << "{" << t.cls << "," << t.text << "}"; }

std::vector<Tok> Toks(std::string_view source, std::string_view code) {
  std::vector<Tok> out;
  for (const Lexeme& lx : Tokenize(source, code)) out.push_back({lx.Class, lx.Text});
  return out;
}

constexpr TokenClass I = TokenIdentifier;
constexpr TokenClass N = TokenNumber;
constexpr TokenClass S = TokenString;
constexpr TokenClass O = TokenOperator;
constexpr TokenClass D = TokenDelimiter;
constexpr TokenClass L = TokenNewline;
constexpr TokenClass C = TokenComment;

TEST(Tokenize, Rules) {
  struct Case {
    std::string source;
    std::string code;
    std::vector<Tok> want;
  };
  const Case cases[] = {
      {"r", "", {}},
      {"r", "x <- 1 # note\ny", {{I, "x"}, {O, "<-"}, {N, "1"}, {C, "# note"}, {L, "\n"}, {I, "y"}}},
      {"go", "x # y // z\n", {{I, "x"}, {D, "#"}, {I, "y"}, {C, "// z"}, {L, "\n"}}},
      {"python", "a // b", {{I, "a"}, {O, "//"}, {I, "b"}}},
      {"julia", "a /* b", {{I, "a"}, {O, "/"}, {O, "*"}, {I, "b"}}},
      {"c", "a /* b */ c", {{I, "a"}, {C, "/* b */"}, {I, "c"}}},
      {"c", "/*/ x", {{C, "/*/ x"}}},
      {"c", "/**/x", {{C, "/**/"}, {I, "x"}}},
      {"python", "\"\"\"a \\\"\"\" b\"\"\" c", {{S, "\"\"\"a \\\"\"\" b\"\"\""}, {I, "c"}}},
      // Three quotes right after a backslash close nothing, even when that
      // backslash was itself escaped.
      {"python", "\"\"\"a\\\\\"\"\"b\"\"\" c", {{S, "\"\"\"a\\\\\"\"\"b\"\"\""}, {I, "c"}}},
      {"go", "\"\"\"a\"\"\"", {{S, "\"\""}, {S, "\"a\""}, {S, "\"\""}}},
      {"python", "''", {{S, "''"}}},
      {"python", "'' x", {{S, "''"}, {I, "x"}}},
      {"go", "\"a\\\"b\" c", {{S, "\"a\\\"b\""}, {I, "c"}}},
      {"go", "\"abc\\", {{S, "\"abc\\"}}},
      {"go", "`a'b` 'c", {{S, "`a'b`"}, {S, "'c"}}},
      {"r", "1.5e+3 x.y a.b(x)", {{N, "1.5e+3"}, {I, "x.y"}, {I, "a.b"}, {D, "("}, {I, "x"}, {D, ")"}}},
      {"r", "0x1F 1e-5 1..10 1+2 10L",
       {{N, "0x1F"}, {N, "1e-5"}, {N, "1..10"}, {N, "1"}, {O, "+"}, {N, "2"}, {N, "10"}, {I, "L"}}},
      {"go", "fmt.Println(x)", {{I, "fmt.Println"}, {D, "("}, {I, "x"}, {D, ")"}}},
      {"r", "a<<-b->>c:::d", {{I, "a"}, {O, "<<-"}, {I, "b"}, {O, "->>"}, {I, "c"}, {O, ":::"}, {I, "d"}}},
      {"r", "%/% %% ===!== => <<= >>= &= |= ^= ::",
       {{O, "%/%"}, {O, "%%"}, {O, "==="}, {O, "!=="}, {O, "=>"}, {O, "<<="}, {O, ">>="}, {O, "&="}, {O, "|="},
        {O, "^="}, {O, "::"}}},
      {"go", "a++ b-- +=-=*=/= ** && || != <= >=",
       {{I, "a"}, {O, "++"}, {I, "b"}, {O, "--"}, {O, "+="}, {O, "-="}, {O, "*="}, {O, "/="}, {O, "**"},
        {O, "&&"}, {O, "||"}, {O, "!="}, {O, "<="}, {O, ">="}}},
      {"go", "~ ! ? $ @ % :", {{O, "~"}, {O, "!"}, {O, "?"}, {O, "$"}, {O, "@"}, {O, "%"}, {O, ":"}}},
      {"go", ". \\ ,;{}", {{D, "."}, {D, "\\"}, {D, ","}, {D, ";"}, {D, "{"}, {D, "}"}}},
      {"r", "a\r\nb\tc\v\fd", {{I, "a"}, {L, "\n"}, {I, "b"}, {I, "c"}, {I, "d"}}},
      // Language tests compare the name exactly.
      {"Python", "a // b", {{I, "a"}, {C, "// b"}}},
      {"nim", "x # c", {{I, "x"}, {C, "# c"}}},
      {"julia", "x # c", {{I, "x"}, {C, "# c"}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Toks(c.source, c.code), c.want) << c.source << ": " << c.code;
  }
}

// A plain reading of the tokenizer rules over code points, for comparing
// with the byte-level scanner on many small texts.
struct RefLexeme {
  TokenClass cls;
  std::string text;
  // Positions count code points and end is exclusive. depth is the bracket level after the lexeme
  // itself has been applied.
  int start, end, depth;
  bool operator==(const RefLexeme& o) const {
    return cls == o.cls && text == o.text && start == o.start && end == o.end && depth == o.depth;
  }
};

std::ostream& operator<<(std::ostream& os, const RefLexeme& t) {
  return os << "{" << t.cls << "," << t.text << "," << t.start << "-" << t.end << "@" << t.depth << "}";
}

// A number as the lexer hands it on: without "_", and in base 8 or 2 (0o7,
// 0b1, and Go's 07) in decimal when it fits 64 bits.
std::string ReferenceNumber(std::string_view source, std::string text) {
  std::erase(text, '_');
  // Reads the digits from index from onwards in the given base and returns them in decimal. The
  // text comes back unchanged if a character is no digit of that base or the value exceeds 64
  // bits. In Go 017 gives 1 * 8 + 7 = 15, while 08 stays 08.
  auto decimal = [&](std::size_t from, unsigned base) {
    if (from >= text.size()) return text;
    // The limit is tested after each digit, so value is at most UINT64_MAX before the next
    // multiplication and the 128-bit type cannot wrap ahead of the test.
    unsigned __int128 value = 0;
    for (std::size_t k = from; k < text.size(); ++k) {
      // 99 is above both bases used, so letters, dots and bytes of non-ASCII digits fail the same
      // test as a digit that is too large.
      const unsigned digit = text[k] >= '0' && text[k] <= '9' ? static_cast<unsigned>(text[k] - '0') : 99;
      if (digit >= base) return text;
      value = value * base + digit;
      if (value > UINT64_MAX) return text;
    }
    return std::to_string(static_cast<uint64_t>(value));
  };
  // The prefixed forms must be tried before Go's leading zero. That rule starts at index 1, would
  // meet the letter and return 0o17 unchanged instead of 15. A bare "0o" has no digits and stays
  // as it is.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'o' || text[1] == 'O')) return decimal(2, 8);
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'b' || text[1] == 'B')) return decimal(2, 2);
  // Go's 0x1F and 0.5 also come through here and are returned unchanged at their first non-octal
  // character. A single "0" is left out by the length test.
  if (source == "go" && text.size() > 1 && text[0] == '0') return decimal(1, 8);
  return text;
}

// At each position p one branch finds the exclusive end e of a lexeme, emits it, and the loop goes
// on at e. The order of the branches is part of the rules: comments are tested before operators,
// so a "/" reaches the operator list only when it opens no comment. Every path moves p forward by
// at least one, which ends the loop on any input.
std::vector<RefLexeme> ReferenceTokenize(std::string_view source, std::string_view code) {
  const std::u32string r = unicode::ToRunes(code);
  const int n = static_cast<int>(r.size());
  const bool python = source == "python";
  const bool hash = source == "r" || source == "nim" || source == "julia" || python;
  // A language not named here, such as c, has block comments; nim has them beside "#". Line
  // comments with "//" are ruled out for python alone, so r and julia have both kinds of line
  // comment.
  const bool block = !(python || source == "r" || source == "julia");
  // The first match wins, so a longer operator must stand before its own prefixes. With "<<" ahead
  // of "<<-", the text "a<<-b" would give "<<" and "-".
  static const char* kOps[] = {"<<-", "->>", ":::", "===", "!==", "=>", "<<=", ">>=", "&=", "|=", "^=",
                               "::",  "<<",  ">>",  "<-",  "->",  ":=", "<=",  ">=",  "==", "!=", "&&",
                               "||",  "%%",  "%/%", "//",  "**",  "++", "--",  "+=",  "-=", "*=", "/="};
  std::vector<RefLexeme> out;
  int depth = 0;
  auto emit = [&](TokenClass cls, int from, int to) {
    out.push_back({cls, unicode::FromRunes(std::u32string_view(r).substr(from, to - from)), from, to, depth});
  };
  auto starts = [&](int p, std::string_view op) {
    // Keeps r[p + k] inside the text when an operator is tried near its end.
    if (p + static_cast<int>(op.size()) > n) return false;
    for (std::size_t k = 0; k < op.size(); ++k) {
      if (r[p + k] != static_cast<char32_t>(op[k])) return false;
    }
    return true;
  };
  int p = 0;
  while (p < n) {
    const char32_t c = r[p];
    int e = p + 1;
    // A carriage return gives no lexeme but still takes up a position, so in "\r\n" the newline
    // runs from 1 to 2.
    if (c == U'\r') {
      p++;
      continue;
    }
    // Tested ahead of IsSpace: a newline is white space too and would be dropped there without a
    // lexeme.
    if (c == U'\n') {
      emit(TokenNewline, p, p + 1);
    } else if (unicode::IsSpace(c)) {
      p++;
      continue;
    } else if (c == U'#' && hash) {
      while (e < n && r[e] != U'\n') e++;
      emit(TokenComment, p, e);
    } else if (c == U'/' && p + 1 < n && r[p + 1] == U'*' && block) {
      e = n;
      for (int k = p + 2; k + 1 < n; k++) {
        if (r[k] == U'*' && r[k + 1] == U'/') {
          e = k + 2;
          break;
        }
      }
      emit(TokenComment, p, e);
    } else if (c == U'/' && p + 1 < n && r[p + 1] == U'/' && !python) {
      while (e < n && r[e] != U'\n') e++;
      emit(TokenComment, p, e);
    } else if (c == U'"' || c == U'\'' || c == U'`') {
      int width = 1;
      // Only python has triple quotes, and not for backquotes. For an empty string such as '' the
      // width stays 1, whether the text ends there or another character follows, and the scan
      // below finds the second quote as its end.
      if (python && c != U'`' && p + 2 < n && r[p + 1] == c) width = r[p + 2] == c ? 3 : 1;
      int j = p + width;
      // An unterminated string runs to the end of the text, across newlines too, since nothing
      // below stops at one.
      e = n;
      while (j < n) {
        // Looks only at the one character before the quotes. After an escaped backslash, j lands
        // on the first of three quotes, this test fails, and j moves on by one. From there only
        // two quotes are left in a row, so the string stays open.
        if (width == 3 && j + 2 < n && r[j] == c && r[j + 1] == c && r[j + 2] == c && r[j - 1] != U'\\') {
          e = j + 3;
          break;
        }
        // Skips the escaped character so that an escaped quote cannot close the string. A
        // backslash that ends the text has nothing to skip and falls through to the plain step.
        if (r[j] == U'\\' && j + 1 < n) {
          j += 2;
          continue;
        }
        if (width == 1 && r[j] == c) {
          e = j + 1;
          break;
        }
        j++;
      }
      emit(TokenString, p, e);
    } else if (unicode::IsLetter(c) || c == U'_') {
      while (e < n && (unicode::IsLetter(r[e]) || unicode::IsDigit(r[e]) || r[e] == U'_' || r[e] == U'.')) e++;
      // Dots and digits belong to a name once it has begun, so fmt.Println is one identifier. A
      // dot in front of a name is a delimiter.
      emit(TokenIdentifier, p, e);
    } else if (unicode::IsDigit(c)) {
      // Accepts a loose set of characters and does not check the number's form, so "1..10" is one
      // lexeme. A sign is taken only right after e or E: "1e-5" is one number, "1+2" is three
      // lexemes. The letter o counts only directly after a leading 0.
      while (e < n) {
        const char32_t d = r[e];
        if (unicode::IsDigit(d) || std::u32string_view(U".eExXaAbBcCdDfF_").find(d) != std::u32string_view::npos ||
            ((d == U'o' || d == U'O') && e == p + 1 && c == U'0')) {
          e++;
        } else if ((d == U'+' || d == U'-') && (r[e - 1] == U'e' || r[e - 1] == U'E')) {
          e++;
        } else {
          break;
        }
      }
      emit(TokenNumber, p, e);
      // Only the text is rewritten; start and end still cover the source as typed. 0b11 becomes
      // "3" but spans four code points.
      out.back().text = ReferenceNumber(source, out.back().text);
    } else {
      bool matched = false;
      for (const char* op : kOps) {
        if (starts(p, op)) {
          e = p + static_cast<int>(std::string_view(op).size());
          emit(TokenOperator, p, e);
          matched = true;
          break;
        }
      }
      if (!matched) {
        // Reached when no longer operator matched. Whatever is not in this list, such as a
        // backslash, an emoji or a brace, becomes a delimiter.
        if (std::u32string_view(U"+-*/^~!?<>=&|$@%:").find(c) != std::u32string_view::npos) {
          emit(TokenOperator, p, e);
        } else {
          // The depth changes before emit reads it, so an opening bracket carries the level it
          // opens and a closing one the level it returns to. Braces do not count.
          if (c == U'(' || c == U'[') depth++;
          // An unmatched closing bracket leaves the depth at 0 and not below it.
          if ((c == U')' || c == U']') && depth > 0) depth--;
          emit(TokenDelimiter, p, e);
        }
      }
    }
    p = e;
  }
  return out;
}

TEST(Tokenize, AgreesWithAPlainReadingOfTheRules) {
  // Pieces chosen to meet every rule and its edges, multi-byte and invalid
  // text included.
  const std::vector<std::string> pieces = {
      "\"", "'", "`", "\\", "/", "*", "#", "\n", "\r", " ", "\t", "x", "e", "E", "_", ".", "1", "0x", "+", "-",
      "<", "=", ">", "!", ":", "%", "&", "|", "(", ")", "[", "]", "{", "}", ",", ";", "?", "@", "$", "^", "~",
      "\xC3\xA9", "\xD9\xA1", "\xC2\xA0", "\xF0\x9F\x98\x80", "\xFF", "\xE2\x82", "\xE2\x80\xA8", "print", "\"\"\"", "\\\"\"\"", "\"\"", "1e", "/*", "*/", "0o", "0b", "07", "O"};
  // The fixed seed repeats the same texts from run to run with a given standard library, so a
  // failure can be reproduced.
  std::mt19937 rng(20240611);
  std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
  std::uniform_int_distribution<int> length(0, 24);
  // Gives 5 * 1500 = 7500 texts of up to 24 pieces. "Python" with a capital matches none of the
  // language tests and so covers the default rules.
  for (const char* source : {"python", "r", "go", "julia", "Python"}) {
    for (int round = 0; round < 1500; ++round) {
      std::string code;
      for (int k = length(rng); k > 0; --k) code += pieces[pick(rng)];
      std::vector<RefLexeme> got;
      // Axes and Semantic are left out, as the reference does not model them; the table tests
      // further down cover them.
      for (const Lexeme& lx : Tokenize(source, code)) got.push_back({lx.Class, lx.Text, lx.Start, lx.End, lx.Depth});
      ASSERT_EQ(got, ReferenceTokenize(source, code)) << source << ": " << ::testing::PrintToString(code);
      ASSERT_EQ(CountLexemes(source, code), got.size());
    }
  }
}

TEST(Tokenize, CarriageReturnLineFeedIsOneNewlineAtPositionOne) {
  auto lx = Tokenize("r", "\r\n");
  ASSERT_EQ(lx.size(), 1u);
  EXPECT_EQ(lx[0].Class, TokenNewline);
  EXPECT_EQ(lx[0].Start, 1);
  EXPECT_EQ(lx[0].End, 2);
}

TEST(Tokenize, PositionsCountCodePoints) {
  // "é" is one code point of two bytes; the "=" starts at code point 2.
  auto lx = Tokenize("go", "\xC3\xA9 = \"\xE2\x82\xAC\xE2\x82\xAC\" // \xF0\x9F\x98\x80\nx");
  ASSERT_EQ(lx.size(), 6u);
  EXPECT_EQ(lx[0].Class, TokenIdentifier);
  EXPECT_EQ(lx[0].Start, 0);
  EXPECT_EQ(lx[0].End, 1);
  EXPECT_EQ(lx[1].Text, "=");
  EXPECT_EQ(lx[1].Start, 2);
  EXPECT_EQ(lx[2].Class, TokenString);
  EXPECT_EQ(lx[2].Start, 4);
  // Two quotes and two euro signs make 4 code points, although they take 8 bytes.
  EXPECT_EQ(lx[2].End, 8);
  EXPECT_EQ(lx[3].Class, TokenComment);
  EXPECT_EQ(lx[3].Start, 9);
  // Slashes, space and the four-byte emoji fill code points 9 to 12. The comment stops before the
  // newline, which gets its own lexeme at 13.
  EXPECT_EQ(lx[3].End, 13);
  EXPECT_EQ(lx[4].Start, 13);
  EXPECT_EQ(lx[5].Start, 14);
}

TEST(Tokenize, UnicodeLettersDigitsAndOtherSymbols) {
  // A Greek identifier, Arabic-Indic digits, a no-break space, an emoji.
  auto toks = Toks("go", "\xCE\xB1\xCE\xB2_1 \xD9\xA1\xD9\xA2\xC2\xA0\xF0\x9F\x98\x80");
  // The no-break space counts as white space and leaves no lexeme. The emoji is neither letter,
  // digit nor operator and ends up as a delimiter.
  std::vector<Tok> want = {{I, "\xCE\xB1\xCE\xB2_1"}, {N, "\xD9\xA1\xD9\xA2"}, {D, "\xF0\x9F\x98\x80"}};
  EXPECT_EQ(toks, want);
}

TEST(Tokenize, InvalidBytesAreReplacementCharacters) {
  // The literal is split because b is a hex digit and would otherwise be read as part of the
  // escape.
  auto lx = Tokenize("go", "a\xFF" "b");
  ASSERT_EQ(lx.size(), 3u);
  EXPECT_EQ(lx[1].Class, TokenDelimiter);
  EXPECT_EQ(lx[1].Text, "\xEF\xBF\xBD");
  EXPECT_EQ(lx[2].Start, 2);
}

TEST(Tokenize, Depths) {
  auto lx = Tokenize("r", "( a [ 1 ] \n )");
  std::vector<int> depths;
  for (const auto& l : lx) depths.push_back(l.Depth);
  EXPECT_EQ(depths, (std::vector<int>{1, 1, 2, 2, 1, 1, 0}));
  // Lexeme 5 is the newline, still inside the open "(" at depth 1. The newline at depth 0 below
  // carries no such mark.
  EXPECT_EQ(lx[5].Semantic[SemMultiline], 1);
  auto flat = Tokenize("r", "a\n)\n)");
  EXPECT_EQ(flat[1].Semantic[SemMultiline], 0);
  EXPECT_EQ(flat[2].Depth, 0);
  EXPECT_EQ(flat[4].Depth, 0);
}

// Returns the positions of nonzero entries in rising order, so the expected lists must name their
// axes in index order. SemPrint, for instance, has to stand before SemIdentifier.
std::vector<int> Ones(const Vector& v) {
  std::vector<int> out;
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (v[i] != 0) out.push_back(static_cast<int>(i));
  }
  return out;
}

TEST(Tokenize, AxesAndSemantics) {
  struct Case {
    std::string code;
    std::vector<int> axes;
    std::vector<int> semantic;
  };
  // Each snippet is a single lexeme without neighbours, so "(" counts as grouping and "=" as
  // binding. The call and named-argument marks in the graph tests come from context.
  const Case cases[] = {
      {"print", {LexIdentifier, LexPrint}, {SemPrint, SemIdentifier, SemIO, SemEffect}},
      {"System.out.println", {LexIdentifier, LexPrint}, {SemPrint, SemIdentifier, SemIO, SemEffect}},
      {"+", {LexArithmetic}, {SemBinary, SemArithmetic}},
      {"=", {LexBinding}, {SemAssign, SemBinding}},
      {"and", {LexIdentifier, LexLogical, LexShortCircuit}, {SemIdentifier, SemBinary, SemLogical, SemShortCircuit}},
      {"TRUE", {LexIdentifier, LexBoolean}, {SemIdentifier, SemBoolean}},
      {"Function", {LexIdentifier, LexFunction}, {SemIdentifier, SemFunction, SemScope}},
      {"repeat", {LexIdentifier, LexWhile}, {SemIdentifier, SemWhile}},
      {"goroutine", {LexIdentifier, LexConcurrency}, {SemIdentifier, SemConcurrency}},
      {"42", {LexNumber}, {SemNumber}},
      {"\"a # True\"", {LexString, LexStringComment, LexStringKeyword},
       {SemString, SemStringComment, SemStringKeyword}},
      {"%/%", {LexDivision, LexIntegerDivision}, {SemBinary, SemDivision, SemIntegerDivision}},
      {"===", {LexComparison}, {SemBinary, SemComparison}},
      {"||", {LexLogical, LexShortCircuit}, {SemBinary, SemLogical, SemShortCircuit}},
      {"->", {}, {}},
      {"[", {LexIndex}, {SemIndex}},
      {"(", {LexGrouping}, {SemGrouping}},
      {"}", {LexBlock}, {SemBlock}},
      {",", {}, {}},
      {"# c", {LexComment}, {}},
  };
  for (const auto& c : cases) {
    auto lx = Tokenize("r", c.code);
    // Stops the test before lx[0] is read from an empty result.
    ASSERT_EQ(lx.size(), 1u) << c.code;
    EXPECT_EQ(lx[0].Axes.size(), 30u);
    EXPECT_EQ(lx[0].Semantic.size(), 48u);
    EXPECT_EQ(Ones(lx[0].Axes), c.axes) << c.code;
    EXPECT_EQ(Ones(lx[0].Semantic), c.semantic) << c.code;
    // Class and text alone must give the same vectors as the full tokenizer. A newline would not
    // fit this table, because its multiline mark depends on the depth.
    EXPECT_EQ(LexicalAxesFor("r", lx[0].Class, lx[0].Text), lx[0].Axes) << c.code;
    auto [axes, semantic] = lexicalSemantic("r", lx[0].Class, lx[0].Text);
    EXPECT_EQ(semantic, lx[0].Semantic) << c.code;
  }
}

TEST(Tokenize, IdentifierWordsOperatorsAndNearMisses) {
  struct Case {
    TokenClass cls;
    std::string text;
    std::vector<int> axes;
  };
  const std::vector<int> id = {LexIdentifier};
  // Words match as a whole after lowering, so one letter too few or too many, as in prin or iff,
  // leaves a plain name. Operators made of familiar characters, such as "=<" or "&|", must not
  // pick up an axis from their parts.
  const Case cases[] = {
      {I, "t", {LexIdentifier, LexBoolean}},
      {I, "F", {LexIdentifier, LexBoolean}},
      {I, "or", {LexIdentifier, LexLogical, LexShortCircuit}},
      {I, "IF", {LexIdentifier, LexIf}},
      // Go's function keyword, any case; another language's is a name.
      {I, "FUNC", {LexIdentifier, LexFunction}},
      {I, "fn", id},
      {I, "def", id},
      {I, "function", id},
      {I, "for", {LexIdentifier, LexFor}},
      // while opens a loop everywhere, repeat only in R and Swift.
      {I, "While", {LexIdentifier, LexWhile}},
      {I, "repeat", id},
      {I, "Return", {LexIdentifier, LexReturn}},
      {I, "println", {LexIdentifier, LexPrint}},
      {I, "fmt.Println", {LexIdentifier, LexPrint}},
      {I, "Console.WriteLine", {LexIdentifier, LexPrint}},
      {I, "interface", {LexIdentifier, LexObject}},
      {I, "except", {LexIdentifier, LexException}},
      {I, "namespace", {LexIdentifier, LexModule}},
      {I, "await", {LexIdentifier, LexConcurrency}},
      {I, "reflect", {LexIdentifier, LexReflection}},
      // Lowering a non-ASCII letter may give an ASCII word.
      {I, "\xC4\xB0" "f", {LexIdentifier, LexIf}},
      {I, "PR\xC4\xB0NT", {LexIdentifier, LexPrint}},
      {I, "print\xC3\xA9", id},
      {I, "prin", id},
      {I, "printff", id},
      {I, "iff", id},
      {I, "ff", id},
      {I, "fmt.println.x", id},
      {I, "system.out.printlnx", id},
      {I, "xystem.out.println", id},
      {O, "**", {LexArithmetic}},
      {O, "%%", {LexArithmetic}},
      {O, "^", {LexArithmetic}},
      {O, "/", {LexDivision}},
      {O, "//", {LexDivision, LexIntegerDivision}},
      {O, "<", {LexComparison}},
      {O, "!=", {LexComparison}},
      {O, ">=", {LexComparison}},
      {O, "!==", {LexComparison}},
      {O, "&", {LexLogical}},
      {O, "&&", {LexLogical, LexShortCircuit}},
      {O, ":=", {LexBinding}},
      {O, "<-", {LexBinding}},
      {O, "<<-", {LexBinding}},
      {O, "=<", {}},
      {O, "=!", {}},
      {O, "&|", {}},
      {O, "%/", {}},
      {O, "->", {}},
      {O, "<<", {}},
      {O, "====", {}},
      {O, "+=", {}},
      {O, "~", {}},
      {D, "]", {LexIndex}},
      {D, ")", {LexGrouping}},
      {D, "{", {LexBlock}},
      {D, "((", {}},
      {D, ";", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Ones(LexicalAxesFor("go", c.cls, c.text)), c.axes) << c.text;
    auto lx = Tokenize("go", c.text);
    // Some rows cannot come out of the tokenizer as written: "====" splits in two, and "//" is a
    // comment in go. For those only the direct call above is checked.
    if (lx.size() == 1 && lx[0].Class == c.cls) {
      EXPECT_EQ(Ones(lx[0].Axes), c.axes) << c.text;
    }
  }
}

// Texts of many lexemes (their result is reserved from a sample of the text
// and faulted in ahead of use) are made of balanced parts, each ending a
// line; the lexemes of the whole are those of each part on its own, moved by
// the code points before it.
TEST(Tokenize, LargeTextsAreTheirPartsInOrder) {
  const std::string dense = "x[i]=a+b*(c-d);y=f(x,y)<=z||!w;\n";
  const std::string code =
      "// total\nfunc f(xs []int) int {\n\ts := \"caf\xC3\xA9 \xE2\x82\xAC\" /* x */\n"
      "\tfor i := 0; i < len(xs); i++ { s += xs[i] * 2 }\n}\n\n";
  // A comment longer than a sampled slice at the start of every eighth of the
  // text: the sample sees almost no lexemes and the result has to grow.
  const std::string comment = "#" + std::string(40000, 'c') + "\n";
  std::vector<std::string> uniform(16000, dense);
  std::vector<std::string> sparse_samples;
  // Each of the eight blocks has a newline, a comment line of 40002 characters and 2000 lines of
  // 32, together 104003. All blocks are equally long, so every eighth of the text begins with a
  // comment.
  for (int eighth = 0; eighth < 8; ++eighth) {
    sparse_samples.push_back("\n" + comment);
    for (int k = 0; k < 2000; ++k) sparse_samples.push_back(dense);
  }
  std::vector<std::string> mixed;
  for (int k = 0; k < 3000; ++k) mixed.push_back(k % 3 == 0 ? code : dense);
  struct Case {
    const char* name;
    const char* source;
    const std::vector<std::string>& parts;
  };
  const Case cases[] = {{"uniform", "go", uniform}, {"sparse samples", "r", sparse_samples},
                        {"mixed", "go", mixed}, {"mixed python", "python", mixed}};
  for (const auto& c : cases) {
    std::string text;
    for (const auto& part : c.parts) text += part;
    const std::vector<Lexeme> got = Tokenize(c.source, text);
    ASSERT_EQ(got.size(), CountLexemes(c.source, text)) << c.name;
    std::map<std::string, std::vector<Lexeme>> alone;
    std::size_t at = 0;
    int shift = 0;
    for (const auto& part : c.parts) {
      // Each distinct part is tokenized once and its lexemes are reused for every repeat, so
      // thousands of equal lines cost a single extra call.
      auto [it, added] = alone.try_emplace(part);
      if (added) it->second = Tokenize(c.source, part);
      for (const Lexeme& want : it->second) {
        ASSERT_LT(at, got.size()) << c.name;
        const Lexeme& lx = got[at];
        // Positions are moved by shift, but depth is compared as it is, because each part closes
        // the brackets it opens.
        ASSERT_TRUE(lx.Class == want.Class && lx.Text == want.Text && lx.Start == want.Start + shift &&
                    lx.End == want.End + shift && lx.Depth == want.Depth && lx.Axes == want.Axes &&
                    lx.Semantic == want.Semantic)
            << c.name << ": lexeme " << at << " " << ::testing::PrintToString(lx.Text);
        ++at;
      }
      // Counts code points and not bytes: é and the euro sign take 2 and 3 bytes but move later
      // positions by 1 each.
      shift += static_cast<int>(unicode::ToRunes(part).size());
    }
    // The check inside the loop catches too few lexemes; this one catches leftovers at the end.
    EXPECT_EQ(at, got.size()) << c.name;
  }
}

TEST(Tokenize, CountMatchesTokenize) {
  for (const char* code : {"", "a b\nc", "x <- \"unterminated", "/* open", "\xC3\xA9\xFF\n"}) {
    EXPECT_EQ(CountLexemes("r", code), Tokenize("r", code).size()) << code;
    EXPECT_EQ(CountLexemes("c", code), Tokenize("c", code).size()) << code;
  }
}

TEST(Tokenize, LexemeVectorsAreIndependentValues) {
  auto lx = Tokenize("r", "a b");
  // Both names are plain identifiers and start with equal vectors. If these shared storage, the
  // write would show in the second lexeme, or in the result of a later call.
  lx[0].Axes.Set(LexCall, 1);
  EXPECT_EQ(lx[1].Axes[LexCall], 0);
  EXPECT_EQ(Tokenize("r", "a")[0].Axes[LexCall], 0);
}

}  // namespace lexer_test
}  // namespace
}  // namespace qm::matrixir
