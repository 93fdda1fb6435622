// Small real programs (tests/golden/translation/<case>/input.<ext>, the
// expected printed values beside them in expected.txt) translated through
// the batch into every target, then compiled and run where the target's
// toolchain is installed. Printed values are compared with the expected
// ones: numbers within a relative 1e-5 (six significant digits), texts
// without R's quotes and index prefixes, blank lines ignored. A target whose
// toolchain is missing is skipped visibly.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/json.h"
#include "support/process.h"
#include "../testing/crossprobe_run.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

struct Source {
  std::string name;      // "<case>/<file>"
  std::string language;  // r, python, c
  std::string code;
  std::string expected;
};

std::vector<Source> Sources() {
  std::vector<Source> out;
  const fs::path root = fs::path(QM_SOURCE_DIR) / "tests/golden/translation";
  std::vector<fs::path> cases;
  for (const auto& entry : fs::directory_iterator(root)) cases.push_back(entry.path());
  std::sort(cases.begin(), cases.end());
  const std::pair<const char*, const char*> kInputs[] = {{"input.r", "r"}, {"input.py", "python"}, {"input.c", "c"}};
  for (const fs::path& dir : cases) {
    std::string expected = testutil::ReadFile(dir / "expected.txt");
    for (const auto& [file, language] : kInputs) {
      if (!fs::exists(dir / file)) continue;
      out.push_back({dir.filename().string() + "/" + file, language, testutil::ReadFile(dir / file), expected});
    }
  }
  return out;
}

// How a target's text is built and run: the file it is written to, the tool
// that must be installed, and one shell command run in the program's
// directory that builds it (quietly) and runs it.
struct Toolchain {
  std::string file;
  std::string tool;
  std::string command;
};

const std::map<std::string, Toolchain>& Toolchains() {
  static const std::map<std::string, Toolchain> table = {
      {"r", {"program.R", "Rscript", "Rscript program.R"}},
      {"python", {"program.py", "python3", "python3 program.py"}},
      {"c", {"program.c", "gcc", "gcc -std=gnu11 -w program.c -o prog -lm >build.log 2>&1 && ./prog"}},
      {"cpp", {"program.cpp", "g++", "g++ -std=c++17 -w program.cpp -o prog >build.log 2>&1 && ./prog"}},
      {"go",
       {"program.go", "go",
        "GOCACHE=\"$PWD/.gocache\" GOPATH=\"$PWD/.gopath\" GO111MODULE=off go build -o prog program.go "
        ">build.log 2>&1 && ./prog"}},
      {"rust", {"program.rs", "rustc", "rustc -A warnings program.rs -o prog >build.log 2>&1 && ./prog"}},
      {"java", {"Main.java", "javac", "javac -nowarn Main.java >build.log 2>&1 && java -cp . Main"}},
      {"kotlin",
       {"program.kt", "kotlinc",
        "kotlinc -nowarn program.kt -include-runtime -d prog.jar >build.log 2>&1 && java -jar prog.jar"}},
      {"nim",
       {"program.nim", "nim",
        "nim c --hints:off --warnings:off --nimcache:\"$PWD/.nimcache\" -o:prog program.nim >build.log 2>&1 && "
        "./prog"}},
      {"csharp", {"program.cs", "mcs", "mcs -nowarn:219,162,168 -out:prog.exe program.cs >build.log 2>&1 && mono prog.exe"}},
      {"julia", {"program.jl", "julia", "julia program.jl"}},
      {"zig", {"program.zig", "zig", "zig run program.zig"}},
      {"swift", {"program.swift", "swiftc", "swiftc program.swift -o prog >build.log 2>&1 && ./prog"}},
  };
  return table;
}

// Pairs that only a Part's own output breaks: "<case>/<file>:<target>" ->
// the reason. Each is reported, not failed.
const std::map<std::string, std::string>& KnownFailures() {
  static const std::map<std::string, std::string> table = {};
  return table;
}

bool OnPath(const std::string& tool) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path != nullptr ? path : "");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    if (!dir.empty() && ::access((fs::path(dir) / tool).c_str(), X_OK) == 0) return true;
  }
  return false;
}

// The printed values, one list of tokens per non-blank line: R's "[1] "
// prefixes and the quotes around texts removed.
std::vector<std::vector<std::string>> Values(const std::string& output) {
  std::vector<std::vector<std::string>> lines;
  std::stringstream in(output);
  for (std::string line; std::getline(in, line);) {
    std::stringstream words(line);
    std::vector<std::string> tokens;
    for (std::string word; words >> word;) {
      if (tokens.empty() && word.size() > 2 && word.front() == '[' && word.back() == ']') continue;
      if (word.size() >= 2 && word.front() == '"' && word.back() == '"') word = word.substr(1, word.size() - 2);
      tokens.push_back(word);
    }
    if (!tokens.empty()) lines.push_back(tokens);
  }
  return lines;
}

bool Number(const std::string& text, double& value) {
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  return !text.empty() && end == text.c_str() + text.size();
}

// Empty when the outputs agree, else what differs.
std::string Compare(const std::string& got, const std::string& want) {
  auto g = Values(got), w = Values(want);
  if (g.size() != w.size()) return "printed " + std::to_string(g.size()) + " lines, want " + std::to_string(w.size());
  for (size_t i = 0; i < g.size(); ++i) {
    if (g[i].size() != w[i].size()) return "line " + std::to_string(i + 1) + " has another number of values";
    for (size_t j = 0; j < g[i].size(); ++j) {
      double a = 0, b = 0;
      if (Number(g[i][j], a) && Number(w[i][j], b)) {
        if (std::fabs(a - b) <= 1e-5 * std::max(std::fabs(a), std::fabs(b))) continue;
      } else if (g[i][j] == w[i][j]) {
        continue;
      }
      return "line " + std::to_string(i + 1) + ": got " + g[i][j] + ", want " + w[i][j];
    }
  }
  return "";
}

class TranslatedPrograms : public testutil::ScratchDirTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(TranslatedPrograms, CompileAndRunLikeTheSource) {
  const std::string target = GetParam();
  const Toolchain& chain = Toolchains().at(target);
  std::vector<Source> sources = Sources();
  ASSERT_GE(sources.size(), 20u);

  // One batch per target: every source in default mode.
  std::string batch = "[";
  for (size_t i = 0; i < sources.size(); ++i) {
    if (i > 0) batch += ",";
    batch += R"({"id":")" + std::to_string(i) + R"(","source":")" + sources[i].language + R"(","target":")" + target +
             R"(","code":)" + json::Quoted(sources[i].code) + "}";
  }
  testutil::CrossprobeResult r = testutil::RunCrossprobe(dir_, batch + "]");
  ASSERT_EQ(r.status, 0) << r.err;
  auto out = json::Parse(r.out);
  ASSERT_TRUE(out.ok() && out->is_array() && out->items().size() == sources.size()) << r.out.substr(0, 2000);

  const bool runnable = OnPath(chain.tool);
  std::vector<std::string> known;
  for (size_t i = 0; i < sources.size(); ++i) {
    const Source& source = sources[i];
    const std::string pair = source.name + ":" + target;
    auto known_reason = KnownFailures().find(pair);
    const json::Value& response = out->items()[i];
    const json::Value* code = response.Find("code");
    const json::Value* error = response.Find("error");
    if (code == nullptr || code->text().empty()) {
      if (known_reason != KnownFailures().end()) {
        known.push_back(pair + ": " + known_reason->second);
        continue;
      }
      ADD_FAILURE() << pair << " did not translate: " << (error != nullptr ? error->text() : std::string("no code"));
      continue;
    }
    if (!runnable) continue;
    fs::path program_dir = dir_ / ("p" + std::to_string(i));
    fs::create_directories(program_dir);
    std::ofstream(program_dir / chain.file, std::ios::binary) << code->text();
    ProcessSpec spec;
    spec.path = "/bin/sh";
    spec.args = {"-c", chain.command + " 2>/dev/null"};
    spec.dir = program_dir.string();
    spec.timeout = std::chrono::seconds(120);
    auto ran = RunProcess(spec);
    ASSERT_TRUE(ran.ok()) << ran.error().Text();
    std::string problem;
    if (!ran->success()) {
      problem = "did not build or run (exit " + std::to_string(ran->exit_code) + ")\n" +
                testutil::ReadFile(program_dir / "build.log").substr(0, 3000) + ran->output.substr(0, 2000);
    } else {
      std::string diff = Compare(ran->output, source.expected);
      if (!diff.empty()) problem = "printed other values: " + diff + "\n" + ran->output.substr(0, 2000);
    }
    if (problem.empty()) continue;
    if (known_reason != KnownFailures().end()) {
      known.push_back(pair + ": " + known_reason->second);
      continue;
    }
    ADD_FAILURE() << pair << " " << problem << "\n--- text ---\n" << code->text().substr(0, 4000);
  }
  for (const std::string& k : known) std::cout << "[ KNOWN    ] " << k << "\n";
  if (!runnable) GTEST_SKIP() << target << ": toolchain " << chain.tool << " is not installed; texts checked only";
}

INSTANTIATE_TEST_SUITE_P(AllTargets, TranslatedPrograms,
                         ::testing::Values("r", "go", "python", "rust", "c", "cpp", "zig", "julia", "nim", "csharp",
                                           "java", "kotlin", "swift"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
}  // namespace qm
