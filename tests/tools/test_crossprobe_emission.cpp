// End-to-end emission through the batch: one program with a function literal
// and its call, a while loop, a for loop, a binary operation and an if/else,
// written as a semantic document and emitted for every target. The texts of
// "from-semantic-document" equal those of "fanout" of the source, fanout's
// answer per target does not depend on the order of its targets, and the same
// batch gives the same bytes twice. crossprobe runs with the syntax checkers
// off its search path, so the texts are the emitters' own on every machine.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "../testing/crossprobe_run.h"
#include "support/json.h"

namespace qm {
namespace {

const std::vector<std::string> kTargets = {"r",   "go",    "python", "rust",   "c",    "cpp",  "zig",
                                           "julia", "nim", "csharp", "java", "kotlin", "swift"};

constexpr const char* kProgram =
    "double <- function(x) {\n"
    "  return(x * 2)\n"
    "}\n"
    "total <- 0\n"
    "i <- 1\n"
    "while (i <= 3) {\n"
    "  total <- total + double(i)\n"
    "  i <- i + 1\n"
    "}\n"
    "for (k in c(1, 2)) {\n"
    "  total <- total + k\n"
    "}\n"
    "if (total > 10) {\n"
    "  print(\"big\")\n"
    "} else {\n"
    "  print(\"small\")\n"
    "}\n"
    "print(total)\n";

// Targets that cannot emit this program for a reason outside emission's entry
// points, with the error they answer. Any other target must give a text.
const std::map<std::string, std::string>& KnownRefusals() {
  static const std::map<std::string, std::string> table = {};
  return table;
}

std::string TargetList(const std::vector<std::string>& targets) {
  std::string out = "[";
  for (size_t i = 0; i < targets.size(); ++i) out += (i > 0 ? ",\"" : "\"") + targets[i] + "\"";
  return out + "]";
}

std::string Fanout(const std::string& id, const std::vector<std::string>& targets) {
  return R"({"id":")" + id + R"(","mode":"fanout","source":"r","targets":)" + TargetList(targets) +
         R"(,"code":)" + json::Quoted(kProgram) + "}";
}

// The answer per target of one fanout response: its text, or "error: " and
// the error.
std::map<std::string, std::string> PerTarget(const json::Value& response) {
  std::map<std::string, std::string> out;
  const json::Value* results = response.Find("results");
  if (results == nullptr || !results->is_array()) return out;
  for (const json::Value& result : results->items()) {
    const json::Value* id = result.Find("id");
    const json::Value* code = result.Find("code");
    const json::Value* error = result.Find("error");
    if (id == nullptr) continue;
    out[id->text()] = code != nullptr ? code->text() : "error: " + (error != nullptr ? error->text() : "");
  }
  return out;
}

class CrossprobeEmission : public testutil::ScratchDirTest {
 protected:
  testutil::CrossprobeResult RunQuiet(const std::string& batch) const { return Run(batch, "PATH=/nonexistent"); }
};

TEST_F(CrossprobeEmission, DocumentEmitsForEveryTargetAsFanoutDoesInAnyOrder) {
  // The program's semantic document, as the system writes it.
  testutil::CrossprobeResult written =
      RunQuiet(R"([{"id":"doc","mode":"semantic-document","source":"r","code":)" + json::Quoted(kProgram) + "}]");
  ASSERT_EQ(written.status, 0) << written.err;
  auto doc = json::Parse(written.out);
  ASSERT_TRUE(doc.ok() && doc->is_array() && doc->items().size() == 1) << written.out.substr(0, 2000);
  const json::Value* document = doc->items()[0].Find("code");
  ASSERT_TRUE(document != nullptr && !document->text().empty()) << written.out.substr(0, 2000);

  // Fanout in registry order, fanout in reverse, then the document per target.
  std::vector<std::string> reversed(kTargets.rbegin(), kTargets.rend());
  std::string batch = "[" + Fanout("forward", kTargets) + "," + Fanout("reverse", reversed);
  for (const std::string& target : kTargets) {
    batch += R"(,{"id":")" + target + R"(","mode":"from-semantic-document","target":")" + target + R"(","code":)" +
             json::Quoted(document->text()) + "}";
  }
  batch += "]";
  testutil::CrossprobeResult first = RunQuiet(batch);
  ASSERT_EQ(first.status, 0) << first.err;
  auto out = json::Parse(first.out);
  ASSERT_TRUE(out.ok() && out->is_array() && out->items().size() == 2 + kTargets.size()) << first.out.substr(0, 2000);

  std::map<std::string, std::string> forward = PerTarget(out->items()[0]);
  std::map<std::string, std::string> reverse = PerTarget(out->items()[1]);
  ASSERT_EQ(forward.size(), kTargets.size());
  EXPECT_EQ(reverse, forward) << "fanout's answer for a target depends on the order of the targets";
  for (size_t i = 0; i < kTargets.size(); ++i) {
    const std::string& target = kTargets[i];
    SCOPED_TRACE(target);
    const json::Value& response = out->items()[2 + i];
    const json::Value* code = response.Find("code");
    const json::Value* error = response.Find("error");
    const std::string answer = code != nullptr ? code->text() : "error: " + (error != nullptr ? error->text() : "");
    EXPECT_EQ(answer, forward[target]) << "from-semantic-document and fanout differ";
    auto known = KnownRefusals().find(target);
    if (known != KnownRefusals().end() && answer == "error: " + known->second) {
      std::cout << "[ KNOWN    ] " << target << ": " << known->second << "\n";
      continue;
    }
    ASSERT_NE(code, nullptr) << answer;
    // Both branches of the if/else are written, and the loop's body.
    for (const char* piece : {"\"big\"", "\"small\""}) {
      EXPECT_NE(code->text().find(piece), std::string::npos) << piece << " missing from\n" << code->text();
    }
    // The loop's variable, by its name or, where the runtime form spells
    // names in hex (nim's zdos746f74616c), by the hex of its name.
    EXPECT_TRUE(code->text().find("total") != std::string::npos ||
                code->text().find("746f74616c") != std::string::npos)
        << "total missing from\n" << code->text();
  }

  // The same batch again gives the same bytes.
  testutil::CrossprobeResult second = RunQuiet(batch);
  ASSERT_EQ(second.status, 0) << second.err;
  EXPECT_TRUE(second.out == first.out) << "a second run of the same batch wrote other bytes";
}

// A program whose typed integer operations the legacy emission chain has no
// form of on nim, kotlin and r, where the route ladder of a translation
// request writes them: fanout answers each target exactly as the request of
// that target alone does, text or refusal (a few targets beside them: the
// ladder runs per target and costs seconds under the sanitizers).
TEST_F(CrossprobeEmission, FanoutAnswersEachTargetAsItsOwnTranslationRequest) {
  const std::vector<std::string> targets = {"nim", "kotlin", "r", "go", "python", "c"};
  struct Case {
    const char* name;
    const char* source;
    const char* code;
  };
  const Case cases[] = {
      {"go integers and a loop", "go",
       "package main\n\nimport \"fmt\"\n\nfunc twice(a int, b int) int {\n\treturn a*2 + b\n}\n\n"
       "func main() {\n\ttotal := 0\n\tfor i := 0; i < 4; i++ {\n\t\tif i%2 == 0 {\n\t\t\tcontinue\n\t\t}\n"
       "\t\ttotal = total + twice(i, 3)\n\t}\n\tfmt.Println(total)\n\tfmt.Println(total > 10)\n}\n"},
      // Read once by the fanout: every target starts from a copy of the
      // parsed program, which its emission completes in place.
      {"python function, loop and branch", "python",
       "def step(n):\n    if n % 2 == 0:\n        return n // 2\n    return 3 * n + 1\n\n"
       "n = 6\ncount = 0\nwhile n != 1:\n    n = step(n)\n    count = count + 1\nprint(count)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string batch = R"([{"id":"fanout","mode":"fanout","source":")" + std::string(c.source) +
                        R"(","targets":)" + TargetList(targets) + R"(,"code":)" + json::Quoted(c.code) + "}";
    for (const std::string& target : targets) {
      batch += R"(,{"id":")" + target + R"(","source":")" + c.source + R"(","target":")" + target + R"(","code":)" +
               json::Quoted(c.code) + "}";
    }
    testutil::CrossprobeResult r = RunQuiet(batch + "]");
    ASSERT_EQ(r.status, 0) << r.err;
    auto out = json::Parse(r.out);
    ASSERT_TRUE(out.ok() && out->is_array() && out->items().size() == 1 + targets.size()) << r.out.substr(0, 2000);
    std::map<std::string, std::string> fanout = PerTarget(out->items()[0]);
    ASSERT_EQ(fanout.size(), targets.size());
    for (std::size_t i = 0; i < targets.size(); ++i) {
      const json::Value& single = out->items()[1 + i];
      const json::Value* code = single.Find("code");
      const json::Value* error = single.Find("error");
      const std::string answer = code != nullptr ? code->text() : "error: " + (error != nullptr ? error->text() : "");
      EXPECT_EQ(fanout[targets[i]], answer) << targets[i] << ": fanout and the translation request differ";
      // Every one of these targets writes the program.
      EXPECT_NE(code, nullptr) << targets[i] << ": " << answer;
    }
  }
}

}  // namespace
}  // namespace qm
