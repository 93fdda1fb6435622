// Cost of one syntax check with a trivial stub tool: the temporary directory,
// the file write, the process start (fork and exec of a shell script that
// exits at once), the output capture and the clean-up. The stub replaces the
// search path for the run, so no real compiler is involved.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "manytomany/checker.h"

namespace {

class StubPath {
 public:
  StubPath() {
    char templ[] = "/tmp/qm-bench-checker-XXXXXX";
    if (::mkdtemp(templ) == nullptr) std::abort();
    dir_ = templ;
    std::string tool = dir_ + "/gcc";
    std::ofstream(tool) << "#!/bin/sh\nexit 0\n";
    ::chmod(tool.c_str(), 0755);
    const char* old = std::getenv("PATH");
    old_ = old != nullptr ? old : "";
    ::setenv("PATH", dir_.c_str(), 1);
    qm::resetSyntaxToolCacheForTesting();
  }
  ~StubPath() {
    ::setenv("PATH", old_.c_str(), 1);
    qm::resetSyntaxToolCacheForTesting();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

 private:
  std::string dir_;
  std::string old_;
};

void BM_SyntaxCheckTrivialStub(benchmark::State& state) {
  StubPath stub;
  const std::string text = "int main(void) { return 0; }\n";
  for (auto _ : state) {
    qm::TargetSyntaxCheck check = qm::CheckTargetSyntax("c", text);
    if (!check.Checked || !check.Valid) {
      state.SkipWithError("stub tool did not accept the text");
      break;
    }
    benchmark::DoNotOptimize(check);
  }
}
BENCHMARK(BM_SyntaxCheckTrivialStub)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_SyntaxCheckUnavailableTool(benchmark::State& state) {
  StubPath stub;  // no zig on the stub path: the check stops after the file write
  const std::string text = "const x = 1;\n";
  for (auto _ : state) {
    qm::TargetSyntaxCheck check = qm::CheckTargetSyntax("zig", text);
    benchmark::DoNotOptimize(check);
  }
}
BENCHMARK(BM_SyntaxCheckUnavailableTool)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
