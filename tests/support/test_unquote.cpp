// Reading quoted literals back: both quote characters, escapes, and texts
// that are left as they are.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/unquote.h"

namespace qm {
namespace {

TEST(Unquote, Cases) {
  struct Case {
    std::string in, out;
  };
  const std::vector<Case> cases = {
      {"\"abc\"", "abc"},
      {"'abc'", "abc"},
      {"'say \"hi\"'", "say \"hi\""},
      // A double-quoted literal that escapes its inner quotes, as C, Java,
      // Go and the other double-quote languages write them.
      {"\"say \\\"hi\\\"\"", "say \"hi\""},
      {"\"back\\\\\"", "back\\"},
      {"'a\\\"b'", "a\"b"},
      // A single-quoted literal escaping its own quote, as R, Python and C
      // write it.
      {"'it\\'s'", "it's"},
      {"\"\\'\"", "'"},
      {"\"a\\tb\\n\"", "a\tb\n"},
      {"\"\\x41\\u00e9\\101\"", "A\xc3\xa9" "A"},
      {"''", ""},
      {"\"", "\""},
      {"'abc\"", "'abc\""},
      {"plain", "plain"},
      {"\"bad \\q escape\"", "\"bad \\q escape\""},
      {"\"\\ud800\"", "\"\\ud800\""},
  };
  for (const Case& c : cases) EXPECT_EQ(unquote(c.in), c.out) << c.in;
  std::string out;
  EXPECT_FALSE(decodeEscapes("a\"b", out));
  EXPECT_TRUE(decodeEscapes("a\\\"b", out));
  EXPECT_EQ(out, "a\"b");
}

}  // namespace
}  // namespace qm
