/*
 * Checks how source text is split into tokens, where each token starts and which characters are
 * refused. Render turns a whole token list, or the error, into one string, so most cases compare a
 * single line.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "eval/lexer.h"

namespace qm::eval {
namespace {

// Renders tokens as "kind:text" joined by spaces.
std::string Render(std::string_view source) {
  auto tokens = lex(source);
  if (!tokens.ok()) return "error: " + tokens.error().Text();
  std::string out;
  for (const token& t : *tokens) {
    if (!out.empty()) out += " ";
    // The kind is printed as its number, so renumbering the token kinds changes every expected
    // string below.
    out += std::to_string(t.kind) + ":" + std::string(t.text);
  }
  return out;
}

TEST(Lexer, Tokens) {
  // A separator is the token 12:; and appears only outside parentheses and brackets. A brace
  // nested in a call's parentheses gets none either. An unknown %o% breaks into single % operators
  // around a name.
  struct Case {
    const char* source;
    const char* want;
  } cases[] = {
      {"", "0:"},
      {"x <- 1", "1:x 4:<- 2:1 0:"},
      {"x <- 1\ny <- 2", "1:x 4:<- 2:1 12:; 1:y 4:<- 2:2 0:"},
      // Newlines inside parentheses and brackets make no separator; braces do.
      {"f(1,\n2)", "1:f 5:( 2:1 11:, 2:2 6:) 0:"},
      {"x[\n1]", "1:x 9:[ 2:1 10:] 0:"},
      {"{\n}", "7:{ 12:; 8:} 0:"},
      {"f(function(x) {\n x })", "1:f 5:( 1:function 5:( 1:x 6:) 7:{ 1:x 8:} 6:) 0:"},
      // Identifiers start with a letter, "_" or "."; so do `...` and `.5`.
      {"... .x .5 _a a.b1", "1:... 1:.x 1:.5 1:_a 1:a.b1 0:"},
      // Numbers take hex letters, exponents and one L or i suffix, unchecked.
      {"1e-3 0x1F 5L 2i 1.5.3 0xG 1abc", "2:1e-3 2:0x1F 2:5L 2:2i 2:1.5.3 2:0x 1:G 2:1abc 0:"},
      {"1 e", "2:1 1:e 0:"},
      {"1+2", "2:1 4:+ 2:2 0:"},
      {"x[[2]]", "1:x 9:[ 9:[ 2:2 10:] 10:] 0:"},
      {"a %in% b %% c %/% d %o%", "1:a 4:%in% 1:b 4:%% 1:c 4:%/% 1:d 4:% 1:o 4:% 0:"},
      {"a<<-b->>c:::d::e**f", "1:a 4:<<- 1:b 4:->> 1:c 4:::: 1:d 4::: 1:e 4:** 1:f 0:"},
      {"'a\\'b' \"c\\\"d\"", "3:'a\\'b' 3:\"c\\\"d\" 0:"},
      {"\"abc", "3:\"abc 0:"},
      {"x # comment\ny", "1:x 12:; 1:y 0:"},
      {"a\r\nb", "1:a 12:; 1:b 0:"},
      {"é <- 1", "1:é 4:<- 2:1 0:"},
      {"(\n)\n", "5:( 6:) 12:; 0:"},
      {")\n", "6:) 12:; 0:"},
  };
  for (const Case& c : cases) EXPECT_EQ(Render(c.source), c.want) << c.source;
}

TEST(Lexer, PositionsCountCodePoints) {
  // Each accented letter takes two bytes in UTF-8 but counts as one position; byte offsets would
  // be 0, 3, 5 and 7.
  auto tokens = lex("é + ü");
  ASSERT_TRUE(tokens.ok());
  ASSERT_EQ(tokens->size(), 4u);
  EXPECT_EQ((*tokens)[0].pos, 0);
  EXPECT_EQ((*tokens)[1].pos, 2);
  EXPECT_EQ((*tokens)[2].pos, 4);
  EXPECT_EQ((*tokens)[3].kind, tokEOF);
  EXPECT_EQ((*tokens)[3].pos, 5);
}

TEST(Lexer, Errors) {
  EXPECT_EQ(Render("x <- `a`"), "error: unexpected character '`' at 5");
  EXPECT_EQ(Render("a \\ b"), "error: unexpected character '\\\\' at 2");
  // The position counts code points here too: the byte offset would be 6.
  EXPECT_EQ(Render("ü ü `"), "error: unexpected character '`' at 4");
}

}  // namespace
}  // namespace qm::eval
