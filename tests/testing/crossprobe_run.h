// Helpers shared by the tests that work with files and the built crossprobe
// binary: a fresh directory per test, reading a whole file, running crossprobe
// on one batch, and the route trace a failed parse writes.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

namespace qm::testutil {

// The whole content of the file at `path` ("" when it cannot be read).
inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// What one run of crossprobe gave: exit status (-1 when it did not exit
// normally), standard output and standard error.
struct CrossprobeResult {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs the built crossprobe in `dir` with `input` on standard input; `env`
// ("NAME=value ...", already quoted for the shell) is added to its
// environment. The input and both outputs go through files in `dir`.
inline CrossprobeResult RunCrossprobe(const std::filesystem::path& dir, const std::string& input,
                                      const std::string& env = "") {
  std::filesystem::path in = dir / "in.json", out = dir / "out.json", err = dir / "err.txt";
  std::ofstream(in, std::ios::binary) << input;
  std::string cmd = "cd '" + dir.string() + "' && env " + env + " '" + QM_CROSSPROBE + "' < '" + in.string() +
                    "' > '" + out.string() + "' 2> '" + err.string() + "'";
  int rc = std::system(cmd.c_str());
  CrossprobeResult r;
  r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  r.out = ReadFile(out);
  r.err = ReadFile(err);
  return r;
}

// A fixture whose tests each get a fresh, empty directory `dir_` below the
// system's temporary directory, removed with all it holds after the test.
class ScratchDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "qm-test-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr) << pattern;
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }

  // Runs crossprobe in this test's directory (see RunCrossprobe).
  CrossprobeResult Run(const std::string& input, const std::string& env = "") const {
    return RunCrossprobe(dir_, input, env);
  }

  std::filesystem::path dir_;
};

// The route trace written when a program could not be parsed at all.
inline constexpr const char* kUnparsedFailTrace =
    "{\n"
    "  \"schema_version\": \"uast-semantic-trace/v1\",\n"
    "  \"parse_success\": false,\n"
    "  \"uast_success\": false,\n"
    "  \"nodes\": null,\n"
    "  \"route\": {\n"
    "    \"route_type\": \"FAIL\",\n"
    "    \"runtime_fallback_used\": false,\n"
    "    \"direct_success\": false,\n"
    "    \"primitive_lowering_success\": false,\n"
    "    \"intermediate_success\": false\n"
    "  }\n"
    "}";

}  // namespace qm::testutil
