// Helpers shared by the tests that compile a target's prelude together with a
// test program and run it: finding a toolchain, writing the program, running
// tools through the process module, reading the "label<TAB>value" lines the
// programs print, and the shared table of exact-integer cases.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "backend/codegen/preludes.h"
#include "backend/semantic/exact_integer.h"
#include "support/process.h"
#include "../../testing/crossprobe_run.h"

namespace qm::testutil {

// The executable `name` found on the search path, or "".
inline std::string FindTool(const std::string& name) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return "";
  std::stringstream dirs(path);
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    if (dir.empty()) continue;
    const std::filesystem::path candidate = std::filesystem::path(dir) / name;
    std::error_code ec;
    if (std::filesystem::is_regular_file(candidate, ec) && ::access(candidate.c_str(), X_OK) == 0) {
      return candidate.string();
    }
  }
  return "";
}

// The test program of a target, kept beside these tests.
inline std::string ProgramText(const std::string& file) {
  return ReadFile(std::filesystem::path(QM_SOURCE_DIR) / "tests/backend/codegen/prelude_programs" / file);
}

// Writes the target's assembled prelude, a newline and then `program` to
// `path`, as generated programs are laid out.
inline void WriteProgram(const std::filesystem::path& path, const std::string& target, const std::string& program) {
  std::ofstream(path, std::ios::binary) << targetPreludeExisting(target) << "\n" << program;
}

// Runs a tool or a built program in `dir` (compilers are slow: the limit is
// generous and only guards against a hang).
inline ProcessOutcome RunIn(const std::filesystem::path& dir, const std::string& path,
                            const std::vector<std::string>& args, int seconds = 240) {
  ProcessSpec spec;
  spec.path = path;
  spec.args = args;
  spec.dir = dir.string();
  spec.timeout = std::chrono::seconds(seconds);
  auto outcome = RunProcess(spec);
  if (!outcome.ok()) {
    ADD_FAILURE() << "cannot run " << path << ": " << outcome.error().Text();
    return {};
  }
  return *outcome;
}

// The "label<TAB>value" lines of a program's output, by label; other lines
// are kept under "" in order.
inline std::map<std::string, std::string> Labelled(const std::string& output) {
  std::map<std::string, std::string> out;
  std::stringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    const size_t tab = line.find('\t');
    if (tab == std::string::npos) {
      out[""] += line + "\n";
      continue;
    }
    out[line.substr(0, tab)] = line.substr(tab + 1);
  }
  return out;
}

struct Expect {
  std::string label;
  std::string want;
};

// Every expected label is printed with its value.
inline void ExpectLabels(const std::string& output, const std::vector<Expect>& table) {
  const auto got = Labelled(output);
  for (const Expect& e : table) {
    auto it = got.find(e.label);
    if (it == got.end()) {
      ADD_FAILURE() << "the program printed no " << e.label << "\n" << output;
      continue;
    }
    EXPECT_EQ(it->second, e.want) << e.label;
  }
}

// One case of the shared exact-integer table: an operation at one width and
// signedness over operands given as literals of their own width, with the
// answer of the C++ exact integers ("i8:-128", "u64:255", "true", "text:-1").
struct ExactCase {
  std::string name;
  int bits = 8;
  bool isSigned = true;
  std::string text;
  std::vector<exactInteger> operands;
  std::string want;
};

inline std::string ShowExact(const ExactValue& value) {
  if (auto* x = std::get_if<exactInteger>(&value)) {
    return std::string(x->isSigned ? "i" : "u") + std::to_string(x->bits) + ":" + x->String();
  }
  if (auto* b = std::get_if<bool>(&value)) return *b ? "true" : "false";
  return "text:" + std::get<std::string>(value);
}

// Interesting values of each width: zero, one, small numbers, the width
// itself (a shift count that clears everything), the extremes.
inline std::vector<exactInteger> ExactSamples(int bits, bool isSigned) {
  std::vector<std::string> texts;
  const std::string width = std::to_string(bits);
  if (isSigned) {
    const exactInteger min{uint64_t{1} << (bits - 1), bits, true};
    const exactInteger max{(uint64_t{1} << (bits - 1)) - 1, bits, true};
    texts = {"0", "1", "-1", "2", "-7", width, min.String(), max.String()};
  } else {
    const exactInteger max{~uint64_t{0}, bits, false};
    texts = {"0", "1", "2", "7", width, max.normalized().String()};
  }
  std::vector<exactInteger> out;
  for (const std::string& t : texts) {
    auto v = parseExactIntegerValue(bits, isSigned, t);
    if (!v.ok()) {
      ADD_FAILURE() << "bad sample " << t << ": " << v.error().Text();
      continue;
    }
    out.push_back(*v);
  }
  return out;
}

// The shared table: every one of the 23 operations at 8, 16, 32 and 64 bits,
// signed and unsigned, over all sample operands (pairs for the binary
// operations, every source type for "integer.convert"). Cases the C++ exact
// integers refuse (a zero divisor) are left out; each runtime's refusals are
// tested on their own.
inline std::vector<ExactCase> ExactCases() {
  std::vector<ExactCase> cases;
  auto add = [&](const std::string& name, int bits, bool isSigned, const std::string& text,
                 std::vector<exactInteger> operands) {
    std::vector<ExactOperand> values;
    for (const exactInteger& x : operands) values.push_back(ExactOperand::Exact(x));
    auto result = exactIntegerOperation(name, bits, isSigned, text, values);
    if (!result.ok()) return;
    cases.push_back({name, bits, isSigned, text, std::move(operands), ShowExact(*result)});
  };
  const int widths[] = {8, 16, 32, 64};
  for (int bits : widths) {
    for (bool isSigned : {true, false}) {
      const auto samples = ExactSamples(bits, isSigned);
      for (const exactInteger& a : samples) {
        add("integer.literal", bits, isSigned, a.String(), {});
        for (const char* name : {"integer.value", "integer.format", "integer.negate", "integer.complement"}) {
          add(name, bits, isSigned, "", {a});
        }
        for (int from : widths) {
          for (bool fromSigned : {true, false}) {
            for (const exactInteger& x : ExactSamples(from, fromSigned)) add("integer.convert", bits, isSigned, "", {x});
          }
        }
        for (const exactInteger& b : samples) {
          for (const auto& [name, rule] : integerRules()) {
            if (rule.arity == 2) add(name, bits, isSigned, "", {a, b});
          }
        }
      }
    }
  }
  return cases;
}

// The table as the test programs read it: one case a line,
// "name bits signed text count" then "bits signed text" per operand, with 1
// and 0 for the signedness and "_" for an empty text.
inline std::string ExactCasesFile(const std::vector<ExactCase>& cases) {
  std::string out;
  for (const ExactCase& c : cases) {
    out += c.name + " " + std::to_string(c.bits) + " " + (c.isSigned ? "1" : "0") + " " +
           (c.text.empty() ? "_" : c.text) + " " + std::to_string(c.operands.size());
    for (const exactInteger& x : c.operands) {
      out += " " + std::to_string(x.bits) + " " + (x.isSigned ? "1" : "0") + " " + x.String();
    }
    out += "\n";
  }
  return out;
}

// Writes the table to "cases.txt" in `dir`, runs `path args` there, and
// compares the program's lines with the C++ answers, one line per case.
inline void ExpectExactAgreement(const std::filesystem::path& dir, const std::string& path,
                                 const std::vector<std::string>& args) {
  const std::vector<ExactCase> cases = ExactCases();
  std::ofstream(dir / "cases.txt", std::ios::binary) << ExactCasesFile(cases);
  const ProcessOutcome run = RunIn(dir, path, args);
  ASSERT_TRUE(run.success()) << run.output.substr(0, 4000);
  std::vector<std::string> lines;
  std::stringstream stream(run.output);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  ASSERT_GT(cases.size(), 5000u);
  ASSERT_EQ(lines.size(), cases.size()) << run.output.substr(0, 4000);
  int shown = 0;
  for (size_t i = 0; i < cases.size(); ++i) {
    if (lines[i] == cases[i].want) continue;
    const ExactCase& c = cases[i];
    std::string operands;
    for (const exactInteger& x : c.operands) operands += " " + x.String();
    ADD_FAILURE() << c.name << " " << c.bits << (c.isSigned ? "s" : "u") << " " << c.text << operands
                  << ": runtime " << lines[i] << ", C++ " << c.want;
    if (++shown == 20) break;
  }
}

}  // namespace qm::testutil
