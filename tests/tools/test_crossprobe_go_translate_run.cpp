// Whole Go programs (tests/golden/go_translation/<case>/input.go, free of
// imports but fmt) lowered natively and translated through the batch, in
// default mode, into every target whose toolchain is installed here, then
// run: each translation must print exactly, byte for byte, what the Go
// program prints (expected.txt beside it, itself checked against a run of
// the Go source). Fixed-width integers wrap as Go's do, so values are
// compared as texts, never as numbers within a tolerance. A case holding a
// file "panics" stops with a run-time error after its printed lines: its
// translation must stop too, with Go's exit status 2. A missing toolchain
// skips its test visibly; pairs known to fail are listed with their reasons.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "support/json.h"
#include "../testing/crossprobe_run.h"
#include "../testing/program_run.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

struct GoCase {
  std::string name;
  std::string code;
  std::string expected;
  bool panics = false;
};

std::vector<GoCase> Cases() {
  const fs::path root = fs::path(QM_SOURCE_DIR) / "tests/golden/go_translation";
  std::vector<fs::path> dirs;
  for (const auto& entry : fs::directory_iterator(root)) dirs.push_back(entry.path());
  std::sort(dirs.begin(), dirs.end());
  std::vector<GoCase> out;
  for (const fs::path& dir : dirs) {
    out.push_back({dir.filename().string(), testutil::ReadFile(dir / "input.go"),
                   testutil::ReadFile(dir / "expected.txt"), fs::exists(dir / "panics")});
  }
  return out;
}

// What one built program did: its exit status ("0" when it ran to the end),
// what it printed and what its build wrote.
struct Ran {
  std::string status;
  std::string printed;
  std::string buildLog;
};

// Writes each text into a directory of its own below `root` as the
// toolchain's file, then builds and runs them all.
std::vector<Ran> BuildAndRunAll(const fs::path& root, const testutil::Toolchain& chain,
                                const std::vector<std::string>& texts) {
  std::vector<std::string> dirs;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    dirs.push_back("p" + std::to_string(i));
    fs::create_directories(root / dirs.back());
    std::ofstream(root / dirs.back() / chain.file, std::ios::binary) << texts[i];
  }
  testutil::BuildAndRun(root, dirs, chain);
  std::vector<Ran> out;
  for (const std::string& dir : dirs) {
    std::string status = testutil::ReadFile(root / dir / "status");
    if (status.ends_with('\n')) status.pop_back();
    out.push_back({status, testutil::ReadFile(root / dir / "out.txt"), testutil::ReadFile(root / dir / "build.log")});
  }
  return out;
}

// Empty when the run did what the case says, else what went wrong. A build
// may write warnings (the JVM behind kotlinc does); its log is shown when the
// program did not run as it should.
std::string Verdict(const GoCase& c, const Ran& ran) {
  const bool stopped = ran.status != "0" && !(c.panics && ran.status == "2");
  if (stopped && ran.printed.empty() && !ran.buildLog.empty()) {
    return "did not build (exit status " + ran.status + "):\n" + ran.buildLog.substr(0, 3000);
  }
  if (c.panics && ran.status == "0") return "ran to the end, but the Go program stops with a run-time error";
  if (c.panics && ran.status != "2") {
    return "stopped with exit status " + ran.status + ", where Go's run-time error exits with status 2";
  }
  if (!c.panics && ran.status != "0") return "stopped with exit status " + ran.status;
  if (ran.printed != c.expected) return "printed\n" + ran.printed.substr(0, 2000) + "\nwant\n" + c.expected;
  return "";
}

class GoPrograms : public testutil::ScratchDirTest {};

// The expected outputs are what Go itself prints.
TEST_F(GoPrograms, ExpectedOutputsAreWhatGoPrints) {
  const testutil::Toolchain& chain = testutil::Toolchains().at("go");
  if (!testutil::OnPath(chain.tool)) GTEST_SKIP() << "toolchain go is not installed";
  const std::vector<GoCase> cases = Cases();
  ASSERT_GE(cases.size(), 9u);
  std::vector<std::string> texts;
  for (const GoCase& c : cases) texts.push_back(c.code);
  const std::vector<Ran> ran = BuildAndRunAll(dir_, chain, texts);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    if (std::string verdict = Verdict(cases[i], ran[i]); !verdict.empty()) {
      ADD_FAILURE() << cases[i].name << " (go): " << verdict;
    }
  }
}

// Pairs "<case>:<target>" that fail for a reason of the target's code, each
// with that reason. They are skipped, and each is listed with its reason.
const std::map<std::string, std::string>& KnownFailures() {
  static const std::map<std::string, std::string> table = [] {
    struct Group {
      const char* reason;
      std::vector<std::string> pairs;
    };
    [[maybe_unused]] auto each = [](const std::string& target, const std::vector<std::string>& names) {
      std::vector<std::string> out;
      for (const std::string& name : names) out.push_back(name + ":" + target);
      return out;
    };
    const std::vector<Group> groups = {
        {"a closure reading a local that main assigns after it: c has no closures (refused visibly)",
         {"closure_held_in_local:c"}},
        {"r holds an integer in a double, exact below 2^53 only: a constant beyond that (the int64 and uint64 "
         "extremes) is refused visibly",
         {"integer_edges:r"}},
    };
    std::map<std::string, std::string> out;
    for (const Group& group : groups) {
      for (const std::string& pair : group.pairs) out.emplace(pair, group.reason);
    }
    return out;
  }();
  return table;
}

class TranslatedGoPrograms : public testutil::ScratchDirTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(TranslatedGoPrograms, PrintWhatTheGoProgramPrints) {
  const std::string target = GetParam();
  const testutil::Toolchain& chain = testutil::Toolchains().at(target);
  std::vector<GoCase> cases;
  std::vector<std::string> known;
  for (GoCase& c : Cases()) {
    auto reason = KnownFailures().find(c.name + ":" + target);
    if (reason != KnownFailures().end()) {
      known.push_back(c.name + ":" + target + ": " + reason->second);
    } else {
      cases.push_back(std::move(c));
    }
  }
  for (const std::string& k : known) std::cout << "[ KNOWN    ] " << k << "\n";
  std::string batch = "[";
  for (std::size_t i = 0; i < cases.size(); ++i) {
    if (i > 0) batch += ",";
    batch += R"({"id":")" + cases[i].name + R"(","source":"go","target":")" + target + R"(","code":)" +
             json::Quoted(cases[i].code) + "}";
  }
  // The syntax checkers stay off the search path: building and running each
  // text is the stronger check.
  testutil::CrossprobeResult r = Run(batch + "]", "PATH=/nonexistent");
  ASSERT_EQ(r.status, 0) << r.err;
  auto out = json::Parse(r.out);
  ASSERT_TRUE(out.ok() && out->is_array() && out->items().size() == cases.size()) << r.out.substr(0, 2000);

  std::vector<std::string> texts;
  std::vector<std::size_t> translated;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const json::Value* code = out->items()[i].Find("code");
    const json::Value* error = out->items()[i].Find("error");
    if (code == nullptr || code->text().empty()) {
      ADD_FAILURE() << cases[i].name << " (" << target
                    << ") did not translate: " << (error != nullptr ? error->text() : std::string("no code"));
      continue;
    }
    texts.push_back(code->text());
    translated.push_back(i);
  }
  if (!testutil::OnPath(chain.tool)) GTEST_SKIP() << "toolchain " << chain.tool << " is not installed; texts only";
  const std::vector<Ran> ran = BuildAndRunAll(dir_, chain, texts);
  for (std::size_t k = 0; k < translated.size(); ++k) {
    const GoCase& c = cases[translated[k]];
    if (std::string verdict = Verdict(c, ran[k]); !verdict.empty()) {
      ADD_FAILURE() << c.name << " (" << target << "): " << verdict << "\n--- text ---\n" << texts[k].substr(0, 6000);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Targets, TranslatedGoPrograms,
                         ::testing::Values("python", "c", "cpp", "rust", "go", "java", "kotlin", "csharp", "nim", "r"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

// Forms a target cannot write: the translation fails with an error and no
// text, never a text that prints something else. A type switch (python, c);
// a continue inside a switch that a clause leaves early, whose way out
// (python's one-pass loop, kotlin's lambda, rust's labelled block, r's
// repeat) would catch it; fallthrough (r); a labelled break or continue,
// aimed past the innermost loop.
TEST_F(GoPrograms, UnwritableFormsFailVisibly) {
  struct Case {
    const char* name;
    std::string code;
    std::vector<const char*> targets;
    const char* named = "";  // what the error must name, where given
  };
  const std::string head = "package main\n\nimport \"fmt\"\n\n";
  const std::vector<Case> cases = {
      {"type switch",
       head + "func describe(v interface{}) int {\n"
              "\tswitch x := v.(type) {\n\tcase int:\n\t\treturn x + 1\n\tdefault:\n\t\treturn 0\n\t}\n}\n\n"
              "func main() {\n\tfmt.Println(describe(41))\n}\n",
       {"python", "c"}},
      {"continue in a switch left early",
       head + "func main() {\n\tfor i := 0; i < 4; i++ {\n\t\tswitch i {\n\t\tcase 1:\n"
              "\t\t\tif i > 0 {\n\t\t\t\tbreak\n\t\t\t}\n\t\t\tfmt.Println(\"no\")\n"
              "\t\tcase 2:\n\t\t\tcontinue\n\t\t}\n\t\tfmt.Println(i)\n\t}\n}\n",
       {"python", "kotlin", "rust", "r"}},
      // fallthrough is a jump r has no form for.
      {"fallthrough",
       head + "func main() {\n\tswitch i := 1; i {\n\tcase 1:\n\t\tfmt.Println(1)\n\t\tfallthrough\n"
              "\tcase 2:\n\t\tfmt.Println(2)\n\t}\n}\n",
       {"r"}},
      // fmt.Printf forms the format operation cannot carry: refused
      // outright, never handed to the matrix route, which drops the format.
      {"Printf width from an operand", head + "func main() {\n\tfmt.Printf(\"%*d|\\n\", 5, 42)\n}\n",
       {"python", "go", "java"}},
      {"Printf verb of another type", head + "func main() {\n\tx := 2.5\n\tfmt.Printf(\"%d\\n\", x)\n}\n",
       {"python", "go"}},
      {"Printf with a missing operand", head + "func main() {\n\tfmt.Printf(\"%d %d\\n\", 1)\n}\n",
       {"python", "go"}},
      {"Printf with a format held in a variable",
       head + "func main() {\n\tf := \"%d\\n\"\n\tfmt.Printf(f, 1)\n}\n", {"python", "go"}},
      {"Printf deferred", head + "func main() {\n\tdefer fmt.Printf(\"bye %d\\n\", 1)\n\tfmt.Println(0)\n}\n",
       {"python", "go"}},
      {"Print of a slice", head + "func main() {\n\tfmt.Print([]int{1, 2}, \"\\n\")\n}\n", {"python", "go"}},
      {"labelled break",
       head + "func main() {\nouter:\n\tfor i := 0; i < 3; i++ {\n\t\tfor j := 0; j < 3; j++ {\n"
              "\t\t\tif j == 1 {\n\t\t\t\tbreak outer\n\t\t\t}\n\t\t\tfmt.Println(i, j)\n\t\t}\n\t}\n}\n",
       {"python", "c", "go", "java"}},
      {"labelled continue",
       head + "func main() {\nouter:\n\tfor i := 0; i < 3; i++ {\n\t\tfor j := 0; j < 3; j++ {\n"
              "\t\t\tif j == 1 {\n\t\t\t\tcontinue outer\n\t\t\t}\n\t\t\tfmt.Println(i, j)\n\t\t}\n\t}\n}\n",
       {"python", "c", "go", "java"}},
      // A range over a text walks its runes (numbers), which every target
      // walked as one-character texts or not at all.
      {"range over a string",
       head + "func main() {\n\tn := 0\n\tfor _, ch := range \"hello\" {\n\t\tif ch == 'l' {\n\t\t\tn++\n"
              "\t\t}\n\t}\n\tfmt.Println(n)\n}\n",
       {"python", "c", "cpp", "go", "java", "kotlin", "csharp", "rust", "r"}, "range over a string"},
  };
  for (const Case& c : cases) {
    std::string batch = "[";
    for (const char* target : c.targets) {
      if (batch.size() > 1) batch += ",";
      batch += std::string(R"({"id":")") + target + R"(","source":"go","target":")" + target + R"(","code":)" +
               json::Quoted(c.code) + "}";
    }
    testutil::CrossprobeResult r = Run(batch + "]", "PATH=/nonexistent");
    ASSERT_EQ(r.status, 0) << c.name << ": " << r.err;
    auto out = json::Parse(r.out);
    ASSERT_TRUE(out.ok() && out->is_array() && out->items().size() == c.targets.size()) << r.out.substr(0, 2000);
    for (const json::Value& response : out->items()) {
      const json::Value* code = response.Find("code");
      const json::Value* error = response.Find("error");
      EXPECT_TRUE(code == nullptr || code->text().empty())
          << c.name << " (" << response.Find("id")->text() << "):\n" << code->text();
      EXPECT_TRUE(error != nullptr && !error->text().empty()) << c.name << " (" << response.Find("id")->text() << ")";
      if (*c.named != '\0' && error != nullptr) {
        EXPECT_NE(error->text().find(c.named), std::string::npos)
            << c.name << " (" << response.Find("id")->text() << "): " << error->text();
      }
    }
  }
}

}  // namespace
}  // namespace qm
