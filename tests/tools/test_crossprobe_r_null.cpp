// R's NULL, which no other target holds: a program that binds it, passes
// it to a call or returns it early is refused by name on every other target
// (its text printed 0, None, () or an empty line where R prints NULL). So
// are NULL itself, invisible(NULL), an empty c() bound once, and the value
// of a function whose body ends with cat, with a loop, with an if without
// else, with a form of NULL, or with a call of another such function; the
// value of one ending with print (print's argument, given invisibly); and
// is.null of a vector (an empty c() is NULL). The same functions called as
// statements translate. crossprobe runs with the syntax checkers off its
// search path.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../testing/crossprobe_run.h"
#include "support/json.h"

namespace qm {
namespace {

class CrossprobeRNull : public testutil::ScratchDirTest {};

const std::vector<std::string> kOtherTargets = {"c",      "cpp",  "csharp", "go",    "java", "julia",
                                           "kotlin", "nim",  "python", "rust",  "swift", "zig"};

constexpr const char* kNullFunctions =
    "say <- function(x) {\n"
    "  cat(\"say\", x, \"\\n\")\n"
    "}\n"
    "count <- function(n) {\n"
    "  for (i in 1:n) cat(i, \"\")\n"
    "}\n"
    "relay <- function(x) say(x)\n"
    "twice <- function(x) {\n"
    "  y <- x * 2\n"
    "  return(relay(y))\n"
    "}\n";

TEST_F(CrossprobeRNull, AValueGivingRNullIsRefusedByNameOnEveryOtherTarget) {
  struct Row {
    std::string use;      // the program's last lines, after kNullFunctions
    std::string refusal;  // what every other target answers, after "target <t> "
  };
  const std::vector<Row> rows = {
      {"r <- say(3)\nprint(r)\n", "holds no R NULL: r is given the value of say, which ends with cat"},
      {"v = count(2)\nprint(v)\n", "holds no R NULL: v is given the value of count, which ends with a loop"},
      {"w <- relay(1)\nprint(is.null(w))\n",
       "holds no R NULL: w is given the value of relay, which ends with a call of say, which ends with cat"},
      {"u <- twice(1)\nprint(u)\n",
       "holds no R NULL: u is given the value of twice, which ends with a call of relay, which ends with a call of "
       "say, which ends with cat"},
      {"print(say(3))\n", "holds no R NULL: print is given the value of say, which ends with cat"},
      {"print(is.null(count(3)))\n", "holds no R NULL: is.null is given the value of count, which ends with a loop"},
      {"cat(paste(\"got\", relay(2)), \"\\n\")\n",
       "holds no R NULL: paste is given the value of relay, which ends with a call of say, which ends with cat"},
      {"pick <- function(x) {\n  if (x > 3) x * 2\n}\nprint(pick(5))\n",
       "holds no R NULL: print is given the value of pick, which ends with an if without else"},
      {"x <- NULL\nprint(length(x))\n", "holds no R NULL: x is given NULL"},
      {"early <- function(x) {\n  if (x > 0) return(NULL)\n  x\n}\nprint(early(-1))\n",
       "holds no R NULL: return is given NULL"},
      {"shout <- function(x) {\n  print(x * 2)\n}\ny <- shout(2)\nprint(y)\n",
       "has no form of the value R's print gives (its argument, invisibly): y is given the value of shout, which "
       "ends with print"},
  };
  std::string batch = "[";
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (i > 0) batch += ",";
    batch += R"({"id":")" + std::to_string(i) + R"(","source":"r","mode":"fanout","code":)" +
             json::Quoted(kNullFunctions + rows[i].use) + "}";
  }
  testutil::CrossprobeResult r = Run(batch + "]", "PATH=/nonexistent");
  ASSERT_EQ(r.status, 0) << r.err;
  auto out = json::Parse(r.out);
  ASSERT_TRUE(out.ok() && out->is_array() && out->items().size() == rows.size()) << r.out.substr(0, 2000);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const json::Value* results = out->items()[i].Find("results");
    ASSERT_TRUE(results != nullptr && results->is_array()) << rows[i].use << r.out.substr(0, 2000);
    std::size_t answered = 0;
    for (const json::Value& result : results->items()) {
      const json::Value* target = result.Find("id");
      const json::Value* error = result.Find("error");
      const json::Value* code = result.Find("code");
      ASSERT_NE(target, nullptr);
      if (target->text() == "r") {
        EXPECT_TRUE(code != nullptr && !code->text().empty()) << rows[i].use;
        continue;
      }
      ++answered;
      const std::string want = "target " + target->text() + " " + rows[i].refusal;
      ASSERT_NE(error, nullptr) << target->text() << ": " << rows[i].use << (code ? code->text() : "");
      EXPECT_NE(error->text().find(want), std::string::npos)
          << target->text() << ": " << rows[i].use << "want: " << want << "\ngot: " << error->text();
    }
    EXPECT_EQ(answered, kOtherTargets.size()) << rows[i].use;
  }
}

TEST_F(CrossprobeRNull, TheSameFunctionsCalledAsStatementsTranslate) {
  const std::string code = std::string(kNullFunctions) + "say(1)\ncount(3)\ncat(\"\\n\")\nrelay(2)\ntwice(4)\n";
  std::string batch = "[";
  for (std::size_t i = 0; i < kOtherTargets.size(); ++i) {
    if (i > 0) batch += ",";
    batch += R"({"id":")" + kOtherTargets[i] + R"(","source":"r","target":")" + kOtherTargets[i] + R"(","code":)" +
             json::Quoted(code) + "}";
  }
  testutil::CrossprobeResult r = Run(batch + "]", "PATH=/nonexistent");
  ASSERT_EQ(r.status, 0) << r.err;
  auto out = json::Parse(r.out);
  ASSERT_TRUE(out.ok() && out->is_array() && out->items().size() == kOtherTargets.size()) << r.out.substr(0, 2000);
  for (std::size_t i = 0; i < kOtherTargets.size(); ++i) {
    const json::Value* error = out->items()[i].Find("error");
    const json::Value* text = out->items()[i].Find("code");
    EXPECT_TRUE(error == nullptr && text != nullptr && !text->text().empty())
        << kOtherTargets[i] << ": " << (error ? error->text() : "no code");
  }
}

}  // namespace
}  // namespace qm
