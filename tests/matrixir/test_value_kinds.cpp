// Whether the source holds a printed value as an integer or as a float, as
// the canonicaliser marks it on the value's event ("value_kind"): declared
// integer types, integer literals and arithmetic that keeps them, Python's
// true division and compound assignments that add a float. R's numbers are
// doubles, whatever their literal says: no mark.
#include <gtest/gtest.h>

#include <string>

#include "matrixir/canonicalize.h"

namespace qm::matrixir {
namespace {

// The mark on the last event reading the name `name`.
std::string PrintedKind(const std::string& language, const std::string& code, const std::string& name) {
  auto program = Canonicalize(language, code);
  EXPECT_TRUE(program.ok()) << language << ": " << program.error().Text();
  if (!program.ok()) return "?";
  std::string kind = "?";
  for (const CanonicalSemanticEvent& e : program->SemanticEvents) {
    auto read = e.Fields.find("name");
    if (e.StructureKind != "identifier" || read == e.Fields.end() || read->second != name) continue;
    auto mark = e.Fields.find("value_kind");
    kind = mark == e.Fields.end() ? "" : mark->second;
  }
  return kind;
}

TEST(ValueKinds, PrintedValuesCarryTheSourcesIntegerOrFloat) {
  struct Case {
    const char* language;
    const char* code;
    const char* name;
    const char* want;
  };
  const Case cases[] = {
      {"c", "int main(void) {\n    int n = 25164150;\n    printf(\"%d\\n\", n);\n    return 0;\n}\n", "n", "integer"},
      {"c", "int main(void) {\n    double d = 3;\n    printf(\"%g\\n\", d);\n    return 0;\n}\n", "d", "float"},
      {"python", "steps = 0\nwhile steps < 3:\n    steps += 1\nprint(steps)\n", "steps", "integer"},
      // A count that adds a float holds floats from then on: no longer an integer.
      {"python", "total = 0\ntotal += 0.5\nprint(total)\n", "total", ""},
      {"python", "half = 7 / 2\nprint(half)\n", "half", "float"},
      {"python", "x = 1\nx /= 2\nprint(x)\n", "x", ""},
      // A power of a float is a float; of integers it is one only for an
      // exponent not negative, which the reading cannot tell.
      {"python", "r = 0.5\np = 2 * r ** 3\nprint(p)\n", "p", "float"},
      {"python", "n = 2\np = n ** -1\nprint(p)\n", "p", ""},
      // A function of the program's own named double gives no float.
      {"python", "double = lambda x: x * 2\ny = double(4)\nprint(y)\n", "y", ""},
      {"java",
       "public class Main {\n    public static void main(String[] args) {\n        long t = 4;\n"
       "        System.out.println(t);\n    }\n}\n",
       "t", "integer"},
      {"r", "x <- 3\nprint(x)\n", "x", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PrintedKind(c.language, c.code, c.name), c.want) << c.language << ":\n" << c.code;
  }
}

// The operation marked on the last "/" of the program ("" for none).
std::string LastDivision(const std::string& language, const std::string& code) {
  auto program = Canonicalize(language, code);
  EXPECT_TRUE(program.ok()) << language << ": " << program.error().Text();
  if (!program.ok()) return "?";
  std::string operation = "?";
  for (const CanonicalSemanticEvent& e : program->SemanticEvents) {
    if (e.StructureKind != "binary" || e.Text != "/") continue;
    auto mark = e.Fields.find("operation_id");
    operation = mark == e.Fields.end() ? "" : mark->second;
  }
  return operation;
}

// An array's element, a function's result and a cast carry the kind their
// declaration gives: "/" between integers truncates, a cast to double does not.
TEST(ValueKinds, ElementsResultsAndCastsDecideDivision) {
  struct Case {
    const char* language;
    const char* code;
    const char* want;
  };
  const Case cases[] = {
      {"c", "int main(void) {\n    int xs[] = {7, 9};\n    printf(\"%d\\n\", xs[1] / 2);\n    return 0;\n}\n",
       "numeric.div.trunc"},
      // A store into an element declares nothing: the elements stay integers.
      {"c",
       "int main(void) {\n    int xs[] = {7, 9};\n    xs[0] = 3;\n    printf(\"%d\\n\", xs[1] / 2);\n"
       "    return 0;\n}\n",
       "numeric.div.trunc"},
      {"java",
       "public class Main {\n    public static void main(String[] args) {\n        double[] ys = {1.5, 2.5};\n"
       "        System.out.println(ys[1] / 2);\n    }\n}\n",
       ""},
      {"c",
       "int twice(int a) {\n    return a * 2;\n}\n\nint main(void) {\n    int n = 5;\n"
       "    printf(\"%d\\n\", twice(n) / 4);\n    return 0;\n}\n",
       "numeric.div.trunc"},
      {"c",
       "double half(int a) {\n    return a / 2.0;\n}\n\nint main(void) {\n    int n = 5;\n"
       "    printf(\"%g\\n\", half(n) / 4);\n    return 0;\n}\n",
       ""},
      {"java",
       "public class Main {\n    public static void main(String[] args) {\n        int a = 7;\n        int b = 2;\n"
       "        System.out.println(((double) (a)) / b);\n    }\n}\n",
       ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LastDivision(c.language, c.code), c.want) << c.language << ":\n" << c.code;
  }
}

}  // namespace
}  // namespace qm::matrixir
