// The compatibility route through the batch: an R program with one statement
// that no target writes natively (`max` of a combined vector) among
// statements that have native forms, translated in default mode. The answer
// is hybrid text: the target's runtime prelude once at its head, the native
// statements in the target's own syntax beside the runtime calls of the
// others. Each text is then built and run where the target's toolchain is
// installed (skipped visibly otherwise) and must print what R prints.
//
// crossprobe runs with the syntax checkers off its search path, so the texts
// are the emitters' own on every machine.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../testing/crossprobe_run.h"
#include "backend/codegen/runtime/preludes.h"
#include "support/json.h"
#include "support/process.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

// What the program prints under R, one value a line; a native statement may
// print a whole number with a fraction (6.0), so values compare as numbers.
const std::vector<double> kPrinted = {8, 7, 6, 12};

struct HybridRow {
  std::string target;
  std::string native;   // the sum, written in the target's own syntax
  std::string runtime;  // the maximum, which has no native form, through the runtime
  std::string file;     // the name the text is written under
  std::string tool;     // must be on the search path to build and run
  std::string command;  // builds quietly (into build.log) and runs, in the program's directory
};

// C and C++ are left out: their compatibility route writes the whole program
// in the runtime form. Zig is left out: its runtime has no max (below).
const std::vector<HybridRow>& Rows() {
  static const std::vector<HybridRow> rows = {
      {"python", "print(uast_r_digits(sum(v)))", R"(r_call("reduction", "max", )", "program.py", "python3", "python3 program.py"},
      {"go", "fmt.Println(uastRDigits(float64(uastSumF64(v))))", R"(rCall("reduction", "max", )", "program.go", "go",
       "GOCACHE=\"$PWD/.gocache\" GOPATH=\"$PWD/.gopath\" GO111MODULE=off go build -ldflags='-s -w' -o prog program.go >build.log "
       "2>&1 && ./prog"},
      {"rust", "uast_sum_f64(&v", R"(r_call("reduction", "max", )", "program.rs", "rustc",
       "rustc -A warnings program.rs -o prog >build.log 2>&1 && ./prog"},
      {"java", "System.out.println(UastRDigits.text((double)(UastHelpers.uast_sum_f64(v))));", R"(Zdr.rCall("reduction", "max", )",
       "Main.java", "javac", "javac -nowarn Main.java >build.log 2>&1 && java -cp . Main"},
      {"nim", "echo uastRDigits(float(sum(", R"(rCall("reduction", "max", )", "program.nim", "nim",
       "nim c --hints:off --warnings:off --nimcache:\"$PWD/.nimcache\" -o:prog program.nim >build.log 2>&1 && ./prog"},
      {"csharp", "Console.WriteLine(UastRDigits((double)(uast_sum_f64(v))));", R"(Zdr.Call("reduction", "max", )", "program.cs", "mcs",
       "mcs -r:System.Numerics -nowarn:219,162,168 -out:prog.exe program.cs >build.log 2>&1 && mono prog.exe"},
      {"kotlin", "println(uastRDigits((v.sum()).toDouble()))", R"(rCall("reduction", "max", )", "program.kt", "kotlinc",
       "kotlinc -nowarn program.kt -include-runtime -d prog.jar >build.log 2>&1 && java -jar prog.jar"},
      {"julia", "println(sum(v))", R"(r_call("reduction", "max", )", "program.jl", "julia", "julia program.jl"},
      {"swift", "print(v.reduce(0, +))", R"(rCall("reduction", "max", )", "program.swift", "swiftc",
       "swiftc program.swift -o prog >build.log 2>&1 && ./prog"},
  };
  return rows;
}

// The printed values, empty when a line is not a number.
std::vector<double> Numbers(const std::string& output) {
  std::vector<double> out;
  std::stringstream in(output);
  for (std::string line; std::getline(in, line);) {
    char* end = nullptr;
    const double value = std::strtod(line.c_str(), &end);
    if (line.empty() || end != line.c_str() + line.size()) return {};
    out.push_back(value);
  }
  return out;
}

bool OnPath(const std::string& tool) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path != nullptr ? path : "");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    if (!dir.empty() && ::access((fs::path(dir) / tool).c_str(), X_OK) == 0) return true;
  }
  return false;
}

size_t Count(const std::string& text, const std::string& piece) {
  size_t n = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size())) ++n;
  return n;
}

std::string Member(const json::Value& object, const char* key) {
  const json::Value* v = object.Find(key);
  return v != nullptr && v->is_string() ? v->text() : "";
}

class CrossprobeHybrid : public testutil::ScratchDirTest, public ::testing::WithParamInterface<HybridRow> {};
class CrossprobeHybridRefusal : public testutil::ScratchDirTest {};

TEST_P(CrossprobeHybrid, CompatibilityRouteAnswersHybridText) {
  const HybridRow& row = GetParam();
  const std::string program =
      testutil::ReadFile(fs::path(QM_SOURCE_DIR) / "tests/backend/codegen/golden/hybrid_fallback/input.R");
  ASSERT_FALSE(program.empty());

  const fs::path trace = dir_ / "trace.json";
  testutil::CrossprobeResult r =
      Run(R"([{"id":"h","source":"r","target":")" + row.target + R"(","code":)" + json::Quoted(program) + "}]",
          "PATH=/nonexistent UAST_SEMANTIC_TRACE_OUT='" + trace.string() + "'");
  ASSERT_EQ(r.status, 0) << r.err;
  auto out = json::Parse(r.out);
  ASSERT_TRUE(out.ok() && out->is_array() && out->items().size() == 1) << r.out.substr(0, 2000);
  const std::string text = Member(out->items()[0], "code");
  ASSERT_FALSE(text.empty()) << Member(out->items()[0], "error");

  // The route taken: the runtime one, after the native attempts.
  auto written = json::Parse(testutil::ReadFile(trace));
  ASSERT_TRUE(written.ok() && written->is_object()) << testutil::ReadFile(trace);
  const json::Value* route = written->Find("route");
  ASSERT_TRUE(route != nullptr && route->is_object());
  EXPECT_EQ(Member(*route, "route_type"), "RUNTIME");
  ASSERT_NE(route->Find("runtime_fallback_used"), nullptr);
  EXPECT_TRUE(route->Find("runtime_fallback_used")->bool_value());

  // The prelude once, at the head; native and runtime statements side by side.
  // An R program's prelude: its print writes R's digits.
  const std::string prelude = targetPreludeFor(row.target, "r");
  ASSERT_FALSE(prelude.empty());
  EXPECT_TRUE(text.starts_with(prelude)) << text.substr(0, 3000);
  EXPECT_EQ(Count(text, prelude), 1u);
  const std::string body = text.substr(std::min(prelude.size(), text.size()));
  EXPECT_EQ(Count(body, row.native), 1u) << body;
  EXPECT_EQ(Count(body, row.runtime), 1u) << body;

  if (!OnPath(row.tool)) GTEST_SKIP() << row.target << ": " << row.tool << " is not installed; text checked only";
  std::ofstream(dir_ / row.file, std::ios::binary) << text;
  ProcessSpec spec;
  spec.path = "/bin/sh";
  spec.args = {"-c", row.command};
  spec.dir = dir_.string();
  spec.timeout = std::chrono::seconds(300);
  auto ran = RunProcess(spec);
  ASSERT_TRUE(ran.ok()) << ran.error().Text();
  ASSERT_TRUE(ran->success()) << testutil::ReadFile(dir_ / "build.log") << ran->output << "\n--- text ---\n"
                              << body;
  EXPECT_EQ(Numbers(ran->output), kPrinted) << ran->output << "\n--- text ---\n" << body;
}

// A runtime statement calling a function the target's runtime lacks is
// refused, rather than written into a program that stops when run.
TEST_F(CrossprobeHybridRefusal, RuntimeWithoutTheFunctionIsRefused) {
  const std::string program =
      testutil::ReadFile(fs::path(QM_SOURCE_DIR) / "tests/backend/codegen/golden/hybrid_fallback/input.R");
  ASSERT_FALSE(program.empty());
  testutil::CrossprobeResult r =
      Run(R"([{"id":"h","source":"r","target":"zig","code":)" + json::Quoted(program) + "}]", "PATH=/nonexistent");
  ASSERT_EQ(r.status, 0) << r.err;
  auto out = json::Parse(r.out);
  ASSERT_TRUE(out.ok() && out->is_array() && out->items().size() == 1) << r.out.substr(0, 2000);
  EXPECT_EQ(Member(out->items()[0], "code"), "");
  EXPECT_EQ(Member(out->items()[0], "error"), "RUNTIME_ROUTE_FAILED (stage=runtime): target zig runtime has no function max");
}

INSTANTIATE_TEST_SUITE_P(Targets, CrossprobeHybrid, ::testing::ValuesIn(Rows()),
                         [](const ::testing::TestParamInfo<HybridRow>& info) { return info.param.target; });

}  // namespace
}  // namespace qm
