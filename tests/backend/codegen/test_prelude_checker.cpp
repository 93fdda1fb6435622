// The syntax checker accepts a runtime-form text made of each target's
// prelude and a small body that calls its entry points, with the real
// toolchains where they are installed (a target whose tool is missing is
// named and left out). A prelude the checker refuses would make it reject
// every runtime-form text of its target.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backend/codegen/runtime/preludes.h"
#include "manytomany/checker.h"

namespace qm {
namespace {

TEST(PreludeSyntaxCheck, RuntimeFormTextsPass) {
  struct Case {
    std::string target;
    std::string body;
  };
  std::string missing;
  for (const Case& c : std::vector<Case>{
           {"c", "int main(void) {\n    r_output_init();\n    r_print(r_call(\"runtime\", \"print\", NULL, 0));\n"
                 "    return 0;\n}\n"},
           {"cpp", "int main() {\n    r_output_init();\n    r_call(\"runtime\", \"print\", {RValue::null()});\n}\n"},
           {"go", "func main() {\n\t_ = any(rCall(\"runtime\", \"print\", []any{nil}))\n}\n"},
           {"python", "r_call(\"runtime\", \"print\", [None])\n"},
           {"rust", "fn main() {\n    r_call(\"runtime\", \"print\", vec![RValue::Null]);\n}\n"},
           {"nim", "discard rCall(\"runtime\", \"print\", @[rNull()])\n"},
           {"java", "public class Main {\n    public static void main(String[] args) {\n"
                    "        Zdr.discard(Zdr.rCall(\"runtime\", \"print\", new Object[]{Zdr.RValue.NULL}));\n    }\n}\n"},
           {"csharp", "static class Program {\n    static void Main() {\n"
                      "        Zdr.Discard(Zdr.Call(\"runtime\", \"print\", new object[]{Zdr.Null}));\n    }\n}\n"},
       }) {
    const TargetSyntaxCheck check = CheckTargetSyntax(c.target, targetPreludeExisting(c.target) + "\n" + c.body);
    if (!check.Checked) {
      missing += " " + check.Tool;
      continue;
    }
    EXPECT_TRUE(check.Valid) << c.target << ": " << check.Failure.substr(0, 4000);
    EXPECT_FALSE(check.SemanticDiagnostics) << c.target << ": " << check.Failure.substr(0, 4000);
  }
  if (!missing.empty()) GTEST_SKIP() << "not installed, not checked:" << missing;
}

}  // namespace
}  // namespace qm
