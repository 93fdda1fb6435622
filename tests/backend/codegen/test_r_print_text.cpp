// The characters R's print shows between a text's quotes, which the other
// targets print for an R program's print of a string constant.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backend/codegen/printed/r_print_text.h"

namespace qm {
namespace {

TEST(RPrintedText, EscapesAsRShowsThem) {
  struct Case {
    std::string text, shown;
  };
  const std::vector<Case> cases = {
      {"plain words", "plain words"},
      {"a\"b", "a\\\"b"},
      {"it's", "it's"},
      {"back\\slash", "back\\\\slash"},
      {"line\nbreak", "line\\nbreak"},
      {"tab\there", "tab\\there"},
      {"\r\a\b\f\v", "\\r\\a\\b\\f\\v"},
      // Other control characters in base 8, three digits.
      {std::string("\x01x\x1b", 3), "\\001x\\033"},
      {"\x7f", "\\177"},
      // Characters beyond ASCII as they are.
      {"caf\xc3\xa9", "caf\xc3\xa9"},
      {"", ""},
      {"\\\"", "\\\\\\\""},
  };
  for (const Case& c : cases) EXPECT_EQ(rPrintedText(c.text), c.shown) << c.text;
}

}  // namespace
}  // namespace qm
