// The characters R's print shows between a text's quotes, which the other
// targets print for an R program's print of a string constant.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backend/codegen/native/expression_emission.h"
#include "backend/codegen/printed/r_print_text.h"
#include "emission_graph.h"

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

// An R program's print of a computed text on the runtime forms: the runtime
// prints the characters as they are, so the text is escaped first where the
// runtime has a helper for it and refused by name where it has none.
TEST(RPrintedText, RuntimeFormsEscapeAComputedTextOrRefuse) {
  struct Row {
    std::string target;
    std::string want;  // the start of the text, or of the refusal
  };
  const std::vector<Row> rows = {
      {"c", "uast_r_shown_value("},
      {"go", "uastRShown(rText("},
      {"python", "uast_r_shown("},
      {"cpp", "ERROR: target cpp runtime has no R text of a printed string"},
      {"rust", "ERROR: target rust runtime has no R text of a printed string"},
      {"java", "ERROR: target java runtime has no R text of a printed string"},
      {"kotlin", "ERROR: target kotlin runtime has no R text of a printed string"},
      {"csharp", "ERROR: target csharp runtime has no R text of a printed string"},
      {"nim", "ERROR: target nim runtime has no R text of a printed string"},
  };
  for (const Row& row : rows) {
    testgen::EmissionGraph e;
    e.doc().Origin.SourceLanguage = "r";
    const int64_t call = e.Call("print", {e.Call("paste0", {e.Str("a\\\""), e.Str("b")})});
    targetGen g;
    g.target = row.target;
    g.nativeDirect = false;
    Result<std::string> text = uastExpression(g, e.graph(), call);
    const std::string got = text.ok() ? *text : "ERROR: " + text.error().Text();
    EXPECT_NE(got.find(row.want), std::string::npos) << row.target << ": " << got;
  }
}

}  // namespace
}  // namespace qm
